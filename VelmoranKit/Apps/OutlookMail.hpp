#pragma once
// The mail box over Microsoft Graph, always for the signed-in user. Bodies
// are asked for as plain text, and only the part a message adds itself.
#include <optional>
#include <set>
#include <string>

#include "VelmoranKit/Apps/MailBox.hpp"
#include "VelmoranKit/Apps/ServiceAPI.hpp"

namespace velmoran {

class OutlookMail final : public MailBox {
public:
    // The Outlook web hosts: the consumer one and the two work ones. A mail's
    // or a draft's link is kept only on them; Outlook's calendar shares them.
    static const std::set<std::string>& links();
    OutlookMail(std::string app, ServiceAPI api) : app_(std::move(app)), api_(std::move(api)) {}
    const std::string& app() const override { return app_; }
    const ServiceAPI& api() const { return api_; }

    std::vector<MailItem> look(const MailAsk& ask, const Account& account, const std::optional<std::string>& address,
                               const Patience& patience, std::stop_token stop) const override;
    std::optional<MailItem> read(const MailItem& item, const Account& account, const Patience& patience,
                                 std::stop_token stop) const override;
    std::vector<MailItem> thread(const MailItem& item, const Account& account, const Patience& patience,
                                 std::stop_token stop) const override;
    KeptDraft keep(const MailDraft& draft, const Account& account, const Patience& patience,
                   std::stop_token stop) const override;
    std::vector<KeptDraft> drafts(platform::Date since, const Account& account, const Patience& patience,
                                  std::stop_token stop) const override;
    Inbox inbox(const Account& account, const Patience& patience, std::stop_token stop) const override;

    // One Graph message as a mail; nothing without a usable id and received date.
    static std::optional<MailItem> item(const JSON& message, const Account& account, const std::set<std::string>& aside);

private:
    // The ids of the junk and deleted-items folders; never fails.
    std::set<std::string> aside(const Account& account, const Patience& patience, std::stop_token stop) const;

    std::string app_;
    ServiceAPI api_;
};

}  // namespace velmoran

#pragma once
// The mail box over the Gmail API, always for the signed-in user: candidate
// mails for a question, one mail in full, a conversation, the inbox count,
// and drafts saved and listed. Every request goes through GoogleAPI::send.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VelmoranKit/Apps/GoogleAPI.hpp"
#include "VelmoranKit/Apps/MailBox.hpp"

namespace velmoran {

class JSON;

class Gmail final : public MailBox {
public:
    // One message as the API answers it; only the fields read here.
    struct Message {
        struct Header {
            std::string name;
            std::string value;
        };
        struct Part {
            std::optional<std::string> mimeType;
            std::optional<std::string> filename;
            std::vector<Header> headers;
            std::optional<std::string> data;  // base64url
            std::vector<std::shared_ptr<const Part>> parts;
        };
        std::string id;
        std::string threadId;
        std::optional<std::vector<std::string>> labelIds;
        std::optional<std::string> internalDate;  // milliseconds since 1970, as text
        std::shared_ptr<const Part> payload;
        // The service's short plain excerpt of the text, HTML entities kept.
        std::optional<std::string> snippet;

        // Nothing when a required field is missing or of another type.
        static std::optional<Message> from(const JSON& json);

        // The values of the top-level headers of that name, any letter case.
        std::vector<std::string> headers(std::string_view name) const;
        // The body as plain text: the part tree walked (60 parts, 7 levels),
        // quoted replies cut, at most 12000 characters.
        std::string words() const;
        // What the mail says: its words, else the excerpt the service made
        // of them, else its subject line; empty only when it says nothing.
        std::string said() const;
        MailItem item(const Account& account) const;
    };

    Gmail(std::string app, GoogleAPI api) : app_(std::move(app)), api_(std::move(api)) {}
    const std::string& app() const override { return app_; }
    const GoogleAPI& api() const { return api_; }

    std::vector<MailItem> look(const MailAsk& ask, const Account& account, const std::optional<std::string>& address,
                               const Patience& patience, std::stop_token stop) const override;
    std::optional<MailItem> read(const MailItem& item, const Account& account, const Patience& patience,
                                 std::stop_token stop) const override;
    std::vector<MailItem> thread(const MailItem& item, const Account& account, const Patience& patience,
                                 std::stop_token stop) const override;
    KeptDraft keep(const MailDraft& draft, const Account& account, const Patience& patience,
                   std::stop_token stop) const override;
    // Saves a confirmed draft at most once: the new draft's id.
    std::string keep(ConfirmedDraft& confirmed, const Account& account, const Patience& patience,
                     std::stop_token stop) const;
    std::vector<KeptDraft> drafts(platform::Date since, const Account& account, const Patience& patience,
                                  std::stop_token stop) const override;
    Inbox inbox(const Account& account, const Patience& patience, std::stop_token stop) const override;
    std::optional<MailFound> find(const MailAsk& ask, const Account& account, const std::optional<std::string>& address,
                                  const Patience& patience, std::stop_token stop) const;

    // The link that opens `fragment` ("#all/<id>") in Gmail's web interface for the account.
    static std::optional<std::string> link(const Account& account, std::string_view fragment);

private:
    std::string app_;
    GoogleAPI api_;
};

}  // namespace velmoran

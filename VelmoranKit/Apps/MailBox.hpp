#pragma once
// A connected mail service as the hub keys it (by its app id), and the
// narrow interface through which a run asks one mail app a mail question.
// A box keeps no per-account state: every operation names the account, the
// deadline for the whole call and the run's stop token.
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Apps/AccountRecord.hpp"
#include "VelmoranKit/Apps/ConnectionNet.hpp"
#include "VelmoranKit/Apps/MailAsk.hpp"
#include "VelmoranKit/Apps/MailDraft.hpp"
#include "VelmoranKit/Apps/MailItem.hpp"

namespace velmoran {

class MailBox {
public:
    struct Inbox {
        long long unread = 0;
        long long total = 0;
        friend bool operator==(const Inbox&, const Inbox&) = default;
    };

    virtual ~MailBox() = default;
    virtual const std::string& app() const = 0;
    // The candidate mails for a question, headers only (`text` empty);
    // `address` is the sender's exact address when the caller knows it.
    virtual std::vector<MailItem> look(const MailAsk& ask, const Account& account,
                                       const std::optional<std::string>& address, const Patience& patience,
                                       std::stop_token stop) const = 0;
    // The mail read in full; nothing when the service no longer has it.
    virtual std::optional<MailItem> read(const MailItem& item, const Account& account, const Patience& patience,
                                         std::stop_token stop) const = 0;
    // Every mail of the mail's conversation, headers only.
    virtual std::vector<MailItem> thread(const MailItem& item, const Account& account, const Patience& patience,
                                         std::stop_token stop) const = 0;
    // Saves the draft among the account's drafts; sent once.
    virtual KeptDraft keep(const MailDraft& draft, const Account& account, const Patience& patience,
                           std::stop_token stop) const = 0;
    virtual std::vector<KeptDraft> drafts(platform::Date since, const Account& account, const Patience& patience,
                                          std::stop_token stop) const = 0;
    virtual Inbox inbox(const Account& account, const Patience& patience, std::stop_token stop) const = 0;
};

// A mail question put to one mail app over the user's accounts of it.
class MailSource {
public:
    virtual ~MailSource() = default;
    virtual const std::string& app() const = 0;
    virtual std::optional<MailFound> find(const MailAsk& ask, platform::Date now, std::stop_token stop) const = 0;
};

}  // namespace velmoran

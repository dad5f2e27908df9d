#pragma once
// Answering one mail question from one mailbox and account: candidates
// looked up with the service's own search, ordered, the best few read in
// full within the time left, mails that look like one-time-code or password
// messages never used. Also the small text and address rules the mailboxes
// and the draft action share.
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "VelmoranKit/Apps/MailBox.hpp"

namespace velmoran::MailSearch {

// Fails with the mailbox's failure or platform::Cancelled.
std::optional<MailFound> find(const MailAsk& ask, const MailBox& box, const Account& account,
                              const std::optional<std::string>& address, const Patience& patience,
                              std::stop_token stop);

// The candidates that may answer, best first.
std::vector<MailItem> order(const std::vector<MailItem>& items, const MailAsk& ask);
// What a mail says about the ask's `about` words.
std::optional<std::string> said(const MailAsk& ask, const MailItem& item);
// Whether a mail concerns the ask's `from`.
bool isAbout(const MailAsk& ask, const MailItem& item);
// The leading lines of a text within `most` characters.
std::string excerpt(std::string_view text, std::size_t most);
// Whether a name or address the user said means this sender.
bool isFrom(std::string_view said, const MailSender& sender);

struct Answered {
    MailItem item;
    std::string to;
};
// The mail of a thread a reply answers and where the reply goes; `mine` is the user's own address.
std::optional<Answered> answered(const std::vector<MailItem>& items, std::string_view mine);
// The mail addresses of an address header value: at most 10, lowercased, each once.
std::vector<std::string> addresses(std::string_view value);
// Whether a mail looks like a one-time-code, sign-in or password message.
bool isCodeMail(const MailItem& item);

}  // namespace velmoran::MailSearch

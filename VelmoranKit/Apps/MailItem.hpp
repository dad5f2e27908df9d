#pragma once
// One mail as read from a connected mail account, in the same shape whatever
// service it came from, and the answer to a mail question with its mail.
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Apps/MailAsk.hpp"
#include "VelmoranKit/Apps/MailSender.hpp"

namespace velmoran {

struct MailItem {
    std::string id;      // the service's own id of the message
    std::string thread;  // the service's id of its conversation
    MailSender sender;
    std::string subject;  // decoded, on one line
    platform::Date date;  // when it arrived
    std::string text;     // the plain body, quotes cut; empty until read
    std::string messageID;  // "<...>" as used in reply headers; empty when it has none well formed
    std::vector<std::string> to;
    std::string replyTo;  // empty when the mail names none
    bool isAside = false;  // spam, trash, a draft or a chat
    std::optional<std::string> link;  // opens the mail in the service's web interface
    std::string account;  // provider ":" subject

    friend bool operator==(const MailItem&, const MailItem&) = default;
};

struct MailFound {
    std::string value;  // the answer: a number, a sentence or a short excerpt
    MailItem item;      // the mail it was found in
    std::vector<MailFound> others;  // further candidate answers
    MailAsk::Kind kind;

    friend bool operator==(const MailFound&, const MailFound&) = default;
};

}  // namespace velmoran

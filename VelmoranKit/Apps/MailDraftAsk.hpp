#pragma once
// A request to write a mail draft, read by fixed rules: to whom it goes,
// what it answers or concerns, and the text of the mail.
#include <optional>
#include <string>
#include <string_view>

namespace velmoran {

struct MailDraftAsk {
    std::string to;     // lowercased: an address, or a name of one or two words
    std::string about;  // plain words; empty when the request names nothing
    std::string body;   // trimmed; holds at least one letter

    // The strict reader: six phrasings in English and Korean, the mail's
    // text after a colon (or "saying"). Nothing for anything else.
    static std::optional<MailDraftAsk> parse(std::string_view text);
    // The lenient reader: a recipient first, then the text.
    static std::optional<MailDraftAsk> loose(std::string_view text);

    friend bool operator==(const MailDraftAsk&, const MailDraftAsk&) = default;
};

}  // namespace velmoran

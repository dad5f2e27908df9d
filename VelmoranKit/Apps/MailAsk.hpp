#pragma once
// A short question about the user's mail, read by fixed rules from what the
// user typed in English or Korean: what is wanted (a reservation, invoice or
// tracking number, the last mail from someone, what a mail said about
// something, the recent mail), who sent the mail and what it was about.
// Questions about one-time codes, passwords and sign-in codes are never read.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "VelmoranKit/Text/Find.hpp"

namespace velmoran {

struct MailAsk {
    enum class Kind { reservation, invoice, tracking, last, about, recent };

    Kind kind = Kind::recent;
    std::string from;   // the sender's words, cleaned by `plain`
    std::string about;  // the subject's words, cleaned by `plain`

    // `about` when given, else `from`.
    const std::string& words() const { return about.empty() ? from : about; }

    // The question, or nothing when the text is not a mail question.
    static std::optional<MailAsk> parse(std::string_view text);
    // Whether words name one of the user's contacts.
    using Known = std::function<bool(std::string_view)>;

    // Kind `about` with the text's plain words, or `recent` when none are
    // left. The words after "from" are the sender only where they read as a
    // person: an address, a contact's name (with `known`), or a name the name
    // reader knows by its own tables; "to" ends them. Anything else ("from
    // Tokyo to Seoul", "from home") stays words to search for.
    static MailAsk loose(std::string_view text, const Known& known = {});
    // Up to five plain words, at most 60 characters.
    static std::string plain(std::string_view text);

    // The Gmail search text; `address` is the sender's exact address when known.
    std::string query(const std::optional<std::string>& address) const;
    // The Microsoft Graph $search text, or nothing when the question needs no search.
    std::optional<std::string> kql(const std::optional<std::string>& address) const;

    friend bool operator==(const MailAsk&, const MailAsk&) = default;
};

std::string_view rawValue(MailAsk::Kind kind);
std::optional<MailAsk::Kind> mailAskKindFromRaw(std::string_view raw);

namespace Mail {
// A mail about a one-time code, a sign-in or a password; a question about one.
extern const Find::Pattern oneTimeCode;
// The number in a mail's text that answers a question of this kind.
std::optional<std::string> number(std::string_view text, MailAsk::Kind kind);
}  // namespace Mail

}  // namespace velmoran

#include "VelmoranKit/Apps/MailDraftAsk.hpp"

#include <array>
#include <initializer_list>

#include <unicode/uchar.h>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/Foundation/Utf8.hpp"
#include "VelmoranKit/Apps/MailAsk.hpp"
#include "VelmoranKit/Text/AskText.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran {

namespace {

std::string joined(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (std::string_view part : parts) out += part;
    return out;
}

constexpr std::string_view draftVerb =
    "(?:please )?(?:draft|save a draft|write a draft|make a draft|start a draft)(?: of)?";
constexpr std::string_view personOrAddress =
    R"(([a-z][a-z.-]{1,20}(?: [a-z][a-z.-]{1,20})?|[a-z0-9._%+-]{1,64}@[a-z0-9.-]{1,100}\.[a-z]{2,24}))";
constexpr std::string_view anAddress = R"(([A-Za-z0-9._%+-]{1,64}@[A-Za-z0-9.-]{1,100}\.[A-Za-z]{2,24}))";
constexpr std::string_view koreanName = "([가-힣]{2,4}?|[a-z]{2,16}?)";
constexpr std::string_view messageTail = R"(\s*(?:[:：]|,? saying|,? that says)\s*([\s\S]{2,2000})$)";
constexpr std::string_view colonTail = R"(\s*[:：]\s*([\s\S]{2,2000})$)";
constexpr std::string_view koreanDraft = "초안(?: ?(?:저장|작성))?(?: ?(?:해|써|만들어|남겨) ?줘)?";

struct Row {
    Find::Pattern pattern;
    int who;
    int about;  // 0: the row has none
    int body;
};

const std::array<Row, 6> rows{{
    {Find::Pattern(joined({"(?i)^", draftVerb, "(?: an?| the)? (?:reply|response|answer) to ", personOrAddress,
                           "(?:'s|’s)?(?: (?:latest|last|newest))?(?: (?:e-?mail|mail|message))?"
                           "(?: (?:about|on|re) (?:the |my |our )?(.{2,40}?))?",
                           messageTail})),
     1, 2, 3},
    {Find::Pattern(joined({"(?i)^", draftVerb, "(?: an?)?(?: (?:e-?mail|mail|message))? to ", anAddress,
                           "(?: (?:about|re|on) (.{2,80}?))?", messageTail})),
     1, 2, 3},
    {Find::Pattern(joined({"(?i)^(?:gmail|outlook)(?: mail)? (?:reply )?draft (?:to|for) ", personOrAddress,
                           "(?: (?:about|re) (.{2,40}?))?", colonTail})),
     1, 2, 3},
    {Find::Pattern(joined({"(?i)^", koreanName, "(?:님|씨)? (?:이?메일)에 (?:답장 )?", koreanDraft, colonTail})), 1, 0, 2},
    {Find::Pattern(joined({"(?i)^", koreanName,
                           "(?:님)?(?:한테서|에게서|이|가|님이)? ?(?:보낸|온) (?:(.{1,20}?) ?(?:관련 )?)?(?:이?메일)에 (?:답장 )?",
                           koreanDraft, colonTail})),
     1, 2, 3},
    {Find::Pattern(joined({"(?i)^", anAddress, "(?:로|에게|한테|께)? (?:보낼 )?(?:이?메일 )?", koreanDraft, colonTail})), 1, 0,
     2},
}};

const Find::Pattern lenient{
    R"(^(?:(?:to|reply to|답장|re)\s+)?([A-Za-z0-9._%+-]{1,64}@[A-Za-z0-9.-]{1,100}\.[A-Za-z]{2,24}|[A-Za-z][A-Za-z.-]{1,20}|[가-힣]{2,4})(?:님|씨|한테|에게|께)?\s*[:：,]?\s+([\s\S]{2,2000})$)"};
const Find::Pattern pronoun{"^(?:you|u|he|she|they|we|i|it|someone|me|him|her|them|우리|너|누구)$"};

constexpr std::size_t requestLeast = 6;    // characters
constexpr std::size_t requestMost = 2200;  // characters

std::string group(const Find::Groups& groups, int n) {
    if (n <= 0 || static_cast<std::size_t>(n) >= groups.size()) return {};
    return groups[static_cast<std::size_t>(n)].value_or("");
}

bool hasLetter(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        if (u_isalpha(static_cast<UChar32>(platform::Utf8::next(text, i)))) return true;
    }
    return false;
}

std::string_view trimmedOf(std::string_view text, std::string_view set) {
    while (!text.empty()) {
        bool cut = false;
        for (std::string_view mark : {" ", ":", "：", ","}) {
            if (set.find(mark) == std::string_view::npos) continue;
            if (text.starts_with(mark)) {
                text.remove_prefix(mark.size());
                cut = true;
            }
            if (text.ends_with(mark)) {
                text.remove_suffix(mark.size());
                cut = true;
            }
        }
        if (!cut) break;
    }
    return text;
}

}  // namespace

std::optional<MailDraftAsk> MailDraftAsk::parse(std::string_view text) {
    const std::string_view trimmed = platform::trimWhitespaceAndNewlines(text);
    const std::size_t count = platform::characterCount(trimmed);
    if (count < requestLeast || count > requestMost) return std::nullopt;
    for (const Row& row : rows) {
        const auto found = Find::first(row.pattern, trimmed);
        if (!found) continue;
        const std::string who(platform::trimWhitespace(group(*found, row.who)));
        const std::string body(platform::trimWhitespaceAndNewlines(group(*found, row.body)));
        const std::string subject(platform::trimWhitespace(group(*found, row.about)));
        const std::size_t bodyCount = platform::characterCount(body);
        const std::string_view head =
            trimmedOf(platform::prefixCharacters(trimmed, count > bodyCount ? count - bodyCount : 0), " :：,");
        if (AskText::spokenToSomeone(head)) return std::nullopt;
        if (Find::has(pronoun, who)) return std::nullopt;
        if (!hasLetter(body)) return std::nullopt;
        return MailDraftAsk{platform::lowercased(who), MailAsk::plain(subject), body};
    }
    return std::nullopt;
}

std::optional<MailDraftAsk> MailDraftAsk::loose(std::string_view text) {
    const auto found = Find::first(lenient, platform::trimWhitespaceAndNewlines(text));
    if (!found) return std::nullopt;
    return MailDraftAsk{platform::lowercased(group(*found, 1)), "",
                        std::string(platform::trimWhitespaceAndNewlines(group(*found, 2)))};
}

}  // namespace velmoran

#include "VelmoranKit/Engine/FieldContext.hpp"

#include <algorithm>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/Terse.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran {

namespace {

const Find::Pattern greetingPattern{
    R"re(^(?:hi|hello|hey|dear|good (?:morning|afternoon|evening)|greetings)\b[^\n]{0,40},\s*$|^(?:hi|hello|dear) [\p{L} .'-]{1,40}$|^안녕하세요[,.!]?(?: [가-힣 ]{1,12}님?[,.]?)?$|^[가-힣]{1,6}님,?\s*$)re"};

const Find::Pattern greetedNamePattern{
    R"re(^(?:hi|hello|hey|dear|good (?:morning|afternoon|evening)),? (?:(?:mr|mrs|ms|dr)\.? )?([\p{L}][\p{L}'-]{1,30}))re"};

const Find::Pattern greetedKoreanPattern{R"re(([가-힣]{1,6})님)re"};

const Find::Pattern signOffPattern{
    R"re((?m)^\s*(?:best|best regards|regards|kind regards|thanks|thank you|cheers|sincerely|warmly|talk soon|감사합니다|고맙습니다)[,.!]?\s*$)re"};

const Find::Pattern mailFooterPattern{
    R"re((?m)^(?:sent from my iphone|보낸 사람|---+ ?(?:original|forwarded) message))re"};

const Find::Pattern requestOpenerPattern{
    R"re(^(?:hey |ok |so )?(?:(?:can|could) (?:you|u) |please |pls )*(?:(?:help me )?(?:find|search(?: for)?|look up|google|show me|get me)(?: me)? |what(?:'s| is) |where(?:'s| is) (?:the )?|how (?:do i|to) ))re"};

// "[?!.,\s]+$|\s+(?:please|pls|plz|thanks|thx)$", with each alternative let
// start only where its run begins. The leftmost match is the same (a match
// always starts at the beginning of its run), but a long run of white space
// inside the text is no longer tried from each of its positions, which is
// quadratic and runs into the pattern cache's time limit, leaving the query
// uncleaned.
const Find::Pattern queryTailPattern{
    R"re((?<![?!.,\s])[?!.,\s]+$|(?<!\s)\s+(?:please|pls|plz|thanks|thx)$)re"};

constexpr std::array<std::string_view, 23> formContents{
    "emailAddress", "URL",          "telephoneNumber",  "oneTimeCode",     "username",
    "password",     "newPassword",  "postalCode",       "creditCardNumber", "name",
    "givenName",    "familyName",   "middleName",       "nickname",        "fullStreetAddress",
    "addressCity",  "addressState", "countryName",      "organizationName", "jobTitle",
    "birthdate",    "flightNumber", "shipmentTrackingNumber"};

constexpr std::array<std::string_view, 7> formKeyboards{
    "emailAddress", "URL", "phonePad", "numberPad", "decimalPad", "asciiCapableNumberPad", "namePhonePad"};

constexpr std::array<std::string_view, 4> searchReturnKeys{"search", "google", "yahoo", "go"};

template <std::size_t N>
bool isOneOf(const std::optional<std::string>& value, const std::array<std::string_view, N>& names) {
    return value && std::find(names.begin(), names.end(), std::string_view(*value)) != names.end();
}

bool is(const std::optional<std::string>& value, std::string_view name) { return value && *value == name; }

// The first line of a text: up to the first line feed that stands alone as a
// character (a carriage return and line feed is one character, not a break).
std::string_view firstLine(std::string_view text) {
    std::size_t from = 0;
    while (true) {
        const auto lf = text.find('\n', from);
        if (lf == std::string_view::npos) return text;
        if (lf == 0 || text[lf - 1] != '\r') return text.substr(0, lf);
        from = lf + 1;
    }
}

// Whether a line of the text holds only a sign-off. The pattern runs over the
// text's short non-blank lines, trimmed and joined, rather than over the text
// itself: on the text a long run of blank lines makes "^\s*" retry from every
// line start, which is quadratic. A line matches alone exactly when it
// matches in place, since "\s" never reaches past white space and the lines
// split here at ICU's own line terminators; a sign-off line holds a few words
// at most, so a longer line cannot match.
bool hasSignOffLine(std::string_view text) {
    constexpr std::size_t longestSignOff = 64;  // bytes, with room for case variants
    std::string candidates;
    auto take = [&](std::string_view line) {
        const std::string_view trimmed = platform::trimWhitespaceAndNewlines(line);
        if (trimmed.empty() || trimmed.size() > longestSignOff) return;
        candidates += trimmed;
        candidates += '\n';
    };
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t terminator = 0;
        if (c == '\n' || c == '\r' || c == '\v' || c == '\f') terminator = 1;
        else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) terminator = 2;
        else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                 (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9))
            terminator = 3;
        if (terminator == 0) {
            ++i;
            continue;
        }
        take(text.substr(start, i - start));
        i += terminator;
        start = i;
    }
    take(text.substr(start));
    return !candidates.empty() && Find::has(signOffPattern, candidates);
}

FieldContext::Kind classify(const std::optional<std::string>& returnKey,
                            const std::optional<std::string>& keyboard,
                            const std::optional<std::string>& content, std::string_view before,
                            std::string_view after) {
    using Kind = FieldContext::Kind;
    if (content && (isOneOf(content, formContents) || content->starts_with("creditCard") ||
                    content->starts_with("birthdate")))
        return Kind::form;
    if (isOneOf(keyboard, formKeyboards)) return Kind::form;
    if (is(keyboard, "webSearch")) return Kind::search;
    if (isOneOf(returnKey, searchReturnKeys)) return Kind::search;
    if (is(returnKey, "send")) return Kind::chat;
    if (is(keyboard, "twitter")) return Kind::chat;
    if (FieldContext::greeting(before)) return Kind::email;
    if (hasSignOffLine(after)) return Kind::email;
    if (Find::has(mailFooterPattern, platform::lowercased(after))) return Kind::email;
    return Kind::text;
}

}  // namespace

std::string_view rawValue(FieldContext::Kind kind) {
    switch (kind) {
        case FieldContext::Kind::chat: return "chat";
        case FieldContext::Kind::email: return "email";
        case FieldContext::Kind::search: return "search";
        case FieldContext::Kind::form: return "form";
        case FieldContext::Kind::text: return "text";
    }
    return "text";
}

std::optional<FieldContext::Kind> fromFieldKindRaw(std::string_view raw) {
    for (auto kind : FieldContext::allKinds)
        if (rawValue(kind) == raw) return kind;
    return std::nullopt;
}

FieldContext FieldContext::read(const std::optional<std::string>& returnKey,
                                const std::optional<std::string>& keyboard,
                                const std::optional<std::string>& content, std::string_view before,
                                std::string_view after) {
    FieldContext context;
    context.kind = classify(returnKey, keyboard, content, before, after);
    context.before = std::string(platform::suffixCharacters(before, beforeLimit));
    context.after = std::string(platform::prefixCharacters(after, afterLimit));
    return context;
}

std::optional<std::string> FieldContext::greeting(std::string_view text) {
    const std::string_view line = firstLine(platform::trimWhitespaceAndNewlines(text));
    if (!Find::has(greetingPattern, platform::trimWhitespace(line))) return std::nullopt;
    return std::string(line);
}

std::optional<std::string> FieldContext::greeted() const {
    const auto line = greeting(before);
    if (!line) return std::nullopt;
    if (auto groups = Find::first(greetedNamePattern, *line); groups && groups->size() > 1 && (*groups)[1])
        return *(*groups)[1];
    if (auto groups = Find::first(greetedKoreanPattern, *line); groups && groups->size() > 1 && (*groups)[1])
        return *(*groups)[1];
    return std::nullopt;
}

bool FieldContext::greets() const { return greeting(before).has_value(); }

bool FieldContext::signs() const { return hasSignOffLine(after) || hasSignOffLine(before); }

std::optional<std::string> FieldContext::query(std::string_view text) {
    const std::string_view input = platform::trimWhitespaceAndNewlines(text);
    std::string s = Terse::expand(input);
    s = Find::replace(requestOpenerPattern, s, "");
    s = Find::replace(queryTailPattern, s, "");
    std::string folded;
    folded.reserve(s.size());
    for (char c : s)
        if (!(c == ' ' && !folded.empty() && folded.back() == ' ')) folded.push_back(c);
    const std::string_view result = platform::trimWhitespace(folded);
    if (result.empty() || platform::canonicallyEqual(result, input)) return std::nullopt;
    return std::string(result);
}

}  // namespace velmoran

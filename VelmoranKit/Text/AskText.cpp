/*
 * Shared helpers for reading requests: normalising line breaks, trimming, counting, and splitting
 * a pattern match off the start or end of a text. after and before search only a 70-character
 * window, and they turn Find's UTF-16 ranges back into UTF-8 byte offsets before cutting.
 * isSentence and spokenToSomeone judge a text by fixed Korean and English patterns built once at
 * namespace scope.
 */
#include "VelmoranKit/Text/AskText.hpp"

#include <unicode/uchar.h>

#include "Platform/Foundation/Strings.hpp"

namespace velmoran::AskText {

namespace {

// A match that does not fit inside the first or last 70 characters is not found.
constexpr std::size_t window = 70;

// isSentence uses these only when the tail ends in Hangul: a spokenEnd ending counts only if the
// tail also holds a space, while a politeEnd ending counts on its own.
const Find::Pattern hangulEnd("[가-힣]$");
const Find::Pattern spokenEnd("(?:니다|니까|요|까|다|어|아|야|지|게|죠|자|래|네|해|돼|봐|줘|함|음|임|께|든|대|데|라)$");
const Find::Pattern politeEnd("(?:니다|니까|세요|어요|아요|해요)$");

bool isSentenceMark(char32_t c) {
    switch (c) {
    case U'.': case U'?': case U'!': case U'~': case U'\u2026': case U'"': case U'\u201D':
    case U'\'': case U'\u2019': case U'\u300D': case U')':
        return true;
    default:
        return false;
    }
}

// Words spoken to someone else.
const Find::Pattern trailingPlease(",? (?:please|pls|plz)[.!]*$");
const Find::Pattern spokenEndingKo(
    "(?:주세요|주실|세요|시나요|실까요|까요|나요|가요|니까|어요|아요|해요|예요|이에요|습니다|됩니다|드려요|드립니다|[가-힣]까|자|래|줄래|게|할게)[\\s.?!~ㅎㅋㅠㅜ]*$");
// "보여 줄래?" matches spokenEndingKo through 줄래 but is an ask of the helper, so spokenToSomeone rules
// it out.
const Find::Pattern showMeEnding("(?:보여|알려|찾아|읽어) ?줄래[?]*$");
const Find::Pattern addressedEn(
    "^(?:hey|hi|hello|let'?s|here'?s|@\\w+)\\b|\\b(?:can|could|would|will|do|are|did|have) (?:you|u)\\b|\\bplease\\b|\\bpls\\b|\\byour\\b|\\bwe should\\b");
const Find::Pattern addresseeFirstKo("^(?:너|니|네|당신|자기|형|누나|언니|오빠)(?:는|가|도|랑)? ");

}  // namespace

// Working byte by byte is enough for UTF-8 here: "a\r\nb\rc" becomes "a\nb\nc".
std::string lines(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string trimmed(std::string_view text) { return std::string(platform::trimWhitespaceAndNewlines(text)); }

std::string trimmedOf(std::string_view text, std::u32string_view set) {
    std::u32string scalars = platform::toUtf32(text);
    std::size_t start = 0, end = scalars.size();
    while (start < end && set.find(scalars[start]) != std::u32string_view::npos) ++start;
    while (end > start && set.find(scalars[end - 1]) != std::u32string_view::npos) --end;
    return platform::fromUtf32(std::u32string_view(scalars).substr(start, end - start));
}

std::size_t count(std::string_view text) { return platform::characterCount(text); }

// Counts each step into a non-space scalar: "  a b\n" gives 2, and an empty text gives 0.
std::size_t words(std::string_view text) {
    std::size_t n = 0;
    bool inWord = false;
    for (char32_t c : platform::toUtf32(text)) {
        const bool space = platform::isWhitespaceOrNewline(c);
        if (!space && !inWord) ++n;
        inWord = !space;
    }
    return n;
}

std::string first(std::string_view text, std::size_t characters) {
    return std::string(platform::prefixCharacters(text, characters));
}

std::string last(std::string_view text, std::size_t characters) {
    return std::string(platform::suffixCharacters(text, characters));
}

// Only the first match is tried, and it must begin at location 0; the rest is cut from the full
// text, so it may run past the window.
std::optional<Split> after(const Find::Pattern& pattern, std::string_view text) {
    const std::string_view head = platform::prefixCharacters(text, window);
    const std::vector<Find::Match> found = Find::ranges(pattern, head);
    if (found.empty() || found.front().range.location != 0) return std::nullopt;
    const std::size_t end = platform::utf8Offset(head, found.front().range.length);
    return Split{found.front().groups, trimmed(text.substr(end))};
}

// The last match must end exactly at the end of the tail; its start is the bytes before the tail
// plus its offset inside the tail.
std::optional<Split> before(const Find::Pattern& pattern, std::string_view text) {
    const std::string_view tail = platform::suffixCharacters(text, window);
    const std::vector<Find::Match> found = Find::ranges(pattern, tail);
    if (found.empty()) return std::nullopt;
    const Find::Match& m = found.back();
    if (m.range.location + m.range.length != platform::utf16Length(tail)) return std::nullopt;
    const std::size_t start = (text.size() - tail.size()) + platform::utf8Offset(tail, m.range.location);
    return Split{m.groups, trimmed(text.substr(0, start))};
}

// Once the tail ends in Hangul, the ending tests decide alone: "가자" is false and "같이 가자" is true.
// Otherwise a text of two or more words is a sentence.
bool isSentence(std::string_view text) {
    const std::string_view tail = platform::suffixCharacters(text, 30);
    const std::u32string scalars = platform::toUtf32(tail);
    std::size_t end = scalars.size();
    while (end > 0 && platform::isWhitespaceOrNewline(scalars[end - 1])) --end;
    if (end > 0 && isSentenceMark(scalars[end - 1])) return true;
    if (Find::has(hangulEnd, tail)) {
        const bool spaced = tail.find(' ') != std::string_view::npos;
        return (Find::has(spokenEnd, tail) && spaced) || Find::has(politeEnd, tail);
    }
    return words(text) > 1;
}

std::optional<std::size_t> alphanumericsAfter(const Find::Pattern& pattern, std::string_view text) {
    const std::vector<Find::Match> found = Find::ranges(pattern, text);
    if (found.empty()) return std::nullopt;
    const Find::Match& m = found.front();
    const std::size_t end = platform::utf8Offset(text, m.range.location + m.range.length);
    std::size_t n = 0;
    for (char32_t c : platform::toUtf32(text.substr(end))) {
        if (u_isalpha(static_cast<UChar32>(c)) || u_isdigit(static_cast<UChar32>(c))) ++n;
    }
    return n;
}

// The trailing please is removed first, so a Korean ending written before it still sits at the end
// for spokenEndingKo.
bool spokenToSomeone(std::string_view input) {
    const std::string t = Find::replace(trailingPlease, trimmed(lines(input)), "");
    if (Find::has(spokenEndingKo, t) && !Find::has(showMeEnding, t)) return true;
    return Find::has(addressedEn, t) || Find::has(addresseeFirstKo, t);
}

}  // namespace velmoran::AskText

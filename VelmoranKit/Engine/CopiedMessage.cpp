/*
 * Decides whether the newest unpinned clipboard copy is a recent message worth offering, and takes
 * a pasted copy back out of a field's text. choose picks the newest unpinned item and checks its
 * age, then asks isMessage, which refuses anything isSecret flags: one-time codes, passwords,
 * keys, Wi-Fi details, card-like numbers and recovery phrases. notes matches the copy against the
 * field on decomposed text and cuts it only on character boundaries. line renders a copy as one
 * quoted, shortened line.
 */
#include "VelmoranKit/Engine/CopiedMessage.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

#include <unicode/uchar.h>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/Foundation/Utf8.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran {

namespace {

// How much of a copy is read to judge it: a long copy is judged by its start.
constexpr std::size_t headCharacters = 2000;

// A one-time code needs one of these words and also a number matching codeNumberPattern somewhere
// in the text; either alone is not enough.
const Find::Pattern codeWordPattern{
    R"re(인증 ?(?:번호|코드)|본인 ?확인|일회용|보안 ?코드|승인 ?번호|\b(?:otp|one[- ]time (?:code|password|passcode)|verification code|security code|login code|sign[- ]?in code|auth(?:entication)? code|passcode|2fa)\b)re"};
const Find::Pattern codeNumberPattern{R"re([0-9]{4,8}|[0-9]{3}[- ][0-9]{3})re"};
// Sentences like "your code is 123456"; the lookbehinds leave door, gate, lock, building, postal,
// promo and similar codes to the message.
const Find::Pattern codeSentencePattern{
    R"re(\b(?:your|the) (?:\w+ ){0,2}code(?: is|:)? ?[0-9]{4,8}\b|\b[0-9]{4,8} is your\b|(?<!door )(?<!gate )(?<!lock )(?<!building )(?<!entry )(?<!zip )(?<!postal )(?<!area )(?<!promo )(?<!discount )(?<!coupon )\b(?:code|pin)\b ?(?:is|:)? ?[0-9]{4,8}\b|\bg-[0-9]{6}\b)re"};
// A password label, a separator and four or more printable ASCII characters; or a whole text of
// just a label and one token holding a digit or symbol.
const Find::Pattern passwordPattern{
    R"re((?:^|\s)(?:비밀 ?번호|비번|패스워드|암호|pw|pwd|password|passwd|passphrase)\s?(?:는|은|:|：|=|is )\s?[\x21-\x7e]{4,}|^(?:비번|비밀 ?번호|패스워드|password|pw) \S*[0-9!@#$%]\S*$)re"};
// Named keys and tokens; PEM armour; the well-known token prefixes (payment
// and AI secret and publishable keys, GitHub personal access tokens, Slack
// bot, app and user tokens); a JSON Web Token, whose header "{\"" is "eyJ".
const Find::Pattern keyPattern{
    R"re(\b(?:api[ _-]?key|secret[ _-]?key|access[ _-]?token|private key)\b|-----begin\b|\b(?:sk|pk|ghp|xoxb|xapp|xoxp)[-_][a-z0-9_-]{8,}|\beyJ[a-z0-9_-]{20,})re"};
// Wi-Fi text with a slash or colon within twenty characters, then four or more digits within
// thirty more.
const Find::Pattern wifiPattern{
    R"re(\bwi-?fi\b.{0,20}[/:].{0,30}[0-9]{4,}|와이파이.{0,20}[/:].{0,30}[0-9]{4,})re"};
// Three shapes: four digit groups split by spaces or hyphens; six digits, a hyphen and seven
// digits starting 1 to 8; and a hyphenated 2-6/2-6/4-8 digit run ending within twenty characters
// of the text's end.
const Find::Pattern numberPattern{
    R"re((?<![0-9])(?:[0-9]{4}[ -]){3}[0-9]{1,4}(?![0-9])|(?<![0-9])[0-9]{6}-[1-8][0-9]{6}(?![0-9])|(?<![0-9-])[0-9]{2,6}-[0-9]{2,6}-[0-9]{4,8}(?:-[0-9]{1,3})?(?![0-9]).{0,20}$)re"};
// A text that starts like a hyphenated phone number is exempt from numberPattern.
const Find::Pattern phoneStartPattern{R"re(^0[0-9]{1,2}-)re"};
// Numbers are judged only in short texts: in a longer one they are part of
// what the message says.
constexpr std::size_t numberTextLimit = 60;

// Links with a short scheme and e-mail-like addresses; isMessage blanks them, so they count
// neither as letters nor as words.
const Find::Pattern linkOrAddressPattern{
    R"re([a-z]{2,12}://\S+|(?<![^\s@])[^\s@]{1,64}@[^\s@]{1,64}\.[^\s@]{1,24})re"};
// A lone ASCII token passes only as one word of up to twelve lower-case letters or apostrophes,
// optionally capitalised first, with trailing punctuation.
const Find::Pattern oneWordPattern{R"re(^[A-Z]?[a-z']{0,11}[?!.]{0,8}$)re", true};

// Any one of these words rules a text out as a recovery phrase.
constexpr std::array<std::string_view, 17> commonWords{"the",  "and", "you",  "for", "that", "with",
                                                       "have", "this", "are", "was", "will", "can",
                                                       "not",  "but", "its",  "just", "please"};

bool isWhiteSpaceScalar(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0; }

// Each run of white space (the pattern engine's "\s": tab, line and form
// feed, carriage return, separators) as one space. Walked by hand: a pattern
// gives up on a megabyte of blanks and would leave the line breaks in.
std::string withRunsAsOneSpace(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    bool inRun = false;
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = platform::Utf8::next(text, i);
        const bool space = c == U'\t' || c == U'\n' || c == U'\f' || c == U'\r' ||
                           (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_Z_MASK) != 0;
        if (!space) {
            out += c;
        } else if (!inRun) {
            out += U' ';
        }
        // inRun follows the previous scalar, so "\t\n  " between two words becomes a single space.
        inRun = space;
    }
    return platform::fromUtf32(out);
}

// A wallet recovery phrase: 12 to 24 (in threes) plain lower-case words that
// are not everyday English.
bool isRecoveryPhrase(std::string_view text) {
    std::size_t words = 0;
    std::size_t length = 0;
    std::string word;
    // Closes the current word and reports whether the phrase is still possible; an empty word from
    // leading or repeated white space is not counted.
    auto endWord = [&]() -> bool {
        if (length == 0) return true;
        ++words;
        // A 25th word, a word under three letters, or a common word ends the check at once.
        const bool fits = words <= 24 && length >= 3 && length <= 8 &&
                          std::find(commonWords.begin(), commonWords.end(), word) == commonWords.end();
        length = 0;
        word.clear();
        return fits;
    };
    for (char32_t c : platform::toUtf32(text)) {
        if (isWhiteSpaceScalar(c)) {
            if (!endWord()) return false;
        } else if (c >= U'a' && c <= U'z') {
            // Stops as soon as a word passes eight letters, so a long text ends the walk early.
            if (++length > 8) return false;
            word.push_back(static_cast<char>(c));
        } else {
            // A capital, digit, punctuation mark or non-ASCII letter means it is no phrase.
            return false;
        }
    }
    if (!endWord()) return false;
    // Only 12, 15, 18, 21 or 24 words qualify: 12 plain words pass, 13 do not.
    return words == 12 || words == 15 || words == 18 || words == 21 || words == 24;
}

// The first scalar of a character decides what kind of character it is.
char32_t firstScalar(std::string_view character) {
    // At most four bytes of the first character are decoded, enough for one UTF-8 scalar; empty
    // input gives U+0000, which is neither a break nor a space here.
    const auto scalars = platform::toUtf32(platform::prefixCharacters(character, 1).substr(0, 4));
    return scalars.empty() ? U'\0' : scalars.front();
}

bool isLineBreak(std::string_view character) {
    switch (firstScalar(character)) {
        case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x85: case 0x2028: case 0x2029: return true;
        default: return false;
    }
}

bool isWhiteSpaceCharacter(std::string_view character) { return isWhiteSpaceScalar(firstScalar(character)); }

// Only a one-byte character counts; notes copies these as they are since decomposition leaves
// ASCII unchanged.
bool isAscii(std::string_view character) { return character.size() == 1 && static_cast<unsigned char>(character[0]) < 0x80; }

// Every start of `needle` in `haystack`, in order, in linear time.
std::vector<std::size_t> occurrences(std::string_view haystack, std::string_view needle) {
    std::vector<std::size_t> found;
    if (needle.empty() || needle.size() > haystack.size()) return found;
    // fail[i] is the length of the longest proper prefix of needle that is also a suffix of needle
    // up to i, letting the scan resume without moving back in haystack.
    std::vector<std::size_t> fail(needle.size(), 0);
    for (std::size_t i = 1, k = 0; i < needle.size(); ++i) {
        while (k > 0 && needle[i] != needle[k]) k = fail[k - 1];
        if (needle[i] == needle[k]) ++k;
        fail[i] = k;
    }
    for (std::size_t i = 0, k = 0; i < haystack.size(); ++i) {
        while (k > 0 && haystack[i] != needle[k]) k = fail[k - 1];
        if (haystack[i] == needle[k]) ++k;
        if (k == needle.size()) {
            found.push_back(i + 1 - needle.size());
            // Falling back through fail keeps overlapping matches: "aa" in "aaa" is found at 0 and
            // 1.
            k = fail[k - 1];
        }
    }
    return found;
}

}  // namespace

std::optional<CopiedMessage> CopiedMessage::choose(const std::vector<ClipItem>& items, std::string_view,
                                                   platform::Date now) {
    // Pinned items are never chosen; on equal copiedAt the earlier item in the list stays, since
    // only a strictly later time replaces it.
    const ClipItem* newest = nullptr;
    for (const auto& item : items) {
        if (item.pinned) continue;
        if (!newest || item.copiedAt > newest->copiedAt) newest = &item;
    }
    if (!newest) return std::nullopt;
    const double age = now.since(newest->copiedAt);
    // Allows an age slightly below zero (down to -60, exclusive) and up to fresh; a NaN age also
    // fails the negated test.
    if (!(age > -60 && age <= fresh)) return std::nullopt;
    if (!isMessage(newest->text)) return std::nullopt;
    return CopiedMessage{std::string(platform::trimWhitespaceAndNewlines(newest->text)), newest->copiedAt};
}

bool CopiedMessage::isMessage(std::string_view text) {
    // Only the first headCharacters characters of the trimmed text are judged, bounding the work
    // for a long copy.
    const std::string_view head =
        platform::prefixCharacters(platform::trimWhitespaceAndNewlines(text), headCharacters);
    if (head.empty() || isSecret(head)) return false;
    // Replacing with a space makes a bare link letterless and refused, while a link between words
    // still separates them.
    const std::string stripped = Find::replace(linkOrAddressPattern, head, " ");
    if (stripped.empty()) return false;

    std::size_t letters = 0;
    std::size_t visible = 0;
    bool allAscii = true;
    for (char32_t c : platform::toUtf32(stripped)) {
        if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC)) ++letters;
        if (!isWhiteSpaceScalar(c)) ++visible;
        if (c >= 0x80) allAscii = false;
    }
    if (letters == 0) return false;
    // At least a third of visible characters must be letters: 4 of 12 passes, 3 of 10 does not.
    const bool mostlyLetters = 3 * letters >= visible;

    bool severalWords = false;
    for (char32_t c : platform::toUtf32(platform::trimWhitespace(stripped)))
        if (isWhiteSpaceScalar(c) || platform::isWhitespaceOrNewline(c)) {
            severalWords = true;
            break;
        }
    // Non-ASCII text, such as Hangul, is judged by the letter share alone even as one token.
    if (severalWords || !allAscii) return mostlyLetters;
    // One plain ASCII token: an ordinary word, and nothing replaced in it.
    return Find::has(oneWordPattern, stripped) && stripped == head;
}

bool CopiedMessage::isSecret(std::string_view text) {
    if (Find::has(codeWordPattern, text) && Find::has(codeNumberPattern, text)) return true;
    if (Find::has(codeSentencePattern, text)) return true;
    if (Find::has(passwordPattern, text)) return true;
    if (Find::has(keyPattern, text)) return true;
    if (Find::has(wifiPattern, text)) return true;
    // Reads up to 61 characters: the text is short only when that prefix is the whole text and
    // holds at most 60, so a 61-character text is long.
    const std::string_view start = platform::prefixCharacters(text, numberTextLimit + 1);
    const bool short_ = start.size() == text.size() && platform::characterCount(start) <= numberTextLimit;
    if (short_ && !Find::has(phoneStartPattern, text) && Find::has(numberPattern, text)) return true;
    return isRecoveryPhrase(text);
}

std::string CopiedMessage::notes(std::string_view text, std::string_view pasted) {
    const std::string_view field = platform::trimWhitespaceAndNewlines(text);
    const std::string_view copy = platform::trimWhitespaceAndNewlines(pasted);
    // With nothing pasted the trimmed field comes back as it is.
    if (copy.empty()) return std::string(field);

    // Search the decomposed texts, so that canonically equivalent spellings
    // match, and only accept an occurrence that begins and ends between
    // characters of the field.
    const auto fieldChars = platform::characters(field);
    std::string decomposed;
    decomposed.reserve(field.size());
    std::vector<std::size_t> starts;  // offset in `decomposed` of each character, then the end
    starts.reserve(fieldChars.size() + 1);
    for (const auto& c : fieldChars) {
        starts.push_back(decomposed.size());
        // Decomposing one character at a time keeps each character's span at a known offset,
        // recorded in starts.
        if (isAscii(c)) decomposed += c;
        else decomposed += platform::nfd(c);
    }
    starts.push_back(decomposed.size());

    const std::string needle = platform::nfd(copy);
    std::optional<std::pair<std::size_t, std::size_t>> hit;  // character indices [first, end)
    for (std::size_t at : occurrences(decomposed, needle)) {
        // A match counts only when both its start and its end land on an entry of starts; the
        // first such match wins.
        const auto first = std::lower_bound(starts.begin(), starts.end(), at);
        if (first == starts.end() || *first != at) continue;
        const auto end = std::lower_bound(first, starts.end(), at + needle.size());
        if (end == starts.end() || *end != at + needle.size()) continue;
        hit = std::pair(static_cast<std::size_t>(first - starts.begin()),
                        static_cast<std::size_t>(end - starts.begin()));
        break;
    }
    if (!hit) return std::string(field);
    // A copy canonically equal to the whole field leaves an empty field.
    if (platform::canonicallyEqual(field, copy)) return "";

    const auto [first, end] = *hit;
    const std::optional<std::string_view> before =
        first > 0 ? std::optional(fieldChars[first - 1]) : std::nullopt;
    const std::optional<std::string_view> after =
        end < fieldChars.size() ? std::optional(fieldChars[end]) : std::nullopt;

    bool cut = false;
    // A copy on its own lines, or reaching an end of the field on both sides, is always cut.
    if ((!before || isLineBreak(*before)) && (!after || isLineBreak(*after))) {
        cut = true;
    } else if ((!before || isWhiteSpaceCharacter(*before)) && (!after || isWhiteSpaceCharacter(*after))) {
        bool hasSpace = false;
        std::size_t count = 0;
        for (const auto& c : platform::characters(copy)) {
            ++count;
            if (isWhiteSpaceCharacter(c)) hasSpace = true;
        }
        cut = count >= 12 && hasSpace;
    }
    // A copy touching other text on either side stays, so part of a longer word is never removed.
    if (!cut) return std::string(field);

    // Character indices become byte offsets through the views, which point into field.
    const std::size_t cutFrom = first < fieldChars.size()
                                    ? static_cast<std::size_t>(fieldChars[first].data() - field.data())
                                    : field.size();
    const std::size_t cutTo = end < fieldChars.size()
                                  ? static_cast<std::size_t>(fieldChars[end].data() - field.data())
                                  : field.size();
    std::string joined(field.substr(0, cutFrom));
    // The space keeps both sides apart; trimming removes it when the cut reached an end.
    joined += ' ';
    joined += field.substr(cutTo);
    return std::string(platform::trimWhitespaceAndNewlines(joined));
}

std::string CopiedMessage::line() const {
    std::string one = withRunsAsOneSpace(text);
    // A text over 60 characters becomes its first 58, trimmed, plus an ellipsis.
    if (platform::characterCount(platform::prefixCharacters(one, 61)) > 60) {
        one = std::string(platform::trimWhitespace(platform::prefixCharacters(one, 58)));
        one += "\u2026";
    }
    return "\u201C" + one + "\u201D";
}

bool runsOnEmptyField(const Skill& skill) {
    // Every skill runs on an empty field except the built-in polish and auto; a user skill with
    // either id still runs.
    return !(skill.builtIn && (skill.id == "polish" || skill.id == "auto"));
}

}  // namespace velmoran

// Spoken punctuation and small numbers of the dictation rules.
#include <array>
#include <deque>
#include <memory>
#include <source_location>
#include <string>
#include <string_view>

#include <unicode/locid.h>
#include <unicode/rbnf.h>
#include <unicode/uchar.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Voice/DictationRules.hpp"

namespace velmoran {

namespace {

enum class Shape { lineBreak, opening, closing };

struct SpokenMark {
    std::string_view spoken;
    std::string_view mark;
    Shape shape;
};

constexpr std::array<SpokenMark, 15> spokenMarks = {{
    {"new paragraph", "\n\n", Shape::lineBreak},
    {"new line", "\n", Shape::lineBreak},
    {"next line", "\n", Shape::lineBreak},
    {"question mark", "?", Shape::closing},
    {"exclamation (?:point|mark)", "!", Shape::closing},
    {"full stop", ".", Shape::closing},
    {"comma", ",", Shape::closing},
    {"semicolon", ";", Shape::closing},
    {"ellipsis", "…", Shape::closing},
    {"open (?:quote|quotes)", "“", Shape::opening},
    {"close (?:quote|quotes)|end (?:quote|quotes)|unquote", "”", Shape::closing},
    {"open (?:paren|parenthesis|bracket)", "(", Shape::opening},
    {"close (?:paren|parenthesis|bracket)", ")", Shape::closing},
    {"dash", "—", Shape::closing},
    {"hyphen", "-", Shape::closing},
}};

// The written patterns of the rows. A closing or line-break row begins with
// "[,.]?\s*", which an engine tries afresh at every position of a run of
// white space: quadratic in the run's length. So those rows search only for
// their words (`core`) and take the marks and white space around each found
// word by hand, exactly as the whole pattern would (see `replaceAround`).
std::string markPattern(const SpokenMark& row) {
    const std::string spoken(row.spoken);
    switch (row.shape) {
        case Shape::lineBreak: return R"([,.]?\s*\b(?:)" + spoken + R"()\b[,.]?\s*)";
        case Shape::opening: return R"(\b(?:)" + spoken + R"()\b[,.]?\s*)";
        case Shape::closing: return R"([,.]?\s*\b(?:)" + spoken + R"()\b[,.]?)";
    }
    return {};
}

std::string corePattern(const SpokenMark& row) { return R"(\b(?:)" + std::string(row.spoken) + R"()\b[,.]?)"; }

// One per row of the table, in its order.
const std::deque<Find::Pattern> markPatterns = [] {
    std::deque<Find::Pattern> out;
    for (const SpokenMark& row : spokenMarks) {
        out.emplace_back(row.shape == Shape::opening ? markPattern(row) : corePattern(row), false,
                         std::source_location::current());
    }
    return out;
}();

// The period and colon rules, case-sensitive:
//   "[,]?\s+[Pp]eriod[,.]?(?=\s*$|\s+[A-Z])"               -> "."
//   "[,]?\s+[Cc]olon[,.]?(?=\s*$|\s+(?:[A-Z0-9]|\n))"       -> ":"
// searched, for the same reason, as their words after white space.
const Find::Pattern periodCore{R"((?<=\s)[Pp]eriod[,.]?(?=\s*$|\s+[A-Z]))", true};
const Find::Pattern colonCore{R"((?<=\s)[Cc]olon[,.]?(?=\s*$|\s+(?:[A-Z0-9]|\n)))", true};

// The pattern engine's "\s": [\t\n\f\r\p{Z}].
bool isPatternSpace(char16_t unit) {
    if (unit == u'\t' || unit == u'\n' || unit == u'\f' || unit == u'\r') return true;
    const auto type = u_charType(unit);
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

// Replaces every match of `core` together with what the full pattern takes
// around it: before it, white space (`spaceBefore` of "\s*" or "\s+") and then
// one of `marksBefore`; after it, white space when `spaceAfter`. Matches never
// reach back into the one before, as the full pattern's left-to-right search.
std::string replaceAround(std::string_view text, const Find::Pattern& core, std::string_view mark,
                          bool needsSpaceBefore, std::u16string_view marksBefore, bool spaceAfter) {
    const auto matches = Find::ranges(core, text);
    if (matches.empty()) return std::string(text);
    const std::u16string units = platform::toUtf16(text);
    const std::u16string replacement = platform::toUtf16(mark);
    std::u16string out;
    out.reserve(units.size());
    std::size_t done = 0;  // end of the last replaced stretch
    for (const auto& match : matches) {
        const auto [location, length] = match.range;
        if (location < done || location > units.size() || length > units.size() - location) continue;
        std::size_t start = location;
        while (start > done && isPatternSpace(units[start - 1])) --start;
        if (needsSpaceBefore && start == location) continue;
        if (start > done && marksBefore.find(units[start - 1]) != std::u16string_view::npos) --start;
        std::size_t end = location + length;
        if (spaceAfter) {
            while (end < units.size() && isPatternSpace(units[end])) ++end;
        }
        out.append(units, done, start - done);
        out += replacement;
        done = end;
    }
    out.append(units, done, std::u16string::npos);
    return platform::fromUtf16(out);
}

const Find::Pattern smallNumberPattern{
    R"((?<![\d$€£¥₩.,:/#+\-])(?<!(?:at|on|page|step|chapter|version|room|gate|level|grade|number|iphone|ios|no\.) )\b([1-9])\b(?![\d.,:/%°]|\s*(?:am|pm|a\.m|p\.m|%|°|x\b|st\b|nd\b|rd\b|th\b)))"};

constexpr std::array<std::string_view, 9> englishNumbers = {"one", "two",   "three", "four", "five",
                                                            "six", "seven", "eight", "nine"};

bool isHorizontalSpace(char16_t unit) {
    return unit == u'\t' || u_charType(unit) == U_SPACE_SEPARATOR;
}

// Whether a word put at `location` begins a sentence: nothing but spaces and
// tabs before it, or a sentence end or line feed right before those.
bool beginsSentence(const std::u16string& units, std::size_t location) {
    std::size_t i = location;
    while (i > 0 && isHorizontalSpace(units[i - 1])) --i;
    if (i == 0) return true;
    const char16_t last = units[i - 1];
    return last == u'.' || last == u'!' || last == u'?' || last == u'\n';
}

std::string capitalizedFirst(std::string_view word) {
    if (word.empty()) return {};
    const auto first = platform::prefixCharacters(word, 1);
    return platform::uppercased(first) + std::string(word.substr(first.size()));
}

}  // namespace

std::string DictationRules::marks(std::string_view text) {
    std::string out = platform::repairUtf8(text);
    const auto& patterns = markPatterns;
    for (std::size_t i = 0; i < spokenMarks.size(); ++i) {
        const auto& row = spokenMarks[i];
        if (row.shape == Shape::opening) {
            out = Find::replace(patterns[i], out, row.mark);
        } else {
            out = replaceAround(out, patterns[i], row.mark, false, u",.", row.shape == Shape::lineBreak);
        }
    }
    out = replaceAround(out, periodCore, ".", true, u",", false);
    out = replaceAround(out, colonCore, ":", true, u",", false);
    return out;
}

const std::set<std::string>& DictationRules::smallNumberLanguages() {
    static const std::set<std::string> set = {"en", "es", "fr", "de", "it", "pt", "nl", "sv", "da", "nb"};
    return set;
}

std::string DictationRules::smallNumbers(std::string_view text, std::string_view base) {
    if (!smallNumberLanguages().contains(std::string(base))) return std::string(text);
    std::unique_ptr<icu::RuleBasedNumberFormat> formatter;
    if (base != "en") {
        UErrorCode status = U_ZERO_ERROR;
        const std::string id(base);
        formatter = std::make_unique<icu::RuleBasedNumberFormat>(icu::URBNF_SPELLOUT, icu::Locale(id.c_str()), status);
        if (U_FAILURE(status)) formatter.reset();
    }
    const auto matches = Find::ranges(smallNumberPattern, text);
    if (matches.empty()) return std::string(text);
    std::u16string units = platform::toUtf16(text);
    for (auto it = matches.rbegin(); it != matches.rend(); ++it) {
        if (it->groups.size() < 2 || !it->groups[1] || it->groups[1]->size() != 1) continue;
        const char digit = (*it->groups[1])[0];
        if (digit < '1' || digit > '9') continue;
        const int n = digit - '0';
        const auto [location, length] = it->range;
        if (location > units.size() || length > units.size() - location) continue;
        std::string word;
        if (base == "en") {
            word = englishNumbers[static_cast<std::size_t>(n - 1)];
        } else {
            if (!formatter) continue;
            icu::UnicodeString spelled;
            formatter->format(static_cast<int32_t>(n), spelled);
            if (spelled.isEmpty()) continue;
            spelled.toUTF8String(word);
        }
        if (beginsSentence(units, location)) word = capitalizedFirst(word);
        units.replace(location, length, platform::toUtf16(word));
    }
    return platform::fromUtf16(units);
}

}  // namespace velmoran

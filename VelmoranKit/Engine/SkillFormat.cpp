/*
 * Reads count limits out of free-form Korean or English instructions with patterns, and checks an
 * answer against them. The constructor tries each limit's patterns in a fixed order and keeps a
 * Range for the ones it finds. `number` turns a captured digit string or number word into an int.
 * `missing` counts the answer with the matching counter and writes one instruction line for each
 * count out of range. `units` and the switch in `missing` follow the field order of the header.
 */
#include "VelmoranKit/Engine/SkillFormat.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <map>

#include <unicode/uchar.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/Facts.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran {

namespace {

// A count is one to three digits or a listed number word, captured so `number` can convert it.
constexpr std::string_view koN = "([0-9]{1,3}|한|두|세|네|다섯|여섯|일곱|여덟|아홉|열)";
constexpr std::string_view enN = "([0-9]{1,3}|one|two|three|four|five|six|seven|eight|nine|ten)";

std::string cat(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (std::string_view p : parts) out.append(p);
    return out;
}

// The five forms of a count with a unit, for a Korean and an English unit.
std::string koreanSpan(std::string_view ko) { return cat({koN, " ?(?:[~∼-]|에서) ?", koN, " ?(?:", ko, ")"}); }
// One count with its unit. It may not follow the listed ordinal words, a digit or a Hangul
// syllable, and may not be followed by the listed particles. An optional second capture, a listed
// word after the unit, turns the count into an upper bound. Example: "3줄로 요약" captures "3" with no
// such word and gives {3, 3}.
std::string koreanOne(std::string_view ko) {
    return cat({"(?<!첫 |둘째 |셋째 |[0-9가-힣])", koN, " ?(?:", ko,
                ")(?! ?(?:부터|에는|에서|에 |에,|씩|째|은|는 ))( ?(?:이내|이하|넘지|안으로|까지))?"});
}
// Two counts joined by "to", a dash or "or": "2 to 3 sentences" captures 2 and 3.
std::string englishSpan(std::string_view en) {
    return cat({enN, " ?(?:to|-|–|or) ?", enN, " (?:short |complete )?(?:", en, ")"});
}
// Two alternatives. A limit word may come before the count (capture 1, "under 5 lines"), or a
// limit phrase after the unit (capture 2, "5 lines or less").
std::string englishMost(std::string_view en) {
    return cat({"(?:under|below|at most|max(?:imum)?|up to|no more than|less than|fewer than|within) ", enN, " (?:", en,
                ")|", enN, " (?:", en, ")(?: or (?:less|fewer)| max| maximum)"});
}
// A single count not followed by "per", "each" or the like, so "3 words per line" sets no word
// limit.
std::string englishOne(std::string_view en) {
    return cat({"\\b", enN, "[- ](?:short |complete |quick )?(?:", en, ")\\b(?! (?:per|each|for each|apiece)\\b)"});
}

constexpr std::string_view lineKo = "줄(?:로|짜리|만|요약)?";
constexpr std::string_view lineEn = "lines?";
constexpr std::string_view sentenceKo = "문장";
constexpr std::string_view sentenceEn = "sentences?";
constexpr std::string_view wordEn = "words?";

const Find::Pattern lineKoreanSpan(koreanSpan(lineKo));
const Find::Pattern lineKoreanOne(koreanOne(lineKo));
const Find::Pattern lineEnglishSpan(englishSpan(lineEn));
const Find::Pattern lineEnglishMost(englishMost(lineEn));
const Find::Pattern lineEnglishOne(englishOne(lineEn));
const Find::Pattern sentenceKoreanSpan(koreanSpan(sentenceKo));
const Find::Pattern sentenceKoreanOne(koreanOne(sentenceKo));
const Find::Pattern sentenceEnglishSpan(englishSpan(sentenceEn));
const Find::Pattern sentenceEnglishMost(englishMost(sentenceEn));
const Find::Pattern sentenceEnglishOne(englishOne(sentenceEn));
const Find::Pattern wordEnglishSpan(englishSpan(wordEn));
const Find::Pattern wordEnglishMost(englishMost(wordEn));
const Find::Pattern wordEnglishOne(englishOne(wordEn));

struct RangeForms {
    const Find::Pattern* koreanSpan;
    const Find::Pattern* koreanOne;
    const Find::Pattern* englishSpan;
    const Find::Pattern* englishMost;
    const Find::Pattern* englishOne;
};

const RangeForms lineForms{&lineKoreanSpan, &lineKoreanOne, &lineEnglishSpan, &lineEnglishMost, &lineEnglishOne};
const RangeForms sentenceForms{&sentenceKoreanSpan, &sentenceKoreanOne, &sentenceEnglishSpan, &sentenceEnglishMost,
                               &sentenceEnglishOne};
// Words have no Korean forms, and `read` skips the null patterns.
const RangeForms wordForms{nullptr, nullptr, &wordEnglishSpan, &wordEnglishMost, &wordEnglishOne};

// These words widen an exact sentence count wherever they appear in the instructions, not only
// next to the count.
const Find::Pattern roughly(R"(문장 ?(?:정도|쯤|가량)|about|around|or so)");
// Capture 1 holds a Korean limit and capture 2 an English one.
const Find::Pattern characterLimit(
    R"(([0-9]{1,4}) ?(?:자|글자) ?(?:이내|이하|안으로|내외)|(?:under|at most|max(?:imum)?|within) ([0-9]{1,4}) (?:characters|chars))");
const Find::Pattern noHashtags(R"(\bno hashtags?\b|without hashtags?|해시태그(?:는|를)? ?(?:없이|빼고|쓰지))");
// Capture 1 is the Korean count and capture 2 the English one.
const Find::Pattern hashtagCount(cat({"해시태그(?:는|를)? ?", koN, " ?개|", enN, " hashtags?"}));
const Find::Pattern noEmoji(R"(\bno emojis?\b|without emojis?|이모지(?:는|를)? ?(?:없이|빼고|쓰지))");
// The Korean low and high are captures 1 and 2, the English ones 3 and 4; the high is optional in
// both.
const Find::Pattern emojiCount(
    cat({"이모지(?:는|를)? ?", koN, "(?: ?[~∼-] ?", koN, ")? ?개|", enN, "(?: ?(?:to|-) ?", enN, ")? emojis?"}));
// A '#' right after a word character or '&' is not a hashtag, so "C#" and "&#39;" don't count.
const Find::Pattern hashtag(R"((?<![\w&])#[\p{L}\w]+)");
// Decimal points, whole links and the listed title abbreviations. `sentenceCount` replaces each
// with "x" so that none of them ends a sentence.
const Find::Pattern notSentenceEnds(R"((?<=[0-9])\.(?=[0-9])|https?://\S+|\b(?:mr|mrs|ms|dr|a\.m|p\.m)\.)");
// Three or more non-end characters, then a run of end marks, a newline or the end of the text.
const Find::Pattern sentencePiece(R"([^.!?。！？\n]{3,}(?:[.!?。！？…]+|\n|$))");

const std::map<std::string, int, std::less<>>& numbers() {
    static const std::map<std::string, int, std::less<>> table = {
        {"한", 1},   {"하나", 1}, {"두", 2},    {"둘", 2},     {"세", 3},    {"셋", 3},    {"네", 4},
        {"넷", 4},   {"다섯", 5}, {"여섯", 6},  {"일곱", 7},   {"여덟", 8},  {"아홉", 9},  {"열", 10},
        {"one", 1},  {"a", 1},    {"single", 1}, {"two", 2},   {"three", 3}, {"four", 4},  {"five", 5},
        {"six", 6},  {"seven", 7}, {"eight", 8}, {"nine", 9},  {"ten", 10}};
    return table;
}

// from_chars is used only when digits make up the whole capture. Otherwise the lowercased text is
// looked up as a number word, and an absent or empty capture gives nothing.
std::optional<int> number(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error == std::errc() && end == text->data() + text->size()) return value;
    const auto& table = numbers();
    const auto found = table.find(platform::lowercased(*text));
    if (found == table.end()) return std::nullopt;
    return found->second;
}

// Forms are tried in a fixed order: Korean span, Korean single count, English span, English
// at-most, English single. The first that yields a range wins. A span whose high is below its low,
// or whose word is unknown, falls through to the next form.
std::optional<SkillFormat::Range> read(const RangeForms& f, std::string_view text) {
    if (f.koreanSpan) {
        if (const auto m = Find::first(*f.koreanSpan, text)) {
            const auto a = number((*m)[1]);
            const auto b = number((*m)[2]);
            if (a && b && *b >= *a) return SkillFormat::Range{*a, *b};
        }
    }
    if (f.koreanOne) {
        if (const auto m = Find::first(*f.koreanOne, text)) {
            if (const auto n = number((*m)[1])) {
                // A limit word after the count makes it a maximum, {1, n}, with n raised to at
                // least 1.
                if ((*m)[2] && !(*m)[2]->empty()) return SkillFormat::Range{1, std::max(*n, 1)};
                return SkillFormat::Range{*n, *n};
            }
        }
    }
    if (f.englishSpan) {
        if (const auto m = Find::first(*f.englishSpan, text)) {
            const auto a = number((*m)[1]);
            const auto b = number((*m)[2]);
            if (a && b && *b >= *a) return SkillFormat::Range{*a, *b};
        }
    }
    if (f.englishMost) {
        if (const auto m = Find::first(*f.englishMost, text)) {
            auto n = number((*m)[1]);
            if (!n) n = number((*m)[2]);
            // At-most forms give {1, n}, so "under 0 lines" becomes {1, 1}.
            if (n) return SkillFormat::Range{1, std::max(*n, 1)};
        }
    }
    if (f.englishOne) {
        if (const auto m = Find::first(*f.englishOne, text)) {
            if (const auto n = number((*m)[1])) return SkillFormat::Range{*n, *n};
        }
    }
    return std::nullopt;
}

// Counts non-blank pieces between '\n' characters. The loop runs once past the last newline to
// take the final piece, so "a\n\nb\n" gives 2 and "" gives 0.
int lineCount(std::string_view text) {
    int count = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        if (!platform::isBlank(text.substr(start, end - start))) ++count;
        start = end + 1;
    }
    return count;
}

// Counts runs of non-whitespace: "a  b c" gives 3.
int wordCount(std::string_view text) {
    int count = 0;
    bool inWord = false;
    for (char32_t c : platform::toUtf32(text)) {
        const bool space = platform::isWhitespaceOrNewline(c);
        if (!space && !inWord) ++count;
        inWord = !space;
    }
    return count;
}

// Digits and symbols alone don't count as a letter.
bool hasLetter(std::string_view text) {
    for (char32_t c : platform::toUtf32(text)) {
        if (u_isalpha(static_cast<UChar32>(c))) return true;
    }
    return false;
}

struct Unit {
    std::string_view korean;
    std::string_view english;
};
// Unit names in field order, found by the same index as `limits` in `missing`.
constexpr std::array<Unit, 6> units = {{{"줄", "lines"},
                                        {"문장", "sentences"},
                                        {"단어", "words"},
                                        {"자", "characters"},
                                        {"개의 해시태그", "hashtags"},
                                        {"개의 이모지", "emoji"}}};

}  // namespace

SkillFormat::SkillFormat(std::string_view instructions) {
    lines = read(lineForms, instructions);
    sentences = read(sentenceForms, instructions);
    // A roughly stated exact sentence count widens by one each way, not below 1: "about 3
    // sentences" becomes {2, 4}.
    if (sentences && sentences->lower == sentences->upper && Find::has(roughly, instructions)) {
        const int n = sentences->lower;
        sentences = Range{std::max(n - 1, 1), n + 1};
    }
    words = read(wordForms, instructions);
    // A word limit above 300 is dropped.
    if (words && words->upper > 300) words.reset();
    if (const auto m = Find::first(characterLimit, instructions)) {
        auto n = number((*m)[1]);
        if (!n) n = number((*m)[2]);
        if (n) characters = Range{1, std::max(*n, 1)};
    }
    // "No hashtags" wins over any count, and a count sets an exact range.
    if (Find::has(noHashtags, instructions)) {
        hashtags = Range{0, 0};
    } else if (const auto m = Find::first(hashtagCount, instructions)) {
        auto n = number((*m)[1]);
        if (!n) n = number((*m)[2]);
        if (n) hashtags = Range{*n, *n};
    }
    if (Find::has(noEmoji, instructions)) {
        emoji = Range{0, 0};
    } else if (const auto m = Find::first(emojiCount, instructions)) {
        auto low = number((*m)[1]);
        if (!low) low = number((*m)[3]);
        auto high = number((*m)[2]);
        if (!high) high = number((*m)[4]);
        // Without a high, the range is the single low count. "2-3 emojis" gives {2, 3}, and a high
        // below the low sets no limit.
        if (low) {
            const int top = high ? *high : *low;
            if (top >= *low) emoji = Range{*low, top};
        }
    }
}

int SkillFormat::sentenceCount(std::string_view text) {
    std::string plain(text);
    if (Find::has(notSentenceEnds, plain)) plain = Find::replace(notSentenceEnds, plain, "x");
    int count = 0;
    for (const auto& match : Find::all(sentencePiece, plain)) {
        // Pieces without a letter, such as "12.", are skipped.
        if (match[0] && hasLetter(*match[0])) ++count;
    }
    return count;
}

std::vector<std::string> SkillFormat::missing(std::string_view answer, bool korean) const {
    // This order must match the switch cases and `units`.
    const std::array<std::optional<Range>, 6> limits = {lines, sentences, words, characters, hashtags, emoji};
    std::vector<std::string> out;
    for (std::size_t i = 0; i < limits.size(); ++i) {
        if (!limits[i]) continue;
        int count = 0;
        switch (i) {
            case 0: count = lineCount(answer); break;
            case 1: count = sentenceCount(answer); break;
            case 2: count = wordCount(answer); break;
            case 3: count = static_cast<int>(platform::characterCount(answer)); break;
            case 4: count = static_cast<int>(Find::all(hashtag, answer).size()); break;
            default: count = static_cast<int>(Facts::emoji(answer).size()); break;
        }
        const Range r = *limits[i];
        // Counts inside the closed range pass.
        if (count >= r.lower && count <= r.upper) continue;
        // A range from 0 or 1 up to a larger bound reads as "at most"; any other range reads as
        // "exactly". So {1, 5} gives "Use at most 5 lines.", {2, 4} gives "Use exactly 2~4
        // sentences." and {0, 0} hashtags gives "Use exactly 0 hashtags."
        const bool exact = r.lower > 1 || r.lower == r.upper;
        const std::string n = r.lower == r.upper ? std::to_string(r.lower)
                                                 : std::to_string(r.lower) + "~" + std::to_string(r.upper);
        const std::string upper = std::to_string(r.upper);
        if (korean) {
            // In Korean the unit follows the number with no space between them.
            out.push_back(exact ? "정확히 " + n + std::string(units[i].korean) + "로 쓰세요."
                                : upper + std::string(units[i].korean) + " 이내로 쓰세요.");
        } else {
            out.push_back(exact ? "Use exactly " + n + " " + std::string(units[i].english) + "."
                                : "Use at most " + upper + " " + std::string(units[i].english) + ".");
        }
    }
    return out;
}

}  // namespace velmoran

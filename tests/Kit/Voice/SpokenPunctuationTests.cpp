/*
 * Tests DictationRules. marks() turns spoken punctuation words into symbols, and tidy() then fixes
 * spacing and capitals. smallNumbers() spells small counts as words through locale data, leaving
 * other digits alone. marksByWholePatterns is a reference that applies each mark as a whole regex,
 * one after another, and marks() must match it exactly on awkward inputs. Long inputs check that
 * both functions still return.
 */
#include <gtest/gtest.h>

#include <string>

#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Voice/DictationRules.hpp"

namespace velmoran {
namespace {

struct MarkCase {
    std::string in;
    std::string out;
};

TEST(SpokenPunctuation, MarksThenTidy) {
    // As the cases show, marks match whole words in any case, so "commas" and "dashboard" stay.
    // "period" and "colon" turn into marks only by context, and "PERIOD" in capitals is left as it
    // is.
    const MarkCase cases[] = {
        {"hello comma world period", "hello, world."},
        {"really question mark", "really?"},
        {"Hello, comma, world", "Hello, world"},
        {"I said open quote hi close quote", "I said “hi”"},
        {"see open paren below close paren", "see (below)"},
        {"first line new line second line", "first line\nSecond line"},
        {"first line new paragraph second line", "first line\n\nSecond line"},
        {"wait dash what", "wait— what"},
        {"well hyphen known", "well- known"},
        {"a COMMA b Comma", "a, b,"},
        {"commas and dashboard", "commas and dashboard"},
        {"the period of time", "the period of time"},
        {"it ended period The end", "it ended. The end"},
        {"it ended PERIOD", "it ended PERIOD"},
        {"Items colon 3 apples", "Items: 3 apples"},
        {"the colon is an organ", "the colon is an organ"},
        {"wow exclamation point", "wow!"},
        {"so ellipsis", "so…"},
    };
    // marks() alone keeps the lowercase "second". The capital after a line break comes from
    // tidy().
    EXPECT_EQ(DictationRules::marks("first line new line second line"), "first line\nsecond line");
    for (const auto& c : cases) {
        EXPECT_EQ(DictationRules::tidy(DictationRules::marks(c.in), false), c.out) << c.in;
    }
}

TEST(SmallNumbers, EnglishWordsAndTheDigitsThatStay) {
    // As these cases show, only standalone counts are spelt, and they are capitalised at the start
    // of the text or of a sentence or line. 10, decimals, money, percentages, times, page and
    // number references, ordinals, multipliers, zero and degrees stay as digits.
    const MarkCase cases[] = {
        {"3 apples and 4 pears", "Three apples and four pears"},
        {"ok. 2 more", "ok. Two more"},
        {"ok\n  9 left", "ok\n  Nine left"},
        {"10 3.5 $5 5% 3 pm 5 PM page 4 Page 3 #2 2nd 1x 0 at 7 no. 3 6°", "10 3.5 $5 5% 3 pm 5 PM page 4 Page 3 #2 2nd 1x 0 at 7 no. 3 6°"},
        {"with 1 cat", "with one cat"},
    };
    for (const auto& c : cases) EXPECT_EQ(DictationRules::smallNumbers(c.in, "en"), c.out) << c.in;
}

TEST(SmallNumbers, OtherLanguagesSpellThroughLocaleData) {
    // German stays lowercase in mid-sentence, Spanish is capitalised at the start, and Korean with
    // its counter suffix is left as digits.
    EXPECT_EQ(DictationRules::smallNumbers("ich habe 3 Äpfel", "de"), "ich habe drei Äpfel");
    EXPECT_EQ(DictationRules::smallNumbers("3 manzanas", "es"), "Tres manzanas");
    EXPECT_EQ(DictationRules::smallNumbers("사과 3개", "ko"), "사과 3개");
    EXPECT_EQ(DictationRules::smallNumberLanguages().size(), 10u);
}

// The marks written as whole patterns, replaced one after another: what
// marks() must give, however it searches.
std::string marksByWholePatterns(std::string text) {
    // One mark: the regex to find and the text that replaces each match.
    struct Row {
        std::string pattern;
        std::string mark;
    };
    // Line breaks also swallow a comma or full stop and the whitespace on both sides, so "a, new
    // line, b" leaves no stray punctuation.
    auto lineBreak = [](std::string s) { return R"([,.]?\s*\b(?:)" + s + R"()\b[,.]?\s*)"; };
    // Opening marks swallow a following comma or full stop and the spaces after them.
    auto opening = [](std::string s) { return R"(\b(?:)" + s + R"()\b[,.]?\s*)"; };
    // Closing marks swallow a comma or full stop and spaces before them, plus one comma or full
    // stop after.
    auto closing = [](std::string s) { return R"([,.]?\s*\b(?:)" + s + R"()\b[,.]?)"; };
    // Order matters: "new paragraph" must be replaced before "new line", and each row sees the
    // text the earlier rows left.
    const Row rows[] = {
        {lineBreak("new paragraph"), "\n\n"}, {lineBreak("new line"), "\n"}, {lineBreak("next line"), "\n"},
        {closing("question mark"), "?"}, {closing("exclamation (?:point|mark)"), "!"}, {closing("full stop"), "."},
        {closing("comma"), ","}, {closing("semicolon"), ";"}, {closing("ellipsis"), "…"},
        {opening("open (?:quote|quotes)"), "“"}, {closing("close (?:quote|quotes)|end (?:quote|quotes)|unquote"), "”"},
        {opening("open (?:paren|parenthesis|bracket)"), "("}, {closing("close (?:paren|parenthesis|bracket)"), ")"},
        {closing("dash"), "—"}, {closing("hyphen"), "-"},
    };
    for (const auto& row : rows) text = Find::replace(row.pattern, text, row.mark);
    // "period" becomes a full stop only at the end of the text or before a capitalised word, so
    // "the period of time" stays.
    text = Find::replace(R"([,]?\s+[Pp]eriod[,.]?(?=\s*$|\s+[A-Z]))", text, ".", true);
    // "colon" also needs context: the end of the text, a capital, a digit or a line break after
    // it.
    return Find::replace(R"([,]?\s+[Cc]olon[,.]?(?=\s*$|\s+(?:[A-Z0-9]|\n)))", text, ":", true);
}

TEST(SpokenPunctuation, SameAsTheWholePatterns) {
    // Edge cases include repeated marks, marks stuck to punctuation, mixed whitespace including a
    // no-break space and a line separator, and marks that touch letters, underscores or accented
    // letters.
    const std::string texts[] = {
        "a comma, comma ,comma b", "x.comma.y", " comma", "comma", "a \n comma \t new line\n\n b",
        "end period", "end period.", "one, period Two", "one,period Two", "a period period B",
        "x colon\n y", "x colon 4", "x colon y", "a  new paragraph  ,new line, b", "open quote, hi ,close quote.",
        "a dash, hyphen. b", "NEW LINE Comma.", "\u00a0comma\u2028comma", "tcomma comma_ commaé",
    };
    for (const auto& text : texts) EXPECT_EQ(DictationRules::marks(text), marksByWholePatterns(text)) << text;
}

TEST(SpokenPunctuation, LongTextsFinish) {
    // A 100000-space run before the words must still be converted and kept as it is.
    EXPECT_EQ(DictationRules::marks(std::string(100000, ' ') + "a comma b period"), std::string(100000, ' ') + "a, b.");
    std::string big;
    for (int i = 0; i < 5000; ++i) big += "a comma \n\n  new line 3 open quote ";
    big += std::string(30000, ' ') + "period";
    // Thousands of repeated marks and a long run of spaces before the last word, where only a
    // result is expected, not its content.
    EXPECT_FALSE(DictationRules::marks(big).empty());
    EXPECT_FALSE(DictationRules::smallNumbers(big, "de").empty());
}

}  // namespace
}  // namespace velmoran

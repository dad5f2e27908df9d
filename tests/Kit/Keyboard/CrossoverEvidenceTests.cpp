// Context word lists, letter-run evidence and key-slip weighing.
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VelmoranKit/Keyboard/CrossoverLists.hpp"
#include "VelmoranKit/Keyboard/CrossoverRuns.hpp"
#include "VelmoranKit/Keyboard/CrossoverScorer.hpp"
#include "VelmoranKit/Keyboard/CrossoverTongue.hpp"
#include "tests/support/CrossoverTyping.hpp"

namespace velmoran {
namespace {

// Every test below reads language data through this helper, so each case runs against the shipped
// tongue for a code and not one built in the test.
const CrossoverTongue& tongue(const std::string& code) { return testing::shippedTongue(code); }

// The counts pin the size of each shipped list, so adding or dropping any entry fails here until
// the expected number changes with it.
TEST(CrossoverLists, SizesAndShortForms) {
    EXPECT_EQ(CrossoverShort::latin().size(), 951u);
    EXPECT_EQ(CrossoverShort::korean().size(), 137u);
    EXPECT_EQ(CrossoverAround::counters().size(), 53u);
    EXPECT_EQ(CrossoverAround::afterCounters().size(), 39u);
    EXPECT_EQ(CrossoverAround::glued().size(), 117u);
    EXPECT_EQ(CrossoverAround::particles().size(), 13u);
    EXPECT_EQ(CrossoverAround::units().size(), 62u);
    EXPECT_EQ(CrossoverAround::tails().size(), 82u);
    EXPECT_EQ(CrossoverAround::labels().size(), 91u);
    // For counters the order is checked as well as the contents, since the first entry is compared
    // directly.
    EXPECT_EQ(CrossoverAround::counters().front(), "시간");
    EXPECT_TRUE(CrossoverAround::labels().contains("e-mail"));
    EXPECT_TRUE(CrossoverAround::labels().contains("wi-fi"));
    EXPECT_TRUE(CrossoverAround::particles().contains("으"));

    // Each case asks whether a text counts as a short form in one language. The same text can pass
    // in one and fail in another: "lol" passes for en and de but fails for ru and ko. An empty
    // text fails in every language tried.
    const struct {
        std::string text, language;
        bool one;
    } cases[] = {
        {"LOL", "en", true}, {"Lol", "en", true},  {"lol", "en", true},   {"lol", "ru", false},
        {"lol", "ko", false}, {"ㅋㅋ", "ko", true}, {"ㅋㅋㅋ", "ko", false}, {"ㅋㅋ", "en", false},
        {"", "en", false},    {"", "ko", false},    {"lol", "de", true},
    };
    // The streamed text and code name the failing case, since all cases share one assertion.
    for (const auto& c : cases) EXPECT_EQ(CrossoverShort::isOne(c.text, tongue(c.language)), c.one) << c.text << " " << c.language;
}

TEST(CrossoverRuns, Laughs) {
    // Repeated syllable pairs count as laughter across letter case, accents and Cyrillic. A
    // three-letter "hah", a hyphenated form, one repeated letter and empty text do not.
    const struct {
        std::string text;
        bool laugh;
    } cases[] = {{"haha", true}, {"HAHA", true}, {"héhé", true}, {"hahah", true}, {"hhhh", false},
                 {"hah", false},  {"tktk", false}, {"ha-ha", false}, {"", false}, {"хаха", true}};
    for (const auto& c : cases) EXPECT_EQ(CrossoverRuns::laughs(c.text), c.laugh) << c.text;
}

TEST(CrossoverRuns, RunsOfJamo) {
    using Run = CrossoverRuns::Run;
    // A run is an optional head followed by repeated jamo, with two flags. In "좋앜ㅋㅋ" the ㅋ inside
    // the last syllable joins the run, giving a head of 좋아, three ㅋ and the first flag set, while
    // "좋앜ㅋ" gives no run. "우ㅜㅜ" sets the second flag instead.
    const struct {
        std::string text;
        std::optional<Run> run;
    } cases[] = {
        {"ㅋ", std::nullopt},
        {"ㅋㅋ", Run{"", {"ㅋ", "ㅋ"}, false, false}},
        {"ㅋㅋㅋ", Run{"", {"ㅋ", "ㅋ", "ㅋ"}, false, false}},
        {"ㅋㅎㅋ", Run{"", {"ㅋ", "ㅎ", "ㅋ"}, false, false}},
        {"ㅏㅏ", Run{"", {"ㅏ", "ㅏ"}, false, false}},
        {"웃ㅋㅋ", Run{"웃", {"ㅋ", "ㅋ"}, false, false}},
        {"좋앜ㅋㅋ", Run{"좋아", {"ㅋ", "ㅋ", "ㅋ"}, true, false}},
        {"좋앜ㅋ", std::nullopt},
        {"우ㅜㅜ", Run{"우", {"ㅜ", "ㅜ"}, false, true}},
        {"하하", std::nullopt},
        {"", std::nullopt},
        {"ㄱㄴㄴ", Run{"ㄱ", {"ㄴ", "ㄴ"}, false, false}},
        {"ㄱㅁㅁ", std::nullopt},  // ㅁㅁ is not a listed shorthand
    };
    // Comparing the optional results relies on Run having equality.
    for (const auto& c : cases) EXPECT_EQ(CrossoverRuns::run(c.text), c.run) << c.text;
}

TEST(CrossoverRuns, UnheldAndSaid) {
    using Texts = std::vector<std::string>;
    // unheld offers shorter spellings of a held letter. Both "soooo" and "sooo" give "so" and
    // "soo", and upper case comes back lowered.
    EXPECT_EQ(CrossoverRuns::unheld("soooo"), (Texts{"so", "soo"}));
    EXPECT_EQ(CrossoverRuns::unheld("sooo"), (Texts{"so", "soo"}));
    // A letter after the held run, as in "sooon", gives nothing, and so do punctuation-only runs.
    EXPECT_EQ(CrossoverRuns::unheld("sooon"), Texts{});
    EXPECT_EQ(CrossoverRuns::unheld("SOOOO"), (Texts{"so", "soo"}));
    EXPECT_EQ(CrossoverRuns::unheld("aaaabbbbccccdddd").size(), 8u);
    EXPECT_EQ(CrossoverRuns::unheld("!!!!"), Texts{});
    // A run of 5000 letters gives only "oo", so a long run does not make a long list.
    EXPECT_EQ(CrossoverRuns::unheld(std::string(5000, 'o')), Texts{"oo"});

    // said returns the one syllable a text repeats two or more times. Mixed syllables, a lone
    // syllable and Latin text give nullopt.
    EXPECT_EQ(CrossoverRuns::said("하하하"), "하");
    EXPECT_EQ(CrossoverRuns::said("하하"), "하");
    EXPECT_EQ(CrossoverRuns::said("헤헤헤헤"), "헤");
    EXPECT_EQ(CrossoverRuns::said("하하호"), std::nullopt);
    EXPECT_EQ(CrossoverRuns::said("하"), std::nullopt);
    EXPECT_EQ(CrossoverRuns::said("abab"), std::nullopt);
}

TEST(CrossoverRuns, Known) {
    // table turns a map into the chance lookup that known takes, answering nullopt for any text
    // the map lacks.
    const auto table = [](std::map<std::string, float> shares) {
        return [shares](const std::string& t) -> std::optional<float> {
            const auto found = shares.find(t);
            if (found == shares.end()) return std::nullopt;
            return found->second;
        };
    };
    // A plain word gets no score even when the table lists it.
    EXPECT_EQ(CrossoverRuns::known("hello", false, true, table({{"hello", -3}})), std::nullopt);
    // "sooo" with "so" at −5 scores −8, three below the chance of its unheld spelling.
    EXPECT_FLOAT_EQ(*CrossoverRuns::known("sooo", false, false, table({{"so", -5}})), -8);
    // With the third argument set, "haha" scores −8 even from an empty table; without it there is
    // no score.
    EXPECT_FLOAT_EQ(*CrossoverRuns::known("haha", false, true, table({})), -8);
    EXPECT_EQ(CrossoverRuns::known("haha", false, false, table({})), std::nullopt);
    // ㅋㅋㅋ with no chance for ㅋㅋ: d = −10.2.
    EXPECT_FLOAT_EQ(*CrossoverRuns::known("ㅋㅋㅋ", true, false, table({})), -10.2f);
    // Once ㅋㅋ has its own chance of −4, that value wins over the −10.2 used when none is given.
    EXPECT_FLOAT_EQ(*CrossoverRuns::known("ㅋㅋㅋ", true, false, table({{"ㅋㅋ", -4}})), -4);
    // A head word with a run: h + b − 2.5 where b = min(0, d + 7.2).
    EXPECT_FLOAT_EQ(*CrossoverRuns::known("웃ㅋㅋ", true, false, table({{"웃", -6}, {"ㅋㅋ", -9}})), -6 + (-9 + 7.2f) - 2.5f);
    // "하하하" with 하 at −5 scores −8.5, which is 3.5 below the syllable's own chance.
    EXPECT_FLOAT_EQ(*CrossoverRuns::known("하하하", true, false, table({{"하", -5}})), -8.5f);
    // A chance that is no number never becomes the answer.
    EXPECT_EQ(CrossoverRuns::known("sooo", false, false, table({{"so", NAN}})), std::nullopt);
}

TEST(CrossoverRuns, Unwritable) {
    // The whole flag changes the answer for "가ㄱ" and "ㅏ": each passes as part of a text but is
    // unwritable as the whole text. Empty text is never unwritable.
    const struct {
        std::string text;
        bool whole, unwritable;
    } cases[] = {
        {"ㅂㅈㄷㄱ", false, true}, {"ㅂㅈㄷ", false, false}, {"가ㅏ", false, true}, {"ㄱ가", false, true},
        {"가ㄱ", false, false},    {"가ㄱ", true, true},     {"ㅘ", false, true},  {"ㅏ", false, false},
        {"ㅏ", true, true},        {"ㅋㅋㅋ", false, false}, {"", false, false},   {"한국", true, false},
        {"ㅇㅋ", true, false},
    };
    for (const auto& c : cases) EXPECT_EQ(CrossoverRuns::unwritable(c.text, c.whole), c.unwritable) << c.text << c.whole;
}

TEST(CrossoverSlips, Weigh) {
    const auto& en = tongue("en");
    // letters splits a word into English strokes, with the last argument false.
    const auto letters = [&](const std::string& word) { return CrossoverTongue::strokes(word, en.language, false); };
    // Two-letter and fifteen-letter words both weigh −infinity, as does a stroke list holding a
    // letter from another script.
    EXPECT_EQ(CrossoverSlips::weigh(letters("ab"), 0, en, true), -INFINITY);
    EXPECT_EQ(CrossoverSlips::weigh(letters("abcdefghijklmno"), 0, en, true), -INFINITY);
    EXPECT_EQ(CrossoverSlips::weigh({"a", "ж", "b"}, 0, en, true), -INFINITY);
    // Only finiteness is checked here: a three-letter word gets some weight above −infinity.
    EXPECT_EQ(CrossoverSlips::weigh(letters("abc"), 0, tongue("am").letters ? tongue("am") : en, true) > -INFINITY, true);
    // A slip of a common word weighs more than a slip of nothing in particular.
    const float teh = CrossoverSlips::weigh(letters("teh"), 0, en, true);
    const float qzx = CrossoverSlips::weigh(letters("qzxv"), 0, en, true);
    EXPECT_GT(teh, qzx);
    // The typed distance is taken off.
    EXPECT_FLOAT_EQ(CrossoverSlips::weigh(letters("teh"), 2, en, true), teh - 2);
    // Korean endings let a listed stem with an ending count.
    const auto& ko = tongue("ko");
    // The Korean case passes false as the last weigh argument, unlike the English cases above.
    EXPECT_GT(CrossoverSlips::weigh(CrossoverTongue::strokes("안녕", ko.language, false), 0, ko, false), -INFINITY);
}

TEST(CrossoverScorer, LogSum) {
    // logSum adds two numbers held as logs: log 2 and log 3 give log 5.
    EXPECT_FLOAT_EQ(CrossoverScorer::logSum(std::log(2.f), std::log(3.f)), std::log(5.f));
    // Two −infinity inputs stay −infinity, and −infinity combined with 1 gives 1, so an empty side
    // adds nothing.
    EXPECT_EQ(CrossoverScorer::logSum(-INFINITY, -INFINITY), -INFINITY);
    EXPECT_FLOAT_EQ(CrossoverScorer::logSum(-INFINITY, 1), 1);
}

}  // namespace
}  // namespace velmoran

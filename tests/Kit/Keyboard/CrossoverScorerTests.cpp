/*
 * Tests the scorer that reads a typed word on other keyboard layouts and weighs each reading
 * against the word as typed. plain() supplies knowledge whose model callback answers nothing.
 * weigh() types the word on the active tongue, lists each other tongue with -1, and returns the
 * scored verdict. The tests then cover how weights are adjusted, how settle orders meanings and
 * sets margin and memory bonus, and costs for misplaced letters and odd readings. They also cover
 * which questions a verdict asks, how answers update it, and when mend accepts a corrected
 * reading.
 */
#include "VelmoranKit/Keyboard/CrossoverScorer.hpp"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VelmoranKit/Keyboard/CrossoverTongue.hpp"
#include "tests/support/CrossoverTyping.hpp"

namespace velmoran {
namespace {

using testing::shippedTongue;
using testing::typing;

// No letter packs, no memory, no names unless a test says so.
CrossoverKnowing plain() {
    // With no model answer, scores rest only on the tongues' own data and any callbacks a test
    // sets.
    CrossoverKnowing knowing;
    knowing.model = [](const std::vector<std::string>&, const KeyboardLanguage&, bool) -> std::optional<float> {
        return std::nullopt;
    };
    return knowing;
}

CrossoverVerdict weigh(const std::string& word, const std::vector<std::string>& others, bool whole = true,
                       const CrossoverKnowing& knowing = plain(), const std::string& on = "en") {
    std::vector<CrossoverScorer::Other> list;
    // Every other tongue is listed with the same -1.
    for (const auto& code : others) list.push_back({&shippedTongue(code), -1.0f});
    return CrossoverScorer::weigh(typing(word, on), word, shippedTongue(on), list, false, whole, knowing);
}

TEST(CrossoverScorer, WordsTypedOnTheWrongLayout) {
    const auto korean = weigh("dkssud", {"ko"});
    ASSERT_TRUE(korean.first());
    EXPECT_EQ(korean.first()->text, "안녕");
    EXPECT_EQ(korean.first()->language, KeyboardLanguage{"ko"});
    EXPECT_GT(korean.first()->odds, 0);
    EXPECT_EQ(korean.letters, 6);

    // A real English word gets negative odds for every foreign reading and a finite known weight
    // for itself. No reading ever repeats the typed text.
    const auto english = weigh("the", {"ko"});
    for (const auto& m : english.meant) EXPECT_LT(m.odds, 0) << m.text;
    EXPECT_GT(english.here.known, -INFINITY);
    for (const auto& m : weigh("hello", {"ru", "ko"}).meant) EXPECT_NE(m.text, "hello");
}

TEST(CrossoverScorer, SameKeysGiveSameAndNoMeant) {
    const auto& en = shippedTongue("en");
    // A French tongue on the English layout gives the same keys the same text, so it lands in same
    // rather than meant, and written reports French.
    const CrossoverTongue french({"fr"}, en.layout, 393, false, false, std::nullopt);
    const auto verdict = CrossoverScorer::weigh(typing("chat"), "chat", en, {{&french, -1}}, false, true, plain());
    EXPECT_TRUE(verdict.meant.empty());
    ASSERT_EQ(verdict.same.size(), 1u);
    EXPECT_EQ(verdict.same[0].language, KeyboardLanguage{"fr"});
    ASSERT_TRUE(verdict.written());
    EXPECT_EQ(verdict.written()->first, KeyboardLanguage{"fr"});
}

TEST(CrossoverScorer, WeightsOfListedNamedShortAndUnknownWords) {
    const auto& en = shippedTongue("en");
    const auto reading = [](const std::string& text) {
        CrossoverReading r;
        r.text = text;
        return r;
    };
    auto knowing = plain();
    knowing.isName = [](const std::string& lowered) { return lowered == "zorbleck"; };
    // Unknown letters get a known weight of minus infinity, while a short fragment like "th" keeps
    // a finite one. A name the isName callback accepts weighs log(0.0001), about -9.21.
    EXPECT_EQ(CrossoverScorer::weight(reading("qxzv"), en, false, knowing, true).known, -INFINITY);
    EXPECT_GT(CrossoverScorer::weight(reading("th"), en, false, knowing, true).known, -INFINITY);
    EXPECT_FLOAT_EQ(CrossoverScorer::weight(reading("zorbleck"), en, true, knowing, true).known, std::log(0.0001f));
    EXPECT_GE(CrossoverScorer::weight(reading("lol"), en, true, knowing, true).known, -10.2f - 1e-4f);
    EXPECT_FLOAT_EQ(*CrossoverScorer::listed("zorbleck", en, knowing), std::log(0.0001f));
    EXPECT_FALSE(CrossoverScorer::listed("", en, knowing));
    EXPECT_FALSE(CrossoverScorer::listed("qxzv", en, knowing));

    // Worked adjustments of a novel weight of -10: 9 keys in a whole dictionary word give -4.5, 2
    // keys outside the dictionary give -10.7, and 4 keys of an unfinished word give -11.6.
    CrossoverWeight w;
    w.novel = -10;
    w.keys = 9;
    w.whole = true;
    w.dictionary = true;
    EXPECT_FLOAT_EQ(w.adjusted(), -4.5f);
    w.keys = 2;
    w.dictionary = false;
    EXPECT_FLOAT_EQ(w.adjusted(), -10.7f);
    w.whole = false;
    w.keys = 4;
    EXPECT_FLOAT_EQ(w.adjusted(), -11.6f);
    // Letters rated below random keys: a finished word the dictionary knows
    // is taken at random keys' cost, a beginning and an unknown word are not.
    w.novel = -30;
    w.letters = 25;
    w.chance = -16;
    w.keys = 5;
    w.dictionary = true;
    EXPECT_FLOAT_EQ(w.adjusted(), -30 + 1.6f);
    w.whole = true;
    EXPECT_FLOAT_EQ(w.adjusted(), -30 + 9 + 3.4f);
    w.letters = 12;
    EXPECT_FLOAT_EQ(w.adjusted(), -30 + 3.4f);
    w.letters = 25;
    w.dictionary = false;
    EXPECT_FLOAT_EQ(w.adjusted(), -32);

    // Callbacks that answer nonsense are no answer.
    knowing.share = [](const std::string&, const KeyboardLanguage&, bool) {
        return CrossoverKnowing::Seen{NAN, -5};
    };
    knowing.model = [](const std::vector<std::string>&, const KeyboardLanguage&, bool) -> std::optional<float> {
        return NAN;
    };
    const auto odd = CrossoverScorer::weight(reading("hello"), en, true, knowing, false);
    EXPECT_FALSE(std::isnan(odd.known));
    EXPECT_FALSE(std::isnan(odd.novel));
    EXPECT_EQ(odd.own, 0);
}

// The typed word is unknown with a novel weight of -20, so each meaning's odds are its novel
// weight plus 20 plus its own bonus.
TEST(CrossoverScorer, SettleMarginAndTheMemoryBonus) {
    CrossoverVerdict verdict;
    verdict.here.known = -INFINITY;
    verdict.here.novel = -20;
    const auto meant = [](const char* text, const char* language, float novel, float own) {
        CrossoverVerdict::Meant m;
        m.language = {language};
        m.text = text;
        m.weight.novel = novel;
        m.weight.own = own;
        return m;
    };
    EXPECT_EQ(verdict.margin(), 0);
    verdict.meant = {meant("a", "ko", -12, 2), meant("b", "ko", -10, 0), meant("c", "ru", -15, 0)};
    verdict.settle();
    EXPECT_EQ(verdict.meant[0].text, "a");
    // "a" scores -12 + 20 + 2 = 10. The margin is taken against "c", the first meaning that
    // differs in both text and language.
    EXPECT_FLOAT_EQ(verdict.meant[0].odds, 2 + 8);
    EXPECT_FLOAT_EQ(verdict.margin(), verdict.meant[0].odds - verdict.meant[2].odds);
    // Once the typed word is known, no own bonus applies, so "b" at -10 leads and its bonus stays
    // 0.
    verdict.here.known = -5;  // the typed word is known: no bonus
    verdict.settle();
    EXPECT_EQ(verdict.meant[0].text, "b");
    EXPECT_EQ(verdict.meant[1].own, 0);
    verdict.meant = {meant("a", "ko", -12, 0), meant("a", "ru", -13, 0), meant("b", "ko", -14, 0)};
    // Same text in another language and another text in the same language give no rival, so the
    // margin is infinite.
    verdict.settle();
    EXPECT_EQ(verdict.margin(), INFINITY);
    // Not-a-number odds sort last and never lead.
    verdict.meant.push_back(meant("n", "ru", NAN, 0));
    verdict.meant.back().prior = NAN;
    verdict.settle();
    EXPECT_EQ(verdict.meant.back().text, "n");
    EXPECT_EQ(verdict.meant.back().odds, -INFINITY);
}

TEST(CrossoverScorer, DiffersFromThePlainRetyping) {
    const auto r = [](const char* text) {
        CrossoverReading reading;
        reading.text = text;
        return reading;
    };
    // differs is true only when the reading undoes a slip between typed and retyped text without
    // changing more than it mends.
    EXPECT_FALSE(CrossoverScorer::differs(r("abd"), "abc", "abc"));
    EXPECT_TRUE(CrossoverScorer::differs(r("abcd"), "abc", "abd"));
    EXPECT_TRUE(CrossoverScorer::differs(r("abd"), "abc", "abd"));   // one typed slip undone
    EXPECT_FALSE(CrossoverScorer::differs(r("xyd"), "abc", "abd"));  // more changed than mended
}

TEST(CrossoverScorer, MisplacedLetters) {
    const struct {
        std::string text, language;
        bool whole;
        float cost;
    } cases[] = {
        {"한국", "ko", true, 0},         {"ㅋㅋㅋ", "ko", true, 0.5f},   {"ㄱㄴ", "ko", true, 4.1f},
        {"한ㄱ", "ko", true, 2.5f},      {"한ㄱ", "ko", false, 0},       {"ㅏㅓ", "ko", true, 5},
        {"việt", "vi", true, 0},         {"qviệt", "vi", true, 2.5f},    {"\u093E", "hi", true, 2.5f},
        {"क\u093E\u0902", "hi", true, 0}, {"a\u093E", "hi", true, 2.5f},  {"heLlo", "en", true, 5},
        {"HELLO", "en", true, 0},        {"´a", "en", true, 5},          {"hello", "en", true, 0},
    };
    // Whole readings pay for stray jamo, lone vowels, a lone combining sign, a sign on a Latin
    // letter, mixed case or a detached accent. Unfinished Korean and proper syllables pay nothing.
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(CrossoverScorer::misplacedCost(c.text, shippedTongue(c.language), c.whole), c.cost)
            << c.text << " " << c.language;
}

TEST(CrossoverScorer, OddityFollowsTheLengthPrior) {
    const auto& ko = shippedTongue("ko");
    const auto odd = [&](const std::string& text) {
        CrossoverReading r;
        r.text = text;
        return CrossoverScorer::oddity(r, CrossoverTongue::strokes(text, ko.language, false), ko);
    };
    // Two jamo are odder than a long jamo run on the Korean tongue, and a reading at distance 3
    // scores exactly 3 below the same reading at distance 0.
    EXPECT_GT(odd("ㅋㅋ"), odd("ㅂㅈㄷㄱㅅㅛㅕㅑㅐㅔㅁㄴ"));
    const auto& en = shippedTongue("en");
    CrossoverReading far;
    far.text = "xq";
    far.distance = 3;
    CrossoverReading near = far;
    near.distance = 0;
    const auto strokes = CrossoverTongue::strokes("xq", en.language, false);
    EXPECT_FLOAT_EQ(CrossoverScorer::oddity(far, strokes, en), CrossoverScorer::oddity(near, strokes, en) - 3);
}

TEST(CrossoverScorer, QuestionsAnswersAndMends) {
    auto verdict = weigh("dkssud", {"ko", "ru"});
    // At most six questions come back, the typed word without a language first and at most two per
    // language.
    const auto questions = verdict.questions(8);
    ASSERT_FALSE(questions.empty());
    EXPECT_EQ(questions.front(), (CrossoverVerdict::Question{"dkssud", std::nullopt}));
    EXPECT_LE(questions.size(), 6u);
    std::map<std::string, int> perLanguage;
    for (const auto& q : questions) {
        if (q.language) {
            EXPECT_LE(++perLanguage[q.language->code], 2);
        }
    }

    // A yes for 안녕 in Korean marks the leader as a dictionary word. A hundred noes for the typed
    // word clear its dictionary flag and drop it from later questions.
    verdict.answered(true, "안녕", KeyboardLanguage{"ko"});
    EXPECT_EQ(verdict.meant.front().weight.dictionary, true);
    for (int i = 0; i < 100; ++i) verdict.answered(false, "dkssud", std::nullopt);
    EXPECT_EQ(verdict.here.dictionary, false);
    for (const auto& q : verdict.questions(8)) EXPECT_TRUE(q.language) << "the typed word was answered";

    // A single letter asks nothing.
    EXPECT_TRUE(weigh("a", {"ko"}).questions(8).empty());

    // Mending: only readings nobody knows, and never into digits or hyphens.
    auto unknown = weigh("zzqxv", {"ru"});
    const auto tongues = [](const KeyboardLanguage& l) { return &shippedTongue(l.code); };
    const auto fix = [](std::string answer) {
        return [answer](const std::string&, const KeyboardLanguage&) -> std::optional<std::string> { return answer; };
    };
    auto refused = unknown;
    // Mends containing a hyphen or a digit, or an empty mend, are refused.
    EXPECT_FALSE(refused.mend(shippedTongue("en"), tongues, plain(), fix("при-вет")));
    EXPECT_FALSE(refused.mend(shippedTongue("en"), tongues, plain(), fix("привет7")));
    EXPECT_FALSE(refused.mend(shippedTongue("en"), tongues, plain(), fix("")));
    auto mended = unknown;
    // An accepted mend adds the Russian word as a dictionary meaning with at least one slip. A yes
    // for the typed word then resets every slip to 0.
    ASSERT_TRUE(mended.mend(shippedTongue("en"), tongues, plain(), fix("привет")));
    {
        const auto found = std::find_if(mended.meant.begin(), mended.meant.end(),
                                        [](const auto& m) { return m.text == "привет"; });
        ASSERT_NE(found, mended.meant.end());
        EXPECT_GE(found->slips, 1);
        EXPECT_EQ(found->weight.dictionary, true);
        mended.answered(true, "zzqxv", std::nullopt);
        for (const auto& m : mended.meant) EXPECT_EQ(m.slips, 0);
    }
    auto known = weigh("hello", {"ru"});
    // A typed word that is known is never mended.
    EXPECT_FALSE(known.mend(shippedTongue("en"), tongues, plain(), fix("привет")));
}

}  // namespace
}  // namespace velmoran

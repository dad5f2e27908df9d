/*
 * Tests the policy that decides whether a word typed on one keyboard layout is left alone, offered
 * as another language, or changed outright, together with the prior belief that feeds that
 * decision. The helpers build a verdict whose leading meaning carries the decoder's reading of the
 * presses on that meaning's tongue, plus a weaker Russian rival two log-odds lower. The verdict
 * then goes through CrossoverPolicy::decide with the English tongue as the active one and a lookup
 * that maps any language code to its shipped tongue. Table-driven cases pin each bar just under
 * and just over its value. The remaining tests check the context predicates for numbers, labels,
 * glued text, faces, laughter and runs of keys.
 */
#include "VelmoranKit/Keyboard/CrossoverPolicy.hpp"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VelmoranKit/Keyboard/CrossoverBelief.hpp"
#include "VelmoranKit/Keyboard/CrossoverMemory.hpp"
#include "VelmoranKit/Keyboard/CrossoverThresholds.hpp"
#include "VelmoranKit/Keyboard/CrossoverTongue.hpp"
#include "tests/support/CrossoverTyping.hpp"

namespace velmoran {
namespace {

using testing::shippedTongue;
using testing::typing;
using Kind = CrossoverPolicy::Decision::Kind;

// Checks the Korean-over-English prior with an empty memory. It is the log-odds of 2%, a fifth
// argument of 8 raises it to 3.6% and 1 lowers it to 1.2%, while the German prior ignores that
// argument.
TEST(CrossoverBelief, Priors) {
    const CrossoverMemory memory(platform::Date{});
    const auto& en = shippedTongue("en");
    const auto& ko = shippedTongue("ko");
    const auto& de = shippedTongue("de");
    CrossoverBelief belief;
    const float open = belief.prior(ko, en, memory, CrossoverField::text, std::nullopt);
    // log(0.02 / 0.98) is about -3.892, the log-odds form every prior here is compared in.
    EXPECT_NEAR(open, std::log(0.02 / 0.98), 1e-4);
    EXPECT_NEAR(belief.prior(ko, en, memory, CrossoverField::text, 8u), std::log(0.036 / 0.964), 1e-4);
    EXPECT_NEAR(belief.prior(ko, en, memory, CrossoverField::text, 1u), std::log(0.012 / 0.988), 1e-4);
    EXPECT_FLOAT_EQ(belief.prior(de, en, memory, CrossoverField::text, 1u),
                    belief.prior(de, en, memory, CrossoverField::text, std::nullopt));

    CrossoverVerdict verdict;
    CrossoverVerdict::Meant russian;
    russian.language = {"ru"};
    russian.odds = 0;
    verdict.meant = {russian};
    // Judging a verdict whose only meaning is Russian records 0.5 against "ru" and steps chosen
    // down from 2 to 1.
    belief.chosen = 2;
    belief.judged(verdict);
    EXPECT_FLOAT_EQ(belief.wrong["ru"], 0.5f);
    EXPECT_EQ(belief.chosen, 1);
    // A passed word lowers the Russian record from 0.5 to 0.46, steps chosen down to 0 and clears
    // fresh.
    belief.passed();
    EXPECT_FLOAT_EQ(belief.wrong["ru"], 0.46f);
    EXPECT_EQ(belief.chosen, 0);
    EXPECT_FALSE(belief.fresh);

    belief.wrong["ko"] = 0.9f;  // counts as 0.5
    const float capped = belief.prior(ko, en, memory, CrossoverField::text, std::nullopt);
    belief.wrong["ko"] = 0.5f;
    EXPECT_FLOAT_EQ(capped, belief.prior(ko, en, memory, CrossoverField::text, std::nullopt));
    // Even with both inputs huge, the prior stays at or below log(0.95 / 0.05), about 2.944.
    belief.wrong["ko"] = 1e30f;
    belief.calm = 1e30f;
    EXPECT_LE(belief.prior(ko, en, memory, CrossoverField::text, std::nullopt), std::log(0.95f / 0.05f) + 1e-5f);
    // A not-a-number calm does not spread into the result: the prior comes out near the log-odds
    // of 2e-5.
    belief.calm = NAN;
    EXPECT_NEAR(belief.prior(ko, en, memory, CrossoverField::text, std::nullopt), std::log(2e-5 / (1 - 2e-5)), 1e-3);
    // A memory that leans hard to Korean: a fresh prior stops following c.
    CrossoverMemory leaning(platform::Date{});
    // A hundred Korean uses against none, and a thousand wrong marks on the en/ko pair.
    leaning.uses["text"] = {{"ko", 100}, {"en", 0}};
    leaning.pairs[CrossoverMemory::pairKey({"en"}, {"ko"})].wrong = 1000;
    CrossoverBelief open2;
    // While fresh, the prior sits at the log-odds of 0.1, about -2.197. Once chosen is set it
    // falls to that of 0.0005, about -7.6.
    EXPECT_NEAR(open2.prior(ko, en, leaning, CrossoverField::text, std::nullopt), std::log(0.1 / 0.9), 1e-4);
    open2.chosen = 1;
    EXPECT_NEAR(open2.prior(ko, en, leaning, CrossoverField::text, std::nullopt), std::log(0.0005 / 0.9995), 1e-4);
    // Chosen by hand, later words stay low while c is above 0.0005.
    CrossoverBelief chosen;
    chosen.fresh = false;
    chosen.chosen = 2;
    chosen.wrong["ko"] = 0.5f;
    // With chosen at 2 and fresh cleared, the prior sits at the 0.0005 floor whatever the 0.5
    // record says.
    EXPECT_NEAR(chosen.prior(ko, en, memory, CrossoverField::text, std::nullopt), std::log(0.0005 / 0.9995), 1e-4);
    // Two passed words take chosen from 2 to 0, one step each.
    chosen.passed();
    chosen.passed();
    EXPECT_EQ(chosen.chosen, 0);
    belief.calm = 1;
    // A hundred calls to damp starting from a calm of 1 end at exactly 0.002.
    for (int i = 0; i < 100; ++i) belief.damp();
    EXPECT_FLOAT_EQ(belief.calm, 0.002f);
}

// Builds a whole-word meaning with the given log-odds. The known weight defaults to -2, and the
// novel and chance weights are fixed at -20 and -30.
CrossoverVerdict::Meant meant(const std::string& text, const std::string& language, float odds, float known = -2) {
    CrossoverVerdict::Meant m;
    m.language = {language};
    m.text = text;
    m.odds = odds;
    m.weight.known = known;
    m.weight.novel = -20;
    m.weight.chance = -30;
    m.weight.whole = true;
    return m;
}

// A verdict whose reading is read from the presses on the meaning's tongue.
CrossoverVerdict verdictFor(const std::string& typed, const std::string& text, const std::string& language, float odds,
                            bool whole = true) {
    // The typed word itself is unknown (known is minus infinity), so only the novel and chance
    // weights speak for it. The rival "other" in Russian sits two log-odds below, giving a default
    // margin of 2.
    CrossoverVerdict verdict;
    verdict.typed = typed;
    verdict.whole = whole;
    verdict.letters = static_cast<int>(typed.size());
    verdict.here.known = -INFINITY;
    verdict.here.novel = -40;
    verdict.here.chance = -20;
    auto m = meant(text, language, odds);
    const auto readings = CrossoverDecoder::read(typing(typed), shippedTongue(language), false);
    // When the decoder finds no reading, the meaning keeps a default reading.
    if (!readings.empty()) m.reading = readings.front();
    verdict.meant = {m, meant("other", "ru", odds - 2)};
    return verdict;
}

CrossoverPolicy::Decision decide(const CrossoverVerdict& verdict, LanguageSwitching mode, bool whole = true,
                                 const std::string& on = "en") {
    // Any language resolves to its shipped tongue, so the policy can read presses on whatever
    // tongue a meaning names.
    const auto tongues = [](const KeyboardLanguage& l) -> const CrossoverTongue* { return &shippedTongue(l.code); };
    return CrossoverPolicy::decide(verdict, whole, mode, 0, shippedTongue(on), typing(verdict.typed, on),
                                   verdict.typed, tongues);
}

// "dkssud" on the Korean layout reads 안녕 at log-odds 12. Off leaves it, automatic changes it and
// offer offers it, and the change carries the Korean text.
TEST(CrossoverPolicy, ModesAndBars) {
    const auto sure = verdictFor("dkssud", "안녕", "ko", 12);
    EXPECT_EQ(decide(sure, LanguageSwitching::off).kind, Kind::leave);
    EXPECT_EQ(decide(sure, LanguageSwitching::automatic).kind, Kind::change);
    EXPECT_EQ(decide(sure, LanguageSwitching::offer).kind, Kind::offer);
    ASSERT_TRUE(decide(sure, LanguageSwitching::automatic).meant);
    EXPECT_EQ(decide(sure, LanguageSwitching::automatic).meant->text, "안녕");

    // A verdict with no meanings leaves the word.
    CrossoverVerdict empty;
    EXPECT_EQ(decide(empty, LanguageSwitching::automatic).kind, Kind::leave);
    // A meaning that contains a digit is never applied.
    auto digit = sure;
    digit.meant.front().text = "7안";
    EXPECT_EQ(decide(digit, LanguageSwitching::automatic).kind, Kind::leave);

    // A close second reading (margin under 1) turns a change into an offer.
    auto close = sure;
    // The rival at 11.5 leaves a margin of 0.5 against the leader's 12.
    close.meant[1] = meant("다른", "ru", 11.5f);
    EXPECT_EQ(decide(close, LanguageSwitching::automatic).kind, Kind::offer);

    // Not a number never changes anything.
    auto broken = sure;
    // Not-a-number in the odds, or in the known and novel weights, must never yield a change.
    broken.meant.front().odds = NAN;
    EXPECT_NE(decide(broken, LanguageSwitching::automatic).kind, Kind::change);
    broken = sure;
    broken.meant.front().weight.known = NAN;
    broken.meant.front().weight.novel = NAN;
    EXPECT_NE(decide(broken, LanguageSwitching::automatic).kind, Kind::change);

    // In progress: 3 presses need the bar + 3.0, 5 or more + 1.2.
    const float bar = CrossoverThresholds::changes({"en"}, {"ko"});
    auto three = verdictFor("dks", "안", "ko", bar + 2.9f, false);
    // The rival is pushed to -20 so that the margin cannot be what decides.
    three.meant[1].odds = -20;
    EXPECT_NE(decide(three, LanguageSwitching::automatic, false).kind, Kind::change);
    // Three presses at bar + 2.9 fall short of the +3.0 they need, while five presses at bar + 1.3
    // clear their +1.2.
    auto five = verdictFor("dkssu", "안녀", "ko", bar + 1.3f, false);
    five.meant[1].odds = -20;
    EXPECT_EQ(decide(five, LanguageSwitching::automatic, false).kind, Kind::change);
}

// Each bar of the decision, just under and just over it.
TEST(CrossoverPolicy, BarsOfEachShapeOfWord) {
    const float bar = CrossoverThresholds::changes({"en"}, {"ko"});
    // Each case is a Korean verdict with the rival at -20 and an optional count of mended slips on
    // the leader.
    const auto make = [](const std::string& typed, const std::string& text, float odds, bool whole, int slips = 0) {
        auto v = verdictFor(typed, text, "ko", odds, whole);
        v.meant[1].odds = -20;
        v.meant.front().slips = slips;
        return v;
    };
    // The presses for "dkssud" plus two apostrophe presses that the Korean reading does not
    // account for.
    auto marks = typing("dkssud");
    marks.push_back(testing::markPress("'"));
    marks.push_back(testing::markPress("'"));
    const struct {
        const char* name;
        CrossoverVerdict verdict;
        LanguageSwitching mode;
        std::optional<std::vector<CrossoverPress>> presses;
        Kind expected;
    } cases[] = {
        {"four presses under bar + 1.6", make("dkss", "안ㄴ", bar + 1.5f, false), LanguageSwitching::automatic, {},
         Kind::offer},
        {"four presses at bar + 1.6", make("dkss", "안ㄴ", bar + 1.7f, false), LanguageSwitching::automatic, {},
         Kind::change},
        {"one letter not over the threshold + 1.5", make("d", "ㅇ", bar + 1.4f, true), LanguageSwitching::offer, {},
         Kind::leave},
        {"one letter over the threshold + 1.5", make("d", "ㅇ", bar + 1.6f, true), LanguageSwitching::offer, {},
         Kind::offer},
        {"one Korean character needs 0.9 more", make("dk", "아", bar + 0.8f, true), LanguageSwitching::automatic, {},
         Kind::offer},
        {"one Korean character over its bar", make("dk", "아", bar + 1.0f, true), LanguageSwitching::automatic, {},
         Kind::change},
        {"a mended spelling needs 1 more", make("dkssud", "안녕", bar + 0.5f, true, 1), LanguageSwitching::automatic,
         {}, Kind::offer},
        {"the same without the slip", make("dkssud", "안녕", bar + 0.5f, true), LanguageSwitching::automatic, {},
         Kind::change},
        {"unexplained presses need 1 more", make("dkssud", "안녕", bar + 0.5f, true), LanguageSwitching::automatic,
         marks, Kind::offer},
    };
    const auto tongues = [](const KeyboardLanguage& l) -> const CrossoverTongue* { return &shippedTongue(l.code); };
    for (const auto& c : cases) {
        // Without explicit presses, a case uses the plain typing of its word on the English
        // layout.
        const auto presses = c.presses ? *c.presses : typing(c.verdict.typed);
        const auto decision = CrossoverPolicy::decide(c.verdict, c.verdict.whole, c.mode, 0, shippedTongue("en"),
                                                      presses, c.verdict.typed, tongues);
        EXPECT_EQ(decision.kind, c.expected) << c.name;
    }
}

// One key hammered ("zzzz") is not changed even at log-odds 12 once its prior is -2.
TEST(CrossoverPolicy, ShapesOfTypingThatAreNoWrongLanguage) {
    auto hammered = verdictFor("zzzz", "ㅋㅋㅋㅋ", "ko", 12);
    hammered.meant.front().prior = -2;
    EXPECT_NE(decide(hammered, LanguageSwitching::automatic).kind, Kind::change);
    // "asdf" runs along one row of the English layout and is left, while "hello" does not run
    // over.
    auto slid = verdictFor("asdf", "ㅁㄴㅇㄹ", "ko", 12);
    slid.meant.front().prior = -2;
    EXPECT_TRUE(CrossoverPolicy::runsOver(typing("asdf"), shippedTongue("en")));
    EXPECT_FALSE(CrossoverPolicy::runsOver(typing("hello"), shippedTongue("en")));
    EXPECT_EQ(decide(slid, LanguageSwitching::automatic).kind, Kind::leave);

    const auto& ko = shippedTongue("ko");
    EXPECT_TRUE(CrossoverPolicy::isFace(typing("btb", "ko"), ko));   // ㅠㅅㅠ
    EXPECT_TRUE(CrossoverPolicy::isFace(typing("dtd", "ko"), ko));   // ㅇㅅㅇ
    EXPECT_FALSE(CrossoverPolicy::isFace(typing("dkd", "ko"), ko));  // ㅇㅏㅇ
    // Laughter is one key repeated or two keys alternating: "z", "zzzz" and "zxzx" count, "zxz"
    // and no presses do not.
    EXPECT_TRUE(CrossoverPolicy::laughs(typing("zzzz")));
    EXPECT_TRUE(CrossoverPolicy::laughs(typing("z")));
    EXPECT_FALSE(CrossoverPolicy::laughs(typing("zxz")));
    EXPECT_TRUE(CrossoverPolicy::laughs(typing("zxzx")));
    EXPECT_FALSE(CrossoverPolicy::laughs({}));

    // Two texts spell the same only when one transliterates the other: identical text does not
    // count, and neither does Korean against its romanization.
    EXPECT_TRUE(CrossoverPolicy::spellsTheSame("привет", "privet"));
    EXPECT_FALSE(CrossoverPolicy::spellsTheSame("привет", "hello"));
    EXPECT_FALSE(CrossoverPolicy::spellsTheSame("hello", "hello"));
    EXPECT_FALSE(CrossoverPolicy::spellsTheSame("안녕", "annyeong"));
}

// A word may stand in the field if it is lowercase letters, an apostrophe or an accented letter.
// Digits, the empty string, a stray grave accent and capitals the presses do not explain are
// refused.
TEST(CrossoverPolicy, TakesOnlyWhatMayStandInTheField) {
    const auto& en = shippedTongue("en");
    const CrossoverReading reading;
    const struct {
        std::string standing;
        bool takes;
    } cases[] = {{"hello", true}, {"don't", true}, {"h3llo", false}, {"", false}, {"hel`lo", false},
                 {"HELLO", false}, {"heLlo", false}, {"caf\u00E9", true}};
    for (const auto& c : cases)
        EXPECT_EQ(CrossoverPolicy::takes(c.standing, typing("hello"), reading, en), c.takes) << c.standing;
    // A shift press before the third letter explains the capital L. Marking the second press as
    // shift-locked makes the capital unexplained again.
    auto withShift = typing("hello");
    withShift.insert(withShift.begin() + 2, testing::pressAt(en, "key-shift"));
    EXPECT_TRUE(CrossoverPolicy::takes("heLlo", withShift, reading, en));
    withShift[1].shift = CrossoverPress::Shift::locked;
    EXPECT_FALSE(CrossoverPolicy::takes("heLlo", withShift, reading, en));
    // A grave accent is taken when a press really produced it.
    auto grave = typing("hello");
    grave[1].text = "`";
    EXPECT_TRUE(CrossoverPolicy::takes("h`llo", grave, reading, en));
}

// Text ends with a number when it closes on a short digit run. Trailing punctuation, version
// strings, a letter directly before the digits and a seven-digit run do not count.
TEST(CrossoverPolicyContext, TextAroundTheWord) {
    const struct {
        std::string text;
        bool ends;
    } numbers[] = {{"", false}, {"3", true}, {"3.", false}, {"v1.2", false}, {"(12", true}, {"at 12:30", true},
                   {"가격12", true}, {"1234567", false}, {"x5", false}};
    for (const auto& c : numbers) EXPECT_EQ(CrossoverPolicy::endsWithNumber(c.text), c.ends) << c.text;
    // A hundred thousand letters before " 12" must not stop the trailing number from being found.
    EXPECT_TRUE(CrossoverPolicy::endsWithNumber(std::string(100000, 'a') + " 12"));

    // Glued means a digit or bracket before the word, or a change of script. A combining mark, a
    // plain letter or nothing before it is not glued.
    EXPECT_TRUE(CrossoverPolicy::glued("7", "a"));
    EXPECT_TRUE(CrossoverPolicy::glued("a", "한"));
    EXPECT_FALSE(CrossoverPolicy::glued("a", "b"));
    EXPECT_FALSE(CrossoverPolicy::glued("\u0301", "b"));
    EXPECT_FALSE(CrossoverPolicy::glued(std::nullopt, "b"));
    EXPECT_TRUE(CrossoverPolicy::glued(")", "b"));

    // A hash is a tag only at the start or after a space. Emoji, brackets and nothing all count as
    // standing alone.
    EXPECT_TRUE(CrossoverPolicy::isTag("#"));
    EXPECT_TRUE(CrossoverPolicy::isTag("a #"));
    EXPECT_FALSE(CrossoverPolicy::isTag("a#"));
    EXPECT_TRUE(CrossoverPolicy::standsAlone("😀"));
    EXPECT_TRUE(CrossoverPolicy::standsAlone(std::nullopt));
    EXPECT_TRUE(CrossoverPolicy::standsAlone("("));
    EXPECT_FALSE(CrossoverPolicy::standsAlone("a"));

    // Text before the word asks for it as typed when it ends in a login, password, network or
    // similar label. A newline after the label, a time like "12:" or an empty string do not.
    const struct {
        std::string before;
        bool asks;
    } labels[] = {{"Password", true}, {"pw= ", true},       {"12:", false},        {":", true},
                  {"ID =", true},     {"로그인", true},     {"비밀번호를", true},  {"ssh", true},
                  {"hello", false},   {"password\nhi", false}, {"my wi-fi", true}, {"", false}};
    for (const auto& c : labels) EXPECT_EQ(CrossoverPolicy::asksForAsTyped(c.before), c.asks) << c.before;

    EXPECT_TRUE(CrossoverPolicy::joinsOn("-"));
    EXPECT_TRUE(CrossoverPolicy::joinsOn("5"));
    EXPECT_FALSE(CrossoverPolicy::joinsOn("ab"));
}

TEST(CrossoverPolicyContext, GluedGoesBackAndCertain) {
    const auto& en = shippedTongue("en");
    CrossoverWeight here;
    auto korean = meant("는", "ko", 3, -INFINITY);
    // A Korean meaning glued after English counts for "sk" but not for a hammered key, for "km" or
    // "com", or for uppercase text typed as lowercase presses.
    EXPECT_FALSE(CrossoverPolicy::gluedWord(korean, "sss", here, typing("sss"), en));  // one key hammered
    EXPECT_TRUE(CrossoverPolicy::gluedWord(korean, "sk", here, typing("sk"), en));
    EXPECT_FALSE(CrossoverPolicy::gluedWord(korean, "km", here, typing("km"), en));
    EXPECT_FALSE(CrossoverPolicy::gluedWord(korean, "com", here, typing("com"), en));
    EXPECT_FALSE(CrossoverPolicy::gluedWord(korean, "AB", here, typing("ab"), en));

    auto m = meant("x", "ko", 1.5f);
    // Going back holds when the third argument is 0 and not when it is 1, including with the
    // lowered odds and a prior of -10.
    EXPECT_TRUE(CrossoverPolicy::goesBack(m, m, 0));
    EXPECT_FALSE(CrossoverPolicy::goesBack(m, m, 1));
    m.odds = 1 - 5.4380794f;
    m.prior = -10;
    EXPECT_FALSE(CrossoverPolicy::goesBack(m, m, 1));

    // No meanings is certain, and so is a meaning at -9 over a prior of -4. Raising its odds to -7
    // makes the verdict uncertain.
    CrossoverVerdict none;
    EXPECT_TRUE(CrossoverPolicy::isCertain(none));
    none.meant = {meant("a", "ko", -9)};
    none.meant[0].prior = -4;
    EXPECT_TRUE(CrossoverPolicy::isCertain(none));
    none.meant[0].odds = -7;
    EXPECT_FALSE(CrossoverPolicy::isCertain(none));
}

}  // namespace
}  // namespace velmoran

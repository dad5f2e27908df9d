// Word numbers under a per-install key, and the field kinds' raw values.
#include <gtest/gtest.h>

#include "VelmoranKit/Keyboard/CrossoverEngine.hpp"
#include "VelmoranKit/Keyboard/CrossoverSecret.hpp"

namespace velmoran {
namespace {

// The 32 key bytes are pinned to 0..31 so the two exact numbers below stay the same on every run.
TEST(CrossoverSecret, NumbersWordsUnderTheKey) {
    CrossoverSecret secret;
    for (unsigned char i = 0; i < 32; ++i) secret.key[i] = i;
    EXPECT_EQ(secret.number("the", "en"), 3131224182u);
    EXPECT_EQ(secret.number("안녕", "ko"), 1522161922u);
    EXPECT_NE(secret.number("the", "en"), secret.number("the", "de")) << "the scope is part of the number";
    // Scope "c" with word "ab" and scope "ca" with word "b" both join to "cab" when the scope
    // comes first, so only the separator keeps their numbers apart.
    EXPECT_NE(secret.number("ab", "c"), secret.number("b", "ca")) << "the zero byte keeps scope and word apart";

    // fresh() draws a new key on each call, so two draws differ, and the same word gets a
    // different number than under the pinned key.
    const auto a = CrossoverSecret::fresh();
    const auto b = CrossoverSecret::fresh();
    EXPECT_NE(a, b);
    EXPECT_NE(a.number("the", "en"), secret.number("the", "en"));
}

TEST(CrossoverSecret, FieldKindsByRawValue) {
    for (auto field : allCrossoverFields) EXPECT_EQ(fromCrossoverFieldRaw(rawValue(field)), field);
    EXPECT_EQ(rawValue(CrossoverField::social), "social");
    // Raw values match exactly: "Text" with a capital maps to no kind.
    EXPECT_EQ(fromCrossoverFieldRaw("Text"), std::nullopt);
    EXPECT_EQ(std::size(allCrossoverFields), 6u);
}

}  // namespace
}  // namespace velmoran

#include "VelmoranKit/Keyboard/CrossoverKept.hpp"

namespace velmoran {
namespace {

TEST(CrossoverKept, OnceThenFirmWithinTheirLimits) {
    CrossoverKept kept;
    // once holds at most 300 numbers and drops its oldest first, so after keeping 0..300 the
    // number 0 is gone and 1 leads.
    for (std::uint32_t n = 0; n < 301; ++n) kept.keep(n);
    EXPECT_EQ(kept.once.size(), 300u);
    EXPECT_EQ(kept.once.front(), 1u);
    EXPECT_FALSE(kept.all.count(0));
    // A second keep moves the number from once into firm, so once shrinks to 299.
    kept.keep(5);  // refused twice: firm
    EXPECT_EQ(kept.firm, std::vector<std::uint32_t>{5});
    EXPECT_EQ(kept.once.size(), 299u);
    kept.keep(5);
    EXPECT_EQ(kept.firm.size(), 1u);
    // Each of these 1001 numbers is kept twice and ends in firm, which holds at most 1000, so the
    // oldest firm number, 5, drops out of firm and out of all.
    for (std::uint32_t n = 1000; n < 2001; ++n) {
        kept.keep(n);
        kept.keep(n);
    }
    EXPECT_EQ(kept.firm.size(), 1000u);
    EXPECT_FALSE(kept.all.count(5));
    // all is the union of once and firm, with no number in both.
    EXPECT_EQ(kept.all.size(), kept.once.size() + kept.firm.size());
    kept.letGo(2000);
    EXPECT_FALSE(kept.all.count(2000));
    EXPECT_EQ(kept.firm.back(), 1999u);

    // The stored constructor cuts once to 300 entries without merging the repeated 7s, while all
    // holds each number only once.
    const CrossoverKept stored(std::vector<std::uint32_t>(400, 7), {1, 2});
    EXPECT_EQ(stored.once.size(), 300u);
    EXPECT_EQ(stored.all, (std::set<std::uint32_t>{1, 2, 7}));
}

}  // namespace
}  // namespace velmoran

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Keyboard/CrossoverMemory.hpp"

namespace velmoran {
namespace {

TEST(CrossoverMemory, TalliesDecayAndCap) {
    CrossoverMemory memory(platform::Date{0});
    const KeyboardLanguage en{"en"}, ru{"ru"}, de{"de"};
    for (int i = 0; i < 300; ++i) memory.wrote(7, std::nullopt, en, CrossoverField::chat);
    // A word's tally stops at 250, while counted() and the seen figure from share() go on to 300.
    EXPECT_EQ(memory.times(7, en), 250);
    EXPECT_EQ(memory.counted(), 300);
    EXPECT_EQ(memory.times(7, ru), 0);
    EXPECT_EQ(memory.share(7, en, 3).seen, 300.0f);
    EXPECT_EQ(memory.share(8, en, 3).share, 0.0f);

    for (int i = 0; i < 2000; ++i) {
        memory.began(en, ru, {en, ru, de});
        memory.followed(ru, en);
    }
    // After 2000 rounds the decaying tallies settle just under 100 for wrong and right, and mixed
    // stays under 200.
    const auto& pair = memory.pairs.at("en>ru");
    EXPECT_LT(pair.wrong, 100.0f);
    EXPECT_GT(pair.wrong, 99.0f);
    EXPECT_GT(memory.pairs.at("en>de").right, 99.0f);
    EXPECT_LT(pair.mixed, 200.0f);
    EXPECT_FLOAT_EQ(memory.startsWrong(en, ru), 0.08f);
    // ru>de was never counted, so it gets 0.02.
    EXPECT_FLOAT_EQ(memory.startsWrong(ru, de), 0.02f);

    for (int i = 0; i < 20; ++i) memory.unwanted(en, ru, 0.3f);
    // Twenty calls leave surer at 3, not 6, so it stops at 3, and one stood then lowers it to
    // 2.85.
    EXPECT_EQ(memory.pairs.at("en>ru").surer, 3.0f);
    memory.stood(en, ru);
    EXPECT_FLOAT_EQ(memory.pairs.at("en>ru").surer, 2.85f);

    CrossoverMemory::Letters letters;
    for (char32_t a = 0x4E00; a < 0x4E00 + 1300; ++a) letters.add({platform::fromScalar(a)});
    // 1300 distinct letters go in, but the letter pairs stop at 1200.
    EXPECT_EQ(letters.pairs.size(), 1200u);

    CrossoverMemory::Words words;
    for (std::uint32_t n = 0; n < 1600; ++n) words.add(n);
    // After 1600 distinct numbers the table holds between 1100 and 1500, so pruning trims it back
    // rather than refusing new numbers at a fixed count.
    EXPECT_LE(words.counts.size(), 1500u);
    EXPECT_GE(words.counts.size(), 1100u);

    memory.trim({en});
    EXPECT_EQ(memory.words.count("en"), 1u);
    // leans gives 1.5 for chat, the field the writes above counted, and 1.0 for form.
    EXPECT_EQ(memory.leans(en, ru, CrossoverField::chat), 1.5f);
    EXPECT_EQ(memory.leans(en, ru, CrossoverField::form), 1.0f);
}

}  // namespace
}  // namespace velmoran

// Word numbers under a per-install key, and the field kinds' raw values.
#include <gtest/gtest.h>

#include "VelmoranKit/Keyboard/CrossoverEngine.hpp"
#include "VelmoranKit/Keyboard/CrossoverSecret.hpp"

namespace velmoran {
namespace {

TEST(CrossoverSecret, NumbersWordsUnderTheKey) {
    CrossoverSecret secret;
    for (unsigned char i = 0; i < 32; ++i) secret.key[i] = i;
    EXPECT_EQ(secret.number("the", "en"), 3131224182u);
    EXPECT_EQ(secret.number("안녕", "ko"), 1522161922u);
    EXPECT_NE(secret.number("the", "en"), secret.number("the", "de")) << "the scope is part of the number";
    EXPECT_NE(secret.number("ab", "c"), secret.number("b", "ca")) << "the zero byte keeps scope and word apart";

    const auto a = CrossoverSecret::fresh();
    const auto b = CrossoverSecret::fresh();
    EXPECT_NE(a, b);
    EXPECT_NE(a.number("the", "en"), secret.number("the", "en"));
}

TEST(CrossoverSecret, FieldKindsByRawValue) {
    for (auto field : allCrossoverFields) EXPECT_EQ(fromCrossoverFieldRaw(rawValue(field)), field);
    EXPECT_EQ(rawValue(CrossoverField::social), "social");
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
    for (std::uint32_t n = 0; n < 301; ++n) kept.keep(n);
    EXPECT_EQ(kept.once.size(), 300u);
    EXPECT_EQ(kept.once.front(), 1u);
    EXPECT_FALSE(kept.all.count(0));
    kept.keep(5);  // refused twice: firm
    EXPECT_EQ(kept.firm, std::vector<std::uint32_t>{5});
    EXPECT_EQ(kept.once.size(), 299u);
    kept.keep(5);
    EXPECT_EQ(kept.firm.size(), 1u);
    for (std::uint32_t n = 1000; n < 2001; ++n) {
        kept.keep(n);
        kept.keep(n);
    }
    EXPECT_EQ(kept.firm.size(), 1000u);
    EXPECT_FALSE(kept.all.count(5));
    EXPECT_EQ(kept.all.size(), kept.once.size() + kept.firm.size());
    kept.letGo(2000);
    EXPECT_FALSE(kept.all.count(2000));
    EXPECT_EQ(kept.firm.back(), 1999u);

    const CrossoverKept stored(std::vector<std::uint32_t>(400, 7), {1, 2});
    EXPECT_EQ(stored.once.size(), 300u);
    EXPECT_EQ(stored.all, (std::set<std::uint32_t>{1, 2, 7}));
}

}  // namespace
}  // namespace velmoran

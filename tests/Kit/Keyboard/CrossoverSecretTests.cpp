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

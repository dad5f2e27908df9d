// The last few answers of a pure function of a text.
#include <string>

#include <gtest/gtest.h>

#include "Platform/Foundation/RecentResults.hpp"

namespace velmoran::platform {
namespace {

TEST(RecentResults, KeepsTheLastAnswersAndAsksAgainForAnyOther) {
    RecentResults<std::string, 2> recent;
    int asked = 0;
    const auto upper = [&](std::string text) {
        return [&asked, text] {
            ++asked;
            std::string out = text;
            for (auto& c : out) c = static_cast<char>(c - 32);
            return out;
        };
    };
    EXPECT_EQ(recent.get("ab", upper("ab")), "AB");
    EXPECT_EQ(recent.get("ab", upper("ab")), "AB");
    EXPECT_EQ(asked, 1);
    // A key that only shares a prefix, or an empty one, is another text.
    EXPECT_EQ(recent.get("a", upper("a")), "A");
    EXPECT_EQ(recent.get("", upper("")), "");
    EXPECT_EQ(asked, 3);
    // Two are kept: the oldest went.
    EXPECT_EQ(recent.get("ab", upper("ab")), "AB");
    EXPECT_EQ(asked, 4);
}

}  // namespace
}  // namespace velmoran::platform

/*
 * Gathers the pattern strings from Lang, KoreanEndings, Names and Romanize and checks that
 * Find::cached gives a non-null result for each. The expected total of 37 is 20, 1, 8 and 8, so a
 * change in any list shows here.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/KoreanEndings.hpp"
#include "VelmoranKit/Text/Lang.hpp"
#include "VelmoranKit/Text/Names.hpp"
#include "VelmoranKit/Text/Romanize.hpp"

namespace velmoran {
namespace {

TEST(TextPatterns, EveryLanguageRulePatternCompiles) {
    std::vector<std::string> all;
    for (auto list : {Lang::patterns(), KoreanEndings::patterns(), Names::patterns(), Romanize::patterns()}) {
        all.insert(all.end(), list.begin(), list.end());
    }
    EXPECT_EQ(all.size(), 20u + 1u + 8u + 8u);
    for (const std::string& pattern : all) {
        EXPECT_NE(Find::cached(pattern), nullptr) << pattern;
    }
}

}  // namespace
}  // namespace velmoran

// A user with English and Korean on types Korean words on the English keys,
// through the real keyboard-preview binary: the words come out Korean in the
// field, read with the installed Korean dictionary.
#include <gtest/gtest.h>

#include "tests/support/KeyboardScript.hpp"

namespace velmoran {
namespace {

using KeyboardKoreanRoads = testing::KeyboardRoads;

TEST_F(KeyboardKoreanRoads, KoreanWordsOnTheEnglishKeysComeOutKorean) {
    // 기준 has a near slip reading, 기분, which only the dictionary tells apart;
    // 교통's neighbour 고통 is in the keyboard's word table and 교통 is not.
    const auto played = play("korean-on-english-keys.jsonl");
    ASSERT_EQ(played.status, 0) << played.err;
    EXPECT_EQ(played.said["field"], "교통 기준 안녕 ");
}

}  // namespace
}  // namespace velmoran

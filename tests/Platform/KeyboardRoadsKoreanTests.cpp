// A user with English and Korean on types Korean words on the English keys,
// through the real keyboard-preview binary: the words come out Korean in the
// field, read with the installed Korean dictionary, or stay one tap away on
// the bar; English words typed with slips come out English, never offered
// half in Korean.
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

TEST_F(KeyboardKoreanRoads, EnglishSlipsComeOutAsWithEnglishAloneAndAParticleStillComesOutKorean) {
    // The first five slips end in keys that read as a Korean particle after
    // an English word (thansk: than + 나), the others read as Korean words
    // (tjen: 서두); English correction spells each.
    const std::string slips = "thanks problems levels earth also then worked rock tank lacks ";
    const auto alone = play("english-slips.jsonl", {{"LANGUAGES", R"(["en"])"}});
    ASSERT_EQ(alone.status, 0) << alone.err;
    EXPECT_EQ(alone.said["field"], slips);

    const auto both = play("english-slips.jsonl", {{"LANGUAGES", R"(["en","ko"])"}},
                           {R"({"op":"type","text":"hellofmf "})"});
    ASSERT_EQ(both.status, 0) << both.err;
    EXPECT_EQ(both.said["field"], slips + "hello를 ");
}

// Each play loads both dictionaries: these have a test process of their own.
using KeyboardKoreanBarRoads = testing::KeyboardRoads;

TEST_F(KeyboardKoreanBarRoads, AKoreanWordThatEnglishCorrectionSpellsIsOneTapAway) {
    // dyrma is 요금 on the Korean keys, and a slip of "derma" to English
    // correction, which writes it at the space; the bar still offers 요금.
    const auto tapped = play("korean-word-english-corrects.jsonl", {}, {R"({"op":"tap","id":"bar-suggestion"})"});
    ASSERT_EQ(tapped.status, 0) << tapped.err;
    EXPECT_EQ(tapped.said["field"], "요금 ");
}

TEST_F(KeyboardKoreanBarRoads, TheBarOffersTwoScriptsOnlyForARealSwitch) {
    const auto slip = play("typed-then-bar.jsonl", {{"KEYS", "thansk"}});
    EXPECT_EQ(slip.status, 2) << "the bar offers what a tap writes: " << slip.said.dump();
    EXPECT_NE(slip.err.find("nothing to tap"), std::string::npos) << slip.err;
    const auto switched = play("typed-then-bar.jsonl", {{"KEYS", "hellodkssud"}});
    ASSERT_EQ(switched.status, 0) << switched.err;
    EXPECT_EQ(switched.said["field"], "hello안녕");
}

}  // namespace
}  // namespace velmoran

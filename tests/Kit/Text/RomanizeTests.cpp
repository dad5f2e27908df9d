/*
 * Checks the Romanize helpers against fixed expectations. It covers the place table, Latin
 * spelling with and without sound changes between syllables, and given and full personal names. It
 * also covers ready(), which swaps recognised place and person names inside a sentence and reports
 * each swap as a Put; han(), which does the same with Han-character forms; and missing(), which
 * lists replacements a finished translation lacks. The last test feeds very long and irregular
 * text to check that each entry point still returns.
 */
#include "VelmoranKit/Text/Romanize.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace velmoran {
namespace {

using Romanize::Put;

TEST(Romanize, PlacesTableHasEveryEntry) {
    // The size is pinned so that any added or dropped entry shows up here, and at() throws for an
    // absent key, which fails the test.
    EXPECT_EQ(Romanize::places().size(), 224u);
    EXPECT_EQ(Romanize::places().at("교대"), "Seoul Nat'l Univ. of Education");
    EXPECT_EQ(Romanize::places().at("애월"), "Aewol");
    EXPECT_EQ(Romanize::places().at("미금"), "Migeum");
}

TEST(Romanize, Latin) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"신라", "silla"},   {"종로", "jongno"},  {"독립", "dongnip"}, {"설날", "seollal"},
        {"좋아", "joa"},     {"맑음", "malgeum"}, {"값이", "gabsi"},   {"한국 Seoul", "hanguk Seoul"},
        {"", ""},           {"백마", "baengma"}, {"국민", "gungmin"}, {"왕십리", "wangsimni"},
    };
    // With false, sounds change across syllable borders: 신라 becomes silla, 독립 dongnip and 값이
    // gabsi. Latin text and the empty string pass through as they are.
    for (const auto& [text, expected] : cases) EXPECT_EQ(Romanize::latin(text, false), expected) << text;
    // With true, each syllable is spelled on its own, so the same words give sinra and gapi.
    EXPECT_EQ(Romanize::latin("신라", true), "sinra");
    EXPECT_EQ(Romanize::latin("값이", true), "gapi");
}

TEST(Romanize, Names) {
    EXPECT_EQ(Romanize::given("서연"), "Seoyeon");
    EXPECT_EQ(Romanize::given("태훈"), "Taehoon");
    EXPECT_EQ(Romanize::given(""), "");
    EXPECT_EQ(Romanize::person("김서연"), "Kim Seoyeon");
    // A two-syllable input is not split into family and given name, so 이민 stays one word. 남궁 is
    // kept whole as a two-syllable family name.
    EXPECT_EQ(Romanize::person("이민"), "Imin");
    EXPECT_EQ(Romanize::person("남궁민석"), "Namgung Minseok");
    EXPECT_EQ(Romanize::person("빈민석"), "Bin Minseok");
}

struct ReadyCase {
    std::string text;
    std::string expected;
    std::vector<Put> put;
};

TEST(Romanize, Ready) {
    // Bare 시청 and the word 그대로, which ends like a road name, are left alone, so a suffix alone
    // does not trigger a swap.
    const std::vector<ReadyCase> cases = {
        {"강남역 2번 출구에서 만나요", "Gangnam Station Exit 2에서 만나요",
         {{"강남역 2번 출구", "Gangnam Station Exit 2"}}},
        {"종로3가역", "Jongno 3-ga Station", {{"종로3가역", "Jongno 3-ga Station"}}},
        {"서울시에 가요", "Seoul에 가요", {{"서울시", "Seoul"}}},
        {"강남구", "Gangnam-gu", {{"강남구", "Gangnam-gu"}}},
        {"시청 앞", "시청 앞", {}},
        {"시청역", "City Hall Station", {{"시청역", "City Hall Station"}}},
        {"강남구 도곡동 12", "Gangnam-gu Dogok-dong 12", {{"강남구", "Gangnam-gu"}, {"도곡동", "Dogok-dong"}}},
        {"도곡로 123", "Dogok-ro 123", {{"도곡로", "Dogok-ro"}}},
        {"그대로 3", "그대로 3", {}},
        {"김서연님께 보내줘", "Kim Seoyeon님께 보내줘", {{"김서연", "Kim Seoyeon"}}},
        {"민지 과장님", "Minji 과장님", {{"민지", "Minji"}}},
        {"홍대에서 서울역까지", "Hongdae에서 Seoul Station까지",
         {{"서울역", "Seoul Station"}, {"홍대", "Hongdae"}}},
        {"hello world", "hello world", {}},
    };
    // Each put list is compared as a whole vector, so order counts: for 홍대에서 서울역까지 the expected
    // order is 서울역 first, not the order in the sentence.
    for (const auto& c : cases) {
        const auto prepared = Romanize::ready(c.text);
        EXPECT_EQ(prepared.text, c.expected) << c.text;
        EXPECT_EQ(prepared.put, c.put) << c.text;
    }
}

TEST(Romanize, Han) {
    auto japanese = Romanize::han("도쿄역에서", false);
    EXPECT_EQ(japanese.text, "東京駅에서");
    // The Put records only 도쿄, although 역 is rewritten too, to 駅 with false and to 站 with true.
    EXPECT_EQ(japanese.put, (std::vector<Put>{{"도쿄", "東京"}}));
    EXPECT_EQ(Romanize::han("도쿄역에서", true).text, "东京站에서");
    const auto two = Romanize::han("서울에서 김포공항 가요", true);
    EXPECT_EQ(two.text, "首尔에서 金浦机场 가요");
    EXPECT_EQ(two.put, (std::vector<Put>{{"김포", "金浦"}, {"서울", "首尔"}}));
    // A name han() has no entry for, here 서울대학교, comes back unchanged.
    EXPECT_EQ(Romanize::han("서울대학교", false).text, "서울대학교");
}

TEST(Romanize, Missing) {
    const std::vector<Put> station = {{"강남역", "Gangnam Station"}};
    // A replacement counts as present if the translation has it loosely: lowercase gangnam, the
    // Korean original, Han River for Hangang River and Seoul-station all pass. Only when none
    // appears is it listed, in input order.
    EXPECT_TRUE(Romanize::missing(station, "Meet at gangnam exit 2.").empty());
    EXPECT_EQ(Romanize::missing(station, "Meet at the station."), std::vector<std::string>{"Gangnam Station"});
    EXPECT_TRUE(Romanize::missing(station, "강남역에서 봐요").empty());
    EXPECT_TRUE(Romanize::missing({{"한강", "Hangang River"}}, "a walk by the Han River").empty());
    EXPECT_TRUE(Romanize::missing({{"서울역", "Seoul Station"}}, "at Seoul-station").empty());
    EXPECT_EQ(Romanize::missing({{"홍대", "Hongdae"}, {"서울역", "Seoul Station"}}, "at the station"),
              (std::vector<std::string>{"Hongdae", "Seoul Station"}));
}

TEST(Romanize, AnyTextGivesAnAnswer) {
    std::string hangul;
    // 30000 copies yield 30000 Puts, so ready() keeps one entry per occurrence instead of merging
    // repeats.
    for (int i = 0; i < 30000; ++i) hangul += "강남역 ";
    const auto prepared = Romanize::ready(hangul);
    EXPECT_EQ(prepared.put.size(), 30000u);
    (void)Romanize::han(hangul, true);
    (void)Romanize::latin(hangul, false);
    // Raw byte escapes, stacked combining marks and a joined emoji around one station name still
    // yield exactly one Put.
    const std::string broken = "\xED\xA0\x80\xFF 강남역 e\u0301\u0301 👨‍👩‍👧";
    EXPECT_EQ(Romanize::ready(broken).put.size(), 1u);
    (void)Romanize::person(broken);
    (void)Romanize::missing(prepared.put, broken);
}

}  // namespace
}  // namespace velmoran

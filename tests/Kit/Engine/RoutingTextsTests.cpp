// Place questions read into place asks, and calendar and reminder orders
// stripped down to the event or the thing to be reminded of.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VelmoranKit/Engine/Routing.hpp"
#include "tests/support/CaseNames.hpp"

namespace velmoran {
namespace {

using Want = PlaceAsk::Want;

struct PlaceCase {
    std::string name;
    std::string text;
    std::optional<PlaceAsk> ask;
};

void PrintTo(const PlaceCase& c, std::ostream* out) { *out << c.name; }

class RoutingPlace : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(RoutingPlace, ReadsTheAsk) {
    const auto& c = GetParam();
    SavedPlace home;
    home.id = "9F1C2B3A-0000-4000-8000-000000000001";
    home.kind = SavedPlace::Kind::home;
    home.name = "집";
    const std::vector<SavedPlace> saved{home};
    EXPECT_EQ(Routing::place(c.text, saved), c.ask) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Languages, RoutingPlace,
    ::testing::Values(
        PlaceCase{"koreanAddress", "경복궁 주소 넣어줘", PlaceAsk{"경복궁", Want::address, true}},
        PlaceCase{"koreanLocation", "성수동 블루보틀 위치 찾아줘~", PlaceAsk{"성수동 블루보틀", Want::whole, true}},
        PlaceCase{"koreanSaved", "우리 집 주소 넣어줘", PlaceAsk{"우리 집", Want::address, true}},
        PlaceCase{"englishWhere", "where is Blue Bottle Cafe!", PlaceAsk{"Blue Bottle Cafe", Want::whole, true}},
        PlaceCase{"englishCurlyApostrophe", "Blue Bottle Coffee’s map link.",
                  PlaceAsk{"Blue Bottle Coffee", Want::link, true}},
        PlaceCase{"japanese", "東京タワーの住所を教えて", PlaceAsk{"東京タワー", Want::address, true}},
        PlaceCase{"spanish", "dirección del Museo del Prado", PlaceAsk{"Museo del Prado", Want::address, true}},
        PlaceCase{"fieldAlone", "주소 알려줘", std::nullopt},
        PlaceCase{"oneCharacter", "x", std::nullopt}),
    testing::CaseNames{});

// Texts the language readers never see (a line break inside) are read by
// cutting the question words out.
INSTANTIATE_TEST_SUITE_P(
    Fallback, RoutingPlace,
    ::testing::Values(
        PlaceCase{"koreanCueCut", "경복궁\n 주소 넣어줘", PlaceAsk{"경복궁", Want::address, false}},
        PlaceCase{"englishCueCut", "Gyeongbokgung Palace\n address", PlaceAsk{"Gyeongbokgung Palace", Want::address, false}},
        PlaceCase{"plainlyAPlaceWithoutCue", "where is\n Gyeongbokgung Palace",
                  PlaceAsk{"Gyeongbokgung Palace", Want::whole, false}},
        PlaceCase{"twoPlaces", "강남역 역삼역\n 주소", PlaceAsk{"강남역 역삼역", Want::address, false}},
        PlaceCase{"repeatedWord", "강남역 강남역\n 주소", std::nullopt},
        PlaceCase{"nothingCut", "Gyeongbokgung\n Palace", std::nullopt},
        PlaceCase{"koreanEndingLeft", "경복궁\n 주소 알려줘", std::nullopt},
        PlaceCase{"orderWordLeft", "send\n address", std::nullopt},
        PlaceCase{"envelope", "the envelope\n address", std::nullopt}),
    testing::CaseNames{});

TEST(RoutingEvent, StripsTheCalendarOrder) {
    const std::pair<const char*, const char*> cases[] = {
        {"내일 3시 치과 캘린더에 넣어줘", "내일 3시 치과"},
        {"캘린더: 금요일 7시 회식", "금요일 7시 회식"},
        {"금요일 회식 박제", "금요일 회식"},
        {"add lunch with Mina tomorrow to my calendar", "lunch with Mina tomorrow"},
        {"pencil in dentist tomorrow 3pm", "dentist tomorrow 3pm"},
        {"dentist tomorrow 3pm -> cal!", "dentist tomorrow 3pm"},
        {"  ...  ", ""},
    };
    for (const auto& [text, words] : cases) EXPECT_EQ(Routing::event(text), words) << text;
}

TEST(RoutingTask, StripsTheReminderOrder) {
    const std::pair<const char*, const char*> cases[] = {
        {"우유 사야 돼 리마인드", "우유 사기"},  // must-do ending becomes the noun ending
        {"ping me to call mom", "call mom"},
        {"remind me to water plants tomorrow", "water plants tomorrow"},
        {"todo: buy milk", "buy milk"},
        {"내일 꼭", ""},  // nothing but a day word and an adverb
        {"오늘 저녁에 좀 알려줘", ""},
        {"~ 내일 3시 약 ~", "내일 3시 약"},
    };
    for (const auto& [text, words] : cases) EXPECT_EQ(Routing::task(text), words) << text;
}

// Long texts, pattern metacharacters, laughter, capitals only and broken
// UTF-8: every reader answers, none throws.
TEST(RoutingTexts, OddInputs) {
    const std::string inputs[] = {std::string(4000, 'a'),
                                  std::string(2000, ' ') + "주소",
                                  "(.*)+$ [a-z 주소 넣어줘",
                                  "ㅋㅋㅋ",
                                  "ㅠㅠ 캘린더에",
                                  "DENTIST TOMORROW 3PM ON MY CALENDAR",
                                  "```code``` https://example.com 지도",
                                  std::string("\xff\xfe 주소")};
    for (const auto& text : inputs) {
        EXPECT_NO_THROW({
            Routing::place(text, {});
            Routing::event(text);
            Routing::task(text);
        }) << text.substr(0, 40);
    }
    EXPECT_EQ(Routing::place(std::string(4000, 'a'), {}), std::nullopt);
}

}  // namespace
}  // namespace velmoran

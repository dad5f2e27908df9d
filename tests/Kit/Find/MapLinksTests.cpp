// Map links per service, the map-links setting and one-line addresses.
#include <gtest/gtest.h>

#include <cmath>

#include "Platform/Foundation/Defaults.hpp"
#include "VelmoranKit/Skills/KeyboardSettings.hpp"
#include "VelmoranKit/Find/MapAddress.hpp"
#include "VelmoranKit/Find/MapLinks.hpp"
#include "VelmoranKit/Find/Place.hpp"
#include "tests/support/TempHome.hpp"

namespace {

using velmoran::MapLinks;
using velmoran::Place;
namespace MapLinkRules = velmoran::MapLinkRules;
namespace MapAddress = velmoran::MapAddress;

// Words are trimmed and sent as percent-encoded UTF-8, with a space as %20; Google keeps the comma
// but encodes & and %, and Kakao encodes /, ? and #; only blanks give no link at all.
TEST(MapLinks, searchEncodesWordsPerService) {
    EXPECT_EQ(MapLinkRules::search(MapLinks::apple, "강남 카페"),
              "https://maps.apple.com/search?query=%EA%B0%95%EB%82%A8%20%EC%B9%B4%ED%8E%98");
    EXPECT_EQ(MapLinkRules::search(MapLinks::google, " Café & Bar, 100% "),
              "https://www.google.com/maps/search/?api=1&query=Caf%C3%A9%20%26%20Bar,%20100%25");
    EXPECT_EQ(MapLinkRules::search(MapLinks::naver, "강남 카페"),
              "https://map.naver.com/p/search/%EA%B0%95%EB%82%A8%20%EC%B9%B4%ED%8E%98");
    EXPECT_EQ(MapLinkRules::search(MapLinks::kakao, "a/b?c#d"), "https://map.kakao.com/link/search/a%2Fb%3Fc%23d");
    EXPECT_EQ(MapLinkRules::search(MapLinks::apple, " \n\t"), std::nullopt);
    // Bytes that are no text give an empty encoding, not a broken link.
    EXPECT_EQ(MapLinkRules::search(MapLinks::naver, "\xff\xfe"), "https://map.naver.com/p/search/");
}

// With coordinates, Google and Apple link to six-decimal numbers, and Kakao puts the name before
// them with its comma turned into a space, so "Cafe, Seoul" becomes "Cafe%20%20Seoul".
TEST(MapLinks, linkToAPlace) {
    Place cafe("Cafe", "", 37.5, 127.0);
    EXPECT_EQ(MapLinkRules::link(MapLinks::google, cafe),
              "https://www.google.com/maps/search/?api=1&query=37.500000,127.000000");
    EXPECT_EQ(MapLinkRules::link(MapLinks::apple, cafe),
              "https://maps.apple.com/place?coordinate=37.500000,127.000000&name=Cafe");
    Place seoulCafe("Cafe, Seoul", "", 37.5, 127.0);
    EXPECT_EQ(MapLinkRules::link(MapLinks::kakao, seoulCafe),
              "https://map.kakao.com/link/map/Cafe%20%20Seoul,37.500000,127.000000");
    // Naver searches the name and address even when the place has coordinates.
    Place full("Nobu", "195 Broadway", 40.7, -74.0);
    EXPECT_EQ(MapLinkRules::link(MapLinks::naver, full), "https://map.naver.com/p/search/Nobu%20195%20Broadway");
    // Without coordinates Apple searches the address alone, falls back to the name, and gives
    // nothing when both are empty.
    EXPECT_EQ(MapLinkRules::link(MapLinks::apple, Place("Nobu", "195 Broadway")),
              "https://maps.apple.com/search?query=195%20Broadway");
    EXPECT_EQ(MapLinkRules::link(MapLinks::apple, Place("Nobu", "")), "https://maps.apple.com/search?query=Nobu");
    EXPECT_EQ(MapLinkRules::link(MapLinks::apple, Place("", "")), std::nullopt);
    // A NaN latitude counts as no coordinate, so Google searches the name.
    EXPECT_EQ(MapLinkRules::link(MapLinks::google, Place("Nobu", "", std::nan(""), 127.0)),
              "https://www.google.com/maps/search/?api=1&query=Nobu");
    EXPECT_EQ(MapLinkRules::number(-122.419), "-122.419000");
    EXPECT_EQ(MapLinkRules::name(MapLinks::kakao), "KakaoMap");
}

// TempHome keeps these defaults apart from the real user's; the stored key is read each time, so
// an unknown value such as "bing" falls back to Apple just as an empty key does.
TEST(MapLinks, setting) {
    velmoran::testing::TempHome home;
    const auto settings = velmoran::KeyboardSettings::shared();
    auto suite = settings.defaults();
    EXPECT_EQ(settings.mapLinks(), MapLinks::apple);
    suite->set("mapLinks", velmoran::platform::DefaultsValue(std::string("naver")));
    EXPECT_EQ(settings.mapLinks(), MapLinks::naver);
    suite->set("mapLinks", velmoran::platform::DefaultsValue(std::string("bing")));
    EXPECT_EQ(settings.mapLinks(), MapLinks::apple);
    settings.setMapLinks(MapLinks::kakao);
    EXPECT_EQ(settings.mapLinks(), MapLinks::kakao);
}

// The line equal to the place's name, the postal code line and the country matching the device's
// region are dropped, and the rest are joined by ", ".
TEST(MapAddress, tidy) {
    EXPECT_EQ(MapAddress::tidy("Gangnam Station\n396 Gangnam-daero, Seoul\n06232\nSouth Korea", "Gangnam Station", "KR",
                               "KR"),
              "396 Gangnam-daero, Seoul");
    // The Japanese address keeps its 〒 postal code, joins with a space and drops "日本" though the
    // device's region is KR.
    EXPECT_EQ(MapAddress::tidy("〒150-0041\n東京都渋谷区神南1-19-11\n日本", "", "JP", "KR"),
              "〒150-0041 東京都渋谷区神南1-19-11");
    const char* apple = "1 Infinite Loop\nCupertino, CA 95014\nUnited States";
    // The country line stays only when the place's region differs from the device's: "United
    // States" appears for a KR device.
    EXPECT_EQ(MapAddress::tidy(apple, "", "US", "US"), "1 Infinite Loop, Cupertino, CA 95014");
    EXPECT_EQ(MapAddress::tidy(apple, "", "US", "KR"), "1 Infinite Loop, Cupertino, CA 95014, United States");
    // Windows line ends split lines too, and with no place region the country is kept.
    EXPECT_EQ(MapAddress::tidy("10 Downing St\r\nLondon\r\nUnited Kingdom", "", std::nullopt, "GB"),
              "10 Downing St, London, United Kingdom");
    EXPECT_EQ(MapAddress::tidy("Nobu", "Nobu", std::nullopt, std::nullopt), "Nobu");
    // Doubled spaces and the stray trailing commas are removed.
    EXPECT_EQ(MapAddress::tidy("서울특별시 강남구  테헤란로 152 ,,", "", std::nullopt, std::nullopt),
              "서울특별시 강남구 테헤란로 152");
}

// Without the building number the Korean street address counts as partial under KR; with no region
// only the "특별시" spelling does, and an empty address never counts.
TEST(MapAddress, isPartialAndLocale) {
    EXPECT_TRUE(MapAddress::isPartial("서울 강남구 테헤란로", "KR"));
    EXPECT_FALSE(MapAddress::isPartial("서울 강남구 테헤란로 152", "KR"));
    EXPECT_TRUE(MapAddress::isPartial("서울특별시 강남구 테헤란로", std::nullopt));
    EXPECT_FALSE(MapAddress::isPartial("서울 강남구 테헤란로", std::nullopt));
    EXPECT_FALSE(MapAddress::isPartial("Main Street", std::nullopt));
    EXPECT_TRUE(MapAddress::isPartial("Shibuya", "JP"));
    EXPECT_FALSE(MapAddress::isPartial("", "KR"));
    // Regions map to locale ids, Taiwan to traditional Chinese.
    EXPECT_EQ(MapAddress::locale("JP"), "ja_JP");
    EXPECT_EQ(MapAddress::locale("US"), "en_US");
    EXPECT_EQ(MapAddress::locale("TW"), "zh-Hant_TW");
}

}  // namespace

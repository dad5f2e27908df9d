/*
 * Tests Reckon::units, which reads a conversion request in English or Korean, converts the amount
 * and writes both sides. It returns nullopt when the request cannot be converted. = replaces ≈
 * when the rounded result is exact. The tables cover phrasings in both languages, each unit kind
 * both ways, fuel economy, heights in feet and inches, and refusals.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VelmoranKit/Text/Reckon.hpp"

namespace velmoran {
namespace {

using Answers = std::vector<std::pair<std::string, std::optional<std::string>>>;

void expectUnits(const Answers& cases) {
    for (const auto& [request, expected] : cases) EXPECT_EQ(Reckon::units(request), expected) << request;
}

TEST(ReckonUnits, AskedInEnglishAndKorean) {
    // Lengths round to two places and temperatures to one (100°F to 37.8°C). = appears only when
    // rounding drops nothing, so 1,500 m is exactly 1.5 km and -40°C is exactly -40°F.
    expectUnits({
        {"10 km to miles", "10 km ≈ 6.21 mi"},
        {"how many feet in 3 meters", "3 m ≈ 9.84 ft"},
        {"100 f to c", "100°F ≈ 37.8°C"},
        {"convert 72 degrees f to c", "72°F ≈ 22.2°C"},
        {"5km는 몇 마일이야", "5 km ≈ 3.11 mi"},
        {"5마일은 몇 킬로", "5 mi ≈ 8.05 km"},
        {"30평은 몇 제곱미터", "30평 ≈ 99.17 ㎡"},
        {"1 kg in lbs", "1 kg ≈ 2.2 lb"},
        {"화씨 100도는 섭씨로", "100°F ≈ 37.8°C"},
        {"-40 c to f", "-40°C = -40°F"},
        // The offset of a temperature leaves no rounding dust behind.
        {"32 f to c", "32°F = 0°C"},
        {"-459.67 f in c", "-459.67°F ≈ -273.2°C"},
        {"273.15 c to f", "273.15°C ≈ 523.7°F"},
        {"what's 1,500 m in km?", "1,500 m = 1.5 km"},
        {"0.05 km to m", "0.05 km = 50 m"},
        {"10 m to km", "10 m = 0.01 km"},
    });
}

// Every kind converts both ways, and the way back gives the quantity again.
TEST(ReckonUnits, EveryKindBothWays) {
    // The source amount also shows two places, and = depends only on the converted value being
    // exact. 1.609344 km prints as 1.61 km = 1 mi, while 62.137119 mph falls just short of 100
    // km/h and gets ≈. The 평 factor makes 121평 exactly 400 ㎡.
    expectUnits({
        {"1 mi to km", "1 mi ≈ 1.61 km"},        {"1.609344 km to mi", "1.61 km = 1 mi"},
        {"1 ft to cm", "1 ft = 30.48 cm"},         {"30.48 cm to ft", "30.48 cm = 1 ft"},
        {"1 yd to in", "1 yd = 36 in"},            {"36 in to yd", "36 in = 1 yd"},
        {"1 lb to g", "1 lb ≈ 453.59 g"},          {"453.59237 g to lb", "453.59 g = 1 lb"},
        {"16 oz to lb", "16 oz = 1 lb"},           {"1 lb to oz", "1 lb = 16 oz"},
        {"0 c to f", "0°C = 32°F"},                {"32 f to c", "32°F = 0°C"},
        {"1 gal to l", "1 gal ≈ 3.79 L"},          {"3.785411784 l to gal", "3.79 L = 1 gal"},
        {"100 kph to mph", "100 km/h ≈ 62.14 mph"}, {"62.137119 mph to kph", "62.14 mph ≈ 100 km/h"},
        {"10 sqm to sq ft", "10 ㎡ ≈ 107.64 sq ft"}, {"107.63910416709722 sq ft to sqm", "107.64 sq ft = 10 ㎡"},
        {"121 평 to ㎡", "121평 = 400 ㎡"},         {"400 ㎡ to 평", "400 ㎡ = 121평"},
    });
}

// Fuel economy in distance per volume is the reciprocal of volume per
// distance: doubling the miles per gallon halves the litres per 100 km.
TEST(ReckonUnits, FuelEconomyIsAReciprocal) {
    // For 30 mpg, 100 km is 62.137 mi, which needs 62.137 / 30 ≈ 2.071 gal ≈ 7.84 L, and 60 mpg
    // halves that to 3.92. km/L turns into L/100km as 100 divided by it, so 20 km/L gives 5.
    expectUnits({
        {"30 mpg to l/100km", "30 mpg ≈ 7.84 L/100km"},
        {"60 mpg to l/100km", "60 mpg ≈ 3.92 L/100km"},
        {"7.84 l/100km to mpg", "7.84 L/100km ≈ 30 mpg"},
        {"10 km/l to l/100km", "10 km/L = 10 L/100km"},
        {"20 km/l to l/100km", "20 km/L = 5 L/100km"},
        {"25 mpg to km/l", "25 mpg ≈ 10.63 km/L"},
        // Nothing per nothing is no amount, never an infinite one.
        {"0 mpg to l/100km", std::nullopt},
        {"0 l/100km to km/l", std::nullopt},
    });
}

TEST(ReckonUnits, HeightsInFeetAndInches) {
    // A height prints with prime marks. 5′10″ is 70 in × 2.54 = 177.8 cm exactly, and an inch
    // count of 12 is refused.
    expectUnits({
        {"5'10'' to cm", "5′10″ = 177.8 cm"},
        {"6'0'' to m", "6′0″ ≈ 1.83 m"},
        {"5 ft 10 in to m", "5′10″ ≈ 1.78 m"},
        {"5'10\" in cm", "5′10″ = 177.8 cm"},
        {"5'12'' to cm", std::nullopt},
    });
}

TEST(ReckonUnits, RefusesWhatItCannotConvert) {
    // Refused are mismatched kinds, the same unit on both sides, unknown units, a comma as decimal
    // point, a 40-digit amount and empty input. A bare 킬로 as the source unit is refused too,
    // though 몇 킬로 is read as a target above.
    expectUnits({
        {"10 km to kg", std::nullopt},
        {"5 km to km", std::nullopt},
        {"5킬로는 몇 마일", std::nullopt},
        {"1,5 km to mi", std::nullopt},
        {"10 parsecs to km", std::nullopt},
        {std::string(40, '9') + " km to mi", std::nullopt},
        {"", std::nullopt},
    });
}

}  // namespace
}  // namespace velmoran

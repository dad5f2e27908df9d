// The converter's measures, time zones and records: table rows, look-ups,
// written amounts, conversions through the unit table, and equality.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Find/Conversion.hpp"
#include "VelmoranKit/Find/ConvertAsk.hpp"
#include "VelmoranKit/Find/Measure.hpp"
#include "VelmoranKit/Find/Zone.hpp"

namespace {

using velmoran::Conversion;
using velmoran::ConvertAsk;
using velmoran::Measure;
using velmoran::MeasureKind;
using velmoran::Zone;

// Mapping results to symbols lets a whole result list, order included, compare in one EXPECT_EQ.
std::vector<std::string> symbols(const std::vector<const Measure*>& measures) {
    std::vector<std::string> out;
    for (const Measure* m : measures) out.push_back(m->symbol);
    return out;
}

TEST(Measure, tableAndLookUps) {
    const auto& all = Measure::all();
    // The exact row count also pins the indexes used below: all[3] is km and all[4] holds the inch
    // mark.
    ASSERT_EQ(all.size(), 51u);
    EXPECT_EQ(all.front().symbol, "mm");
    EXPECT_EQ(all[4].words[3], "\"");  // the inch mark is a word of its own
    EXPECT_EQ(all.back().symbol, "L/100km");
    EXPECT_EQ(Measure::ofSymbol("mg")->other, std::nullopt);
    // Every row has at least one word. A row's optional other symbol must exist in the table and
    // have the same kind, so a pairing never crosses kinds.
    for (const Measure& m : all) {
        ASSERT_FALSE(m.words.empty()) << m.symbol;
        if (!m.other) continue;
        ASSERT_NE(Measure::ofSymbol(*m.other), nullptr) << m.symbol;
        EXPECT_EQ(Measure::ofSymbol(*m.other)->kind(), m.kind()) << m.symbol;
    }

    // ofSymbol is case-sensitive and returns a pointer into the table itself, which is why it can
    // be compared with &all[3].
    EXPECT_EQ(Measure::ofSymbol("KM"), nullptr);
    ASSERT_NE(Measure::ofSymbol("km"), nullptr);
    EXPECT_EQ(Measure::ofSymbol("km"), &all[3]);

    const struct {
        const char* word;
        std::vector<std::string> symbols;
    } named[] = {
        {"Kilo", {"kg"}},         {"킬로", {"km", "kg"}},     {"キロ", {"km", "kg"}},
        {"°", {"°C", "°F"}},      {"deg", {"°C", "°F"}},      {"도", {"°C", "°F"}},
        {"ounce", {"oz", "fl oz"}}, {"オンス", {"oz", "fl oz"}}, {"cc", {"ml"}},
        {"grams ", {}},           {"", {}},                   {" ", {}},
        {"\"", {"in"}},           {"평", {"평"}},              {"L/100 KM", {"L/100km"}},
    };
    // Matching ignores case, and one word may name several measures, listed in table order ("킬로"
    // gives km then kg). A trailing space ("grams ") matches nothing, yet the inner space of
    // "L/100 KM" still finds L/100km.
    for (const auto& c : named) EXPECT_EQ(symbols(Measure::named(c.word)), c.symbols) << c.word;

    const auto& words = Measure::allWords();
    std::size_t tableWords = 0;
    for (const Measure& m : all) tableWords += m.words.size();
    // allWords holds every row word plus six more. It is ordered by character count, not byte
    // count, so multibyte words are not ranked by their encoded length.
    EXPECT_EQ(words.size(), tableWords + 6);
    EXPECT_EQ(words.front(), "square kilometers");  // the first of the longest, in table order
    for (std::size_t i = 1; i < words.size(); ++i) {
        EXPECT_GE(velmoran::platform::characterCount(words[i - 1]), velmoran::platform::characterCount(words[i]));
    }
}

// Feet are split into whole feet and inches: 5.5 ft is 5 ft plus 0.5×12 = 6 in, and 0.05 ft is 0
// ft plus 0.6 in. Whole feet drop the inch part. Singular units lose their "s", "°C" and "평"
// attach with no space, and large values get comma groups and two decimals.
TEST(Measure, written) {
    const struct {
        const char* symbol;
        double value;
        const char* text;
    } cases[] = {
        {"ft", 5.5, "5 ft 6 in"},   {"ft", 6, "6 ft"},         {"ft", 0.05, "0 ft 0.6 in"},
        {"ft", 10, "10 ft"},        {"ft", 12, "12 ft"},       {"ft", 5.51, "5 ft 6.1 in"},
        {"°C", 37.5, "37.5°C"},     {"K", 310.5, "310.5 K"},   {"cups", 1, "1 cup"},
        {"cups", 2, "2 cups"},      {"acres", 1, "1 acre"},    {"평", 30, "30평"},
        {"L/100km", 7.2, "7.2 L/100km"}, {"cm", 168, "168 cm"}, {"fl oz", 0.5, "0.5 fl oz"},
        {"km", 1234567.891, "1,234,567.89 km"}, {"ft", -2, "-2 ft"},
    };
    for (const auto& c : cases) EXPECT_EQ(Measure::ofSymbol(c.symbol)->written(c.value), c.text) << c.symbol;

    // Odd amounts are written, never a crash.
    for (const double odd : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(), -0.0, 1e300, 1.234e69}) {
        // Every row must write NaN, both infinities, negative zero and huge values as some
        // non-empty text.
        for (const Measure& m : Measure::all()) EXPECT_FALSE(m.written(odd).empty());
    }
    // Negative zero loses its minus sign.
    EXPECT_EQ(Measure::ofSymbol("ft")->written(-0.0), "0 ft");
}

TEST(Measure, conversions) {
    // convert dereferences both look-ups, so every symbol used in the cases below must exist in
    // the table.
    const auto convert = [](const char* from, double value, const char* to) {
        return Measure::ofSymbol(from)->converted(value, *Measure::ofSymbol(to));
    };
    const struct {
        const char* from;
        double value;
        const char* to;
        double expected;
    } cases[] = {
        // The units of our own, both ways.
        {"평", 1, "㎡", 3.3057851239669422}, {"㎡", 33.057851239669422, "평", 10},
        {"근", 1, "kg", 0.6},               {"kg", 1.2, "근", 2},
        {"cups", 1, "L", 0.2365882365},     {"컵", 1, "ml", 200},
        {"큰술", 1, "ml", 15},              {"작은술", 3, "큰술", 1},
        {"cups", 1, "컵", 1.1829411825},
        // Predefined ones, both ways.
        {"km", 1, "mi", 1 / 1.60934},       {"mi", 1, "km", 1.60934},
        {"in", 1, "cm", 2.54},              {"ft", 6, "m", 1.8288},
        {"lb", 1, "kg", 0.453592},          {"kg", 1, "lb", 1 / 0.453592},
        {"gal", 1, "L", 3.78541},           {"mph", 60, "km/h", 96.5606},
        {"sq ft", 1000, "㎡", 92.903},      {"psi", 30, "bar", 2.068428},
        {"kcal", 1, "kJ", 4.184},           {"kn", 1, "km/h", 1.852},
        // Temperatures through their offsets.
        {"°C", 100, "°F", 212},             {"°F", 32, "°C", 0},
        {"K", 0, "°C", -273.15},            {"°C", 37, "K", 310.15},
        // Fuel efficiency through the reciprocal.
        {"mpg", 30, "L/100km", 7.8405},     {"L/100km", 7.8405, "mpg", 30},
    };
    // The 1e-9 absolute term keeps zero expectations such as 32 °F → 0 °C comparable. Temperatures
    // use offsets, so 100 °C × 9/5 + 32 gives 212. Fuel units are reciprocal, so 30 mpg and 7.8405
    // L/100km convert into each other.
    for (const auto& c : cases) {
        const auto result = convert(c.from, c.value, c.to);
        ASSERT_TRUE(result) << c.from << " → " << c.to;
        EXPECT_NEAR(*result, c.expected, std::fabs(c.expected) * 1e-5 + 1e-9) << c.from << " → " << c.to;
    }

    EXPECT_EQ(convert("km", 1, "kg"), std::nullopt);  // across kinds
    // Zero mpg has no reciprocal, so the conversion gives nullopt instead of an infinite result.
    EXPECT_EQ(convert("mpg", 0, "L/100km"), std::nullopt);
    EXPECT_EQ(convert("km", std::numeric_limits<double>::quiet_NaN(), "mi"), std::nullopt);
    EXPECT_EQ(convert("km", std::numeric_limits<double>::infinity(), "mi"), std::nullopt);
    // 1e300 km to miles stays finite, so it succeeds. Multiplying 1e308 km up to millimetres does
    // not.
    EXPECT_TRUE(convert("km", 1e300, "mi"));
    EXPECT_EQ(convert("km", 1e308, "mm"), std::nullopt);  // past the largest double
}

TEST(Zone, tables) {
    // Words count every row word plus one per short name, which is 35, matching the size of
    // shorts.
    EXPECT_EQ(Zone::table().size(), 34u);
    EXPECT_EQ(Zone::shorts().size(), 35u);
    std::size_t tableWords = 0;
    for (const auto& row : Zone::table()) tableWords += row.words.size();
    EXPECT_EQ(Zone::words().size(), tableWords + 35);
    // Index 9 and the final UTC row pin the table order.
    EXPECT_EQ(Zone::table()[9].id, "America/Argentina/Buenos_Aires");
    EXPECT_EQ(Zone::table().back().id, "UTC");
}

TEST(Zone, named) {
    const struct {
        const char* word;
        Zone zone;
    } cases[] = {
        {"seattle", {"America/Los_Angeles", "Seattle", "LA", "ロサンゼルス", false}},
        {"시애틀", {"America/Los_Angeles", "Los Angeles", "시애틀", "ロサンゼルス", false}},
        {"シアトル", {"America/Los_Angeles", "Los Angeles", "LA", "シアトル", false}},
        {"東京", {"Asia/Tokyo", "Tokyo", "도쿄", "東京", false}},
        {" PST ", {"America/Los_Angeles", "PST", "PST", "PST", true}},
        {"gmt", {"UTC", "GMT", "GMT", "GMT", true}},
        {"nyc", {"America/New_York", "NYC", "뉴욕", "ニューヨーク", false}},
        {"L.A.", {"America/Los_Angeles", "L.A.", "LA", "ロサンゼルス", false}},
        {"bay area", {"America/Los_Angeles", "Bay Area", "LA", "ロサンゼルス", false}},
        {"São Paulo", {"America/Sao_Paulo", "São Paulo", "상파울루", "サンパウロ", false}},
    };
    // A Zone holds the id, then English, Korean and Japanese names, then a flag. The name in the
    // query's own script keeps the typed spelling (Seattle, 시애틀, シアトル), while the other languages
    // fall back to the zone's stock names. Short names such as " PST " are trimmed, fill all three
    // names in upper case and set the flag.
    for (const auto& c : cases) EXPECT_EQ(Zone::named(c.word), c.zone) << c.word;
    // "new  york" with a double space matches nothing, so inner spacing is not squeezed.
    for (const char* none : {"", " ", "time", "mars", "new  york"}) EXPECT_EQ(Zone::named(none), std::nullopt) << none;

    // name picks Korean for any "ko" tag, Japanese for "ja", and English for every other language.
    // Short names read the same in each.
    EXPECT_EQ(Zone::named("tokyo")->name("ko-KR"), "도쿄");
    EXPECT_EQ(Zone::named("tokyo")->name("ja"), "東京");
    EXPECT_EQ(Zone::named("tokyo")->name("de"), "Tokyo");
    EXPECT_EQ(Zone::named("KST")->name("ja"), "KST");
}

TEST(Zone, city) {
    // city builds all three names from the id's last part, with underscores read as spaces. The
    // input is trimmed, and whole names only are accepted, so "ork" fails.
    EXPECT_EQ(Zone::city("new york"), (Zone{"America/New_York", "New York", "New York", "New York", false}));
    EXPECT_EQ(Zone::city(" Bogota "), (Zone{"America/Bogota", "Bogota", "Bogota", "Bogota", false}));
    EXPECT_EQ(Zone::city("buenos aires")->id, "America/Argentina/Buenos_Aires");
    EXPECT_EQ(Zone::city("buenos aires")->en, "Buenos Aires");
    for (const char* none : {"time", "rio", "malta", "honolulu", "", "here", "Panama", "ork"}) {
        EXPECT_EQ(Zone::city(none), std::nullopt) << none;
    }

    // Random words end quickly and never name a zone they should not.
    std::mt19937 random(7);
    // The fixed seed 7 makes the thousand random words the same on every run. A space-free word
    // can only end an id if the English name taken from it matches exactly.
    for (int i = 0; i < 1000; ++i) {
        std::string word;
        const int length = 4 + static_cast<int>(random() % 12);
        for (int k = 0; k < length; ++k) word += static_cast<char>('a' + random() % 26);
        if (const auto zone = Zone::city(word)) {
            EXPECT_TRUE(zone->id.ends_with(zone->en)) << word;
        }
        (void)Zone::named(word);
    }
}

// Equality compares the alternative first and then its fields. That is why Money and Measured with
// equal fields differ, and why the source and target zone slots are not interchangeable.
TEST(Conversion, equality) {
    const Conversion toEuro{Conversion::Money{10, "USD", "EUR"}};
    const Conversion anywhere{Conversion::Money{10, "USD", std::nullopt}};
    EXPECT_NE(toEuro, anywhere);
    EXPECT_EQ(toEuro, (Conversion{Conversion::Money{10, "USD", "EUR"}}));
    EXPECT_NE(toEuro, (Conversion{Conversion::Measured{10, "USD", "EUR"}}));  // another case, same fields

    const Conversion here{Conversion::Clock{540, std::nullopt, std::nullopt}};
    const Conversion tokyo{Conversion::Clock{540, Zone::named("tokyo"), std::nullopt}};
    EXPECT_NE(here, tokyo);
    // " Tokyo" equals "tokyo" because the lookup trims and title-cases the name. "japan" is
    // another typed name, so its zone compares unequal.
    EXPECT_EQ(tokyo, (Conversion{Conversion::Clock{540, Zone::named(" Tokyo"), std::nullopt}}));
    EXPECT_NE(tokyo, (Conversion{Conversion::Clock{540, Zone::named("japan"), std::nullopt}}));  // named apart
    EXPECT_NE(tokyo, (Conversion{Conversion::Clock{540, std::nullopt, Zone::named("tokyo")}}));

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The amount is compared as a double, so a NaN amount makes otherwise identical conversions
    // unequal.
    EXPECT_NE((Conversion{Conversion::Money{nan, "USD", "EUR"}}), (Conversion{Conversion::Money{nan, "USD", "EUR"}}));
    EXPECT_EQ((Conversion{Conversion::Day{velmoran::platform::Date{5}}}), (Conversion{Conversion::Day{{5}}}));
    // Day and Until hold the same Date, but as different alternatives they never compare equal.
    EXPECT_NE((Conversion{Conversion::Day{{5}}}), (Conversion{Conversion::Until{{5}}}));

    const ConvertAsk ask{toEuro, "$10", "", "en"};
    EXPECT_EQ(ask, (ConvertAsk{toEuro, "$10", "", "en"}));
    EXPECT_NE(ask, (ConvertAsk{toEuro, "$10 USD", "", "en"}));
    // The written text is compared exactly, letter case included.
    EXPECT_NE((ConvertAsk{toEuro, "ten usd", "", "en"}), (ConvertAsk{toEuro, "ten USD", "", "en"}));
}

TEST(Conversion, placeholders) {
    namespace Placeholder = velmoran::Placeholder;
    // make wraps a letter and a circled number in ⟦⟧. The index is zero-based, so 0 becomes ① and
    // 19 becomes ⑳.
    EXPECT_EQ(Placeholder::make('m', 0), "⟦m①⟧");
    EXPECT_EQ(Placeholder::make('z', 19), "⟦z⑳⟧");
    EXPECT_EQ(Placeholder::index("②"), 1u);
    EXPECT_EQ(Placeholder::index("⑳"), 19u);
    EXPECT_EQ(Placeholder::index(""), std::nullopt);
    EXPECT_EQ(Placeholder::index("1"), std::nullopt);
    // index reads a circled number back to its zero-based value. Empty text, an ASCII digit and
    // U+245F, the code point just below ①, give nullopt.
    EXPECT_EQ(Placeholder::index("\u245F"), std::nullopt);
}

}  // namespace

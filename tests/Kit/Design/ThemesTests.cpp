#include <gtest/gtest.h>
#include "Platform/Foundation/Json.hpp"

#include "VelmoranKit/Design/KeyboardTheme.hpp"
#include "VelmoranKit/Design/ThemeColor.hpp"
#include "VelmoranKit/Design/ThemePhoto.hpp"

namespace velmoran {
namespace {

using nlohmann::json;

TEST(ThemeColor, ReadsAndWritesItsHexText) {
    EXPECT_EQ(ThemeColor::fromHex("#18915A").hex(), "#18915A");
    EXPECT_EQ(ThemeColor::fromHex("18915a"), ThemeColor::fromHex("#18915A"));
    EXPECT_EQ(ThemeColor::fromHex("", 0.5), (ThemeColor{0, 0, 0, 0.5}));
    EXPECT_EQ(ThemeColor::fromHex("#zzzzzz", 0.5), (ThemeColor{0, 0, 0, 0.5}));
    EXPECT_EQ(ThemeColor::fromHex("#FF18915A"), ThemeColor::fromHex("#18915A"));  // the top byte is dropped
    EXPECT_EQ(ThemeColor::fromHex("#118915A5A"), (ThemeColor{0, 0, 0, 1}));       // too long: black
    EXPECT_EQ((ThemeColor{0.5, 1.2, -1, 1}).hex(), "#80FF00");

    EXPECT_EQ(json(ThemeColor::fromHex("#18915A")), "#18915A");
    EXPECT_EQ(json(ThemeColor{0, 0, 0, 0.72}), "#000000 0.72");
    EXPECT_EQ(json(ThemeColor{0, 0, 0, 0.123456}), "#000000 0.123");
    EXPECT_EQ(json(ThemeColor{0, 0, 0, 0}), "#000000 0.0");
    EXPECT_EQ(json("#FFFFFF  0.5").get<ThemeColor>(), (ThemeColor{1, 1, 1, 0.5}));
    EXPECT_EQ(json("#FFFFFF much").get<ThemeColor>(), (ThemeColor{1, 1, 1, 1}));
    for (const char* bad : {"FFFFFF", "#FFF", ""}) EXPECT_THROW(json(bad).get<ThemeColor>(), json::exception) << bad;
    EXPECT_THROW(json(7).get<ThemeColor>(), json::exception);
}

ThemePhoto photo() {
    return ThemePhoto{"photo-1.jpg", "photo-source-1.jpg", 0.5, 0.6,
                      ThemePhoto::Stats{ThemeColor::fromHex("#336699"), ThemeColor::fromHex("#000000"), 0.05, 0.9,
                                        0.01, 0.4}};
}

TEST(ThemePhoto, StoresTheMakersRecordAndNothingElse) {
    const json stored = photo();
    EXPECT_EQ(stored, json::parse(R"({"file":"photo-1.jpg","source":"photo-source-1.jpg","blur":0.5,"dim":0.6,
        "stats":{"mean":"#336699","barMean":"#000000","dark":0.05,"bright":0.9,"barDark":0.01,"barBright":0.4}})"));
    EXPECT_EQ(stored.get<ThemePhoto>(), photo());

    // Every key is required and typed: a broken record is no record.
    for (const char* path : {"/file", "/source", "/blur", "/dim", "/stats", "/stats/mean", "/stats/barBright"}) {
        json missing = stored;
        missing.at(json::json_pointer(path).parent_pointer()).erase(json::json_pointer(path).back());
        EXPECT_THROW(missing.get<ThemePhoto>(), json::exception) << path;
    }
    json mistyped = stored;
    mistyped["blur"] = "0.5";
    EXPECT_THROW(mistyped.get<ThemePhoto>(), json::exception);
    EXPECT_THROW(json::parse(R"({"file":"beach.jpg","glow":"amber"})").get<ThemePhoto>(), json::exception);

    ThemePhoto other = photo();
    other.stats.barDark = 0.02;
    EXPECT_NE(other, photo());
}

TEST(ThemePhoto, DarkModeDimsMoreUpToALimit) {
    const std::pair<double, double> cases[] = {{0, 0.25}, {0.5, 0.75}, {0.6, 0.85}, {0.7, 0.85}};
    for (const auto& [dim, dark] : cases) {
        ThemePhoto p = photo();
        p.dim = dim;
        EXPECT_DOUBLE_EQ(p.dim(platform::ui::ColorScheme::dark), dark) << dim;
        EXPECT_DOUBLE_EQ(p.dim(platform::ui::ColorScheme::light), dim) << dim;
    }
}

TEST(KeyboardTheme, StoredIdsBecomeThemes) {
    const auto& builtIn = KeyboardTheme::builtIn();
    ASSERT_EQ(builtIn.size(), 10u);
    EXPECT_EQ(builtIn.front(), KeyboardTheme::system());
    EXPECT_EQ(builtIn[4].id, "teal");

    const KeyboardTheme teal = KeyboardTheme::named("teal", std::nullopt);
    EXPECT_EQ(teal, builtIn[4]);
    EXPECT_EQ(teal.name, "teal");
    EXPECT_EQ(teal.glow, LightPalette::teal);
    EXPECT_EQ(KeyboardTheme::named("red", std::nullopt).glow, LightPalette::redder);
    EXPECT_EQ(KeyboardTheme::named("indigo", std::nullopt).glow, LightPalette::violet);
    EXPECT_EQ(KeyboardTheme::named("graphite", std::nullopt).glow, LightPalette::mono);

    // Unknown ids, colours without a theme and "photo" without a photo: the system theme.
    for (const char* id : {"brown", "", "sunset", "photo"}) {
        EXPECT_EQ(KeyboardTheme::named(id, std::nullopt), KeyboardTheme::system()) << id;
    }
    const KeyboardTheme system = KeyboardTheme::named("system", photo());
    EXPECT_EQ(system.name, "iOS");
    EXPECT_FALSE(system.glow);
    EXPECT_FALSE(system.photo);

    const KeyboardTheme mine = KeyboardTheme::named("photo", photo());
    EXPECT_EQ(mine.id, "photo");
    EXPECT_EQ(mine.photo, photo());
    EXPECT_FALSE(mine.glow);
}

}  // namespace
}  // namespace velmoran

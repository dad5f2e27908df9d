#include <gtest/gtest.h>

#include "Platform/UI/Host.hpp"
#include "VelmoranKit/Design/ThemeBackdrop.hpp"

namespace velmoran {
namespace {

namespace ui = platform::ui;

ThemePhoto photoOf(ThemeColor mean, ThemeColor bar) {
    return ThemePhoto{"photo-1.jpg", "photo-source-1.jpg", 0.5, 0.2, ThemePhoto::Stats{mean, bar, 0.2, 0.3, 0.2, 0.3}};
}

TEST(ThemeBackdrop, DrawsWhatTheThemeHas) {
    const ThemeColor grey{0.5, 0.5, 0.5, 1};
    const ThemeColor darkBar{0.05, 0.05, 0.05, 1};
    auto bitmap = std::make_shared<ui::Bitmap>(ui::Bitmap{2, 2, std::vector<std::uint8_t>(16, 200)});
    struct Case {
        const char* name;
        KeyboardTheme theme;
        std::shared_ptr<const ui::Bitmap> photo;
        bool layer, image, mean, scrim;
    };
    const Case cases[] = {
        {"tint only", KeyboardTheme::tinted(SkillColor::teal), bitmap, false, false, false, false},
        {"photo not decoded", KeyboardTheme::ofPhoto(photoOf(grey, grey)), nullptr, true, false, true, false},
        {"photo", KeyboardTheme::ofPhoto(photoOf(grey, grey)), bitmap, true, true, false, false},
        {"busy bar", KeyboardTheme::ofPhoto(photoOf(grey, darkBar)), bitmap, true, true, false, true},
    };
    for (const Case& c : cases) {
        auto host = ui::Host::of(ThemeBackdrop{c.theme, c.photo, KeyboardTintFill::bottom, 26}, {402, 300});
        EXPECT_EQ(host->find("backdrop-photo") != nullptr, c.layer) << c.name;
        EXPECT_EQ(host->findTag("Image") != nullptr, c.image) << c.name;
        EXPECT_EQ(host->find("backdrop-mean") != nullptr, c.mean) << c.name;
        EXPECT_EQ(host->find("backdrop-veil") != nullptr, c.layer) << c.name;
        EXPECT_EQ(host->find("backdrop-scrim") != nullptr, c.scrim || c.theme.light.scrim.has_value()) << c.name;
        EXPECT_EQ(host->hitTest({200, 150}), nullptr) << c.name;  // touches reach what lies below
    }

    ASSERT_TRUE(KeyboardTheme::ofPhoto(photoOf(grey, darkBar)).light.scrim);
    ThemePhoto clearBar = photoOf({0.9, 0.9, 0.9, 1}, {0.9, 0.9, 0.9, 1});
    clearBar.stats.dark = clearBar.stats.barDark = 0.7;
    clearBar.stats.bright = clearBar.stats.barBright = 0.8;
    ASSERT_FALSE(KeyboardTheme::ofPhoto(clearBar).light.scrim);
    EXPECT_FALSE(ui::Host::of(ThemeBackdrop{KeyboardTheme::ofPhoto(clearBar), bitmap, KeyboardTintFill::bottom, 26})
                     ->find("backdrop-scrim"));

    auto host = ui::Host::of(ThemeBackdrop{KeyboardTheme::ofPhoto(photoOf(grey, darkBar)), bitmap,
                                           KeyboardTintFill::bottom, 0});
    const ui::Node* layer = host->find("backdrop-photo");
    ASSERT_TRUE(layer && layer->clip && layer->maskGradient);
    EXPECT_EQ(layer->clip->topLeading, 0);
    EXPECT_EQ(layer->clip->bottomTrailing, 0);
    const auto& fade = layer->maskGradient->stops;
    ASSERT_EQ(fade.size(), 6u);
    EXPECT_EQ(fade[4].location, 0.97);
    EXPECT_DOUBLE_EQ(fade[4].color.resolve(ui::Appearance::aqua).opacity, 0.15);
    const ui::Node* scrim = host->find("backdrop-scrim");
    ASSERT_TRUE(scrim && scrim->fillPaint && scrim->fillPaint->gradient);
    EXPECT_EQ(scrim->fillPaint->gradient->stops[2].location, 0.24);
    EXPECT_EQ(scrim->fillPaint->gradient->stops[2].color.resolve(ui::Appearance::aqua).opacity, 0);

    // Dark mode swaps in the darker veil without touching the image.
    const auto veilOpacity = [&](ui::ColorScheme scheme) {
        ui::Env env;
        auto h = ui::Host::of(ThemeBackdrop{KeyboardTheme::ofPhoto(photoOf(grey, grey)), bitmap,
                                            KeyboardTintFill::bottom, 26},
                              {402, 300}, env.with(ui::colorScheme, scheme));
        return h->find("backdrop-veil")->fillPaint->color->resolve(ui::Appearance::aqua).opacity;
    };
    EXPECT_DOUBLE_EQ(veilOpacity(ui::ColorScheme::light), 0.2);
    EXPECT_DOUBLE_EQ(veilOpacity(ui::ColorScheme::dark), 0.45);
}

}  // namespace
}  // namespace velmoran

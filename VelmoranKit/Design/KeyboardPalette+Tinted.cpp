// The palettes of the tinted themes: fixed mixes of the skill colour's two
// ends, and text colours pushed toward the tint only as far as they stay
// readable on every surface they may sit on.
#include <vector>

#include "VelmoranKit/Design/KeyboardPalette.hpp"
#include "VelmoranKit/Design/KeyboardWash.hpp"
#include "VelmoranKit/Design/SkillColors.hpp"

namespace velmoran {

namespace {

using platform::ui::ColorScheme;

// Surfaces with their luminances worked out once, so the searches' tests
// (up to 100 steps against up to 85 surfaces) are plain arithmetic.
class Surfaces {
public:
    void add(const ThemeColor& color) {
        colors_.push_back(color);
        luminances_.push_back(color.luminance());
    }
    void add(const std::vector<ThemeColor>& colors) {
        for (const ThemeColor& color : colors) add(color);
    }
    // Whether `x` laid over each surface keeps `least` contrast with it.
    bool fits(const ThemeColor& x, double least) const {
        for (std::size_t i = 0; i < colors_.size(); ++i) {
            if (ThemeColor::contrastOf(x.over(colors_[i]).luminance(), luminances_[i]) < least) return false;
        }
        return true;
    }

private:
    std::vector<ThemeColor> colors_;
    std::vector<double> luminances_;
};

// Tests against one colour whose luminance is known.
auto contrastAtLeast(const ThemeColor& with, double least) {
    return [l = with.luminance(), least](const ThemeColor& x) { return ThemeColor::contrastOf(x.luminance(), l) >= least; };
}

ThemeColor withAlpha(const ThemeColor& c, double alpha) { return {c.red, c.green, c.blue, alpha}; }

}  // namespace

KeyboardPalette KeyboardPalette::tinted(SkillColor color, ColorScheme scheme) {
    const auto ends = SkillColors::endsHex(color);
    const ThemeColor top = ThemeColor::fromHex(ends.top);
    const ThemeColor bottom = ThemeColor::fromHex(ends.bottom);
    const double s = KeyboardWash::strength(scheme);
    const ThemeColor& white = ThemeColor::white();
    const ThemeColor& black = ThemeColor::black();

    KeyboardPalette p;
    p.wash = Wash{top.opacity(s), bottom.opacity(s)};
    Surfaces bar;
    bar.add(ThemeSurfaces::bar(p.wash, scheme));
    Surfaces all = bar;
    all.add(ThemeSurfaces::keys(p.wash, scheme));
    const auto words = [&](const ThemeColor& from, const ThemeColor& target, double least) {
        return from.farthest(target, [&](const ThemeColor& x) { return bar.fits(x, least); });
    };

    if (scheme == ColorScheme::dark) {
        p.label = white.mixed(top, 0.05);
        p.onLabel = ThemeColor::fromHex("#1C1C1E").mixed(bottom, 0.1);
        const ThemeColor key =
            ThemeColor::fromHex("#4C4C50").mixed(top, 0.15).farthest(white, contrastAtLeast(p.label, 5.5));
        p.key = key;
        p.special = key;
        all.add(key);
        p.popup = ThemeColor::fromHex("#6A6A6E")
                      .mixed(top, 0.15)
                      .toward(ThemeColor::fromHex("#3A3A3C"), contrastAtLeast(p.label, 4.6));
        p.barTextSoft = words(p.label, top, 4.6);
        p.note = p.label.farthest(top, [&](const ThemeColor& x) { return all.fits(x, 4.6); });
        p.lit = ThemeColor::fromHex("#444446").mixed(top, 0.15);
        p.pill = p.lit;
        p.pressed = key.mixed(top, 0.5).toward(key, contrastAtLeast(p.label, 4.6));
        p.specialPressed = p.pressed;
        p.barText = words(p.label, top, 7);
        p.divider = p.barTextSoft.opacity(0.28);
        p.popupLit = p.popup.mixed(top, 0.25).toward(p.popup, contrastAtLeast(p.label, 4.5));
        p.menu = top.opacity(0.14);
        p.onMenuLit = p.onLabel;
        p.menuLit = top.toward(white, contrastAtLeast(p.onMenuLit, 4.5));
        p.litPressed = p.lit.mixed(white, 0.1);
        p.soft = top.opacity(0.18);
        p.marked = p.pressed.mixed(key, 0.4);
        p.done = top.toward(white, [&](const ThemeColor& x) { return all.fits(x, 3); });
        p.disabledFill = top.opacity(0.24);
    } else {
        p.label = black.mixed(bottom, 0.16);
        p.barTextSoft = words(p.label, bottom, 4.6);
        const ThemeColor key = white.mixed(top, 0.03);
        p.key = key;
        p.special = key;
        p.popup = key;
        p.lit = key;
        p.pill = key;
        p.onLabel = key;
        all.add(key);
        p.note = p.label.farthest(bottom, [&](const ThemeColor& x) { return all.fits(x, 4.6); });
        p.pressed = key.mixed(bottom, 0.42);
        p.specialPressed = p.pressed;
        p.barText = words(p.label, bottom, 7);
        p.divider = p.barTextSoft.opacity(0.3);
        p.popupLit = key.mixed(bottom, 0.16);
        p.marked = p.popupLit;
        p.menu = top.opacity(0.12);
        p.menuLit = bottom.toward(black, contrastAtLeast(white, 4.5));
        p.onMenuLit = white;
        p.litPressed = key.mixed(bottom, 0.2);
        p.soft = bottom.opacity(0.14);
        p.done = bottom.toward(black, [&](const ThemeColor& x) { return all.fits(x, 3); });
        p.disabledFill = bottom.opacity(0.12);
    }
    p.dot = withAlpha(p.label, dotOpacity);
    p.disabledLabel = withAlpha(p.label, 0.6);
    return p;
}

}  // namespace velmoran

// The palette of a photo theme: an ink chosen by contrast with the photo's
// mean, a scrim under the bar when the bar strip is too busy for it, and
// every other colour searched in small steps until it is readable.
#include <array>

#include "VelmoranKit/Design/KeyboardPalette.hpp"
#include "VelmoranKit/Design/ThemePhoto.hpp"

namespace velmoran {

namespace {

ThemeColor withAlpha(const ThemeColor& c, double alpha) { return {c.red, c.green, c.blue, alpha}; }
// Seen through a black veil of opacity d.
ThemeColor veiled(const ThemeColor& c, double d) { return {c.red * (1 - d), c.green * (1 - d), c.blue * (1 - d), 1}; }
// `c` at opacity t over an opaque `ground`.
ThemeColor over(const ThemeColor& c, double t, const ThemeColor& ground) { return withAlpha(c, t).over(ground); }

}  // namespace

KeyboardPalette KeyboardPalette::photo(const ThemePhoto& photo, platform::ui::ColorScheme scheme) {
    const ThemeColor& white = ThemeColor::white();
    const ThemeColor& black = ThemeColor::black();
    const double d = photo.dim(scheme);
    const ThemeColor& M = photo.stats.mean;
    const ThemeColor Md = veiled(M, d);
    const ThemeColor Bd = veiled(photo.stats.barMean, d);
    const ThemeColor S = M.saturated(2.5);
    const ThemeColor darkInk = black.mixed(S.mixed(black, 0.35), 0.2);
    const ThemeColor lightInk = white.mixed(S.mixed(white, 0.35), 0.08);

    const bool dark = darkInk.contrast(Md) >= lightInk.contrast(Md);
    const ThemeColor ink = dark ? darkInk : lightInk;
    const ThemeColor& scrimColor = dark ? white : black;
    const double inkLuminance = ink.luminance();
    const auto readable = [&](double least) {
        return [=](const ThemeColor& c) { return ThemeColor::contrastOf(inkLuminance, c.luminance()) >= least; };
    };
    const ThemeColor E = veiled(ThemeColor::grey(dark ? photo.stats.dark : photo.stats.bright), d);
    const ThemeColor Ebar = veiled(ThemeColor::grey(dark ? photo.stats.barDark : photo.stats.barBright), d);

    double s = 0.9;
    int scrimStep = 18;
    for (int i = 0; i <= 18; ++i) {
        if (readable(4.5)(over(scrimColor, i * 0.05, Ebar))) {
            s = i * 0.05;
            scrimStep = i;
            break;
        }
    }
    const ThemeColor barBackground = over(scrimColor, s, Bd);
    const ThemeColor barGrey = over(scrimColor, s, Ebar);

    ThemeColor key;
    if (dark) {
        const ThemeColor k = M.mixed(white, 0.86);
        double alpha = 1;
        for (int i = 0; i <= 14; ++i) {
            const double t = 0.72 + i * 0.02;
            if (readable(4.7)(over(k, t, E))) {
                alpha = t;
                break;
            }
        }
        key = withAlpha(k, alpha);
    } else {
        const ThemeColor lifted =
            M.mixed(black, 0.3).farthest(white, [&](const ThemeColor& c) { return readable(5.2)(over(c, 0.86, E)); });
        key = withAlpha(lifted, lifted.alpha * 0.86);
    }

    ThemeColor pressed;
    if (dark) {
        pressed = M.mixed(white, 0.5).toward(white, readable(4.6));
    } else {
        const ThemeColor f = withAlpha(key, 1).toward(black, readable(4.6));
        pressed = f.farthest(white, readable(4.6));
    }
    const ThemeColor on = dark ? white.mixed(M, 0.06) : ThemeColor::fromHex("#3A3A3C").mixed(M, 0.2);
    const ThemeColor soft = dark ? S.mixed(black, 0.35) : S.mixed(white, 0.35);

    const std::array<double, 4> grounds{barBackground.luminance(), barGrey.luminance(), Md.luminance(),
                                        key.over(Md).luminance()};
    const auto fitsAll = [&](double least) {
        return [&grounds, least](const ThemeColor& c) {
            const double l = c.luminance();
            for (const double g : grounds) {
                if (ThemeColor::contrastOf(l, g) < least) return false;
            }
            return true;
        };
    };
    const ThemeColor barText = ink.farthest(soft, fitsAll(7.0));
    const ThemeColor softText = ink.farthest(soft, fitsAll(4.6));

    KeyboardPalette p;
    p.key = key;
    p.special = key;
    p.label = ink;
    p.onLabel = on;
    p.pressed = withAlpha(pressed, 1);
    p.specialPressed = p.pressed;
    p.barText = barText;
    p.barTextSoft = softText;
    p.divider = withAlpha(softText, 0.3);
    p.popup = on;
    p.popupLit = on.mixed(M, 0.25).toward(on, readable(4.5));
    p.menu = withAlpha(M, M.alpha * 0.14);
    p.menuLit = ink;
    p.onMenuLit = on;
    p.lit = on;
    p.litPressed = on.mixed(ink, 0.1);
    p.soft = withAlpha(soft, 0.16);
    p.marked = on.mixed(M, 0.18);
    p.dot = withAlpha(ink, 0.6);
    p.note = softText;
    p.done = withAlpha(S.toward(dark ? black : white, fitsAll(3.0)), 1);
    p.pill = on;
    p.disabledFill = withAlpha(soft, 0.14);
    p.disabledLabel = withAlpha(ink, 0.6);
    p.veil = withAlpha(black, d);
    if (scrimStep > 0) p.scrim = withAlpha(scrimColor, s);
    return p;
}

}  // namespace velmoran

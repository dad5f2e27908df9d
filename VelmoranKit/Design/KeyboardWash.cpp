#include "VelmoranKit/Design/KeyboardWash.hpp"

#include <algorithm>
#include <span>

namespace velmoran {

using platform::ui::ColorScheme;

namespace KeyboardWash {

const std::vector<Stop>& stops(KeyboardTintFill fill) {
    static const std::vector<Stop> bottom{{0, End::top, 0},         {0.4, End::top, 0.35},     {0.74, End::bottom, 1.15},
                                          {0.82, End::bottom, 1},   {0.89, End::bottom, 0.62}, {0.95, End::bottom, 0.25},
                                          {1, End::bottom, 0}};
    static const std::vector<Stop> top{{0, End::top, 1}, {0.7, End::bottom, 0.8}, {1, End::bottom, 0}};
    static const std::vector<Stop> full{{0, End::top, 1},          {0.74, End::bottom, 1},    {0.82, End::bottom, 0.86},
                                        {0.89, End::bottom, 0.54}, {0.95, End::bottom, 0.22}, {1, End::bottom, 0}};
    switch (fill) {
        case KeyboardTintFill::top: return top;
        case KeyboardTintFill::full: return full;
        case KeyboardTintFill::bottom: break;
    }
    return bottom;
}

double strength(ColorScheme scheme) { return scheme == ColorScheme::dark ? 0.34 : 0.26; }

ThemeColor at(double y, const KeyboardPalette::Wash& wash, KeyboardTintFill fill) {
    const auto& list = stops(fill);
    const auto colorOf = [&](const Stop& stop) -> const ThemeColor& {
        return stop.end == End::top ? wash.top : wash.bottom;
    };
    for (std::size_t i = 1; i < list.size(); ++i) {
        if (!(y <= list[i].location)) continue;
        const Stop& p = list[i - 1];
        const Stop& n = list[i];
        const double t = n.location > p.location ? (y - p.location) / (n.location - p.location) : 0;
        const ThemeColor& P = colorOf(p);
        const ThemeColor& N = colorOf(n);
        const double a0 = std::min(p.strength * P.alpha, 1.0);
        const double a1 = std::min(n.strength * N.alpha, 1.0);
        const double a = a0 + t * (a1 - a0);
        if (!(a > 0)) return {P.red, P.green, P.blue, 0};
        const auto channel = [&](double pc, double nc) { return (pc * a0 + t * (nc * a1 - pc * a0)) / a; };
        return {channel(P.red, N.red), channel(P.green, N.green), channel(P.blue, N.blue), a};
    }
    const Stop& last = list.back();
    const ThemeColor& end = colorOf(last);
    return {end.red, end.green, end.blue, end.alpha * last.strength};
}

}  // namespace KeyboardWash

namespace ThemeSurfaces {

const std::vector<ThemeColor>& glass(ColorScheme scheme) {
    static const std::vector<ThemeColor> light{ThemeColor::fromHex("#E2E3E8"), ThemeColor::fromHex("#BCBDC5")};
    static const std::vector<ThemeColor> dark{ThemeColor::fromHex("#2D2D2F"), ThemeColor::fromHex("#1E1E1F")};
    return scheme == ColorScheme::dark ? dark : light;
}

const std::vector<double>& rows() {
    static const std::vector<double> positions = [] {
        std::vector<double> out;
        for (int i = 0; i < 4; ++i) {
            const double c = 52 + 54 * i;
            const double e = std::min(c + 43, 253.0);
            out.insert(out.end(), {c / 253, (c + e) / 2 / 253, e / 253});
        }
        return out;
    }();
    return positions;
}

const std::vector<double>& bar() {
    static const std::vector<double> positions{16.5 / 253, 33.5 / 253};
    return positions;
}

namespace {

std::vector<ThemeColor> at(std::span<const double> positions, const std::optional<KeyboardPalette::Wash>& wash,
                           ColorScheme scheme) {
    std::vector<ThemeColor> out;
    for (const ThemeColor& shade : glass(scheme)) {
        if (!wash) {
            out.push_back(shade);
            continue;
        }
        for (const KeyboardTintFill fill : {KeyboardTintFill::bottom, KeyboardTintFill::top, KeyboardTintFill::full}) {
            for (const double y : positions) out.push_back(KeyboardWash::at(y, *wash, fill).over(shade));
        }
    }
    return out;
}

}  // namespace

std::vector<ThemeColor> keys(const std::optional<KeyboardPalette::Wash>& wash, ColorScheme scheme) {
    return at(rows(), wash, scheme);
}

std::vector<ThemeColor> bar(const std::optional<KeyboardPalette::Wash>& wash, ColorScheme scheme) {
    return at(bar(), wash, scheme);
}

}  // namespace ThemeSurfaces

}  // namespace velmoran

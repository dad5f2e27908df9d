#pragma once
// The small pieces skills and apps are drawn with: the symbol behind a
// skill's icon id, the product mark, the skill glyph, skill and app tiles
// and the glaze that finishes an app tile. Every measure of a tile is a
// fraction of its edge, so one tile scales to any size.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/UI/Node.hpp"
#include "VelmoranKit/Apps/AppCatalog.hpp"
#include "VelmoranKit/Skills/Skill.hpp"

namespace velmoran {

namespace SkillSymbol {

// The icon for skills the user makes.
inline constexpr std::string_view made = "pencil";

// The current symbol name of an icon id: old ids (matched exactly, case
// included) are translated, anything else comes back unchanged.
std::string name(std::string_view icon);
// The symbols a user may pick for a skill, in order (29).
const std::vector<std::string>& choices();
// Old icon ids and their current names (12).
const std::map<std::string, std::string, std::less<>>& legacy();
// The names drawn in their ".fill" variant (19).
const std::set<std::string, std::less<>>& filled();
// The icon ids, old and current, whose glyph points in the reading direction (10).
const std::set<std::string, std::less<>>& forward();
// Whether the stored icon id (before translation) is mirrored right to left.
bool pointsForward(std::string_view icon);
// The label of a current symbol name in the interface language; a name
// without a label comes back unchanged.
std::string label(std::string_view name);

}  // namespace SkillSymbol

// The product's mark as one closed outline, kept in proportion, fitted and
// centred in the rectangle it is given; never mirrored.
struct VelmoranMark {
    static constexpr double aspect = 1.0142738383713321;
    static platform::ui::PathData path(platform::Rect rect);
    // The mark as a shape view.
    static platform::ui::Node shape();
};

// A skill's icon: nothing, the mark, or a two-tone symbol of `size` points.
struct SkillGlyph {
    std::string icon;
    double size = 17;
    platform::ui::Color color;

    platform::ui::Node body(const platform::ui::Env& env) const;
};

// A skill as a tile: its colour's gradient, lit from above, its glyph in white.
struct SkillTile {
    SkillColor color = SkillColor::blue;
    std::string icon;
    double size = 28;

    SkillTile(SkillColor color, std::string icon, double size) : color(color), icon(std::move(icon)), size(size) {}
    // Takes the skill's colour and icon, nothing else.
    SkillTile(const Skill& skill, double size) : SkillTile(skill.color, skill.icon, size) {}

    platform::ui::Node body(const platform::ui::Env& env) const;
};

// The platform's standard colour of a catalogue colour name.
platform::ui::Color standardColor(AppColor color);

// A connected app as a glazed tile of its catalogue colour and symbol.
struct AppTile {
    std::string app;
    double size = 28;

    static double corner(double size) { return 0.26 * size; }
    platform::ui::Node body(const platform::ui::Env& env) const;
};

// A glass-like finish over a square of edge `size`: sheen, corner glow and
// rim, clipped to the rounded square.
struct GlazeModifier {
    double size = 28;
    double cornerRadius = 0;

    platform::ui::Node body(platform::ui::Node content) const;
    // The rim's line width.
    static double rim(double size);
};
// Without a radius the corner is 0.36 of the edge.
platform::ui::Node glaze(platform::ui::Node content, double size, std::optional<double> cornerRadius = std::nullopt);

}  // namespace velmoran

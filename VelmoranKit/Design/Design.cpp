/*
 * Implements the drawing pieces for skills and apps. SkillSymbol turns a stored icon id into a
 * current symbol name through the legacy table, and decides its fill variant, right-to-left
 * mirroring and interface label. SkillGlyph uses these to draw either a symbol or the product mark
 * path. SkillTile and AppTile compose gradients, shadows and a glyph, with sizes first passed
 * through edge(), so NaN, infinite or negative sizes collapse to zero. AppTile is finished with
 * GlazeModifier, which overlays sheen, glow and rim and clips the result to the rounded square.
 */
#include "VelmoranKit/Design/Design.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "VelmoranKit/Design/SkillColors.hpp"
#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran {

namespace ui = platform::ui;
using platform::Point;
using platform::Rect;

namespace {

// A length that can be drawn: NaN, infinite and negative sizes draw nothing.
double edge(double size) { return std::isfinite(size) && size > 0 ? size : 0; }

// Pairs a symbol name with the English label that label() passes to Words::shown.
struct Labelled {
    std::string_view name;
    std::string_view label;
};
// label() scans this table linearly and the first matching name wins.
constexpr std::array<Labelled, 30> labels{{
    {"pencil", "Pencil"},
    {"globe", "Globe"},
    {"arrowshape.turn.up.left", "Reply arrow"},
    {"text.alignleft", "Text"},
    {"calendar", "Calendar"},
    {"calendar.badge.plus", "Calendar"},
    {"location", "Place"},
    {"list.bullet", "List"},
    {"envelope", "Envelope"},
    {"link", "Link"},
    {"checklist", "Checklist"},
    {"bubble.left", "Speech bubble"},
    {"quote.bubble", "Quote"},
    {"doc.text", "Document"},
    {"lightbulb", "Light bulb"},
    {"briefcase", "Briefcase"},
    {"cart", "Shopping cart"},
    {"airplane", "Airplane"},
    {"fork.knife", "Fork and knife"},
    {"heart", "Heart"},
    {"star", "Star"},
    {"bolt", "Lightning bolt"},
    {"clock", "Clock"},
    {"person.2", "Two people"},
    {"megaphone", "Megaphone"},
    {"graduationcap", "Graduation cap"},
    {"hammer", "Hammer"},
    {"chart.bar", "Chart"},
    {"music.note", "Music note"},
    {"camera", "Camera"},
}};

// The mark's outline in its own unit square: (command, end, control 1, control 2).
struct MarkStep {
    // For move, line and close steps, the unused points are left at zero.
    ui::PathElement::Op op;
    Point to, c1, c2;
};
using Op = ui::PathElement::Op;
// The mark's outline starts with a move and ends with a close, in unit-square coordinates that
// path() scales into the target rectangle.
constexpr std::array<MarkStep, 25> markSteps{{
    {Op::move, {0.0236, 0}, {}, {}},
    {Op::line, {0.38553, 0}, {}, {}},
    {Op::curve, {0.40913, 0.02393}, {0.39856, 0}, {0.40913, 0.01071}},
    {Op::line, {0.40913, 0.34682}, {}, {}},
    {Op::curve, {0.42413, 0.36911}, {0.40913, 0.35667}, {0.41508, 0.36552}},
    {Op::curve, {0.45006, 0.36305}, {0.43318, 0.37269}, {0.44347, 0.37029}},
    {Op::curve, {0.96791, 0.00662}, {0.59355, 0.20567}, {0.77071, 0.08373}},
    {Op::curve, {0.98975, 0.00921}, {0.97517, 0.00377}, {0.98334, 0.00475}},
    {Op::curve, {1, 0.02895}, {0.99617, 0.01368}, {1, 0.02106}},
    {Op::line, {1, 0.38315}, {}, {}},
    {Op::curve, {0.98748, 0.40428}, {1, 0.392}, {0.99518, 0.40013}},
    {Op::curve, {0.50183, 0.98376}, {0.75877, 0.5277}, {0.58509, 0.73494}},
    {Op::curve, {0.47949, 1}, {0.49858, 0.99347}, {0.4896, 1}},
    {Op::line, {0.14785, 1}, {}, {}},
    {Op::curve, {0.12923, 0.99076}, {0.14057, 1}, {0.1337, 0.99659}},
    {Op::curve, {0.12499, 0.97018}, {0.12476, 0.98493}, {0.12319, 0.97734}},
    {Op::curve, {0.35978, 0.47279}, {0.17003, 0.79026}, {0.24984, 0.62119}},
    {Op::curve, {0.36201, 0.44773}, {0.36514, 0.46554}, {0.36601, 0.45584}},
    {Op::curve, {0.34091, 0.43449}, {0.35801, 0.43962}, {0.34985, 0.4345}},
    {Op::line, {0.0236, 0.43449}, {}, {}},
    {Op::curve, {0.00691, 0.42748}, {0.01734, 0.43449}, {0.01133, 0.43197}},
    {Op::curve, {0, 0.41055}, {0.00248, 0.42299}, {0, 0.4169}},
    {Op::line, {0, 0.02393}, {}, {}},
    {Op::curve, {0.0236, 0}, {0, 0.01071}, {0.01057, 0}},
    {Op::close, {}, {}, {}},
}};

// White at the given alpha.
ui::Color white(double opacity) { return ui::Color(1, 1, 1, opacity); }

// The ends of the line through the centre at `degrees` from the horizontal,
// of half-length 0.5 × (cos + sin), in unit points.
std::pair<Point, Point> diagonal(double degrees) {
    // Degrees are converted to radians.
    const double a = degrees * 3.14159265358979323846 / 180;
    // The half-length equals the projection of the square's corner, so the line spans the whole
    // unit square; at 45°, half ≈ 0.707 puts the ends exactly at (0, 0) and (1, 1), and at 70°,
    // half ≈ 0.641 gives about (0.281, −0.102) and (0.719, 1.102).
    const double half = 0.5 * (std::cos(a) + std::sin(a));
    return {{0.5 - half * std::cos(a), 0.5 - half * std::sin(a)}, {0.5 + half * std::cos(a), 0.5 + half * std::sin(a)}};
}

}  // namespace

namespace SkillSymbol {

// The transparent comparator lets a string_view key be looked up without building a string; the
// translation is one step, so a legacy value is never looked up again.
std::string name(std::string_view icon) {
    const auto& old = legacy();
    const auto found = old.find(icon);
    return found == old.end() ? std::string(icon) : found->second;
}

// The list is built once, on the first call.
const std::vector<std::string>& choices() {
    static const std::vector<std::string> all{
        "pencil",      "globe",      "arrowshape.turn.up.left", "text.alignleft", "calendar",   "location",
        "list.bullet", "envelope",   "link",                    "checklist",      "bubble.left", "quote.bubble",
        "doc.text",    "lightbulb",  "briefcase",               "cart",           "airplane",   "fork.knife",
        "heart",       "star",       "bolt",                    "clock",          "person.2",   "megaphone",
        "graduationcap", "hammer",   "chart.bar",               "music.note",     "camera"};
    return all;
}

// Keys are matched case by case; both "Stars" and "sparkles" become "pencil", and "Velmoran"
// becomes "velmoran", which SkillGlyph draws as the mark.
const std::map<std::string, std::string, std::less<>>& legacy() {
    static const std::map<std::string, std::string, std::less<>> table{
        {"Pencil", "pencil.and.scribble"},
        {"Globe01", "translate"},
        {"Reply", "arrowshape.turn.up.left"},
        {"ShortParagraph", "arrow.down.right.and.arrow.up.left"},
        {"Calendar", "calendar.badge.clock"},
        {"Geopin", "location"},
        {"BulletPoints", "list.bullet"},
        {"Envelope", "envelope"},
        {"Link", "link"},
        {"Velmoran", "velmoran"},
        {"Stars", "pencil"},
        {"sparkles", "pencil"},
    };
    return table;
}

// Names are compared after translation; SkillGlyph appends ".fill" to any name found here.
const std::set<std::string, std::less<>>& filled() {
    static const std::set<std::string, std::less<>> names{
        "arrowshape.turn.up.left", "location", "envelope",  "bubble.left", "quote.bubble", "doc.text", "lightbulb",
        "briefcase",               "cart",     "heart",     "star",        "bolt",         "clock",    "person.2",
        "megaphone",               "graduationcap", "hammer", "chart.bar", "camera"};
    return names;
}

// The set holds old and current ids alike, because pointsForward is given the untranslated icon.
const std::set<std::string, std::less<>>& forward() {
    static const std::set<std::string, std::less<>> ids{
        "ArrowLeft",    "ArrowRight",   "ChevronLeft",             "ChevronRight",  "Logout",
        "Reply",        "ShortParagraph", "BulletPoints",          "arrowshape.turn.up.left", "text.alignleft"};
    return ids;
}

bool pointsForward(std::string_view icon) { return forward().contains(icon); }

// Returns the interface-language form of the English label, or the name itself when no entry
// matches.
std::string label(std::string_view name) {
    for (const Labelled& entry : labels) {
        if (entry.name == name) return Words::shown(entry.label);
    }
    return std::string(name);
}

}  // namespace SkillSymbol

// Fits a box of the mark's aspect into the rectangle and centres it. For a 100×50 rectangle, w =
// min(50 × 1.014, 100) ≈ 50.7 and h = 50, so x0 = minX + 24.65. Non-finite or negative sizes
// become 0, which puts every point at (minX, minY).
ui::PathData VelmoranMark::path(Rect rect) {
    const double rw = std::isfinite(rect.width()) ? std::max(0.0, rect.width()) : 0;
    const double rh = std::isfinite(rect.height()) ? std::max(0.0, rect.height()) : 0;
    const double w = std::min(rh * aspect, rw);
    const double h = w / aspect;
    const double x0 = rect.minX() + (rw - w) * 0.5;
    const double y0 = rect.minY() + (rh - h) * 0.5;
    // Maps a unit point into the fitted box; the zero control points of line steps are mapped too,
    // and line steps leave them unread.
    const auto at = [&](Point p) { return Point{x0 + p.x * w, y0 + p.y * h}; };
    ui::PathData out;
    out.reserve(markSteps.size());
    for (const MarkStep& step : markSteps) out.push_back({step.op, at(step.to), at(step.c1), at(step.c2)});
    return out;
}

// The outline is given as a function, so the path is rebuilt for whatever rectangle layout gives
// the shape.
ui::Node VelmoranMark::shape() {
    ui::Shape mark;
    mark.kind = ui::ShapeKind::path;
    mark.outline = &VelmoranMark::path;
    ui::Node node = ui::ShapeView(std::move(mark));
    node.tag = "VelmoranMark";
    return node;
}

ui::Node SkillGlyph::body(const ui::Env& env) const {
    const double s = edge(size);
    const std::string symbol = SkillSymbol::name(icon);
    // An empty name still keeps its s×s slot, as a clear square.
    if (symbol.empty()) return ui::ColorView(ui::Color::clear()).framed(s, s);
    if (symbol == "velmoran") {
        // The mark takes 0.75 of the size and is centred in the full s×s frame.
        return VelmoranMark::shape().fill(ui::Paint(color)).framed(0.75 * s, 0.75 * s).framed(s, s);
    }
    const bool fill = SkillSymbol::filled().contains(symbol);
    // Only icons in the forward set are flipped, and only in a right-to-left layout; the check
    // uses the icon as stored, not the translated name.
    const bool mirror = SkillSymbol::pointsForward(icon) && env[ui::layoutDirection] == ui::LayoutDirection::rightToLeft;
    // The symbol is two-tone: its primary layer is drawn in the colour and its secondary layer at
    // 0.72 of that opacity.
    return ui::Symbol(fill ? symbol + ".fill" : symbol, s)
        .font(ui::Font{s, ui::FontWeight::semibold, ui::FontDesign::standard})
        .foregroundStyle(color, color.opacity(0.72))
        .flipped(mirror);
}

// The tile's measures scale with its edge; at s = 28 the corner is 7.28 and the glyph 12.88. A
// vertical gradient of the colour's two ends is lit by a radial white centred just above the top
// edge (y = −0.1) with a radius of 0.85 s.
ui::Node SkillTile::body(const ui::Env&) const {
    const double s = edge(size);
    const SkillColorEnds ends = SkillColors::ends(color);
    ui::Gradient down;
    down.stops = {{ends.top, 0}, {ends.bottom, 1}};
    ui::Gradient light;
    light.kind = ui::GradientKind::radial;
    light.stops = {{white(0.28), 0}, {ui::Color::clear(), 1}};
    light.center = {0.5, -0.1};
    light.endRadius = 0.85 * s;
    const double corner = 0.26 * s;
    // Two inner shadows with opposite vertical offsets, one white and one dark, are drawn inside
    // the rounded gradient, and the radial light is stacked over them.
    ui::Node ground = ui::ZStack({ui::RoundedRectangle(corner)
                                      .fill(ui::Paint(down))
                                      .innerShadow({white(0.5), 0.012 * s, 0, 0.018 * s})
                                      .innerShadow({ui::Color(0, 0, 0, 0.16), 0.03 * s, 0, -0.022 * s}),
                                  ui::RoundedRectangle(corner).fill(ui::Paint(light))});
    return ui::view(SkillGlyph{icon, 0.46 * s, ui::Color::white()})
        .shadow({ui::Color(0, 0, 0, 0.18), 0.025 * s, 0, 0.02 * s})
        .framed(s, s)
        .background(std::move(ground))
        .hidden();
}

// Each case pairs a light colour with a dark one in a single dynamic colour; gray, and any value
// outside the listed cases, reaches the shared gray after the switch.
ui::Color standardColor(AppColor color) {
    const auto pair = [](std::string_view light, std::string_view dark) {
        return ui::Color(ui::Color::hex(light), ui::Color::hex(dark));
    };
    switch (color) {
        case AppColor::red: return pair("#FF3B30", "#FF453A");
        case AppColor::orange: return pair("#FF9500", "#FF9F0A");
        case AppColor::yellow: return pair("#FFCC00", "#FFD60A");
        case AppColor::green: return pair("#34C759", "#30D158");
        case AppColor::cyan: return pair("#32ADE6", "#64D2FF");
        case AppColor::blue: return pair("#007AFF", "#0A84FF");
        case AppColor::indigo: return pair("#5856D6", "#5E5CE6");
        case AppColor::purple: return pair("#AF52DE", "#BF5AF2");
        case AppColor::pink: return pair("#FF2D55", "#FF375F");
        case AppColor::gray: break;
    }
    return pair("#8E8E93", "#8E8E93");
}

// The symbol is 0.44 of the edge, and the same corner(s) is used for both the background and the
// glaze, so the clip matches the tile's rounding; the node is labelled with the app's catalogue
// name.
ui::Node AppTile::body(const ui::Env&) const {
    const double s = edge(size);
    const AppCatalog::Info info = AppCatalog::info(app);
    ui::Node tile = ui::Symbol(info.symbol, 0.44 * s)
                        .font(ui::Font{0.44 * s, ui::FontWeight::semibold, ui::FontDesign::standard})
                        .foregroundColor(ui::Color::white())
                        .framed(s, s)
                        .background(ui::RoundedRectangle(corner(s)).fill(ui::Paint(standardColor(info.color))));
    return GlazeModifier{s, corner(s)}.body(std::move(tile)).label(info.name);
}

// Edge / 30 with a floor of 1: s = 28 gives 0.93, raised to 1, while s = 60 gives 2.
double GlazeModifier::rim(double size) { return std::max(edge(size) / 30, 1.0); }

ui::Node GlazeModifier::body(ui::Node content) const {
    // A NaN, infinite or negative radius becomes a square corner.
    const double r = std::isfinite(cornerRadius) ? std::max(0.0, cornerRadius) : 0;
    ui::Gradient sheen;
    // The sheen fades from bright white to clear by 0.55 and ends in a faint dark, along the 70°
    // diagonal.
    sheen.stops = {{white(0.42), 0}, {white(0.08), 0.38}, {white(0), 0.55}, {ui::Color(0, 0, 0, 0.12), 1.0}};
    std::tie(sheen.start, sheen.end) = diagonal(70);
    ui::Gradient glow;
    glow.kind = ui::GradientKind::elliptical;
    glow.stops = {{white(0.18), 0}, {white(0), 0.8}};
    // The glow is centred on the bottom-right corner, in unit coordinates.
    glow.center = {1, 1};
    glow.endRadius = 0.4;
    ui::Gradient rimPaint;
    rimPaint.stops = {{white(0.95), 0},
                      {white(0.35), 0.22},
                      {ui::Color(96 / 255.0, 96 / 255.0, 108 / 255.0, 0.38), 0.5},
                      {white(0.22), 0.78},
                      {white(0.7), 1.0}};
    std::tie(rimPaint.start, rimPaint.end) = diagonal(45);
    ui::Shape clip;
    clip.kind = ui::ShapeKind::rounded;
    clip.radius = r;
    // The overlays stack as sheen, then glow, then rim; the clip comes last, so the content and
    // all three overlays are cut to the rounded square of r.
    return std::move(content)
        .overlay(ui::RoundedRectangle(r).fill(ui::Paint(sheen)).identifier("glaze-sheen"))
        .overlay(ui::RoundedRectangle(r).fill(ui::Paint(glow)).identifier("glaze-glow"))
        .overlay(ui::RoundedRectangle(r).strokeBorder(ui::Paint(rimPaint), rim(size)).identifier("glaze-rim"))
        .clipShape(std::move(clip));
}

// Size 28 with no radius gives a corner of 10.08; a radius that is passed in is used as given and
// then sanitised in body.
ui::Node glaze(ui::Node content, double size, std::optional<double> cornerRadius) {
    return GlazeModifier{size, cornerRadius.value_or(0.36 * edge(size))}.body(std::move(content));
}

}  // namespace velmoran

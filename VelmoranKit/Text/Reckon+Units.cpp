// Unit conversions: one quantity between two units of the same kind, and a
// height in feet and inches to centimetres or metres.
#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <functional>
#include <vector>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Reckon.hpp"

namespace velmoran::Reckon {

namespace {

enum class Kind { length, mass, temperature, volume, speed, area, fuel };

// Litres per 100 km of one mile per US gallon: 100 × 3.785411784 / 1.609344.
constexpr double litresPer100kmAtOneMpg = 100.0 * 3.785411784 / 1.609344;

// One row of the unit table. Most units are a linear scale of their kind's
// base unit (with an offset for temperatures); fuel economy in distance per
// volume is the reciprocal of the base litres per 100 km, so it converts
// through a reciprocal rather than a scale.
struct Measure {
    Kind kind;
    std::string_view symbol;
    std::string_view names;
    double scale;   // base = value × scale + offset, or scale ÷ value when reciprocal
    double offset;
    bool reciprocal;

    double toBase(double v) const { return reciprocal ? scale / v : v * scale + offset; }
    double fromBase(double b) const {
        if (reciprocal) return scale / b;
        // Taking an offset back off can leave rounding dust where the answer
        // is nothing at all (32°F is 0°C, not 5.7e-14°C).
        double shifted = b - offset;
        if (offset != 0 && std::fabs(shifted) < std::fabs(offset) * 1e-12) shifted = 0;
        return shifted / scale;
    }
};

constexpr double kelvinOffset = 273.15;
constexpr double fahrenheitScale = 5.0 / 9.0;

const std::array<Measure, 23>& measures() {
    static const std::array<Measure, 23> table = {{
        {Kind::length, "km", "km|kilomet(?:er|re)s?|킬로미터", 1000, 0, false},
        {Kind::length, "mi", "mi|miles?|마일", 1609.344, 0, false},
        {Kind::length, "cm", "cm|centimet(?:er|re)s?|센티미터|센티|센치", 0.01, 0, false},
        {Kind::length, "m", "m|met(?:er|re)s?|미터", 1, 0, false},
        {Kind::length, "ft", "ft|feet|foot|피트", 0.3048, 0, false},
        {Kind::length, "in", "in|inch(?:es)?|인치", 0.0254, 0, false},
        {Kind::length, "yd", "yd|yards?|야드", 0.9144, 0, false},
        {Kind::mass, "kg", "kg|kilos?|kilograms?|킬로그램|킬로", 1, 0, false},
        {Kind::mass, "lb", "lbs?|pounds?|파운드", 0.45359237, 0, false},
        {Kind::mass, "g", "g|grams?|그램", 0.001, 0, false},
        {Kind::mass, "oz", "oz|ounces?|온스", 0.028349523125, 0, false},
        {Kind::temperature, "°C", "°?c|celsius|섭씨(?: ?온도)?", 1, kelvinOffset, false},
        {Kind::temperature, "°F", "°?f|fahrenheit|화씨(?: ?온도)?", fahrenheitScale, 459.67 * fahrenheitScale, false},
        {Kind::volume, "L", "l|lit(?:er|re)s?|리터", 1, 0, false},
        {Kind::volume, "gal", "gal|gallons?|갤런", 3.785411784, 0, false},
        {Kind::speed, "km/h", "km/h|kmh|kph", 1 / 3.6, 0, false},
        {Kind::speed, "mph", "mph", 0.44704, 0, false},
        {Kind::area, "㎡", "㎡|m2|sqm|제곱미터|square met(?:er|re)s?", 1, 0, false},
        {Kind::area, "sq ft", "sq ?ft|sqft|square feet|제곱피트", 0.09290304, 0, false},
        {Kind::area, "평", "평|pyeong", 400.0 / 121.0, 0, false},
        {Kind::fuel, "L/100km", "l/100 ?km|lit(?:er|re)s? per 100 ?km", 1, 0, false},
        {Kind::fuel, "mpg", "mpg|miles? per gallon", litresPer100kmAtOneMpg, 0, true},
        {Kind::fuel, "km/L", "km/l|kpl|km per lit(?:er|re)", 100, 0, true},
    }};
    return table;
}

// Every row's names, longest first (stable), so a longer name is tried
// before a shorter one it begins with.
const std::string& alternation() {
    static const std::string joined = [] {
        std::vector<const Measure*> rows;
        for (const Measure& m : measures()) rows.push_back(&m);
        std::stable_sort(rows.begin(), rows.end(), [](const Measure* a, const Measure* b) {
            return platform::characterCount(a->names) > platform::characterCount(b->names);
        });
        std::string out;
        for (const Measure* m : rows) {
            if (!out.empty()) out += "|";
            out += m->names;
        }
        return out;
    }();
    return joined;
}

// Each row's names as the whole text, in table order.
const std::deque<Find::Pattern> wholeNames = [] {
    std::deque<Find::Pattern> out;
    for (const Measure& m : measures()) {
        out.emplace_back("^(?:" + std::string(m.names) + ")$", false, std::source_location::current());
    }
    return out;
}();

// The first row in table order whose names are the whole text.
const Measure* naming(std::string_view text) {
    for (std::size_t i = 0; i < wholeNames.size(); ++i) {
        if (Find::has(wholeNames[i], text)) return &measures()[i];
    }
    return nullptr;
}

std::string_view group(const Find::Groups& g, std::size_t i) {
    return i < g.size() && g[i] ? std::string_view(*g[i]) : std::string_view();
}

std::string gap(std::string_view symbol) { return symbol.starts_with("°") || symbol == "평" ? "" : " "; }

std::string worked(double value, int places) {
    const std::string shown = show(value, places);
    return detail::mark(value, shown) + shown;
}

const Find::Pattern feetAndInchesPattern{
    std::string(R"(^([0-9])(?:'|’| ?ft| foot| feet) ?([0-9]{1,2}(?:\.[0-9])?)(?:)") + "\"" +
    R"(|”|''| ?in(?:ch(?:es)?)?)? (?:in|to) (cm|centimet(?:er|re)s?|m|met(?:er|re)s?)$)"};

std::optional<std::string> feetAndInches(std::string_view t) {
    const auto g = Find::first(feetAndInchesPattern, t);
    if (!g) return std::nullopt;
    const auto feet = number(group(*g, 1));
    const auto inches = number(group(*g, 2));
    const Measure* row = naming(group(*g, 3));
    if (!feet || !inches || !(*inches < 12) || row == nullptr) return std::nullopt;
    const double centimetres = (*inches + *feet * 12) * 2.54;
    std::string out = std::string(group(*g, 1)) + "′" + std::string(group(*g, 2)) + "″ ";
    if (row->symbol == "m") return out + worked(centimetres / 100, 2) + " m";
    return out + worked(centimetres, 1) + " cm";
}

const std::string numberText = R"((-?[0-9][0-9,]*(?:\.[0-9]+)?))";
const Find::Pattern englishUnits{"^(?:convert )?" + numberText + " ?(?:degrees? )?(" + alternation() +
                                 ")(?: (?:in|to|into|as) | ?= ?)(?:degrees? )?(" + alternation() + ")$"};
const Find::Pattern unitsQuestion{"^how many (" + alternation() + ") (?:is|are|in) " + numberText + " ?(" +
                                  alternation() + ")$"};
const Find::Pattern koreanUnits{"^" + numberText + " ?(" + alternation() +
                                ") ?(?:도)?(?:(?:은|는|이|가|을|를) ?(?:몇 ?)?| ?몇 ?| (?=(?:" + alternation() +
                                ") ?(?:로|으로)))(" + alternation() +
                                ") ?(?:로|으로|야|이야|예요|이에요|인가|지|임|로 얼마야)?$"};
const Find::Pattern koreanTemperature{
    R"(^(화씨|섭씨) ?(-?[0-9]+(?:\.[0-9]+)?) ?도?(?:는|를|은)? ?(?:몇 ?)?(화씨|섭씨)(?:로|야|으로|로는|로 몇 도야)?$)"};

}  // namespace

std::optional<std::string> units(std::string_view text) {
    if (detail::tooLong(text)) return std::nullopt;
    const std::string b = detail::bare(text);
    const std::string t(detail::trimmed(b, U" ?!."));
    struct Read {
        std::string amount, from, to;
    };
    std::optional<Read> read;
    if (const auto g = Find::first(englishUnits, t)) {
        read = Read{std::string(group(*g, 1)), std::string(group(*g, 2)), std::string(group(*g, 3))};
    } else if (const auto g2 = Find::first(unitsQuestion, t)) {
        read = Read{std::string(group(*g2, 2)), std::string(group(*g2, 3)), std::string(group(*g2, 1))};
    } else if (const auto g3 = Find::first(koreanUnits, t)) {
        read = Read{std::string(group(*g3, 1)), std::string(group(*g3, 2)), std::string(group(*g3, 3))};
    } else if (const auto g4 = Find::first(koreanTemperature, t)) {
        read = Read{std::string(group(*g4, 2)), std::string(group(*g4, 1)), std::string(group(*g4, 3))};
    }

    if (auto height = feetAndInches(t)) return height;
    if (!read) return std::nullopt;
    const auto n = number(read->amount);
    if (!n || !detail::sane(*n)) return std::nullopt;
    const Measure* from = naming(read->from);
    if (from == nullptr) return std::nullopt;
    const Measure* to = read->to == "킬로" && from->kind == Kind::length ? naming("km") : naming(read->to);
    if (to == nullptr || from->kind != to->kind || from->symbol == to->symbol) return std::nullopt;
    const double v = to->fromBase(from->toBase(*n));
    // A reciprocal of nothing (0 mpg) is no amount at all.
    if (!detail::sane(v)) return std::nullopt;
    return show(*n, 2) + gap(from->symbol) + std::string(from->symbol) + " " +
           worked(v, to->symbol.starts_with("°") ? 1 : 2) + gap(to->symbol) + std::string(to->symbol);
}

}  // namespace velmoran::Reckon

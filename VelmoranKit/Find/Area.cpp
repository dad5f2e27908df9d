/*
 * Builds the gazetteer from a text table that is parsed once into Area::all. Every name is
 * composed to NFC and indexed in a lazily built map from name to table position. named lowercases
 * and trims words, looks them up, and retries once with a trailing suffix such as 역 removed. split
 * tries English, Korean and Japanese phrase patterns, then whole words at either end of the
 * request. home maps a region code to a fixed area name. Every lookup returns a copy of a table
 * entry.
 */
#include "VelmoranKit/Find/Area.hpp"

#include <algorithm>
#include <charconv>
#include <unordered_map>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran {
namespace {

// The place comes last: "coffee near the Gangnam" gives group 1 "coffee" and group 2 "Gangnam".
// The lazy first group stops at the first keyword, and the place must start with a letter.
const Find::Pattern englishSplit{R"(^(.{2,60}?),? (?:in|near|at|around) (?:the )?([\p{L}][\p{L} .'-]{1,30})$)"};
// The place comes first, before a particle or 쪽/근처: "강남역 근처 카페" gives group 1 "강남역 " and group 2
// "카페". The trailing space is removed later by named.
const Find::Pattern koreanSplit{R"(^(.{2,30}?)(?:에 ?있는|에서|의|쪽|근처) (.{2,40})$)"};
// Place first, joined by の or にある, and at most twelve characters long.
const Find::Pattern japaneseSplit{R"(^(.{1,12}?)(?:の|にある)(.{2,40})$)"};

// Each name is looked up in the table at call time, so a name missing from the table gives that
// region no home.
constexpr std::pair<std::string_view, std::string_view> homes[] = {
    {"KR", "서울"},        {"JP", "tokyo"},  {"GB", "london"},  {"DE", "berlin"},      {"FR", "paris"},
    {"ES", "madrid"},      {"IT", "rome"},   {"VN", "ho chi minh"}, {"TW", "taipei"}, {"SG", "singapore"},
    {"TH", "bangkok"},     {"BR", "são paulo"}, {"HK", "hong kong"},
};

// Only the first suffix that ends the text is stripped and retried; "강남역" is retried as "강남".
constexpr std::string_view suffixes[] = {"동", "역", "구", "시", "쪽", "근처"};

std::string_view trimSpaceTab(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Empty pieces are dropped, so "a||b" and "|a|b|" both give "a" and "b".
std::vector<std::string_view> pieces(std::string_view text, char separator) {
    std::vector<std::string_view> out;
    std::size_t at = 0;
    while (at <= text.size()) {
        auto next = text.find(separator, at);
        if (next == std::string_view::npos) next = text.size();
        if (next > at) out.push_back(text.substr(at, next - at));
        at = next + 1;
    }
    return out;
}

// The whole text must be a number; "37.5x" or "" gives nothing.
std::optional<double> number(std::string_view text) {
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Names compare under canonical equivalence: keys are composed.
const std::unordered_map<std::string, std::size_t>& byName() {
    // Built on first use. emplace keeps the first entry for a name, so when two rows share a name
    // the earlier row wins.
    static const auto index = [] {
        std::unordered_map<std::string, std::size_t> map;
        const auto& areas = Area::all();
        for (std::size_t i = 0; i < areas.size(); ++i)
            for (const auto& name : areas[i].names) map.emplace(platform::nfc(name), i);
        return map;
    }();
    return index;
}

std::optional<Area> lookUp(std::string_view name) {
    const auto& index = byName();
    // The query is composed too, so decomposed Hangul input finds the same key.
    if (auto hit = index.find(platform::nfc(name)); hit != index.end()) return Area::all()[hit->second];
    return std::nullopt;
}

// A group that is out of range or did not take part in the match reads as empty.
std::string group(const Find::Groups& g, std::size_t i) { return i < g.size() && g[i] ? *g[i] : std::string(); }

}  // namespace

// A line is kept only with exactly three non-empty fields, exactly two numbers in the middle field
// and a numeric reach. A reach of "2.5" km becomes 2500 metres, and names are lowercased.
std::vector<Area> Area::parse(std::string_view table) {
    std::vector<Area> out;
    for (auto line : pieces(table, '\n')) {
        std::vector<std::string_view> fields;
        for (auto piece : pieces(line, '|'))
            if (auto t = trimSpaceTab(piece); !t.empty()) fields.push_back(t);
        if (fields.size() != 3) continue;
        std::vector<double> centre;
        for (auto token : pieces(fields[1], ' '))
            if (auto value = number(trimSpaceTab(token))) centre.push_back(*value);
        if (centre.size() != 2) continue;
        auto reach = number(fields[2]);
        if (!reach) continue;
        Area area;
        for (auto name : pieces(fields[0], ','))
            if (auto t = trimSpaceTab(name); !t.empty()) area.names.push_back(platform::lowercased(t));
        // The first number is the latitude and the second the longitude, as the table format puts
        // them.
        area.middle = Coordinate(centre[0], centre[1]);
        area.reach = *reach * 1000;
        out.push_back(std::move(area));
    }
    return out;
}

const std::vector<Area>& Area::all() {
    static const std::vector<Area> areas = parse(table());
    return areas;
}

std::optional<Area> Area::named(std::string_view words) {
    auto text = platform::lowercased(trimSpaceTab(words));
    std::string_view view = trimSpaceTab(text);
    // Single characters are never areas. Two-character text gets only the exact lookup, so "서구" is
    // never cut down to "서".
    if (platform::characterCount(view) < 2) return std::nullopt;
    if (auto hit = lookUp(view)) return hit;
    if (platform::characterCount(view) <= 2) return std::nullopt;
    for (auto suffix : suffixes)
        if (view.size() > suffix.size() && view.substr(view.size() - suffix.size()) == suffix)
            return lookUp(trimSpaceTab(view.substr(0, view.size() - suffix.size())));
    return std::nullopt;
}

// A pattern match whose place is not an area falls through to the next pattern. After the
// patterns, whole words are tried from both ends.
std::optional<Area::Split> Area::split(std::string_view input) {
    auto text = std::string(trimSpaceTab(input));
    if (auto g = Find::first(englishSplit, text))
        if (auto area = named(group(*g, 2))) return Split{*area, group(*g, 1)};
    if (auto g = Find::first(koreanSplit, text))
        if (auto area = named(group(*g, 1))) return Split{*area, group(*g, 2)};
    if (auto g = Find::first(japaneseSplit, text))
        if (auto area = named(group(*g, 1))) return Split{*area, group(*g, 2)};
    std::vector<std::string> words;
    for (auto w : pieces(text, ' ')) words.emplace_back(w);
    if (words.size() < 2) return std::nullopt;
    auto join = [&](std::size_t from, std::size_t to) {
        std::string out;
        for (auto i = from; i < to; ++i) out += (i > from ? " " : "") + words[i];
        return out;
    };
    // At most words-1 words are taken, so the rest is never empty. For "Gangnam station coffee"
    // the order is "Gangnam station", then "station coffee", then "Gangnam", then "coffee", and
    // the first that names an area wins.
    auto most = std::min<std::size_t>(words.size() - 1, 3);
    for (auto n = most; n >= 1; --n) {
        if (auto area = named(join(0, n))) return Split{*area, join(n, words.size())};
        if (auto area = named(join(words.size() - n, words.size()))) return Split{*area, join(0, words.size() - n)};
    }
    return std::nullopt;
}

std::optional<Area> Area::home(std::optional<std::string_view> region) {
    // Without a region, or for a code not in the list, there is no home.
    if (!region) return std::nullopt;
    for (const auto& [code, name] : homes)
        if (code == *region) return lookUp(name);
    return std::nullopt;
}

}  // namespace velmoran

#pragma once
// The built-in gazetteer: 211 named areas (cities, districts and
// neighbourhoods), each with a centre and a reach, which tell the place
// readers whether some words name an area and give map searches a centre.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VelmoranKit/Find/MapRecords.hpp"

namespace velmoran {

struct Area {
    std::vector<std::string> names;  // lower case, the first is the main name
    Coordinate middle;
    double reach = 0;  // metres

    friend bool operator==(const Area&, const Area&) = default;

    struct Split;

    // The table, in table order; parsed once.
    static const std::vector<Area>& all();
    // The area a few words name ("Gangnam", "강남역"), or nothing.
    static std::optional<Area> named(std::string_view words);
    // An area named at the edge of a request, and the rest of the request.
    static std::optional<Split> split(std::string_view text);
    // The area that stands for a country (a region code such as "KR").
    static std::optional<Area> home(std::optional<std::string_view> region);

    // The table as text, one "names | latitude longitude | reach km" a line.
    static std::string_view table();
    // Parses a table text; lines that do not read are skipped.
    static std::vector<Area> parse(std::string_view table);
};

struct Area::Split {
    Area area;
    std::string rest;
};

}  // namespace velmoran

#pragma once
// What map operations exchange: a point on Earth, the question put to a map
// search, and the two ways a map search can fail.
#include <cstddef>
#include <exception>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace velmoran {

struct Coordinate {
    double latitude = 0;
    double longitude = 0;

    Coordinate() = default;
    Coordinate(double latitude, double longitude) : latitude(latitude), longitude(longitude) {}

    // The great-circle distance in metres (haversine on a sphere of radius
    // 6,371 km); never fails, antipodes included.
    double distance(const Coordinate& to) const;

    // A latitude or longitude as an item's id writes it: the shortest
    // decimal that reads back as the same value, "40.0" for a whole number.
    static std::string idText(double value);

    friend bool operator==(const Coordinate&, const Coordinate&) = default;
};

void to_json(nlohmann::json& json, const Coordinate& coordinate);
// Throws nlohmann::json::exception when a key is missing or not a number.
void from_json(const nlohmann::json& json, Coordinate& coordinate);

struct MapQuery {
    enum class Kind { places, anything };

    std::string words;
    Kind kind = Kind::places;
    std::optional<Coordinate> near;
    double radius = 0;  // metres: half the side of the square searched around `near`

    MapQuery() = default;
    MapQuery(std::string words, std::optional<Coordinate> near, double radius, Kind kind)
        : words(std::move(words)), kind(kind), near(near), radius(radius) {}

    friend bool operator==(const MapQuery&, const MapQuery&) = default;
};

// A map search that failed: asked too often, or not reached at all.
struct MapTrouble : std::exception {
    enum class Case { busy, unreachable };
    Case kind = Case::unreachable;

    explicit MapTrouble(Case kind) : kind(kind) {}
    const char* what() const noexcept override {
        return kind == Case::busy ? "the map service is asked too often" : "the map service was not reached";
    }
    friend bool operator==(const MapTrouble& a, const MapTrouble& b) { return a.kind == b.kind; }
};

}  // namespace velmoran

template <>
struct std::hash<velmoran::Coordinate> {
    std::size_t operator()(const velmoran::Coordinate& c) const noexcept;
};

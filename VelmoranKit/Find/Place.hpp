#pragma once
// A place the user can be pointed to: a saved place, a contact's address, an
// event's location, a map result or where the user is now.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "VelmoranKit/Find/MapRecords.hpp"

namespace velmoran {

struct Place {
    enum class Origin { saved, contact, event, maps, here };

    std::string name;
    std::string address;  // one line, as the source gave it
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<std::string> phone;
    std::optional<std::string> url;
    std::optional<std::string> country;
    Origin origin = Origin::saved;

    Place() = default;
    Place(std::string name, std::string address, std::optional<double> latitude = std::nullopt,
          std::optional<double> longitude = std::nullopt, std::optional<std::string> phone = std::nullopt,
          std::optional<std::string> url = std::nullopt, std::optional<std::string> country = std::nullopt,
          Origin origin = Origin::saved)
        : name(std::move(name)),
          address(std::move(address)),
          latitude(latitude),
          longitude(longitude),
          phone(std::move(phone)),
          url(std::move(url)),
          country(std::move(country)),
          origin(origin) {}

    // Only a place with both coordinates is on the map.
    bool isOnMap() const { return latitude && longitude; }
    std::optional<Coordinate> coordinate() const {
        if (!isOnMap()) return std::nullopt;
        return Coordinate(*latitude, *longitude);
    }

    friend bool operator==(const Place&, const Place&) = default;
};

std::string_view rawValue(Place::Origin origin);
std::optional<Place::Origin> fromOriginRaw(std::string_view raw);

// Absent optionals are left out; decoding needs "name", "address" and a
// known "origin", and throws nlohmann::json::exception otherwise.
void to_json(nlohmann::json& json, const Place& place);
void from_json(const nlohmann::json& json, Place& place);

}  // namespace velmoran

template <>
struct std::hash<velmoran::Place> {
    std::size_t operator()(const velmoran::Place& place) const noexcept;
};

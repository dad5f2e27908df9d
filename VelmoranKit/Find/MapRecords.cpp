#include "VelmoranKit/Find/MapRecords.hpp"

#include "Platform/Foundation/PosixDecimal.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

#include "Platform/Foundation/Json.hpp"

namespace velmoran {

std::string Coordinate::idText(double value) {
    std::string text = platform::shortestDecimal(value);
    if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

double Coordinate::distance(const Coordinate& to) const {
    constexpr double radians = 0.017453292519943295;
    constexpr double diameter = 12742000.0;
    const double phi1 = latitude * radians;
    const double phi2 = to.latitude * radians;
    const double a = std::sin((phi1 - phi2) / 2);
    const double b = std::sin((longitude * radians - to.longitude * radians) / 2);
    const double h = a * a + std::cos(phi1) * std::cos(phi2) * b * b;
    // Rounding can push h a hair past 1 for antipodes; asin must not see it.
    return diameter * std::asin(std::min(std::sqrt(h), 1.0));
}

void to_json(nlohmann::json& json, const Coordinate& coordinate) {
    json = nlohmann::json{{"latitude", coordinate.latitude}, {"longitude", coordinate.longitude}};
}

namespace {
double number(const nlohmann::json& json, const char* key) {
    const auto& value = json.at(key);
    if (!value.is_number())
        throw nlohmann::json::type_error::create(302, std::string(key) + " is not a number", &value);
    return value.get<double>();
}
}  // namespace

void from_json(const nlohmann::json& json, Coordinate& coordinate) {
    coordinate = Coordinate(number(json, "latitude"), number(json, "longitude"));
}

}  // namespace velmoran

std::size_t std::hash<velmoran::Coordinate>::operator()(const velmoran::Coordinate& c) const noexcept {
    const std::size_t a = std::hash<double>{}(c.latitude);
    return a ^ (std::hash<double>{}(c.longitude) + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
}

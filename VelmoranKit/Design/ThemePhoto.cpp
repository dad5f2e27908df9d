#include "VelmoranKit/Design/ThemePhoto.hpp"

#include <algorithm>

#include "Platform/Foundation/Json.hpp"

namespace velmoran {

namespace {

// A required number: an integer or a double, nothing else (a text that holds
// digits is as wrong as a missing key).
double number(const nlohmann::json& json, const char* key) {
    const auto& value = json.at(key);
    if (!value.is_number()) throw nlohmann::json::type_error::create(302, std::string(key) + " is not a number", &json);
    return value.get<double>();
}

std::string text(const nlohmann::json& json, const char* key) { return json.at(key).get<std::string>(); }

}  // namespace

double ThemePhoto::Dim::operator()(platform::ui::ColorScheme scheme) const {
    return scheme == platform::ui::ColorScheme::dark ? std::min(light + 0.25, 0.85) : light;
}

void to_json(nlohmann::json& json, const ThemePhoto::Stats& stats) {
    json = nlohmann::json{{"mean", stats.mean},       {"barMean", stats.barMean}, {"dark", stats.dark},
                          {"bright", stats.bright},   {"barDark", stats.barDark}, {"barBright", stats.barBright}};
}

void from_json(const nlohmann::json& json, ThemePhoto::Stats& stats) {
    if (!json.is_object()) throw nlohmann::json::type_error::create(302, "stats is not an object", &json);
    ThemePhoto::Stats read;
    read.mean = json.at("mean").get<ThemeColor>();
    read.barMean = json.at("barMean").get<ThemeColor>();
    read.dark = number(json, "dark");
    read.bright = number(json, "bright");
    read.barDark = number(json, "barDark");
    read.barBright = number(json, "barBright");
    stats = read;
}

void to_json(nlohmann::json& json, const ThemePhoto& photo) {
    json = nlohmann::json{{"file", photo.file}, {"source", photo.source}, {"blur", photo.blur},
                          {"dim", double(photo.dim)},   {"stats", photo.stats}};
}

void from_json(const nlohmann::json& json, ThemePhoto& photo) {
    if (!json.is_object()) throw nlohmann::json::type_error::create(302, "a photo is not an object", &json);
    ThemePhoto read;
    read.file = text(json, "file");
    read.source = text(json, "source");
    read.blur = number(json, "blur");
    read.dim = number(json, "dim");
    read.stats = json.at("stats").get<ThemePhoto::Stats>();
    photo = read;
}

}  // namespace velmoran

#include "VelmoranKit/Design/ThemePhoto.hpp"

#include <nlohmann/json.hpp>

namespace velmoran {

void to_json(nlohmann::json& json, const ThemePhoto& photo) {
    json = nlohmann::json{{"file", photo.file}, {"glow", nullptr}};
    if (photo.glow) json["glow"] = std::string(rawValue(*photo.glow));
}

void from_json(const nlohmann::json& json, ThemePhoto& photo) {
    photo.file = json.at("file").get<std::string>();
    photo.glow.reset();
    if (auto it = json.find("glow"); it != json.end() && it->is_string()) {
        photo.glow = fromLightPaletteRaw(it->get_ref<const std::string&>());
    }
}

}  // namespace velmoran

#include "VelmoranKit/Design/ThemePhotoFile.hpp"

#include "Platform/Foundation/AppGroup.hpp"

namespace velmoran::ThemePhotoFile {

std::optional<std::filesystem::path> directory() {
    const auto container = AppGroup::container();
    if (!container) return std::nullopt;
    return *container / "Themes";
}

std::optional<std::filesystem::path> url(std::string_view name, const std::optional<std::filesystem::path>& folder) {
    if (!folder) return std::nullopt;
    const bool ours = name.size() > 10 && name.starts_with("photo-") && name.ends_with(".jpg") &&
                      name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
    if (!ours) return std::nullopt;
    return *folder / std::string(name);
}

}  // namespace velmoran::ThemePhotoFile

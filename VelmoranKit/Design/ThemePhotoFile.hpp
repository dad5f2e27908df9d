#pragma once
// Where the photo theme's pictures live: the "Themes" folder of the shared
// container, holding only the photo maker's own "photo-…jpg" files.
#include <filesystem>
#include <optional>
#include <string_view>

namespace velmoran::ThemePhotoFile {

// The folder; nothing without a shared container. Not created here.
std::optional<std::filesystem::path> directory();
// A stored name inside the folder. Names come from the settings, so only
// one path component that begins "photo-" and ends ".jpg" is accepted:
// anything else ("../x", "a/b", "") gives nothing, as a missing folder does.
std::optional<std::filesystem::path> url(std::string_view name, const std::optional<std::filesystem::path>& folder);

}  // namespace velmoran::ThemePhotoFile

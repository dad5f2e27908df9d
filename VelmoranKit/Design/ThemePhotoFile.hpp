#pragma once
// Where the photo theme's pictures live: the "Themes" folder of the shared
// container, holding only the photo maker's own "photo-…jpg" files.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "Platform/UI/Bitmap.hpp"

namespace velmoran::ThemePhotoFile {

// The folder; nothing without a shared container. Not created here.
std::optional<std::filesystem::path> directory();
// A stored name inside the folder. Names come from the settings, so only
// one path component that begins "photo-" and ends ".jpg" is accepted:
// anything else ("../x", "a/b", "") gives nothing, as a missing folder does.
std::optional<std::filesystem::path> url(std::string_view name, const std::optional<std::filesystem::path>& folder);

// Bytes of a decoded picture of that size, at 4 bytes a pixel.
std::int64_t cost(std::int64_t width, std::int64_t height);

// The picture at `path` decoded upright with its longer side at most
// `maxPixel`; never at full size when a reduced scale will do, and nothing
// when the file is missing, not a picture, or too large to decode within
// the decoder's budget.
std::shared_ptr<const platform::ui::Bitmap> load(const std::filesystem::path& path, int maxPixel);

struct PixelSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const PixelSize&, const PixelSize&) = default;
};
// The stored pixel size from the file's header alone (orientation not
// applied); nothing for a file that is not a picture.
std::optional<PixelSize> size(const std::filesystem::path& path);

}  // namespace velmoran::ThemePhotoFile

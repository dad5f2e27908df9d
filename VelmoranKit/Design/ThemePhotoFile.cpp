#include "VelmoranKit/Design/ThemePhotoFile.hpp"

#include <fstream>
#include <string>

#include "Platform/Foundation/AppGroup.hpp"
#include "Platform/Foundation/AtomicFile.hpp"
#include "VelmoranKit/Records/ClipPictures.hpp"

namespace velmoran::ThemePhotoFile {

namespace {

// Enough for any JPEG's markers before its frame header, EXIF thumbnail included.
constexpr std::size_t headerBytes = 1 << 20;

}  // namespace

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

std::int64_t cost(std::int64_t width, std::int64_t height) { return width * height * 4; }

std::shared_ptr<const platform::ui::Bitmap> load(const std::filesystem::path& path, int maxPixel) {
    std::error_code error;
    const auto bytes = std::filesystem::file_size(path, error);
    if (maxPixel < 1 || error || bytes > ClipPictures::maxBytes) return nullptr;
    const auto contents = platform::AtomicFile::read(path);
    if (contents.status != platform::AtomicFile::ReadResult::Status::ok) return nullptr;
    const auto header = ClipPictures::header(contents.bytes);
    if (!header) return nullptr;
    auto decoded = ClipPictures::decodeNear(contents.bytes, maxPixel);
    if (!decoded) return nullptr;
    auto upright = ClipPictures::drawn(*decoded, maxPixel, header->orientation);
    if (!upright) return nullptr;
    auto bitmap = std::make_shared<platform::ui::Bitmap>();
    bitmap->width = upright->width;
    bitmap->height = upright->height;
    bitmap->rgbx = std::move(upright->rgba);
    return bitmap;
}

std::optional<PixelSize> size(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes(headerBytes, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    const auto header = ClipPictures::header(bytes);
    if (!header) return std::nullopt;
    return PixelSize{header->width, header->height};
}

}  // namespace velmoran::ThemePhotoFile

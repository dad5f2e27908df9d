#pragma once
// Copied pictures made into what the clipboard history keeps: decoded within
// a fixed pixel budget (large JPEG and PNG pictures at a reduced scale),
// kept as the copied bytes of an animated GIF or re-encoded as PNG or JPEG,
// drawn upright and smaller where needed, with a thumbnail and the digests
// the store recognises a picture copied again by. Sizes are checked against
// the budget from the header before any pixel is allocated, and a decoder's
// error ends the preparation with nothing, never the process.
//
// This build reads "public.png", "public.jpeg" and "com.compuserve.gif".
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VelmoranKit/Records/ClipItem.hpp"

namespace velmoran {

// A decoded picture: 8-bit RGBA rows, alpha premultiplied; `alpha` says
// whether it has transparency at all.
struct PictureImage {
    int width = 0;
    int height = 0;
    bool alpha = false;
    std::vector<std::uint8_t> rgba;
};

struct PreparedPicture {
    std::string kept;
    std::string thumbnail;
    ClipPicture picture;
};

namespace ClipPictures {

inline constexpr int longest = 2048;
inline constexpr int thumbnailLongest = 300;
inline constexpr std::size_t maxBytes = 41943040;
inline constexpr std::size_t maxMovingBytes = 6291456;
inline constexpr std::size_t peak = 50331648;
// The most pixels any picture is decoded into.
inline constexpr long long pixelBudget = 7'000'000;
inline constexpr std::string_view png = "public.png";
inline constexpr std::string_view jpeg = "public.jpeg";
inline constexpr std::string_view gif = "com.compuserve.gif";

// The given types this build decodes, in their order.
std::vector<std::string> readable(const std::vector<std::string>& types);
// What is kept of a copy that came under the pasteboard type `type` (the
// decoder's hint): nothing for empty bytes or more than `maxBytes`, else what
// `make` gives.
std::optional<PreparedPicture> prepare(std::string_view bytes, std::string_view type);
// The preparation itself: decoded within the budget, kept or re-encoded, with
// its thumbnail and digests; nothing when any step fails.
std::optional<PreparedPicture> make(std::string_view bytes, std::string_view type);
// Upright for the EXIF orientation (1 to 8) and no longer than `longest`
// on either side; never larger.
std::optional<PictureImage> drawn(const PictureImage& image, int longest, int turn);
// PNG, or JPEG with the quality (0 to 1) and the orientation tag unless 1.
std::optional<std::string> encode(const PictureImage& image, std::string_view type, double quality, int turn);
std::optional<PictureImage> thumbnail(const std::filesystem::path& file);

// What a picture's header says, with no pixel decoded: its type, stored size
// and EXIF orientation (1 when absent or unreadable).
struct PictureHeader {
    std::string type;
    int width = 0;
    int height = 0;
    int orientation = 1;
};
std::optional<PictureHeader> header(std::string_view bytes);
// The picture decoded as small as its format allows while its longer side
// stays at least `longest` (a JPEG at a half, a quarter or an eighth; other
// formats only whole; 0 asks for the whole picture), as stored (not turned
// upright). Nothing when even that would exceed the pixel budget, or when
// the picture is damaged (cut short or corrupt) rather than showing it half grey.
std::optional<PictureImage> decodeNear(std::string_view bytes, int longest);
// SHA-256 as 64 lower-case hex digits.
std::string digest(std::string_view bytes);

}  // namespace ClipPictures

}  // namespace velmoran

#pragma once
// Turns a picked photo into the photo theme's files: cropped to the
// keyboard's backdrop size, blurred, measured for the photo palette, encoded
// as JPEG under a size budget and written into the themes folder, where only
// the newest pair of files is kept. Everything runs on the calling thread and
// keeps no state; every failure is an absent result and leaves the files of
// the previous record in place.
#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "VelmoranKit/Design/ThemePhoto.hpp"
#include "VelmoranKit/Records/ClipPictures.hpp"

namespace velmoran::ThemePhotoMaker {

inline constexpr int width = 880;
inline constexpr int height = 568;
inline constexpr std::size_t budget = 300000;
inline constexpr double radius = 24.0;
// JPEG qualities tried in turn until one fits the budget; the last is the floor.
inline constexpr std::array<double, 6> qualities{0.86, 0.78, 0.7, 0.6, 0.5, 0.4};

// The images here are opaque: the fourth byte of each pixel is ignored.
using Image = PictureImage;
// Encodes an image as JPEG at a quality; nothing when it fails.
using Encoder = std::function<std::optional<std::string>(const Image&, double quality)>;
std::optional<std::string> jpeg(const Image& image, double quality);

struct Made {
    std::string jpeg;
    ThemePhoto::Stats stats;
};

// The longer side asked of the decoder for a picture stored as width ×
// height with an EXIF orientation: 5 % more than covering the backdrop
// needs, never more than stored, never less than the backdrop's width.
int thumbnailSide(int storedWidth, int storedHeight, int orientation);
// The picked file's bytes, upright, scaled to fill and cut to width × height.
std::optional<Image> crop(std::string_view data);
// Scaled to fill a new image of that size, centred, the overflow cut equally.
std::optional<Image> draw(const Image& image, int toWidth, int toHeight);
// A Gaussian blur of `sigma` pixels, the edge pixels extended outward.
Image blurred(const Image& image, double sigma);
// Blurred by `blur` × radius (not at all up to 0.01), then encoded and
// measured; the statistics are the shown image's.
std::optional<Made> make(const Image& image, double blur, const Encoder& encoder = jpeg);
std::optional<std::string> encode(const Image& image, const Encoder& encoder = jpeg);
std::optional<ThemePhoto::Stats> measure(const Image& image);

// The whole road for a newly picked photo: the source and blurred files are
// written under one new millisecond stamp, then every other photo file goes.
std::optional<ThemePhoto> save(std::string_view data, double blur, double dim,
                               const std::optional<std::filesystem::path>& folder);
// A new blur of an existing photo from its kept source; the source and dim stay.
std::optional<ThemePhoto> reblur(const ThemePhoto& photo, double blur,
                                 const std::optional<std::filesystem::path>& folder);
// Removes every "photo-" file of the folder not named in `names`.
void tidy(const std::optional<std::filesystem::path>& folder, const std::set<std::string>& names);

}  // namespace velmoran::ThemePhotoMaker

// The photo maker on a camera-sized picture, step by step, and the palettes
// derived from a photo's statistics.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "VelmoranKit/Design/KeyboardPalette.hpp"
#include "VelmoranKit/Design/ThemePhotoMaker.hpp"

namespace {

using namespace velmoran;
namespace fs = std::filesystem;

// Builds a 4000 by 3000 RGBA picture with four bytes per pixel, 48,000,000 bytes, sizing it in
// std::size_t. Red swings with a sine of x around 128 by 100, so it stays within 28 to 228. Green
// ramps with y from 0 toward 255. Blue is the low byte of x XOR y, and alpha is fully opaque.
ThemePhotoMaker::Image camera() {
    ThemePhotoMaker::Image image;
    image.width = 4000;
    image.height = 3000;
    image.rgba.resize(static_cast<std::size_t>(image.width) * image.height * 4);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            std::uint8_t* p = image.rgba.data() + (static_cast<std::size_t>(y) * image.width + x) * 4;
            p[0] = static_cast<std::uint8_t>(128 + 100 * std::sin(x / 97.0));
            p[1] = static_cast<std::uint8_t>(y * 255 / image.height);
            p[2] = static_cast<std::uint8_t>((x ^ y) & 0xFF);
            p[3] = 255;
        }
    }
    return image;
}

// The encoded picture is built on the first call and kept in a function-local static; later calls
// return the same string.
const std::string& cameraJPEG() {
    static const std::string data = *ClipPictures::encode(camera(), ClipPictures::jpeg, 0.92, 1);
    return data;
}

void BM_SaveAtFullBlur(benchmark::State& state) {
    // The process id in the folder name keeps two runs at once from sharing a folder.
    const fs::path folder = fs::temp_directory_path() / ("velmoran-bench-themes-" + std::to_string(::getpid()));
    for (auto _ : state) benchmark::DoNotOptimize(ThemePhotoMaker::save(cameraJPEG(), 1, 0.2, folder));
    fs::remove_all(folder);
}
BENCHMARK(BM_SaveAtFullBlur)->Unit(benchmark::kMillisecond);

void BM_Crop(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ThemePhotoMaker::crop(cameraJPEG()));
}
BENCHMARK(BM_Crop)->Unit(benchmark::kMillisecond);

void BM_BlurAtFull(benchmark::State& state) {
    // The crop is done once outside the loop, so only the blur is timed.
    const auto image = *ThemePhotoMaker::crop(cameraJPEG());
    for (auto _ : state) benchmark::DoNotOptimize(ThemePhotoMaker::blurred(image, ThemePhotoMaker::radius));
}
BENCHMARK(BM_BlurAtFull)->Unit(benchmark::kMillisecond);

void BM_EncodeLadder(benchmark::State& state) {
    // As with the blur, the crop is done before timing, so only encode is measured.
    const auto image = *ThemePhotoMaker::crop(cameraJPEG());
    for (auto _ : state) benchmark::DoNotOptimize(ThemePhotoMaker::encode(image));
}
BENCHMARK(BM_EncodeLadder)->Unit(benchmark::kMillisecond);

void BM_Measure(benchmark::State& state) {
    const auto image = *ThemePhotoMaker::crop(cameraJPEG());
    for (auto _ : state) benchmark::DoNotOptimize(ThemePhotoMaker::measure(image));
}
BENCHMARK(BM_Measure)->Unit(benchmark::kMicrosecond);

void BM_PhotoPalettes(benchmark::State& state) {
    // The statistics are measured once from the cropped photo. Each iteration then derives both
    // the light and the dark palette from them.
    const auto stats = *ThemePhotoMaker::measure(*ThemePhotoMaker::crop(cameraJPEG()));
    const ThemePhoto photo{"photo-1.jpg", "photo-source-1.jpg", 1, 0.2, stats};
    for (auto _ : state) {
        benchmark::DoNotOptimize(KeyboardPalette::photo(photo, platform::ui::ColorScheme::light));
        benchmark::DoNotOptimize(KeyboardPalette::photo(photo, platform::ui::ColorScheme::dark));
    }
}
BENCHMARK(BM_PhotoPalettes)->Unit(benchmark::kMicrosecond);

}  // namespace

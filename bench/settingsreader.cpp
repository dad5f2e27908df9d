// Reading the keyboard settings from a synthetic phone screenshot.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "VelmoranKit/Keyboard/IPhoneKeyboardReader.hpp"

namespace {

using namespace velmoran;

// Synthetic screenshot: an RGBA pixel buffer, text boxes as if recognized from it, and the box of
// the first row.
struct Shot {
    PicturePixels pixels;
    std::vector<PictureText> texts;
    platform::Rect first;

    // Paints the half-open rectangle [x0,x1)×[y0,y1) with an opaque color, clipped to the image;
    // pixel (x,y) starts at byte (y·width+x)·4.
    void fill(int x0, int y0, int x1, int y1, int r, int g, int b) {
        for (int y = std::max(y0, 0); y < std::min(y1, pixels.height); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, pixels.width); ++x) {
                auto* p = &pixels.bytes[(static_cast<std::size_t>(y) * pixels.width + x) * 4];
                p[0] = std::uint8_t(r), p[1] = std::uint8_t(g), p[2] = std::uint8_t(b), p[3] = 255;
            }
    }
    // Paints each pixel whose center lies within radius of (cx,cy), one pixel at a time through
    // fill, which drops any pixel off the image.
    void disc(double cx, double cy, double radius, int r, int g, int b) {
        for (int y = int(cy - radius); y <= int(cy + radius); ++y)
            for (int x = int(cx - radius); x <= int(cx + radius); ++x)
                if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= radius) fill(x, y, x + 1, y + 1, r, g, b);
    }

    Shot() {
        pixels.width = 1170;
        pixels.height = 2532;
        // Every byte set to 255 makes the image opaque white.
        pixels.bytes.assign(static_cast<std::size_t>(pixels.width) * pixels.height * 4, 255);
        const std::vector<std::string> titles{"Keyboards", "Text Replacement", "Auto-Capitalization",
                                              "Auto-Correction", "Predictive", "Character Preview"};
        // 40 rows, 60 pixels apart from y = 80, cycle through the six titles; each box is 20
        // pixels wide per character and 40 tall, with a dark bar 24 pixels tall drawn inside it.
        for (int i = 0; i < 40; ++i) {
            const double y = 80 + i * 60;
            const std::string& title = titles[static_cast<std::size_t>(i) % titles.size()];
            const platform::Rect box{{96, y - 20}, {20.0 * double(title.size()), 40}};
            fill(96, int(y - 12), int(box.maxX()), int(y + 12), 20, 20, 20);
            texts.push_back({{title}, box});
            if (i == 0) first = box;
            // Rows whose index mod 6 is 2 to 5, the four titles listed as rows in the table, get a
            // green pill spanning x 976 to 1084: a bar plus end discs of radius 24, with a white
            // disc of radius 20 at the right end.
            if (i % 6 >= 2) {
                fill(1000, int(y - 24), 1060, int(y + 24), 52, 199, 89);
                disc(1000, y, 24, 52, 199, 89);
                disc(1060, y, 24, 52, 199, 89);
                disc(1060, y, 20, 255, 255, 255);
            }
        }
    }
};

// English-only word table: its four rows use the titles drawn above, and Keyboards and Text
// Replacement sit under others.
const char* table = R"({"en": {"rows": {"autoCapitalization": ["Auto-Capitalization"],
  "autoCorrection": ["Auto-Correction"], "predictiveText": ["Predictive"],
  "characterPreview": ["Character Preview"]}, "others": ["Keyboards", "Text Replacement"],
  "feedback": {"page": ["Keyboard Feedback"], "sound": ["Sound"]}}})";

void ReaderRead(benchmark::State& state) {
    const Shot shot;
    const IPhoneKeyboardReader reader(IPhoneKeyboardWords::all(table), {"Allow Full Access"});
    for (auto _ : state) benchmark::DoNotOptimize(reader.read(shot.texts, shot.pixels));
}
BENCHMARK(ReaderRead);

void SwitchFind(benchmark::State& state) {
    const Shot shot;
    // texts[2] is the first Auto-Capitalization row, at y = 200, which has a switch drawn; its box
    // is 40 pixels tall.
    const auto& line = shot.texts[2].box;
    for (auto _ : state) benchmark::DoNotOptimize(SwitchFinder::find(line, line.height(), shot.pixels));
}
BENCHMARK(SwitchFind);

}  // namespace

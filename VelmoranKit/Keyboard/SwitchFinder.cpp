/*
 * Finds a toggle switch drawn beside a line of text in a picture and judges it off, on or colored.
 * PicturePixels decodes a PNG or JPEG into RGBA bytes and sums up any rectangle as a median color
 * plus a spread. find runs search on both sides of the text box at two gaps. search flood-fills
 * pixels that stand out from the sampled background into blobs, and state accepts a blob only if
 * its shape, corners, knob and track fit a switch. Every coordinate goes through truncated or
 * rounded before it is used as an index.
 */
#include "VelmoranKit/Keyboard/SwitchFinder.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "VelmoranKit/Records/ClipPictures.hpp"

namespace velmoran {

namespace {

// Coordinates far outside any picture are clamped here before they become
// integers; a value that is not finite never does.
constexpr double far = 1e9;

std::optional<long> truncated(double v) {
    if (!std::isfinite(v)) return std::nullopt;
    return static_cast<long>(std::clamp(v, -far, far));
}

// Unlike truncated, this rounds to the nearest integer, so a rectangle edge at 3.6 lands on column
// 4.
std::optional<long> rounded(double v) {
    if (!std::isfinite(v)) return std::nullopt;
    return static_cast<long>(std::round(std::clamp(v, -far, far)));
}

int smallest(PicturePixels::RGB c) { return std::min({c.r, c.g, c.b}); }
int largest(PicturePixels::RGB c) { return std::max({c.r, c.g, c.b}); }

}  // namespace

// Max minus min over max, with black giving 0: for (200, 100, 50), (200 − 50) / 200 = 0.75.
double PicturePixels::RGB::saturation() const {
    const int most = largest(*this);
    if (most == 0) return 0;
    return static_cast<double>(most - smallest(*this)) / most;
}

// Hue in degrees from 0 up to 360, measured from whichever channel is largest; any grey gives 0.
// For (0, 200, 100), green is largest, so (100 − 0) / 200 + 2 = 2.5, which is 150°.
double PicturePixels::RGB::hue() const {
    const int most = largest(*this);
    const int d = most - smallest(*this);
    if (d == 0) return 0;
    double h = 0;
    if (r == most) h = static_cast<double>(g - b) / d;
    else if (g == most) h = static_cast<double>(b - r) / d + 2;
    else h = static_cast<double>(r - g) / d + 4;
    if (h < 0) h += 6;
    return h * 60;
}

// Divides each channel by the matching channel of k, scaled to 255 and capped there: channel 100
// under 200 gives 127. A zero channel of k counts as 1.
PicturePixels::RGB PicturePixels::RGB::under(RGB k) const {
    auto channel = [](int c, int k) { return std::min(c * 255 / std::max(k, 1), 255); };
    return {channel(r, k.r), channel(g, k.g), channel(b, k.b)};
}

// Each channel's median is taken on its own, so the result need not be one of the input colors.
// For an even count nth_element picks the upper middle value. The values buffer is reused for all
// three channels.
std::optional<PicturePixels::RGB> PicturePixels::RGB::middle(const std::vector<RGB>& colors) {
    if (colors.empty()) return std::nullopt;
    std::vector<int> values(colors.size());
    auto median = [&](int RGB::*channel) {
        for (std::size_t i = 0; i < colors.size(); ++i) values[i] = colors[i].*channel;
        const auto at = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
        std::nth_element(values.begin(), at, values.end());
        return *at;
    };
    return RGB{median(&RGB::r), median(&RGB::g), median(&RGB::b)};
}

// The largest difference in any one channel; alpha is ignored.
int colorDifference(PicturePixels::RGB a, PicturePixels::RGB b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// Rejects other formats, empty sizes and anything over mostPixels using the header alone, before
// decoding. After decoding it checks that the buffer holds exactly four bytes per pixel.
std::optional<PicturePixels> PicturePixels::from(std::string_view encoded) {
    const auto header = ClipPictures::header(encoded);
    if (!header || (header->type != ClipPictures::png && header->type != ClipPictures::jpeg)) return std::nullopt;
    if (header->width <= 0 || header->height <= 0 ||
        static_cast<long long>(header->width) * header->height > mostPixels) {
        return std::nullopt;
    }
    auto image = ClipPictures::decodeNear(encoded, 0);
    if (!image || image->width <= 0 || image->height <= 0 ||
        image->rgba.size() != static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height) * 4) {
        return std::nullopt;
    }
    return PicturePixels{image->width, image->height, std::move(image->rgba)};
}

// No bounds check: callers must pass 0 ≤ x < width and 0 ≤ y < height.
PicturePixels::RGB PicturePixels::at(long x, long y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    return {bytes[i], bytes[i + 1], bytes[i + 2]};
}

// The rectangle is rounded to whole pixels and clipped to the picture, but it always keeps at
// least one column and one row. It yields none only when it lies wholly outside the picture or an
// edge is not finite.
std::optional<PicturePixels::Patch> PicturePixels::patch(const platform::Rect& rect) const {
    const auto x0 = rounded(rect.minX()), x1 = rounded(rect.maxX());
    const auto y0 = rounded(rect.minY()), y1 = rounded(rect.maxY());
    if (!x0 || !x1 || !y0 || !y1) return std::nullopt;
    const long left = std::max(*x0, 0L);
    const long right = std::min<long>(width, std::max(*x1, left + 1));
    const long top = std::max(*y0, 0L);
    const long bottom = std::min<long>(height, std::max(*y1, top + 1));
    if (left >= right || top >= bottom) return std::nullopt;
    std::vector<RGB> colors;
    colors.reserve(static_cast<std::size_t>((right - left) * (bottom - top)));
    for (long y = top; y < bottom; ++y)
        for (long x = left; x < right; ++x) colors.push_back(at(x, y));
    // Cannot be empty here, because left < right and top < bottom.
    const RGB color = *RGB::middle(colors);
    std::vector<int> differences(colors.size());
    for (std::size_t i = 0; i < colors.size(); ++i) differences[i] = colorDifference(colors[i], color);
    // The spread is the 90th-percentile difference from the median: with 10 pixels, index 9 is the
    // largest; with 1 pixel, index 0.
    const auto at90 = differences.begin() + static_cast<std::ptrdiff_t>(differences.size() * 9 / 10);
    std::nth_element(differences.begin(), at90, differences.end());
    return Patch{color, *at90};
}

namespace SwitchFinder {

namespace {

// The text line's box and its height f; every distance in the search is scaled by f.
struct Line {
    platform::Rect box;
    double f;
};

// Here right means the switch lies to the right of the text, and grain is the threshold the blob
// was found with.
std::optional<State> state(const platform::Rect& blob, const PicturePixels& pixels, PicturePixels::RGB ground,
                           int grain, bool right) {
    const double w = blob.width(), h = blob.height();
    // A blob shorter than 8 pixels, or with a width-to-height ratio outside 1.5 to 2.6, is not
    // taken as a switch.
    if (h < 8 || w / h < 1.5 || w / h > 2.6) return std::nullopt;
    auto zone = [&](double a, double b) {
        return platform::Rect{{blob.minX() + a * w, blob.midY() - 0.34 * h}, {(b - a) * w, 0.68 * h}};
    };
    // Samples two bands near the ends, each covering the middle 68% of the blob's height, where
    // knob and track show.
    const auto leftPatch = pixels.patch(zone(0.13, 0.28));
    const auto rightPatch = pixels.patch(zone(0.72, 0.87));
    if (!leftPatch || !rightPatch) return std::nullopt;
    const double d = 0.06 * h;
    // The corners, inset by 6% of the height, must match the background, because a rounded switch
    // leaves its bounding-box corners unpainted.
    const std::array<platform::Point, 4> corners{{{blob.minX() + d, blob.minY() + d},
                                                  {blob.maxX() - d, blob.minY() + d},
                                                  {blob.minX() + d, blob.maxY() - d},
                                                  {blob.maxX() - d, blob.maxY() - d}}};
    const int cornerLimit = std::max(40, 2 * grain);
    for (const auto& p : corners) {
        const auto x = truncated(p.x), y = truncated(p.y);
        if (!x || !y) return std::nullopt;
        const long cx = std::clamp(*x, 0L, static_cast<long>(pixels.width) - 1);
        const long cy = std::clamp(*y, 0L, static_cast<long>(pixels.height) - 1);
        if (colorDifference(pixels.at(cx, cy), ground) >= cornerLimit) return std::nullopt;
    }
    // The knob is the end whose darkest channel is lighter.
    const bool knobRight = smallest(leftPatch->color) < smallest(rightPatch->color);
    const auto& knob = knobRight ? *rightPatch : *leftPatch;
    const auto& track = knobRight ? *leftPatch : *rightPatch;
    // The knob must be nearly grey, bright and even, and clearly lighter than the track.
    if (!(smallest(track.color) + 14 < smallest(knob.color)) || !(knob.color.saturation() < 0.35) ||
        !(largest(knob.color) > 90) || !(knob.spread < std::max(30, 2 * grain))) {
        return std::nullopt;
    }
    // Measures the track's color against the knob, so a tinted picture still reads a grey track as
    // grey.
    const auto t = track.color.under(knob.color);
    // near is true when the knob sits on the side facing the text: the left end for a switch right
    // of the text.
    const bool near = knobRight != right;
    // A grey track counts as off only when the knob is near the text, and a saturated one counts
    // as on or colored only when it is far from it. Any other mix is rejected.
    if (t.saturation() < 0.16) return near ? std::optional<State>(State::off) : std::nullopt;
    if (t.saturation() > 0.4 && largest(t) > 70 && !near) {
        return t.hue() >= 95 && t.hue() <= 175 ? State::on : State::colored;
    }
    return std::nullopt;
}

std::optional<Found> search(const Line& line, const PicturePixels& pixels, bool right, double gap) {
    const platform::Rect& B = line.box;
    const double f = line.f;
    // The start column lies gap × f beyond the text box, on the side being searched.
    const auto s = truncated(right ? B.maxX() + gap * f : B.minX() - gap * f);
    if (!s) return std::nullopt;
    // At least 9 columns must remain between the start column and the picture edge.
    if (right ? pixels.width - *s < 9 : *s < 9) return std::nullopt;
    const double pw = 0.8 * gap * f;
    // The background is sampled just past the start column, in a strip 0.8 × gap × f wide and 0.2
    // × f tall centred on the line.
    const platform::Rect groundRect{{right ? static_cast<double>(*s) : static_cast<double>(*s) - pw, B.midY() - 0.1 * f},
                                    {pw, 0.2 * f}};
    const auto ground = pixels.patch(groundRect);
    if (!ground) return std::nullopt;
    std::vector<int> thresholds;
    // With spread 3, 2 × 3 < 10 gives thresholds 9, 22 and 40. With spread 30 the 60 exceeds 48
    // and is dropped, leaving 22 and 40.
    for (int t : {ground->spread * 2 < 10 ? 9 : ground->spread * 2, 22, 40})
        if (t <= 48) thresholds.push_back(t);

    // Besides the middle row, two rows offset by dy above and below are scanned, so that a switch
    // taller or offset from the text is still crossed.
    const double dy = std::max(0.5 * B.height() - 0.3 * f, 0.15 * f);
    std::vector<long> rows;
    for (double y : {B.midY(), B.midY() - dy, B.midY() + dy}) {
        const auto row = truncated(y);
        if (row && *row >= 0 && *row < pixels.height) rows.push_back(*row);
    }
    const long colFrom = right ? std::max(*s, 0L) : 0;
    const long colTo = right ? pixels.width : std::min<long>(*s, pixels.width);
    // The fill may not go beyond 4 × f above or below the text box.
    const auto top = truncated(B.minY() - 4 * f), bottom = truncated(B.maxY() + 4 * f);
    if (!top || !bottom) return std::nullopt;
    const long rowFrom = std::max(*top, 0L);
    const long rowTo = std::min<long>(pixels.height, *bottom);
    if (colFrom >= colTo || rowFrom >= rowTo || rows.empty()) return std::nullopt;
    auto inRegion = [&](long x, long y) { return x >= colFrom && x < colTo && y >= rowFrom && y < rowTo; };
    auto inPicture = [&](long x, long y) { return x >= 0 && x < pixels.width && y >= 0 && y < pixels.height; };

    // Visited pixels of the fill region, stamped per threshold, so that a new
    // threshold needs no clearing. Only a seed may lie outside the region
    // (the start column of a search to the left); no fill reaches it again.
    const auto regionWidth = static_cast<std::size_t>(colTo - colFrom);
    std::vector<std::uint8_t> visited(regionWidth * static_cast<std::size_t>(rowTo - rowFrom), 0);
    // There are at most three thresholds, so the stamp only reaches 3 and never wraps back to the
    // zero the buffer starts with.
    std::uint8_t stamp = 0;
    auto index = [&](long x, long y) {
        return static_cast<std::size_t>(y - rowFrom) * regionWidth + static_cast<std::size_t>(x - colFrom);
    };
    auto seen = [&](long x, long y) { return inRegion(x, y) && visited[index(x, y)] == stamp; };
    auto see = [&](long x, long y) {
        if (inRegion(x, y)) visited[index(x, y)] = stamp;
    };
    const double mostWide = 9 * f, mostTall = 4 * f;
    const double near = std::max(0.7 * f, 0.5 * B.height());

    // The walk steps by two from s, but only columns inside the picture can
    // stand out: it begins at the first of its steps inside, so a line boxed
    // far outside the picture costs no more than one at its edge.
    long first = *s;
    // Keeps the parity of s: with s = −5 a right search starts at 1, and with width 100 and s =
    // 105 a left search starts at 99.
    if (right && first < 0) first += (1 - first) / 2 * 2;
    if (!right && first >= pixels.width) first -= (first - pixels.width + 2) / 2 * 2;

    for (int threshold : thresholds) {
        ++stamp;
        auto standsOut = [&](long x, long y) { return colorDifference(pixels.at(x, y), ground->color) > threshold; };
        for (long row : rows) {
            for (long x = first; right ? x < pixels.width : x >= 0; x += right ? 2 : -2) {
                if (!inPicture(x, row) || seen(x, row) || !standsOut(x, row)) continue;
                see(x, row);
                std::vector<std::pair<long, long>> stack{{x, row}};
                long minX = x, maxX = x, minY = row, maxY = row;
                bool clean = true, abandoned = false;
                while (!stack.empty()) {
                    const auto [px, py] = stack.back();
                    stack.pop_back();
                    minX = std::min(minX, px), maxX = std::max(maxX, px);
                    minY = std::min(minY, py), maxY = std::max(maxY, py);
                    // A blob wider than 9 × f or taller than 4 × f is given up at once, which
                    // stops a fill from running over large areas.
                    if (static_cast<double>(maxX - minX) > mostWide || static_cast<double>(maxY - minY) > mostTall) {
                        abandoned = true;
                        break;
                    }
                    const std::array<std::pair<long, long>, 4> next{
                        {{px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}}};
                    for (const auto& [nx, ny] : next) {
                        // A blob that reaches the region's edge may continue past it, so it is not
                        // judged.
                        if (!inRegion(nx, ny)) {
                            clean = false;
                            continue;
                        }
                        if (seen(nx, ny) || !standsOut(nx, ny)) continue;
                        see(nx, ny);
                        stack.emplace_back(nx, ny);
                    }
                }
                if (abandoned || !clean) continue;
                const platform::Rect blob{{static_cast<double>(minX), static_cast<double>(minY)},
                                          {static_cast<double>(maxX - minX + 1), static_cast<double>(maxY - minY + 1)}};
                // A blob whose centre is too far from the line's centre belongs to something else.
                if (std::abs(blob.midY() - B.midY()) < near) {
                    if (auto judged = state(blob, pixels, ground->color, threshold, right)) return Found{*judged, blob};
                }
            }
        }
    }
    return std::nullopt;
}

}  // namespace

// Requires enough RGBA bytes for the stated size and a positive, finite line height.
std::optional<Found> find(const platform::Rect& box, double height, const PicturePixels& pixels) {
    if (pixels.width <= 0 || pixels.height <= 0 ||
        pixels.bytes.size() < static_cast<std::size_t>(pixels.width) * static_cast<std::size_t>(pixels.height) * 4) {
        return std::nullopt;
    }
    if (!std::isfinite(height) || height <= 0) return std::nullopt;
    const Line line{box, height};
    // Tries the wider gap first, then the narrower one.
    for (double gap : {0.3, 0.08}) {
        const auto onRight = search(line, pixels, true, gap);
        const auto onLeft = search(line, pixels, false, gap);
        // A switch found on both sides of the text is ambiguous, so neither is returned.
        if (onRight && onLeft) return std::nullopt;
        if (onRight) return onRight;
        if (onLeft) return onLeft;
    }
    return std::nullopt;
}

}  // namespace SwitchFinder

}  // namespace velmoran

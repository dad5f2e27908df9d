#include "VelmoranKit/Design/ThemePhotoMaker.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <system_error>
#include <utility>
#include <vector>

#include "Platform/Foundation/AtomicFile.hpp"
#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Design/ThemePhotoFile.hpp"

namespace velmoran::ThemePhotoMaker {

namespace {

namespace fs = std::filesystem;

bool usable(const Image& image) {
    return image.width > 0 && image.height > 0 &&
           image.rgba.size() == static_cast<std::size_t>(image.width) * image.height * 4;
}

Image blank(int w, int h) {
    Image out;
    out.width = w;
    out.height = h;
    out.rgba.assign(static_cast<std::size_t>(w) * h * 4, 255);
    return out;
}

std::uint8_t byte(float v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// The source pixels one output pixel along an axis is made of, with their
// weights: a tent as wide as the scale when shrinking (every source pixel
// counts), a linear blend when enlarging.
struct Taps {
    std::vector<std::pair<int, float>> pairs;
    std::vector<std::size_t> begin;  // outSize + 1 offsets into pairs
};

Taps taps(int inSize, double from, double span, int outSize) {
    Taps out;
    out.begin.reserve(static_cast<std::size_t>(outSize) + 1);
    const double scale = span / outSize;
    const double support = std::max(1.0, scale);
    for (int i = 0; i < outSize; ++i) {
        out.begin.push_back(out.pairs.size());
        const double centre = from + (i + 0.5) * scale;
        const int lo = static_cast<int>(std::floor(centre - support));
        const int hi = static_cast<int>(std::ceil(centre + support));
        double total = 0;
        const std::size_t first = out.pairs.size();
        for (int j = lo; j <= hi; ++j) {
            const double w = 1 - std::abs(j + 0.5 - centre) / support;
            if (w <= 0) continue;
            out.pairs.emplace_back(std::clamp(j, 0, inSize - 1), static_cast<float>(w));
            total += w;
        }
        if (out.pairs.size() == first) {
            out.pairs.emplace_back(std::clamp(static_cast<int>(centre), 0, inSize - 1), 1.0f);
            total = 1;
        }
        for (std::size_t k = first; k < out.pairs.size(); ++k) out.pairs[k].second /= static_cast<float>(total);
    }
    out.begin.push_back(out.pairs.size());
    return out;
}

// The rectangle (x, y, w, h) of the source, in its pixels, scaled to outW × outH.
Image resample(const Image& image, double x, double y, double w, double h, int outW, int outH) {
    const Taps across = taps(image.width, x, w, outW);
    const Taps down = taps(image.height, y, h, outH);
    // Rows first: only the source rows some output row reads.
    int rowLo = image.height, rowHi = -1;
    for (const auto& [row, weight] : down.pairs) {
        rowLo = std::min(rowLo, row);
        rowHi = std::max(rowHi, row);
    }
    const int rows = rowHi - rowLo + 1;
    std::vector<float> wide(static_cast<std::size_t>(rows) * outW * 3);
    for (int r = 0; r < rows; ++r) {
        const std::uint8_t* in = image.rgba.data() + static_cast<std::size_t>(r + rowLo) * image.width * 4;
        float* out = wide.data() + static_cast<std::size_t>(r) * outW * 3;
        for (int i = 0; i < outW; ++i) {
            float sum[3] = {0, 0, 0};
            for (std::size_t k = across.begin[i]; k < across.begin[i + 1]; ++k) {
                const std::uint8_t* p = in + static_cast<std::size_t>(across.pairs[k].first) * 4;
                const float weight = across.pairs[k].second;
                for (int c = 0; c < 3; ++c) sum[c] += weight * p[c];
            }
            for (int c = 0; c < 3; ++c) out[i * 3 + c] = sum[c];
        }
    }
    Image out = blank(outW, outH);
    std::vector<float> line(static_cast<std::size_t>(outW) * 3);
    for (int j = 0; j < outH; ++j) {
        std::fill(line.begin(), line.end(), 0.0f);
        for (std::size_t k = down.begin[j]; k < down.begin[j + 1]; ++k) {
            const float* row = wide.data() + static_cast<std::size_t>(down.pairs[k].first - rowLo) * outW * 3;
            const float weight = down.pairs[k].second;
            for (std::size_t n = 0; n < line.size(); ++n) line[n] += weight * row[n];
        }
        std::uint8_t* q = out.rgba.data() + static_cast<std::size_t>(j) * outW * 4;
        for (int i = 0; i < outW; ++i) {
            for (int c = 0; c < 3; ++c) q[i * 4 + c] = byte(line[i * 3 + c]);
        }
    }
    return out;
}

double linear(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }
double gamma(double x) { return x <= 0.0031308 ? x * 12.92 : 1.055 * std::pow(x, 1 / 2.4) - 0.055; }

ThemeColor average(const std::vector<ThemeColor>& colours) {
    double sum[3] = {0, 0, 0};
    for (const ThemeColor& c : colours) {
        sum[0] += linear(c.red);
        sum[1] += linear(c.green);
        sum[2] += linear(c.blue);
    }
    const double n = static_cast<double>(colours.size());
    return {gamma(sum[0] / n), gamma(sum[1] / n), gamma(sum[2] / n), 1};
}

std::pair<double, double> twentieths(const std::vector<ThemeColor>& colours) {
    std::vector<double> lum;
    lum.reserve(colours.size());
    for (const ThemeColor& c : colours)
        lum.push_back(0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue));
    std::sort(lum.begin(), lum.end());
    const std::size_t n = lum.size();
    return {lum[static_cast<std::size_t>(static_cast<double>(n - 1) * 0.05)],
            lum[static_cast<std::size_t>(static_cast<double>(n - 1) * 0.95)]};
}

std::string stamp() {
    const double ms = std::floor(platform::Date::now().unixSeconds() * 1000);
    return std::to_string(ms > 0 ? static_cast<std::uint64_t>(ms) : 0);
}

bool writeFile(const fs::path& file, std::string_view bytes) {
    try {
        platform::AtomicFile::write(file, bytes);
        return true;
    } catch (const platform::FileError&) {
        return false;
    }
}

}  // namespace

std::optional<std::string> jpeg(const Image& image, double quality) {
    return ClipPictures::encode(image, ClipPictures::jpeg, quality, 1);
}

int thumbnailSide(int storedWidth, int storedHeight, int orientation) {
    const bool quarter = orientation > 4;
    const double w = quarter ? storedHeight : storedWidth;
    const double h = quarter ? storedWidth : storedHeight;
    const double s = std::max(width / w, height / h);
    // A hair below the exact product, so 924.0000000001 stays 924.
    const double n = std::ceil(std::min(s * 1.05, 1.0) * std::max(storedWidth, storedHeight) - 1e-9);
    return std::max(static_cast<int>(n), width);
}

std::optional<Image> crop(std::string_view data) {
    const auto header = ClipPictures::header(data);
    if (!header) return std::nullopt;
    const int side = thumbnailSide(header->width, header->height, header->orientation);
    const auto decoded = ClipPictures::decodeNear(data, side);
    if (!decoded) return std::nullopt;
    const auto thumbnail = ClipPictures::drawn(*decoded, side, header->orientation);
    if (!thumbnail) return std::nullopt;
    return draw(*thumbnail, width, height);
}

std::optional<Image> draw(const Image& image, int toWidth, int toHeight) {
    if (!usable(image) || toWidth < 1 || toHeight < 1 ||
        ThemePhotoFile::cost(toWidth, toHeight) > ClipPictures::pixelBudget * 4)
        return std::nullopt;
    const double f = std::max(static_cast<double>(toWidth) / image.width, static_cast<double>(toHeight) / image.height);
    const double w = toWidth / f, h = toHeight / f;
    return resample(image, (image.width - w) * 0.5, (image.height - h) * 0.5, w, h, toWidth, toHeight);
}

Image blurred(const Image& image, double sigma) {
    if (!usable(image) || !(sigma > 0) || !std::isfinite(sigma)) return image;
    const int reach = static_cast<int>(std::ceil(3 * sigma));
    std::vector<float> kernel(static_cast<std::size_t>(reach) * 2 + 1);
    double total = 0;
    for (int k = -reach; k <= reach; ++k) total += kernel[k + reach] = static_cast<float>(std::exp(-(k * k) / (2 * sigma * sigma)));
    for (float& k : kernel) k = static_cast<float>(k / total);

    const int w = image.width, h = image.height;
    const std::size_t plane = static_cast<std::size_t>(w) * h;
    std::vector<float> across(plane * 3);
    std::vector<float> padded(static_cast<std::size_t>(w) + 2 * reach);
    for (int c = 0; c < 3; ++c) {
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* in = image.rgba.data() + static_cast<std::size_t>(y) * w * 4 + c;
            for (int x = -reach; x < w + reach; ++x) padded[x + reach] = in[std::clamp(x, 0, w - 1) * 4];
            float* out = across.data() + c * plane + static_cast<std::size_t>(y) * w;
            for (int x = 0; x < w; ++x) {
                float sum = 0;
                const float* p = padded.data() + x;
                for (std::size_t k = 0; k < kernel.size(); ++k) sum += kernel[k] * p[k];
                out[x] = sum;
            }
        }
    }
    Image out = blank(w, h);
    std::vector<float> line(static_cast<std::size_t>(w));
    for (int c = 0; c < 3; ++c) {
        const float* source = across.data() + c * plane;
        for (int y = 0; y < h; ++y) {
            std::fill(line.begin(), line.end(), 0.0f);
            for (int k = -reach; k <= reach; ++k) {
                const float* row = source + static_cast<std::size_t>(std::clamp(y + k, 0, h - 1)) * w;
                const float weight = kernel[k + reach];
                for (int x = 0; x < w; ++x) line[x] += weight * row[x];
            }
            std::uint8_t* q = out.rgba.data() + static_cast<std::size_t>(y) * w * 4 + c;
            for (int x = 0; x < w; ++x) q[x * 4] = byte(line[x]);
        }
    }
    return out;
}

std::optional<Made> make(const Image& image, double blur, const Encoder& encoder) {
    if (!usable(image)) return std::nullopt;
    const Image shown = blur > 0.01 ? blurred(image, blur * radius) : image;
    auto data = encode(shown, encoder);
    if (!data) return std::nullopt;
    auto stats = measure(shown);
    if (!stats) return std::nullopt;
    return Made{std::move(*data), *stats};
}

std::optional<std::string> encode(const Image& image, const Encoder& encoder) {
    if (!usable(image)) return std::nullopt;
    for (const double quality : qualities) {
        auto data = encoder(image, quality);
        if (!data) return std::nullopt;
        if (data->size() <= budget || quality == qualities.back()) return data;
    }
    return std::nullopt;
}

std::optional<ThemePhoto::Stats> measure(const Image& image) {
    if (!usable(image)) return std::nullopt;
    constexpr int columns = 64;
    const long long rounded = std::llround(static_cast<double>(image.height) * columns / image.width);
    const int rows = static_cast<int>(std::max(8LL, rounded));
    if (ThemePhotoFile::cost(columns, rows) > ClipPictures::pixelBudget * 4) return std::nullopt;
    const Image grid = resample(image, 0, 0, image.width, image.height, columns, rows);
    const int barRows = std::max(1, static_cast<int>(std::lround(rows * 0.16600790513833993)));
    std::vector<ThemeColor> all;
    all.reserve(static_cast<std::size_t>(rows) * columns);
    for (int i = 0; i < rows * columns; ++i) {
        const std::uint8_t* p = grid.rgba.data() + static_cast<std::size_t>(i) * 4;
        all.push_back({p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, 1});
    }
    const std::vector<ThemeColor> bar(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(barRows) * columns);
    const auto [dark, bright] = twentieths(all);
    const auto [barDark, barBright] = twentieths(bar);
    return ThemePhoto::Stats{average(all), average(bar), dark, bright, barDark, barBright};
}

std::optional<ThemePhoto> save(std::string_view data, double blur, double dim,
                               const std::optional<fs::path>& folder) {
    if (!folder) return std::nullopt;
    const auto image = crop(data);
    if (!image) return std::nullopt;
    auto made = make(*image, blur);
    if (!made) return std::nullopt;
    const auto source = encode(*image);
    if (!source) return std::nullopt;
    const std::string time = stamp();
    const std::string fileName = "photo-" + time + ".jpg";
    const std::string sourceName = "photo-source-" + time + ".jpg";
    std::error_code error;
    fs::create_directories(*folder, error);
    if (error || !fs::is_directory(*folder, error)) return std::nullopt;
    if (!writeFile(*folder / sourceName, *source)) return std::nullopt;
    if (!writeFile(*folder / fileName, made->jpeg)) return std::nullopt;
    tidy(folder, {fileName, sourceName});
    return ThemePhoto{fileName, sourceName, blur, dim, made->stats};
}

std::optional<ThemePhoto> reblur(const ThemePhoto& photo, double blur, const std::optional<fs::path>& folder) {
    const auto sourcePath = ThemePhotoFile::url(photo.source, folder);
    if (!sourcePath) return std::nullopt;
    const auto contents = platform::AtomicFile::read(*sourcePath);
    if (contents.status != platform::AtomicFile::ReadResult::Status::ok) return std::nullopt;
    const auto image = ClipPictures::decodeNear(contents.bytes, 0);
    if (!image) return std::nullopt;
    auto made = make(*image, blur);
    if (!made) return std::nullopt;
    const std::string fileName = "photo-" + stamp() + ".jpg";
    if (!writeFile(*folder / fileName, made->jpeg)) return std::nullopt;
    tidy(folder, {fileName, photo.source});
    return ThemePhoto{fileName, photo.source, blur, photo.dim, made->stats};
}

void tidy(const std::optional<fs::path>& folder, const std::set<std::string>& names) {
    if (!folder) return;
    std::error_code error;
    fs::directory_iterator entries(*folder, error);
    if (error) return;
    std::vector<fs::path> doomed;
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        const std::string name = entries->path().filename().string();
        if (name.starts_with("photo-") && !names.contains(name)) doomed.push_back(entries->path());
    }
    for (const auto& path : doomed) fs::remove(path, error);  // a file that will not go stays until the next tidy
}

}  // namespace velmoran::ThemePhotoMaker

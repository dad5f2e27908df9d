#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "Platform/Foundation/AppGroup.hpp"
#include "Platform/Foundation/AtomicFile.hpp"
#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Design/ThemePhotoFile.hpp"
#include "VelmoranKit/Design/ThemePhotoMaker.hpp"
#include "tests/support/TempHome.hpp"

namespace velmoran {
namespace {

namespace fs = std::filesystem;
using Image = ThemePhotoMaker::Image;

// A picture of two colours side by side: the left half `left`, the right `right`.
Image halves(int w, int h, std::array<std::uint8_t, 3> left, std::array<std::uint8_t, 3> right) {
    Image image;
    image.width = w;
    image.height = h;
    image.rgba.resize(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const auto& c = x < w / 2 ? left : right;
            std::uint8_t* p = image.rgba.data() + (static_cast<std::size_t>(y) * w + x) * 4;
            std::memcpy(p, c.data(), 3);
            p[3] = 255;
        }
    }
    return image;
}
Image uniform(int w, int h, std::uint8_t v) { return halves(w, h, {v, v, v}, {v, v, v}); }

const std::uint8_t* pixel(const Image& image, int x, int y) {
    return image.rgba.data() + (static_cast<std::size_t>(y) * image.width + x) * 4;
}

std::string jpegOf(const Image& image, int orientation = 1) {
    return *ClipPictures::encode(image, ClipPictures::jpeg, 0.9, orientation);
}

const std::string& bigJPEG() {
    static const std::string data = jpegOf(halves(4000, 3000, {200, 30, 30}, {30, 30, 200}));
    return data;
}

void writeBytes(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct PinnedNow {
    explicit PinnedNow(double unixSeconds) { set(unixSeconds); }
    void set(double unixSeconds) {
        platform::Date::setNowProvider([unixSeconds] { return platform::Date::fromUnix(unixSeconds); });
    }
    ~PinnedNow() { platform::Date::setNowProvider(nullptr); }
};

TEST(ThemePhotoMaker, AsksForJustEnoughOfThePicture) {
    struct Case {
        int w, h, orientation, side;
    };
    for (const Case& c : {Case{4000, 3000, 1, 924}, Case{4032, 3024, 1, 924}, Case{4032, 3024, 6, 1232},
                          Case{3024, 4032, 1, 1232}, Case{400, 300, 1, 880}, Case{1, 1, 1, 880}}) {
        EXPECT_EQ(ThemePhotoMaker::thumbnailSide(c.w, c.h, c.orientation), c.side) << c.w << "x" << c.h;
    }
}

TEST(ThemePhotoMaker, CropsUprightAndFilled) {
    const auto big = ThemePhotoMaker::crop(bigJPEG());
    ASSERT_TRUE(big);
    EXPECT_EQ(big->width, 880);
    EXPECT_EQ(big->height, 568);
    EXPECT_GT(pixel(*big, 10, 284)[0], 150);   // red on the left
    EXPECT_GT(pixel(*big, 870, 284)[2], 150);  // blue on the right

    // Stored on its side with orientation 6: the stored left half is the top once upright.
    const auto turned = ThemePhotoMaker::crop(jpegOf(halves(1200, 900, {200, 30, 30}, {30, 30, 200}), 6));
    ASSERT_TRUE(turned);
    EXPECT_GT(pixel(*turned, 440, 10)[0], 150);
    EXPECT_GT(pixel(*turned, 440, 558)[2], 150);

    // A junk orientation counts as none.
    std::string junk = jpegOf(halves(1200, 900, {200, 30, 30}, {30, 30, 200}), 6);
    const std::string tag("\x01\x12\0\x03\0\0\0\x01\0\x06", 10);
    const auto at = junk.find(tag);
    ASSERT_NE(at, std::string::npos);
    junk[at + 9] = '\x09';
    const auto unturned = ThemePhotoMaker::crop(junk);
    ASSERT_TRUE(unturned);
    EXPECT_GT(pixel(*unturned, 10, 284)[0], 150);

    // A small picture is enlarged to fill.
    const auto small = ThemePhotoMaker::crop(*ClipPictures::encode(uniform(60, 20, 90), ClipPictures::png, 1, 1));
    ASSERT_TRUE(small);
    EXPECT_EQ(small->width, 880);
    EXPECT_NEAR(pixel(*small, 500, 500)[1], 90, 1);

    for (const std::string_view bad : {std::string_view(""), std::string_view("not a picture"),
                                       std::string_view(bigJPEG()).substr(0, 300)}) {
        EXPECT_FALSE(ThemePhotoMaker::crop(bad));
    }
}

TEST(ThemePhotoMaker, BlursWithClampedEdges) {
    const Image flat = uniform(50, 30, 120);
    EXPECT_EQ(ThemePhotoMaker::blurred(flat, 12).rgba, flat.rgba);  // edges extended, not darkened
    const Image edge = halves(100, 10, {0, 0, 0}, {240, 240, 240});
    const Image soft = ThemePhotoMaker::blurred(edge, 4);
    EXPECT_EQ(pixel(soft, 0, 5)[0], 0);
    EXPECT_NEAR(pixel(soft, 49, 5)[0], 120, 25);
    EXPECT_EQ(pixel(soft, 99, 5)[0], 240);

    // Up to 0.01 nothing is blurred: the file is the plain encoding.
    EXPECT_EQ(ThemePhotoMaker::make(edge, 0.01)->jpeg, *ThemePhotoMaker::encode(edge));
    EXPECT_NE(ThemePhotoMaker::make(edge, 0.5)->jpeg, *ThemePhotoMaker::encode(edge));
}

TEST(ThemePhotoMaker, StepsDownTheQualityLadder) {
    struct Case {
        std::map<double, std::size_t> sizes;
        std::optional<double> chosen;
    };
    const Case cases[] = {
        {{{0.86, 400000}, {0.78, 330000}, {0.7, 280000}}, 0.7},
        {{{0.86, 300000}}, 0.86},
        {{{0.86, 300001}, {0.78, 300000}}, 0.78},
        {{}, 0.4},  // every quality over budget: the floor
    };
    const Image image = uniform(8, 8, 10);
    for (const Case& c : cases) {
        std::vector<double> asked;
        const auto encoder = [&](const Image&, double quality) -> std::optional<std::string> {
            asked.push_back(quality);
            const auto found = c.sizes.find(quality);
            return std::string(found == c.sizes.end() ? 500000 : found->second, 'x');
        };
        const auto data = ThemePhotoMaker::encode(image, encoder);
        ASSERT_TRUE(data);
        EXPECT_EQ(asked.back(), *c.chosen);
    }
    EXPECT_FALSE(ThemePhotoMaker::encode(image, [](const Image&, double) { return std::optional<std::string>(); }));
}

TEST(ThemePhotoMaker, MeasuresOnTheGrid) {
    // A 64 × 41 picture is its own grid: 7 bar rows of red over grey.
    Image grid = uniform(64, 41, 128);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 64; ++x) std::memcpy(grid.rgba.data() + (y * 64 + x) * 4, "\xFF\x00\x00", 3);
    const auto stats = ThemePhotoMaker::measure(grid);
    ASSERT_TRUE(stats);
    EXPECT_NEAR(stats->barMean.red, 1, 1e-9);
    EXPECT_NEAR(stats->barMean.green, 0, 1e-9);
    EXPECT_NEAR(stats->barDark, 0.2126, 1e-9);
    EXPECT_NEAR(stats->barBright, 0.2126, 1e-9);
    EXPECT_GT(stats->mean.red, stats->mean.green);

    // A uniform grey: every statistic is that grey.
    const auto grey = ThemePhotoMaker::measure(uniform(880, 568, 128));
    ASSERT_TRUE(grey);
    const double v = 128 / 255.0;
    const double lum = ThemeColor{v, v, v, 1}.luminance();
    EXPECT_NEAR(grey->mean.red, v, 1e-9);
    EXPECT_NEAR(grey->barMean.green, v, 1e-9);
    for (double l : {grey->dark, grey->bright, grey->barDark, grey->barBright}) EXPECT_NEAR(l, lum, 1e-9);

    Image none;
    EXPECT_FALSE(ThemePhotoMaker::measure(none));  // no width: nothing to divide by
    Image lying = uniform(4, 4, 1);
    lying.width = 0;
    EXPECT_FALSE(ThemePhotoMaker::measure(lying));
}

TEST(ThemePhotoMaker, SavesReblursAndTidies) {
    testing::TempHome home;
    const auto folder = ThemePhotoFile::directory();
    ASSERT_TRUE(folder);
    PinnedNow now(1700000000.123);
    const auto saved = ThemePhotoMaker::save(bigJPEG(), 0.05, 0.3, folder);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->file, "photo-1700000000123.jpg");
    EXPECT_EQ(saved->source, "photo-source-1700000000123.jpg");
    EXPECT_EQ(saved->dim, 0.3);
    EXPECT_EQ(ThemePhotoFile::size(*folder / saved->file), (ThemePhotoFile::PixelSize{880, 568}));
    EXPECT_LE(fs::file_size(*folder / saved->file), ThemePhotoMaker::budget);
    writeBytes(*folder / "notes.txt", "kept");

    now.set(1700000005.0);
    const auto again = ThemePhotoMaker::reblur(*saved, 0.1, folder);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->file, "photo-1700000005000.jpg");
    EXPECT_EQ(again->source, saved->source);
    EXPECT_EQ(again->dim, 0.3);
    EXPECT_EQ(again->blur, 0.1);
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(*folder)) names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{again->file, again->source, "notes.txt"}));

    // Names from a stored record never leave the folder.
    writeBytes(folder->parent_path() / "x.jpg", bigJPEG());
    ThemePhoto escaping = *again;
    for (const char* source : {"../x.jpg", "photo-../../x.jpg", "", "photo-source-9.png"}) {
        escaping.source = source;
        EXPECT_FALSE(ThemePhotoMaker::reblur(escaping, 0.2, folder)) << source;
    }
    EXPECT_FALSE(ThemePhotoMaker::reblur(*again, 0.2, std::nullopt));

    // A failed save leaves the previous record's files.
    EXPECT_FALSE(ThemePhotoMaker::save("garbage", 0.1, 0.1, folder));
    EXPECT_FALSE(ThemePhotoMaker::save(bigJPEG(), 0.1, 0.1, std::nullopt));
    const fs::path blocked = home.path() / "blocked";
    writeBytes(blocked, "a file where the folder should be");
    EXPECT_FALSE(ThemePhotoMaker::save(bigJPEG(), 0.1, 0.1, blocked));
    EXPECT_TRUE(fs::exists(*folder / again->file));
    EXPECT_TRUE(fs::exists(*folder / again->source));

    // Tidy keeps exactly the pair and never touches other names.
    writeBytes(*folder / "photo-1.jpg", "old");
    writeBytes(*folder / "photo-source-1.jpg", "old");
    ThemePhotoMaker::tidy(folder, {again->file, again->source});
    names.clear();
    for (const auto& entry : fs::directory_iterator(*folder)) names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{again->file, again->source, "notes.txt"}));
    ThemePhotoMaker::tidy(home.path() / "missing", {});
    ThemePhotoMaker::tidy(std::nullopt, {});
}

TEST(ThemePhotoFile, DecodesUprightThumbnailsAndReadsHeaders) {
    testing::TempHome home;
    const fs::path big = home.path() / "big.jpg";
    writeBytes(big, bigJPEG());
    const auto loaded = ThemePhotoFile::load(big, 1000);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->width, 1000);
    EXPECT_EQ(loaded->height, 750);
    EXPECT_EQ(ThemePhotoFile::size(big), (ThemePhotoFile::PixelSize{4000, 3000}));

    const fs::path turned = home.path() / "turned.jpg";
    writeBytes(turned, jpegOf(halves(400, 300, {200, 30, 30}, {30, 30, 200}), 6));
    const auto upright = ThemePhotoFile::load(turned, 200);
    ASSERT_TRUE(upright);
    EXPECT_EQ(upright->width, 150);
    EXPECT_EQ(upright->height, 200);
    EXPECT_EQ(ThemePhotoFile::size(turned), (ThemePhotoFile::PixelSize{400, 300}));  // as stored
    EXPECT_EQ(ThemePhotoFile::cost(4000, 3000), 48000000);
    EXPECT_EQ(ThemePhotoFile::cost(100000, 100000), 40000000000);

    // A PNG too large to decode whole gives nothing; so do broken and odd files.
    std::string hugePNG("\x89PNG\r\n\x1a\n\0\0\0\x0DIHDR", 16);
    hugePNG += std::string("\0\0\x0B\xB8\0\0\x0B\xB8\x08\x02\0\0\0", 13);  // 3000 × 3000, 8-bit RGB
    hugePNG += std::string(4, '\0') + std::string(64, 'z');
    std::string widePNG = hugePNG;
    widePNG.replace(16, 8, std::string("\0\x01\x86\xA0\0\0\0\x0A", 8));  // 100000 × 10
    const std::map<std::string, std::string> bad{
        {"huge.png", hugePNG},
        {"wide.png", widePNG},
        {"cut.jpg", bigJPEG().substr(0, bigJPEG().size() / 3)},
        {"text.jpg", "hello"},
        {"empty.jpg", ""},
    };
    for (const auto& [name, bytes] : bad) {
        writeBytes(home.path() / name, bytes);
        EXPECT_FALSE(ThemePhotoFile::load(home.path() / name, 900)) << name;
    }
    EXPECT_EQ(ThemePhotoFile::size(home.path() / "huge.png"), (ThemePhotoFile::PixelSize{3000, 3000}));
    EXPECT_FALSE(ThemePhotoFile::size(home.path() / "wide.png"));
    EXPECT_FALSE(ThemePhotoFile::size(home.path() / "text.jpg"));
    EXPECT_FALSE(ThemePhotoFile::size(home.path() / "missing.jpg"));
    EXPECT_FALSE(ThemePhotoFile::load(home.path(), 900));  // a folder
    EXPECT_FALSE(ThemePhotoFile::load(big, 0));
}

}  // namespace
}  // namespace velmoran

// Pictures made in the test: through the kit's own encoder where it can
// make them, and through libjpeg and giflib directly for the large JPEGs
// (written a row at a time) and the GIFs.
#include <cstdio>
#include <random>
#include <string>

#include <gif_lib.h>
#include <jpeglib.h>

#include <gtest/gtest.h>

#include "VelmoranKit/Records/ClipPictures.hpp"
#include "tests/Kit/Records/JournalFixture.hpp"
#include "tests/support/TempHome.hpp"

namespace velmoran {
namespace {

namespace CP = ClipPictures;

PictureImage gradient(int width, int height, bool alpha) {
    PictureImage image{width, height, alpha, {}};
    image.rgba.resize(std::size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            auto* p = image.rgba.data() + (std::size_t(y) * width + x) * 4;
            p[3] = alpha ? static_cast<std::uint8_t>(x % 256) : 255;
            p[0] = static_cast<std::uint8_t>(x * 255 / std::max(width - 1, 1) * p[3] / 255);
            p[1] = static_cast<std::uint8_t>(y * 255 / std::max(height - 1, 1) * p[3] / 255);
            p[2] = static_cast<std::uint8_t>(128 * p[3] / 255);
        }
    return image;
}

PictureImage noise(int width, int height, bool alpha) {
    std::mt19937 random(7);
    PictureImage image{width, height, alpha, std::vector<std::uint8_t>(std::size_t(width) * height * 4)};
    for (std::size_t i = 0; i < image.rgba.size(); ++i) image.rgba[i] = static_cast<std::uint8_t>(random());
    for (std::size_t i = 3; i < image.rgba.size(); i += 4) {
        if (!alpha) image.rgba[i] = 255;
        for (int c = 1; c <= 3; ++c) image.rgba[i - c] = std::min(image.rgba[i - c], image.rgba[i]);
    }
    return image;
}

// A plain grey JPEG of any size, written one row at a time.
std::string greyJPEG(int width, int height, int orientation = 1) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    if (orientation != 1) {
        std::string exif("Exif\0\0MM\0\x2A\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0", 25);
        exif += static_cast<char>(orientation);
        exif += std::string(6, '\0');
        jpeg_write_marker(&info, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(exif.data()), exif.size());
    }
    std::vector<unsigned char> row(std::size_t(width) * 3, 128);
    while (info.next_scanline < info.image_height) {
        JSAMPROW line = row.data();
        jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string bytes(reinterpret_cast<char*>(buffer), size);
    std::free(buffer);
    return bytes;
}

int writeToString(GifFileType* file, const GifByteType* data, int length) {
    static_cast<std::string*>(file->UserData)->append(reinterpret_cast<const char*>(data), length);
    return length;
}

// A GIF of random pixels; `transparent` marks colour 0 as see-through.
std::string randomGIF(int width, int height, int frames, bool transparent) {
    std::string out;
    int error = 0;
    GifFileType* file = EGifOpen(&out, writeToString, &error);
    ColorMapObject* colours = GifMakeMapObject(256, nullptr);
    for (int i = 0; i < 256; ++i) colours->Colors[i] = GifColorType{GifByteType(i), GifByteType(255 - i), GifByteType(i / 2)};
    EGifSetGifVersion(file, true);
    EGifPutScreenDesc(file, width, height, 8, 0, colours);
    std::mt19937 random(frames);
    std::vector<GifPixelType> line(width);
    for (int f = 0; f < frames; ++f) {
        if (transparent) {
            GraphicsControlBlock block{0, false, 100, 0};
            GifByteType extension[4];
            EGifGCBToExtension(&block, extension);
            EGifPutExtension(file, GRAPHICS_EXT_FUNC_CODE, 4, extension);
        }
        EGifPutImageDesc(file, 0, 0, width, height, false, nullptr);
        for (int y = 0; y < height; ++y) {
            for (auto& p : line) p = static_cast<GifPixelType>(random());
            EGifPutLine(file, line.data(), width);
        }
    }
    EGifCloseFile(file, &error);
    GifFreeMapObject(colours);
    return out;
}

struct Measured {
    testing::TempHome home;
    std::optional<PictureImage> of(const std::string& bytes) {
        const auto file = home.path() / "measured";
        testing::putFile(file, bytes);
        return CP::thumbnail(file);
    }
    std::pair<int, int> size(const std::string& bytes) {
        auto image = of(bytes);
        return image ? std::pair{image->width, image->height} : std::pair{0, 0};
    }
};

TEST(ClipPicturesPrepare, largeJPEGsDecodeScaledAndKeepTheirOrientation) {
    Measured m;
    for (int turn : {1, 6}) {
        SCOPED_TRACE(turn);
        auto prepared = CP::prepare(greyJPEG(4000, 3000, turn), "public.jpeg");
        ASSERT_TRUE(prepared);
        EXPECT_EQ(prepared->picture.type, "public.jpeg");
        EXPECT_EQ(m.size(prepared->kept), (std::pair{2000, 1500})) << "decoded at half size, stored as decoded";
        EXPECT_EQ(prepared->kept.find("Exif") != std::string::npos, turn != 1) << "the orientation tag travels";
        if (turn == 1) {
            EXPECT_EQ(m.size(prepared->thumbnail), (std::pair{300, 225}));
            EXPECT_EQ(prepared->picture.width, 2000);
        } else {
            EXPECT_EQ(m.size(prepared->thumbnail), (std::pair{225, 300}));
            EXPECT_EQ((std::pair<int, int>(prepared->picture.width, prepared->picture.height)), (std::pair{1500, 2000}));
        }
        EXPECT_EQ(prepared->picture.digest.size(), 64u);
        EXPECT_NE(prepared->picture.digest, prepared->picture.keptDigest);
    }
    auto turned = CP::prepare(greyJPEG(200, 100, 3), "public.jpeg");
    ASSERT_TRUE(turned);
    EXPECT_EQ((std::pair<int, int>(turned->picture.width, turned->picture.height)), (std::pair{200, 100}));
    EXPECT_NE(turned->kept.find("Exif"), std::string::npos);

    auto huge = CP::prepare(greyJPEG(8000, 8000), "public.jpeg");
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->picture.width, 1000) << "an eighth";
    std::string tooLarge = greyJPEG(16, 16);
    const auto sof = tooLarge.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    tooLarge[sof + 5] = '\x3E';  // 16,000 x 16,000 claimed over a few bytes
    tooLarge[sof + 6] = '\x80';
    tooLarge[sof + 7] = '\x3E';
    tooLarge[sof + 8] = '\x80';
    EXPECT_FALSE(CP::prepare(tooLarge, "public.jpeg"));
}

TEST(ClipPicturesPrepare, pngsKeepTransparencyAndTheFourMegabyteRule) {
    Measured m;
    auto alpha = CP::prepare(*CP::encode(gradient(3000, 1000, true), "public.png", 1, 1), "public.png");
    ASSERT_TRUE(alpha);
    EXPECT_EQ(alpha->picture.type, "public.png");
    EXPECT_EQ(m.size(alpha->kept), (std::pair{2048, 683}));
    EXPECT_EQ(m.size(alpha->thumbnail), (std::pair{300, 100}));
    EXPECT_TRUE(m.of(alpha->thumbnail)->alpha) << "a PNG thumbnail";

    auto opaqueNoise = *CP::encode(noise(1200, 1200, false), "public.png", 1, 1);
    ASSERT_GT(opaqueNoise.size(), 4u << 20);
    EXPECT_EQ(CP::prepare(opaqueNoise, "public.png")->picture.type, "public.jpeg");
    auto alphaNoise = *CP::encode(noise(1200, 1200, true), "public.png", 1, 1);
    EXPECT_EQ(CP::prepare(alphaNoise, "public.png")->picture.type, "public.png");

    auto one = CP::prepare(*CP::encode(gradient(1, 1, false), "public.png", 1, 1), "public.png");
    ASSERT_TRUE(one);
    EXPECT_EQ(m.size(one->kept), (std::pair{1, 1}));
    EXPECT_EQ(m.size(one->thumbnail), (std::pair{1, 1}));
}

TEST(ClipPicturesPrepare, animationsAreKeptAsCopiedUpToSixMegabytes) {
    const auto moving = randomGIF(700, 700, 7, false);
    ASSERT_LE(moving.size(), CP::maxMovingBytes);
    ASSERT_GT(moving.size(), 4u << 20);
    auto kept = CP::prepare(moving, "com.compuserve.gif");
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->kept == moving) << "byte for byte";
    EXPECT_EQ(kept->picture.digest, kept->picture.keptDigest);
    EXPECT_EQ(kept->picture.type, "com.compuserve.gif");

    const auto bigger = randomGIF(700, 700, 10, false);
    ASSERT_GT(bigger.size(), CP::maxMovingBytes);
    EXPECT_EQ(CP::prepare(bigger, "com.compuserve.gif")->picture.type, "public.jpeg");
    EXPECT_EQ(CP::prepare(randomGIF(50, 40, 1, true), "com.compuserve.gif")->picture.type, "public.png");
    EXPECT_EQ(CP::prepare(randomGIF(50, 40, 1, false), "com.compuserve.gif")->picture.type, "public.jpeg");
    EXPECT_FALSE(CP::prepare(randomGIF(2100, 1700, 1, false), "com.compuserve.gif")) << "GIFs are not scaled";
}

TEST(ClipPicturesPrepare, hostileBytesGiveNothing) {
    const auto png = *CP::encode(gradient(64, 64, true), "public.png", 1, 1);
    const auto jpeg = greyJPEG(64, 64);
    const auto gif = randomGIF(64, 64, 3, false);
    std::string hugePNG = png;
    hugePNG.replace(16, 8, std::string("\x00\x01\x86\xA0\x00\x01\x86\xA0", 8));  // 100,000 x 100,000
    const std::string cases[] = {"", png.substr(0, png.size() / 2), jpeg.substr(0, 40), gif.substr(0, gif.size() / 3),
                                 hugePNG, std::string("\xFF\xD8\xFF") + std::string(1000, '\xFF'), "GIF89a", "not a picture"};
    for (const auto& bytes : cases) EXPECT_FALSE(CP::prepare(bytes, "public.png")) << bytes.size();
    EXPECT_FALSE(CP::prepare(std::string(CP::maxBytes + 1, '\0'), "public.png"));

    // Orientation tags that are no orientation, and IFDs that point nowhere.
    for (int turn : {0, 9}) {
        auto odd = CP::prepare(greyJPEG(40, 20, turn), "public.jpeg");
        ASSERT_TRUE(odd);
        EXPECT_EQ(odd->picture.width, 40);
        EXPECT_EQ(odd->kept.find("Exif"), std::string::npos);
    }
    std::string pastTheEnd = greyJPEG(40, 20, 6);
    const auto exif = pastTheEnd.find("Exif");
    pastTheEnd[exif + 13] = '\x7F';  // IFD0 far past the segment
    EXPECT_EQ(CP::prepare(pastTheEnd, "public.jpeg")->picture.width, 40);

    EXPECT_EQ(CP::readable({"public.utf8-plain-text", "public.png", "com.microsoft.bmp", "public.jpeg"}),
              (std::vector<std::string>{"public.png", "public.jpeg"}));
    EXPECT_FALSE(CP::drawn(gradient(2, 2, false), 10, 9));
}

}  // namespace
}  // namespace velmoran

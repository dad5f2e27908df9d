#include "VelmoranKit/Records/ClipPictures.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

// libjpeg's header needs <cstdio> first.
#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

#include "Platform/Foundation/AtomicFile.hpp"
#include "Platform/Foundation/Digest.hpp"

namespace velmoran {

namespace {

constexpr long long decodeBudget = 3'500'000;
constexpr long long decodedMost = ClipPictures::pixelBudget;
constexpr std::size_t opaquePNGMost = 4'194'304;
constexpr int sideMost = 65'535;

// A decoder reported an error through its own hook; the picture is passed over.
struct DecodeError : std::runtime_error {
    DecodeError() : std::runtime_error("the picture cannot be decoded") {}
};

struct Decoded {
    PictureImage image;
    int width = 0;   // the source's, from its header
    int height = 0;
    int orientation = 1;
    int frames = 1;  // 2 means two or more
    bool damaged = false;  // decoded past a fault (a JPEG cut short, a corrupt stretch)
    std::string type;
};

bool startsWith(std::string_view bytes, std::string_view magic) { return bytes.substr(0, magic.size()) == magic; }

std::optional<std::string> sniff(std::string_view bytes) {
    if (startsWith(bytes, "\x89PNG\r\n\x1a\n")) return std::string(ClipPictures::png);
    if (startsWith(bytes, "\xFF\xD8\xFF")) return std::string(ClipPictures::jpeg);
    if (startsWith(bytes, "GIF87a") || startsWith(bytes, "GIF89a")) return std::string(ClipPictures::gif);
    return std::nullopt;
}

// Source types that may be decoded at a reduced scale.
constexpr std::array<std::string_view, 5> subsampled{ClipPictures::jpeg, "public.heic", "public.heif", ClipPictures::png,
                                                     "public.tiff"};

bool maySubsample(std::string_view type) {
    return std::find(subsampled.begin(), subsampled.end(), type) != subsampled.end();
}

// The scale a source is decoded at so that no more than the budget of
// pixels is decoded; nothing when even an eighth is too large.
std::optional<int> factorFor(long long width, long long height, bool mayScale) {
    if (width < 1 || height < 1 || width > sideMost || height > sideMost) return std::nullopt;
    if (width * height <= decodeBudget) return 1;
    if (!mayScale) return std::nullopt;
    for (int f : {2, 4, 8}) {
        if ((width / f) * (height / f) <= decodeBudget) return f;
    }
    return std::nullopt;
}

void premultiply(PictureImage& image) {
    if (!image.alpha) return;
    for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
        const unsigned a = image.rgba[i + 3];
        for (int c = 0; c < 3; ++c) image.rgba[i + c] = static_cast<std::uint8_t>((image.rgba[i + c] * a + 127) / 255);
    }
}

// ---- EXIF orientation from a JPEG's APP1 segment

int exifOrientation(const std::uint8_t* data, std::size_t size) {
    if (size < 14 || std::memcmp(data, "Exif\0\0", 6) != 0) return 1;
    const std::uint8_t* tiff = data + 6;
    const std::size_t length = size - 6;
    const bool little = tiff[0] == 'I' && tiff[1] == 'I';
    if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return 1;
    const auto u16 = [&](std::size_t at) -> std::uint32_t {
        return little ? (tiff[at] | (tiff[at + 1] << 8)) : ((tiff[at] << 8) | tiff[at + 1]);
    };
    const auto u32 = [&](std::size_t at) -> std::uint32_t {
        return little ? (u16(at) | (u16(at + 2) << 16)) : ((u16(at) << 16) | u16(at + 2));
    };
    if (u16(2) != 42) return 1;
    const std::uint32_t ifd = u32(4);
    if (ifd < 8 || ifd + 2 > length) return 1;
    const std::uint32_t count = u16(ifd);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t entry = ifd + 2 + std::size_t{i} * 12;
        if (entry + 12 > length) return 1;
        if (u16(entry) != 0x0112) continue;
        if (u16(entry + 2) != 3) return 1;  // a SHORT
        const std::uint32_t value = u16(entry + 8);
        return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
    }
    return 1;
}

std::string exifSegment(int orientation) {
    std::string segment("Exif\0\0MM\0\x2A\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01", 24);
    segment += static_cast<char>(0);
    segment += static_cast<char>(orientation);
    segment += std::string(6, '\0');  // padding, then no next IFD
    return segment;
}

// ---- JPEG

struct JpegErrors {
    jpeg_error_mgr manager{};
};

[[noreturn]] void jpegFailed(j_common_ptr) { throw DecodeError(); }
void jpegQuiet(j_common_ptr) {}

// `longest` > 0 asks for the smallest scale whose longer side still reaches it.
std::optional<Decoded> decodeJPEG(std::string_view bytes, int longest = 0, bool headerOnly = false) {
    jpeg_decompress_struct info{};
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegFailed;
    errors.manager.output_message = jpegQuiet;
    Decoded decoded;
    decoded.type = std::string(ClipPictures::jpeg);
    bool created = false;
    try {
        jpeg_create_decompress(&info);
        created = true;
        jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
        jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
        if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) throw DecodeError();
        decoded.width = static_cast<int>(info.image_width);
        decoded.height = static_cast<int>(info.image_height);
        for (auto* marker = info.marker_list; marker; marker = marker->next) {
            if (marker->marker == JPEG_APP0 + 1) {
                decoded.orientation = exifOrientation(marker->data, marker->data_length);
                break;
            }
        }
        if (headerOnly) {
            jpeg_destroy_decompress(&info);
            return decoded;
        }
        auto factor = factorFor(decoded.width, decoded.height, maySubsample(decoded.type));
        if (!factor) throw DecodeError();
        const long long side = std::max(decoded.width, decoded.height);
        while (longest > 0 && *factor < 8 && (side + *factor * 2 - 1) / (*factor * 2) >= longest) *factor *= 2;
        info.scale_num = 1;
        info.scale_denom = static_cast<unsigned>(*factor);
        info.out_color_space = JCS_EXT_RGBA;
        jpeg_calc_output_dimensions(&info);
        const long long pixels = static_cast<long long>(info.output_width) * info.output_height;
        if (pixels > decodedMost || pixels < 1) throw DecodeError();
        jpeg_start_decompress(&info);
        auto& image = decoded.image;
        image.width = static_cast<int>(info.output_width);
        image.height = static_cast<int>(info.output_height);
        image.rgba.resize(static_cast<std::size_t>(pixels) * 4);
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = image.rgba.data() + std::size_t{info.output_scanline} * image.width * 4;
            if (jpeg_read_scanlines(&info, &row, 1) != 1) throw DecodeError();
        }
        jpeg_finish_decompress(&info);
        decoded.damaged = errors.manager.num_warnings > 0;
        jpeg_destroy_decompress(&info);
        return decoded;
    } catch (const std::exception&) {
        if (created) jpeg_destroy_decompress(&info);
        return std::nullopt;
    }
}

std::optional<std::string> encodeJPEG(const PictureImage& image, double quality, int orientation) {
    jpeg_compress_struct info{};
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegFailed;
    errors.manager.output_message = jpegQuiet;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    bool created = false;
    std::optional<std::string> out;
    try {
        jpeg_create_compress(&info);
        created = true;
        jpeg_mem_dest(&info, &buffer, &size);
        info.image_width = static_cast<JDIMENSION>(image.width);
        info.image_height = static_cast<JDIMENSION>(image.height);
        info.input_components = 4;
        info.in_color_space = JCS_EXT_RGBX;
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, std::clamp(static_cast<int>(std::lround(quality * 100)), 1, 100), TRUE);
        jpeg_start_compress(&info, TRUE);
        if (orientation != 1) {
            const auto segment = exifSegment(orientation);
            jpeg_write_marker(&info, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(segment.data()),
                              static_cast<unsigned>(segment.size()));
        }
        while (info.next_scanline < info.image_height) {
            JSAMPROW row = const_cast<JSAMPROW>(image.rgba.data() + std::size_t{info.next_scanline} * image.width * 4);
            jpeg_write_scanlines(&info, &row, 1);
        }
        jpeg_finish_compress(&info);
        out = std::string(reinterpret_cast<const char*>(buffer), size);
    } catch (const std::exception&) {
        out.reset();
    }
    if (created) jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

// ---- PNG

struct PngSource {
    std::string_view bytes;
    std::size_t at = 0;
};

[[noreturn]] void pngFailed(png_structp, png_const_charp) { throw DecodeError(); }
void pngQuiet(png_structp, png_const_charp) {}

void pngRead(png_structp png, png_bytep out, png_size_t length) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (source->bytes.size() - source->at < length) throw DecodeError();
    std::memcpy(out, source->bytes.data() + source->at, length);
    source->at += length;
}

std::optional<Decoded> decodePNG(std::string_view bytes, bool wholeOnly = false) {
    PngSource source{bytes};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFailed, pngQuiet);
    if (!png) return std::nullopt;
    png_infop info = png_create_info_struct(png);
    Decoded decoded;
    decoded.type = std::string(ClipPictures::png);
    std::optional<Decoded> result;
    try {
        if (!info) throw DecodeError();
        png_set_user_limits(png, sideMost, sideMost);
        png_set_read_fn(png, &source, pngRead);
        png_read_info(png, info);
        decoded.width = static_cast<int>(png_get_image_width(png, info));
        decoded.height = static_cast<int>(png_get_image_height(png, info));
        const int colour = png_get_color_type(png, info);
        const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
        auto factor = factorFor(decoded.width, decoded.height, maySubsample(decoded.type));
        if (!factor || (interlaced && *factor > 1) || (wholeOnly && *factor > 1)) throw DecodeError();
        auto& image = decoded.image;
        image.alpha = (colour & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS);
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        if (!image.alpha) png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
        const int passes = png_set_interlace_handling(png);
        png_read_update_info(png, info);
        if (png_get_rowbytes(png, info) != std::size_t(decoded.width) * 4) throw DecodeError();
        const int f = *factor;
        image.width = decoded.width / f;
        image.height = decoded.height / f;
        if (image.width < 1 || image.height < 1) throw DecodeError();
        image.rgba.assign(std::size_t(image.width) * image.height * 4, 0);
        if (f == 1) {
            std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
            for (int y = 0; y < image.height; ++y) rows[y] = image.rgba.data() + std::size_t(y) * image.width * 4;
            for (int pass = 0; pass < passes; ++pass) png_read_rows(png, rows.data(), nullptr, static_cast<png_uint_32>(image.height));
        } else {
            std::vector<std::uint8_t> row(std::size_t(decoded.width) * 4);
            for (int y = 0; y < decoded.height; ++y) {
                png_read_row(png, row.data(), nullptr);
                if (y % f != 0 || y / f >= image.height) continue;
                std::uint8_t* out = image.rgba.data() + std::size_t(y / f) * image.width * 4;
                for (int x = 0; x < image.width; ++x) std::memcpy(out + x * 4, row.data() + std::size_t(x) * f * 4, 4);
            }
        }
        premultiply(image);
        result = std::move(decoded);
    } catch (const std::exception&) {
        result.reset();
    }
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return result;
}

void pngWrite(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}
void pngFlush(png_structp) {}

std::optional<std::string> encodePNG(const PictureImage& image) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFailed, pngQuiet);
    if (!png) return std::nullopt;
    png_infop info = png_create_info_struct(png);
    std::string out;
    bool ok = false;
    try {
        if (!info) throw DecodeError();
        png_set_write_fn(png, &out, pngWrite, pngFlush);
        png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                     image.alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        const int channels = image.alpha ? 4 : 3;
        std::vector<std::uint8_t> row(std::size_t(image.width) * channels);
        for (int y = 0; y < image.height; ++y) {
            const std::uint8_t* in = image.rgba.data() + std::size_t(y) * image.width * 4;
            for (int x = 0; x < image.width; ++x) {
                const unsigned a = in[x * 4 + 3];
                for (int c = 0; c < 3; ++c) {
                    unsigned v = in[x * 4 + c];
                    // PNG keeps straight alpha.
                    if (image.alpha) v = a == 0 ? 0 : std::min(255u, (v * 255 + a / 2) / a);
                    row[std::size_t(x) * channels + c] = static_cast<std::uint8_t>(v);
                }
                if (image.alpha) row[std::size_t(x) * channels + 3] = static_cast<std::uint8_t>(a);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        ok = true;
    } catch (const std::exception&) {
        ok = false;
    }
    png_destroy_write_struct(&png, info ? &info : nullptr);
    if (!ok) return std::nullopt;
    return out;
}

// ---- GIF: the frame count (one, or two and more) and the first frame

struct GifSource {
    std::string_view bytes;
    std::size_t at = 0;
};

int gifRead(GifFileType* file, GifByteType* out, int length) {
    auto* source = static_cast<GifSource*>(file->UserData);
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(length, 0)), source->bytes.size() - source->at);
    std::memcpy(out, source->bytes.data() + source->at, n);
    source->at += n;
    return static_cast<int>(n);
}

std::optional<Decoded> decodeGIF(std::string_view bytes) {
    GifSource source{bytes};
    int error = 0;
    GifFileType* file = DGifOpen(&source, gifRead, &error);
    if (!file) return std::nullopt;
    struct Closer {
        GifFileType* file;
        ~Closer() { DGifCloseFile(file, nullptr); }
    } closer{file};

    Decoded decoded;
    decoded.type = std::string(ClipPictures::gif);
    decoded.width = file->SWidth;
    decoded.height = file->SHeight;
    if (!factorFor(decoded.width, decoded.height, maySubsample(decoded.type))) return std::nullopt;
    auto& image = decoded.image;
    image.width = decoded.width;
    image.height = decoded.height;
    int transparent = -1;
    int frames = 0;
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    while (frames < 2) {
        if (DGifGetRecordType(file, &record) == GIF_ERROR) break;
        if (record == TERMINATE_RECORD_TYPE) break;
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* extension = nullptr;
            if (DGifGetExtension(file, &code, &extension) == GIF_ERROR) return std::nullopt;
            if (code == GRAPHICS_EXT_FUNC_CODE && extension && extension[0] >= 4 && frames == 0) {
                GraphicsControlBlock block{};
                if (DGifExtensionToGCB(extension[0], extension + 1, &block) == GIF_OK) transparent = block.TransparentColor;
            }
            while (extension) {
                if (DGifGetExtensionNext(file, &extension) == GIF_ERROR) return std::nullopt;
            }
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE) continue;
        if (DGifGetImageDesc(file) == GIF_ERROR) return std::nullopt;
        ++frames;
        if (frames > 1) break;  // two are enough to call it animated
        const GifImageDesc& frame = file->Image;
        const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : file->SColorMap;
        if (!colours || frame.Width < 1 || frame.Height < 1 || frame.Width > sideMost || frame.Height > sideMost ||
            static_cast<long long>(frame.Width) * frame.Height > decodedMost)
            return std::nullopt;
        image.rgba.assign(std::size_t(image.width) * image.height * 4, 0);
        std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
        std::vector<int> order;
        if (frame.Interlace) {
            for (auto [start, step] : {std::pair{0, 8}, std::pair{4, 8}, std::pair{2, 4}, std::pair{1, 2}})
                for (int y = start; y < frame.Height; y += step) order.push_back(y);
        } else {
            for (int y = 0; y < frame.Height; ++y) order.push_back(y);
        }
        for (int y : order) {
            if (DGifGetLine(file, line.data(), frame.Width) == GIF_ERROR) return std::nullopt;
            const int cy = frame.Top + y;
            if (cy < 0 || cy >= image.height) continue;
            for (int x = 0; x < frame.Width; ++x) {
                const int cx = frame.Left + x;
                const int index = line[x];
                if (cx < 0 || cx >= image.width || index == transparent || index >= colours->ColorCount) continue;
                std::uint8_t* out = image.rgba.data() + (std::size_t(cy) * image.width + cx) * 4;
                out[0] = colours->Colors[index].Red;
                out[1] = colours->Colors[index].Green;
                out[2] = colours->Colors[index].Blue;
                out[3] = 255;
            }
        }
        image.alpha = transparent >= 0 || frame.Left > 0 || frame.Top > 0 || frame.Width < image.width ||
                      frame.Height < image.height;
    }
    if (frames == 0) return std::nullopt;
    if (!image.alpha) {
        for (std::size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
    }
    decoded.frames = frames;
    return decoded;
}

std::optional<Decoded> decode(std::string_view bytes, const std::string& type) {
    if (type == ClipPictures::jpeg) return decodeJPEG(bytes);
    if (type == ClipPictures::png) return decodePNG(bytes);
    if (type == ClipPictures::gif) return decodeGIF(bytes);
    return std::nullopt;
}

std::optional<std::string> encodeThumbnail(const PictureImage& image) {
    return image.alpha ? encodePNG(image) : encodeJPEG(image, 0.8, 1);
}

bool quarterTurn(int turn) { return turn >= 5 && turn <= 8; }

}  // namespace

namespace ClipPictures {

std::vector<std::string> readable(const std::vector<std::string>& types) {
    std::vector<std::string> kept;
    for (const auto& type : types) {
        if (type == png || type == jpeg || type == gif) kept.push_back(type);
    }
    return kept;
}

std::string digest(std::string_view bytes) { return platform::sha256Hex(bytes); }

std::optional<PictureImage> drawn(const PictureImage& image, int longestSide, int turn) {
    if (turn < 1 || turn > 8 || image.width < 1 || image.height < 1 || longestSide < 1) return std::nullopt;
    const int w = image.width, h = image.height;
    const bool quarter = quarterTurn(turn);
    const int uprightW = quarter ? h : w, uprightH = quarter ? w : h;
    const double scale = std::min(static_cast<double>(longestSide) / std::max(uprightW, uprightH), 1.0);
    PictureImage out;
    out.alpha = image.alpha;
    out.width = std::max(1, static_cast<int>(std::lround(uprightW * scale)));
    out.height = std::max(1, static_cast<int>(std::lround(uprightH * scale)));
    out.rgba.assign(std::size_t(out.width) * out.height * 4, 0);
    // The stored pixel shown at upright (u, v).
    const auto source = [&](int u, int v) -> const std::uint8_t* {
        int x = u, y = v;
        switch (turn) {
            case 2: x = w - 1 - u; y = v; break;
            case 3: x = w - 1 - u; y = h - 1 - v; break;
            case 4: x = u; y = h - 1 - v; break;
            case 5: x = v; y = u; break;
            case 6: x = v; y = h - 1 - u; break;
            case 7: x = w - 1 - v; y = h - 1 - u; break;
            case 8: x = w - 1 - v; y = u; break;
            default: break;
        }
        return image.rgba.data() + (std::size_t(y) * w + x) * 4;
    };
    // Each output pixel averages the upright pixels of its box, so every
    // source pixel is read once.
    for (int oy = 0; oy < out.height; ++oy) {
        const int v0 = static_cast<int>(static_cast<long long>(oy) * uprightH / out.height);
        const int v1 = std::max(v0 + 1, static_cast<int>(static_cast<long long>(oy + 1) * uprightH / out.height));
        for (int ox = 0; ox < out.width; ++ox) {
            const int u0 = static_cast<int>(static_cast<long long>(ox) * uprightW / out.width);
            const int u1 = std::max(u0 + 1, static_cast<int>(static_cast<long long>(ox + 1) * uprightW / out.width));
            std::uint64_t sum[4] = {0, 0, 0, 0};
            for (int v = v0; v < v1; ++v) {
                for (int u = u0; u < u1; ++u) {
                    const std::uint8_t* p = source(u, v);
                    for (int c = 0; c < 4; ++c) sum[c] += p[c];
                }
            }
            const std::uint64_t n = std::uint64_t(v1 - v0) * (u1 - u0);
            std::uint8_t* q = out.rgba.data() + (std::size_t(oy) * out.width + ox) * 4;
            for (int c = 0; c < 4; ++c) q[c] = static_cast<std::uint8_t>((sum[c] + n / 2) / n);
        }
    }
    return out;
}

std::optional<std::string> encode(const PictureImage& image, std::string_view type, double quality, int turn) {
    if (image.width < 1 || image.height < 1 || image.rgba.size() != std::size_t(image.width) * image.height * 4)
        return std::nullopt;
    if (type == png) return encodePNG(image);
    if (type == jpeg) return encodeJPEG(image, quality, turn >= 1 && turn <= 8 ? turn : 1);
    return std::nullopt;
}

std::optional<PictureImage> thumbnail(const std::filesystem::path& file) {
    auto contents = platform::AtomicFile::read(file);
    if (contents.status != platform::AtomicFile::ReadResult::Status::ok || contents.bytes.size() > maxBytes)
        return std::nullopt;
    auto type = sniff(contents.bytes);
    if (!type) return std::nullopt;
    auto decoded = decode(contents.bytes, *type);
    if (!decoded) return std::nullopt;
    return std::move(decoded->image);
}

std::optional<PictureHeader> header(std::string_view bytes) {
    auto type = sniff(bytes);
    if (!type) return std::nullopt;
    PictureHeader out;
    out.type = *type;
    const auto u32be = [&](std::size_t at) {
        return (std::uint32_t(std::uint8_t(bytes[at])) << 24) | (std::uint32_t(std::uint8_t(bytes[at + 1])) << 16) |
               (std::uint32_t(std::uint8_t(bytes[at + 2])) << 8) | std::uint8_t(bytes[at + 3]);
    };
    if (*type == jpeg) {
        auto decoded = decodeJPEG(bytes, 0, true);
        if (!decoded) return std::nullopt;
        out.width = decoded->width;
        out.height = decoded->height;
        out.orientation = decoded->orientation;
    } else if (*type == png) {
        // The signature, then the IHDR chunk: length, "IHDR", width, height.
        if (bytes.size() < 24 || bytes.substr(12, 4) != "IHDR") return std::nullopt;
        const std::uint32_t w = u32be(16), h = u32be(20);
        if (w > sideMost || h > sideMost) return std::nullopt;
        out.width = static_cast<int>(w);
        out.height = static_cast<int>(h);
    } else {
        if (bytes.size() < 10) return std::nullopt;
        out.width = std::uint8_t(bytes[6]) | (std::uint8_t(bytes[7]) << 8);
        out.height = std::uint8_t(bytes[8]) | (std::uint8_t(bytes[9]) << 8);
    }
    if (out.width < 1 || out.height < 1) return std::nullopt;
    return out;
}

std::optional<PictureImage> decodeNear(std::string_view bytes, int longest) {
    if (bytes.empty() || bytes.size() > maxBytes) return std::nullopt;
    auto type = sniff(bytes);
    if (!type) return std::nullopt;
    std::optional<Decoded> decoded;
    if (*type == jpeg) decoded = decodeJPEG(bytes, std::max(longest, 0));
    else if (*type == png) decoded = decodePNG(bytes, true);
    else decoded = decodeGIF(bytes);
    if (!decoded || decoded->damaged) return std::nullopt;
    return std::move(decoded->image);
}

std::optional<PreparedPicture> prepare(std::string_view bytes, std::string_view type) {
    if (bytes.empty() || bytes.size() > maxBytes) return std::nullopt;
    return make(bytes, type);
}

std::optional<PreparedPicture> make(std::string_view bytes, std::string_view hint) {
    const std::string type = sniff(bytes).value_or(std::string(hint));
    auto decoded = decode(bytes, type);
    if (!decoded) return std::nullopt;
    const PictureImage& image = decoded->image;
    if (static_cast<long long>(image.width) * image.height > decodedMost) return std::nullopt;
    const std::string copiedDigest = digest(bytes);

    if (type == gif && decoded->frames >= 2 && bytes.size() <= maxMovingBytes) {
        auto small = drawn(image, thumbnailLongest, decoded->orientation);
        auto thumb = small ? encodeThumbnail(*small) : std::nullopt;
        if (!thumb) return std::nullopt;
        return PreparedPicture{std::string(bytes), std::move(*thumb),
                               ClipPicture{std::string(gif), decoded->width, decoded->height, copiedDigest, copiedDigest}};
    }

    const bool wantsPNG = image.alpha || type == png;
    int orientation = decoded->orientation;
    std::optional<PictureImage> redrawn;
    if (std::max(image.width, image.height) > longest || (wantsPNG && orientation != 1)) {
        redrawn = drawn(image, longest, orientation);
        if (!redrawn) return std::nullopt;
        orientation = 1;
    }
    const PictureImage& working = redrawn ? *redrawn : image;
    std::optional<std::string> kept;
    std::string_view keptType;
    if (wantsPNG) {
        kept = encodePNG(working);
        if (kept && !working.alpha && kept->size() > opaquePNGMost) kept.reset();
        if (kept) keptType = png;
    }
    if (!kept) {
        kept = encodeJPEG(working, 0.82, orientation);
        keptType = jpeg;
    }
    if (!kept) return std::nullopt;
    auto small = drawn(working, thumbnailLongest, orientation);
    auto thumb = small ? encodeThumbnail(*small) : std::nullopt;
    if (!thumb) return std::nullopt;
    const bool quarter = quarterTurn(orientation);
    const int shownWidth = quarter ? working.height : working.width;
    const int shownHeight = quarter ? working.width : working.height;
    std::string keptDigest = digest(*kept);
    return PreparedPicture{std::move(*kept), std::move(*thumb),
                           ClipPicture{std::string(keptType), shownWidth, shownHeight, copiedDigest, std::move(keptDigest)}};
}

}  // namespace ClipPictures

}  // namespace velmoran

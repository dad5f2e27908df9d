/*
 * Turns packed text into bytes by dropping newlines and strictly decoding Base64, then into text
 * by inflating raw DEFLATE with zlib. text runs both steps in order. Any malformed input at either
 * step gives nothing rather than a partial result.
 */
#include "VelmoranKit/Keyboard/Packed.hpp"

#include <array>
#include <cstdint>

#include <zlib.h>

namespace velmoran::Packed {

namespace {

// Gives -1 for characters outside the alphabet, including "=", which the decoder handles before
// calling this.
int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Strict standard Base64: whole quanta of four, "=" only as the final padding.
std::optional<std::string> decodeBase64(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    // Each quantum of four characters packs 24 bits, giving three bytes, or fewer when padded:
    // "QQ==" yields one byte.
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int pad = 0;
        std::uint32_t quantum = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const char c = text[i + k];
            int v = 0;
            if (c == '=') {
                // "=" may only appear in the last quantum at positions 2 or 3, so "Q===" is
                // rejected.
                if (!last || k < 2) return std::nullopt;
                ++pad;
            } else {
                // A character after padding, as in "QQ=Q", is rejected.
                if (pad > 0) return std::nullopt;
                v = base64Value(c);
                if (v < 0) return std::nullopt;
            }
            quantum = (quantum << 6) | static_cast<std::uint32_t>(v);
        }
        out.push_back(static_cast<char>((quantum >> 16) & 0xFF));
        if (pad < 2) out.push_back(static_cast<char>((quantum >> 8) & 0xFF));
        if (pad < 1) out.push_back(static_cast<char>(quantum & 0xFF));
    }
    return out;
}

}  // namespace

std::optional<std::string> inflated(std::string_view data) {
    z_stream stream{};
    // Negative window bits select raw DEFLATE, with no zlib or gzip header or checksum.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    std::string out;
    std::array<char, 16384> buffer{};
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
        stream.avail_out = static_cast<uInt>(buffer.size());
        status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END) break;
        out.append(buffer.data(), buffer.size() - stream.avail_out);
        if (status == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) {
            status = Z_DATA_ERROR;  // input ran out before the stream ended
            break;
        }
    }
    // Success needs the stream's end and no bytes left over after it, so trailing data is
    // rejected.
    const bool complete = status == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd(&stream);
    if (!complete) return std::nullopt;
    return out;
}

std::optional<std::string> bytes(std::string_view packed) {
    std::string joined;
    joined.reserve(packed.size());
    for (char c : packed)
        if (c != '\n') joined.push_back(c);
    return decodeBase64(joined);
}

std::optional<std::string> text(std::string_view packed) {
    const auto data = bytes(packed);
    if (!data) return std::nullopt;
    return inflated(*data);
}

}  // namespace velmoran::Packed

#include "VelmoranKit/Keyboard/CrossoverTongue.hpp"

#include <array>
#include <cstdint>
#include <utility>

#include <zlib.h>

#include "Platform/Foundation/Strings.hpp"

namespace velmoran {

namespace CrossoverWordTables {

// The word data of the tables is not shipped yet; until it is, no name has a
// table and every language reads an empty list.
std::optional<std::string_view> packed(std::string_view) { return std::nullopt; }

}  // namespace CrossoverWordTables

namespace CrossoverTongue {
namespace {

// Keyboard codes whose table has another name; an empty name means the
// language has no table (and does not fall back to its base code either).
constexpr std::array<std::pair<std::string_view, std::string_view>, 15> aliases{{
    {"nn", "nb"}, {"sr-Latn", "sr-Latn"}, {"sma", ""}, {"ars", "ar"}, {"eu-FR", "eu"},
    {"mai", "hi"}, {"doi", "hi"}, {"brx", ""}, {"sa", ""}, {"kok", "mr"}, {"ks", "ur"},
    {"ks-Deva", ""}, {"sd-Deva", ""}, {"sat-Deva", ""}, {"ms-Arab", ""},
}};

std::optional<std::string_view> alias(std::string_view code) {
    for (const auto& [from, to] : aliases)
        if (from == code) return to;
    return std::nullopt;
}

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
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int pad = 0;
        std::uint32_t quantum = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const char c = text[i + k];
            int v = 0;
            if (c == '=') {
                if (!last || k < 2) return std::nullopt;
                ++pad;
            } else {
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

// Raw DEFLATE (no header, no checksum). The stream must end properly; data
// that stops early or carries bytes after its end is refused.
std::optional<std::string> inflateRaw(std::string_view data) {
    z_stream stream{};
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
    const bool complete = status == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd(&stream);
    if (!complete) return std::nullopt;
    return out;
}

}  // namespace

std::optional<std::vector<std::string>> unpack(std::string_view packed) {
    std::string joined;
    joined.reserve(packed.size());
    for (char c : packed)
        if (c != '\n') joined.push_back(c);
    auto bytes = decodeBase64(joined);
    if (!bytes) return std::nullopt;
    auto text = inflateRaw(*bytes);
    if (!text || !platform::isValidUtf8(*text)) return std::nullopt;
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start <= text->size()) {
        std::size_t end = text->find(' ', start);
        if (end == std::string::npos) end = text->size();
        if (end > start) words.emplace_back(text->substr(start, end - start));
        start = end + 1;
    }
    return words;
}

std::vector<std::string> list(std::string_view language) { return list(language, CrossoverWordTables::packed); }

std::vector<std::string> list(std::string_view language, const Tables& tables) {
    const auto mapped = alias(language);
    std::array<std::string_view, 2> candidates{mapped.value_or(language), {}};
    if (!mapped) {
        const auto dash = language.find('-');
        if (dash != std::string_view::npos) candidates[1] = language.substr(0, dash);
    }
    for (const auto name : candidates) {
        if (name.empty()) continue;
        const auto text = tables(name);
        if (!text) continue;
        if (auto words = unpack(*text)) return std::move(*words);
    }
    return {};
}

}  // namespace CrossoverTongue

}  // namespace velmoran

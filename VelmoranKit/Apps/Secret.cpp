/*
 * Builds the sign-in's secrets and their text forms. A Secret turns into JSON as its bare string.
 * Random texts and store versions come from the platform's secure random bytes; PKCE challenges
 * are SHA-256 digests. Both are written through the standard base64 encoder and then made
 * URL-safe. Decoding takes either alphabet back.
 */
#include "VelmoranKit/Apps/Secret.hpp"

#include "Platform/Foundation/Json.hpp"

#include "Platform/Foundation/Digest.hpp"
#include "Platform/Foundation/Random.hpp"

namespace velmoran {

void to_json(nlohmann::json& json, const Secret& secret) { json = secret.value; }

// get<std::string> throws when the JSON value is not a string.
void from_json(const nlohmann::json& json, Secret& secret) { secret.value = json.get<std::string>(); }

namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Drops '=' padding and maps '+' to '-' and '/' to '_': "ab+/==" becomes "ab-_".
std::string urlSafe(std::string text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '=') continue;
        out += c == '+' ? '-' : c == '/' ? '_' : c;
    }
    return out;
}

// Gives the index of a standard-alphabet character, or -1; decode has already mapped '-' and '_'
// to '+' and '/'.
int sextet(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

namespace Base64URL {

std::string standard(std::string_view bytes) {
    std::string out;
    // There are four characters for each started group of three bytes: 4 bytes reserve 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Only full three-byte groups go through here; a trailing one or two bytes are padded below,
    // so "M" ends as "TQ==".
    for (; i + 2 < bytes.size(); i += 3) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                     static_cast<unsigned char>(bytes[i + 2]);
        out += alphabet[v >> 18 & 63];
        out += alphabet[v >> 12 & 63];
        out += alphabet[v >> 6 & 63];
        out += alphabet[v & 63];
    }
    if (i + 1 == bytes.size()) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        out += alphabet[v >> 18 & 63];
        out += alphabet[v >> 12 & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += alphabet[v >> 18 & 63];
        out += alphabet[v >> 12 & 63];
        out += alphabet[v >> 6 & 63];
        out += '=';
    }
    return out;
}

std::optional<std::string> decode(std::string_view text) {
    std::string kept;
    kept.reserve(text.size() + 3);
    for (char c : text) {
        if (c == '\n' || c == '\r' || c == '=') continue;
        kept += c == '-' ? '+' : c == '_' ? '/' : c;
    }
    // One character over a group of four cannot be padded into bytes.
    if (kept.size() % 4 == 1) return std::nullopt;
    std::string out;
    out.reserve(kept.size() / 4 * 3 + 2);
    unsigned buffer = 0;
    int bits = 0;
    for (unsigned char c : kept) {
        int value = sextet(c);
        if (value < 0) return std::nullopt;
        // The buffer is kept to 24 bits, and a byte is written each time 8 bits are waiting.
        // Leftover bits under 8 are dropped: "TQ" gives 12 bits, one byte "M" and 4 bits
        // discarded.
        buffer = (buffer << 6 | static_cast<unsigned>(value)) & 0xFFFFFF;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>(buffer >> bits & 0xFF);
        }
    }
    return out;
}

}  // namespace Base64URL

namespace Randomness {

std::string text() {
    // The 32 bytes encode to 44 characters with one '='. Stripping the '=' leaves the 43
    // characters.
    auto bytes = platform::secureRandomBytes(32);
    return urlSafe(Base64URL::standard(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
}

bool same(std::string_view a, std::string_view b) {
    // Digests of equal length are compared with no early exit, so the time taken does not depend
    // on where the texts first differ.
    auto left = platform::sha256(a);
    auto right = platform::sha256(b);
    unsigned char differ = 0;
    for (std::size_t i = 0; i < left.size() && i < right.size(); ++i) {
        differ |= static_cast<unsigned char>(left[i] ^ right[i]);
    }
    return differ == 0;
}

std::uint64_t version() {
    for (;;) {
        // The eight bytes are folded most significant first, and a zero draw is drawn again so a
        // version is never 0.
        auto bytes = platform::secureRandomBytes(8);
        std::uint64_t value = 0;
        for (auto byte : bytes) value = value << 8 | byte;
        if (value != 0) return value;
    }
}

}  // namespace Randomness

// The verifier is declared before the challenge, so it is already set when the challenge reads
// verifier.value. The challenge is the unpadded base64url of its SHA-256 digest.
PKCE::PKCE(std::string verifierText)
    : verifier(std::move(verifierText)), challenge(urlSafe(Base64URL::standard(platform::sha256(verifier.value)))) {}

}  // namespace velmoran

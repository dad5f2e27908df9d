/*
 * Converts bytes to hex text and computes SHA-256 digests with OpenSSL's one-shot EVP_Digest;
 * sha256Hex chains the two.
 */
#include "Platform/Foundation/Digest.hpp"

#include <array>
#include <stdexcept>

#include <openssl/evp.h>

namespace velmoran::platform {

std::string toHex(std::span<const unsigned char> bytes, bool upperCase) {
    const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    // Each byte gives its high nibble and then its low one, so 0x3F becomes "3f", or "3F" when
    // upperCase is set.
    for (const unsigned char byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

std::string toHex(std::string_view bytes, bool upperCase) {
    return toHex(std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()), upperCase);
}

std::string sha256(std::string_view bytes) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    // The buffer is sized for OpenSSL's largest digest, and any result other than 32 bytes counts
    // as a failure and throws.
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1 || size != 32) {
        throw std::runtime_error("SHA-256 unavailable");
    }
    return std::string(reinterpret_cast<const char*>(digest.data()), size);
}

std::string sha256Hex(std::string_view bytes) { return toHex(sha256(bytes)); }

}  // namespace velmoran::platform

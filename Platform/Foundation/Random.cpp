/*
 * Supplies random bytes from OpenSSL's RAND_bytes, and randomBytes falls back to a Mersenne
 * Twister seeded from the steady clock and process id when that throws. randomHex and uuidString
 * build text from randomBytes through toHex, while uuidFromString only checks UUID text and
 * upper-cases it.
 */
#include "Platform/Foundation/Random.hpp"

#include <chrono>
#include <random>
#include <stdexcept>

#include <unistd.h>

#include <openssl/rand.h>

#include "Platform/Foundation/Digest.hpp"

namespace velmoran::platform {

std::vector<unsigned char> secureRandomBytes(std::size_t n) {
    std::vector<unsigned char> bytes(n);
    // The n > 0 test skips OpenSSL for an empty request, so zero bytes gives an empty vector.
    if (n > 0 && RAND_bytes(bytes.data(), static_cast<int>(n)) != 1) {
        throw std::runtime_error("the secure random generator failed");
    }
    return bytes;
}

std::vector<unsigned char> randomBytes(std::size_t n) {
    try {
        return secureRandomBytes(n);
    } catch (const std::runtime_error&) {
        // The seed XORs the clock's tick count with the process id shifted into the high 32 bits,
        // so it changes with both.
        const auto seed = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                          (static_cast<std::uint64_t>(::getpid()) << 32);
        std::mt19937_64 generator(seed);
        std::vector<unsigned char> bytes(n);
        for (auto& byte : bytes) byte = static_cast<unsigned char>(generator());
        return bytes;
    }
}

std::string randomHex(std::size_t n, bool upperCase) { return toHex(randomBytes(n), upperCase); }

std::string uuidString(bool upperCase) {
    auto bytes = randomBytes(16);
    // Sets the version nibble to 4 and the top two variant bits to 10, as RFC 4122 version 4
    // requires.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
    std::string text = toHex(bytes, upperCase);
    // Dashes go in from the back, so no insert shifts a later position: the 32 hex digits become
    // 8-4-4-4-12, with dashes at 8, 13, 18 and 23.
    for (const std::size_t at : {20, 16, 12, 8}) text.insert(at, 1, '-');
    return text;
}

std::optional<std::string> uuidFromString(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    std::string out(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        char& c = out[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return std::nullopt;
        } else if (c >= 'a' && c <= 'f') {
            c = static_cast<char>(c - 'a' + 'A');
        } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
            return std::nullopt;
        }
    }
    return out;
}

}  // namespace velmoran::platform

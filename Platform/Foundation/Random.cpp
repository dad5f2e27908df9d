#include "Platform/Foundation/Random.hpp"

#include <chrono>
#include <random>
#include <stdexcept>

#include <unistd.h>

#include <openssl/rand.h>

namespace velmoran::platform {

namespace {

std::string hex(const std::vector<unsigned char>& bytes, bool upperCase, bool dashed) {
    const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2 + 4);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (dashed && (i == 4 || i == 6 || i == 8 || i == 10)) text += '-';
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

}  // namespace

std::vector<unsigned char> secureRandomBytes(std::size_t n) {
    std::vector<unsigned char> bytes(n);
    if (n > 0 && RAND_bytes(bytes.data(), static_cast<int>(n)) != 1) {
        throw std::runtime_error("the secure random generator failed");
    }
    return bytes;
}

std::vector<unsigned char> randomBytes(std::size_t n) {
    try {
        return secureRandomBytes(n);
    } catch (const std::runtime_error&) {
        const auto seed = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                          (static_cast<std::uint64_t>(::getpid()) << 32);
        std::mt19937_64 generator(seed);
        std::vector<unsigned char> bytes(n);
        for (auto& byte : bytes) byte = static_cast<unsigned char>(generator());
        return bytes;
    }
}

std::string randomHex(std::size_t n, bool upperCase) { return hex(randomBytes(n), upperCase, false); }

std::string uuidString(bool upperCase) {
    auto bytes = randomBytes(16);
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
    return hex(bytes, upperCase, true);
}

}  // namespace velmoran::platform

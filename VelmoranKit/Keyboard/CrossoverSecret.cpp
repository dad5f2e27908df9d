/*
 * Makes and uses the per-install key. fresh fills the 32 key bytes from the platform's secure
 * random source, and number hashes a scope and a word with HMAC-SHA256 under that key into a
 * 32-bit number.
 */
#include "VelmoranKit/Keyboard/CrossoverSecret.hpp"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "Platform/Foundation/Random.hpp"

namespace velmoran {

CrossoverSecret CrossoverSecret::fresh() {
    CrossoverSecret secret;
    const auto bytes = platform::secureRandomBytes(secret.key.size());
    std::copy_n(bytes.begin(), secret.key.size(), secret.key.begin());
    return secret;
}

std::uint32_t CrossoverSecret::number(std::string_view word, std::string_view scope) const {
    std::string message;
    message.reserve(scope.size() + 1 + word.size());
    message.append(scope);
    // The zero byte keeps scope and word apart, so scope "ab" with word "c" and scope "a" with
    // word "bc" hash different messages.
    message.push_back('\0');
    message.append(word);
    unsigned char code[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char*>(message.data()), message.size(), code, &length) ||
        length < 4) {
        throw std::runtime_error("HMAC-SHA256 failed");
    }
    return static_cast<std::uint32_t>(code[0]) | static_cast<std::uint32_t>(code[1]) << 8 |
           static_cast<std::uint32_t>(code[2]) << 16 | static_cast<std::uint32_t>(code[3]) << 24;
}

}  // namespace velmoran

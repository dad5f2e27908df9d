#pragma once
// The per-install key that turns the words the crossover memory counts into
// numbers: without it the numbers cannot be turned back into words.
#include <array>
#include <cstdint>
#include <string_view>

namespace velmoran {

struct CrossoverSecret {
    std::array<unsigned char, 32> key{};

    // A new key from the system's secure random source.
    static CrossoverSecret fresh();
    // The number of `word` within `scope` (a language code, or a pair key):
    // the first four bytes, little-endian, of HMAC-SHA256 over the scope,
    // one zero byte and the word.
    std::uint32_t number(std::string_view word, std::string_view scope) const;

    friend bool operator==(const CrossoverSecret&, const CrossoverSecret&) = default;
};

}  // namespace velmoran

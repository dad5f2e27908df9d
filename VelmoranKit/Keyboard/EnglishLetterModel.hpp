#pragma once
// How likely each lower-case English letter comes next, given up to two
// letters before it in the word: a fixed trigram table shipped with the kit.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace velmoran::EnglishLetterModel {

// 27 × 27 × 26 bytes: ((b × 27) + a) × 26 + c, with 26 standing for "no
// letter"; a byte v means the probability exp(−v / 32).
inline constexpr std::size_t tableSize = 27 * 27 * 26;

// 0–25 for a single ASCII scalar a–z; none for anything else (capitals too).
std::optional<int> index(std::string_view character);
// The probability of c after a (the letter just before it) and b (the one
// before a). Without a, b is ignored; anything not a letter counts as none.
double probability(std::string_view c, std::optional<std::string_view> a, std::optional<std::string_view> b);
// The decoded table, made once. A packed text that does not decode to the
// table's size gives zeros (every letter then has probability 1).
std::span<const std::uint8_t, tableSize> table();
// The table's packed text (Base64).
std::string_view packed();
// The table a packed text decodes to, or zeros.
std::array<std::uint8_t, tableSize> decode(std::string_view packed);

}  // namespace velmoran::EnglishLetterModel

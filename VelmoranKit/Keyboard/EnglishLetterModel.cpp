#include "VelmoranKit/Keyboard/EnglishLetterModel.hpp"

#include <cmath>
#include <string>

#include "VelmoranKit/Keyboard/Data/KeyboardData.hpp"
#include "VelmoranKit/Keyboard/Packed.hpp"

namespace velmoran::EnglishLetterModel {

namespace {
constexpr int none = 26;

int letterOrNone(std::optional<std::string_view> character) {
    if (!character) return none;
    return index(*character).value_or(none);
}
}  // namespace

std::optional<int> index(std::string_view character) {
    if (character.size() != 1 || character[0] < 'a' || character[0] > 'z') return std::nullopt;
    return character[0] - 'a';
}

std::string_view packed() { return KeyboardData::englishLetterTable(); }

std::array<std::uint8_t, tableSize> decode(std::string_view text) {
    std::array<std::uint8_t, tableSize> bytes{};
    const auto decoded = Packed::bytes(text);
    if (!decoded || decoded->size() != tableSize) return bytes;
    for (std::size_t i = 0; i < tableSize; ++i) bytes[i] = static_cast<std::uint8_t>((*decoded)[i]);
    return bytes;
}

std::span<const std::uint8_t, tableSize> table() {
    static const std::array<std::uint8_t, tableSize> decoded = decode(packed());
    return decoded;
}

double probability(std::string_view c, std::optional<std::string_view> a, std::optional<std::string_view> b) {
    const auto candidate = index(c);
    if (!candidate) return 0;
    const int before = a ? letterOrNone(a) : none;
    const int beforeThat = a ? letterOrNone(b) : none;
    const std::size_t at = static_cast<std::size_t>((beforeThat * 27 + before) * 26 + *candidate);
    return std::exp(-static_cast<double>(table()[at]) / 32.0);
}

}  // namespace velmoran::EnglishLetterModel

/*
 * Decides how dictated pieces are spaced when appended: a character counts as unspaced when its
 * first Unicode scalar falls inside one of a fixed table of inclusive ranges. joining trims the
 * new piece and puts a single space in front only when the text before it ends in a visible,
 * spaced character and the piece starts with a spaced one.
 */
#include "VelmoranKit/Voice/VoiceText.hpp"

#include <optional>

#include "Platform/Foundation/Strings.hpp"

namespace velmoran {

namespace {

std::optional<char32_t> firstScalar(std::string_view text) {
    if (text.empty()) return std::nullopt;
    // Only the first character is read: pieces may be long.
    auto scalars = platform::toUtf32(platform::prefixCharacters(text, 1));
    if (scalars.empty()) return std::nullopt;
    return scalars.front();
}

bool unspacedScalar(char32_t c) {
    struct Range {
        char32_t from, to;
    };
    // Inclusive bounds, checked one by one; the first range that holds the scalar decides.
    static constexpr Range ranges[] = {
        {0x0E00, 0x0EFF}, {0x1000, 0x109F}, {0x1780, 0x17FF}, {0x3000, 0x303F}, {0x3040, 0x30FF},
        {0x31F0, 0x31FF}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xF900, 0xFAFF}, {0xFF00, 0xFF0F},
        {0xFF1A, 0xFF20}, {0x20000, 0x2FA1F},
    };
    for (const auto& range : ranges) {
        if (c >= range.from && c <= range.to) return true;
    }
    return false;
}

}  // namespace

bool VoiceText::unspaced(std::string_view character) {
    auto scalar = firstScalar(character);
    return scalar && unspacedScalar(*scalar);
}

std::string VoiceText::joining(std::string_view text, std::string_view before) {
    const auto piece = platform::trimWhitespaceAndNewlines(text);
    if (piece.empty() || before.empty()) return std::string(piece);
    // Only the last character of `before` matters: before "hello" and text "  world " give "world"
    // with 'o' before it, neither side unspaced, so the result is " world".
    const auto last = platform::suffixCharacters(before, 1);
    auto lastScalar = firstScalar(last);
    if (!lastScalar || platform::isWhitespaceOrNewline(*lastScalar)) return std::string(piece);
    if (unspacedScalar(*lastScalar) || unspaced(piece)) return std::string(piece);
    return " " + std::string(piece);
}

std::string VoiceText::join(std::string_view a, std::string_view b) {
    // Either part empty returns the other as given, untrimmed, with no space.
    if (a.empty()) return std::string(b);
    if (b.empty()) return std::string(a);
    return std::string(a) + joining(b, a);
}

}  // namespace velmoran

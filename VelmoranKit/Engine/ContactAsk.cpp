#include "VelmoranKit/Engine/ContactAsk.hpp"

namespace velmoran::ContactAsk {

bool closed(std::optional<std::string_view> character) {
    if (!character || character->size() < 3) return false;
    // A Hangul syllable (U+AC00..U+D7A3) is three bytes in UTF-8: 1110xxxx 10xxxxxx 10xxxxxx.
    const auto b0 = static_cast<unsigned char>((*character)[0]);
    const auto b1 = static_cast<unsigned char>((*character)[1]);
    const auto b2 = static_cast<unsigned char>((*character)[2]);
    if ((b0 & 0xF0) != 0xE0 || (b1 & 0xC0) != 0x80 || (b2 & 0xC0) != 0x80) return false;
    const char32_t scalar = (static_cast<char32_t>(b0 & 0x0F) << 12) | (static_cast<char32_t>(b1 & 0x3F) << 6) |
                            static_cast<char32_t>(b2 & 0x3F);
    if (scalar < 0xAC00 || scalar > 0xD7A3) return false;
    return (scalar - 0xAC00) % 28 != 0;
}

}  // namespace velmoran::ContactAsk

#pragma once
// Walking UTF-8 text one scalar at a time, without allocating: decode the next
// scalar, step back over the previous one, and cut a text where a scalar
// starts. Ill-formed bytes read as U+FFFD, one per maximal ill-formed
// subsequence (as ICU and the UTF-16 conversions read them), so every walk is
// linear in the bytes and always moves.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include <unicode/utf8.h>

namespace velmoran::platform::Utf8 {

inline constexpr char32_t replacement = 0xFFFD;

inline bool isContinuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The scalar that starts at byte `i`, moving `i` past it; `i` must be before the end.
inline char32_t next(std::string_view text, std::size_t& i) {
    const auto c0 = static_cast<unsigned char>(text[i]);
    if (c0 < 0x80) {
        ++i;
        return c0;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    auto at = static_cast<int32_t>(i);
    UChar32 c = 0;
    U8_NEXT(bytes, at, static_cast<int32_t>(text.size()), c);
    i = static_cast<std::size_t>(at);
    return c < 0 ? replacement : static_cast<char32_t>(c);
}

// The scalar that ends at byte `i`, moving `i` back to its start; `i` must be after the start.
inline char32_t previous(std::string_view text, std::size_t& i) {
    const auto c0 = static_cast<unsigned char>(text[i - 1]);
    if (c0 < 0x80) {
        --i;
        return c0;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    auto at = static_cast<int32_t>(i);
    UChar32 c = 0;
    U8_PREV(bytes, 0, at, c);
    i = static_cast<std::size_t>(at);
    return c < 0 ? replacement : static_cast<char32_t>(c);
}

// The first scalar, or nothing for an empty text.
inline std::optional<char32_t> first(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::size_t i = 0;
    return next(text, i);
}

// The start of the scalar that holds byte `i` (`i` itself at a start or at the end).
inline std::size_t scalarStart(std::string_view text, std::size_t i) {
    if (i >= text.size()) return text.size();
    std::size_t start = i;
    // A scalar is at most four bytes: never step back further than three.
    while (start > 0 && i - start < 3 && isContinuation(text[start])) --start;
    if (!isContinuation(text[start])) {
        std::size_t end = start;
        next(text, end);
        if (end > i) return start;
    }
    return i;  // a stray continuation byte is a scalar of its own
}

// At most the first `maxBytes` bytes, ending where a scalar starts.
inline std::string_view prefix(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    return text.substr(0, scalarStart(text, maxBytes));
}

// At most the last `maxBytes` bytes, starting where a scalar starts.
inline std::string_view suffix(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    std::size_t start = scalarStart(text, text.size() - maxBytes);
    if (start < text.size() - maxBytes) {
        std::size_t end = start;
        next(text, end);
        start = end;
    }
    return text.substr(start);
}

}  // namespace velmoran::platform::Utf8

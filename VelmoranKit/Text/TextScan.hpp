#pragma once
// Small, allocation-free walks over UTF-8 text shared by the language rules:
// scalars, byte-bounded cuts at scalar starts, and Hangul syllable parts.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/uchar.h>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/Foundation/Utf8.hpp"
#include "VelmoranKit/Keyboard/Hangul.hpp"

namespace velmoran::TextScan {

// The scalar at `i`, moving `i` past it; ill-formed bytes read as U+FFFD,
// so any bytes are walked in linear time.
inline char32_t nextScalar(std::string_view text, std::size_t& i) { return platform::Utf8::next(text, i); }

inline std::optional<char32_t> firstScalar(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::size_t i = 0;
    return nextScalar(text, i);
}

inline bool isContinuation(char c) { return platform::Utf8::isContinuation(c); }
inline bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// At most the first `maxBytes` bytes, ending where a scalar starts.
inline std::string_view cutAtScalar(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    std::size_t end = maxBytes;
    while (end > 0 && isContinuation(text[end])) --end;
    return text.substr(0, end);
}

// At most the last `maxBytes` bytes, starting where a scalar starts.
inline std::string_view lastAtScalar(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    std::size_t start = text.size() - maxBytes;
    while (start < text.size() && isContinuation(text[start])) ++start;
    return text.substr(start);
}

// Whether any scalar has a Unicode numeric value.
inline bool hasNumeric(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const char32_t c = nextScalar(text, i);
        if (c < 0x80) {
            if (c >= '0' && c <= '9') return true;
            continue;
        }
        if (u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE) return true;
    }
    return false;
}

// The text as valid UTF-8: a view of the caller's text when it already is,
// else of a repaired copy.
class Valid {
public:
    explicit Valid(std::string_view text) : view_(text) {
        if (!platform::isValidUtf8(text)) {
            owned_ = platform::repairUtf8(text);
            view_ = owned_;
        }
    }
    Valid(const Valid&) = delete;
    Valid& operator=(const Valid&) = delete;
    std::string_view view() const { return view_; }

private:
    std::string owned_;
    std::string_view view_;
};

// --- Hangul syllables (U+AC00..U+D7A3) ---------------------------------------

// The arithmetic lives with the keyboard's Hangul tables.
inline constexpr char32_t firstSyllable = Hangul::syllableBase;
inline constexpr char32_t lastSyllable = Hangul::lastSyllable;

inline bool isSyllable(char32_t c) { return Hangul::isSyllable(c); }

// The syllable the character starts with, if it starts with one.
inline std::optional<char32_t> syllableOf(std::string_view character) {
    const auto c = firstScalar(character);
    if (!c || !isSyllable(*c)) return std::nullopt;
    return c;
}

inline int initialOf(char32_t s) { return Hangul::initialIndexOf(s); }
inline int medialOf(char32_t s) { return Hangul::medialIndexOf(s); }
inline int finalOf(char32_t s) { return Hangul::finalIndexOf(s); }
inline char32_t composeSyllable(int initial, int medial, int final) {
    return Hangul::composedSyllable(initial, medial, final);
}

// Whether the whole text is Hangul syllables.
inline bool allSyllables(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        if (!isSyllable(nextScalar(text, i))) return false;
    }
    return true;
}

// Turns ascending UTF-16 offsets (as Find's ranges give them) of a valid
// UTF-8 text into byte offsets, walking the text once however many offsets
// are asked for.
class ByteCursor {
public:
    explicit ByteCursor(std::string_view text) : text_(text) {}
    std::size_t at(std::size_t utf16) {
        while (unit_ < utf16 && byte_ < text_.size()) {
            const char32_t c = platform::Utf8::next(text_, byte_);
            unit_ += c > 0xFFFF ? 2 : 1;
        }
        return byte_;
    }

private:
    std::string_view text_;
    std::size_t byte_ = 0;
    std::size_t unit_ = 0;
};

// The runs of a text made of scalars for which `keep` is true, in order.
template <typename Keep>
std::vector<std::string> pieces(std::string_view text, Keep keep) {
    std::vector<std::string> out;
    std::string current;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t start = i;
        const char32_t c = nextScalar(text, i);
        if (keep(c)) {
            current.append(text.substr(start, i - start));
        } else if (!current.empty()) {
            out.push_back(std::move(current));
            current.clear();
        }
    }
    if (!current.empty()) out.push_back(std::move(current));
    return out;
}

// The pieces between single spaces, empty ones dropped.
inline std::vector<std::string> spaceSeparated(std::string_view text) {
    return pieces(text, [](char32_t c) { return c != U' '; });
}

}  // namespace velmoran::TextScan

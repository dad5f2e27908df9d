/*
 * Picks a key caption's font size and lift from the script of its leading scalars, and turns
 * captions that begin with a combining mark or a joiner into text that shows up when drawn. It
 * also maps three language codes to the glyph-shape identifier. Each function decodes the UTF-8
 * text to scalars on its own, and they share no state.
 */
#include "VelmoranKit/Keyboard/KeyLabel.hpp"

#include <unicode/uchar.h>

#include "Platform/Foundation/Strings.hpp"

namespace velmoran::KeyLabel {

namespace {

// Both ends of the range count as inside.
bool within(char32_t c, char32_t lo, char32_t hi) { return c >= lo && c <= hi; }

bool hangul(char32_t c) { return within(c, 0x1100, 0x11FF) || within(c, 0x3130, 0x318F) || within(c, 0xAC00, 0xD7AF); }

}  // namespace

double size(std::string_view text) {
    for (char32_t c : platform::toUtf32(text)) {
        if (c < 0x300 || c == 0x200C || c == 0x200D || c == 0x25CC) continue;
        if (within(c, 0x0780, 0x07BF)) return 19;
        if (within(c, 0x0900, 0x0D7F)) return 17;
        if (within(c, 0x0F00, 0x0FFF)) return 28;
        if (within(c, 0x1000, 0x109F)) return 19.5;
        if (within(c, 0x1780, 0x17FF)) return 20;
        if (hangul(c)) return 22;
        // The first deciding scalar settles the size, and any scalar outside the listed ranges
        // gives 23.
        return 23;
    }
    // Empty text, or text made only of skipped scalars, also gets 23.
    return 23;
}

std::string drawn(std::string_view text) {
    const std::u32string scalars = platform::toUtf32(text);
    if (scalars.empty() || scalars[0] < 0x300) return std::string(text);
    const char32_t s = scalars[0];
    const std::string circle = "\u25CC";
    // A lone U+200D is shown by name. Followed by more text, the joiner is swapped for the dotted
    // circle.
    if (s == 0x200D) {
        if (scalars.size() == 1) return "ZWJ";
        return circle + platform::fromUtf32(scalars.substr(1));
    }
    // U+200C is named only when alone. With more text after it, it is in no range below and comes
    // back unchanged.
    if (s == 0x200C && scalars.size() == 1) return "ZWNJ";
    // These ranges only pick candidates; ICU's general category decides below.
    const bool combining = within(s, 0x0300, 0x036F) || within(s, 0x0591, 0x05C7) || within(s, 0x0610, 0x061A) ||
                           within(s, 0x064B, 0x065F) || s == 0x0670 || within(s, 0x06D6, 0x06ED) || s == 0x0711 ||
                           within(s, 0x0730, 0x074A) || within(s, 0x07A6, 0x07B0) || within(s, 0x07EB, 0x07F3) ||
                           within(s, 0x08D3, 0x08FF) || within(s, 0x1E944, 0x1E94A);
    if (combining) {
        const auto category = u_charType(static_cast<UChar32>(s));
        // Only nonspacing and enclosing marks get the circle; a spacing mark in the ranges is
        // returned as is.
        if (category == U_NON_SPACING_MARK || category == U_ENCLOSING_MARK) return circle + std::string(text);
        return std::string(text);
    }
    if (s == 0x0F18 || s == 0x0F19 || s == 0x0F35 || s == 0x0F37 || s == 0x0F39 || within(s, 0x0F71, 0x0F84) ||
        within(s, 0x0F86, 0x0F87) || within(s, 0x0F8D, 0x0FBC))
        return circle + std::string(text);
    // These get a leading no-break space instead of a dotted circle.
    if (s == 0x0E31 || within(s, 0x0E34, 0x0E3A) || within(s, 0x0E47, 0x0E4E) || s == 0x0EB1 ||
        within(s, 0x0EB4, 0x0EBC) || within(s, 0x0EC8, 0x0ECE))
        return "\u00A0" + std::string(text);
    return std::string(text);
}

std::optional<std::string> shapes(const KeyboardLanguage& language) {
    // The language's own code is the identifier.
    if (language.code == "bg" || language.code == "sr" || language.code == "mk") return language.code;
    return std::nullopt;
}

double lift(std::string_view text) {
    const std::u32string scalars = platform::toUtf32(text);
    // Only a caption whose first scalar lies in the hangul ranges stays unraised; empty text is
    // raised 1.67 like any other.
    return !scalars.empty() && hangul(scalars[0]) ? 0 : 1.67;
}

}  // namespace velmoran::KeyLabel

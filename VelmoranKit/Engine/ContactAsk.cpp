/*
 * Tells whether a character's first scalar is a precomposed Hangul syllable with a final
 * consonant; an absent character gives false.
 */
#include "VelmoranKit/Engine/ContactAsk.hpp"

#include "Platform/Foundation/Utf8.hpp"
#include "VelmoranKit/Keyboard/Hangul.hpp"

namespace velmoran {

bool ContactAsk::closed(std::optional<std::string_view> character) {
    if (!character) return false;
    const auto scalar = platform::Utf8::first(*character);
    return scalar && Hangul::hasFinal(*scalar);
}

}  // namespace velmoran

/*
 * Runs a typed key through a `LetterComposer` built afresh for this code and layout on each call.
 * Nothing is kept between keys except the caller's `composed` text.
 */
#include "VelmoranKit/Keyboard/LetterKeys.hpp"

#include "VelmoranKit/Keyboard/LetterComposer.hpp"

namespace velmoran::LetterKeys {

std::optional<LetterEdit> edit(std::string_view before, std::string_view key, std::string_view code,
                               LanguageInfo::Composing composing, const LanguageLayout& layout,
                               std::optional<std::string>& composed) {
    return LetterComposer::of(code, composing, layout).edit(before, key, composed);
}

}  // namespace velmoran::LetterKeys

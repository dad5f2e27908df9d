#include "VelmoranKit/Keyboard/TypingPredictor.hpp"

#include <unicode/uchar.h>

#include "Platform/Foundation/Strings.hpp"

namespace velmoran {

std::string TypingPredictor::currentWord(std::string_view text) {
    const std::u32string scalars = platform::toUtf32(text);
    std::size_t start = scalars.size();
    while (start > 0) {
        const char32_t c = scalars[start - 1];
        if (c != U'\'' && c != U'\u2019' && !u_isalpha(static_cast<UChar32>(c))) break;
        start -= 1;
    }
    return platform::fromUtf32(std::u32string_view(scalars).substr(start));
}

}  // namespace velmoran

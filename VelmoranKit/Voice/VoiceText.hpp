#pragma once
// How dictated pieces of text are spaced when they are put side by side:
// one space between words, none where the script writes its words without
// spaces (Thai, Lao, Myanmar, Khmer, Chinese, Japanese and their marks).
#include <string>
#include <string_view>

namespace velmoran {

struct VoiceText {
    // Whether the character (one grapheme cluster; its first scalar counts)
    // belongs to a script written without spaces between words. An empty or
    // ill-formed text gives false.
    static bool unspaced(std::string_view character);
    // The piece to append after `before`: `text` trimmed of white space and
    // line breaks, with one space in front unless `before` is empty or ends
    // in white space, or either neighbouring character is unspaced.
    static std::string joining(std::string_view text, std::string_view before);
    // `a` then `b` spaced as joining says; either alone, untrimmed, when the
    // other is empty.
    static std::string join(std::string_view a, std::string_view b);
};

}  // namespace velmoran

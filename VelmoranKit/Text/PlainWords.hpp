#pragma once
// Chat slang, abbreviations and idioms of a source text rewritten into plain
// wording before the text goes to the on-device translator, which renders
// slang literally ("break a leg", "담주", "めっちゃ"). English, Korean and
// Japanese sources; any other language passes unchanged.
#include <span>
#include <string>
#include <string_view>

#include "VelmoranKit/Text/Find.hpp"

namespace velmoran::PlainWords {

// One rewrite: a pattern and its replacement template.
struct Pair {
    Find::Pattern pattern;
    std::string_view templ;
};

// The text with its slang written out; `from` is the source language code,
// compared exactly ("en", "ko", "ja"). A text holding a backquote (code) is
// left alone.
std::string plain(std::string_view text, std::string_view from);

// The rewrite tables, in the order they run.
std::span<const Pair> english();
std::span<const Pair> korean();
std::span<const Pair> japanese();

}  // namespace velmoran::PlainWords

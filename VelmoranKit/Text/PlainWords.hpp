#pragma once
// Chat slang, abbreviations and idioms of a source text rewritten into plain
// wording before the text goes to the on-device translator, which renders
// slang literally ("break a leg", "담주", "めっちゃ"). English, Korean and
// Japanese sources; any other language passes unchanged.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmoran::PlainWords {

// One rewrite: an ICU pattern and its replacement template.
struct Pair {
    std::string_view pattern;
    std::string_view templ;
};

// The text with its slang written out; `from` is the source language code,
// compared exactly ("en", "ko", "ja"). A text holding a backquote (code) is
// left alone.
std::string plain(std::string_view text, std::string_view from);

// The rewrite tables, in the order they run.
const std::vector<Pair>& english();
const std::vector<Pair>& korean();
const std::vector<Pair>& japanese();

}  // namespace velmoran::PlainWords

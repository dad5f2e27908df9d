#pragma once
// Words from data (titles, list names) found in a text as plain text, with
// a test on the characters either side standing in for a pattern's
// look-arounds, so that no pattern is compiled per title.
#include <string_view>

namespace velmoran::GatheringWords {

enum class Edge {
    letter,       // no letter of any script on either side
    asciiWord,    // no ASCII lower-case letter or digit on either side
};

// Whether `word` occurs in `text` with no `edge` character right before or
// after it. Both are compared as given: lower-case them first.
bool contains(std::string_view text, std::string_view word, Edge edge);

}  // namespace velmoran::GatheringWords

#pragma once
// The Korean word table: whole words and the beginnings of words.
#include <string_view>

namespace velmoran {

class KoreanWords {
public:
    // Whether the table holds the word, as a whole word or else as the
    // beginning of one.
    bool has(std::string_view word, bool whole) const;
};

}  // namespace velmoran

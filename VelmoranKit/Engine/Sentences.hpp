#pragma once
// A message cut into sentences and put back together with the spacing that
// stood between them.
#include <string>
#include <string_view>
#include <vector>

namespace velmoran::Sentences {

struct Sentence {
    std::string text;  // as written, closing punctuation included, no line break
    // The whitespace that followed it, and any piece after it that held no
    // letter or digit ("!!", "😊.").
    std::string gap;
    friend bool operator==(const Sentence&, const Sentence&) = default;
};

// The sentences in order; none for an empty or blank text.
std::vector<Sentence> split(std::string_view text);
// The sentences joined by their gaps (a space where a gap is empty, nothing
// after "。", "！" or "？"), trimmed at both ends.
std::string join(const std::vector<Sentence>& sentences);

}  // namespace velmoran::Sentences

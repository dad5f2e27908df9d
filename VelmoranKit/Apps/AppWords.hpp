#pragma once
// Matching the user's words against an app's titles as a person reads them:
// width, case and accents of compatibility forms do not matter, and
// punctuation only separates words.
#include <string>
#include <string_view>
#include <vector>

namespace velmoran::AppWords {

// The plain-word form: NFKC with case folding, letters, marks and digits
// kept, every other run of characters one space, trimmed.
std::string plain(std::string_view text);
// The words of a text's plain form.
std::vector<std::string> words(std::string_view text);
// Whether the text holds every word of the phrase, in any order and each
// anywhere in its plain form ("회의록" in "주간 회의록을"); false for a
// phrase without words.
bool holds(std::string_view text, std::string_view phrase);

}  // namespace velmoran::AppWords

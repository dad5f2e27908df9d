#pragma once
// Small text tools shared by the readers of requests: anchored splits of an
// ask from its text, the sentence test, and counting. Every window is cut at
// character (grapheme) boundaries, never inside one.
//
// Line breaks: a reader first turns "\r\n" and a lone "\r" into "\n", so each
// is one line break for every length gate, line test and pattern, and a text
// a reader hands back holds "\n" breaks only.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "VelmoranKit/Text/Find.hpp"

namespace velmoran::AskText {

struct Split {
    Find::Groups groups;  // the whole match, then each group
    std::string rest;     // the text without the match, trimmed
};

// "\r\n" and a lone "\r" as "\n".
std::string lines(std::string_view text);
// The text trimmed of white space and line breaks, as a string.
std::string trimmed(std::string_view text);
// Trimmed of the given scalars (UTF-8) at both ends.
std::string trimmedOf(std::string_view text, std::u32string_view set);
std::size_t count(std::string_view text);
// Pieces between runs of white space (line breaks included).
std::size_t words(std::string_view text);
std::string first(std::string_view text, std::size_t characters);
std::string last(std::string_view text, std::size_t characters);

// A match at the very start of the first 70 characters, and the rest.
std::optional<Split> after(const Find::Pattern& pattern, std::string_view text);
// A match at the very end of the last 70 characters, and the rest before it.
std::optional<Split> before(const Find::Pattern& pattern, std::string_view text);
// Whether the text ends like a finished sentence (looks at its last 30 characters).
bool isSentence(std::string_view text);
// Whether the text is said to someone else (a question or request to
// "you", a Korean polite or casual ending) rather than an ask of the helper.
bool spokenToSomeone(std::string_view text);
// The letters and digits after the first match of a start-anchored pattern,
// or none when it does not match.
std::optional<std::size_t> alphanumericsAfter(const Find::Pattern& pattern, std::string_view text);

}  // namespace velmoran::AskText

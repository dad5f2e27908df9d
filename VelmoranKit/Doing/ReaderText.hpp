#pragma once
// Small text steps the rule readers of orders, events and places share.
#include <string>
#include <string_view>

namespace velmoran::ReaderText {

// The text without the given scalars at either end.
std::string trimmed(std::string_view text, std::u32string_view set);
// The text without white space and line breaks at either end.
std::string trimmedSpace(std::string_view text);
// Invisible format marks dropped (the zero-width joiner stays), runs of
// white space and line separators folded to one space, ends trimmed.
std::string cleaned(std::string_view text);
// The first `n` characters.
std::string first(std::string_view text, std::size_t n);
std::size_t count(std::string_view text);
// The text with its first character upper-cased.
std::string capitalised(std::string_view text);

}  // namespace velmoran::ReaderText

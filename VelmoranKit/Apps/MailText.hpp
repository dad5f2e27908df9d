#pragma once
// Texts from mail and other outside answers made fit to show.
#include <cstddef>
#include <string>
#include <string_view>

namespace velmoran::MailText {

// One display line of at most `most` characters: invisible characters
// removed, every run of white space (line breaks too) one space, "…" after
// a cut. Only the first 4 x `most` characters are looked at.
std::string oneLine(std::string_view text, std::size_t most);

// A text prepared as a mail body: invisible characters removed, every line
// trimmed, runs of blank lines kept as one, cut to `most` characters.
std::string body(std::string_view text, std::size_t most);

}  // namespace velmoran::MailText

#pragma once
// Texts from mail and other outside answers made fit to show, to search and
// to quote to a language model. Counts are characters (grapheme clusters).
// Every function takes any bytes (invalid UTF-8 reads as U+FFFD), returns
// valid UTF-8 and reads only a bounded prefix of its input.
#include <cstddef>
#include <string>
#include <string_view>

#include "Platform/Foundation/Date.hpp"

namespace velmoran::MailText {

// The standing rule a prompt puts beside a fenced mail.
extern const std::string_view rule;

// Invisible and direction-changing characters removed, unusual spaces made
// plain spaces, CR and line/paragraph separators made line feeds (CR LF
// gives two), then NFC.
std::string visible(std::string_view text);

// One display line of at most `most` characters, "…" after a cut. Only the
// first 4 x `most` characters are looked at.
std::string oneLine(std::string_view text, std::size_t most);

// A text prepared as a mail body: each line's runs of spaces and tabs made
// one space, runs of blank lines kept as one, reading stopped once the lines
// kept exceed `most` characters, cut to `most`. Only the first 3 x `most`
// characters are looked at.
std::string body(std::string_view text, std::size_t most);

// The text above quoted lines, reply headers and forwarded history.
// Only the first 3000 lines are looked at.
std::string withoutQuoted(std::string_view text);

struct Fenced {
    std::string block;
    std::string fence;
};

// The mail as a block between two lines of a fresh random fence, which its
// text can never hold, nor "<" or ">".
Fenced fenced(std::string_view text, std::string_view from, platform::Date date);

}  // namespace velmoran::MailText

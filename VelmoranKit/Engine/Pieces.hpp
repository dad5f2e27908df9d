#pragma once
// The cutting of a long text into pieces that are rewritten one by one and
// joined again: each piece's `lead`, its content, then its `gap` rebuild the
// layout of the source. Sizes are counted in characters.
#include <string>
#include <string_view>
#include <vector>

namespace velmoran::Pieces {

struct Piece {
    std::string text;   // trimmed; never empty for prose
    std::string gap;    // the white space that followed it
    bool asIs = false;  // a fenced code block, passed through unchanged
    std::string lead;   // the white space that preceded it; empty for code blocks

    friend bool operator==(const Piece&, const Piece&) = default;
};

// The pieces of a text in source order: fenced code blocks whole, and the
// prose between them cut into pieces of about `size` characters.
std::vector<Piece> split(std::string_view text, std::size_t size);

// The pieces of a stretch of text without code fences: none when it is
// blank, one when it is at most a third longer than `size`, else sentences
// grouped into pieces of about `size` characters, an over-long sentence cut
// at its spaces.
std::vector<Piece> prose(std::string_view text, std::size_t size);

}  // namespace velmoran::Pieces

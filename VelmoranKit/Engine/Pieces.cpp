#include "VelmoranKit/Engine/Pieces.hpp"

#include <cstdint>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include "Platform/Foundation/Strings.hpp"

namespace velmoran::Pieces {

namespace {

constexpr std::string_view fence = "```";

// The length in bytes of the white space (line ends included) at the start
// of the text, or at its end when `back`.
std::size_t spaceRun(std::string_view text, bool back) {
    const auto n = static_cast<std::int32_t>(text.size());
    if (!back) {
        std::int32_t i = 0;
        while (i < n) {
            std::int32_t next = i;
            UChar32 c = 0;
            U8_NEXT(text.data(), next, n, c);
            if (c < 0 || !platform::isWhitespaceOrNewline(static_cast<char32_t>(c))) break;
            i = next;
        }
        return static_cast<std::size_t>(i);
    }
    std::int32_t i = n;
    while (i > 0) {
        std::int32_t previous = i;
        UChar32 c = 0;
        U8_PREV(text.data(), 0, previous, c);
        if (c < 0 || !platform::isWhitespaceOrNewline(static_cast<char32_t>(c))) break;
        i = previous;
    }
    return text.size() - static_cast<std::size_t>(i);
}

Piece piece(std::string_view chunk) {
    Piece p;
    const std::size_t lead = spaceRun(chunk, false);
    if (lead == chunk.size()) {
        p.lead = std::string(chunk);
        return p;
    }
    const std::size_t gap = spaceRun(chunk, true);
    p.lead = std::string(chunk.substr(0, lead));
    p.text = std::string(chunk.substr(lead, chunk.size() - lead - gap));
    p.gap = std::string(chunk.substr(chunk.size() - gap));
    return p;
}

// The text's sentences, each with the white space after it, as byte ranges.
std::vector<std::string_view> sentences(std::string_view text) {
    std::vector<std::string_view> out;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UText, decltype(&utext_close)> ut(
        utext_openUTF8(nullptr, text.data(), static_cast<std::int64_t>(text.size()), &status), &utext_close);
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createSentenceInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !breaks) {
        out.push_back(text);
        return out;
    }
    breaks->setText(ut.get(), status);
    if (U_FAILURE(status)) {
        out.push_back(text);
        return out;
    }
    // Over UTF-8 text the iterator's positions are byte offsets.
    std::int32_t start = breaks->first();
    for (std::int32_t end = breaks->next(); end != icu::BreakIterator::DONE; start = end, end = breaks->next())
        out.push_back(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
    if (out.empty()) out.push_back(text);
    return out;
}

// Greedy packing of parts (with their lengths) into chunks of about `size`.
class Packer {
public:
    explicit Packer(std::size_t size) : size_(size) {}

    void add(std::string_view part, std::size_t length) {
        if (length_ >= 1 && length_ + length > size_) close();
        chunk_ += part;
        length_ += length;
    }
    // The chunks made so far, the open one closed.
    std::vector<std::string> finish() {
        if (length_ >= 1 || !chunk_.empty()) close();
        return std::move(chunks_);
    }

private:
    void close() {
        chunks_.push_back(std::move(chunk_));
        chunk_.clear();
        length_ = 0;
    }
    std::size_t size_;
    std::string chunk_;
    std::size_t length_ = 0;
    std::vector<std::string> chunks_;
};

// One sentence longer than `size`, cut at its spaces (U+0020 only); every
// chunk but the last keeps the space after its last word.
void cutSentence(std::string_view sentence, std::size_t size, std::vector<std::pair<std::string, std::size_t>>& parts) {
    std::string chunk;
    std::size_t length = 0;
    std::size_t at = 0;
    while (true) {
        const std::size_t space = sentence.find(' ', at);
        const std::string_view word =
            sentence.substr(at, space == std::string_view::npos ? std::string_view::npos : space - at);
        const std::size_t k = platform::characterCount(word);
        if (length >= 1 && length + k > size) {
            parts.emplace_back(std::move(chunk), length);
            chunk.clear();
            length = 0;
        }
        chunk += word;
        chunk += ' ';
        length += k + 1;
        if (space == std::string_view::npos) break;
        at = space + 1;
    }
    if (!chunk.empty()) {
        chunk.pop_back();
        parts.emplace_back(std::move(chunk), length - 1);
    }
}

}  // namespace

std::vector<Piece> prose(std::string_view text, std::size_t size) {
    if (platform::isBlank(text)) return {};
    if (platform::characterCount(text) <= size + size / 3) return {piece(text)};

    std::vector<std::pair<std::string, std::size_t>> parts;
    for (std::string_view sentence : sentences(text)) {
        const std::size_t k = platform::characterCount(sentence);
        if (k > size)
            cutSentence(sentence, size, parts);
        else
            parts.emplace_back(std::string(sentence), k);
    }
    Packer packer(size);
    for (const auto& [part, length] : parts) packer.add(part, length);

    std::vector<Piece> out;
    std::string pending;  // white space of a blank chunk, kept for the next piece
    for (const std::string& chunk : packer.finish()) {
        Piece p = piece(chunk);
        if (p.text.empty()) {
            // A chunk of white space only is no piece, but its spacing is
            // part of the layout: it joins the piece before it, or the next.
            if (!out.empty())
                out.back().gap += p.lead;
            else
                pending += p.lead;
            continue;
        }
        p.lead = pending + p.lead;
        pending.clear();
        out.push_back(std::move(p));
    }
    return out;
}

std::vector<Piece> split(std::string_view text, std::size_t size) {
    if (text.find(fence) == std::string_view::npos) return prose(text, size);
    std::vector<Piece> pieces;
    std::string_view rest = text;
    while (true) {
        const std::size_t open = rest.find(fence);
        if (open == std::string_view::npos) break;
        const std::size_t close = rest.find(fence, open + fence.size());
        if (close == std::string_view::npos) break;
        const std::string_view before = rest.substr(0, open);
        std::vector<Piece> prosePieces = prose(before, size);
        Piece block;
        // White space alone before a block makes no prose piece; the block
        // carries it so that the layout survives the join.
        if (prosePieces.empty()) block.lead = std::string(before);
        for (Piece& p : prosePieces) pieces.push_back(std::move(p));
        const std::size_t end = close + fence.size();
        const std::size_t ws = spaceRun(rest.substr(end), false);
        block.text = std::string(rest.substr(open, end - open));
        block.gap = std::string(rest.substr(end, ws));
        block.asIs = true;
        pieces.push_back(std::move(block));
        rest = rest.substr(end + ws);
    }
    for (Piece& p : prose(rest, size)) pieces.push_back(std::move(p));
    return pieces;
}

}  // namespace velmoran::Pieces

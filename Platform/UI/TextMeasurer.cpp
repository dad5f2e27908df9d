/*
 * Measures text by splitting a string into characters, giving each an advance width, and breaking
 * the result into lines. ICU line-break positions are looked up only once a line first overflows.
 * When a line limit is exceeded, the last shown line is rebuilt with an ellipsis, and sizeOfLines
 * turns the lines into a width and height. Standard estimates advances from the font size alone,
 * and Cached puts a mutex-guarded map keyed by text and settings in front of any other measurer.
 */
#include "Platform/UI/TextMeasurer.hpp"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <string>
#include <tuple>
#include <unordered_map>

#include "Platform/Foundation/Strings.hpp"

namespace velmoran::platform::ui {

namespace {

// Standard gives scalars in these ranges a full em of advance and all others half an em.
bool isWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1FAFF) || (c >= 0x20000 && c <= 0x3FFFD);
}

// The first scalar of a character.
char32_t firstScalar(std::string_view character) {
    // Expects a non-empty view, since it reads character[0] unchecked.
    const auto c = static_cast<unsigned char>(character[0]);
    if (c < 0x80) return c;
    // The lead byte gives the count of continuation bytes. For example, é is C3 A9: extra is 1,
    // the lead keeps 0xC3 & 0x1F = 3, and (3 << 6) | 0x29 gives 0xE9.
    const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
    char32_t value = c & (0x3F >> extra);
    // Stops at the end of the view, so a cut-short sequence still yields a value.
    for (int i = 1; i <= extra && i < static_cast<int>(character.size()); ++i)
        value = (value << 6) | (static_cast<unsigned char>(character[i]) & 0x3F);
    return value;
}

// The line break iterator is costly to make, so each thread keeps one.
icu::BreakIterator* lineIterator() {
    // A thread_local iterator is never shared between threads. If creation fails it stays null,
    // and every text then has no break positions.
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) made.reset();
        return made;
    }();
    return iterator.get();
}

// Byte offsets into `text` before which a line may break (sorted).
std::vector<std::int64_t> lineBreaks(std::string_view text) {
    std::vector<std::int64_t> out;
    icu::BreakIterator* iterator = lineIterator();
    // With no break positions, mayBreakBefore is always false, and an overflowing line breaks at
    // the character that overflowed.
    if (iterator == nullptr) return out;
    UErrorCode status = U_ZERO_ERROR;
    UText* units = utext_openUTF8(nullptr, text.data(), static_cast<std::int64_t>(text.size()), &status);
    if (U_FAILURE(status)) return out;
    iterator->setText(units, status);
    if (U_SUCCESS(status)) {
        // Over UTF-8 the iterator speaks byte offsets.
        for (std::int32_t at = iterator->first(); at != icu::BreakIterator::DONE; at = iterator->next())
            out.push_back(at);
    }
    // Leave no reference to the text in the shared iterator.
    UText* empty = utext_openUTF8(units, "", 0, &status);
    iterator->setText(empty, status);
    utext_close(empty);
    return out;
}

// Newlines end a span in textLines and are given zero width there.
bool isNewline(std::string_view character) { return character == "\n" || character == "\r\n"; }
bool isSpace(std::string_view character) { return isWhitespace(firstScalar(character)); }

// The cut line for a text that has more lines than it may show: as much of
// `characters` (the rest of the last shown line's paragraph) as fits in
// `room` beside the ellipsis, kept at the end the truncation mode keeps.
TextLine cutLine(const std::vector<std::string_view>& chars, const std::vector<double>& widths, std::size_t from,
                 std::size_t to, double room, Truncation mode, double mark) {
    // The ellipsis width is counted from the start, so kept characters only fill what is left of
    // room.
    double used = mark;
    std::size_t front = from, back = to;  // [from, front) and [back, to) are kept
    const auto takeFront = [&] {
        if (front >= back || used + widths[front] > room) return false;
        used += widths[front++];
        return true;
    };
    const auto takeBack = [&] {
        if (back <= front || used + widths[back - 1] > room) return false;
        used += widths[--back];
        return true;
    };
    // Tail keeps the front (ellipsis last), and head keeps the back. Middle takes one character
    // from each side per round until neither side fits. For example, with room 10, an ellipsis of
    // 1 and characters of width 2, tail keeps four characters, for a width of 9.
    switch (mode) {
        case Truncation::tail: while (takeFront()) {} break;
        case Truncation::head: while (takeBack()) {} break;
        case Truncation::middle: {
            bool grew = true;
            while (grew) {
                grew = takeFront();
                grew = takeBack() || grew;
            }
            break;
        }
    }
    // Spaces beside the ellipsis show nothing.
    while (front > from && isSpace(chars[front - 1])) used -= widths[--front];
    while (back < to && isSpace(chars[back])) used -= widths[back++];
    TextLine line;
    for (std::size_t i = from; i < front; ++i) line.text += chars[i];
    line.text += ellipsis;
    for (std::size_t i = back; i < to; ++i) line.text += chars[i];
    // The clamp keeps rounding from the space subtractions from going below zero.
    line.width = std::max(0.0, used);
    line.cut = true;
    return line;
}

class Standard final : public TextMeasurer {
public:
    Size measure(const TextContent& text, std::optional<double> width) override {
        // A non-finite or non-positive font size makes every advance and the line height zero.
        const double em = std::isfinite(text.font.size) && text.font.size > 0 ? text.font.size : 0;
        const double line = em * lineHeightFactor;
        // Empty text still takes one line's height.
        if (text.text.empty()) return {0, line};
        const auto all = textLines(text, width, [em](std::string_view character) {
            return em * (isWide(firstScalar(character)) ? 1.0 : 0.5);
        });
        return sizeOfLines(all, text, width);
    }
};

class Cached final : public TextMeasurer {
public:
    explicit Cached(std::shared_ptr<TextMeasurer> inner) : inner_(std::move(inner)) {}
    Size measure(const TextContent& text, std::optional<double> width) override {
        // The NUL separates the text from the settings suffix. A missing lineLimit is written as 0
        // and an unbounded width as "-".
        std::string key = text.text;
        key += '\0';
        key += std::to_string(text.font.size) + '/' + std::to_string(static_cast<int>(text.font.weight)) + '/' +
               std::to_string(static_cast<int>(text.font.design)) + '/' + std::to_string(text.lineLimit.value_or(0)) + '/' + std::to_string(text.lineSpacing) +
               '/' + (width ? std::to_string(*width) : std::string("-"));
        {
            std::lock_guard lock(mutex_);
            // The inner measure runs outside the lock, so two threads missing together may both
            // measure. emplace then keeps the first size stored.
            if (auto found = sizes_.find(key); found != sizes_.end()) return found->second;
        }
        const Size size = inner_->measure(text, width);
        std::lock_guard lock(mutex_);
        // Past 20000 entries the whole map is dropped instead of evicting single entries.
        if (sizes_.size() > 20000) sizes_.clear();
        sizes_.emplace(std::move(key), size);
        return size;
    }

private:
    std::shared_ptr<TextMeasurer> inner_;
    std::mutex mutex_;
    std::unordered_map<std::string, Size> sizes_;
};

}  // namespace

std::vector<TextLine> textLines(const TextContent& text, std::optional<double> width,
                                const std::function<double(std::string_view)>& advance) {
    const auto chars = characters(text.text);
    std::vector<double> widths(chars.size());
    for (std::size_t i = 0; i < chars.size(); ++i) {
        // Advances that are negative or not finite count as zero, so widths are always finite and
        // non-negative.
        const double w = isNewline(chars[i]) ? 0 : advance(chars[i]);
        widths[i] = std::isfinite(w) ? std::max(0.0, w) : 0;
    }
    const bool bounded = width && std::isfinite(*width);
    // A negative width becomes zero room, which leaves one character per line because a line
    // always takes its first character.
    const double room = bounded ? std::max(0.0, *width) : 0;

    // Where lines may break, found only once a line is too long.
    std::vector<std::int64_t> breaks;
    bool broken = false;
    const auto mayBreakBefore = [&](std::size_t i) {
        if (!broken) {
            breaks = lineBreaks(text.text);
            broken = true;
        }
        // This relies on each character being a view into text.text, so the pointer difference is
        // its byte offset.
        return std::binary_search(breaks.begin(), breaks.end(), chars[i].data() - text.text.data());
    };

    struct Span {
        std::size_t from, to;
        bool wrapped;  // ended where the next word did not fit, not at a line end
    };
    std::vector<Span> spans;
    std::size_t start = 0;
    double current = 0;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        if (isNewline(chars[i])) {
            spans.push_back({start, i, false});
            start = i + 1;
            current = 0;
            continue;
        }
        const double w = widths[i];
        // Spaces never push a word to the next line; they hang at the end of theirs.
        if (bounded && current > 0 && current + w > room && !isSpace(chars[i])) {
            std::size_t at = i;
            // Searches back toward start, excluding start itself, for the nearest break position.
            // If there is none, at stays i and the word is split at the overflow. For example,
            // with room 5 and width 1 each, "ab cdef" overflows at e and breaks before c.
            for (std::size_t k = i; k > start; --k) {
                if (mayBreakBefore(k)) {
                    at = k;
                    break;
                }
            }
            spans.push_back({start, at, true});
            start = at;
            current = 0;
            // The carried characters start the new line, so their widths are summed again.
            for (std::size_t k = at; k < i; ++k) current += widths[k];
            // The word carried over may itself be longer than a line.
            if (current > 0 && current + w > room) {
                spans.push_back({start, i, true});
                start = i;
                current = 0;
            }
        }
        current += w;
    }
    // The final span is always added, so empty text gives one empty line and a trailing newline
    // gives an empty last line.
    spans.push_back({start, chars.size(), false});

    // A missing or non-positive lineLimit means no limit.
    const std::size_t limit = text.lineLimit && *text.lineLimit > 0 ? static_cast<std::size_t>(*text.lineLimit) : 0;
    const bool cut = limit > 0 && spans.size() > limit;
    const std::size_t shown = cut ? limit : spans.size();
    std::vector<TextLine> lines;
    lines.reserve(shown);
    for (std::size_t n = 0; n < shown; ++n) {
        auto [from, to, wrapped] = spans[n];
        if (wrapped)
            while (to > from && isSpace(chars[to - 1])) --to;
        TextLine line;
        for (std::size_t i = from; i < to; ++i) {
            line.text += chars[i];
            line.width += widths[i];
        }
        lines.push_back(std::move(line));
    }
    if (cut) {
        // The last shown line stands for the rest of its paragraph.
        std::size_t end = limit - 1;
        while (end + 1 < spans.size() && spans[end].wrapped) ++end;
        const double mark = std::max(0.0, advance(ellipsis));
        lines.back() = cutLine(chars, widths, spans[limit - 1].from, spans[end].to,
                               bounded ? room : std::numeric_limits<double>::infinity(), text.truncation, mark);
    }
    return lines;
}

Size sizeOfLines(const std::vector<TextLine>& lines, const TextContent& text, std::optional<double> width) {
    const bool bounded = width && std::isfinite(*width);
    double widest = 0;
    for (const auto& l : lines) widest = l.cut && bounded ? infinity : std::max(widest, l.width);
    if (bounded) widest = std::min(widest, std::max(0.0, *width));
    const double size = std::isfinite(text.font.size) ? std::max(0.0, text.font.size) : 0;
    const double count = static_cast<double>(lines.size());
    const double spacing = std::isfinite(text.lineSpacing) ? std::max(0.0, text.lineSpacing) : 0;
    // For example, three lines of size 10 with spacing 2 are 30 × lineHeightFactor + 4 high.
    return {widest, count * size * lineHeightFactor + (count - 1) * spacing};
}

std::shared_ptr<TextMeasurer> TextMeasurer::standard() {
    // One Standard instance is shared by every caller.
    static const auto measurer = std::make_shared<Standard>();
    return measurer;
}

std::shared_ptr<TextMeasurer> TextMeasurer::cached(std::shared_ptr<TextMeasurer> inner) {
    // Each call makes its own cache, so separate calls share no entries.
    return std::make_shared<Cached>(std::move(inner));
}

}  // namespace velmoran::platform::ui

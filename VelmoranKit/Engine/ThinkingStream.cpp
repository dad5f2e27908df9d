#include "VelmoranKit/Engine/ThinkingStream.hpp"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/utext.h>

#include <algorithm>
#include <climits>
#include <utility>

#include "Platform/Foundation/Strings.hpp"

namespace velmoran {

// Character boundaries read straight off the UTF-8 bytes (no copy into
// UTF-16), so asking about the end of a long text costs what is asked, not
// the length of the text. Offsets are byte offsets.
struct ThinkingStream::Characters {
    Characters() {
        UErrorCode status = U_ZERO_ERROR;
        iterator.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) iterator.reset();
    }
    ~Characters() {
        iterator.reset();
        utext_close(&text);
    }
    Characters(const Characters&) = delete;
    Characters& operator=(const Characters&) = delete;

    // Points the iterator at `view`, which must outlive its use.
    void over(std::string_view view) {
        size = view.size();
        if (!iterator) return;
        UErrorCode status = U_ZERO_ERROR;
        utext_openUTF8(&text, view.data(), static_cast<int64_t>(view.size()), &status);
        if (U_SUCCESS(status)) iterator->setText(&text, status);
        if (U_FAILURE(status)) iterator.reset();
    }

    // Characters from the boundary `from` to the end.
    std::size_t countFrom(std::size_t from) {
        if (from >= size) return 0;
        if (!iterator) return size - from;
        std::size_t count = 0;
        for (int32_t p = iterator->following(static_cast<int32_t>(from)); p != icu::BreakIterator::DONE;
             p = iterator->next())
            ++count;
        return count;
    }

    // Byte offset after the first n characters.
    std::size_t after(std::size_t n) {
        if (!iterator) return std::min(n, size);
        std::size_t offset = static_cast<std::size_t>(iterator->first());
        for (std::size_t i = 0; i < n; ++i) {
            const int32_t p = iterator->next();
            if (p == icu::BreakIterator::DONE) return size;
            offset = static_cast<std::size_t>(p);
        }
        return offset;
    }

    // Byte offset where the last n characters begin; `count` gets how many
    // there are (fewer when the text is shorter).
    std::size_t lastStart(std::size_t n, std::size_t& count) {
        count = 0;
        if (!iterator) {
            count = std::min(n, size);
            return size - count;
        }
        std::size_t offset = static_cast<std::size_t>(iterator->last());
        while (count < n) {
            const int32_t p = iterator->previous();
            if (p == icu::BreakIterator::DONE) break;
            offset = static_cast<std::size_t>(p);
            ++count;
        }
        return offset;
    }

    bool isBoundary(std::size_t offset) {
        if (offset == 0 || offset >= size || !iterator) return true;
        return iterator->isBoundary(static_cast<int32_t>(offset));
    }

    std::unique_ptr<icu::BreakIterator> iterator;
    UText text = UTEXT_INITIALIZER;
    std::size_t size = 0;
};

namespace {

// Above this many new bytes, keeping the end straight from the whole text is
// cheaper than counting what was added.
constexpr std::size_t recountAbove = 4 * ThinkingStream::limit;

// ICU's offsets are 32-bit: a text past that keeps only its end, still far
// more than the window needs. The cut moves forward to a character's start.
std::string_view within(std::string_view text) {
    constexpr std::size_t most = INT32_MAX / 2;
    if (text.size() <= most) return text;
    std::size_t start = text.size() - most;
    while (start < text.size() && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) ++start;
    return text.substr(start);
}

}  // namespace

ThinkingStream::ThinkingStream(Emit emit) : emit_(std::move(emit)), characters_(std::make_unique<Characters>()) {}

ThinkingStream::~ThinkingStream() = default;

void ThinkingStream::set(std::string_view whole) {
    whole = within(whole);
    std::lock_guard guard(lock_);
    // The usual case: the text grew at its end. The kept window is still in
    // place (same bytes where it was, starting a character) and only the new
    // part is counted.
    bool grown = false;
    if (given_ >= text_.size() && whole.size() >= given_ && whole.size() - given_ <= recountAbove) {
        const std::size_t at = given_ - text_.size();
        if (whole.compare(at, text_.size(), text_) == 0) {
            characters_->over(whole);
            if (characters_->isBoundary(at)) {
                grow(whole.substr(given_));
                grown = true;
            }
        }
    }
    if (!grown) keepEnd(whole);
    given_ = whole.size();
    sendIfDue(!text_.empty() && text_.back() == '\n');
}

void ThinkingStream::add(std::string_view piece) {
    if (piece.empty()) return;
    std::lock_guard guard(lock_);
    if (piece.size() > recountAbove) {
        std::string whole = text_;
        whole.append(within(piece));
        keepEnd(whole);
    } else {
        grow(piece);
    }
    given_ = text_.size();
    sendIfDue(piece.find('\n') != std::string_view::npos);
}

void ThinkingStream::finish() {
    std::lock_guard guard(lock_);
    if (text_ != sent_) send();
}

void ThinkingStream::keepEnd(std::string_view whole) {
    characters_->over(whole);
    std::size_t count = 0;
    const std::size_t start = characters_->lastStart(limit, count);
    text_.assign(whole.substr(start));
    count_ = count;
    characters_->over(text_);
    markTail();
}

void ThinkingStream::grow(std::string_view added) {
    if (added.empty()) return;
    // Adding text can join the old last character to what follows; and when
    // that character was only the first bytes of one (a token cut inside an
    // emoji), its completion may join the one before. Every earlier boundary
    // stays, so counting starts two characters back.
    const std::size_t before = count_ - tailCount_;
    const std::size_t from = tailStart_;
    text_.append(added);
    characters_->over(text_);
    count_ = before + characters_->countFrom(from);
    if (count_ > limit) {
        text_.erase(0, characters_->after(count_ - limit));
        count_ = limit;
        characters_->over(text_);
    }
    markTail();
}

void ThinkingStream::markTail() {
    tailStart_ = characters_->lastStart(2, tailCount_);
}

bool ThinkingStream::beginsWithSent() const {
    if (!text_.starts_with(sent_)) return false;
    // Bytes alone are not enough: a combining mark added to the last sent
    // character changes that character.
    characters_->over(text_);
    return characters_->isBoundary(sent_.size());
}

void ThinkingStream::sendIfDue(bool lineEnded) {
    if (lineEnded || count_ >= sentCount_ + 48 || !beginsWithSent()) send();
}

void ThinkingStream::send() {
    sent_ = text_;
    sentCount_ = count_;
    // The texts are kept as they came, so that a sequence cut between two
    // calls is completed by the next; what leaves is always valid UTF-8.
    emit_(RunEvent::thinking(platform::repairUtf8(text_)));
}

}  // namespace velmoran

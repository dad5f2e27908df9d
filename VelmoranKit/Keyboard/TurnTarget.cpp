/*
 * Wraps a TextTarget so that edits reach the field paced over run-loop turns. insertText,
 * deleteBackward, moveCursor and the Hangul compose paths build Steps. write carries each step out
 * at once, or queues it in waiting_ when waits says the current turn already holds a conflicting
 * edit. carryOut sets per-turn flags and asks for a turn through the injected schedulers, and turn
 * clears those flags and drains the queue. While steps wait, the read methods replay them on the
 * last context asked of the field, so callers see the text as it will be.
 */
#include "VelmoranKit/Keyboard/TurnTarget.hpp"

#include <array>
#include <chrono>
#include <cmath>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/Runtime/MainQueue.hpp"
#include "Platform/Runtime/Uptime.hpp"

namespace velmoran {

namespace {

// The compatibility initial consonants in the order of the conjoining ones.
constexpr std::array<char32_t, 19> initials{0x3131, 0x3132, 0x3134, 0x3137, 0x3138, 0x3139, 0x3141,
                                            0x3142, 0x3143, 0x3145, 0x3146, 0x3147, 0x3148, 0x3149,
                                            0x314A, 0x314B, 0x314C, 0x314D, 0x314E};

bool holdsJamo(std::string_view text) {
    // U+1100 to U+11FF are the UTF-8 sequences E1 84 80 to E1 87 BF.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) == 0xE1) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x84 && next <= 0x87) return true;
        }
    }
    return false;
}

// Byte offset of the first lead byte that passes the same test as holdsJamo, or npos.
std::size_t firstJamo(std::string_view text) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) == 0xE1) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x84 && next <= 0x87) return i;
        }
    }
    return std::string_view::npos;
}

std::size_t count(std::string_view text) { return platform::characterCount(text); }

// The text less its last n characters.
std::string lessLast(std::string_view text, std::size_t n) {
    const std::size_t have = count(text);
    // Counts characters, not bytes, and an n past the length yields an empty string: lessLast of a
    // 2-character text by 5 is "".
    return std::string(platform::prefixCharacters(text, have > n ? have - n : 0));
}

}  // namespace

void TurnTarget::afterThis(std::function<void()> fn) { platform::MainQueue::shared().async(std::move(fn)); }

// Posts the same way as afterThis, so by default a frame wait is just one more queue turn.
void TurnTarget::atNextFrame(std::function<void()> fn) { platform::MainQueue::shared().async(std::move(fn)); }

void TurnTarget::after(double seconds, std::function<void()> fn) {
    // Delays that are not finite or not positive run as soon as possible, and long ones are capped
    // at a day: 1e9 becomes 86400 seconds.
    const double s = std::isfinite(seconds) && seconds > 0 ? std::min(seconds, 86400.0) : 0;
    platform::MainQueue::shared().after(
        std::chrono::duration_cast<platform::Clock::Duration>(std::chrono::duration<double>(s)), std::move(fn));
}

TurnTarget::TurnTarget(std::shared_ptr<TextTarget> base, Schedule nextTurn, Schedule nextFrame, Later later)
    : clock(platform::Uptime::now),
      base_(std::move(base)),
      nextTurn_(std::move(nextTurn)),
      nextFrame_(std::move(nextFrame)),
      later_(std::move(later)) {}

std::shared_ptr<TurnTarget> TurnTarget::make(std::shared_ptr<TextTarget> base, Schedule nextTurn, Schedule nextFrame,
                                             Later later) {
    // The scheduled callbacks lock weak_from_this, which can only succeed when the object is owned
    // by a shared_ptr.
    return std::shared_ptr<TurnTarget>(
        new TurnTarget(std::move(base), std::move(nextTurn), std::move(nextFrame), std::move(later)));
}

std::string TurnTarget::whole(std::string_view text) {
    // Text with no conjoining jamo comes back unchanged; otherwise NFC composes the jamo, and any
    // leading consonant left alone is swapped for its compatibility form from initials.
    if (!holdsJamo(text)) return std::string(text);
    std::u32string scalars = platform::toUtf32(platform::nfc(text));
    for (auto& c : scalars)
        if (c >= 0x1100 && c <= 0x1112) c = initials[c - 0x1100];
    return platform::fromUtf32(scalars);
}

std::string TurnTarget::conjoining(std::string_view text, bool composing) {
    // Only a composing text that is a single compatibility initial becomes its conjoining form;
    // everything else is NFD-decomposed, so a syllable becomes its jamo.
    if (composing && count(text) == 1) {
        const auto scalars = platform::toUtf32(text);
        for (std::size_t i = 0; i < initials.size(); ++i)
            if (scalars.size() == 1 && scalars[0] == initials[i]) return platform::fromScalar(0x1100 + static_cast<char32_t>(i));
    }
    return platform::nfd(text);
}

void TurnTarget::setAtOnce(bool on) {
    atOnce_ = on;
    // Turning at-once on commits any marked text first.
    if (on) settle();
}

// ---- the field's view ------------------------------------------------------------

void TurnTarget::ask() const {
    said_ = Said{base_->documentContextBeforeInput(), base_->documentContextAfterInput(), base_->selectedText()};
    // saidAt_ records when the field was last asked; sight trusts that snapshot for 0.25 seconds.
    saidAt_ = clock ? clock() : platform::Uptime::now();
}

TurnTarget::Said TurnTarget::sight() const {
    const double now = clock ? clock() : platform::Uptime::now();
    // The negated <= also re-asks when the time difference is NaN.
    if (!said_ || !(now - saidAt_ <= 0.25)) ask();
    if (!said_) return {};
    // With nothing queued the snapshot is the view; otherwise each waiting step is replayed on a
    // copy.
    if (waiting_.empty()) return *said_;
    Said view = *said_;
    std::string m = fieldMarked_;
    // m tracks what the field shows as marked; replacing it drops that many characters from before
    // and appends the new text.
    auto replaceMarked = [&](const std::string& t) {
        view.before = lessLast(view.before.value_or(""), count(m)) + t;
        m = t;
    };
    for (const Step& step : waiting_) {
        if (const auto* move = std::get_if<Move>(&step)) {
            const std::string ahead = view.before.value_or("") + view.selected.value_or("");
            const std::u16string all = platform::toUtf16(ahead + view.after.value_or(""));
            const auto length = static_cast<std::int64_t>(all.size());
            const auto at = static_cast<std::int64_t>(platform::utf16Length(ahead));
            std::int64_t caret = at;
            // Moves count UTF-16 units and are clamped to the text: from caret 3 in 10 units, by
            // 20 lands at 10 and by −5 lands at 0.
            if (move->by > 0) caret = move->by > length - at ? length : at + move->by;
            else if (move->by < 0) caret = -move->by > at ? 0 : at + move->by;
            view.before = platform::fromUtf16(std::u16string_view(all).substr(0, static_cast<std::size_t>(caret)));
            view.after = platform::fromUtf16(std::u16string_view(all).substr(static_cast<std::size_t>(caret)));
            view.selected.reset();
        } else if (const auto* mark = std::get_if<Mark>(&step)) {
            replaceMarked(mark->text);
        } else if (const auto* insert = std::get_if<Insert>(&step)) {
            replaceMarked(insert->text);
            // After an insert nothing is marked, so the next mark replaces nothing.
            m.clear();
            view.selected.reset();
        } else if (std::holds_alternative<Delete>(step)) {
            if (view.selected && !view.selected->empty()) {
                view.selected.reset();
            } else if (view.before && !view.before->empty()) {
                view.before = lessLast(*view.before, 1);
            }
        } else {
            // Unmark keeps the marked text in place and only stops treating it as marked.
            m.clear();
        }
    }
    return view;
}

std::optional<std::string> TurnTarget::documentContextBeforeInput() const {
    const auto before = sight().before;
    if (!before) return std::nullopt;
    // Reads show the field with conjoining jamo made whole, so callers never see the jamo form.
    return whole(*before);
}

std::optional<std::string> TurnTarget::documentContextAfterInput() const {
    const auto after = sight().after;
    if (!after) return std::nullopt;
    return whole(*after);
}

std::optional<std::string> TurnTarget::selectedText() const {
    const auto selected = sight().selected;
    if (!selected) return std::nullopt;
    return whole(*selected);
}

// ---- pacing -----------------------------------------------------------------------

bool TurnTarget::waits(const Step& step) const {
    // Once a mark or unmark has gone out this turn, every later step waits for the next turn.
    if (markedThisTurn_) return true;
    const bool marking = std::holds_alternative<Mark>(step) || std::holds_alternative<Unmark>(step);
    // Marks wait behind any edit made this turn, even in at-once mode.
    if (marking) return deleted_ || inserted_ || moved_;
    if (atOnce_) return false;
    if (const auto* insert = std::get_if<Insert>(&step))
        return (insert->text.starts_with('\n') && inserted_) || deleted_;
    if (std::holds_alternative<Move>(step)) return deleted_;
    if (std::holds_alternative<Delete>(step)) return inserted_ || (waitsForFrame && !atFrame_);
    return false;
}

void TurnTarget::write(Step step) {
    // Once anything is queued, new steps queue behind it to keep their order, even when they could
    // go now.
    if (waiting_.empty() && !waits(step)) {
        carryOut(step);
        return;
    }
    waiting_.push_back(std::move(step));
    askToGoOn();
}

void TurnTarget::carryOut(const Step& step) {
    // Any edit drops the snapshot, so the next read asks the field again.
    said_.reset();
    if (const auto* insert = std::get_if<Insert>(&step)) {
        base_->insertText(insert->text);
        fieldMarked_.clear();
        // In at-once mode inserts and deletes set no flags and never hold later steps back; moves
        // and marks still do.
        if (!atOnce_) {
            inserted_ = true;
            askForATurn();
        }
    } else if (std::holds_alternative<Delete>(step)) {
        base_->deleteBackward();
        if (!atOnce_) {
            deleted_ = true;
            askForATurn();
        }
    } else if (const auto* move = std::get_if<Move>(&step)) {
        base_->moveCursor(move->by);
        moved_ = true;
        askForATurn();
    } else if (const auto* mark = std::get_if<Mark>(&step)) {
        base_->setMarkedText(mark->text);
        fieldMarked_ = mark->text;
        markedThisTurn_ = true;
        askForATurn();
    } else {
        base_->unmarkText();
        fieldMarked_.clear();
        markedThisTurn_ = true;
        askForATurn();
    }
}

void TurnTarget::askForATurn() {
    // Only one turn request is outstanding at a time; turn clears turnAsked_ only when it is
    // called for a turn, not for a frame.
    if (turnAsked_) return;
    turnAsked_ = true;
    nextTurn_([weak = weak_from_this()] {
        if (auto self = weak.lock()) self->turn(false);
    });
}

void TurnTarget::askToGoOn() {
    // When a delete is at the front, frames are awaited and nothing was inserted this turn, a
    // frame is requested instead, because that delete can go only while atFrame_ is set.
    if (!waiting_.empty() && std::holds_alternative<Delete>(waiting_.front()) && waitsForFrame && !atOnce_ &&
        !inserted_) {
        if (frameAsked_) return;
        frameAsked_ = true;
        nextFrame_([weak = weak_from_this()] {
            if (auto self = weak.lock()) {
                self->frameAsked_ = false;
                self->turn(true);
            }
        });
        return;
    }
    askForATurn();
}

void TurnTarget::turn(bool frame) {
    if (!frame) turnAsked_ = false;
    atFrame_ = frame;
    // Each turn starts with clean flags, so only a delete waiting for a frame can hold the front
    // of the queue.
    deleted_ = inserted_ = moved_ = markedThisTurn_ = false;
    while (!waiting_.empty() && !waits(waiting_.front())) {
        const Step step = std::move(waiting_.front());
        waiting_.pop_front();
        carryOut(step);
    }
    // atFrame_ holds only while this drain runs.
    atFrame_ = false;
    if (!waiting_.empty()) askToGoOn();
}

void TurnTarget::told() {
    // answered_ counts these calls, and the field is asked afresh at once.
    ++answered_;
    ask();
}

// Carries out everything queued regardless of pacing, then unmarks any marked text and clears all
// composing and per-turn state.
void TurnTarget::flush() {
    while (!waiting_.empty()) {
        const Step step = std::move(waiting_.front());
        waiting_.pop_front();
        carryOut(step);
    }
    if (!fieldMarked_.empty()) base_->unmarkText();
    jamoSyllable_.clear();
    marked_.clear();
    fieldMarked_.clear();
    deleted_ = inserted_ = moved_ = markedThisTurn_ = atFrame_ = false;
}

void TurnTarget::drop() {
    // Unlike flush, queued steps are thrown away unwritten and the field's marked text is left as
    // it is.
    waiting_.clear();
    jamoSyllable_.clear();
    marked_.clear();
    fieldMarked_.clear();
    deleted_ = inserted_ = moved_ = markedThisTurn_ = atFrame_ = false;
    said_.reset();
}

// ---- edits --------------------------------------------------------------------------

void TurnTarget::insertText(std::string_view text) {
    settle();
    // A newline after jamo were written first rewrites the trailing jamo as whole syllables.
    if (jamoWritten_ && text.starts_with('\n')) makeWhole();
    jamoSyllable_.clear();
    write(Insert{std::string(text)});
}

void TurnTarget::deleteBackward() {
    settle();
    jamoSyllable_.clear();
    write(Delete{});
}

void TurnTarget::moveCursor(std::int64_t by) {
    settle();
    jamoSyllable_.clear();
    write(Move{by});
}

void TurnTarget::settle() {
    if (marked_.empty()) return;
    marked_.clear();
    write(Unmark{});
}

void TurnTarget::unmarkWhenIdle() {
    ++idle_;
    if (!unmarksAfter || marked_.empty()) return;
    // Each call bumps idle_, and a timer settles only if no newer call came and text is still
    // marked: after two calls idle_ is 2, so the first timer, holding 1, does nothing.
    later_(*unmarksAfter, [weak = weak_from_this(), mine = idle_] {
        auto self = weak.lock();
        if (self && self->idle_ == mine && !self->marked_.empty()) self->settle();
    });
}

void TurnTarget::writePlainly(const HangulComposer::Edit& edit) {
    // Writes the edit as deletes followed by an insert, each of which settles and paces through
    // write.
    for (std::size_t i = 0; i < edit.deleteCount; ++i) deleteBackward();
    if (!edit.insert.empty()) insertText(edit.insert);
}

void TurnTarget::compose(const HangulComposer::Edit& edit) {
    const auto replacing = edit.replacing();
    const auto& composing = edit.composing;
    // Marked text other than the syllable the composer replaced is committed first.
    if (!marked_.empty() && marked_ != edit.was) settle();
    if (writesJamo && !atOnce_ && !marks() && replacing && composing) {
        writeJamo(edit, *replacing, *composing);
        return;
    }
    jamoSyllable_.clear();
    if (!(marks() && replacing && composing)) {
        writePlainly(edit);
        return;
    }
    const std::string& c = *composing;
    if (marked_ != edit.was) {
        // If the field already holds other marked text, or the insert is shorter than the
        // composing part, the edit is written plainly.
        if (!marked_.empty() || count(edit.insert) < count(c)) {
            writePlainly(edit);
            return;
        }
        for (std::size_t i = 0; i < edit.deleteCount; ++i) write(Delete{});
        // The insert minus its composing tail is committed and the tail is marked: a
        // three-character insert with one composing character inserts two and marks one.
        if (auto committed = lessLast(edit.insert, count(c)); !committed.empty()) write(Insert{std::move(committed)});
        if (!c.empty()) {
            write(Mark{c});
            marked_ = c;
            unmarkWhenIdle();
        }
        return;
    }
    // When the marked syllable is the one replaced, whatever the replacement holds ahead of the
    // composing part is committed.
    if (auto committed = lessLast(*replacing, count(c)); !committed.empty()) {
        write(Insert{std::move(committed)});
        marked_.clear();
    }
    if (c.empty() && !marked_.empty()) {
        // An empty mark followed by an unmark clears the marked text from the field.
        write(Mark{""});
        write(Unmark{});
        marked_.clear();
    } else if (!c.empty() && c != marked_) {
        write(Mark{c});
        marked_ = c;
    }
    unmarkWhenIdle();
}

void TurnTarget::writeJamo(const HangulComposer::Edit& edit, const std::string& replacing,
                           const std::string& composing) {
    const std::string text =
        conjoining(lessLast(replacing, count(composing)), false) + conjoining(composing, true);
    // jamoSyllable_ holds the conjoining form last written; comparing its whole form with edit.was
    // tells whether the field still ends with it.
    if (!edit.was.empty() && whole(jamoSyllable_) != edit.was) {
        // The field does not hold the jamo last written.
        if (count(edit.insert) < count(composing)) {
            jamoSyllable_.clear();
            writePlainly(edit);
            return;
        }
        for (std::size_t i = 0; i < edit.deleteCount; ++i) write(Delete{});
        const std::string fresh =
            conjoining(lessLast(edit.insert, count(composing)), false) + conjoining(composing, true);
        if (!fresh.empty()) write(Insert{fresh});
    } else {
        const std::string old = edit.was.empty() ? std::string() : jamoSyllable_;
        const std::u32string have = platform::toUtf32(text);
        const std::u32string had = platform::toUtf32(old);
        // If the new jamo extend the old ones, only the extra scalars are inserted; otherwise a
        // single Delete goes before the full text is inserted.
        if (have.starts_with(had)) {
            if (have.size() > had.size()) write(Insert{platform::fromUtf32(have.substr(had.size()))});
        } else {
            if (!old.empty()) write(Delete{});
            if (!text.empty()) write(Insert{text});
        }
    }
    jamoSyllable_ = conjoining(composing, true);
    // jamoWritten_ stays set until makeWhole runs at the next newline.
    if (holdsJamo(text)) jamoWritten_ = true;
}

void TurnTarget::makeWhole() {
    jamoWritten_ = false;
    const auto before = sight().before;
    if (!before) return;
    const std::size_t at = firstJamo(*before);
    if (at == std::string_view::npos) return;
    // Runs longer than 64 characters are left alone, so only a short tail is
    // ever taken apart.
    const std::size_t from = platform::characterCount(std::string_view(*before).substr(at));
    if (from > 64) return;
    // The window takes one more character than the run and then starts at its first character that
    // holds jamo.
    const auto window = platform::characters(platform::suffixCharacters(*before, from + 1));
    std::size_t first = 0;
    while (first < window.size() && !holdsJamo(window[first])) ++first;
    std::string tail;
    for (std::size_t i = first; i < window.size(); ++i) tail += window[i];
    if (window.size() - first > 64) return;
    const std::string made = whole(tail);
    // Nothing is rewritten when making the tail whole changes no scalar.
    if (platform::toUtf32(made) == platform::toUtf32(tail)) return;
    // One delete goes out per character of the tail before the whole form is inserted in its
    // place.
    for (std::size_t i = first; i < window.size(); ++i) write(Delete{});
    write(Insert{made});
}

}  // namespace velmoran

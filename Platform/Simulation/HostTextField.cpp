/*
 * Simulates a host text field: every edit builds a new State from now_, and change() records it
 * with its time in history_ so that late reads can answer from an earlier entry. The proxy reads
 * (before, after, selected and the counts answer) go through shownIndex(), which picks the entry
 * the host would report under its remote habits, while text(), beforeCaret() and the counters read
 * the true now_. set() resets the history to one entry stamped never, which later reads can fall
 * back to. Marked text is a byte range in marked_ that setMarkedText replaces on each call; the
 * other edits clear it when they change the text.
 */
#include "Platform/Simulation/HostTextField.hpp"

#include <algorithm>
#include <tuple>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/Runtime/Uptime.hpp"

namespace velmoran::platform {

namespace {
// How much of each end a shortened selection keeps.
constexpr std::size_t shortenedEnds = 100;
}  // namespace

// Offsets are in bytes: set("ab", "cd", "e") gives text "abcde" with start 2 and end 4. Earlier
// history, stale reads and marked text are dropped, so nothing from before can be reported.
void HostTextField::set(std::string_view before, std::string_view selected, std::string_view after) {
    State next;
    next.text = std::string(before) + std::string(selected) + std::string(after);
    next.start = before.size();
    next.end = before.size() + selected.size();
    now_ = next;
    history_.assign(1, Entry{Uptime::never, std::move(next)});
    staleReads_ = 0;
    servingStale_ = false;
    marked_.reset();
}

// Stamps each edit with the main queue's clock, which shownIndex compares against the lag.
void HostTextField::change(State next) {
    now_ = std::move(next);
    history_.push_back(Entry{Uptime::now(), now_});
    // Only the states a late report may still show are worth keeping.
    if (history_.size() > 4096) history_.erase(history_.begin(), history_.begin() + 2048);
    // Every change restarts the stale window: with lagReads 2, the next two calls to before()
    // report the state before this change.
    staleReads_ = habits_.lagReads;
}

// Starts at the newest entry and steps back one entry while before() is serving stale, then
// further while entries are newer than now minus lagSeconds; index 0 is never tested, so it is the
// floor. Example: entries at 0, 5 and 9 s, lag 3 s, now 10 s: seen is 7, index 2 (at 9) is skipped
// and index 1 (at 5) is reported.
std::size_t HostTextField::shownIndex() const {
    std::size_t index = history_.size() - 1;
    if (!habits_.remote) return index;
    if (servingStale_ && index > 0) --index;
    if (habits_.lagSeconds > 0) {
        const double seen = Uptime::now() - habits_.lagSeconds;
        while (index > 0 && history_[index].at > seen) --index;
    }
    return index;
}

// Replaces the selection, or inserts at the caret, with the rewritten text and puts the caret
// after it, so the caret moves by the rewritten length rather than the typed one.
void HostTextField::insertText(std::string_view text) {
    std::string put = habits_.rewrite ? habits_.rewrite(text) : std::string(text);
    State next = now_;
    next.text.replace(next.start, next.end - next.start, put);
    next.start += put.size();
    next.end = next.start;
    marked_.reset();
    change(std::move(next));
}

void HostTextField::deleteBackward() {
    // Counted even when the host ignores deletions or there is nothing to delete, so a test can
    // tell a deletion asked for from one that took effect.
    ++deletions_;
    if (habits_.ignoresDeletions) return;
    State next = now_;
    if (next.end > next.start) {
        next.text.erase(next.start, next.end - next.start);
    } else {
        // With no selection, removes the last character before the caret as suffixCharacters
        // measures it, possibly several bytes; at the start of the text no change is recorded.
        const std::string_view head(next.text.data(), next.start);
        const std::size_t last = suffixCharacters(head, 1).size();
        if (last == 0) return;
        next.text.erase(next.start - last, last);
        next.start -= last;
    }
    next.end = next.start;
    marked_.reset();
    change(std::move(next));
}

// The only read that uses up stale reads: servingStale_ is set before the count drops, so after a
// change with lagReads 1 this call shows the previous state and the next one the current. after()
// and selected() reuse whatever servingStale_ the last call here left.
std::optional<std::string> HostTextField::before() {
    // A late host answers with the state before its last change for a few reads.
    servingStale_ = staleReads_ > 0;
    if (staleReads_ > 0) --staleReads_;
    const State& state = shown();
    std::string_view head(state.text.data(), state.start);
    if (habits_.window) head = suffixCharacters(head, *habits_.window);
    return std::string(head);
}

std::optional<std::string> HostTextField::after() const {
    const State& state = shown();
    std::string_view tail = std::string_view(state.text).substr(state.end);
    if (habits_.window) tail = prefixCharacters(tail, *habits_.window);
    return std::string(tail);
}

// An empty selection gives nullopt rather than an empty string. Selections up to
// longSelectionUnits UTF-16 units come back whole; longer ones are returned whole, as both ends
// joined by two spaces, or cut, as habits_.longSelections says.
std::optional<std::string> HostTextField::selected() const {
    const State& state = shown();
    if (state.end == state.start) return std::nullopt;
    const std::string_view whole = std::string_view(state.text).substr(state.start, state.end - state.start);
    if (utf16Length(whole) <= habits_.longSelectionUnits) return std::string(whole);
    switch (habits_.longSelections) {
        case LongSelections::whole:
            return std::string(whole);
        case LongSelections::shortened:
            return std::string(prefixCharacters(whole, shortenedEnds)) + "  " +
                   std::string(suffixCharacters(whole, shortenedEnds));
        case LongSelections::cut:
            // utf8Offset turns the unit limit into the byte offset the cut ends at.
            return std::string(whole.substr(0, utf8Offset(whole, habits_.longSelectionUnits)));
    }
    return std::string(whole);
}

// Moves from the selection's end and collapses the selection there. The step is counted in
// characters or in UTF-16 units and clamped to the text, so moving by -5 from position 2 lands at
// 0; the result is turned back into a byte offset.
void HostTextField::moveCursor(std::int64_t by) {
    ++moves_;
    State next = now_;
    const std::string_view text(next.text);
    std::size_t caret = next.end;
    if (habits_.movesByCharacters) {
        const auto at = static_cast<std::int64_t>(characterCount(text.substr(0, caret)));
        const auto total = static_cast<std::int64_t>(characterCount(text));
        caret = characterOffset(text, static_cast<std::size_t>(std::clamp<std::int64_t>(at + by, 0, total)));
    } else {
        const auto at = static_cast<std::int64_t>(utf16Offset(text, caret));
        const auto total = static_cast<std::int64_t>(utf16Length(text));
        caret = utf8Offset(text, static_cast<std::size_t>(std::clamp<std::int64_t>(at + by, 0, total)));
    }
    next.start = next.end = caret;
    marked_.reset();
    change(std::move(next));
}

// counts reports the shown history index, so it advances with each change the host reports and
// lags with it; churns gives 1, 2, 3 on successive calls whether or not anything changed.
std::optional<std::int64_t> HostTextField::answers() {
    switch (habits_.answers) {
        case Answers::absent:
            return std::nullopt;
        case Answers::counts:
            return static_cast<std::int64_t>(shownIndex());
        case Answers::churns:
            return ++churn_;
    }
    return std::nullopt;
}

// Does nothing unless the host marks. Replaces the current marked range if there is one, else the
// selection, then marks the new text with the caret at its end: marking "ka" at caret 3 and then
// "kan" replaces bytes 3 to 5 and marks 3 to 6.
void HostTextField::setMarkedText(std::string_view text) {
    if (!habits_.marks) return;
    State next = now_;
    std::size_t from = next.start;
    std::size_t to = next.end;
    if (marked_) std::tie(from, to) = *marked_;
    next.text.replace(from, to - from, text);
    next.start = next.end = from + text.size();
    change(std::move(next));
    marked_ = std::pair{from, from + text.size()};
}

void HostTextField::unmarkText() { marked_.reset(); }

// Reads the true text, not the shown state, so lag does not affect it.
std::optional<std::string> HostTextField::marked() const {
    if (!marked_) return std::nullopt;
    return now_.text.substr(marked_->first, marked_->second - marked_->first);
}

}  // namespace velmoran::platform

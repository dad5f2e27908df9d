/*
 * Wraps the host's text field so the keyboard's picture of it stays in step with its own edits.
 * Each edit goes through `edit`, which applies the operation and predicts its effect on `known_`.
 * For a remote host, it also keeps the state before the edit in `earlier_` for `lag` seconds.
 * Reads call `look`, which re-reads the field. A differing remote state is accepted without
 * counting it when `fits` shows it can be a late or differently windowed showing of the known
 * state or of an earlier one. Otherwise `changed` adopts it and increments `others_`. Local fields
 * are simply read back.
 */
#include "VelmoranKit/Keyboard/FieldPen.hpp"

#include <algorithm>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/Runtime/Uptime.hpp"

namespace velmoran {

namespace {

bool endsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

bool startsWith(std::string_view text, std::string_view head) {
    return text.size() >= head.size() && text.substr(0, head.size()) == head;
}

// Removes the selection when there is one, else the last character before the caret.
void deleteOne(FieldSight& view) {
    if (!view.selected.empty()) {
        view.selected.clear();
    } else if (!view.before.empty()) {
        // Cuts the last whole character via `suffixCharacters`, so a multi-byte UTF-8 character is
        // removed entirely.
        view.before.resize(view.before.size() - platform::suffixCharacters(view.before, 1).size());
    }
}

// Beyond this many bytes the known before-text keeps only its tail.
constexpr std::size_t beforeCap = 2000;
// Once the predicted before-text passes 2000 bytes, it is cut to its last 400 characters.
constexpr std::size_t beforeKept = 400;

}  // namespace

FieldSight FieldSight::of(const TextTarget& target) {
    FieldSight sight;
    sight.before = target.documentContextBeforeInput().value_or(std::string());
    sight.after = target.documentContextAfterInput().value_or(std::string());
    sight.selected = target.selectedText().value_or(std::string());
    return sight;
}

FieldPen::FieldPen(const std::shared_ptr<TextTarget>& base)
    : clock(&platform::Uptime::now), base_(base), widens_(platform::Uptime::never) {
    if (base) known_ = FieldSight::of(*base);
}

bool FieldPen::fits(const FieldSight& sight, const FieldSight& view, double now) const {
    // The selection must match exactly. The after-text may differ only by one being a prefix of
    // the other, and never when either side is empty.
    if (sight.selected != view.selected) return false;
    if (sight.after != view.after) {
        if (sight.after.empty() || view.after.empty()) return false;
        if (!startsWith(sight.after, view.after) && !startsWith(view.after, sight.after)) return false;
    }
    const std::string& s = sight.before;
    const std::string& v = view.before;
    if (s.size() == v.size()) return s == v;
    // The host shows only a tail of the known before-text. This is accepted only when the cut
    // falls after a newline or space, or when the tail is at least 200 UTF-16 units long. An empty
    // showing fits only a known text ending in a newline.
    if (s.size() < v.size()) {
        if (s.empty()) return v.back() == '\n';
        if (!endsWith(v, s)) return false;
        const char edge = v[v.size() - s.size() - 1];
        return edge == '\n' || edge == ' ' || platform::utf16Length(s) >= 200;
    }
    // A longer showing fits only until `widens_`, which deletions set. Before then, the host may
    // show more text in front of the known before-text.
    if (now >= widens_) return false;
    return v.empty() || endsWith(s, v);
}

void FieldPen::changed(const FieldSight& sight) const {
    known_ = sight;
    earlier_.clear();
    ++others_;
}

void FieldPen::look() const {
    auto field = base();
    if (!field) return;
    FieldSight sight = FieldSight::of(*field);
    if (fresh_) {
        fresh_ = false;
        known_ = std::move(sight);
        return;
    }
    if (sight == known_) return;
    // A local field reports every difference, so any change is counted at once.
    if (!field->isRemote()) return changed(sight);
    const double now = clock();
    std::erase_if(earlier_, [now](const Earlier& entry) { return entry.until < now; });
    // A plausible showing keeps the known state but takes the host's after-text and the longer
    // before-text; nothing is counted.
    if (fits(sight, known_, now)) {
        known_.after = sight.after;
        if (sight.before.size() > known_.before.size()) known_.before = sight.before;
        return;
    }
    // A showing that matches a remembered state from before an edit is a late one. It is ignored,
    // and `known_` is left as it is.
    for (const auto& entry : earlier_) {
        if (fits(sight, entry.sight, now)) return;
    }
    changed(sight);
}

void FieldPen::restart() {
    earlier_.clear();
    widens_ = platform::Uptime::never;
    fresh_ = true;
}

bool FieldPen::saysOtherwise(std::string_view endingWith) {
    auto field = base();
    if (!field || !field->isRemote()) return false;
    FieldSight sight = FieldSight::of(*field);
    if (!endsWith(sight.before, endingWith)) return false;
    if (sight == known_) return false;
    changed(sight);
    return true;
}

void FieldPen::edit(const std::function<void(TextTarget&)>& operation, const std::function<void(FieldSight&)>& effect) {
    auto field = base();
    if (!field) return;
    // A pending restart is settled first, so `old` holds the field's real state and not a stale
    // one.
    if (fresh_) look();
    if (!field->isRemote()) {
        operation(*field);
        known_ = FieldSight::of(*field);
        return;
    }
    FieldSight old = known_;
    operation(*field);
    effect(known_);
    FieldSight sight = FieldSight::of(*field);
    const double now = clock();
    // The list stays bounded at `earlierLimit` entries by dropping the oldest one.
    if (earlier_.size() > earlierLimit - 1) earlier_.erase(earlier_.begin());
    earlier_.push_back(Earlier{std::move(old), now + lag});
    if (known_.before.size() > beforeCap) {
        known_.before = std::string(platform::suffixCharacters(known_.before, beforeKept));
    }
    // When the host already shows the prediction, or a plausible lag of it or of an earlier state,
    // the prediction stands. Otherwise the host's reading replaces it without being counted as
    // someone else's change.
    if (sight == known_ || fits(sight, known_, now)) return;
    for (const auto& entry : earlier_) {
        if (fits(sight, entry.sight, now)) return;
    }
    known_ = std::move(sight);
}

void FieldPen::insertText(std::string_view text) {
    edit([text](TextTarget& field) { field.insertText(text); },
         [text](FieldSight& view) {
             view.before += text;
             view.selected.clear();
         });
}

void FieldPen::deleteBackward() {
    if (!base()) return;
    // A deletion opens the window in which a longer before-text still fits.
    widens_ = clock() + lag;
    edit([](TextTarget& field) { field.deleteBackward(); }, deleteOne);
}

void FieldPen::compose(const HangulComposer::Edit& e) {
    if (!base()) return;
    // Only compositions that delete open that window.
    if (e.deleteCount > 0) widens_ = clock() + lag;
    edit([&e](TextTarget& field) { field.compose(e); },
         [&e](FieldSight& view) {
             for (std::size_t i = 0; i < e.deleteCount; ++i) deleteOne(view);
             if (!e.insert.empty()) {
                 view.before += e.insert;
                 view.selected.clear();
             }
         });
}

std::optional<std::string> FieldPen::documentContextBeforeInput() const {
    look();
    return known_.before;
}

std::optional<std::string> FieldPen::documentContextAfterInput() const {
    look();
    return known_.after;
}

std::optional<std::string> FieldPen::selectedText() const {
    look();
    return known_.selected;
}

void FieldPen::moveCursor(std::int64_t by) {
    auto field = base();
    if (!field) return;
    field->moveCursor(by);
    // Re-reads right after moving the caret. For a remote field, the shifted texts are counted in
    // `others_` unless they fit a known state.
    look();
}

bool FieldPen::isRemote() const {
    auto field = base();
    return field && field->isRemote();
}

std::optional<std::int64_t> FieldPen::answers() const {
    auto field = base();
    return field ? field->answers() : std::nullopt;
}

}  // namespace velmoran

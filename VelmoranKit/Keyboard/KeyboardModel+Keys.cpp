// The keyboard model's keys: typing, shift and automatic capitals, and
// long-press holds.
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Keyboard/FieldPen.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"

namespace velmoran {

void KeyboardModel::prepareTyping() {}

void KeyboardModel::keyDown(const Key&, double) {}

void KeyboardModel::keyUp(const Key& key, double) {
    if (key.is(Key::Kind::page)) returnToPage(key.target());
}

void KeyboardModel::commit(const Key& key) {
    if (!key.is(Key::Kind::charKey) || !pen_) return;
    pen_->insertText(typed(key.text()));
}

void KeyboardModel::activate(const Key& key, double at) {
    keyDown(key, at);
    keyUp(key, at);
}

std::string KeyboardModel::typed(const std::string& text) const {
    if (page_ == KeyPage::letters && shift_ != Shift::off) return platform::uppercased(text);
    return text;
}

std::string KeyboardModel::label(const std::string& character) const { return typed(character); }

void KeyboardModel::returnToPage(KeyPage page) {
    if (page == page_) return;
    setKeysWaiting({});
    setPage(page);
    setTypedOnPage(false);
    if (page == KeyPage::letters) autoShift(false);
}

void KeyboardModel::tapShift(double at) {
    setLastShiftTap(at);
    setShiftIsManual(true);
    setShift(shift_ == Shift::off ? Shift::once : Shift::off);
}

void KeyboardModel::shiftUp(bool chorded) {
    setShiftHeld(false);
    if (chorded && shift_ == Shift::once) setShift(Shift::off);
}

void KeyboardModel::putShift(Shift back) {
    setShift(back);
    setShiftIsManual(false);
    setLastShiftTap(platform::Uptime::never);
}

void KeyboardModel::shiftSlid() {
    setShiftHeld(false);
    if (shift_ == Shift::off) {
        setShift(Shift::once);
        setShiftIsManual(true);
    }
}

// Counts an edit and sets the shift from the field's capitals: once where a
// sentence starts (an empty field, or after ".", "!", "?" or a new line).
void KeyboardModel::autoShift(bool keepManual) {
    setEdits(edits_ + 1);
    if (shift_ == Shift::locked || (keepManual && shiftIsManual_)) return;
    bool starts = false;
    if (autoCapitalize_ && info_.hasCapitals && capitals_ != Capitals::none && page_ == KeyPage::letters) {
        const std::string before = pen_ ? pen_->documentContextBeforeInput().value_or("") : std::string();
        const auto trimmed = platform::trimWhitespace(before);
        starts = capitals_ == Capitals::all || trimmed.empty() || trimmed.ends_with('.') || trimmed.ends_with('!') ||
                 trimmed.ends_with('?') || before.ends_with('\n');
    }
    setShiftIsManual(false);
    setShift(starts ? Shift::once : Shift::off);
}

bool KeyboardModel::holds(const Key&) const { return false; }

bool KeyboardModel::showHold(const Key&, std::optional<platform::Rect>, std::optional<platform::Point>) {
    return false;
}

bool KeyboardModel::holdMoved(platform::Point) { return !holdCalledOff_; }

KeyboardModel::HoldOutcome KeyboardModel::releaseHold(const Key&) {
    cancelHold();
    return HoldOutcome::nothing();
}

KeyboardModel::HoldOutcome KeyboardModel::rollHold(const Key& key) { return releaseHold(key); }

void KeyboardModel::cancelHold() {
    setHold(std::nullopt);
    setHoldCalledOff(false);
}

}  // namespace velmoran

// The keyboard model and the field it types into: meeting a field, leaving
// it, typing into a panel's line and back, edits made by others, and the
// transient state it drops.
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Keyboard/FieldPen.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"
#include "VelmoranKit/Keyboard/RailModel.hpp"
#include "VelmoranKit/Keyboard/SpaceTrackpad.hpp"
#include "VelmoranKit/Keyboard/TouchEngine.hpp"

namespace velmoran {

void KeyboardModel::meet(const FieldAsks& asks) {
    setCapitals(asks.capitals);
    if (fieldKeys_ != asks.keys) setFieldKeys(asks.keys);
    setFieldAllowsCorrection(asks.correction);
    if (crossover_->field != asks.kind || crossover_->keepsAsTyped != asks.asTyped) {
        crossover_->end();
        setCrossing(std::nullopt);
        crossover_->field = asks.kind;
        crossover_->keepsAsTyped = asks.asTyped;
    }
    if (numberField_ != asks.numbers) {
        setNumberField(asks.numbers);
        setComposer(HangulComposer());
        setPage(asks.numbers ? KeyPage::numbers : KeyPage::letters);
        setTypedOnPage(false);
    }
    textChangedOutside();
}

void KeyboardModel::textChangedOutside() {
    // While the trackpad moves the caret, the field's report answers its move.
    if (pad_->isOn()) {
        pad_->answered();
        return;
    }
    syncField();
    autoShift(true);
}

void KeyboardModel::leftField() {
    if (swap_) swap_->markStopped();
    setSwap(nullptr);
    setKeysWaiting({});
    resetTransient();
    setWentBack(std::nullopt);
    if (pen_) pen_->restart();
    if (aside_) aside_->restart();
    setOthersSeen(pen_ ? pen_->others() : 0);
}

void KeyboardModel::resetTransient() {
    write(nullptr);
    stopSwap();
    if (auto engine = touches()) engine->reset();
    pad_->stop();
    rail_->cancel();
    cancelHold();
    setDown({});
    forgetTyping();
    setShiftHeld(false);
    setNotice(std::nullopt);
    setPage(KeyPage::letters);
    setNumberField(false);
    setTypedOnPage(false);
    if (shift_ == Shift::locked) setShift(Shift::off);
    setShiftIsManual(false);
    crossover_->reset();
    setCrossing(std::nullopt);
    setAssistLanguage(std::nullopt);
    setLanguageTurned(false);
    autoShift(false);
    // Views drop their own passing state on every reset, so this always tells.
    resets_ += 1;
    observers_.tell("resets");
}

void KeyboardModel::syncField() {
    // During a swap the field changes under our own hand.
    if (!pen_ || swap_) return;
    pen_->look();
    if (pen_->others() == othersSeen_) return;
    setOthersSeen(pen_->others());
    forgetTyping();
}

void KeyboardModel::absorbEdits() {
    if (pen_) pen_->look();
    setOthersSeen(pen_ ? pen_->others() : 0);
}

void KeyboardModel::fieldEdited() {
    absorbEdits();
    forgetTyping();
    autoShift(true);
}

void KeyboardModel::forgetTyping() {
    setComposer(HangulComposer());
    wordEnded();
    setLastCorrection(std::nullopt);
    setSoftSpace(false);
    setLastSpace(platform::Uptime::never);
    settleCrossing(true);
    crossover_->end();
}

void KeyboardModel::write(const std::shared_ptr<TextTarget>& in) {
    if (!in && !writesInPanel_) return;
    setComposer(HangulComposer());
    forgetTyping();
    setCrossing(std::nullopt);
    if (in) {
        // A second line replaces the panel's pen; the host's stays aside.
        if (!writesInPanel_) aside_ = pen_;
        pen_ = std::make_shared<FieldPen>(in);
        setWritesInPanel(true);
        setPage(KeyPage::letters);
    } else {
        pen_ = std::exchange(aside_, nullptr);
        setWritesInPanel(false);
    }
    autoShift(false);
    fieldEdited();
}

bool KeyboardModel::waits(std::function<void()> action) {
    if (!swap_) return false;
    keysWaiting_.push_back(std::move(action));
    return true;
}

bool KeyboardModel::isQuiet() const { return lastTouch_ == 0 || platform::Uptime::now() - lastTouch_ > 0.6; }

bool KeyboardModel::fieldIsEmpty() const {
    if (!pen_) return false;
    return pen_->documentContextBeforeInput().value_or("").empty() &&
           pen_->documentContextAfterInput().value_or("").empty();
}

}  // namespace velmoran

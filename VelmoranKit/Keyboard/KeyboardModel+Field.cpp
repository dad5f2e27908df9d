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
    if (keys_.fieldKeys != asks.keys) setFieldKeys(asks.keys);
    setFieldAllowsCorrection(asks.correction);
    if (cross_.crossover->field != asks.kind || cross_.crossover->keepsAsTyped != asks.asTyped) {
        cross_.crossover->end();
        setCrossing(std::nullopt);
        cross_.crossover->field = asks.kind;
        cross_.crossover->keepsAsTyped = asks.asTyped;
    }
    if (keys_.numberField != asks.numbers) {
        setNumberField(asks.numbers);
        setComposer(HangulComposer());
        setPage(asks.numbers ? KeyPage::numbers : KeyPage::letters);
        setTypedOnPage(false);
    }
    textChangedOutside();
}

void KeyboardModel::textChangedOutside() {
    // While the trackpad moves the caret, the field's report answers its move.
    if (space_.pad->isOn()) {
        space_.pad->answered();
        return;
    }
    syncField();
    autoShift(true);
}

void KeyboardModel::leftField() {
    if (cross_.swap) cross_.swap->markStopped();
    setSwap(nullptr);
    setKeysWaiting({});
    resetTransient();
    setWentBack(std::nullopt);
    if (field_.pen) field_.pen->restart();
    if (field_.aside) field_.aside->restart();
    setOthersSeen(field_.pen ? field_.pen->others() : 0);
}

void KeyboardModel::resetTransient() {
    write(nullptr);
    stopSwap();
    if (auto engine = touches()) engine->reset();
    space_.pad->stop();
    space_.rail->cancel();
    cancelHold();
    setDown({});
    forgetTyping();
    setShiftHeld(false);
    setNotice(std::nullopt);
    setPage(KeyPage::letters);
    setNumberField(false);
    setTypedOnPage(false);
    if (shift_.shift == Shift::locked) setShift(Shift::off);
    setShiftIsManual(false);
    cross_.crossover->reset();
    setCrossing(std::nullopt);
    setAssistLanguage(std::nullopt);
    setLanguageTurned(false);
    autoShift(false);
    // Views drop their own passing state on every reset, so this always tells.
    field_.resets += 1;
    observers_.tell("resets");
}

void KeyboardModel::syncField() {
    // During a swap the field changes under our own hand.
    if (!field_.pen || cross_.swap) return;
    field_.pen->look();
    if (field_.pen->others() == field_.othersSeen) return;
    setOthersSeen(field_.pen->others());
    forgetTyping();
}

void KeyboardModel::absorbEdits() {
    if (field_.pen) field_.pen->look();
    setOthersSeen(field_.pen ? field_.pen->others() : 0);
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
    cross_.crossover->end();
}

void KeyboardModel::write(const std::shared_ptr<TextTarget>& in) {
    if (!in && !field_.writesInPanel) return;
    setComposer(HangulComposer());
    forgetTyping();
    setCrossing(std::nullopt);
    if (in) {
        // A second line replaces the panel's pen; the host's stays aside.
        if (!field_.writesInPanel) field_.aside = field_.pen;
        field_.pen = std::make_shared<FieldPen>(in);
        setWritesInPanel(true);
        setPage(KeyPage::letters);
    } else {
        field_.pen = std::exchange(field_.aside, nullptr);
        setWritesInPanel(false);
    }
    autoShift(false);
    fieldEdited();
}

bool KeyboardModel::waits(std::function<void()> action) {
    if (!cross_.swap) return false;
    cross_.keysWaiting.push_back(std::move(action));
    return true;
}

bool KeyboardModel::isQuiet() const { return keys_.lastTouch == 0 || platform::Uptime::now() - keys_.lastTouch > 0.6; }

bool KeyboardModel::fieldIsEmpty() const {
    if (!field_.pen) return false;
    return field_.pen->documentContextBeforeInput().value_or("").empty() &&
           field_.pen->documentContextAfterInput().value_or("").empty();
}

}  // namespace velmoran

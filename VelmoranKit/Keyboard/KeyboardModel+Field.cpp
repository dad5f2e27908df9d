// The keyboard model and the field it types into: meeting a field, leaving
// it, and the transient state it drops.
#include "VelmoranKit/Keyboard/FieldPen.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"

namespace velmoran {

void KeyboardModel::meet(FieldKeys keys, Capitals capitals, bool allowsCorrection, bool numbers) {
    setFieldKeys(std::move(keys));
    setCapitals(capitals);
    setFieldAllowsCorrection(allowsCorrection);
    setNumberField(numbers);
    autoShift(false);
}

void KeyboardModel::textChangedOutside() { fieldEdited(); }

void KeyboardModel::leftField() { resetTransient(); }

void KeyboardModel::resetTransient() {
    stopSwap();
    crossover_->reset();
    setCrossing(std::nullopt);
    setAssistLanguage(std::nullopt);
    setLanguageTurned(false);
    setResets(resets_ + 1);
}

void KeyboardModel::syncField() {}

void KeyboardModel::absorbEdits() {
    if (pen_) setOthersSeen(pen_->others());
}

void KeyboardModel::fieldEdited() {
    forgetTyping();
    autoShift(true);
}

void KeyboardModel::forgetTyping() {
    setTypedWord({});
    setDeletedInWord(false);
}

void KeyboardModel::write(const std::shared_ptr<TextTarget>& in) {
    if (in) {
        if (!writesInPanel_) aside_ = pen_;
        pen_ = std::make_shared<FieldPen>(in);
        setWritesInPanel(true);
        setPage(KeyPage::letters);
    } else {
        if (!writesInPanel_) return;
        pen_ = std::exchange(aside_, nullptr);
        setWritesInPanel(false);
    }
    forgetTyping();
    fieldEdited();
}

bool KeyboardModel::waits(std::function<void()> action) {
    if (!swap_) return false;
    keysWaiting_.push_back(std::move(action));
    return true;
}

void KeyboardModel::startWord(const std::string& word) {
    setTypedWord(word);
    setWordCapitalWasAutomatic(true);
    setDeletedInWord(false);
}

}  // namespace velmoran

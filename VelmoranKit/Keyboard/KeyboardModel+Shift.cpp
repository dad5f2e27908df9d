// The keyboard model's shift: taps, a double tap that locks, chords, slides
// and cancelled touches, and the automatic capitals every edit re-evaluates.
#include <unicode/uchar.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Keyboard/FieldPen.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"

namespace velmoran {

void KeyboardModel::tapShift(double at) {
    auto press = crossoverPress(CrossoverPress::Kind::shift, Key::shift());
    Shift next;
    if (shift_ == Shift::locked)
        next = Shift::off;
    else if (at - lastShiftTap_ <= doubleTapWindow_)
        next = Shift::locked;
    else
        next = shift_ == Shift::off ? Shift::once : Shift::off;
    setShift(next);
    setShiftIsManual(true);
    setLastShiftTap(at);
    crossoverPressed(std::move(press));
}

void KeyboardModel::shiftDown(const KeyPress& press) {
    const Pressing pressing(*this, press.touch);
    tapShift(press.at);
    setShiftHeld(true);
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
    if (shift_ != Shift::off) return;
    setShift(Shift::once);
    setShiftIsManual(true);
}

void KeyboardModel::returnToPage(KeyPage page) {
    if (page == page_) return;
    endSyllable();
    setPage(page);
    setTypedOnPage(false);
    if (page == KeyPage::letters) autoShift(false);
}

namespace {

bool endsInWhiteSpace(const std::string& text) {
    const std::u32string scalars = platform::toUtf32(platform::suffixCharacters(text, 1));
    return !scalars.empty() && u_isUWhiteSpace(static_cast<UChar32>(scalars.back()));
}

}  // namespace

void KeyboardModel::autoShift(bool keepManual) {
    // Every edit counts, which prepares typing and reads the bar again.
    setEdits(edits_ + 1);
    if (keepManual && shiftIsManual_) return;
    const bool wasManual = shiftIsManual_;
    setShiftIsManual(false);
    if (shift_ == Shift::locked || page_ != KeyPage::letters || !info_.hasCapitals) {
        if (!info_.hasCapitals && shift_ == Shift::once) setShift(Shift::off);
        return;
    }
    if (!autoCapitalize_ || capitals_ == Capitals::none) {
        if (shift_ == Shift::once) {
            if (wasManual)
                setShiftIsManual(true);
            else
                setShift(Shift::off);
        }
        return;
    }
    const std::string before = pen_ ? pen_->documentContextBeforeInput().value_or("") : std::string();
    bool once = true;
    switch (capitals_) {
    case Capitals::words:
        once = before.empty() || endsInWhiteSpace(before);
        break;
    case Capitals::sentences:
        once = info_.startsSentence(before);
        break;
    case Capitals::all:
    case Capitals::none:
        once = true;
        break;
    }
    setShift(once ? Shift::once : Shift::off);
}

}  // namespace velmoran

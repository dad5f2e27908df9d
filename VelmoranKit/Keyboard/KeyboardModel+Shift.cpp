// The keyboard model's shift: taps, a double tap that locks, chords, slides
// and cancelled touches, and the automatic capitals every edit re-evaluates.
#include <unicode/uchar.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Keyboard/FieldPen.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"

namespace velmoran {

void KeyboardModel::tapShift(double at) {
    // The press is captured before the shift changes and reported afterwards through
    // crossoverPressed.
    auto press = crossoverPress(CrossoverPress::Kind::shift, Key::shift());
    Shift next;
    // A locked shift always turns off; otherwise a tap within doubleTapWindow of the last one
    // locks, and any other tap toggles off and once. With lastShiftTap 10.0 and a window of 0.3, a
    // tap at 10.2 locks, while a tap at 10.5 from off gives once.
    if (shift_.shift == Shift::locked)
        next = Shift::off;
    else if (at - shift_.lastShiftTap <= shift_.doubleTapWindow)
        next = Shift::locked;
    else
        next = shift_.shift == Shift::off ? Shift::once : Shift::off;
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
    // A chorded release means a key was typed while shift was held, so a once shift ends; a locked
    // shift stays.
    if (chorded && shift_.shift == Shift::once) setShift(Shift::off);
}

void KeyboardModel::putShift(Shift back) {
    setShift(back);
    setShiftIsManual(false);
    // The restored state counts as automatic, and lastShiftTap is reset to never, so the next tap
    // cannot complete a double tap.
    setLastShiftTap(platform::Uptime::never);
}

void KeyboardModel::shiftSlid() {
    setShiftHeld(false);
    // A slide from shift only switches it on; it never turns off a shift that is already on.
    if (shift_.shift != Shift::off) return;
    setShift(Shift::once);
    setShiftIsManual(true);
}

void KeyboardModel::returnToPage(KeyPage page) {
    if (page == keys_.page) return;
    endSyllable();
    setPage(page);
    setTypedOnPage(false);
    // Capitals are judged again on returning to letters, without keeping a manual shift.
    if (page == KeyPage::letters) autoShift(false);
}

namespace {

bool endsInWhiteSpace(const std::string& text) {
    const std::u32string scalars = platform::toUtf32(platform::suffixCharacters(text, 1));
    // Empty text gives false; otherwise only the first scalar of the last character is tested for
    // Unicode white space.
    return !scalars.empty() && u_isUWhiteSpace(static_cast<UChar32>(scalars.back()));
}

}  // namespace

void KeyboardModel::autoShift(bool keepManual) {
    // Every edit counts, which prepares typing and reads the bar again.
    setEdits(typing_.edits + 1);
    // The edit is counted even when a manual shift is kept.
    if (keepManual && shift_.shiftIsManual) return;
    const bool wasManual = shift_.shiftIsManual;
    setShiftIsManual(false);
    // Locked shift, pages other than letters and languages without capitals are left alone, except
    // that a once shift is cleared where there are no capitals.
    if (shift_.shift == Shift::locked || keys_.page != KeyPage::letters || !lang_.info.hasCapitals) {
        if (!lang_.info.hasCapitals && shift_.shift == Shift::once) setShift(Shift::off);
        return;
    }
    if (!typing_.autoCapitalize || typing_.capitals == Capitals::none) {
        if (shift_.shift == Shift::once) {
            // With auto-capitalizing off, a manual once shift stays, marked manual again, while an
            // automatic once shift is cleared.
            if (wasManual)
                setShiftIsManual(true);
            else
                setShift(Shift::off);
        }
        return;
    }
    // With no pen, before is empty, which in words mode gives a capital.
    const std::string before = field_.pen ? field_.pen->documentContextBeforeInput().value_or("") : std::string();
    bool once = true;
    switch (typing_.capitals) {
    case Capitals::words:
        once = before.empty() || endsInWhiteSpace(before);
        break;
    case Capitals::sentences:
        once = lang_.info.startsSentence(before);
        break;
    case Capitals::all:
    case Capitals::none:
        once = true;
        break;
    }
    setShift(once ? Shift::once : Shift::off);
}

}  // namespace velmoran

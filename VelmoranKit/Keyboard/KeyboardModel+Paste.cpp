// The keyboard model's paste offer: a fresh copy offered on the bar, read on
// a tap when the host has not read it, pasted or dismissed once.
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Keyboard/FieldPen.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"
#include "VelmoranKit/Keyboard/TouchEngine.hpp"

namespace velmoran {
namespace {

// An offer counts as fresh only while strictly less than pasteLasts has passed since the copy, so
// at exactly pasteLasts it is already stale.
bool fresh(platform::Date copiedAt, platform::Date now) {
    return now.since(copiedAt) < KeyboardModel::pasteLasts;
}

}  // namespace

void KeyboardModel::offerPaste(const std::string& text, std::int64_t change, platform::Date copiedAt,
                               platform::Date now) {
    // A change number already pasted or dismissed is never offered again, and stale or blank
    // copies are ignored; otherwise the new offer replaces whatever was on offer.
    if (paste_.pasteDone == change || !fresh(copiedAt, now) || platform::isBlank(text)) return;
    setPasteOffer(PasteOffer{text, change, copiedAt, false});
}

void KeyboardModel::offerUnreadPaste(std::int64_t change, platform::Date copiedAt, bool link, platform::Date now) {
    if (paste_.pasteDone == change || !fresh(copiedAt, now)) return;
    // The copy was read already: its text stays on offer.
    if (paste_.pasteOffer && paste_.pasteOffer->change == change && paste_.pasteOffer->isRead()) return;
    // The host could not read the text, so the offer carries empty text and the link flag;
    // tapPaste reads the text later through copyReader.
    setPasteOffer(PasteOffer{{}, change, copiedAt, link});
}

std::optional<PasteOffer> KeyboardModel::pasteOffered(platform::Date now) const {
    // An expired offer is hidden here but not cleared; it stays stored until a new offer, a paste
    // or a drop replaces it.
    if (paste_.pasteOffer && fresh(paste_.pasteOffer->at, now)) return paste_.pasteOffer;
    return std::nullopt;
}

void KeyboardModel::tapPaste() {
    if (!paste_.pasteOffer) return;
    if (paste_.pasteOffer->isRead()) return usePaste();
    std::optional<std::string> text;
    // With no reader or no read hook, text stays empty and usePaste dismisses the offer.
    if (paste_.copyReader && paste_.copyReader->read) text = paste_.copyReader->read(paste_.pasteOffer->change);
    usePaste(text);
}

void KeyboardModel::handPaste(const std::optional<std::string>& text) {
    if (!paste_.pasteOffer) return;
    // The reader hears of handed text only when there is text; the offer is used either way.
    if (text && paste_.copyReader && paste_.copyReader->handed)
        paste_.copyReader->handed(*text, paste_.pasteOffer->change);
    usePaste(text);
}

void KeyboardModel::usePaste(const std::optional<std::string>& text) {
    if (!paste_.pasteOffer) return;
    // Missing or blank text dismisses the offer and marks its change as done, so the same copy is
    // not offered again.
    if (!text || platform::isBlank(*text)) return dropPaste();
    // Stores the read text under the same change and copy time with the fourth field false, then
    // pastes through the no-argument usePaste.
    setPasteOffer(PasteOffer{*text, paste_.pasteOffer->change, paste_.pasteOffer->at, false});
    usePaste();
}

void KeyboardModel::usePaste() {
    // Presses still pending are typed first, so the paste lands after them.
    if (auto engine = touches()) engine->settle(*this);
    syncField();
    if (!paste_.pasteOffer || !field_.pen) return;
    endSyllable();
    // A selection is removed first, so the paste replaces it.
    if (field_.pen->hasSelection()) field_.pen->deleteBackward();
    settleCrossing(true);
    cross_.crossover->end();
    // Copied out because setPasteOffer(nullopt) clears the stored offer before the rest of this
    // method finishes.
    const PasteOffer offer = *paste_.pasteOffer;
    field_.pen->insertText(offer.text);
    setPasteDone(offer.change);
    setPasteOffer(std::nullopt);
    wordEnded();
    setSoftSpace(false);
    setLastCorrection(std::nullopt);
    // Capitals are judged again from the text after the paste, and a manual shift is not kept.
    autoShift(false);
}

void KeyboardModel::dropPaste() {
    if (!paste_.pasteOffer) return;
    setPasteDone(paste_.pasteOffer->change);
    setPasteOffer(std::nullopt);
}

}  // namespace velmoran

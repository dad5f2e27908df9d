// The keyboard model's paste offer: a fresh copy offered on the bar, read on
// a tap when the host has not read it, pasted or dismissed once.
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Keyboard/FieldPen.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"
#include "VelmoranKit/Keyboard/TouchEngine.hpp"

namespace velmoran {
namespace {

bool fresh(platform::Date copiedAt, platform::Date now) {
    return now.since(copiedAt) < KeyboardModel::pasteLasts;
}

}  // namespace

void KeyboardModel::offerPaste(const std::string& text, std::int64_t change, platform::Date copiedAt,
                               platform::Date now) {
    if (pasteDone_ == change || !fresh(copiedAt, now) || platform::isBlank(text)) return;
    setPasteOffer(PasteOffer{text, change, copiedAt, false});
}

void KeyboardModel::offerUnreadPaste(std::int64_t change, platform::Date copiedAt, bool link, platform::Date now) {
    if (pasteDone_ == change || !fresh(copiedAt, now)) return;
    // The copy was read already: its text stays on offer.
    if (pasteOffer_ && pasteOffer_->change == change && pasteOffer_->isRead()) return;
    setPasteOffer(PasteOffer{{}, change, copiedAt, link});
}

std::optional<PasteOffer> KeyboardModel::pasteOffered(platform::Date now) const {
    if (pasteOffer_ && fresh(pasteOffer_->at, now)) return pasteOffer_;
    return std::nullopt;
}

void KeyboardModel::tapPaste() {
    if (!pasteOffer_) return;
    if (pasteOffer_->isRead()) return usePaste();
    std::optional<std::string> text;
    if (copyReader_ && copyReader_->read) text = copyReader_->read(pasteOffer_->change);
    usePaste(text);
}

void KeyboardModel::handPaste(const std::optional<std::string>& text) {
    if (!pasteOffer_) return;
    if (text && copyReader_ && copyReader_->handed) copyReader_->handed(*text, pasteOffer_->change);
    usePaste(text);
}

void KeyboardModel::usePaste(const std::optional<std::string>& text) {
    if (!pasteOffer_) return;
    if (!text || platform::isBlank(*text)) return dropPaste();
    setPasteOffer(PasteOffer{*text, pasteOffer_->change, pasteOffer_->at, false});
    usePaste();
}

void KeyboardModel::usePaste() {
    // Presses still pending are typed first, so the paste lands after them.
    if (auto engine = touches()) engine->settle(*this);
    syncField();
    if (!pasteOffer_ || !pen_) return;
    endSyllable();
    if (pen_->hasSelection()) pen_->deleteBackward();
    settleCrossing(true);
    crossover_->end();
    const PasteOffer offer = *pasteOffer_;
    pen_->insertText(offer.text);
    setPasteDone(offer.change);
    setPasteOffer(std::nullopt);
    wordEnded();
    setSoftSpace(false);
    setLastCorrection(std::nullopt);
    autoShift(false);
}

void KeyboardModel::dropPaste() {
    if (!pasteOffer_) return;
    setPasteDone(pasteOffer_->change);
    setPasteOffer(std::nullopt);
}

}  // namespace velmoran

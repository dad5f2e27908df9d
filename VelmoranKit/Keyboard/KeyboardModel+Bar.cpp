// The keyboard model's space bar, delete key, suggestion bar and paste offer.
#include "VelmoranKit/Keyboard/FieldPen.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"
#include "VelmoranKit/Keyboard/RailModel.hpp"
#include "VelmoranKit/Keyboard/TouchEngine.hpp"

namespace velmoran {

void KeyboardModel::spaceDown(double, std::optional<platform::Point>) { setNotice(std::nullopt); }

void KeyboardModel::spaceMove(platform::Point, double) {}

void KeyboardModel::spaceUp(double at) { tapSpace(at); }

void KeyboardModel::tapSpace(double at) {
    if (pen_) pen_->insertText(" ");
    setLastSpace(at);
    fieldEdited();
}

void KeyboardModel::deleteOne(bool) {
    if (pen_) pen_->deleteBackward();
    fieldEdited();
}

void KeyboardModel::deleteWord() { deleteOne(false); }

void KeyboardModel::readForBar() {}

// Without a language's autocorrector there is nothing to correct.
void KeyboardModel::autocorrectWord() {}

std::optional<std::string> KeyboardModel::pendingCorrection(const std::string&) const { return std::nullopt; }

void KeyboardModel::useSuggestion(const std::string& word, bool space) {
    if (!pen_) return;
    pen_->insertText(space ? word + " " : word);
    fieldEdited();
}

void KeyboardModel::keepTyped() {}

void KeyboardModel::undoCorrection() { setLastCorrection(std::nullopt); }

void KeyboardModel::useSnippet() { setSnippetHit(nullptr); }

void KeyboardModel::offerPaste(const std::string& text, std::int64_t change, double copiedAt, double) {
    if (pasteDone_ == change) return;
    setPasteOffer(PasteOffer{text, change, copiedAt, false});
}

void KeyboardModel::offerUnreadPaste(std::int64_t change, double copiedAt, bool link, double) {
    if (pasteDone_ == change) return;
    setPasteOffer(PasteOffer{{}, change, copiedAt, link});
}

std::optional<PasteOffer> KeyboardModel::pasteOffered(double now) const {
    if (pasteOffer_ && now - pasteOffer_->at < 180) return pasteOffer_;
    return std::nullopt;
}

void KeyboardModel::handPaste(const std::string& text) { paste(text); }

void KeyboardModel::tapPaste() {
    if (!pasteOffer_) return;
    if (pasteOffer_->isRead()) return paste(pasteOffer_->text);
    if (copyReader_ && copyReader_->read) {
        if (auto text = copyReader_->read(pasteOffer_->change)) paste(*text);
    }
}

void KeyboardModel::dropPaste() {
    if (!pasteOffer_) return;
    setPasteDone(pasteOffer_->change);
    setPasteOffer(std::nullopt);
}

void KeyboardModel::paste(const std::string& text) {
    // Presses still pending are typed first, so the paste lands after them.
    if (auto engine = touches()) engine->settle(*this);
    if (pen_) pen_->insertText(text);
    fieldEdited();
}

}  // namespace velmoran

// The keyboard model's word lists, next-word reading and the space-bar trackpad.
#include <algorithm>

#include "VelmoranKit/Keyboard/FieldPen.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"
#include "VelmoranKit/Keyboard/TypingPredictor.hpp"

namespace velmoran {

void KeyboardModel::prepareWordList(const KeyboardLanguage&) { dropWordLists(); }

void KeyboardModel::dropWordLists() {
    if (wordLists_.empty()) return;
    auto kept = wordLists_;
    std::erase_if(kept, [&](const auto& entry) {
        return std::find(languages_.begin(), languages_.end(), KeyboardLanguage{entry.first}) == languages_.end();
    });
    if (kept.size() != wordLists_.size()) setWordLists(std::move(kept));
}

std::optional<std::string> KeyboardModel::readAfter(const std::string&) const { return std::nullopt; }

std::optional<std::string> KeyboardModel::typedEnd(const std::string&) const { return std::nullopt; }

KeyboardModel::Weights KeyboardModel::typingPrior() {
    if (page_ != KeyPage::letters || !predictor_) {
        return [](const std::string&) -> std::optional<double> { return std::nullopt; };
    }
    const std::string before = pen_ ? pen_->documentContextBeforeInput().value_or("") : std::string();
    if (language_.code == "ko") return TypingPredictor::korean(before, composer_.shape(), shift_ != Shift::off);
    if (assistLanguage_) {
        return predictor_->letters(before, layout_, assistLanguage_->info(), LanguageInfo::Composing::none, false);
    }
    if (language_.code != "en") return predictor_->letters(before, layout_, info_, composing_, false);
    return predictor_->english(before);
}

}  // namespace velmoran

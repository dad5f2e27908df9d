// The keyboard model's word lists, next-word reading and the space-bar trackpad.
#include <algorithm>

#include "VelmoranKit/Keyboard/KeyboardModel.hpp"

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
    return [](const std::string&) -> std::optional<double> { return std::nullopt; };
}

}  // namespace velmoran

// The keyboard model's crossover side: words typed on the wrong keyboard
// language. Until the engine follows languages, no press is recorded.
#include <algorithm>

#include "VelmoranKit/Keyboard/KeyboardModel.hpp"

namespace velmoran {

void KeyboardModel::crossoverLanguages() {
    if (crossing_) {
        const auto on = [&](const KeyboardLanguage& l) {
            return std::find(languages_.begin(), languages_.end(), l) != languages_.end();
        };
        if (!on(crossing_->from) || !on(crossing_->to)) {
            setCrossing(std::nullopt);
            crossover_->end();
        }
    }
}

std::optional<KeyboardModel::PressFeed> KeyboardModel::crossoverPress(CrossoverPress::Kind, const Key&,
                                                                      std::optional<std::string>) {
    return std::nullopt;
}

void KeyboardModel::crossoverPressed(std::optional<PressFeed>) {}

bool KeyboardModel::crossoverWordEnds(const std::string&) { return false; }

void KeyboardModel::crossoverWordEnded(const std::string&) {}

void KeyboardModel::crossoverLeaves(const std::string&) {}

void KeyboardModel::crossoverKept() {}

void KeyboardModel::settleCrossing(bool) { setCrossing(std::nullopt); }

bool KeyboardModel::takeBackCrossing() { return false; }

void KeyboardModel::stopSwap() {
    setSwap(nullptr);
    setKeysWaiting({});
}

void KeyboardModel::swapped(const std::shared_ptr<FieldWork::Taking>& taking) {
    if (!taking || taking != swap_) return;
    setSwap(nullptr);
    auto waiting = std::exchange(keysWaiting_, {});
    for (auto& action : waiting) action();
}

KeyboardLanguage KeyboardModel::wordLanguage() const {
    if (crossing_ && assistLanguage_) return *assistLanguage_;
    return language_;
}

std::shared_ptr<Autocorrector> KeyboardModel::fixer() const { return autocorrector_; }

std::optional<std::string> KeyboardModel::fixSlip(const std::string&, const KeyboardLanguage&) { return std::nullopt; }

}  // namespace velmoran

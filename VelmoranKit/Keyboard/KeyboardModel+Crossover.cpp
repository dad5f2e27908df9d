// The keyboard model's crossover side: words typed on the wrong keyboard
// language. Until the engine follows languages, no press is recorded.
#include <algorithm>
#include <filesystem>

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

namespace {

// The engine follows languages while at least two are on.
bool followsAny(const std::vector<KeyboardLanguage>& languages) { return languages.size() >= 2; }

}  // namespace

void KeyboardModel::loadLearntLanguages(const CrossoverStore& store, std::optional<platform::Date> resetAfter) {
    crossover_->learns = touchLearning_;
    std::error_code ignored;
    if (!followsAny(languages_) && !std::filesystem::exists(store.folder, ignored)) return;
    if (resetAfter != crossover_->forgotten) crossover_->forget(resetAfter);
    auto loaded = store.load(resetAfter);
    if (!followsAny(languages_)) return;
    crossover_->memory = std::move(loaded.memory);
    crossover_->secret = loaded.secret;
    crossover_->memory.trim(languages_);
}

void KeyboardModel::saveLearntLanguages(const CrossoverStore& store) {
    const CrossoverEngine& engine = *crossover_;
    if (!engine.learns || !followsAny(languages_)) return;
    if (engine.memory.counted() <= 0 && engine.memory.kept.all.empty()) return;
    store.save(engine.memory, engine.secret);
}

}  // namespace velmoran

// The keyboard model's language side: the languages, the layout in use and
// the language menu.
#include <algorithm>

#include "VelmoranKit/Keyboard/KeyboardGeometry.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"

namespace velmoran {

void KeyboardModel::setLanguages(std::vector<KeyboardLanguage> languages, LayoutChoices layouts,
                                 CurrencyKeys currency) {
    std::vector<KeyboardLanguage> known;
    for (auto& language : languages) {
        if (!LanguageCatalog::info(language.code)) continue;
        if (std::find(known.begin(), known.end(), language) == known.end()) known.push_back(std::move(language));
    }
    if (known.empty()) known.push_back(KeyboardLanguage::english());
    if (known != languages_) setLanguages(known);
    if (layouts != layoutChoices_) setLayoutChoices(std::move(layouts));
    if (!(currency == currency_)) setCurrency(std::move(currency));
    if (std::find(languages_.begin(), languages_.end(), language_) == languages_.end()) setLanguage(languages_.front());
}

void KeyboardModel::languageChanged(const KeyboardLanguage& from) {
    auto recent = recentLanguages_;
    std::erase_if(recent, [&](const KeyboardLanguage& l) { return l == from || l == language_; });
    recent.insert(recent.begin(), from);
    setRecentLanguages(std::move(recent));
    setComposer(HangulComposer());
    setSoftSpace(false);
    setAssistLanguage(std::nullopt);
    if (!turning_) {
        settleCrossing(false);
        setLanguageTurned(false);
    }
    setInfo(language_.info());
    layoutChanged();
    if (helpers_) {
        auto [predictor, autocorrector] = helpers_(language_);
        setPredictor(std::move(predictor));
        setAutocorrector(std::move(autocorrector));
    } else {
        setPredictor(nullptr);
        setAutocorrector(nullptr);
    }
    prepareKoreanWords();
    prepareWordList(language_);
}

// Every language types on the built-in English layout until layouts are built.
void KeyboardModel::layoutChanged() {
    setLayout(LanguageLayout::english());
    setComposing(LanguageInfo::Composing::none);
}

std::vector<KeyFrame> KeyboardModel::frames(double width) const {
    return KeyboardGeometry::frames(page_, width, *layout_, bottomRow(), compact_);
}

void KeyboardModel::switchLanguage() {
    if (languages_.size() < 2) return;
    auto at = std::find(languages_.begin(), languages_.end(), language_);
    auto next = (at == languages_.end() || at + 1 == languages_.end()) ? languages_.begin() : at + 1;
    setLanguage(*next);
}

std::shared_ptr<const KoreanWords> KeyboardModel::koreanWordsNow() { return koreanWords_; }

void KeyboardModel::prepareKoreanWords() {}

std::optional<LetterEdit> KeyboardModel::letterEdit(const std::string&) { return std::nullopt; }

std::optional<LetterEdit> KeyboardModel::deleteEdit() { return std::nullopt; }

void KeyboardModel::settleLetter() {}

bool KeyboardModel::endsWord(const std::string& text) const {
    return text.size() == 1 && std::string_view(".,?!;:").find(text[0]) != std::string_view::npos;
}

void KeyboardModel::dropSoftSpace(const std::string&) {}

bool KeyboardModel::hasSkill(const std::string& key) const {
    if (writesInPanel_) return false;
    auto letter = skillLetter(key);
    return letter && skillKeys_.contains(*letter);
}

std::optional<std::string> KeyboardModel::skillLetter(const std::string& key) const {
    if (page_ != KeyPage::letters) return std::nullopt;
    const auto& letters = layout_->skillLetters();
    if (auto found = letters.find(key); found != letters.end()) return found->second;
    return std::nullopt;
}

std::optional<std::string> KeyboardModel::topRowNumber(const std::string&) const { return std::nullopt; }

void KeyboardModel::openLanguageMenu(platform::Rect) {}

void KeyboardModel::moveLanguageMenu(platform::Point) {}

void KeyboardModel::closeLanguageMenu(bool) { setLanguageMenu(std::nullopt); }

}  // namespace velmoran

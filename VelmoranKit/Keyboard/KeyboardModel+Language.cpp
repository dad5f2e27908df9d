// The keyboard model's language side: the languages, the layout in use and
// the language menu.
#include <algorithm>
#include <set>

#include "VelmoranKit/Keyboard/KeyboardGeometry.hpp"
#include "VelmoranKit/Keyboard/KeyRows.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Keyboard/FieldPen.hpp"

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

KeyboardLanguage KeyboardModel::nextLanguage() const {
    if (languages_.size() < 2) return language_;
    auto at = std::find(languages_.begin(), languages_.end(), language_);
    auto next = (at == languages_.end() || at + 1 == languages_.end()) ? languages_.begin() : at + 1;
    return *next;
}

std::string KeyboardModel::languageKeyLabel() const { return nextLanguage().info().shortLabel; }

std::string KeyboardModel::capitalLabel(const std::string& text) const {
    std::string shown = label(text);
    if (page_ != KeyPage::letters || !info_.hasCapitals) return shown;
    return KeyAlternates::capital(shown, info_.capitalLocale());
}

std::optional<std::string> KeyboardModel::hint(const std::string& text) const {
    // Only the tablet's punctuation keys carry flicks.
    if (!tablet_) return std::nullopt;
    const auto& flicks = TabletKeys::markFlicks();
    if (const auto found = flicks.find(text); found != flicks.end()) return found->second;
    return std::nullopt;
}

void KeyboardModel::switchLanguage() {
    if (languages_.size() < 2) return;
    setLanguage(nextLanguage());
}

std::shared_ptr<const KoreanWords> KeyboardModel::koreanWordsNow() { return koreanWords_; }

void KeyboardModel::prepareKoreanWords() {}

std::optional<LetterEdit> KeyboardModel::letterEdit(const std::string& key) {
    const std::string before = pen_ ? pen_->documentContextBeforeInput().value_or("") : std::string();
    std::optional<std::string> composed = composedText();
    auto made = LetterKeys::edit(before, key, info().code, composing(), *layout(), composed);
    setComposedText(std::move(composed));
    return made;
}

std::optional<LetterEdit> KeyboardModel::deleteEdit() {
    if (info().code != "my") return std::nullopt;
    return Burmese::deleteEdit(pen_ ? pen_->documentContextBeforeInput().value_or("") : std::string());
}

void KeyboardModel::settleLetter() {
    if (info().code != "my" || !pen_) return;
    if (auto edit = Burmese::settled(pen_->documentContextBeforeInput().value_or(""))) edit->apply(*pen_);
}

namespace {

// Whether `text` is one mark of `order` or a run of them in that order.
bool runOf(std::string_view text, std::string_view order) {
    if (text.empty() || text.size() > order.size()) return false;
    std::size_t from = 0;
    for (char c : text) {
        const auto at = order.find(c, from);
        if (at == std::string_view::npos || (from > 0 && at != from)) return false;
        from = at + 1;
    }
    return true;
}

}  // namespace

bool KeyboardModel::endsWord(const std::string& text) const {
    if (runOf(text, ".,?!;:")) return true;
    const LanguageInfo& language = info();
    if (language.code == "en") return false;
    if (platform::characterCount(text) != 1) return false;
    static const std::set<std::string> marks{"\u060C", "\u061B", "\u061F", "\u06D4", "\u1362", "\u1363",
                                             "\u1364", "\u1365", "\u3002", "\u3001"};
    return language.enders.count(text) > 0 || marks.count(text) > 0;
}

void KeyboardModel::dropSoftSpace(const std::string& text) {
    if (!softSpace() || !pen_) return;
    // A delete would take a selection instead of the space.
    if (pen_->hasSelection()) return;
    const std::string before = pen_->documentContextBeforeInput().value_or("");
    if (before.empty() || before.back() != ' ') return;
    const std::string& code = info().code;
    const bool french = code.starts_with("fr") && code != "fr-CA" && code != "fr-CH";
    if (french && runOf(text, "?!:;")) return;
    pen_->deleteBackward();
}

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

std::optional<Skill> KeyboardModel::skillOn(const std::string& key) const {
    const auto letter = skillLetter(key);
    if (!letter) return std::nullopt;
    const auto found = keySkills_.find(*letter);
    if (found == keySkills_.end()) return std::nullopt;
    return found->second;
}

std::optional<std::string> KeyboardModel::topRowNumber(const std::string& key) const {
    if (page_ != KeyPage::letters || layout_->letters().rows.empty()) return std::nullopt;
    int place = 0;
    for (const Key& each : layout_->letters().rows.front().keys) {
        if (!each.is(Key::Kind::charKey)) continue;
        place += 1;
        if (place > 10) break;
        if (each.text() == key) return std::to_string(place % 10);
    }
    return std::nullopt;
}

void KeyboardModel::openLanguageMenu(platform::Rect) {}

void KeyboardModel::moveLanguageMenu(platform::Point) {}

void KeyboardModel::closeLanguageMenu(bool) { setLanguageMenu(std::nullopt); }

}  // namespace velmoran

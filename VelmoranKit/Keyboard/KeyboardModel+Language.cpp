// The keyboard model's language side: the languages, the layout in use and
// the language menu.
#include <algorithm>
#include <array>
#include <set>

#include "VelmoranKit/Keyboard/KeyboardGeometry.hpp"
#include "VelmoranKit/Keyboard/KeyRows.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Keyboard/FieldPen.hpp"

namespace velmoran {
namespace {

// Whether the engine's word run still holds a word it crossed to another language.
bool holdsCrossedWord(const CrossoverEngine& engine) { return engine.run.crossed.has_value(); }

}  // namespace

void KeyboardModel::setLanguages(std::vector<KeyboardLanguage> codes, LayoutChoices layouts, CurrencyKeys currency) {
    std::vector<KeyboardLanguage> known;
    for (auto& language : codes) {
        if (!LanguageCatalog::info(language.code)) continue;
        // A language listed twice would be offered twice in the menu.
        if (std::find(known.begin(), known.end(), language) == known.end()) known.push_back(std::move(language));
    }
    // The keyboard needs a language: with none the catalogue knows, English.
    if (known.empty()) known.push_back(KeyboardLanguage::english());
    setLanguages(std::move(known));
    if (layouts != layoutChoices_) setLayoutChoices(std::move(layouts));
    if (!(currency == currency_)) setCurrency(std::move(currency));
    if (std::find(languages_.begin(), languages_.end(), language_) == languages_.end()) setLanguage(languages_.front());
    auto recent = recentLanguages_;
    std::erase_if(recent, [&](const KeyboardLanguage& l) {
        return std::find(languages_.begin(), languages_.end(), l) == languages_.end();
    });
    if (recent != recentLanguages_) setRecentLanguages(std::move(recent));
    std::set<std::string> inUse;
    for (const auto& language : languages_) {
        const auto found = layoutChoices_.find(language.code);
        inUse.insert(language.info().layout(found == layoutChoices_.end() ? std::nullopt
                                                                          : std::optional<std::string>(found->second)));
    }
    LanguageCatalog::trim(inUse);
}

void KeyboardModel::languageChanged(const KeyboardLanguage& from) {
    auto recent = recentLanguages_;
    std::erase_if(recent, [&](const KeyboardLanguage& l) { return l == from || l == language_; });
    recent.insert(recent.begin(), from);
    setRecentLanguages(std::move(recent));
    setComposer(HangulComposer());
    setSoftSpace(false);
    if (assistLanguage_) setAssistLanguage(std::nullopt);
    if (!turning_) {
        // A change by hand back to the language a done crossing came from says
        // that crossing was not wanted, while its word is still being typed.
        if (crossing_ && crossing_->done && crossing_->from == language_ && holdsCrossedWord(*crossover_))
            crossover_->unwanted(*crossing_);
        settleCrossing(false);
        crossover_->turnedByHand(language_);
        crossover_->switched(true);
        setLanguageTurned(false);
    }
    useLanguage();
}

void KeyboardModel::useLanguage() {
    setInfo(language_.info());
    layoutChanged();
    useHelpers();
    prepareKoreanWords();
    prepareWordList(language_);
    for (const auto& other : languages_) {
        if (other != language_) prepareWordList(other);
    }
}

void KeyboardModel::useHelpers() {
    if (!helpers_) return;
    auto [predictor, autocorrector] = helpers_(language_);
    setPredictor(std::move(predictor));
    setAutocorrector(std::move(autocorrector));
}

void KeyboardModel::setInfo(LanguageInfo info) {
    info_ = std::move(info);
    observers_.tell("info");
    chooseLetters();
}

void KeyboardModel::layoutChanged() {
    const auto choice = layoutChoices_.find(language_.code);
    const std::string id =
        info_.layout(choice == layoutChoices_.end() ? std::nullopt : std::optional<std::string>(choice->second));
    setComposing(info_.composing(id));
    if (!layout_ || layout_->id() != id || !(layout_->currency() == currency_))
        if (auto built = LanguageCatalog::layout(id, currency_)) setLayout(std::move(built));
    chooseLetters();
}

void KeyboardModel::chooseLetters() {
    if (layout_) letters_ = LetterComposer::of(info_, composing_, *layout_);
}

bool KeyboardModel::hasLanguageKey() const { return languages_.size() > 1; }

std::vector<KeyFrame> KeyboardModel::frames(double width) const {
    return KeyboardGeometry::frames(page_, width, *layout_, bottomRow(), compact_);
}

std::optional<KeyboardLanguage> KeyboardModel::next(const std::vector<KeyboardLanguage>& list) const {
    if (list.empty()) return std::nullopt;
    auto at = std::find(list.begin(), list.end(), language_);
    if (at == list.end() || list.size() < 2) return list.front();
    ++at;
    return at == list.end() ? list.front() : *at;
}

KeyboardLanguage KeyboardModel::nextLanguage() const {
    // The language used last comes first, so that taps toggle between two.
    for (const auto& recent : recentLanguages_) {
        if (recent == language_) continue;
        if (std::find(languages_.begin(), languages_.end(), recent) != languages_.end()) return recent;
    }
    if (auto n = next(languages_)) return *n;
    return language_;
}

void KeyboardModel::switchLanguage() {
    const KeyboardLanguage to = nextLanguage();
    if (languageTurned_ && crossing_ && crossing_->done && crossing_->to == language_ && to == crossing_->from &&
        holdsCrossedWord(*crossover_)) {
        // The first tap after the engine turned the language only keeps it.
        setLanguageTurned(false);
        return;
    }
    setLanguage(to);
}

std::string KeyboardModel::languageKeyLabel() const {
    const KeyboardLanguage n = nextLanguage();
    if (n.code == "en" && language_.code == "ko") return "A";
    const LanguageInfo shown = n.info();
    const bool shared = std::any_of(languages_.begin(), languages_.end(), [&](const KeyboardLanguage& l) {
        return l != n && l.info().shortLabel == shown.shortLabel;
    });
    if (shared) {
        // "en" and "en-GB" both read "EN": the region tells them apart.
        std::vector<std::string_view> parts;
        std::string_view rest = n.code;
        while (!rest.empty()) {
            const auto dash = rest.find('-');
            const auto part = rest.substr(0, dash);
            if (!part.empty()) parts.push_back(part);
            if (dash == std::string_view::npos) break;
            rest.remove_prefix(dash + 1);
        }
        if (parts.size() > 1) return platform::uppercased(parts.back());
    }
    return shown.shortLabel;
}

std::string KeyboardModel::capitalLabel(const std::string& text) const {
    std::string shown = label(text);
    if (page_ != KeyPage::letters || !info_.hasCapitals) return shown;
    return KeyAlternates::capital(shown, info_.capitalLocale());
}

std::optional<std::string> KeyboardModel::flick(const std::string& key) const {
    if (page_ != KeyPage::letters) return std::nullopt;
    if (!tablet_) return topRowNumber(key);
    const auto& marks = TabletKeys::markFlicks();
    if (const auto found = marks.find(key); found != marks.end()) return found->second;
    static const std::array<std::vector<std::string>, 3> flicks{
        std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"},
        std::vector<std::string>{"@", "#", "$", "&", "*", "(", ")", "'", "\""},
        std::vector<std::string>{"%", "-", "+", "=", "/", ";", ":"},
    };
    const auto& rows = layout_->letters().rows;
    for (std::size_t r = 0; r < rows.size() && r < flicks.size(); ++r) {
        std::size_t i = 0;
        for (const Key& each : rows[r].keys) {
            if (!each.is(Key::Kind::charKey)) continue;
            if (each.text() == key) {
                if (i < flicks[r].size()) return flicks[r][i];
                return std::nullopt;
            }
            ++i;
        }
    }
    return std::nullopt;
}

std::optional<std::string> KeyboardModel::hint(const std::string& key) const {
    if (!keyHints_ && !TabletKeys::markFlicks().contains(key)) return std::nullopt;
    return flick(key);
}

std::optional<LetterEdit> KeyboardModel::letterEdit(const std::string& key) {
    const std::string before = pen_ ? pen_->documentContextBeforeInput().value_or("") : std::string();
    std::optional<std::string> composed = composedText();
    auto made = letters_.edit(before, key, composed);
    setComposedText(std::move(composed));
    return made;
}

std::optional<LetterEdit> KeyboardModel::deleteEdit() {
    return letters_.deleteEdit(pen_ ? pen_->documentContextBeforeInput().value_or("") : std::string());
}

void KeyboardModel::settleLetter() {
    if (!pen_) return;
    if (auto edit = letters_.settled(pen_->documentContextBeforeInput().value_or(""))) edit->apply(*pen_);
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
    if (letters_.englishWords()) return false;
    const LanguageInfo& language = info();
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
    // Every key of the row counts for the place, character keys or not.
    std::size_t place = 0;
    for (const Key& each : layout_->letters().rows.front().keys) {
        if (each.is(Key::Kind::charKey) && each.text() == key) {
            if (place > 9) return std::nullopt;
            return std::to_string((place + 1) % 10);
        }
        ++place;
    }
    return std::nullopt;
}

// ---- the language menu ------------------------------------------------------

bool KeyboardModel::showLanguageMenu(platform::Rect key) {
    if (languages_.size() <= 2) return false;
    setComposer(HangulComposer());
    setLanguageMenu(LanguageMenu(languages_, language_, key, keysWidth_, -keysHeadroom_));
    return true;
}

void KeyboardModel::languageMenuMoved(platform::Point to, platform::Rect key) {
    if (!languageMenu_) return;
    LanguageMenu moved = *languageMenu_;
    moved.move(to, key, language_);
    setLanguageMenu(std::move(moved));
}

void KeyboardModel::languageMenuEnded() {
    if (!languageMenu_) return;
    const LanguageMenu menu = *languageMenu_;
    setLanguageMenu(std::nullopt);
    if (menu.lit && *menu.lit >= 0 && static_cast<std::size_t>(*menu.lit) < menu.languages.size()) {
        setLanguage(menu.languages[static_cast<std::size_t>(*menu.lit)]);
    }
}

void KeyboardModel::cancelLanguageMenu() {
    if (languageMenu_) setLanguageMenu(std::nullopt);
}

}  // namespace velmoran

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

// Drops codes the catalogue does not know and duplicates, falling back to English, then keeps the
// current language valid, prunes recent languages to those still listed and lets the catalogue
// trim to the layouts still in use.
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
    if (layouts != lang_.layoutChoices) setLayoutChoices(std::move(layouts));
    if (!(currency == lang_.currency)) setCurrency(std::move(currency));
    if (std::find(lang_.languages.begin(), lang_.languages.end(), lang_.language) == lang_.languages.end())
        setLanguage(lang_.languages.front());
    auto recent = lang_.recentLanguages;
    std::erase_if(recent, [&](const KeyboardLanguage& l) {
        return std::find(lang_.languages.begin(), lang_.languages.end(), l) == lang_.languages.end();
    });
    if (recent != lang_.recentLanguages) setRecentLanguages(std::move(recent));
    std::set<std::string> inUse;
    for (const auto& language : lang_.languages) {
        const auto found = lang_.layoutChoices.find(language.code);
        // A code without a layout choice asks the info for its layout with no choice.
        inUse.insert(language.info().layout(found == lang_.layoutChoices.end() ? std::nullopt
                                                                          : std::optional<std::string>(found->second)));
    }
    LanguageCatalog::trim(inUse);
}

// Runs after the language field changes: from moves to the front of the recent list and the
// current language is removed from it, so nextLanguage returns to from first.
void KeyboardModel::languageChanged(const KeyboardLanguage& from) {
    auto recent = lang_.recentLanguages;
    std::erase_if(recent, [&](const KeyboardLanguage& l) { return l == from || l == lang_.language; });
    recent.insert(recent.begin(), from);
    setRecentLanguages(std::move(recent));
    setComposer(HangulComposer());
    setSoftSpace(false);
    if (cross_.assistLanguage) setAssistLanguage(std::nullopt);
    // Only a change made while turning is not set settles the crossing and tells the engine about
    // a change by hand.
    if (!cross_.turning) {
        // A change by hand back to the language a done crossing came from says
        // that crossing was not wanted, while its word is still being typed.
        if (cross_.crossing && cross_.crossing->done && cross_.crossing->from == lang_.language &&
            holdsCrossedWord(*cross_.crossover))
            cross_.crossover->unwanted(*cross_.crossing);
        settleCrossing(false);
        cross_.crossover->turnedByHand(lang_.language);
        cross_.crossover->switched(true);
        setLanguageTurned(false);
    }
    // useLanguage runs last, after the crossover state is settled, to swap info, layout, helpers
    // and word lists.
    useLanguage();
}

void KeyboardModel::useLanguage() {
    setInfo(lang_.language.info());
    layoutChanged();
    useHelpers();
    prepareKoreanWords();
    prepareWordList(lang_.language);
    // Word lists are prepared for the current language first, then for every other listed
    // language.
    for (const auto& other : lang_.languages) {
        if (other != lang_.language) prepareWordList(other);
    }
}

void KeyboardModel::useHelpers() {
    if (!lang_.helpers) return;
    // The helpers callback returns the predictor and autocorrector for the language together.
    auto [predictor, autocorrector] = lang_.helpers(lang_.language);
    setPredictor(std::move(predictor));
    setAutocorrector(std::move(autocorrector));
}

void KeyboardModel::setInfo(LanguageInfo info) {
    lang_.info = std::move(info);
    observers_.tell("info");
    // Letters depend on both info and layout, so each of their setters re-chooses them.
    chooseLetters();
}

void KeyboardModel::layoutChanged() {
    const auto choice = lang_.layoutChoices.find(lang_.language.code);
    const std::string id = lang_.info.layout(
        choice == lang_.layoutChoices.end() ? std::nullopt : std::optional<std::string>(choice->second));
    setComposing(lang_.info.composing(id));
    // A layout is rebuilt only when its id or its currency keys differ; if the catalogue builds
    // nothing, the old layout stays.
    if (!lang_.layout || lang_.layout->id() != id || !(lang_.layout->currency() == lang_.currency))
        if (auto built = LanguageCatalog::layout(id, lang_.currency)) setLayout(std::move(built));
    chooseLetters();
}

void KeyboardModel::chooseLetters() {
    // Without a layout the previous letters stay.
    if (lang_.layout) lang_.letters = LetterComposer::of(lang_.info, lang_.composing, *lang_.layout);
}

bool KeyboardModel::hasLanguageKey() const { return lang_.languages.size() > 1; }

const std::vector<KeyFrame>& KeyboardModel::frames(double width) const { return *sharedFrames(width); }

std::shared_ptr<const std::vector<KeyFrame>> KeyboardModel::sharedFrames(double width) const {
    BottomRow bottom = bottomRow();
    const auto& made = madeFrames_;
    // The cached frames are reused only when page, width, layout, bottom row and compact all
    // match; any change rebuilds and replaces the single cached entry.
    if (made && made->page == keys_.page && made->width == width && made->layout == lang_.layout &&
        made->bottom == bottom && made->compact == keys_.compact)
        return made->frames;
    auto frames = std::make_shared<const std::vector<KeyFrame>>(
        KeyboardGeometry::frames(keys_.page, width, *lang_.layout, bottom, keys_.compact));
    madeFrames_ = MadeFrames{keys_.page, width, lang_.layout, std::move(bottom), keys_.compact, frames};
    return frames;
}

std::optional<KeyboardLanguage> KeyboardModel::next(const std::vector<KeyboardLanguage>& list) const {
    if (list.empty()) return std::nullopt;
    auto at = std::find(list.begin(), list.end(), lang_.language);
    // A current language missing from the list, or a one-item list, gives the first; the last
    // wraps around to the first. Example: [en, ko, ja] on ja gives en.
    if (at == list.end() || list.size() < 2) return list.front();
    ++at;
    return at == list.end() ? list.front() : *at;
}

KeyboardLanguage KeyboardModel::nextLanguage() const {
    // The language used last comes first, so that taps toggle between two.
    for (const auto& recent : lang_.recentLanguages) {
        if (recent == lang_.language) continue;
        if (std::find(lang_.languages.begin(), lang_.languages.end(), recent) != lang_.languages.end()) return recent;
    }
    // With no other recent language still listed, the list order decides; a lone language returns
    // itself.
    if (auto n = next(lang_.languages)) return *n;
    return lang_.language;
}

void KeyboardModel::switchLanguage() {
    const KeyboardLanguage to = nextLanguage();
    // All five must hold: the engine turned the language, its crossing is done, ends on the
    // current language, the tap would go back to its source, and the crossed word is still in the
    // run.
    if (cross_.languageTurned && cross_.crossing && cross_.crossing->done && cross_.crossing->to == lang_.language &&
        to == cross_.crossing->from && holdsCrossedWord(*cross_.crossover)) {
        // The first tap after the engine turned the language only keeps it.
        setLanguageTurned(false);
        return;
    }
    setLanguage(to);
}

std::string KeyboardModel::languageKeyLabel() const {
    const KeyboardLanguage n = nextLanguage();
    // Korean offers English as "A" rather than the English short label.
    if (n.code == "en" && lang_.language.code == "ko") return "A";
    const LanguageInfo shown = n.info();
    // A label is shared when any other listed language has the same short label.
    const bool shared = std::any_of(lang_.languages.begin(), lang_.languages.end(), [&](const KeyboardLanguage& l) {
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
        // Example: "en-GB" splits into "en" and "GB" and shows "GB"; a code with no dash keeps the
        // short label.
        if (parts.size() > 1) return platform::uppercased(parts.back());
    }
    return shown.shortLabel;
}

std::string KeyboardModel::capitalLabel(const std::string& text) const {
    std::string shown = label(text);
    // Only letters-page keys of a language with capitals get the locale's capital form.
    if (keys_.page != KeyPage::letters || !lang_.info.hasCapitals) return shown;
    return KeyAlternates::capital(shown, lang_.info.capitalLocale());
}

std::optional<std::string> KeyboardModel::flick(const std::string& key) const {
    if (keys_.page != KeyPage::letters) return std::nullopt;
    // Without tablet set, the flick is the top-row digit.
    if (!keys_.tablet) return topRowNumber(key);
    const auto& marks = TabletKeys::markFlicks();
    if (const auto found = marks.find(key); found != marks.end()) return found->second;
    static const std::array<std::vector<std::string>, 3> flicks{
        std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"},
        std::vector<std::string>{"@", "#", "$", "&", "*", "(", ")", "'", "\""},
        std::vector<std::string>{"%", "-", "+", "=", "/", ";", ":"},
    };
    const auto& rows = lang_.layout->letters().rows;
    // Row r's i-th character key flicks to the i-th entry of row r's table; keys past the table,
    // or rows past the third, have none. Example: the third character key of the first row gives
    // "3".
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
    // Keys with a mark flick always show their hint; others only when key hints are on.
    if (!keys_.keyHints && !TabletKeys::markFlicks().contains(key)) return std::nullopt;
    return flick(key);
}

std::optional<LetterEdit> KeyboardModel::letterEdit(const std::string& key) {
    const std::string before = field_.pen ? field_.pen->documentContextBeforeInput().value_or("") : std::string();
    std::optional<std::string> composed = composedText();
    // The letters may update the composed text, which is stored back after the edit is made.
    auto made = lang_.letters.edit(before, key, composed);
    setComposedText(std::move(composed));
    return made;
}

std::optional<LetterEdit> KeyboardModel::deleteEdit() {
    return lang_.letters.deleteEdit(field_.pen ? field_.pen->documentContextBeforeInput().value_or("") : std::string());
}

void KeyboardModel::settleLetter() {
    if (!field_.pen) return;
    // Only a settled edit the letters return is applied to the pen.
    if (auto edit = lang_.letters.settled(field_.pen->documentContextBeforeInput().value_or("")))
        edit->apply(*field_.pen);
}

namespace {

// Whether `text` is one mark of `order` or a run of them in that order.
bool runOf(std::string_view text, std::string_view order) {
    // Each mark after the first must be the very next one in order. Example: with ".,?!;:", "?!"
    // and "," pass, while "!?" and ".?" fail.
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
    // Punctuation runs end words in every language; otherwise only a single character in the
    // language's enders or the fixed set does, and never when the letters use English words.
    if (runOf(text, ".,?!;:")) return true;
    if (lang_.letters.englishWords()) return false;
    const LanguageInfo& language = info();
    if (platform::characterCount(text) != 1) return false;
    static const std::set<std::string> marks{"\u060C", "\u061B", "\u061F", "\u06D4", "\u1362", "\u1363",
                                             "\u1364", "\u1365", "\u3002", "\u3001"};
    return language.enders.count(text) > 0 || marks.count(text) > 0;
}

void KeyboardModel::dropSoftSpace(const std::string& text) {
    if (!softSpace() || !field_.pen) return;
    // A delete would take a selection instead of the space.
    if (field_.pen->hasSelection()) return;
    const std::string before = field_.pen->documentContextBeforeInput().value_or("");
    // Only a trailing space counts, and only while softSpace is set.
    if (before.empty() || before.back() != ' ') return;
    const std::string& code = info().code;
    // French, except fr-CA and fr-CH, keeps the space before ?, !, : and ;.
    const bool french = code.starts_with("fr") && code != "fr-CA" && code != "fr-CH";
    if (french && runOf(text, "?!:;")) return;
    field_.pen->deleteBackward();
}

bool KeyboardModel::hasSkill(const std::string& key) const {
    // Skills are off while typing into a panel's line.
    if (field_.writesInPanel) return false;
    auto letter = skillLetter(key);
    return letter && holds_.skillKeys.contains(*letter);
}

std::optional<std::string> KeyboardModel::skillLetter(const std::string& key) const {
    if (keys_.page != KeyPage::letters) return std::nullopt;
    const auto& letters = lang_.layout->skillLetters();
    if (auto found = letters.find(key); found != letters.end()) return found->second;
    return std::nullopt;
}

std::optional<Skill> KeyboardModel::skillOn(const std::string& key) const {
    const auto letter = skillLetter(key);
    if (!letter) return std::nullopt;
    const auto found = holds_.keySkills.find(*letter);
    if (found == holds_.keySkills.end()) return std::nullopt;
    return found->second;
}

std::optional<std::string> KeyboardModel::topRowNumber(const std::string& key) const {
    if (keys_.page != KeyPage::letters || lang_.layout->letters().rows.empty()) return std::nullopt;
    // Every key of the row counts for the place, character keys or not.
    std::size_t place = 0;
    for (const Key& each : lang_.layout->letters().rows.front().keys) {
        if (each.is(Key::Kind::charKey) && each.text() == key) {
            // Only the first ten places have digits; the tenth wraps to "0".
            if (place > 9) return std::nullopt;
            return std::to_string((place + 1) % 10);
        }
        ++place;
    }
    return std::nullopt;
}

// ---- the language menu ------------------------------------------------------

bool KeyboardModel::showLanguageMenu(platform::Rect key) {
    // With two languages or fewer the menu is not shown and false is returned; opening it ends any
    // Hangul syllable.
    if (lang_.languages.size() <= 2) return false;
    setComposer(HangulComposer());
    setLanguageMenu(LanguageMenu(lang_.languages, lang_.language, key, keys_.keysWidth, -keys_.keysHeadroom));
    return true;
}

void KeyboardModel::languageMenuMoved(platform::Point to, platform::Rect key) {
    if (!lang_.languageMenu) return;
    LanguageMenu moved = *lang_.languageMenu;
    // The menu is copied, moved and set back through setLanguageMenu.
    moved.move(to, key, lang_.language);
    setLanguageMenu(std::move(moved));
}

void KeyboardModel::languageMenuEnded() {
    if (!lang_.languageMenu) return;
    // The menu is copied before it is cleared; a lit index outside its languages chooses nothing.
    const LanguageMenu menu = *lang_.languageMenu;
    setLanguageMenu(std::nullopt);
    if (menu.lit && *menu.lit >= 0 && static_cast<std::size_t>(*menu.lit) < menu.languages.size()) {
        setLanguage(menu.languages[static_cast<std::size_t>(*menu.lit)]);
    }
}

void KeyboardModel::cancelLanguageMenu() {
    if (lang_.languageMenu) setLanguageMenu(std::nullopt);
}

// ---- the language fields ------------------------------------------------------

void KeyboardModel::setLanguage(KeyboardLanguage language) {
    // Setting the same language does nothing; otherwise observers hear of it before
    // languageChanged runs, and locked shift is released.
    if (language == lang_.language) return;
    KeyboardLanguage old = std::exchange(lang_.language, std::move(language));
    observers_.tell("language");
    languageChanged(old);
    if (lang_.onLanguageChange) lang_.onLanguageChange(lang_.language);
    if (shift_.shift == Shift::locked) setShift(Shift::off);
    autoShift(false);
}

void KeyboardModel::setLanguages(std::vector<KeyboardLanguage> languages) {
    // An equal list does nothing, so the crossover languages are only recomputed on a real change.
    if (languages == lang_.languages) return;
    lang_.languages = std::move(languages);
    observers_.tell("languages");
    crossoverLanguages();
}

void KeyboardModel::setLayoutChoices(LayoutChoices choices) {
    put(lang_.layoutChoices, std::move(choices), "layoutChoices");
    // Layout choices and currency both change which layout is built, so each rebuilds it and the
    // crossover languages.
    layoutChanged();
    crossoverLanguages();
}

void KeyboardModel::setCurrency(CurrencyKeys currency) {
    put(lang_.currency, std::move(currency), "currency");
    layoutChanged();
    crossoverLanguages();
}

void KeyboardModel::pickLanguage(KeyboardLanguage language) { setLanguage(std::move(language)); }

}  // namespace velmoran

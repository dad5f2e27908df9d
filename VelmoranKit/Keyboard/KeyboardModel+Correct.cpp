// The keyboard model's autocorrection: when a finished word is replaced,
// and how the first delete after it brings the typed word back.
#include <unicode/uchar.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Keyboard/Autocorrector.hpp"
#include "VelmoranKit/Keyboard/FieldPen.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"
#include "VelmoranKit/Keyboard/PredictionWords.hpp"

namespace velmoran {
namespace {

// The scalars that may come right before a word for `standsAlone` still to count it as standing
// alone.
bool isOpener(char32_t c) {
    switch (c) {
    case 0x28: case 0x5B: case 0x7B: case 0x201C: case 0x2018: case 0xAB: case 0x2039: case 0xBF: case 0xA1:
    case 0x22:
        return true;
    default:
        return false;
    }
}

// The scalars that may come right after a word; `standsAlone` uses them.
bool isCloser(char32_t c) {
    switch (c) {
    case 0x2E: case 0x2C: case 0x3F: case 0x21: case 0x3B: case 0x3A: case 0x29: case 0x5D: case 0x7D:
    case 0x201D: case 0x2019: case 0xBB: case 0x203A: case 0x22: case 0x2026:
        return true;
    default:
        return false;
    }
}

// Takes the last whole character and then its last scalar. Empty text gives U+0000, which is in
// neither set above.
char32_t lastScalar(std::string_view text) {
    const auto s = platform::toUtf32(platform::suffixCharacters(text, 1));
    return s.empty() ? U'\0' : s.back();
}

char32_t firstScalar(std::string_view text) {
    const auto s = platform::toUtf32(platform::prefixCharacters(text, 1));
    return s.empty() ? U'\0' : s.front();
}

// True when lowercasing the first character changes it, so digits and symbols count as not upper.
bool startsUpper(std::string_view word) {
    const auto first = platform::prefixCharacters(word, 1);
    return !first.empty() && platform::lowercased(first) != first;
}

}  // namespace

// The word must end the text before the cursor. It must have nothing, white space or an opener
// before it, and nothing, white space or a closer after it. "(teh" before with ")" after passes;
// "xteh" fails.
bool KeyboardModel::standsAlone(const std::string& word) const {
    if (!field_.pen || field_.pen->hasSelection()) return false;
    const std::string before = field_.pen->documentContextBeforeInput().value_or("");
    if (!before.ends_with(word)) return false;
    const std::string_view ahead(before.data(), before.size() - word.size());
    if (!ahead.empty()) {
        const char32_t c = lastScalar(ahead);
        if (!platform::isWhitespaceOrNewline(c) && !isOpener(c)) return false;
    }
    const std::string after = field_.pen->documentContextAfterInput().value_or("");
    if (after.empty()) return true;
    const char32_t next = firstScalar(after);
    return platform::isWhitespaceOrNewline(next) || isCloser(next);
}

// Applies a chain of refusals, any of which gives no correction: autocorrect off, a fixer for
// another language, a word that differs from the tracked typed word or does not stand alone, and
// text that `MeasureWords::stands` accepts.
std::optional<std::string> KeyboardModel::pendingCorrection(const std::string& word) const {
    if (!correcting_.autocorrect || !correcting_.fieldAllowsCorrection) return std::nullopt;
    const auto fix = fixer();
    const KeyboardLanguage in = wordLanguage();
    if (!fix || fix->language() != in.base()) return std::nullopt;
    if (word.empty() || word != typing_.typedWord || !standsAlone(word)) return std::nullopt;
    const std::string before = field_.pen ? field_.pen->documentContextBeforeInput().value_or("") : std::string();
    if (MeasureWords::stands(word, before)) return std::nullopt;
    // A capital counts as a name only when it was typed by hand, not set by automatic capitals.
    const bool named = startsUpper(word) && !typing_.wordCapitalWasAutomatic;
    auto c = fix->correction(word, named);
    if (!c) return std::nullopt;
    const std::string typedLower = platform::lowercased(word);
    // The correction completes the word when it starts with the typed word, ignoring case; "tomo"
    // is completed by "tomorrow".
    const bool completes = platform::lowercased(*c).starts_with(typedLower);
    // Once a delete happened inside the word, only completions may replace it.
    if (typing_.deletedInWord && !completes) return std::nullopt;
    // English and languages without a word list take the correction as it is. For the others, a
    // correction that neither completes the word nor equals it after folding is dropped when the
    // list can still complete what was typed.
    if (in.base() == "en") return c;
    const auto list = words_.wordLists.find(in.code);
    if (list == words_.wordLists.end() || !list->second) return c;
    const auto locale = in.info().capitalLocale();
    if (completes || PredictionWords::fold(*c, locale) == PredictionWords::fold(word, locale)) return c;
    if (!list->second->completions(word, 1).empty()) return std::nullopt;
    return c;
}

bool KeyboardModel::autocorrectWord() {
    if (!field_.pen) return false;
    const std::string word = currentWord();
    const auto r = pendingCorrection(word);
    if (!r) return false;
    // The word is taken back and the correction written. The pair is stored so that
    // `revertCorrection` can undo it.
    field_.pen->takeBack(word);
    field_.pen->insertText(*r);
    setLastCorrection(Correction{word, *r});
    wordEnded();
    cross_.crossover->corrected(*r, wordLanguage());
    crossoverCorrected(word, *r);
    // Each correction counts as one edit.
    setEdits(typing_.edits + 1);
    return true;
}

// The stored correction is cleared first, so only one revert is ever tried for it, even when the
// tries below fail.
bool KeyboardModel::revertCorrection() {
    if (!correcting_.lastCorrection || !field_.pen) return false;
    const Correction last = *correcting_.lastCorrection;
    setLastCorrection(std::nullopt);
    if (!correcting_.deleteRestoresTyped) return false;
    const std::string before = field_.pen->documentContextBeforeInput().value_or("");
    if (before.empty()) return false;
    const auto ending = platform::suffixCharacters(before, 1);
    const auto scalars = platform::toUtf32(ending);
    // The character after the correction must not be a letter. After "teh" became "the" and a
    // space was typed, `before` ends "the ", `ending` is " " and `rest` ends "the". "the " is
    // taken back and "teh" is written, without the space.
    if (!scalars.empty() && u_isalpha(static_cast<UChar32>(scalars.front()))) return false;
    const std::string_view rest(before.data(), before.size() - ending.size());
    if (!rest.ends_with(last.replacement)) return false;
    field_.pen->takeBack(last.replacement + std::string(ending));
    field_.pen->insertText(last.original);
    setTypedWord(last.original);
    crossoverReverted(last.original);
    // The restored word joins the keyboard language's keep set.
    if (lang_.autocorrector) lang_.autocorrector->keep.insert(platform::lowercased(last.original));
    setEdits(typing_.edits + 1);
    return true;
}

}  // namespace velmoran

// The keyboard model's space bar (with the double-space period and the rail)
// and its delete key.
#include <unicode/ubrk.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <memory>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Keyboard/FieldPen.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"
#include "VelmoranKit/Keyboard/RailModel.hpp"
#include "VelmoranKit/Keyboard/SpaceTrackpad.hpp"
#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran {
namespace {

// A letter by ICU's alphabetic test, or any character in the decimal, letter or other number
// categories.
bool isLetterOrNumber(char32_t c) {
    if (u_isalpha(static_cast<UChar32>(c))) return true;
    const auto type = u_charType(static_cast<UChar32>(c));
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

// LF, VT, FF, CR, NEL and the Unicode line and paragraph separators.
bool isLineBreak(char32_t c) { return (c >= 0x0A && c <= 0x0D) || c == 0x2028 || c == 0x2029 || c == 0x85; }

// White space that does not end a line, so deleteWord stops at a line break.
bool isSpaceScalar(char32_t c) { return platform::isWhitespaceOrNewline(c) && !isLineBreak(c); }

// The first scalar of a character: enough to judge white space and letters.
char32_t leading(std::string_view character) {
    const auto scalars = platform::toUtf32(character);
    return scalars.empty() ? U'\0' : scalars.front();
}

// Characters, counted from the start of the last word the locale's word
// breaker finds in `text` to its end; 1 when it finds none.
std::size_t lastToken(std::string_view text, const std::string& locale) {
    const auto units = platform::toUtf16(text);
    // Empty text counts as one character.
    if (units.empty()) return 1;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UBreakIterator, decltype(&ubrk_close)> words(
        ubrk_open(UBRK_WORD, locale.c_str(), reinterpret_cast<const UChar*>(units.data()),
                  static_cast<int32_t>(units.size()), &status),
        &ubrk_close);
    // If ICU fails, one character is still reported, so the caller deletes something.
    if (U_FAILURE(status) || !words) return 1;
    const int32_t end = ubrk_last(words.get());
    // ubrk_last gives the end of the text, and the boundary before it starts the last segment,
    // which may be a word, a run of spaces or punctuation.
    const int32_t start = ubrk_preceding(words.get(), end);
    if (start == UBRK_DONE || start < 0) return 1;
    const auto tail = platform::fromUtf16(std::u16string_view(units).substr(static_cast<std::size_t>(start)));
    // Converted back and counted in characters, at least 1: for "hello world" the start is 6, the
    // tail is "world", and the count is 5.
    return std::max<std::size_t>(1, platform::characterCount(tail));
}

}  // namespace

void KeyboardModel::tapSpace(double at) {
    if (!field_.pen) return;
    std::weak_ptr<KeyboardModel> weak = weak_from_this();
    // When waits takes the closure and returns true, the space is typed later; the closure holds
    // only a weak pointer, so it does nothing if the model is gone by then.
    if (waits([weak, at] {
            if (auto self = weak.lock()) self->tapSpace(at);
        }))
        return;
    syncField();
    endSyllable();
    setLastCorrection(std::nullopt);
    const bool over = overSelection();
    bool ended = false;
    if (!over) {
        settleLetter();
        ended = crossoverWordEnds(" ");
    }
    // Autocorrect runs over a selection, or when the crossover did not end the word itself.
    if (over || !ended) autocorrectWord();
    wordEnded();
    setSoftSpace(false);

    const std::string before = field_.pen->documentContextBeforeInput().value_or("");
    // The double-space period needs the shortcut on, a period text for the language, no selection,
    // at most 0.5 s since the last space, and text ending in a space: after "hi " with lastSpace
    // 3.0, a tap at 3.4 qualifies.
    bool period = typing_.periodShortcut && !lang_.info.period.empty() && !overSelection() &&
                  at - keys_.lastSpace <= 0.5 && before.ends_with(' ');
    if (period) {
        const std::string_view rest(before.data(), before.size() - 1);
        const auto last = platform::suffixCharacters(rest, 1);
        // The character before that space must be a letter or number, so "hi. " followed by a
        // quick space gets a plain space, because '.' is neither.
        period = !rest.empty() && isLetterOrNumber(leading(last));
    }
    if (period) {
        field_.pen->deleteBackward();
        field_.pen->insertText(lang_.info.period);
        // lastSpace becomes never, so a third quick space types a plain space instead of another
        // period.
        setLastSpace(platform::Uptime::never);
        cross_.crossover->forgetBack();
    } else {
        field_.pen->insertText(" ");
        setLastSpace(at);
    }
    crossoverWordEnded(" ");
    // After typing on a symbol or number page, space returns to letters, except in number fields.
    if (keys_.page != KeyPage::letters && keys_.typedOnPage && !keys_.numberField) {
        setPage(KeyPage::letters);
        setTypedOnPage(false);
    }
    // A shift tap right after space cannot complete a double tap.
    setLastShiftTap(platform::Uptime::never);
    autoShift(false);
}

void KeyboardModel::spaceDown(double at, std::optional<platform::Point> point) {
    setNotice(std::nullopt);
    // Fields written in the panel skip the rail; spaceUp then types a plain space.
    if (field_.writesInPanel) return;
    space_.rail->down(at, point);
}

void KeyboardModel::spaceMove(platform::Point to, double at) {
    space_.rail->move(to, at);
    if (space_.rail->phase() == RailModel::Phase::trackpad) trackpadMoved(to, at);
}

void KeyboardModel::spaceUp(double at) {
    if (field_.writesInPanel) {
        tapSpace(at);
        return;
    }
    if (space_.pad->isOn()) trackpadEnded(at);
    bool hasText = false;
    // A selection or non-blank text before the caret counts as text. Otherwise, in the rail phase,
    // so does the lit stop's skill when it is not built in or is a built-in other than polish and
    // auto; an out-of-range stop or a null skill counts as no text.
    if (overSelection()) {
        hasText = true;
    } else if (field_.pen && !platform::isBlank(field_.pen->documentContextBeforeInput().value_or(""))) {
        hasText = true;
    } else if (space_.rail->phase() == RailModel::Phase::rail) {
        // An empty field still runs a skill that makes text of its own.
        const int lit = space_.rail->lit();
        if (lit >= 0 && static_cast<std::size_t>(lit) < space_.railSkills.size() &&
            space_.railSkills[static_cast<std::size_t>(lit)]) {
            const Skill& skill = *space_.railSkills[static_cast<std::size_t>(lit)];
            hasText = !skill.builtIn || (skill.id != "polish" && skill.id != "auto");
        }
    }
    // The rail picks the outcome from the release time and whether there is anything to work on.
    const auto outcome = space_.rail->up(at, hasText);
    switch (outcome.kind) {
    case RailModel::Outcome::Kind::run:
        if (space_.onRun) space_.onRun(outcome.stop);
        break;
    case RailModel::Outcome::Kind::space:
        tapSpace(at);
        break;
    case RailModel::Outcome::Kind::nothingToWorkOn:
        setNotice(Words::shown("Nothing to work on yet"));
        break;
    case RailModel::Outcome::Kind::none:
        break;
    }
}

void KeyboardModel::deleteOne(bool repeated) {
    std::weak_ptr<KeyboardModel> weak = weak_from_this();
    if (waits([weak, repeated] {
            if (auto self = weak.lock()) self->deleteOne(repeated);
        }))
        return;
    setLastShiftTap(platform::Uptime::never);
    syncField();
    setSoftSpace(false);
    if (!field_.pen) return;
    // Tried in order: delete the selection, take back a crossing, revert the last correction, and
    // only then an ordinary delete.
    if (overSelection()) {
        forgetTyping();
        field_.pen->deleteBackward();
    } else if (takeBackCrossing()) {
    } else if (revertCorrection()) {
        cross_.crossover->forgetBack();
    } else {
        const std::string word = currentWord();
        if (!word.empty()) setDeletedInWord(true);
        auto press = crossoverPress(CrossoverPress::Kind::deleteKey, Key::deleteKey());
        // Recorded before the press is moved into crossoverPressed below.
        const bool heard = press.has_value();
        if (press) press->press.repeated = repeated;
        endStaleSyllable(3);
        // A Hangul syllable being composed loses one part first, stamped with syllableClock when
        // set. Otherwise the language's delete edit applies, and failing both, one character goes.
        if (auto edit = typing_.composer.backspace()) {
            field_.pen->compose(*edit);
            setComposedAt(typing_.syllableClock ? typing_.syllableClock() : platform::Uptime::now());
        } else if (auto letters = deleteEdit()) {
            letters->apply(*field_.pen);
        } else {
            field_.pen->deleteBackward();
        }
        crossoverPressed(std::move(press));
        if (!heard && followsLanguages()) deletedAfterCrossing();
        if (!typing_.typedWord.empty()) {
            const std::string now = currentWord();
            // The typed word is kept only while the current word is its prefix: "hello" becomes
            // "hell" after one delete, while anything else clears it.
            setTypedWord(!now.empty() && typing_.typedWord.starts_with(now) ? now : std::string());
        }
    }
    autoShift(false);
}

void KeyboardModel::deleteDown(const KeyPress& press) {
    const Pressing pressing(*this, press.touch);
    deleteOne(false);
}

void KeyboardModel::deleteWord() {
    syncField();
    if (!field_.pen) return;
    endSyllable();
    wordEnded();
    setLastCorrection(std::nullopt);
    setSoftSpace(false);
    settleCrossing(false);
    cross_.crossover->end();
    if (overSelection()) {
        field_.pen->deleteBackward();
        autoShift(false);
        return;
    }
    const std::string before = field_.pen->documentContextBeforeInput().value_or("");
    auto chars = platform::characters(before);
    std::size_t end = chars.size();
    while (end > 0 && isSpaceScalar(leading(chars[end - 1]))) --end;
    std::size_t count = chars.size() - end;
    // Spaces after a line break or at the field's start go alone; a bare line break gives count 0
    // and is removed by deleteBackward below.
    if (end > 0 && !isLineBreak(leading(chars[end - 1]))) {
        if (lang_.info.spaces) {
            std::size_t start = end;
            while (start > 0 && !platform::isWhitespaceOrNewline(leading(chars[start - 1]))) --start;
            count += end - start;
        } else {
            // Only the tail matters: the breaker never sees the whole field.
            const std::size_t from = end > 60 ? end - 60 : 0;
            std::string tail;
            for (std::size_t i = from; i < end; ++i) tail += chars[i];
            count += std::min(lastToken(tail, lang_.language.code), end - from);
        }
    }
    // takeBack removes exactly the counted suffix of the text before the caret.
    if (count > 0)
        field_.pen->takeBack(platform::suffixCharacters(before, count));
    else
        field_.pen->deleteBackward();
    autoShift(false);
}

}  // namespace velmoran

// The keyboard model's keys: a key down and up with roll-over, the three
// routes of a typed character (Hangul, a script's letter edit, plain), the
// word being typed, keys held back during a field swap, and the typing
// preparation that follows every edit.
#include <chrono>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Keyboard/FieldPen.hpp"
#include "VelmoranKit/Keyboard/Hangul.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"
#include "VelmoranKit/Keyboard/TouchEngine.hpp"
#include "VelmoranKit/Keyboard/TypingPredictor.hpp"

namespace velmoran {

// The predictor prepares only on the letters page of a non-Hangul language written with spaces; a
// pending preparation is cancelled so only the newest survives.
void KeyboardModel::prepareTyping() {
    if (!lang_.predictor || keys_.page != KeyPage::letters || lang_.letters.hangul() || !lang_.info.spaces) return;
    if (typing_.preparing) typing_.preparing->cancel();
    typing_.preparing = preparation();
}

// Edits closer together than the wait prepare once, after the last of them.
platform::MainTask KeyboardModel::preparation() {
    co_await platform::MainTask::sleep(std::chrono::milliseconds(12));
    // After the wait the predictor may have been swapped out, so it is checked again; the text
    // before the caret is read now, not when the task was made.
    if (!lang_.predictor) co_return;
    const std::string before = field_.pen ? field_.pen->documentContextBeforeInput().value_or("") : std::string();
    lang_.predictor->prepare(before, lang_.language);
}

void KeyboardModel::keyDown(const Key& key, double) {
    const auto batch = observers_.batch();
    if (bar_.notice) setNotice(std::nullopt);
    // Only character keys take part in roll-over; other keys act on key-up alone.
    if (!key.is(Key::Kind::charKey)) return;
    cancelHold();
    // Roll-over: a key still held is typed as soon as the next one goes down.
    for (std::size_t i = 0; i < keys_.down.size(); ++i) {
        if (keys_.down[i].committed) continue;
        // Each still-held key is marked committed before commit runs, so its own key-up later only
        // removes it.
        keys_.down[i].committed = true;
        const Key held = keys_.down[i].key;
        commit(held);
    }
    keys_.down.push_back(Down{key, false});
}

void KeyboardModel::keyUp(const Key& key, double at) {
    const auto batch = observers_.batch();
    if (bar_.notice) setNotice(std::nullopt);
    // replay re-runs this key-up later through a weak pointer, so a queued return or tab does
    // nothing if the model is gone.
    std::weak_ptr<KeyboardModel> weak = weak_from_this();
    const auto replay = [weak, key, at] {
        if (auto self = weak.lock()) self->keyUp(key, at);
    };
    switch (key.kind()) {
    case Key::Kind::deleteKey:
        deleteOne(false);
        return;
    case Key::Kind::space:
        endSyllable();
        tapSpace(at);
        return;
    case Key::Kind::shift:
        setLastCorrection(std::nullopt);
        tapShift(at);
        return;
    case Key::Kind::returnKey:
        setLastCorrection(std::nullopt);
        // During a field swap return is queued whole and replayed afterward.
        if (waits(replay)) return;
        syncField();
        endSyllable();
        settleLetter();
        // The word before the newline is autocorrected unless crossoverWordEnds reports it handled
        // the word end.
        if (!crossoverWordEnds("\n")) autocorrectWord();
        if (field_.pen) field_.pen->insertText("\n");
        wordEnded();
        crossoverWordEnded("\n");
        setLastShiftTap(platform::Uptime::never);
        autoShift(false);
        return;
    case Key::Kind::tab:
        setLastCorrection(std::nullopt);
        if (waits(replay)) return;
        syncField();
        endSyllable();
        settleLetter();
        if (field_.pen) field_.pen->insertText("\t");
        wordEnded();
        return;
    case Key::Kind::language:
        setLastCorrection(std::nullopt);
        endSyllable();
        switchLanguage();
        autoShift(false);
        return;
    case Key::Kind::globe:
        setLastCorrection(std::nullopt);
        if (keys_.onNextKeyboard) keys_.onNextKeyboard();
        return;
    case Key::Kind::capsLock:
        setLastCorrection(std::nullopt);
        // Caps lock toggles between locked and off whatever shift was before, so a one-time shift
        // becomes locked.
        setShift(shift_.shift == Shift::locked ? Shift::off : Shift::locked);
        setShiftIsManual(true);
        return;
    case Key::Kind::dismiss:
        setLastCorrection(std::nullopt);
        endSyllable();
        if (keys_.onDismiss) keys_.onDismiss();
        return;
    case Key::Kind::page:
    case Key::Kind::morePage:
        setLastCorrection(std::nullopt);
        endSyllable();
        setPage(key.target());
        setTypedOnPage(false);
        if (key.target() == KeyPage::letters) autoShift(false);
        return;
    case Key::Kind::charKey:
        break;
    }
    setLastCorrection(std::nullopt);
    // A character key whose text matches heldKey is resolved by its popup, not typed.
    if (heldKey() == key.text()) {
        releaseHold(key);
        return;
    }
    // Only the first down entry with the same text is removed; if roll-over already typed it, the
    // key-up types nothing more.
    for (auto entry = keys_.down.begin(); entry != keys_.down.end(); ++entry) {
        if (!entry->key.is(Key::Kind::charKey) || entry->key.text() != key.text()) continue;
        const bool committed = entry->committed;
        keys_.down.erase(entry);
        if (committed) return;
        break;
    }
    commit(key);
}

void KeyboardModel::commit(const Key& key) {
    // Without a pen nothing is typed or queued.
    if (!key.is(Key::Kind::charKey) || !field_.pen) return;
    std::weak_ptr<KeyboardModel> weak = weak_from_this();
    const bool onLetters = keys_.page == KeyPage::letters;
    const auto point = keys_.touch;
    const auto queuedOn = lang_.language;
    // During a swap the key is queued with its touch point (letters page only) and the language at
    // press time, for commitLater.
    if (waits([weak, key, onLetters, point, queuedOn] {
            if (auto self = weak.lock()) self->commitLater(key, onLetters ? point : std::nullopt, queuedOn);
        }))
        return;

    syncField();
    // Typing over a selection drops the word and syllable state, and skips the letter-edit route
    // below.
    const bool over = overSelection();
    if (over) forgetTyping();
    const std::string& text = key.text();

    // Route one: on a Hangul letters page a key that maps to a jamo feeds the composer, and the
    // pen gets the composer's edit instead of plain text.
    if (keys_.page == KeyPage::letters && lang_.letters.hangul()) {
        const auto first = platform::characters(text);
        if (auto jamo = first.empty() ? std::nullopt : Hangul::jamo(first.front(), shift_.shift != Shift::off)) {
            auto press = crossoverPress(CrossoverPress::Kind::letter, key);
            // A syllable untouched for over 2 seconds is ended first, but only while blindField is
            // set.
            endStaleSyllable(2);
            const auto edit = typing_.composer.input(*jamo);
            if (field_.pen) field_.pen->compose(edit);
            setComposedAt(typing_.syllableClock ? typing_.syllableClock() : platform::Uptime::now());
            crossoverPressed(std::move(press));
            typedTail(true);
            return;
        }
    }

    if (keys_.page == KeyPage::letters && !over) {
        // Route two: a script's letter edit may rewrite text before the caret, not just append.
        if (auto edit = letterEdit(typed(text))) {
            auto press = crossoverPress(CrossoverPress::Kind::letter, key);
            if (field_.pen) edit->apply(*field_.pen);
            if (const auto n = platform::characterCount(edit->replacing); n > 0) {
                // A script may take back more than this keyboard typed here.
                const auto kept = platform::characterCount(typing_.typedWord);
                // Example: a typedWord of 4 characters and an edit replacing 6 leaves it empty
                // rather than negative; replacing 1 keeps 3.
                setTypedWord(std::string(platform::prefixCharacters(typing_.typedWord, kept > n ? kept - n : 0)));
            }
            track(edit->insert, false);
            crossoverPressed(std::move(press));
            typedTail(true);
            return;
        }
    }

    // Route three, plain text: a word-ending mark autocorrects and ends the word, and may drop a
    // soft space before it; anything else is a crossover press, and a mark that cannot sit in the
    // word run tells the engine it leaves.
    endSyllable();
    const std::string t = typed(text);
    const bool ends = endsWord(t);
    std::optional<PressFeed> press;
    if (ends) {
        if (over || !crossoverWordEnds(t)) autocorrectWord();
        wordEnded();
        dropSoftSpace(text);
    } else {
        const auto kind = onLetters ? CrossoverPress::Kind::letter : CrossoverPress::Kind::mark;
        press = crossoverPress(kind, key);
        if (kind == CrossoverPress::Kind::mark &&
            (cross_.crossover->run.presses.empty() || !lang_.info.wordMarks.contains(t)))
            crossoverLeaves(t);
    }
    if (field_.pen) field_.pen->insertText(t);
    // The capital counts as automatic only for a one-time shift not set by hand.
    track(t, shift_.shift == Shift::once && !shift_.shiftIsManual);
    if (ends)
        crossoverWordEnded(t);
    else
        crossoverPressed(std::move(press));
    // Off the letters page, keys the layout lists as leaving return to letters after typing.
    if (keys_.page != KeyPage::letters) {
        setTypedOnPage(true);
        if (lang_.layout->leaves().contains(text)) {
            setPage(KeyPage::letters);
            setTypedOnPage(false);
        }
    }
    typedTail(true);
}

void KeyboardModel::commitPress(const KeyPress& press) {
    const Pressing pressing(*this, press.touch);
    setLastCorrection(std::nullopt);
    commit(press.key);
}

void KeyboardModel::typedTail(bool autoShifts) {
    // Clears the soft space and a one-time shift unless shift is held. With all-capitals and
    // autoShifts, autoShift runs instead of the edits bump; otherwise the bump also prepares
    // typing and rereads the bar through setEdits.
    setSoftSpace(false);
    if (shift_.shift == Shift::once && !shift_.shiftHeld) setShift(Shift::off);
    setShiftIsManual(false);
    setLastShiftTap(platform::Uptime::never);
    if (autoShifts && typing_.capitals == Capitals::all)
        autoShift(false);
    else
        setEdits(typing_.edits + 1);
}

void KeyboardModel::commitLater(const Key& key, std::optional<platform::Point> at, const KeyboardLanguage& on) {
    const Pressing pressing(*this, at);
    // If the language changed while the key waited, the stored letters-page point is re-resolved
    // to the key now under it, so the new layout decides what is typed; otherwise the queued key
    // is used.
    if (at && lang_.language != on && keys_.page == KeyPage::letters) {
        if (auto engine = touches()) {
            if (auto now = engine->key(*at, *this); now && now->is(Key::Kind::charKey)) {
                commit(*now);
                return;
            }
        }
    }
    commit(key);
}

void KeyboardModel::insert(const std::string& alternate, const Key& of) {
    if (!field_.pen) return;
    std::weak_ptr<KeyboardModel> weak = weak_from_this();
    if (waits([weak, alternate, of] {
            if (auto self = weak.lock()) self->insert(alternate, of);
        }))
        return;
    syncField();
    // A selection is replaced, so the word being tracked no longer applies.
    if (field_.pen->hasSelection()) forgetTyping();
    const bool onLetters = keys_.page == KeyPage::letters;
    const auto kind = onLetters ? CrossoverPress::Kind::letter : CrossoverPress::Kind::mark;
    auto press = crossoverPress(kind, of, alternate);
    if (kind == CrossoverPress::Kind::mark &&
        (cross_.crossover->run.presses.empty() || !lang_.info.wordMarks.contains(alternate)))
        crossoverLeaves(alternate);
    const auto jamo = platform::toUtf32(alternate);
    // A lone jamo the Hangul keys know joins the syllable; any other alternate ends it and is
    // inserted plainly.
    if (onLetters && lang_.letters.hangul() && platform::characterCount(alternate) == 1 && jamo.size() == 1 &&
        Hangul::keys(jamo.front())) {
        endStaleSyllable(2);
        const auto edit = typing_.composer.input(jamo.front());
        field_.pen->compose(edit);
        setComposedAt(typing_.syllableClock ? typing_.syllableClock() : platform::Uptime::now());
    } else {
        endSyllable();
        field_.pen->insertText(alternate);
        track(alternate, false);
        if (!onLetters) setTypedOnPage(true);
    }
    crossoverPressed(std::move(press));
    // typedTail(false) only bumps edits and never runs autoShift, even with all-capitals.
    typedTail(false);
}

void KeyboardModel::activate(const Key& key, double at) {
    const auto batch = observers_.batch();
    // While a coach is shown, only its key runs the coach action; any other key calls refused and
    // nothing is typed.
    if (look_.coach) {
        const auto& coach = *look_.coach;
        if (coach.key && *coach.key == key) {
            if (coach.run) coach.run();
        } else if (coach.refused) {
            coach.refused();
        }
        return;
    }
    const bool shiftKey = key.is(Key::Kind::shift);
    // An activation is never the second tap of a double tap.
    if (shiftKey) setLastShiftTap(platform::Uptime::never);
    keyDown(key, at);
    keyUp(key, at);
    if (shiftKey) setLastShiftTap(platform::Uptime::never);
}

std::string KeyboardModel::typed(const std::string& text) const {
    // On the letters page with shift on the cap's shifted text is typed, else its plain text; keys
    // without a cap type their own text.
    if (const KeyCap* cap = lang_.layout->page(keys_.page).cap(text))
        return keys_.page == KeyPage::letters && shift_.shift != Shift::off ? cap->shifted : cap->plain;
    return text;
}

std::string KeyboardModel::label(const std::string& character) const {
    if (const KeyCap* cap = lang_.layout->page(keys_.page).cap(character))
        return keys_.page == KeyPage::letters && shift_.shift != Shift::off ? cap->shiftedLabel : cap->plainLabel;
    return character;
}

void KeyboardModel::track(const std::string& text, bool capitalWasAutomatic) {
    // If the language's word rule does not take all of text as word, the word ends instead of
    // growing.
    const std::string word = lang_.letters.currentWord(text, lang_.info);
    if (word != text) {
        wordEnded();
        return;
    }
    // The first character's capital mode is kept for the whole word.
    if (typing_.typedWord.empty()) setWordCapitalWasAutomatic(capitalWasAutomatic);
    typing_.typedWord += text;
}

void KeyboardModel::startWord(const std::string& word) {
    // The given word is adopted only when it matches the word before the caret; otherwise tracking
    // starts empty.
    setTypedWord(!word.empty() && word == currentWord() ? word : std::string());
    setWordCapitalWasAutomatic(true);
    setDeletedInWord(false);
}

void KeyboardModel::wordEnded() {
    setTypedWord({});
    setDeletedInWord(false);
}

void KeyboardModel::endSyllable() { setComposer(HangulComposer()); }

void KeyboardModel::endStaleSyllable(double seconds) {
    // Only for a blind field with a syllable open; the clock may come from syllableClock instead
    // of uptime.
    if (!typing_.blindField || !typing_.composer.isComposing()) return;
    const double now = typing_.syllableClock ? typing_.syllableClock() : platform::Uptime::now();
    if (now - typing_.composedAt > seconds) endSyllable();
}

std::string KeyboardModel::currentWord() const {
    // Hangul and languages without spaces have no current word.
    if (lang_.letters.hangul() || !lang_.info.spaces) return {};
    const std::string before = field_.pen ? field_.pen->documentContextBeforeInput().value_or("") : std::string();
    return lang_.letters.currentWord(before, lang_.info);
}

bool KeyboardModel::overSelection() const { return field_.pen && field_.pen->hasSelection(); }

// ---- the typing fields and the touch-down ----------------------------------------------

void KeyboardModel::setTouchLearning(bool on) {
    typing_.touchLearning = on;
    // The crossover engine learns from touches only together with this setting.
    cross_.crossover->learns = on;
}

void KeyboardModel::setEdits(int edits) {
    put(typing_.edits, edits, "edits");
    prepareTyping();
    readForBar();
}

void KeyboardModel::touchedDown(double at, double width, const std::shared_ptr<TouchEngine>& by) {
    setKeysWidth(width);
    // A null engine keeps the previous one.
    if (by) keys_.touches = by;
    setLastTouch(at);
    if (keys_.onTouch) keys_.onTouch();
    if (bar_.notice) setNotice(std::nullopt);
}

void KeyboardModel::measureKeys(double width, double headroom) {
    setKeysWidth(width);
    setKeysHeadroom(headroom);
}

void KeyboardModel::fitScreen(KeyboardFit fit) { setFit(std::move(fit)); }

}  // namespace velmoran

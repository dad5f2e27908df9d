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

void KeyboardModel::prepareTyping() {
    if (!predictor_ || page_ != KeyPage::letters || letters_.hangul() || !info_.spaces) return;
    if (preparing_) preparing_->cancel();
    preparing_ = preparation();
}

// Edits closer together than the wait prepare once, after the last of them.
platform::MainTask KeyboardModel::preparation() {
    co_await platform::MainTask::sleep(std::chrono::milliseconds(12));
    if (!predictor_) co_return;
    const std::string before = pen_ ? pen_->documentContextBeforeInput().value_or("") : std::string();
    predictor_->prepare(before, language_);
}

void KeyboardModel::keyDown(const Key& key, double) {
    const auto batch = observers_.batch();
    if (notice_) setNotice(std::nullopt);
    if (!key.is(Key::Kind::charKey)) return;
    cancelHold();
    // Roll-over: a key still held is typed as soon as the next one goes down.
    for (std::size_t i = 0; i < down_.size(); ++i) {
        if (down_[i].committed) continue;
        down_[i].committed = true;
        const Key held = down_[i].key;
        commit(held);
    }
    down_.push_back(Down{key, false});
}

void KeyboardModel::keyUp(const Key& key, double at) {
    const auto batch = observers_.batch();
    if (notice_) setNotice(std::nullopt);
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
        if (waits(replay)) return;
        syncField();
        endSyllable();
        settleLetter();
        if (!crossoverWordEnds("\n")) autocorrectWord();
        if (pen_) pen_->insertText("\n");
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
        if (pen_) pen_->insertText("\t");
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
        if (onNextKeyboard_) onNextKeyboard_();
        return;
    case Key::Kind::capsLock:
        setLastCorrection(std::nullopt);
        setShift(shift_ == Shift::locked ? Shift::off : Shift::locked);
        setShiftIsManual(true);
        return;
    case Key::Kind::dismiss:
        setLastCorrection(std::nullopt);
        endSyllable();
        if (onDismiss_) onDismiss_();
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
    if (heldKey() == key.text()) {
        releaseHold(key);
        return;
    }
    for (auto entry = down_.begin(); entry != down_.end(); ++entry) {
        if (!entry->key.is(Key::Kind::charKey) || entry->key.text() != key.text()) continue;
        const bool committed = entry->committed;
        down_.erase(entry);
        if (committed) return;
        break;
    }
    commit(key);
}

void KeyboardModel::commit(const Key& key) {
    if (!key.is(Key::Kind::charKey) || !pen_) return;
    std::weak_ptr<KeyboardModel> weak = weak_from_this();
    const bool onLetters = page_ == KeyPage::letters;
    const auto point = touch_;
    const auto queuedOn = language_;
    if (waits([weak, key, onLetters, point, queuedOn] {
            if (auto self = weak.lock()) self->commitLater(key, onLetters ? point : std::nullopt, queuedOn);
        }))
        return;

    syncField();
    const bool over = overSelection();
    if (over) forgetTyping();
    const std::string& text = key.text();

    if (page_ == KeyPage::letters && letters_.hangul()) {
        const auto first = platform::characters(text);
        if (auto jamo = first.empty() ? std::nullopt : Hangul::jamo(first.front(), shift_ != Shift::off)) {
            auto press = crossoverPress(CrossoverPress::Kind::letter, key);
            endStaleSyllable(2);
            const auto edit = composer_.input(*jamo);
            if (pen_) pen_->compose(edit);
            setComposedAt(syllableClock_ ? syllableClock_() : platform::Uptime::now());
            crossoverPressed(std::move(press));
            typedTail(true);
            return;
        }
    }

    if (page_ == KeyPage::letters && !over) {
        if (auto edit = letterEdit(typed(text))) {
            auto press = crossoverPress(CrossoverPress::Kind::letter, key);
            if (pen_) edit->apply(*pen_);
            if (const auto n = platform::characterCount(edit->replacing); n > 0) {
                // A script may take back more than this keyboard typed here.
                const auto kept = platform::characterCount(typedWord_);
                setTypedWord(std::string(platform::prefixCharacters(typedWord_, kept > n ? kept - n : 0)));
            }
            track(edit->insert, false);
            crossoverPressed(std::move(press));
            typedTail(true);
            return;
        }
    }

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
        if (kind == CrossoverPress::Kind::mark && (crossover_->run.presses.empty() || !info_.wordMarks.contains(t)))
            crossoverLeaves(t);
    }
    if (pen_) pen_->insertText(t);
    track(t, shift_ == Shift::once && !shiftIsManual_);
    if (ends)
        crossoverWordEnded(t);
    else
        crossoverPressed(std::move(press));
    if (page_ != KeyPage::letters) {
        setTypedOnPage(true);
        if (layout_->leaves().contains(text)) {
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
    setSoftSpace(false);
    if (shift_ == Shift::once && !shiftHeld_) setShift(Shift::off);
    setShiftIsManual(false);
    setLastShiftTap(platform::Uptime::never);
    if (autoShifts && capitals_ == Capitals::all)
        autoShift(false);
    else
        setEdits(edits_ + 1);
}

void KeyboardModel::commitLater(const Key& key, std::optional<platform::Point> at, const KeyboardLanguage& on) {
    const Pressing pressing(*this, at);
    if (at && language_ != on && page_ == KeyPage::letters) {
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
    if (!pen_) return;
    std::weak_ptr<KeyboardModel> weak = weak_from_this();
    if (waits([weak, alternate, of] {
            if (auto self = weak.lock()) self->insert(alternate, of);
        }))
        return;
    syncField();
    if (pen_->hasSelection()) forgetTyping();
    const bool onLetters = page_ == KeyPage::letters;
    const auto kind = onLetters ? CrossoverPress::Kind::letter : CrossoverPress::Kind::mark;
    auto press = crossoverPress(kind, of, alternate);
    if (kind == CrossoverPress::Kind::mark && (crossover_->run.presses.empty() || !info_.wordMarks.contains(alternate)))
        crossoverLeaves(alternate);
    const auto jamo = platform::toUtf32(alternate);
    if (onLetters && letters_.hangul() && platform::characterCount(alternate) == 1 && jamo.size() == 1 &&
        Hangul::keys(jamo.front())) {
        endStaleSyllable(2);
        const auto edit = composer_.input(jamo.front());
        pen_->compose(edit);
        setComposedAt(syllableClock_ ? syllableClock_() : platform::Uptime::now());
    } else {
        endSyllable();
        pen_->insertText(alternate);
        track(alternate, false);
        if (!onLetters) setTypedOnPage(true);
    }
    crossoverPressed(std::move(press));
    typedTail(false);
}

void KeyboardModel::activate(const Key& key, double at) {
    const auto batch = observers_.batch();
    if (coach_) {
        const auto& coach = *coach_;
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
    if (const KeyCap* cap = layout_->page(page_).cap(text))
        return page_ == KeyPage::letters && shift_ != Shift::off ? cap->shifted : cap->plain;
    return text;
}

std::string KeyboardModel::label(const std::string& character) const {
    if (const KeyCap* cap = layout_->page(page_).cap(character))
        return page_ == KeyPage::letters && shift_ != Shift::off ? cap->shiftedLabel : cap->plainLabel;
    return character;
}

void KeyboardModel::track(const std::string& text, bool capitalWasAutomatic) {
    const std::string word = letters_.currentWord(text, info_);
    if (word != text) {
        wordEnded();
        return;
    }
    if (typedWord_.empty()) setWordCapitalWasAutomatic(capitalWasAutomatic);
    typedWord_ += text;
}

void KeyboardModel::startWord(const std::string& word) {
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
    if (!blindField_ || !composer_.isComposing()) return;
    const double now = syllableClock_ ? syllableClock_() : platform::Uptime::now();
    if (now - composedAt_ > seconds) endSyllable();
}

std::string KeyboardModel::currentWord() const {
    if (letters_.hangul() || !info_.spaces) return {};
    const std::string before = pen_ ? pen_->documentContextBeforeInput().value_or("") : std::string();
    return letters_.currentWord(before, info_);
}

bool KeyboardModel::overSelection() const { return pen_ && pen_->hasSelection(); }

}  // namespace velmoran

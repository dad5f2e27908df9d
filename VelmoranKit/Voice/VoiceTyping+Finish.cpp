// The end of a dictation: when the user stopped speaking, the wait for the
// last words, rules, translation and clean-up, and typing the text with the
// spacing the caret needs.
#include <algorithm>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Keyboard/TextTarget.hpp"
#include "VelmoranKit/Voice/VoiceText.hpp"
#include "VelmoranKit/Voice/VoiceTyping.hpp"

namespace velmoran {

using platform::Date;
using platform::MainTask;
using P = VoiceProblem::Case;
using NeedKind = VoiceTyping::Need::Kind;
using PhaseKind = VoiceTyping::Phase::Kind;
using namespace std::chrono_literals;

namespace {

void cancelSlot(std::optional<MainTask>& slot) {
    if (slot) slot->cancel();
}

std::string trimmed(std::string_view text) { return std::string(platform::trimWhitespaceAndNewlines(text)); }

// A closure's answer: none when it gave none, a blank text, or failed.
std::optional<std::string> answer(const std::optional<std::string>& given) {
    // A blank answer counts as none, so the text before this step is kept.
    if (!given) return std::nullopt;
    auto text = trimmed(*given);
    if (text.empty()) return std::nullopt;
    return text;
}

}  // namespace

// ---- silence by loudness ---------------------------------------------------------------

MainTask VoiceTyping::waitForQuiet(platform::Clock::Duration silence) {
    // Polls every half second, so the end can come up to 500ms late. It measures from the last
    // voice, or from the start of listening while no voice came; with silence 2s and voice at 10s,
    // the poll at 12.5s ends it.
    for (;;) {
        co_await MainTask::sleep(500ms);
        if (!isListening() || !listeningSince_) co_return;
        const auto voiceAt = loudness_.voiceAt();
        const auto reference = voiceAt ? *voiceAt : *listeningSince_;
        const auto limit = voiceAt ? silence : std::max(beginsWithin, silence);
        if (now() - reference < limit) continue;
        wentQuiet_ = true;
        done();
        co_return;
    }
}

// ---- done and the settling wait ------------------------------------------------------------

void VoiceTyping::done() {
    // Stopped finishes what was kept; during clean-up the ruled text is typed now without waiting;
    // only listening goes on to the settling wait.
    switch (phase_.kind) {
        case PhaseKind::stopped: return finish();
        case PhaseKind::cleaning: return insert(rule(text_), true, text_, std::nullopt);
        case PhaseKind::listening: break;
        default: return;
    }
    setPhase(Phase::finishing());
    cancelSlot(quiet_);
    // The listener is asked for its last words: the own one directly, the app by a done command.
    if (isHere_) {
        if (here) here->finish();
    } else if (id_) {
        channel_.send(VoiceCommand::Kind::done, *id_, hearing_, Date::now());
    }
    // The final words may have come meanwhile and finished the dictation.
    if (!phase_.is(PhaseKind::finishing)) return;
    const platform::Clock::Duration elapsed = listeningSince_ ? now() - *listeningSince_ : platform::Clock::Duration{0};
    platform::Clock::Duration wait = settling();
    // Collecting waits hereSettling plus half the time spent listening, capped at 80s: 60s of
    // listening adds 30s, 200s adds 80s.
    if (collects_) {
        wait = hereSettling + std::min<platform::Clock::Duration>(elapsed / 2, 80s);
    } else if (isHere_) {
        wait = std::max(settling(), hereSettling);
    }
    cancelSlot(waiting_);
    waiting_ = settle(id_, wait);
}

// Through the app: a nudge half way, then at the end a cancel and finish with what was heard.
// Here: a plain wait, lengthened to firstWords if nothing was heard, so wait 1s with firstWords 3s
// sleeps 2s more.
MainTask VoiceTyping::settle(std::optional<std::string> id, platform::Clock::Duration wait) {
    const auto stillWaiting = [this, &id] { return sameId(id) && phase_.is(PhaseKind::finishing); };
    if (id) {
        const auto half = wait / 2;
        co_await MainTask::sleep(half);
        if (!stillWaiting()) co_return;
        reportArrived();
        if (!stillWaiting()) co_return;
        channel_.nudge();
        co_await MainTask::sleep(wait - half);
        if (!stillWaiting()) co_return;
        wentQuiet_ = true;
        channel_.send(VoiceCommand::Kind::cancel, *id, hearing_, Date::now());
        finish();
        co_return;
    }
    co_await MainTask::sleep(wait);
    // A dictation that heard nothing yet gets at least `firstWords` in all.
    if (text_.empty() && wait < firstWords) co_await MainTask::sleep(firstWords - wait);
    if (!stillWaiting()) co_return;
    wentQuiet_ = true;
    finish();
}

// ---- finishing -------------------------------------------------------------------------------

void VoiceTyping::finish() {
    // Tasks and the listener are released first so no late report can change the text being typed.
    letGo();
    const std::string heard = trimmed(text_);
    if (heard.empty()) {
        setText("");
        // wentQuiet_ tells an empty dictation that timed out apart from one that ended without
        // words.
        setPhase(wentQuiet_ ? Phase::needs(Need::of(NeedKind::nothing)) : Phase::off());
        return;
    }
    // Part was typed while hearing: only the remainder is typed, ruled in put, and heard is passed
    // as none so onSaid is not called a second time.
    if (!written_.empty()) {
        if (onSaid) onSaid(heard, rule(heard), hearing_, std::nullopt);
        return insert(heard, false, std::nullopt, std::nullopt);
    }
    const std::string ruled = rule(heard);
    const bool translates = translating_ && static_cast<bool>(translate);
    if (!translates && !clean) return insert(ruled, true, heard, std::nullopt);
    setPhase(Phase::cleaning());
    setIsTranslating(translates);
    // Clean-up and its timer race; whichever reaches insert first wins, and insert cancels both.
    // Translation gets 4s more patience.
    cleaning_ = cleanUp(ruled, heard, translates, hearing_, translateTo_, translate, clean);
    quiet_ = cleanTimer(ruled, heard, cleanPatience + (translates ? platform::Clock::Duration(4s) : 0s));
}

MainTask VoiceTyping::cleanUp(std::string ruled, std::string heard, bool translates, VoiceLanguage hearing,
                              std::optional<std::string> translateTo, Translate translate, Clean clean) {
    // Translation then clean-up on its result; a failed or blank step keeps the previous text, and
    // the language is named only when a translation was used.
    std::string result = ruled;
    std::optional<std::string> language;
    if (translates) {
        std::optional<std::string> given;
        // Jobs are named: g++ 12 destroys temporaries of a co_await twice.
        try {
            auto job = translate(ruled, hearing);
            given = co_await job;
        } catch (...) {
            given.reset();  // a translation that fails gives none
        }
        if (auto text = answer(given)) {
            result = *text;
            language = translateTo;
        }
    }
    if (clean) {
        std::optional<std::string> given;
        try {
            auto job = clean(result);
            given = co_await job;
        } catch (...) {
            given.reset();
        }
        if (auto text = answer(given)) result = *text;
    }
    // The timer or done may already have typed the text.
    if (!phase_.is(PhaseKind::cleaning)) co_return;
    insert(result, true, heard, language);
}

// The fallback types the ruled text, untranslated and uncleaned.
MainTask VoiceTyping::cleanTimer(std::string ruled, std::string heard, platform::Clock::Duration patience) {
    co_await MainTask::sleep(patience);
    if (!phase_.is(PhaseKind::cleaning)) co_return;
    insert(ruled, true, heard, std::nullopt);
}

// ---- typing ------------------------------------------------------------------------------------

void VoiceTyping::insert(const std::string& text, bool ruled, const std::optional<std::string>& heard,
                         const std::optional<std::string>& translated) {
    cancelSlot(cleaning_);
    cancelSlot(quiet_);
    std::string rest;
    // Only the untyped tail is put: written "hello wor" and text "hello world" put "ld". When
    // typed text and result differ, nothing more is typed.
    if (text.starts_with(written_)) {
        rest = text.substr(written_.size());
    } else if (written_.empty()) {
        rest = text;
    }
    setText("");
    written_.clear();
    setPhase(Phase::off());
    setIsTranslating(false);
    if (heard && onSaid) onSaid(*heard, text, hearing_, translated);
    put(rest, ruled);
}

void VoiceTyping::put(const std::string& text, bool ruled) {
    // The piece is spaced against the text before the caret; with no field, before is empty and
    // nothing is inserted, yet the insertion is still counted.
    const std::string piece = ruled ? text : rule(text);
    auto field = target.lock();
    std::string before;
    if (field) before = field->documentContextBeforeInput().value_or("");
    const std::string typed = VoiceText::joining(piece, before);
    if (typed.empty()) return;
    if (field) field->insertText(typed);
    countInsertion();
}

std::string VoiceTyping::rule(const std::string& text) const { return rules ? rules(text, hearing_) : text; }

void VoiceTyping::write(const std::string& settled) {
    if (platform::characterCount(written_) >= platform::characterCount(settled)) return;
    if (!settled.starts_with(written_)) return;
    put(settled.substr(written_.size()), false);
    written_ = settled;
}

void VoiceTyping::stopped(VoiceProblem::Case problem) {
    letGo();
    // Kept text leaves the phase stopped, so a later done can still finish and type it.
    if (!text_.empty()) return setPhase(Phase::stopped(problem));
    setPhase(Phase::needs(need(problem)));
}

}  // namespace velmoran

// A dictation through the containing app, and what the keyboard's own
// listener tells the controller.
#include "Platform/Foundation/Random.hpp"
#include "Platform/Runtime/MainQueue.hpp"
#include "VelmoranKit/Voice/VoiceTyping.hpp"

namespace velmoran {

using platform::Date;
using platform::MainTask;
using P = VoiceProblem::Case;
using NeedKind = VoiceTyping::Need::Kind;
using PhaseKind = VoiceTyping::Phase::Kind;

namespace {
// Cancels the task held in the slot but leaves the optional engaged; a later assignment replaces
// it.
void cancelSlot(std::optional<MainTask>& slot) {
    if (slot) slot->cancel();
}
}  // namespace

// Maps why a dictation ended to what the panel asks for next; no problem means asleep. For
// interrupted and tooLong the keyboard's own listener gets taken or nothing, while the app route
// gets asleep. The language cases carry hearing_.
VoiceTyping::Need VoiceTyping::need(std::optional<VoiceProblem::Case> problem) const {
    if (!problem) return Need::of(NeedKind::asleep);
    switch (*problem) {
        case P::microphoneDenied: return Need::of(NeedKind::microphone);
        case P::languageMissing: return Need::languageOf(hearing_);
        case P::languageUnheard: return Need::unheardOf(hearing_);
        case P::unsupported: return Need::of(NeedKind::unsupported);
        case P::interrupted: return Need::of(isHere_ ? NeedKind::taken : NeedKind::asleep);
        case P::asleep: return Need::of(NeedKind::asleep);
        case P::tooLong: return Need::of(isHere_ ? NeedKind::nothing : NeedKind::asleep);
        case P::failed: return Need::of(NeedKind::failed);
        case P::noMicrophoneHere: return Need::of(NeedKind::notHere);
        case P::didNotOpen: return Need::of(NeedKind::didNotOpen);
        case P::left: return Need::of(NeedKind::failed);
    }
    // Reached only for a value outside the listed cases.
    return Need::of(NeedKind::failed);
}

// ---- starting through the app ------------------------------------------------------

void VoiceTyping::startInApp() {
    // A fresh id per dictation; id_ must be set before stayInTouch, because the heartbeat checks
    // sameId at once and ends otherwise.
    const std::string id = platform::uuidString(true);
    id_ = id;
    setPhase(Phase::starting());
    stayInTouch(id);
    channel_.send(VoiceCommand::Kind::start, id, hearing_, Date::now());
    cancelSlot(waiting_);
    // Any earlier start-up wait is cancelled so only this id's wait can give up.
    waiting_ = startUp(id, patience);
}

// Splits patience into four equal waits. After each of the first three it reads the report and
// nudges the app; after the fourth it gives up, sending cancel and going to needs asleep. With
// patience 8s: nudges at 2s, 4s and 6s, gives up at 8s.
MainTask VoiceTyping::startUp(std::string id, platform::Clock::Duration patience) {
    const auto step = patience / 4;
    const auto starting = [this, &id] { return sameId(id) && phase_.is(PhaseKind::starting); };
    for (int knocks = 0;; ++knocks) {
        co_await MainTask::sleep(step);
        if (!starting()) co_return;
        // A report that answered the start moves the phase on.
        reportArrived();
        if (!starting()) co_return;
        channel_.nudge();
        // knocks runs 0, 1, 2, so there are exactly three nudges before the final wait.
        if (knocks == 2) break;
    }
    co_await MainTask::sleep(step);
    if (!starting()) co_return;
    reportArrived();
    if (!starting()) co_return;
    channel_.send(VoiceCommand::Kind::cancel, id, hearing_, Date::now());
    letGo();
    setPhase(Phase::needs(Need::of(NeedKind::asleep)));
}

// ---- the heartbeat -------------------------------------------------------------------------

void VoiceTyping::stayInTouch(const std::string& id) {
    cancelSlot(pulsing_);
    pulsing_ = heartbeat(id, pulse, missedPulses);
}

// Sends beat 1 at once, then on every pulse reads the report, compares the app's beat count with
// the last one seen and sends the next keyboard beat. With missedPulses 3 and app counts 5, 5, 5,
// 5 the misses go 0, 1, 2, 3, and the third unchanged pulse ends the dictation.
MainTask VoiceTyping::heartbeat(std::string id, platform::Clock::Duration pulse, int missedPulses) {
    if (!sameId(id)) co_return;
    std::int64_t beat = 1;
    channel_.beat(VoiceEnd::keyboard, id, beat);
    int missed = 0;
    std::int64_t seen = 0;
    for (;;) {
        co_await MainTask::sleep(pulse);
        if (!sameId(id)) co_return;
        reportArrived();
        const auto count = channel_.beats(VoiceEnd::app, id);
        missed = count == seen ? missed + 1 : 0;
        // appWentQuiet ends in stopped, whose letGo clears id_, so the check below ends this loop.
        if (missed >= missedPulses && sameId(id) && isListening()) appWentQuiet(id);
        if (!sameId(id)) co_return;
        seen = count;
        channel_.beat(VoiceEnd::keyboard, id, ++beat);
    }
}

void VoiceTyping::appWentQuiet(const std::string& id) {
    channel_.send(VoiceCommand::Kind::cancel, id, hearing_, Date::now());
    // Asleep maps to needs asleep when nothing was heard; with text kept it becomes the stopped
    // phase.
    stopped(P::asleep);
}

// Cancels every pending task and the own listener before dropping id_; id_ is taken out first so
// any task still running sees sameId fail.
void VoiceTyping::letGo() {
    cancelSlot(waiting_);
    cancelSlot(pulsing_);
    cancelSlot(quiet_);
    cancelSlot(cleaning_);
    cancelSlot(gettingTask_);
    if (here) here->stop();
    held_ = false;
    loudness_.reset();
    if (id_) {
        const std::string id = std::exchange(id_, std::nullopt).value();
        channel_.clearReport(id);
        channel_.endBeats(VoiceEnd::keyboard, id);
    }
}

// ---- what the app and the listener say ------------------------------------------------------

void VoiceTyping::reportArrived() {
    if (!id_) return;
    auto report = channel_.report(*id_);
    if (!report) return;
    switch (report->kind) {
        case VoiceReport::Kind::listening: {
            // The silence wait restarts only when the text changed, so repeated identical reports
            // do not keep a dictation alive.
            const bool same = report->text == text_;
            setText(report->text);
            // The first listening report ends the start-up wait and starts the listening clock.
            if (phase_.is(PhaseKind::starting)) {
                cancelSlot(waiting_);
                setPhase(Phase::listening());
                listeningSince_ = now();
                // The panel's clock counts from this dictation's start, not
                // from an earlier one's.
                setListeningAt(Date::now());
                waitForWords();
            } else if (!same && isListening()) {
                waitForWords();
            }
            return;
        }
        case VoiceReport::Kind::final:
            setText(report->text);
            // Final text is kept: while finishing, or with no problem, the dictation finishes;
            // otherwise it stops with that problem.
            if (phase_.is(PhaseKind::finishing) || !report->problem) return finish();
            return stopped(*report->problem);
        case VoiceReport::Kind::failed:
            // A failure while finishing still keeps what was heard; without text it stops,
            // defaulting to failed.
            if (phase_.is(PhaseKind::finishing) && !text_.empty()) return finish();
            return stopped(report->problem.value_or(P::failed));
    }
}

// Acts only while the panel shows a need; a wish is consumed only when it can be served, otherwise
// it stays for a later status.
void VoiceTyping::statusArrived() {
    if (!phase_.is(PhaseKind::needs)) return;
    auto wish = channel_.wish();
    if (!wish || !canListen(*wish)) return;
    channel_.dropWish();
    begin(language_(), *wish == VoiceRoute::app);
}

void VoiceTyping::heard(const VoiceHere::Event& event) {
    // Events from the own listener are ignored once the app route has taken over.
    if (!isHere_) return;
    using Kind = VoiceHere::Event::Kind;
    switch (event.kind) {
        case Kind::heard: {
            const auto& transcript = event.transcript;
            const bool same = transcript.text == text_;
            setText(transcript.text);
            // Types settled words as they come only when nothing will change them afterwards: no
            // collecting, no clean-up closure and no translation in use.
            if (writesAsHeard && !collects_ && !clean && (!translating_ || !translate)) write(transcript.settled);
            if (transcript.isFinal) return finish();
            if (!same && isListening()) waitForWords();
            return;
        }
        case Kind::ended:
            if (phase_.is(PhaseKind::finishing)) return finish();
            return stopped(event.problem);
        case Kind::failed:
            // The own listener was refused the microphone: the refusal is counted and journalled,
            // dictation moves to the app route, and only the first-time, asleep and failed needs
            // are replaced by notHere.
            if (event.problem == P::noMicrophoneHere) {
                const int count = refusals.refused();
                if (journal) {
                    journal("voice.here.refused",
                            {{"count", static_cast<double>(count)}, {"locked", refusals.mayTry() ? 0.0 : 1.0}}, {},
                            true);
                }
                isHere_ = false;
                beginThroughApp();
                if (phase_ == Phase::needs(Need::of(NeedKind::firstTime)) ||
                    phase_ == Phase::needs(Need::of(NeedKind::asleep)) ||
                    phase_ == Phase::needs(Need::of(NeedKind::failed)))
                    setPhase(Phase::needs(Need::of(NeedKind::notHere)));
                return;
            }
            if (phase_.is(PhaseKind::finishing) && !text_.empty()) return finish();
            return stopped(event.problem);
        case Kind::listening:
            refusals.worked();
            setPhase(Phase::listening());
            listeningSince_ = now();
            setListeningAt(Date::now());
            waitForWords();
            return;
    }
}

// ---- silence --------------------------------------------------------------------------------

void VoiceTyping::waitForWords() {
    cancelSlot(quiet_);
    if (!silence) return;
    if (collects_) {
        quiet_ = waitForQuiet(*silence);
        return;
    }
    auto wait = *silence;
    if (text_.empty()) wait = std::max(wait, beginsWithin);
    quiet_ = silenceTimer(wait);
}

MainTask VoiceTyping::silenceTimer(platform::Clock::Duration wait) {
    co_await MainTask::sleep(wait);
    if (!isListening()) co_return;
    wentQuiet_ = true;
    done();
}

// ---- the app, and languages fetched here -------------------------------------------------------

void VoiceTyping::goToApp() {
    const auto at = Date::now();
    // The wish records which route to ask for; the language asked is the missing one when the need
    // names it, otherwise the current language.
    channel_.wish(asks_, at);
    const auto asked = phase_.is(PhaseKind::needs) && phase_.need.kind == NeedKind::language ? phase_.need.language
                                                                                              : language_();
    channel_.ask(asked, asks_, at);
    if (openApp_) openApp_();
}

void VoiceTyping::get(const VoiceLanguage& language) {
    // Fetching is only possible with the keyboard's own listener.
    if (!here) return;
    setPhase(Phase::getting(language, 0));
    cancelSlot(gettingTask_);
    gettingTask_ = getting(here, language);
}

// Runs the recogniser's preparation off the main queue, shows its progress, and then either begins
// dictating in the language or asks for the app.
MainTask VoiceTyping::getting(std::shared_ptr<VoiceHere> listener, VoiceLanguage language) {
    auto recogniser = listener->recogniser();
    std::weak_ptr<VoiceTyping> weak = weak_from_this();
    // Progress comes from any thread, and may come late: each value is
    // taken on the main queue only while this language is still fetched.
    auto progress = [weak, language](double fraction) {
        platform::MainQueue::shared().async([weak, language, fraction] {
            auto self = weak.lock();
            if (!self || !self->phase_.is(PhaseKind::getting) || self->phase_.language != language) return;
            self->setPhase(Phase::getting(language, fraction));
        });
    };
    // Stays true unless the preparation throws.
    bool ready = true;
    // A named awaiter: g++ 12 destroys temporaries of a co_await twice.
    auto fetch = [recogniser, language, progress](std::stop_token token) {
        recogniser->prepare(language, progress, token);
    };
    auto fetching = MainTask::offMain(std::move(fetch));
    try {
        co_await fetching;
    } catch (...) {
        ready = false;  // why it failed is not shown
    }
    // Another step may have replaced the fetch meanwhile; its result is then dropped.
    if (!phase_.is(PhaseKind::getting)) co_return;
    if (ready) {
        setPhase(Phase::off());
        begin(language, false);
        co_return;
    }
    // A failed fetch sends the next attempt through the app, which may fetch the language itself.
    asks_ = VoiceRoute::app;
    setPhase(Phase::needs(Need::languageOf(language)));
}

}  // namespace velmoran

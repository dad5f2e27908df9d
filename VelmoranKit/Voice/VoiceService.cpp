/*
 * Runs the app's side of dictation: it opens and closes the microphone, answers the keyboard's
 * start, done and cancel commands with reports on the channel, and closes itself after an idle
 * deadline. A start makes a Stretch with a fresh serial and three tasks: hear for the recogniser's
 * transcripts, limitStretch for the length cap and beat for the heartbeat. Each task compares that
 * serial after its waits, so a dropped or replaced stretch reports nothing more. A stretch ends
 * through finished, which stops the cap and the heartbeat, schedules the report's removal and
 * sends the service back to ready with a fresh idle deadline.
 */
#include "VelmoranKit/Voice/VoiceService.hpp"

#include <algorithm>
#include <chrono>
#include <utility>

#include "Platform/Runtime/MainQueue.hpp"

namespace velmoran {

using platform::MainTask;
using Kind = VoiceReport::Kind;
using P = VoiceProblem::Case;

namespace {

// The main queue's clock gives the instants that deadlines and sleeps are measured in. Reports and
// published times use platform::Date instead.
platform::Clock::Instant clockNow() { return platform::MainQueue::shared().clock()->now(); }

// Runs to the end whatever happens to the service: a cancelled wait counts
// as elapsed, and the report goes then.
MainTask removeReport(VoiceChannel channel, std::string id, platform::Clock::Duration after) {
    // The channel and id are parameters held in the coroutine frame, so clearing the report after
    // the pause needs nothing from the service.
    co_await MainTask::pause(after);
    channel.clearReport(id);
}

// What a failed hearing reports: the recogniser's own problem when it named
// one, else why the service was ending the stretch, else a plain failure.
P problemOf(std::exception_ptr error, std::optional<P> ending) {
    // A null error skips the try and reaches the fallback below. Otherwise rethrowing lets the
    // catch clauses sort the failure by type, so a VoiceProblem keeps its own case even when an
    // ending was set. A plain error thrown after limitStretch set tooLong yields tooLong.
    try {
        if (error) std::rethrow_exception(error);
    } catch (const VoiceProblem& problem) {
        return problem.kind();
    } catch (...) {
        // Any other failure is told as the stretch's ending, or a plain one.
        return ending.value_or(P::failed);
    }
    return ending.value_or(P::failed);
}

// The recogniser's answer about a language, or what it threw, asked off the
// main queue. Made outside the coroutine so that no temporary with a
// destructor and no exception crosses a suspension.
struct Asked {
    // Stays at ready when the query throws, so failure must be checked first; hear sends any
    // failure down its error path whatever readiness says.
    VoiceReadiness readiness = VoiceReadiness::ready;
    std::exception_ptr failure;
};
MainTask::OffMain<Asked> askReadiness(std::shared_ptr<VoiceRecogniser> recogniser, VoiceLanguage language) {
    // The lambda owns its own recogniser pointer and language, and it passes the off-main task's
    // stop token on to the recogniser's query.
    return MainTask::offMain([recogniser = std::move(recogniser), language = std::move(language)](std::stop_token token) {
        Asked asked;
        try {
            asked.readiness = recogniser->readiness(language, token);
        } catch (...) {
            asked.failure = std::current_exception();
        }
        return asked;
    });
}

// A transcription's stream, or what starting it threw.
struct Transcription {
    // Holds a stream only when transcribe returned; otherwise failure holds what it threw.
    std::optional<VoiceTranscriptStream> stream;
    std::exception_ptr failure;
};
// Called directly from hear on the main queue rather than off it, so the transcribe call runs
// synchronously inside the coroutine.
Transcription transcribing(VoiceRecogniser& recogniser, VoiceAudioStream audio, const VoiceLanguage& language) {
    Transcription out;
    try {
        out.stream.emplace(recogniser.transcribe(std::move(audio), language));
    } catch (...) {
        out.failure = std::current_exception();
    }
    return out;
}

}  // namespace

std::shared_ptr<VoiceService> VoiceService::make(VoiceChannel channel, std::shared_ptr<VoiceMicrophone> microphone,
                                                 std::shared_ptr<VoiceRecogniser> recogniser,
                                                 std::function<bool()> allowed) {
    // The service is built first and wired to the microphone second, because the event callback
    // needs a weak pointer to the finished shared object.
    std::shared_ptr<VoiceService> service(
        new VoiceService(std::move(channel), std::move(microphone), std::move(recogniser), std::move(allowed)));
    // With a weak capture the callback does not keep the service alive, and events arriving after
    // it is gone are dropped by the failed lock.
    std::weak_ptr<VoiceService> weak = service;
    service->microphone_->onEvent = [weak](const VoiceMicrophoneEvent& event) {
        if (auto live = weak.lock()) live->microphone(event);
    };
    return service;
}

// deadline_ starts at the construction instant, and open replaces it through touch.
VoiceService::VoiceService(VoiceChannel channel, std::shared_ptr<VoiceMicrophone> microphone,
                           std::shared_ptr<VoiceRecogniser> recogniser, std::function<bool()> allowed)
    : channel_(std::move(channel)),
      microphone_(std::move(microphone)),
      recogniser_(std::move(recogniser)),
      allowed_(std::move(allowed)),
      deadline_(clockNow()) {
    channel_.startOver();
}

VoiceService::~VoiceService() {
    // Owned tasks end at their next wait once the service is gone; cancelling
    // them makes that wait end now instead of when its timer would fire.
    if (stretch_) stretch_->task.cancel();
    for (const auto* task : {&idle_, &limit_, &pulsing_}) task->cancel();
    for (const auto& removal : removals_) removal.cancel();
    // Removes the callback installed by make, so later microphone events do not reach this
    // service.
    microphone_->onEvent = nullptr;
}

// ---- observable state ----------------------------------------------------------

void VoiceService::setState(State state) {
    // Equal values notify no observer, so each notification marks a real change.
    if (state_ == state) return;
    state_ = state;
    observers_.tell("state");
}

void VoiceService::setUntil(std::optional<platform::Date> until) {
    if (until_ == until) return;
    until_ = until;
    observers_.tell("until");
}

void VoiceService::has(const VoiceLanguage& language) {
    VELMORAN_MAIN_THREAD_ONLY();
    // Observers hear of missing even when the language was not in the set. The starter calls this
    // for each language it finds ready.
    missing_.erase(language);
    observers_.tell("missing");
}

// ---- writing to the keyboard -------------------------------------------------------

void VoiceService::report(const std::string& id, Kind kind, std::string text, std::optional<P> problem) const {
    // Each report is stamped with the wall-clock time at which it is sent.
    channel_.report(VoiceReport{id, kind, std::move(text), problem, platform::Date::now()});
}

void VoiceService::status(const VoiceStatus& status) const { channel_.setStatus(status); }

// ---- on and off ------------------------------------------------------------------

void VoiceService::open() {
    VELMORAN_MAIN_THREAD_ONLY();
    // The permission check comes before any change, so a refused open leaves the microphone and
    // the state as they were.
    if (!allowed_()) throw VoiceProblem(P::asleep);
    if (!microphone_->isOpen()) microphone_->open();
    // A manual open also cancels any pending resume after an interruption: a later ended event
    // finds interrupted_ false and does nothing.
    interrupted_ = false;
    // Only off moves to ready; a listening service stays listening, and rest below then does
    // nothing.
    if (state_ == State::off) setState(State::ready);
    // Every open restarts the idle deadline from now, so opening again puts off idling out.
    touch();
    rest();
}

void VoiceService::close(std::optional<P> problem) {
    VELMORAN_MAIN_THREAD_ONLY();
    // The id is taken before drop, because drop resets stretch_ and clears that id's report.
    std::optional<std::string> id;
    if (stretch_) id = stretch_->id;
    drop();
    idle_.cancel();
    interrupted_ = false;
    microphone_->close();
    setState(State::off);
    setUntil(std::nullopt);
    channel_.wipeText();
    // The failure report goes out after drop's clearReport, so it survives. With no problem given
    // it reads asleep, while the status carries the given problem, possibly none.
    if (id) report(*id, Kind::failed, "", problem.value_or(P::asleep));
    status(VoiceStatus::off(problem));
}

// ---- the idle deadline -------------------------------------------------------------

void VoiceService::touch() {
    // With the default 300-second limit the deadline falls 300 seconds from now. With no limit,
    // deadline_ is empty and no idle timer is armed.
    deadline_ = idleLimit ? std::optional(platform::Clock::later(clockNow(), *idleLimit)) : std::nullopt;
}

void VoiceService::rest() {
    // Only a ready service publishes a deadline; an off or listening service keeps its own until.
    if (state_ != State::ready) return;
    // With no deadline, the service reports itself ready until the distant future.
    platform::Date until = platform::Date::distantFuture();
    if (deadline_) {
        // The deadline is on the main queue's clock, so the time left is carried over to a Date.
        // 120 seconds left gives now plus 120 seconds, and a passed deadline gives a time in the
        // past.
        const std::chrono::duration<double> left = *deadline_ - clockNow();
        until = platform::Date::now().adding(left.count());
    }
    setUntil(until);
    status(VoiceStatus::ready(until));
    countDown();
}

void VoiceService::countDown() {
    // The old timer is cancelled and replaced by an empty task, so at most one idle timer runs.
    idle_.cancel();
    idle_ = {};
    if (deadline_) idle_ = idleOut(*deadline_);
}

MainTask VoiceService::idleOut(platform::Clock::Instant deadline) {
    // A deadline already passed is clamped to a zero sleep, so the close comes at once.
    co_await MainTask::sleep(std::max(deadline - clockNow(), Duration::zero()));
    // A running stretch holds the service open, and finished sets a fresh deadline afterwards. An
    // interrupted service is off, so it still closes here, which ends the wait for resumption.
    if (state_ != State::listening) close(P::asleep);
}

// ---- commands ----------------------------------------------------------------------

void VoiceService::commandArrived() {
    VELMORAN_MAIN_THREAD_ONLY();
    auto command = channel_.command(platform::Date::now());
    if (!command) return;
    switch (command->kind) {
        case VoiceCommand::Kind::start:
            start(*command);
            break;
        case VoiceCommand::Kind::done:
            // Done ends only the audio, so the recogniser finishes with what it has and hear sends
            // the final text. Commands naming another id are ignored.
            if (isStretch(command->id)) microphone_->endAudio();
            break;
        case VoiceCommand::Kind::cancel:
            // Cancel drops the stretch and its report without a final report.
            if (isStretch(command->id)) abandon();
            break;
    }
}

void VoiceService::start(const VoiceCommand& command) {
    const auto& id = command.id;
    // A start id already answered is ignored, so a repeated command never begins a second stretch.
    if (std::find(answered_.begin(), answered_.end(), id) != answered_.end()) return;
    answered_.push_back(id);
    // Only answersKept ids are remembered: the seventeenth pushes out the oldest, and that id
    // could then start again.
    if (answered_.size() > answersKept) answered_.pop_front();

    // If permission was lost while the service was open, the service closes first, so the check
    // below reports asleep.
    if (!allowed_() && state_ != State::off) close(std::nullopt);
    if (state_ == State::off || !microphone_->isOpen()) {
        report(id, Kind::failed, "", P::asleep);
        return;
    }
    // The older stretch is dropped before its interrupted report is sent, so drop's clearReport
    // cannot erase that report.
    if (stretch_) {
        const auto old = stretch_->id;
        drop();
        report(old, Kind::failed, "", P::interrupted);
    }
    // No idle-out happens while listening; finished or abandon arms the timer again.
    idle_.cancel();
    // ending_ and lastHeard_ belong to a single stretch, and each stretch starts with them empty.
    ending_.reset();
    lastHeard_.clear();
    setState(State::listening);
    setUntil(std::nullopt);

    auto audio = microphone_->audio();
    // The serial is unique to each stretch, even when an id returns after leaving answered_.
    const auto serial = ++stretches_;
    auto hearing = hear(id, serial, recogniser_, command.language, std::move(audio));
    // stretch_ is set only after hear is created, and hear first checks it after its first wait.
    stretch_ = Stretch{id, serial, std::move(hearing)};
    report(id, Kind::listening, "", std::nullopt);

    limit_.cancel();
    // The length cap and the heartbeat both carry the serial and stop once it is no longer
    // current.
    limit_ = limitStretch(id, serial, stretchLimit);
    stayInTouch(id);
}

// ---- the end of a stretch ------------------------------------------------------------

void VoiceService::drop() {
    // Cancels the stretch's own tasks and audio, but leaves state_ and the idle timer to its
    // callers.
    std::optional<std::string> id;
    if (stretch_) {
        id = stretch_->id;
        stretch_->task.cancel();
        stretch_.reset();
    }
    limit_.cancel();
    microphone_->endAudio();
    if (id) {
        stopPulse(*id);
        channel_.clearReport(*id);
    }
}

void VoiceService::abandon() {
    drop();
    // An abandoned stretch returns the service to ready with a fresh idle deadline; an off service
    // stays off.
    if (state_ == State::listening) setState(State::ready);
    if (state_ == State::ready) {
        touch();
        rest();
    }
}

void VoiceService::finished(const std::string& id) {
    // Only the current stretch ends here; a late call for an older id does nothing.
    if (!isStretch(id)) return;
    // The stretch's task is not cancelled here, since hear calls finished from within it;
    // limitStretch cancels it afterwards.
    stretch_.reset();
    limit_.cancel();
    stopPulse(id);
    microphone_->endAudio();
    // Removals that have finished are pruned before a new one is added, so the list holds only
    // pending ones.
    std::erase_if(removals_, [](const MainTask& task) { return task.isFinished(); });
    // The last report stays on the channel for pickUp, five seconds by default, so the keyboard
    // can read it.
    removals_.push_back(removeReport(channel_, id, pickUp));
    if (state_ == State::listening) setState(State::ready);
    if (state_ == State::ready) {
        touch();
        rest();
    }
}

MainTask VoiceService::hear(std::string id, std::uint64_t serial, std::shared_ptr<VoiceRecogniser> recogniser,
                            VoiceLanguage language, VoiceAudioStream audio) {
    // current compares serials, so a later stretch stored in stretch_ is never taken for this one.
    const auto current = [this, serial] { return stretch_ && stretch_->serial == serial; };
    std::string last;
    bool lastFinal = false;
    std::exception_ptr error;
    std::optional<P> unready;

    auto asking = askReadiness(recogniser, language);
    // If readiness threw, it stays ready, and the error sends the hearing down the failure path
    // below.
    const Asked asked = co_await asking;
    error = asked.failure;
    switch (asked.readiness) {
        case VoiceReadiness::ready:
            break;
        case VoiceReadiness::needsDownload:
            unready = P::languageMissing;
            break;
        case VoiceReadiness::unheard:
            unready = P::languageUnheard;
            break;
        case VoiceReadiness::unsupported:
            unready = P::unsupported;
            break;
    }

    if (!unready && !error) {
        // A stretch replaced during the readiness wait stops silently and never starts
        // transcribing.
        if (!current()) co_return;
        Transcription transcription = transcribing(*recogniser, std::move(audio), language);
        error = transcription.failure;
        if (transcription.stream) {
            auto& transcripts = *transcription.stream;
            try {
                for (;;) {
                    auto reading = MainTask::next(transcripts);
                    // Each transcript is awaited on the main queue, and an empty result marks the
                    // end of the stream.
                    std::optional<VoiceTranscript> transcript = co_await reading;
                    if (!transcript) break;
                    if (!current()) co_return;
                    const Kind kind = transcript->isFinal ? Kind::final : Kind::listening;
                    // Only final transcripts carry ending_, so the keyboard learns that a stretch
                    // was cut for length or by an interruption.
                    report(id, kind, transcript->text, transcript->isFinal ? ending_ : std::nullopt);
                    last = transcript->text;
                    lastFinal = transcript->isFinal;
                    // lastHeard_ lets limitStretch report the latest text if the stream never
                    // ends.
                    lastHeard_ = last;
                }
            } catch (...) {
                error = std::current_exception();
            }
        }
        if (!error) {
            if (!current()) co_return;
            // A stream that ended on a partial transcript still gets a final report with that
            // text, which is empty when nothing was heard.
            if (!lastFinal) report(id, Kind::final, last, ending_);
            finished(id);
            co_return;
        }
    }

    if (!current()) co_return;
    // An unready language names its own case. Otherwise, for example, a stream that throws a plain
    // error after the cap set tooLong reports tooLong.
    const P problem = unready ? *unready : problemOf(error, ending_);
    if (problem == P::languageMissing) {
        // The starter reads missing and fetches this language's assets before the next start.
        missing_.insert(language);
        observers_.tell("missing");
    }
    // Text heard before the failure is kept as a final report carrying the problem; with nothing
    // heard, the report is a plain failure.
    report(id, last.empty() ? Kind::failed : Kind::final, last, problem);
    finished(id);
}

MainTask VoiceService::limitStretch(std::string id, std::uint64_t serial, Duration limit) {
    const auto same = [this, serial] { return stretch_ && stretch_->serial == serial; };
    // After stretchLimit, 300 seconds by default, the audio ends and ending_ marks the coming
    // final transcript as tooLong.
    co_await MainTask::sleep(limit);
    if (!same()) co_return;
    ending_ = P::tooLong;
    microphone_->endAudio();
    // A recogniser that never ends its transcription would keep the stretch
    // (and the microphone) forever: after a last grace it ends without it.
    co_await MainTask::sleep(lastWords);
    if (!same()) co_return;
    // The hearing task is copied before finished resets stretch_ and is cancelled only afterwards,
    // when its serial is already stale, so it reports nothing further.
    auto hearing = stretch_->task;
    report(id, lastHeard_.empty() ? Kind::failed : Kind::final, lastHeard_, P::tooLong);
    finished(id);
    hearing.cancel();
}

// ---- heartbeats ------------------------------------------------------------------------

void VoiceService::stayInTouch(const std::string& id) {
    pulsing_.cancel();
    // With no stretch the serial is 0, which matches none, so beat returns at once.
    pulsing_ = beat(id, stretch_ ? stretch_->serial : 0, pulse, missedPulses);
}

void VoiceService::stopPulse(const std::string& id) {
    pulsing_.cancel();
    pulsing_ = {};
    channel_.endBeats(VoiceEnd::app, id);
    channel_.endBeats(VoiceEnd::keyboard, id);
}

MainTask VoiceService::beat(std::string id, std::uint64_t serial, Duration period, int missedLimit) {
    const auto same = [this, serial] { return stretch_ && stretch_->serial == serial; };
    // theirs holds the keyboard's beat value at the start; a miss is a whole period in which that
    // value did not change.
    auto theirs = channel_.beats(VoiceEnd::keyboard, id);
    int misses = 0;
    if (!same()) co_return;
    std::int64_t ours = 1;
    // The app's beats count up from 1, one per period.
    channel_.beat(VoiceEnd::app, id, ours);
    for (;;) {
        co_await MainTask::sleep(period);
        const auto now = channel_.beats(VoiceEnd::keyboard, id);
        // Misses count consecutive unchanged periods and reset on any change. With pulse at one
        // second and missedPulses at five, five silent seconds abandon the stretch.
        misses = now == theirs ? misses + 1 : 0;
        // abandon cancels this very task through stopPulse, so the check below returns.
        if (misses >= missedLimit && same()) abandon();
        theirs = now;
        if (!same()) co_return;
        channel_.beat(VoiceEnd::app, id, ++ours);
    }
}

// ---- the microphone's events ----------------------------------------------------------------

void VoiceService::microphone(const VoiceMicrophoneEvent& event) {
    VELMORAN_MAIN_THREAD_ONLY();
    switch (event.kind) {
        case VoiceMicrophoneEvent::Kind::lost:
            // A lost microphone closes the whole service and fails any stretch as interrupted.
            close(P::interrupted);
            return;
        case VoiceMicrophoneEvent::Kind::interrupted:
            if (state_ == State::off) return;
            // An interruption marks any stretch as ending by interruption, ends its audio so hear
            // finishes it, and turns the service off without closing the microphone, so that an
            // ended event can resume it.
            ending_ = P::interrupted;
            interrupted_ = true;
            if (stretch_) {
                touch();
                microphone_->endAudio();
            }
            setState(State::off);
            setUntil(std::nullopt);
            status(VoiceStatus::off(P::interrupted));
            // The idle timer keeps running while the service is off, so an interruption that
            // outlasts the deadline closes the service.
            countDown();
            return;
        case VoiceMicrophoneEvent::Kind::ended:
            // Only the end of this service's own interruption, while it is still off, leads to a
            // resume.
            if (!interrupted_ || state_ != State::off) return;
            interrupted_ = false;
            // Resuming needs leave from both the event and allowed_, and a deadline not yet
            // passed; otherwise the service closes as asleep.
            if (!event.mayResume || !allowed_()) return close(P::asleep);
            if (deadline_ && clockNow() >= *deadline_) return close(P::asleep);
            try {
                microphone_->open();
            } catch (...) {
                // A microphone that will not reopen closes the service as interrupted.
                return close(P::interrupted);
            }
            setState(State::ready);
            // Back at ready, rest publishes the remaining deadline and arms the idle timer again.
            rest();
            return;
    }
}

}  // namespace velmoran

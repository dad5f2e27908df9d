/*
 * Runs one dictation at a time from the main queue. It opens the capture, with retries and a time
 * limit, and feeds the audio to the recogniser: live, or, when collects is set, as one recording
 * once the sound ends. Heard text, an ending or a failure is reported through the say callback.
 * Every start and stop bumps round_, and each task and delayed action checks its round, so work
 * left from an older dictation does nothing. Text is kept per part, with one part per language in
 * use, and joined for each report; note sends each step to syslog and the diagnostics journal.
 */
#include "VelmoranKit/Voice/VoiceHere.hpp"

#include <syslog.h>

#include <cmath>
#include <condition_variable>
#include <mutex>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/Runtime/Cancelled.hpp"
#include "Platform/Runtime/MainQueue.hpp"
#include "VelmoranKit/Records/Diagnostics.hpp"
#include "VelmoranKit/Voice/VoiceText.hpp"

namespace velmoran {

using platform::MainTask;
using P = VoiceProblem::Case;

namespace {

// Names the step noted after each readiness check. The return after the switch covers a value
// outside the four enumerators.
std::string_view readinessName(VoiceReadiness readiness) {
    switch (readiness) {
        case VoiceReadiness::ready: return "ready";
        case VoiceReadiness::needsDownload: return "needsDownload";
        case VoiceReadiness::unheard: return "unheard";
        case VoiceReadiness::unsupported: return "unsupported";
    }
    return "unsupported";
}

// ready also maps to unsupported, but both callers only pass values other than ready.
P problemOf(VoiceReadiness readiness) {
    switch (readiness) {
        case VoiceReadiness::needsDownload: return P::languageMissing;
        case VoiceReadiness::unheard: return P::languageUnheard;
        default: return P::unsupported;
    }
}

// What a capture's start gave, handed from the thread that waits for it to
// whoever still waits for the answer.
struct OpenSlot {
    std::mutex mutex;
    std::condition_variable_any changed;
    bool done = false;
    std::optional<VoiceAudioStream> stream;
    std::exception_ptr error;

    // All three fields are set under the lock, and waiters are woken after it is released.
    void give(std::optional<VoiceAudioStream> s, std::exception_ptr e) {
        {
            std::lock_guard lock(mutex);
            stream = std::move(s);
            error = std::move(e);
            done = true;
        }
        changed.notify_all();
    }
    // Waits under the mutex until give has run. A stop request throws Cancelled first; otherwise a
    // start error is rethrown, or else the stream is moved out, so each slot yields its stream
    // once.
    VoiceAudioStream wait(std::stop_token token) {
        std::unique_lock lock(mutex);
        if (!changed.wait(lock, token, [this] { return done; })) throw platform::Cancelled{};
        if (error) std::rethrow_exception(error);
        return std::move(*stream);
    }
};

}  // namespace

// Compares only the fields each kind carries: the transcript for heard, the problem for ended and
// failed, and nothing more for listening.
bool operator==(const VoiceHere::Event& a, const VoiceHere::Event& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case VoiceHere::Event::Kind::heard: return a.transcript == b.transcript;
        case VoiceHere::Event::Kind::ended:
        case VoiceHere::Event::Kind::failed: return a.problem == b.problem;
        case VoiceHere::Event::Kind::listening: return true;
    }
    return false;
}

std::shared_ptr<VoiceHere> VoiceHere::make(std::shared_ptr<VoiceCapture> capture,
                                           std::shared_ptr<VoiceRecogniser> recogniser) {
    std::shared_ptr<VoiceHere> here(new VoiceHere(std::move(capture), std::move(recogniser)));
    // The end handler holds the listener weakly, so the capture does not keep it alive, and an end
    // that arrives after destruction does nothing.
    here->capture_->onEnd = [weak = std::weak_ptr<VoiceHere>(here)](const VoiceProblem& problem) {
        if (auto live = weak.lock()) live->soundEnded(problem.kind());
    };
    return here;
}

VoiceHere::VoiceHere(std::shared_ptr<VoiceCapture> capture, std::shared_ptr<VoiceRecogniser> recogniser)
    : journal([](const std::string& name, const std::map<std::string, double>& measures, bool urgent) {
          Diagnostics::shared().note(name, measures, {}, urgent);
      }),
      log(&VoiceHere::systemLog),
      memory([]() -> std::optional<double> {
          if (auto reading = Diagnostics::memory()) return reading->footprint;
          return std::nullopt;
      }),
      capture_(std::move(capture)),
      recogniser_(std::move(recogniser)) {}

// Cancels every pending task and ends the live feed. Unlike stop, it neither bumps the round nor
// calls say.
VoiceHere::~VoiceHere() {
    opening_.cancel();
    waitingToOpen_.cancel();
    for (auto& limit : limits_) limit.cancel();
    for (auto& part : parts_) part.task.cancel();
    if (feed_) feed_->finish();
    // The capture's end handler holds this listener weakly: it goes quiet.
    capture_->stop();
}

void VoiceHere::systemLog(const std::string& step, long ms) {
    // The message alone: the process's syslog identity stays the host's.
    ::syslog(LOG_USER | LOG_NOTICE, "voice.here.%s.ms=%ld", step.c_str(), ms);
}

platform::Clock::Instant VoiceHere::now() const { return platform::MainQueue::shared().clock()->now(); }

// ---- the dictation ------------------------------------------------------------

void VoiceHere::start(const VoiceLanguage& language, Say say) {
    // stop bumps the round first, so everything left from the previous dictation is ignored. The
    // round is read only after that.
    stop();
    const int round = round_;
    say_ = std::move(say);
    startedAt_ = now();
    soundCame_ = false;
    wordsCame_ = false;
    note("start." + language.rawValue);
    language_ = language;
    // When collecting, only readiness is checked now, and recognition waits for the whole
    // recording. Otherwise the live feed is made before the capture opens, so feed_ exists when
    // the first buffer arrives.
    if (collects) {
        limits_.push_back(checkReady(language, round));
    } else {
        hear(language, round, std::nullopt);
    }
    open(round);
}

void VoiceHere::stop() {
    // Bumping round_ first makes every task, delayed action and transcript of the old dictation
    // return without effect, even those that resume after their cancel.
    ++round_;
    say_ = nullptr;
    opening_.cancel();
    waitingToOpen_.cancel();
    waitingToOpen_ = {};
    tries_ = 0;
    for (auto& limit : limits_) limit.cancel();
    limits_.clear();
    for (auto& part : parts_) part.task.cancel();
    parts_.clear();
    if (feed_) feed_->finish();
    feed_.reset();
    kept_.clear();
    isOpen_ = false;
    closed_ = false;
    ending_.reset();
    capture_->stop();
}

void VoiceHere::finish() {
    // Closing lets the recogniser finish what it already has. A dictation that is not yet open, or
    // is already closed, is left alone.
    if (isOpen_ && !closed_) close();
}

void VoiceHere::turn(const VoiceLanguage& to) {
    // Only an open, live dictation can switch. The old feed ends, so its part finishes with what
    // it heard, and a new part starts for the new language; its text is joined after the old.
    if (!isOpen_ || closed_ || collects) return;
    if (feed_) feed_->finish();
    feed_.reset();
    hear(to, round_, std::nullopt);
}

void VoiceHere::warm() { capture_->warm(); }

// ---- opening the capture --------------------------------------------------------

void VoiceHere::open(int round) {
    // Each attempt gets a number. Answers and timeouts from an older attempt are dropped by
    // comparing that number with tries_.
    const int attempt = ++tries_;
    opening_.cancel();
    waitingToOpen_.cancel();
    opening_ = opening(round, attempt);
    // If the capture has not opened within patience, this attempt counts as slow, and didNotOpen
    // either retries or fails.
    waitingToOpen_ = after(patience, round, [attempt](VoiceHere& here) {
        if (!here.isOpen_ && here.tries_ == attempt) here.didNotOpen("slow");
    });
}

MainTask VoiceHere::opening(int round, int attempt) {
    // The capture may take long to open, or never: a thread of our own waits
    // for it, so that giving the attempt up never waits for the capture.
    auto slot = std::make_shared<OpenSlot>();
    starting_.start([capture = capture_, slot](std::stop_token) {
        try {
            slot->give(capture->start(), nullptr);
        } catch (...) {
            slot->give(std::nullopt, std::current_exception());
        }
    });
    std::optional<VoiceAudioStream> stream;
    std::exception_ptr error;
    // Awaiters are named: g++ 12 destroys temporaries of a co_await
    // expression twice.
    auto answer = [slot](std::stop_token token) { return slot->wait(token); };
    auto waiting = MainTask::offMain(std::move(answer));
    try {
        stream.emplace(co_await waiting);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        couldNotOpen(error, round, attempt);
        co_return;
    }
    if (!opened(round, attempt)) co_return;
    // A buffer handed after the round changed makes hand return false, which leaves the loop
    // without calling soundOver.
    for (;;) {
        std::optional<VoiceAudio> buffer;
        try {
            buffer = co_await MainTask::next(*stream);
        } catch (...) {
            buffer.reset();  // a capture whose stream fails has ended
        }
        if (!buffer) break;
        if (!hand(*buffer, round)) co_return;
    }
    // The capture's stream has ended, on its own or by close. The live feed is finished, or the
    // kept recording is heard.
    soundOver(round);
}

void VoiceHere::couldNotOpen(std::exception_ptr error, int round, int attempt) {
    // Stale attempts, and failures that arrive once the capture is already open, are ignored.
    if (round != round_ || attempt != tries_ || isOpen_) return;
    try {
        std::rethrow_exception(error);
    } catch (const VoiceProblem& problem) {
        // Any VoiceProblem other than didNotOpen ends the dictation with that problem at once;
        // didNotOpen is retried.
        if (problem.kind() != P::didNotOpen) return fail(problem.kind());
        didNotOpen("broke");
    } catch (...) {
        // Any other failure to open is a microphone that broke: noted, and
        // tried again.
        didNotOpen("broke");
    }
}

void VoiceHere::didNotOpen(const std::string& reason) {
    if (isOpen_) return;
    // tries_ is the number of the attempt that failed. With retries at 2, attempts 1 and 2 are
    // retried, and the failure of attempt 3 gives 3 > 2, so the dictation fails.
    if (tries_ > retries) return fail(P::didNotOpen);
    note("retry." + reason + "." + std::to_string(tries_), true);
    capture_->stop();
    open(round_);
}

bool VoiceHere::opened(int round, int attempt) {
    if (round != round_ || attempt != tries_) return false;
    waitingToOpen_.cancel();
    isOpen_ = true;
    note("open");
    if (attempt > 1) note("retry.worked");
    // Once open, the dictation closes itself after stretchLimit and ends as tooLong.
    limits_.push_back(after(stretchLimit, round, [](VoiceHere& here) {
        here.ending_ = P::tooLong;
        here.close();
    }));
    if (say_) say_(Event::listening());
    return true;
}

// ---- audio ------------------------------------------------------------------------

bool VoiceHere::hand(const VoiceAudio& audio, int round) {
    if (round != round_) return false;
    if (!soundCame_) {
        soundCame_ = true;
        note("sound");
    }
    if (onSound) onSound(audio.loudness());
    if (round != round_) return false;  // the level's listener ended the dictation
    // Collecting keeps every buffer for one recognition at the end. Otherwise buffers go to the
    // live feed, and are dropped when there is none.
    if (collects) {
        kept_.push_back(audio);
    } else if (feed_) {
        feed_->yield(audio);
    }
    return true;
}

void VoiceHere::soundOver(int round) {
    if (round != round_) return;
    // In collecting mode, the end of the sound starts recognition of the whole recording.
    if (collects) return hearAll(round);
    if (feed_) feed_->finish();
    feed_.reset();
}

// ---- recognition ------------------------------------------------------------------

void VoiceHere::hear(const VoiceLanguage& language, int round, std::optional<std::vector<VoiceAudio>> recording) {
    std::optional<VoiceAudioStream> live;
    // A recording is recognised as given. Without one, a new stream is made, and its continuation
    // replaces feed_.
    if (!recording) {
        auto [stream, continuation] = platform::makeStream<VoiceAudio>();
        live.emplace(std::move(stream));
        feed_ = continuation;
    }
    // The index is the part's slot in parts_, which only grows within a round. It stays valid
    // until stop clears the list.
    const std::size_t index = parts_.size();
    parts_.push_back(Part{});
    parts_.back().task = hearing(language, round, std::move(live), recording ? std::move(*recording) : std::vector<VoiceAudio>{},
                                 index);
}

MainTask VoiceHere::hearing(VoiceLanguage language, int round, std::optional<VoiceAudioStream> live,
                            std::vector<VoiceAudio> recording, std::size_t index) {
    auto recogniser = recogniser_;
    auto ask = [recogniser, language](std::stop_token token) { return recogniser->readiness(language, token); };
    auto asking = MainTask::offMain(std::move(ask));
    const auto readiness = co_await asking;
    note(std::string(readinessName(readiness)));
    std::optional<P> problem;
    if (readiness != VoiceReadiness::ready) {
        problem = problemOf(readiness);
    } else {
        auto transcripts = live ? recogniser->transcribe(std::move(*live), language)
                                : recogniser->transcribe(std::move(recording), language);
        try {
            for (;;) {
                auto transcript = co_await MainTask::next(transcripts);
                // A stale round returns before touching parts_, which stop has cleared.
                if (round != round_) co_return;
                if (!transcript) break;
                heard(*transcript, index);
            }
        } catch (const VoiceProblem& broken) {
            problem = broken.kind();
        } catch (...) {
            problem = P::failed;
        }
        if (!problem) {
            if (round != round_) co_return;
            // A recognition that ends without a final transcript has its last text made final, so
            // allFinal can hold and the dictation can end.
            if (!parts_[index].heard.isFinal) {
                const std::string text = parts_[index].heard.text;
                heard(VoiceTranscript(text, true, text), index);
            }
            co_return;
        }
    }
    if (round != round_) co_return;
    broke(*problem);
}

MainTask VoiceHere::checkReady(VoiceLanguage language, int round) {
    auto recogniser = recogniser_;
    auto ask = [recogniser, language](std::stop_token token) { return recogniser->readiness(language, token); };
    auto asking = MainTask::offMain(std::move(ask));
    const auto readiness = co_await asking;
    if (round != round_) co_return;
    note(std::string(readinessName(readiness)));
    // In collecting mode, a language that is not ready fails the dictation while audio is still
    // being kept.
    if (readiness != VoiceReadiness::ready) fail(problemOf(readiness));
}

void VoiceHere::hearAll(int round) {
    auto recording = std::exchange(kept_, {});
    double seconds = 0;
    for (const auto& audio : recording) seconds += audio.seconds();
    // Only whole seconds are noted: 2.9 s of audio notes "recorded.2s", and a sum that is not
    // finite notes 0s.
    const double whole = std::isfinite(seconds) ? std::trunc(seconds) : 0;
    note("recorded." + std::to_string(static_cast<long long>(whole)) + "s");
    hear(language_, round, std::move(recording));
}

void VoiceHere::heard(const VoiceTranscript& transcript, std::size_t index) {
    // An index outside parts_ is ignored.
    if (index >= parts_.size()) return;
    parts_[index].heard = transcript;
    if (!wordsCame_ && !transcript.text.empty()) {
        wordsCame_ = true;
        note("words");
    }
    // While any part is still open, the caller gets the joined text marked as not final, with
    // settled() as the part of it that will not change.
    if (!allFinal()) {
        if (say_) say_(Event::heard(VoiceTranscript(text(), false, settled())));
        return;
    }
    // The recognition finished while the microphone was still open.
    if (!closed_ && !ending_) ending_ = P::failed;
    end();
}

// ---- closing, ending, failing -------------------------------------------------------

void VoiceHere::close() {
    closed_ = true;
    capture_->stop();
    // In collecting mode, the ending waits for the recording's recognition, which soundOver starts
    // once the stopped capture's stream ends.
    if (collects) return;
    // In live mode, the dictation ends here only if every part is final; otherwise the last final
    // transcript ends it through heard.
    if (allFinal()) end();
}

void VoiceHere::soundEnded(VoiceProblem::Case problem) {
    // An end from the capture counts only while the dictation is open and not yet closed. The
    // capture's problem becomes the ending.
    if (!isOpen_ || closed_) return;
    ending_ = problem;
    close();
}

void VoiceHere::end() {
    // say_ is taken before stop clears it. The reports go out after stop, so the listener is
    // already reset when the caller receives them.
    auto say = std::exchange(say_, nullptr);
    const std::string all = text();
    const auto ending = ending_;
    if (!ending) {
        note("ended.settled");
        stop();
        if (say) say(Event::heard(VoiceTranscript(all, true, all)));
        return;
    }
    note("ended." + std::string(rawValue(*ending)));
    stop();
    if (say) {
        // With an ending, the text goes out marked as not final, followed by the ending itself,
        // such as tooLong after stretchLimit.
        say(Event::heard(VoiceTranscript(all, false, all)));
        say(Event::ended(*ending));
    }
}

void VoiceHere::fail(VoiceProblem::Case problem) {
    auto say = std::exchange(say_, nullptr);
    note("failed." + std::string(rawValue(problem)) + ".open." + (isOpen_ ? "true" : "false"), true);
    stop();
    if (say) say(Event::failed(problem));
}

void VoiceHere::broke(VoiceProblem::Case problem) {
    // With nothing heard, a break is a failure. Otherwise the heard text is kept: every part is
    // made final and the dictation ends. The problem becomes the ending only while the microphone
    // is still open.
    if (text().empty()) return fail(problem);
    for (auto& part : parts_) {
        if (!part.heard.isFinal) part.heard = VoiceTranscript(part.heard.text, true, part.heard.text);
    }
    if (!closed_) ending_ = problem;
    end();
}

// ---- helpers -----------------------------------------------------------------------

MainTask VoiceHere::after(platform::Clock::Duration wait, int round, std::function<void(VoiceHere&)> action) {
    co_await MainTask::sleep(wait);
    // A round that changed during the wait skips the action, and stop also cancels the task.
    if (round != round_) co_return;
    action(*this);
}

void VoiceHere::note(const std::string& step, bool urgent) {
    long ms = -1;
    // ms is the time since start, or -1 for a step noted before any start.
    if (startedAt_) ms = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(now() - *startedAt_).count());
    if (log) log(step, ms);
    std::map<std::string, double> measures{{"ms", static_cast<double>(ms)}};
    if (memory) {
        if (auto mb = memory()) measures["mb"] = *mb;
    }
    if (journal) journal("voice.here." + step, measures, urgent);
}

std::string VoiceHere::text() const {
    std::vector<std::string> pieces;
    pieces.reserve(parts_.size());
    for (const auto& part : parts_) pieces.push_back(part.heard.text);
    return join(pieces);
}

std::string VoiceHere::settled() const {
    std::vector<std::string> pieces;
    // Final parts count whole. The first open part adds only its settled text, and no part after
    // it counts.
    for (const auto& part : parts_) {
        if (part.heard.isFinal) {
            pieces.push_back(part.heard.text);
        } else {
            pieces.push_back(part.heard.settled);
            break;
        }
    }
    return join(pieces);
}

bool VoiceHere::allFinal() const {
    for (const auto& part : parts_)
        if (!part.heard.isFinal) return false;
    return true;
}

std::string VoiceHere::join(const std::vector<std::string>& pieces) {
    std::string joined;
    for (const auto& piece : pieces) {
        if (joined.empty()) {
            joined = piece;
        } else if (!piece.empty()) {
            // Each non-empty piece after the first is added with VoiceText::joining, which is
            // given the text so far. An empty leading piece is replaced by the next one.
            joined += VoiceText::joining(piece, joined);
        }
    }
    return joined;
}

VoiceProblem VoiceHere::problem(std::string_view page) {
    // Matches substrings in order: "NotAllowed", then "NotReadable", and anything else becomes
    // didNotOpen, which couldNotOpen retries.
    if (page.find("NotAllowed") != std::string_view::npos) return VoiceProblem(P::noMicrophoneHere);
    if (page.find("NotReadable") != std::string_view::npos) return VoiceProblem(P::interrupted);
    return VoiceProblem(P::didNotOpen);
}

}  // namespace velmoran

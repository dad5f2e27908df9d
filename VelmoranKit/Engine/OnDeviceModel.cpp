#include "VelmoranKit/Engine/OnDeviceModel.hpp"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>

#include "Platform/Runtime/Cancelled.hpp"
#include "Platform/Runtime/Stream.hpp"
#include "Platform/Runtime/TaskGroup.hpp"

namespace velmoran {

using platform::Clock;
using platform::GenerationError;
using platform::LanguageModelError;

namespace {

// The one warm session of the process, and when it was made.
class Warm {
public:
    void start(platform::LanguageModel& system, const std::shared_ptr<Clock>& clock) {
        std::shared_ptr<platform::LanguageModelSession> made;
        {
            std::lock_guard guard(lock_);
            const auto now = clock->now();
            // An instant of another clock says nothing about this one.
            if (at_ && clock_ == clock && now - *at_ < OnDeviceModel::warmGap) return;
            made = system.session(OnDeviceModel::rewriting(), std::nullopt);
            session_ = made;
            at_ = now;
            clock_ = clock;
        }
        // Outside the lock: prewarms on other threads never wait on this one.
        made->prewarm(std::nullopt);
    }

    void drop() {
        std::shared_ptr<platform::LanguageModelSession> dropped;
        {
            std::lock_guard guard(lock_);
            dropped = std::move(session_);
            at_.reset();
            clock_.reset();
        }
    }

private:
    std::mutex lock_;
    std::shared_ptr<platform::LanguageModelSession> session_;
    std::optional<Clock::Instant> at_;
    std::shared_ptr<Clock> clock_;
};

Warm& warm() {
    static Warm shared;
    return shared;
}

// One race between a body, a timer and the caller's cancellation. The first
// outcome wins through `done`; the others find it set and go nowhere. The
// body's task holds the race, so a body that finishes late still has a race
// to report to; the timer holds it weakly, since a timer that never fires
// must not keep it.
class Race {
public:
    using Outcome = std::variant<std::string, std::exception_ptr>;

    void end(Outcome outcome) {
        bool expected = false;
        if (!done_.compare_exchange_strong(expected, true)) return;
        platform::Task body;
        std::shared_ptr<Clock::Timer> timer;
        {
            std::lock_guard guard(lock_);
            body = std::exchange(body_, {});
            timer = std::move(timer_);
        }
        // Both are stopped before the caller resumes, so a caller that has
        // its outcome finds no timer of this race still pending.
        body.cancel();
        if (timer) timer->cancel();
        {
            std::lock_guard guard(lock_);
            outcome_ = std::move(outcome);
        }
        decided_.notify_all();
    }

    bool isDone() const { return done_.load(); }

    // Registers the body's task; cancels it at once when the race is over.
    void hold(platform::Task task) {
        {
            std::lock_guard guard(lock_);
            if (!done_.load()) {
                body_ = std::move(task);
                return;
            }
        }
        task.cancel();
    }

    void hold(std::shared_ptr<Clock::Timer> timer) {
        {
            std::lock_guard guard(lock_);
            if (!done_.load()) {
                timer_ = std::move(timer);
                return;
            }
        }
        if (timer) timer->cancel();
    }

    Outcome wait() {
        std::unique_lock guard(lock_);
        decided_.wait(guard, [&] { return outcome_.has_value(); });
        return std::move(*outcome_);
    }

private:
    std::atomic<bool> done_{false};
    std::mutex lock_;
    std::condition_variable decided_;
    std::optional<Outcome> outcome_;
    platform::Task body_;
    std::shared_ptr<Clock::Timer> timer_;
};

// Hands the body's text to the caller's partial callback until the caller
// returns. Closing waits for a call in progress, so once write() has
// returned, a body that runs on can no longer reach the callback (which may
// refer to things of the caller that are gone by then).
class Gate {
public:
    explicit Gate(const TextModel::Partial* partial) : partial_(partial) {}

    void pass(const std::string& text) {
        std::lock_guard guard(lock_);
        if (partial_ && *partial_) (*partial_)(text);
    }

    void close() {
        std::lock_guard guard(lock_);
        partial_ = nullptr;
    }

private:
    std::mutex lock_;
    const TextModel::Partial* partial_;
};

}  // namespace

OnDeviceModel::OnDeviceModel(std::shared_ptr<Clock> clock, std::shared_ptr<platform::LanguageModel> system)
    : clock_(clock ? std::move(clock) : Clock::system()), system_(std::move(system)) {}

std::shared_ptr<platform::LanguageModel> OnDeviceModel::system() const {
    return system_ ? system_ : platform::LanguageModel::current();
}

const platform::SystemLanguageModel& OnDeviceModel::rewriting() {
    static const platform::SystemLanguageModel model{
        platform::SystemLanguageModel::UseCase::general,
        platform::SystemLanguageModel::Guardrails::permissiveContentTransformations};
    return model;
}

EngineAvailability OnDeviceModel::availability(platform::ModelAvailability availability) {
    switch (availability) {
        case platform::ModelAvailability::available:
            return EngineAvailability::available();
        case platform::ModelAvailability::deviceNotEligible:
            return EngineAvailability::deviceNotEligible();
        case platform::ModelAvailability::appleIntelligenceNotEnabled:
            return EngineAvailability::appleIntelligenceOff();
        case platform::ModelAvailability::modelNotReady:
            return EngineAvailability::modelNotReady();
        case platform::ModelAvailability::unavailable:
            break;
    }
    return EngineAvailability::unavailable("Apple's model isn't available.");
}

EngineAvailability OnDeviceModel::availability() const { return availability(system()->availability()); }

bool OnDeviceModel::writes(std::string_view language) const { return system()->supportsLocale(language); }

void OnDeviceModel::prewarm() {
    auto model = system();
    if (availability(model->availability()) != EngineAvailability::available()) return;
    warm().start(*model, clock_);
}

void OnDeviceModel::letGo() { warm().drop(); }

platform::Transcript OnDeviceModel::transcript(const Writing& writing) {
    using namespace platform;
    const auto segment = [](const std::string& content) {
        return std::vector<TranscriptSegment>{TranscriptSegment{newEntryID(), content}};
    };
    Transcript transcript;
    transcript.entries.reserve(1 + 2 * writing.examples.size());
    transcript.entries.emplace_back(TranscriptInstructions{newEntryID(), segment(writing.instructions), {}});
    for (const auto& turn : writing.examples) {
        transcript.entries.emplace_back(TranscriptPrompt{newEntryID(), segment(turn.ask), GenerationOptions{}, {}});
        transcript.entries.emplace_back(TranscriptResponse{newEntryID(), {}, segment(turn.answer)});
    }
    return transcript;
}

platform::GenerationOptions OnDeviceModel::options(const Writing& writing) {
    platform::GenerationOptions options;
    options.temperature = writing.freer ? 0.7 : writing.retry ? 0.6 : 0.2;
    options.maximumResponseTokens = writing.limit > leastTokens ? writing.limit : leastTokens;
    return options;
}

std::string OnDeviceModel::write(const Writing& writing, const Partial& partial, std::stop_token token) {
    platform::checkCancelled(token);
    const auto& model = writing.ownWords ? rewriting() : platform::SystemLanguageModel{};
    std::shared_ptr<platform::LanguageModelSession> session = system()->session(model, transcript(writing));

    auto gate = std::make_shared<Gate>(&partial);
    struct Closing {
        std::shared_ptr<Gate> gate;
        ~Closing() { gate->close(); }
    } closing{gate};

    // The body owns what it touches: the session, the gate, its own copies.
    Body body = [session, gate, ask = writing.ask, options = options(writing)](std::stop_token stop) {
        platform::Stream<platform::ResponseSnapshot> response = session->streamResponse(ask, options);
        // Reading stops when the race is decided; cancelling the response
        // also stops the model generating it.
        std::stop_callback stopReading(stop, [&response] { response.cancel(); });
        std::string last;
        while (auto snapshot = response.next()) {
            gate->pass(snapshot->content);
            last = std::move(snapshot->content);
        }
        platform::checkCancelled(stop);
        return last;
    };

    try {
        return within(writeLimit, std::move(body), token, clock_);
    } catch (...) {
        std::rethrow_exception(plain(std::current_exception()));
    }
}

std::string OnDeviceModel::within(Duration limit, Body body, std::stop_token caller, std::shared_ptr<Clock> clock) {
    if (!clock) clock = Clock::system();
    auto race = std::make_shared<Race>();
    std::stop_callback cancelled(caller, [race] { race->end(std::make_exception_ptr(platform::Cancelled{})); });

    // A caller cancelled already needs neither the body nor the timer.
    if (!race->isDone()) {
        // The races' own group: a body that loses its race is cancelled and
        // finishes in its own time, still owned (and waited for at exit).
        static platform::TaskGroup races;
        race->hold(races.start([race, body = std::move(body)](std::stop_token stop) {
            try {
                std::string text = body(stop);
                race->end(std::move(text));
            } catch (...) {
                // The race's caller hears of it (when the body won).
                race->end(std::current_exception());
            }
        }));
        std::weak_ptr<Race> weak = race;
        race->hold(clock->schedule(Clock::later(clock->now(), limit), [weak] {
            if (auto r = weak.lock()) r->end(std::make_exception_ptr(EngineError::failed(std::string(tookTooLong))));
        }));
    }

    auto outcome = race->wait();
    if (auto* error = std::get_if<std::exception_ptr>(&outcome)) std::rethrow_exception(*error);
    return std::get<std::string>(std::move(outcome));
}

std::exception_ptr OnDeviceModel::plain(std::exception_ptr error) {
    if (!error) return std::make_exception_ptr(EngineError::failed(std::string(didNotFinish)));
    const auto failed = [](std::string_view sentence) {
        return std::make_exception_ptr(EngineError::failed(std::string(sentence)));
    };
    const auto refused = [](std::string_view sentence) {
        return std::make_exception_ptr(EngineError::refused(std::string(sentence)));
    };
    constexpr std::string_view tooMuch = "That's too long to work on at once.";
    constexpr std::string_view busy = "Apple's model is busy. Try again in a moment.";
    constexpr std::string_view wontWrite = "Apple's model won't write this one.";
    constexpr std::string_view language = "Apple's on-device model doesn't know this language.";
    try {
        std::rethrow_exception(error);
    } catch (const EngineError&) {
        return error;
    } catch (const platform::Cancelled&) {
        return error;
    } catch (const LanguageModelError& e) {
        switch (e.kind()) {
            case LanguageModelError::Case::contextSizeExceeded:
                return failed(tooMuch);
            case LanguageModelError::Case::rateLimited:
                return failed(busy);
            case LanguageModelError::Case::guardrailViolation:
            case LanguageModelError::Case::refusal:
                return refused(wontWrite);
            case LanguageModelError::Case::unsupportedLanguageOrLocale:
                return failed(language);
            default:
                return failed(didNotFinish);
        }
    } catch (const GenerationError& e) {
        switch (e.kind()) {
            case GenerationError::Case::exceededContextWindowSize:
                return failed(tooMuch);
            case GenerationError::Case::guardrailViolation:
            case GenerationError::Case::refusal:
                return refused(wontWrite);
            case GenerationError::Case::unsupportedLanguageOrLocale:
                return failed(language);
            case GenerationError::Case::rateLimited:
            case GenerationError::Case::concurrentRequests:
                return failed(busy);
            default:
                return failed(didNotFinish);
        }
    } catch (...) {
        return failed(didNotFinish);
    }
}

}  // namespace velmoran

/*
 * A translator whose script and counters all live in one State, shared by the translator and every
 * Session it makes and guarded by a single mutex. Script changes therefore reach sessions that are
 * already running. session() fixes at creation whether its pair was installed. translate() records
 * the text, counts itself as running, waits out the delay on the clock, which the caller's token
 * or cancel() can end, and then answers from the installed pair under the lock.
 */
#include "Platform/Simulation/ScriptedTranslator.hpp"

#include <algorithm>
#include <mutex>
#include <utility>

#include "Platform/Runtime/Cancelled.hpp"

namespace velmoran::platform {

namespace {

using Pair = std::pair<std::string, std::string>;

}  // namespace

struct ScriptedTranslator::State {
    std::shared_ptr<Clock> clock;
    mutable std::mutex lock;
    bool offered = true;
    std::map<Pair, std::map<std::string, std::string>> installed;
    // Pairs that can be downloaded; duplicates are allowed, since status() only asks whether a
    // pair is present.
    std::vector<Pair> downloadable;
    Clock::Duration delay{0};
    std::exception_ptr error;
    int statusAsks = 0;
    int sessionsMade = 0;
    std::vector<std::string> asked;
    int cancels = 0;
    // Raised on entry to translate() and lowered by its Running guard on every way out.
    int running = 0;
};

class ScriptedTranslator::Session : public TranslationSession {
public:
    Session(std::shared_ptr<State> state, Pair pair, bool downloads)
        : state_(std::move(state)), pair_(std::move(pair)), downloads_(downloads) {}

    bool canRequestDownloads() const override { return downloads_; }

    std::string translate(std::string_view text, std::stop_token token) override {
        Clock::Duration delay{};
        std::shared_ptr<Clock> clock;
        {
            std::lock_guard guard(state_->lock);
            state_->asked.emplace_back(text);
            ++state_->running;
            delay = state_->delay;
            clock = state_->clock;
        }
        // The destructor runs on every exit, whether a return or any of the throws below, so
        // running() falls back.
        struct Running {
            State& state;
            ~Running() {
                std::lock_guard guard(state.lock);
                --state.running;
            }
        } running{*state_};

        // Either the caller's token or cancel() ends the wait.
        std::stop_callback forward(token, [this] { stop_.request_stop(); });
        // stop_ is never reset, so once cancel() has been called, every later translate() on this
        // session throws Cancelled at once.
        if (stop_.stop_requested()) throw Cancelled{};
        // A false return from sleep is treated as a stop. With Duration::max() this waits until
        // the caller's token or cancel() ends it.
        if (delay > Clock::Duration::zero() && !clock->sleep(delay, stop_.get_token())) throw Cancelled{};
        // Checked again, so a stop that lands just as the sleep returns, or during a zero delay,
        // still cancels.
        if (stop_.stop_requested()) throw Cancelled{};

        std::lock_guard guard(state_->lock);
        // A scripted error wins over every answer and is thrown only after the delay.
        if (state_->error) std::rethrow_exception(state_->error);
        const auto pair = state_->installed.find(pair_);
        // downloads_ was fixed when the session was made, so a session made before install() keeps
        // throwing notInstalled. The answers themselves are read live, so a later install()
        // replaces them for existing sessions.
        if (downloads_ || pair == state_->installed.end()) throw TranslationError(TranslationError::Case::notInstalled);
        const auto answer = pair->second.find(std::string(text));
        // Source texts must match a scripted answer exactly.
        if (answer == pair->second.end()) throw TranslationError(TranslationError::Case::failed);
        return answer->second;
    }

    void cancel() override {
        {
            std::lock_guard guard(state_->lock);
            // Every call is counted, repeated ones included.
            ++state_->cancels;
        }
        stop_.request_stop();
    }

private:
    std::shared_ptr<State> state_;
    Pair pair_;
    bool downloads_;
    std::stop_source stop_;
};

ScriptedTranslator::ScriptedTranslator(std::shared_ptr<Clock> clock) : state_(std::make_shared<State>()) {
    // A null clock falls back to the system clock.
    state_->clock = clock ? std::move(clock) : Clock::system();
}

void ScriptedTranslator::setOffered(bool offered) {
    std::lock_guard guard(state_->lock);
    state_->offered = offered;
}

void ScriptedTranslator::install(std::string from, std::string to, std::map<std::string, std::string> answers) {
    std::lock_guard guard(state_->lock);
    state_->installed[{std::move(from), std::move(to)}] = std::move(answers);
}

void ScriptedTranslator::offerDownload(std::string from, std::string to) {
    std::lock_guard guard(state_->lock);
    state_->downloadable.emplace_back(std::move(from), std::move(to));
}

void ScriptedTranslator::setDelay(Clock::Duration delay) {
    std::lock_guard guard(state_->lock);
    state_->delay = delay;
}

void ScriptedTranslator::setError(std::exception_ptr error) {
    std::lock_guard guard(state_->lock);
    state_->error = std::move(error);
}

int ScriptedTranslator::statusAsks() const {
    std::lock_guard guard(state_->lock);
    return state_->statusAsks;
}

int ScriptedTranslator::sessionsMade() const {
    std::lock_guard guard(state_->lock);
    return state_->sessionsMade;
}

std::vector<std::string> ScriptedTranslator::asked() const {
    std::lock_guard guard(state_->lock);
    return state_->asked;
}

int ScriptedTranslator::cancels() const {
    std::lock_guard guard(state_->lock);
    return state_->cancels;
}

int ScriptedTranslator::running() const {
    std::lock_guard guard(state_->lock);
    return state_->running;
}

bool ScriptedTranslator::offered() const {
    std::lock_guard guard(state_->lock);
    return state_->offered;
}

TranslationStatus ScriptedTranslator::status(std::string_view from, std::string_view to) {
    std::lock_guard guard(state_->lock);
    ++state_->statusAsks;
    const Pair pair{std::string(from), std::string(to)};
    // Installed is checked first, so a pair both installed and offered for download reports
    // installed.
    if (state_->installed.count(pair) != 0) return TranslationStatus::installed;
    for (const Pair& p : state_->downloadable) {
        if (p == pair) return TranslationStatus::supported;
    }
    return TranslationStatus::unsupported;
}

std::shared_ptr<TranslationSession> ScriptedTranslator::session(std::string_view from, std::string_view to) {
    Pair pair{std::string(from), std::string(to)};
    bool downloads = false;
    {
        std::lock_guard guard(state_->lock);
        ++state_->sessionsMade;
        // Any pair not installed at this moment gets a downloading session, whether or not it was
        // offered for download.
        downloads = state_->installed.count(pair) == 0;
    }
    return std::make_shared<Session>(state_, std::move(pair), downloads);
}

}  // namespace velmoran::platform

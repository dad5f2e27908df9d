#include "Platform/Runtime/Clock.hpp"

#include "Platform/Runtime/Failure.hpp"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <stop_token>
#include <thread>
#include <utility>

namespace velmoran::platform {

namespace {

// Timers and sleepers share one ordering: deadline first, then the order in
// which they were scheduled.
using Key = std::pair<Clock::Instant, std::uint64_t>;

// The pending timers of one clock, guarded by the owner's mutex. A timer is
// erased when it fires or is cancelled, so a cancelled timer's captures are
// released at once and it can never fire.
struct TimerTable {
    std::map<Key, std::function<void()>> pending;
    std::uint64_t nextSeq = 0;
};

// The handle given out by schedule(): it only knows where its entry lives.
// A weak reference, so a handle kept after the clock is gone stays harmless.
template <class State>
class TimerHandle final : public Clock::Timer {
public:
    TimerHandle(std::weak_ptr<State> state, Key key) : state_(std::move(state)), key_(key) {}
    void cancel() override {
        auto state = state_.lock();
        if (!state) return;
        std::function<void()> dropped;
        {
            std::lock_guard lock(state->mutex);
            auto it = state->timers.pending.find(key_);
            if (it == state->timers.pending.end()) return;
            dropped = std::move(it->second);
            state->timers.pending.erase(it);
            state->timerChanged();
        }
        // `dropped` dies here, outside the lock: its captures may run code.
    }

private:
    std::weak_ptr<State> state_;
    Key key_;
};

// ---- the system clock ------------------------------------------------------

struct SystemState {
    std::mutex mutex;
    std::condition_variable_any wake;  // the timer thread's
    TimerTable timers;
    bool threadStarted = false;

    void timerChanged() { wake.notify_one(); }
};

// The one timer thread: sleeps until the earliest deadline, fires it outside
// the lock, repeats. Started on the first schedule() and owned by the clock,
// which stops and joins it when it goes (the shared system clock lives as long
// as the process).
void serveTimers(std::stop_token stop, std::shared_ptr<SystemState> state) {
    std::unique_lock lock(state->mutex);
    while (!stop.stop_requested()) {
        if (state->timers.pending.empty()) {
            state->wake.wait(lock, stop, [&] { return !state->timers.pending.empty(); });
            continue;
        }
        auto first = state->timers.pending.begin();
        const Key key = first->first;
        const Clock::Instant deadline = key.first;
        if (std::chrono::steady_clock::now() < deadline) {
            // Woken early when the earliest timer changes: one arrived before
            // it, or it was cancelled.
            state->wake.wait_until(lock, stop, deadline, [&] {
                return state->timers.pending.empty() || state->timers.pending.begin()->first != key;
            });
            continue;
        }
        auto fn = std::move(first->second);
        state->timers.pending.erase(first);
        lock.unlock();
        try {
            fn();
        } catch (...) {
            // The other timers keep running; the error goes to the observer.
            reportFailure(Failure{Failure::Kind::threw, std::current_exception(), std::source_location::current()});
        }
        fn = nullptr;
        lock.lock();
    }
}

class SystemClock final : public Clock {
public:
    SystemClock() : state_(std::make_shared<SystemState>()) {}

    Instant now() const override {
        return std::chrono::time_point_cast<Duration>(std::chrono::steady_clock::now());
    }

    bool sleep(Duration d, std::stop_token token) override {
        if (token.stop_requested()) return false;
        if (d <= Duration::zero()) return true;
        std::mutex mutex;
        std::condition_variable_any cv;
        std::unique_lock lock(mutex);
        // Nothing notifies cv but the token: the wait ends at the deadline or on stop.
        cv.wait_until(lock, token, later(now(), d), [] { return false; });
        return !token.stop_requested();
    }

    std::shared_ptr<Timer> schedule(Instant deadline, std::function<void()> fn) override {
        Key key;
        bool startThread = false;
        {
            std::lock_guard lock(state_->mutex);
            key = Key{deadline, state_->timers.nextSeq++};
            state_->timers.pending.emplace(key, std::move(fn));
            startThread = !std::exchange(state_->threadStarted, true);
        }
        if (startThread) timers_ = std::jthread(serveTimers, state_);
        state_->wake.notify_one();
        return std::make_shared<TimerHandle<SystemState>>(state_, key);
    }

private:
    std::shared_ptr<SystemState> state_;
    std::jthread timers_;  // last member: stopped and joined first
};

}  // namespace

std::shared_ptr<Clock> Clock::system() {
    // Never destroyed: a task its group left behind past the group's limit
    // may still schedule or sleep while the process exits, and the timer
    // thread must not outlive its state.
    static auto* clock = new std::shared_ptr<Clock>(std::make_shared<SystemClock>());
    return *clock;
}

// ---- the manual clock ------------------------------------------------------

struct ManualClock::State {
    struct Sleeper {
        bool woken = false;
    };

    mutable std::mutex mutex;
    std::condition_variable_any sleeperWoken;  // sleepers wait on this
    std::condition_variable sleepersChanged;   // waitForSleepers waits on this
    Instant now{};
    TimerTable timers;
    std::map<Key, Sleeper*> sleepers;

    void timerChanged() {}
};

ManualClock::ManualClock() : state_(std::make_shared<State>()) {}

ManualClock::~ManualClock() {
    std::map<Key, std::function<void()>> dropped;
    {
        std::lock_guard lock(state_->mutex);
        dropped.swap(state_->timers.pending);
    }
}

Clock::Instant ManualClock::now() const {
    std::lock_guard lock(state_->mutex);
    return state_->now;
}

bool ManualClock::sleep(Duration d, std::stop_token token) {
    auto state = state_;  // the clock may be released while we sleep
    std::unique_lock lock(state->mutex);
    if (token.stop_requested()) return false;
    if (d <= Duration::zero()) return true;
    State::Sleeper me;
    Key key{later(state->now, d), state->timers.nextSeq++};
    state->sleepers.emplace(key, &me);
    state->sleepersChanged.notify_all();
    state->sleeperWoken.wait(lock, token, [&] { return me.woken; });
    if (!me.woken) {
        state->sleepers.erase(key);
        state->sleepersChanged.notify_all();
    }
    return me.woken;
}

std::shared_ptr<Clock::Timer> ManualClock::schedule(Instant deadline, std::function<void()> fn) {
    std::lock_guard lock(state_->mutex);
    Key key{deadline, state_->timers.nextSeq++};
    state_->timers.pending.emplace(key, std::move(fn));
    return std::make_shared<TimerHandle<State>>(state_, key);
}

void ManualClock::advance(Duration d) {
    auto state = state_;
    Instant target;
    {
        std::lock_guard lock(state->mutex);
        target = later(state->now, d);
    }
    // One due item per step, taken under the lock and served outside it, so
    // a timer may schedule further timers (which fire here too when due
    // before `target`) or advance nothing twice.
    for (;;) {
        std::function<void()> fn;
        {
            std::unique_lock lock(state->mutex);
            auto timer = state->timers.pending.begin();
            auto sleeper = state->sleepers.begin();
            bool timerDue = timer != state->timers.pending.end() && timer->first.first <= target;
            bool sleeperDue = sleeper != state->sleepers.end() && sleeper->first.first <= target;
            if (!timerDue && !sleeperDue) {
                if (state->now < target) state->now = target;
                return;
            }
            if (timerDue && (!sleeperDue || timer->first < sleeper->first)) {
                if (state->now < timer->first.first) state->now = timer->first.first;
                fn = std::move(timer->second);
                state->timers.pending.erase(timer);
            } else {
                if (state->now < sleeper->first.first) state->now = sleeper->first.first;
                sleeper->second->woken = true;
                state->sleepers.erase(sleeper);
                state->sleepersChanged.notify_all();
                state->sleeperWoken.notify_all();
                continue;
            }
        }
        fn();
    }
}

int ManualClock::sleepers() const {
    std::lock_guard lock(state_->mutex);
    return static_cast<int>(state_->sleepers.size());
}

bool ManualClock::waitForSleepers(int n, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(state_->mutex);
    return state_->sleepersChanged.wait_for(
        lock, timeout, [&] { return static_cast<int>(state_->sleepers.size()) >= n; });
}

int ManualClock::timers() const {
    std::lock_guard lock(state_->mutex);
    return static_cast<int>(state_->timers.pending.size());
}

}  // namespace velmoran::platform

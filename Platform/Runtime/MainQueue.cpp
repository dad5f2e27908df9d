#include "Platform/Runtime/MainQueue.hpp"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace velmoran::platform {

struct MainQueue::State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> work;
    bool stopRequested = false;
    std::shared_ptr<Clock> clock = Clock::system();
    std::atomic<std::thread::id> serving{};

    void post(std::function<void()> fn) {
        {
            std::lock_guard lock(mutex);
            work.push_back(std::move(fn));
        }
        wake.notify_all();
    }

    // Takes the next piece of work; the caller holds the lock.
    std::function<void()> pop() {
        auto fn = std::move(work.front());
        work.pop_front();
        return fn;
    }

    // Runs one piece of work with no lock held. Work that throws has no one
    // to report to; dropping the error keeps the queue alive for the rest.
    static void perform(std::function<void()>& fn) {
        try {
            fn();
        } catch (...) {
        }
        fn = nullptr;  // captures die before the next piece runs
    }
};

namespace {

// Marks the calling thread as the one serving the queue for a scope; nested
// serving (drain() inside work) restores the outer server afterwards.
class Serving {
public:
    explicit Serving(std::atomic<std::thread::id>& slot)
        : slot_(slot), previous_(slot.exchange(std::this_thread::get_id())) {}
    ~Serving() { slot_.store(previous_); }
    Serving(const Serving&) = delete;
    Serving& operator=(const Serving&) = delete;

private:
    std::atomic<std::thread::id>& slot_;
    std::thread::id previous_;
};

class DelayedWork final : public WorkItem {
public:
    explicit DelayedWork(std::function<void()> fn) : fn_(std::move(fn)) {}

    void cancel() override {
        cancelled_.store(true);
        std::shared_ptr<Clock::Timer> timer;
        {
            std::lock_guard lock(mutex_);
            timer = std::move(timer_);
        }
        if (timer) timer->cancel();
    }
    bool isCancelled() const override { return cancelled_.load(); }

    void setTimer(std::shared_ptr<Clock::Timer> timer) {
        {
            std::lock_guard lock(mutex_);
            if (!cancelled_.load()) {
                timer_ = std::move(timer);
                return;
            }
        }
        timer->cancel();  // cancelled while being scheduled
    }

    // On the queue: the last word on cancellation, so cancelling after the
    // timer fired but before the queue reached the work still prevents it.
    void runIfLive() {
        if (cancelled_.load()) return;
        {
            std::lock_guard lock(mutex_);
            timer_.reset();
        }
        auto fn = std::move(fn_);
        fn_ = nullptr;
        fn();
    }

private:
    std::atomic<bool> cancelled_{false};
    std::mutex mutex_;
    std::shared_ptr<Clock::Timer> timer_;
    std::function<void()> fn_;
};

}  // namespace

MainQueue& MainQueue::shared() {
    // Never destroyed: detached tasks may still post while the process exits.
    static MainQueue& queue = *new MainQueue;
    return queue;
}

MainQueue::MainQueue() : state_(std::make_shared<State>()) {}

MainQueue::~MainQueue() = default;

void MainQueue::async(std::function<void()> fn) { state_->post(std::move(fn)); }

std::shared_ptr<WorkItem> MainQueue::after(Clock::Duration delay, std::function<void()> fn) {
    auto item = std::make_shared<DelayedWork>(std::move(fn));
    if (delay <= Clock::Duration::zero()) {
        state_->post([item] { item->runIfLive(); });
        return item;
    }
    auto clock = this->clock();
    // The timer holds the queue weakly: a pending timer must not keep a
    // finished queue (and, through it, the clock) alive.
    std::weak_ptr<State> weak = state_;
    auto timer = clock->schedule(Clock::later(clock->now(), delay), [weak, item] {
        if (item->isCancelled()) return;
        if (auto state = weak.lock()) state->post([item] { item->runIfLive(); });
    });
    item->setTimer(std::move(timer));
    return item;
}

bool MainQueue::isCurrent() const { return state_->serving.load() == std::this_thread::get_id(); }

void MainQueue::run() {
    Serving serving(state_->serving);
    std::unique_lock lock(state_->mutex);
    for (;;) {
        state_->wake.wait(lock, [&] { return state_->stopRequested || !state_->work.empty(); });
        if (state_->stopRequested) {
            state_->stopRequested = false;
            return;
        }
        auto fn = state_->pop();
        lock.unlock();
        State::perform(fn);
        lock.lock();
    }
}

void MainQueue::stop() {
    {
        std::lock_guard lock(state_->mutex);
        state_->stopRequested = true;
    }
    state_->wake.notify_all();
}

bool MainQueue::runUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
    Serving serving(state_->serving);
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (pred()) return true;
        std::function<void()> fn;
        {
            std::unique_lock lock(state_->mutex);
            if (!state_->wake.wait_until(lock, deadline, [&] { return !state_->work.empty(); })) {
                lock.unlock();
                return pred();
            }
            fn = state_->pop();
        }
        State::perform(fn);
    }
}

void MainQueue::drain() {
    Serving serving(state_->serving);
    for (;;) {
        std::function<void()> fn;
        {
            std::lock_guard lock(state_->mutex);
            if (state_->work.empty()) return;
            fn = state_->pop();
        }
        State::perform(fn);
    }
}

void MainQueue::setClock(std::shared_ptr<Clock> clock) {
    std::lock_guard lock(state_->mutex);
    state_->clock = clock ? std::move(clock) : Clock::system();
}

std::shared_ptr<Clock> MainQueue::clock() const {
    std::lock_guard lock(state_->mutex);
    return state_->clock;
}

}  // namespace velmoran::platform

#include "Platform/Runtime/MainQueue.hpp"

#include <algorithm>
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
    struct Work {
        std::function<void()> fn;
        std::source_location where;
    };
    std::deque<Work> work;
    std::shared_ptr<const FailureObserver> observer;
    bool stopRequested = false;
    std::shared_ptr<Clock> clock = Clock::system();
    std::atomic<std::thread::id> serving{};

    void post(std::function<void()> fn, std::source_location where) {
        {
            std::lock_guard lock(mutex);
            work.push_back({std::move(fn), where});
        }
        wake.notify_all();
    }

    // Takes the next piece of work; the caller holds the lock.
    Work pop() {
        auto next = std::move(work.front());
        work.pop_front();
        return next;
    }

    void report(const Failure& failure) {
        std::shared_ptr<const FailureObserver> own;
        {
            std::lock_guard lock(mutex);
            own = observer;
        }
        if (!own) return reportFailure(failure);
        if (failure.kind == Failure::Kind::threw && isCancellation(failure.error)) return;
        notify(*own, failure);
    }

    // Runs one piece of work with no lock held. What it throws goes to the
    // observer; the queue goes on with the rest.
    void perform(Work& next) {
        std::exception_ptr error;
        try {
            next.fn();
        } catch (...) {
            error = std::current_exception();
        }
        next.fn = nullptr;  // captures die before the next piece runs
        if (error) report(Failure{Failure::Kind::threw, error, next.where});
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
    // Never destroyed: a task its group left behind past the group's limit
    // may still post while the process exits.
    static MainQueue& queue = *new MainQueue;
    return queue;
}

MainQueue::MainQueue() : state_(std::make_shared<State>()) {}

MainQueue::~MainQueue() = default;

void MainQueue::async(std::function<void()> fn, std::source_location where) { state_->post(std::move(fn), where); }

std::shared_ptr<WorkItem> MainQueue::after(Clock::Duration delay, std::function<void()> fn,
                                           std::source_location where) {
    auto item = std::make_shared<DelayedWork>(std::move(fn));
    if (delay <= Clock::Duration::zero()) {
        state_->post([item] { item->runIfLive(); }, where);
        return item;
    }
    auto clock = this->clock();
    // The timer holds the queue weakly: a pending timer must not keep a
    // finished queue (and, through it, the clock) alive.
    std::weak_ptr<State> weak = state_;
    auto timer = clock->schedule(Clock::later(clock->now(), delay), [weak, item, where] {
        if (item->isCancelled()) return;
        if (auto state = weak.lock()) state->post([item] { item->runIfLive(); }, where);
    });
    item->setTimer(std::move(timer));
    return item;
}

bool MainQueue::isCurrent() const { return state_->serving.load() == std::this_thread::get_id(); }

void MainQueue::checkCurrent(std::source_location where) const {
    const auto serving = state_->serving.load();
    if (serving == std::thread::id{} || serving == std::this_thread::get_id()) return;
    Failure failure{Failure::Kind::wrongThread, nullptr, where};
    std::shared_ptr<const FailureObserver> own;
    {
        std::lock_guard lock(state_->mutex);
        own = state_->observer;
    }
    if (own) return (*own)(failure);
    reportFailure(failure);
}

void MainQueue::setFailureObserver(FailureObserver observer) {
    auto shared = observer ? std::make_shared<const FailureObserver>(std::move(observer)) : nullptr;
    std::lock_guard lock(state_->mutex);
    state_->observer = std::move(shared);
}

void MainQueue::run() {
    Serving serving(state_->serving);
    std::unique_lock lock(state_->mutex);
    for (;;) {
        state_->wake.wait(lock, [&] { return state_->stopRequested || !state_->work.empty(); });
        if (state_->stopRequested) {
            state_->stopRequested = false;
            return;
        }
        auto next = state_->pop();
        lock.unlock();
        state_->perform(next);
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
        State::Work next;
        {
            // The predicate may turn true on another thread without posting
            // anything here, so the wait is cut into short slices and the
            // predicate asked again after each.
            auto now = std::chrono::steady_clock::now();
            if (now >= deadline) return false;
            auto until = std::min(deadline, now + std::chrono::milliseconds(5));
            std::unique_lock lock(state_->mutex);
            if (!state_->wake.wait_until(lock, until, [&] { return !state_->work.empty(); })) continue;
            next = state_->pop();
        }
        state_->perform(next);
    }
}

void MainQueue::drain() {
    Serving serving(state_->serving);
    for (;;) {
        State::Work next;
        {
            std::lock_guard lock(state_->mutex);
            if (state_->work.empty()) return;
            next = state_->pop();
        }
        state_->perform(next);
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

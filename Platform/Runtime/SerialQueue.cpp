#include "Platform/Runtime/SerialQueue.hpp"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <future>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace velmoran::platform {

namespace {

std::atomic<std::size_t> idle{0};

class DelayedItem : public WorkItem {
public:
    void cancel() override {
        std::shared_ptr<Clock::Timer> timer;
        {
            std::lock_guard lock(mutex_);
            cancelled_ = true;
            timer = std::move(timer_);
        }
        if (timer) timer->cancel();
    }
    bool isCancelled() const override {
        std::lock_guard lock(mutex_);
        return cancelled_;
    }
    // The timer has fired: the item no longer needs it (and the timer's
    // callback, which holds the item, is let go).
    void fired() {
        std::lock_guard lock(mutex_);
        done_ = true;
        timer_.reset();
    }
    void hold(std::shared_ptr<Clock::Timer> timer) {
        std::unique_lock lock(mutex_);
        if (!cancelled_ && !done_) {
            timer_ = std::move(timer);
            return;
        }
        const bool cancel = cancelled_;
        lock.unlock();
        if (cancel) timer->cancel();
    }

private:
    mutable std::mutex mutex_;
    bool cancelled_ = false;
    bool done_ = false;
    std::shared_ptr<Clock::Timer> timer_;
};

}  // namespace

struct SerialQueue::State {
    struct Work {
        std::function<void()> fn;
        std::source_location where;
    };
    std::mutex mutex;
    std::condition_variable_any changed;
    std::deque<Work> work;
    std::vector<std::weak_ptr<DelayedItem>> delayed;
    std::thread::id thread;
    bool closed = false;

    bool push(Work item) {
        {
            std::lock_guard lock(mutex);
            if (closed) return false;
            work.push_back(std::move(item));
        }
        changed.notify_one();
        return true;
    }
};

SerialQueue::SerialQueue(std::shared_ptr<Clock> clock)
    : clock_(clock ? std::move(clock) : Clock::system()), state_(std::make_shared<State>()) {
    auto state = state_;
    group_.start([state](std::stop_token token) {
        {
            std::lock_guard lock(state->mutex);
            state->thread = std::this_thread::get_id();
        }
        for (;;) {
            State::Work next;
            {
                std::unique_lock lock(state->mutex);
                idle.fetch_add(1);
                const bool more = state->changed.wait(lock, token, [&] { return !state->work.empty(); });
                idle.fetch_sub(1);
                if (!more) return;
                next = std::move(state->work.front());
                state->work.pop_front();
            }
            try {
                next.fn();
            } catch (...) {
                reportFailure(Failure{Failure::Kind::threw, std::current_exception(), next.where});
            }
        }
    });
}

SerialQueue::~SerialQueue() { close(); }

std::size_t SerialQueue::idleEverywhere() { return idle.load(); }

void SerialQueue::close() {
    std::vector<std::weak_ptr<DelayedItem>> delayed;
    std::deque<State::Work> dropped;
    {
        std::lock_guard lock(state_->mutex);
        state_->closed = true;
        dropped.swap(state_->work);
        delayed.swap(state_->delayed);
    }
    for (auto& weak : delayed) {
        if (auto item = weak.lock()) item->cancel();
    }
    dropped.clear();
    group_.close();
}

void SerialQueue::async(std::function<void()> fn, std::source_location where) {
    state_->push(State::Work{std::move(fn), where});
}

void SerialQueue::sync(const std::function<void()>& fn) {
    if (isCurrent()) return fn();
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    const bool queued = state_->push(State::Work{[done, &fn] {
                                                     try {
                                                         fn();
                                                         done->set_value();
                                                     } catch (...) {
                                                         done->set_exception(std::current_exception());
                                                     }
                                                 },
                                                 std::source_location::current()});
    if (!queued) return;
    // A queue closed before this piece ran drops it, and with it the promise.
    try {
        finished.get();
    } catch (const std::future_error&) {
    }
}

std::shared_ptr<WorkItem> SerialQueue::after(Clock::Duration delay, std::function<void()> fn,
                                             std::source_location where) {
    auto item = std::make_shared<DelayedItem>();
    {
        std::lock_guard lock(state_->mutex);
        if (state_->closed) {
            item->cancel();
            return item;
        }
        std::erase_if(state_->delayed, [](const std::weak_ptr<DelayedItem>& weak) { return weak.expired(); });
        state_->delayed.push_back(item);
    }
    // The item lives until it has run or been cancelled, whether or not the
    // caller keeps it.
    std::weak_ptr<State> weakState = state_;
    auto work = std::make_shared<std::function<void()>>(std::move(fn));
    auto timer = clock_->schedule(Clock::later(clock_->now(), delay), [weakState, item, work, where] {
        item->fired();
        auto state = weakState.lock();
        if (!state || item->isCancelled()) return;
        state->push(State::Work{[item, work] {
                                    if (!item->isCancelled()) (*work)();
                                },
                                where});
    });
    item->hold(std::move(timer));
    return item;
}

bool SerialQueue::isCurrent() const {
    std::lock_guard lock(state_->mutex);
    return state_->thread == std::this_thread::get_id();
}

}  // namespace velmoran::platform

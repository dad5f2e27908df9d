#include "Platform/Runtime/TaskGroup.hpp"

#include <atomic>
#include <condition_variable>
#include <thread>
#include <utility>

namespace velmoran::platform {

namespace {

std::atomic<std::size_t>& everywhere() {
    static std::atomic<std::size_t> count{0};
    return count;
}

}  // namespace

namespace {
// The group whose task is running on this thread: a task that ends up
// closing its own group (it held the last reference to the group's owner)
// waits for the others, never for itself.
thread_local const TaskGroup::State* currentGroup = nullptr;
}  // namespace

struct TaskGroup::State {
    struct Entry {
        Task task;
        std::source_location where;
        std::thread thread;
    };

    mutable std::mutex mutex;
    std::condition_variable changed;
    std::vector<Entry> tasks;
    std::size_t running = 0;
    bool closed = false;
    std::shared_ptr<const FailureObserver> observer;

    void report(const Failure& failure) {
        std::shared_ptr<const FailureObserver> own;
        {
            std::lock_guard lock(mutex);
            own = observer;
        }
        if (!own) return reportFailure(failure);
        if (failure.kind == Failure::Kind::threw && (!failure.error || isCancellation(failure.error))) return;
        notify(*own, failure);
    }

    // Finished tasks leave the list and their threads are joined: all a
    // finished task's thread has left to do is tell its waiters. The caller
    // holds the lock.
    void prune() {
        std::erase_if(tasks, [](Entry& entry) {
            if (!entry.task.isFinished()) return false;
            entry.thread.join();
            return true;
        });
    }

    std::vector<Task> handles() const {
        std::vector<Task> all;
        all.reserve(tasks.size());
        for (const auto& entry : tasks) all.push_back(entry.task);
        return all;
    }
};

TaskGroup::TaskGroup(std::chrono::milliseconds limit) : state_(std::make_shared<State>()), limit_(limit) {}

TaskGroup::~TaskGroup() { close(); }

Task TaskGroup::start(std::function<void(std::stop_token)> fn, std::source_location where) {
    std::unique_lock lock(state_->mutex);
    if (state_->closed) return Task();  // an empty handle counts as finished
    state_->prune();
    ++state_->running;
    everywhere().fetch_add(1);
    // The state, not the group, is what the thread holds: a task left past
    // the limit outlives the group and must still have somewhere to report.
    std::function<void()> body;
    auto task = Task::prepare([state = state_, fn = std::move(fn), where](std::stop_token token) mutable {
        struct Done {
            std::shared_ptr<State>& state;
            ~Done() {
                {
                    std::lock_guard lock(state->mutex);
                    --state->running;
                }
                everywhere().fetch_sub(1);
                state->changed.notify_all();
            }
        };
        currentGroup = state.get();
        std::exception_ptr error;
        try {
            fn(std::move(token));
        } catch (...) {
            error = std::current_exception();
        }
        fn = nullptr;  // captures go before the group hears the task is done
        if (error) state->report(Failure{Failure::Kind::threw, error, where});
        Done done{state};
        if (error) std::rethrow_exception(error);  // kept for Task::error()
    }, body);
    std::thread thread;
    try {
        thread = std::thread(std::move(body));
    } catch (...) {
        --state_->running;
        everywhere().fetch_sub(1);
        throw;
    }
    state_->tasks.push_back({task, where, std::move(thread)});
    return task;
}

void TaskGroup::cancelAll() {
    std::vector<Task> tasks;
    {
        std::lock_guard lock(state_->mutex);
        tasks = state_->handles();
    }
    for (auto& task : tasks) task.cancel();
}

bool TaskGroup::waitFor(std::chrono::milliseconds limit) {
    const std::size_t self = currentGroup == state_.get() ? 1 : 0;
    std::unique_lock lock(state_->mutex);
    const bool empty = state_->changed.wait_for(lock, limit, [&] { return state_->running <= self; });
    // Waiting on the count alone leaves a finished task's thread a moment
    // to set its handle; the handles are what a caller looks at next.
    std::vector<Task> tasks = state_->handles();
    lock.unlock();
    if (empty && self == 0) {
        for (auto& task : tasks) task.wait();
        lock.lock();
        state_->prune();
    }
    return empty;
}

bool TaskGroup::close() {
    {
        std::lock_guard lock(state_->mutex);
        state_->closed = true;
    }
    cancelAll();
    const bool empty = waitFor(limit_);
    std::vector<State::Entry> left;
    {
        std::lock_guard lock(state_->mutex);
        left = std::move(state_->tasks);
        state_->tasks.clear();
    }
    for (auto& entry : left) {
        if (entry.thread.get_id() == std::this_thread::get_id()) {
            // A task closing its own group ends on its own, after this returns.
            entry.thread.detach();
        } else if (empty || entry.task.isFinished()) {
            entry.thread.join();  // past its group's part: it is about to end
        } else {
            // Bounded exit: a task that ignores cancellation past the limit is
            // reported and left to end with the process.
            state_->report(Failure{Failure::Kind::outlived, nullptr, entry.where});
            entry.thread.detach();
        }
    }
    return empty;
}

bool TaskGroup::isEmpty() const { return running() == 0; }

std::size_t TaskGroup::running() const {
    std::lock_guard lock(state_->mutex);
    return state_->running;
}

void TaskGroup::setFailureObserver(FailureObserver observer) {
    auto shared = observer ? std::make_shared<const FailureObserver>(std::move(observer)) : nullptr;
    std::lock_guard lock(state_->mutex);
    state_->observer = std::move(shared);
}

std::size_t TaskGroup::runningEverywhere() { return everywhere().load(); }

}  // namespace velmoran::platform

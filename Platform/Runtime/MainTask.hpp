#pragma once
// Work bound to the main queue that waits without blocking it: a coroutine
// whose every step runs on the main queue, suspended between steps at a
// sleep on the queue's clock, at the next element of a stream (read by a
// thread the task owns) or at a computation run off the main thread.
//
//   MainTask Model::noticeTimer() {          // a member: holds *this weakly
//       co_await MainTask::sleep(4s);
//       notice_.reset();                      // reached only while the model lives
//   }
//
// The owner is held weakly and checked after every wait: a coroutine whose
// first parameter is a std::weak_ptr, or a member of a class deriving from
// std::enable_shared_from_this, is owned by that object; once it is gone the
// task ends at its next wait without being resumed. cancel() ends it at its
// next wait too; a `pause` is the one wait that counts a cancellation as
// elapsed and goes on. The task starts on the main queue's next turn.
#include <atomic>
#include <concepts>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>

#include "Platform/Runtime/Clock.hpp"
#include "Platform/Runtime/Stream.hpp"
#include "Platform/Runtime/TaskGroup.hpp"

namespace velmoran::platform {

class MainTask {
public:
    struct State;
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    // An empty handle: counts as finished, cancel() does nothing.
    MainTask() = default;

    // Ends the task at its current or next wait (a pause ends early and the
    // task goes on). Callable from any thread; takes effect on the main queue.
    void cancel() const;
    bool isCancelled() const;
    // The body returned, threw, or was ended by cancellation or its owner's end.
    bool isFinished() const;

    // ---- waits (co_await them inside a MainTask) --------------------------
    struct Sleep;
    template <class T>
    struct Next;
    template <class R>
    struct OffMain;

    // Waits `d` on the main queue's clock; a cancellation ends the task.
    static Sleep sleep(Clock::Duration d);
    // Waits `d`; a cancellation ends the wait early and counts as elapsed.
    static Sleep pause(Clock::Duration d);
    // The stream's next element, nullopt at its end; rethrows its failure.
    template <class T>
    static Next<T> next(Stream<T>& stream) {
        return Next<T>{stream};
    }
    // Runs fn(stop_token) on a thread of the task and gives its result (or
    // rethrows) back on the main queue. fn must not touch the owner.
    template <class F>
    static auto offMain(F fn) {
        using R = std::invoke_result_t<F&, std::stop_token>;
        return OffMain<R>{std::function<R(std::stop_token)>(std::move(fn))};
    }

private:
    friend struct promise_type;
    explicit MainTask(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

// Shared by the handles, the coroutine frame and the wakers of its waits.
struct MainTask::State {
    std::atomic<bool> cancelled{false};
    std::atomic<bool> finished{false};
    // Main queue only from here on.
    std::coroutine_handle<> frame;  // null once the frame is gone
    std::uint64_t serial = 0;       // the current wait; stale wakers are ignored
    bool suspended = false;
    bool goesOnWhenCancelled = false;
    std::function<void()> stopWait;  // ends the current wait's work early
    bool owned = false;
    std::weak_ptr<const void> owner;

    // A new wait; returns its number.
    std::uint64_t arm(bool goesOn);
    // Posts the step that ends wait `serial` to the main queue.
    static void wake(const std::weak_ptr<State>& state, std::uint64_t serial);
    // On the main queue: resumes the frame for wait `serial`, or ends it when
    // cancelled or its owner is gone.
    void step(std::uint64_t serial);
    void interrupt();
};

namespace detail {
template <class T>
concept SharedFromThis = requires(T& t) {
    { t.weak_from_this() };
};
}  // namespace detail

struct MainTask::promise_type {
    std::shared_ptr<State> state = std::make_shared<State>();
    TaskGroup group;  // the threads of the task's waits; joined when the frame goes

    promise_type() = default;
    template <class T, class... A>
    explicit promise_type(const std::weak_ptr<T>& owner, A&&...) {
        state->owned = true;
        state->owner = owner;
    }
    template <class T, class... A>
        requires detail::SharedFromThis<T>
    explicit promise_type(T& self, A&&...) {
        state->owned = true;
        state->owner = std::weak_ptr<const void>(self.weak_from_this());
    }
    ~promise_type();

    MainTask get_return_object();
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_never final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept;
};

struct MainTask::Sleep {
    Clock::Duration delay;
    bool goesOn = false;

    bool await_ready() const noexcept { return false; }
    void await_suspend(Handle h);
    void await_resume() const noexcept {}
};

template <class T>
struct MainTask::Next {
    struct Slot {
        std::atomic<bool> done{false};
        std::optional<T> value;
        std::exception_ptr error;
    };
    Stream<T>& stream;
    std::shared_ptr<Slot> slot;
    Task reader;

    Next(Stream<T>& s) : stream(s) {}
    Next(const Next&) = delete;
    Next& operator=(const Next&) = delete;
    // A task ended while reading: the reader stops reading (the producer's
    // token fires) and its thread is gone before the stream is.
    ~Next() {
        if (!slot) return;
        if (!slot->done.load()) stream.cancel();
        reader.wait();
    }

    bool await_ready() const noexcept { return false; }
    void await_suspend(Handle h) {
        auto& promise = h.promise();
        const auto serial = promise.state->arm(false);
        std::weak_ptr<State> weak = promise.state;
        if (promise.state->cancelled.load()) return State::wake(weak, serial);
        slot = std::make_shared<Slot>();
        Stream<T>* source = &stream;
        promise.state->stopWait = [source] { source->cancel(); };
        reader = promise.group.start([source, slot = slot, weak, serial](std::stop_token token) {
            std::stop_callback groupGoing(token, [source] { source->cancel(); });
            try {
                slot->value = source->next();
            } catch (...) {
                slot->error = std::current_exception();
            }
            slot->done.store(true);
            State::wake(weak, serial);
        });
    }
    std::optional<T> await_resume() {
        if (slot->error) std::rethrow_exception(slot->error);
        return std::move(slot->value);
    }
};

template <class R>
struct MainTask::OffMain {
    struct Slot {
        std::conditional_t<std::is_void_v<R>, bool, std::optional<R>> value{};
        std::exception_ptr error;
    };
    std::function<R(std::stop_token)> work;
    std::shared_ptr<Slot> slot = std::make_shared<Slot>();

    bool await_ready() const noexcept { return false; }
    void await_suspend(Handle h) {
        auto& promise = h.promise();
        const auto serial = promise.state->arm(false);
        std::weak_ptr<State> weak = promise.state;
        if (promise.state->cancelled.load()) return State::wake(weak, serial);
        auto task = promise.group.start([work = std::move(work), slot = slot, weak, serial](std::stop_token token) {
            try {
                if constexpr (std::is_void_v<R>) {
                    work(token);
                    slot->value = true;
                } else {
                    slot->value.emplace(work(token));
                }
            } catch (...) {
                slot->error = std::current_exception();
            }
            State::wake(weak, serial);
        });
        promise.state->stopWait = [task] { task.cancel(); };
    }
    R await_resume() {
        if (slot->error) std::rethrow_exception(slot->error);
        if constexpr (!std::is_void_v<R>) return std::move(*slot->value);
    }
};

}  // namespace velmoran::platform

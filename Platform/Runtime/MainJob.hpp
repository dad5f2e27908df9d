#pragma once
// Main-queue work that gives back a value and may pause between its steps,
// so that other main-queue work runs in between. Awaited inside a MainTask
// or inside another MainJob; it starts when awaited.
//
//   MainJob<int> Field::settle() { co_await MainJob<>::pause(10ms); co_return 3; }
//   MainTask Model::read() { int n = co_await field.settle(); ... }
//
// Destroying a job (its awaiting task was cancelled or lost its owner) ends
// it at its current pause: nothing of it runs afterwards.
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "Platform/Runtime/Clock.hpp"
#include "Platform/Runtime/MainQueue.hpp"
#include "Platform/Runtime/MainTask.hpp"

namespace velmoran::platform {

template <class T = void>
class MainJob;

namespace detail {

struct MainJobPromiseBase {
    std::coroutine_handle<> continuation;
    std::function<void()> done;  // when awaited by a MainTask
    std::exception_ptr error;
    std::shared_ptr<WorkItem> timer;

    MainJobPromiseBase() = default;
    MainJobPromiseBase(const MainJobPromiseBase&) = delete;
    ~MainJobPromiseBase() {
        if (timer) timer->cancel();
    }

    struct Final {
        bool await_ready() const noexcept { return false; }
        template <class P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
            auto& promise = h.promise();
            if (promise.continuation) return promise.continuation;
            if (promise.done) promise.done();
            return std::noop_coroutine();
        }
        void await_resume() const noexcept {}
    };
    std::suspend_always initial_suspend() noexcept { return {}; }
    Final final_suspend() noexcept { return {}; }
    void unhandled_exception() noexcept { error = std::current_exception(); }
};

template <class T>
struct MainJobPromise : MainJobPromiseBase {
    std::optional<T> value;
    MainJob<T> get_return_object();
    void return_value(T v) { value.emplace(std::move(v)); }
    T take() {
        if (error) std::rethrow_exception(error);
        return std::move(*value);
    }
};

template <>
struct MainJobPromise<void> : MainJobPromiseBase {
    MainJob<void> get_return_object();
    void return_void() noexcept {}
    void take() {
        if (error) std::rethrow_exception(error);
    }
};

}  // namespace detail

template <class T>
class MainJob {
public:
    using promise_type = detail::MainJobPromise<T>;
    using Handle = std::coroutine_handle<promise_type>;

    // Waits `d` on the main queue's clock inside a job.
    struct Pause {
        Clock::Duration delay;
        bool await_ready() const noexcept { return false; }
        template <class P>
        void await_suspend(std::coroutine_handle<P> h) {
            h.promise().timer = MainQueue::shared().after(delay, [h] { h.resume(); });
        }
        void await_resume() const noexcept {}
    };
    static Pause pause(Clock::Duration d) { return Pause{d}; }

    explicit MainJob(Handle h) : h_(h) {}
    MainJob(MainJob&& other) noexcept : h_(std::exchange(other.h_, nullptr)) {}
    MainJob& operator=(MainJob&&) = delete;
    ~MainJob() {
        if (h_) h_.destroy();
    }

    bool await_ready() const noexcept { return false; }
    // Inside another job: the job runs now and hands back to its caller.
    template <class P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> caller) {
        h_.promise().continuation = caller;
        return h_;
    }
    // Inside a MainTask: its cancellation or its owner's end applies once
    // the job is done, or ends the job at its current pause.
    std::coroutine_handle<> await_suspend(MainTask::Handle caller) {
        auto& state = caller.promise().state;
        const auto serial = state->arm(false);
        std::weak_ptr<MainTask::State> weak = state;
        if (state->cancelled.load()) {
            MainTask::State::wake(weak, serial);
            return std::noop_coroutine();
        }
        h_.promise().done = [weak, serial] { MainTask::State::wake(weak, serial); };
        return h_;
    }
    T await_resume() { return h_.promise().take(); }

private:
    Handle h_;
};

namespace detail {
template <class T>
MainJob<T> MainJobPromise<T>::get_return_object() {
    return MainJob<T>(MainJob<T>::Handle::from_promise(*this));
}
inline MainJob<void> MainJobPromise<void>::get_return_object() {
    return MainJob<void>(MainJob<void>::Handle::from_promise(*this));
}
}  // namespace detail

}  // namespace velmoran::platform

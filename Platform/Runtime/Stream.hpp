#pragma once
// A throwing asynchronous stream: an unbounded, ordered channel with one
// reader. The reader blocks in next(); when the reader cancels or is
// destroyed, the producer's stop token fires and its termination handlers
// run once. That is how a stream "stops its work when the reader stops".
// One thread reads at a time; any number of threads may produce.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <source_location>
#include <stop_token>
#include <utility>
#include <vector>

#include "Platform/Runtime/Cancelled.hpp"
#include "Platform/Runtime/TaskGroup.hpp"

namespace velmoran::platform {

template <class T>
class Stream;
template <class T>
class Continuation;
template <class T>
std::pair<Stream<T>, Continuation<T>> makeStream();

namespace detail {

template <class T>
struct StreamState {
    std::mutex mutex;
    std::condition_variable ready;
    std::condition_variable room;  // the reader took a value, or the stream ended
    std::deque<T> buffer;
    bool finished = false;      // no more values will come (finished, failed or cancelled)
    bool terminated = false;    // termination handlers have run (or are running)
    std::exception_ptr failure;
    std::stop_source stop;
    std::vector<std::function<void()>> onTermination;

    // The producer's end: buffered values stay readable, then the end or the failure.
    void end(std::exception_ptr error) {
        std::vector<std::function<void()>> handlers;
        {
            std::lock_guard lock(mutex);
            if (finished) return;
            finished = true;
            failure = std::move(error);
            if (!terminated) {
                terminated = true;
                handlers.swap(onTermination);
            }
        }
        ready.notify_all();
        room.notify_all();
        runHandlers(handlers);
    }

    // The reader's end: nothing more is read, not even what is buffered or a
    // failure, and the producer's token fires even when it had already
    // finished (a finished producer may still hold work keyed to it).
    void cancel() {
        std::vector<std::function<void()>> handlers;
        std::deque<T> dropped;
        {
            std::lock_guard lock(mutex);
            finished = true;
            failure = nullptr;
            dropped.swap(buffer);
            if (!terminated) {
                terminated = true;
                handlers.swap(onTermination);
            }
        }
        ready.notify_all();
        room.notify_all();
        stop.request_stop();
        runHandlers(handlers);
        // `dropped` dies here, outside the lock: values may own resources.
    }

    // Handlers run outside the lock, each once; one that throws does not keep
    // the others from running, nor escape from a destructor.
    static void runHandlers(std::vector<std::function<void()>>& handlers) noexcept {
        for (auto& h : handlers) {
            try {
                h();
            } catch (...) {
                reportFailure(Failure{Failure::Kind::threw, std::current_exception(), std::source_location::current()});
            }
        }
    }
};

// Shared by every copy of one Continuation. When the last copy goes, the
// stream finishes: a producer that forgets to finish (or dies on an error
// path that skips it) must not leave the reader blocked for ever.
template <class T>
struct ProducerLink {
    std::shared_ptr<StreamState<T>> state;
    explicit ProducerLink(std::shared_ptr<StreamState<T>> s) : state(std::move(s)) {}
    ~ProducerLink() { state->end(nullptr); }
    ProducerLink(const ProducerLink&) = delete;
    ProducerLink& operator=(const ProducerLink&) = delete;
};

}  // namespace detail

template <class T>
class Continuation {
public:
    // Queues a value. Returns false (and drops it) once the stream has ended;
    // yielding after the end is never an error.
    bool yield(T value) const {
        auto& state = link_->state;
        {
            std::lock_guard lock(state->mutex);
            if (state->finished) return false;
            state->buffer.push_back(std::move(value));
        }
        state->ready.notify_one();
        return true;
    }
    // As yield, but for values that supersede each other (each carrying the
    // whole text so far): when the last unread value is one that `replaces`
    // accepts, the new value takes its place instead of queuing behind it,
    // so a reader that falls behind holds one such value, not every one.
    template <class Replaces>
    bool yieldReplacing(T value, Replaces&& replaces) const {
        auto& state = link_->state;
        std::optional<T> superseded;  // freed outside the lock
        {
            std::lock_guard lock(state->mutex);
            if (state->finished) return false;
            if (!state->buffer.empty() && replaces(std::as_const(state->buffer.back()))) {
                superseded.emplace(std::exchange(state->buffer.back(), std::move(value)));
            } else {
                state->buffer.push_back(std::move(value));
            }
        }
        state->ready.notify_one();
        return true;
    }
    // Ends the stream; the reader sees the buffered values and then the end.
    void finish() const { link_->state->end(nullptr); }
    // Ends the stream; after the buffered values the reader's next() rethrows.
    void fail(std::exception_ptr error) const { link_->state->end(std::move(error)); }
    // Runs once when the stream ends for any reason (finish, fail, the reader
    // cancelling or going away, the last copy of the continuation going
    // away). Runs at once, on the calling thread, when it has already ended.
    void onTermination(std::function<void()> fn) const {
        auto& state = link_->state;
        {
            std::lock_guard lock(state->mutex);
            if (!state->terminated) {
                state->onTermination.push_back(std::move(fn));
                return;
            }
        }
        fn();
    }
    // Fires when the reader stops reading.
    std::stop_token stopToken() const { return link_->state->stop.get_token(); }
    // Waits until fewer than `limit` values are unread; false (at once) once
    // the stream has ended. For a producer that must not run ahead of its
    // reader.
    bool awaitRoom(std::size_t limit) const {
        auto& state = link_->state;
        std::unique_lock lock(state->mutex);
        state->room.wait(lock, [&] { return state->finished || state->buffer.size() < limit; });
        return !state->finished;
    }
    // The owner of the work is going: the reader sees Cancelled after what is
    // buffered, and the producer's token fires as if the reader had stopped.
    void abandon() const {
        link_->state->end(std::make_exception_ptr(Cancelled{}));
        link_->state->stop.request_stop();
    }
    bool isCancelled() const { return link_->state->stop.stop_requested(); }

private:
    friend std::pair<Stream<T>, Continuation<T>> makeStream<T>();
    explicit Continuation(std::shared_ptr<detail::StreamState<T>> s)
        : link_(std::make_shared<detail::ProducerLink<T>>(std::move(s))) {}

    std::shared_ptr<detail::ProducerLink<T>> link_;
};

template <class T>
class Stream {
public:
    Stream() = default;
    Stream(Stream&&) noexcept = default;
    Stream& operator=(Stream&& other) noexcept {
        if (this != &other) {
            cancel();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    ~Stream() { cancel(); }

    // The next value; nullopt at the end; rethrows the producer's failure
    // once the values before it have been read. After cancel(), nullopt.
    std::optional<T> next() {
        if (!state_) return std::nullopt;
        std::unique_lock lock(state_->mutex);
        state_->ready.wait(lock, [&] { return !state_->buffer.empty() || state_->finished; });
        return take(lock);
    }

    // As next(), but gives up after `timeout` of real time; `timedOut` tells
    // the two kinds of nullopt apart. For tests and watchdogs.
    std::optional<T> nextFor(std::chrono::milliseconds timeout, bool* timedOut = nullptr) {
        if (timedOut) *timedOut = false;
        if (!state_) return std::nullopt;
        std::unique_lock lock(state_->mutex);
        if (!state_->ready.wait_for(lock, timeout,
                                    [&] { return !state_->buffer.empty() || state_->finished; })) {
            if (timedOut) *timedOut = true;
            return std::nullopt;
        }
        return take(lock);
    }

    // Stops reading: the producer's stop token fires, buffered values and a
    // pending failure are dropped, and next() gives nullopt from now on.
    void cancel() {
        if (state_) state_->cancel();
    }

    // Reads every value; returns them in order. Rethrows a failure.
    std::vector<T> collect() {
        std::vector<T> all;
        while (auto v = next()) all.push_back(std::move(*v));
        return all;
    }

    // A stream fed by one task of `owner`: body runs on its own thread with
    // the continuation; when it returns the stream finishes, when it throws
    // the stream fails with that error. The body's token (the continuation's
    // stopToken) fires when the reader stops or the owner's group cancels.
    static Stream spawn(TaskGroup& owner, std::function<void(const Continuation<T>&)> body,
                        std::source_location where = std::source_location::current());

private:
    friend std::pair<Stream<T>, Continuation<T>> makeStream<T>();
    explicit Stream(std::shared_ptr<detail::StreamState<T>> s) : state_(std::move(s)) {}

    std::optional<T> take(std::unique_lock<std::mutex>& lock) {
        if (!state_->buffer.empty()) {
            T value = std::move(state_->buffer.front());
            state_->buffer.pop_front();
            state_->room.notify_all();
            return value;
        }
        if (auto failure = std::exchange(state_->failure, nullptr)) {
            lock.unlock();
            std::rethrow_exception(failure);
        }
        return std::nullopt;
    }

    std::shared_ptr<detail::StreamState<T>> state_;
};

template <class T>
std::pair<Stream<T>, Continuation<T>> makeStream() {
    auto state = std::make_shared<detail::StreamState<T>>();
    return {Stream<T>(state), Continuation<T>(state)};
}

// Runs `body` with `out` on the calling thread: when it returns the stream
// finishes, when it throws the stream fails with that error. For a stream fed
// by a thread that is not the stream's own (a worker queue's).
template <class T, class Body>
void feed(const Continuation<T>& out, Body&& body) {
    std::exception_ptr failure;
    try {
        body(out);
        out.finish();
    } catch (...) {
        failure = std::current_exception();
    }
    // Handed over only once this thread's catch has ended, so the reader
    // holds the last reference and frees the exception itself rather than
    // racing this thread's release of it.
    if (failure) out.fail(std::move(failure));
}

template <class T>
Stream<T> Stream<T>::spawn(TaskGroup& owner, std::function<void(const Continuation<T>&)> body,
                           std::source_location where) {
    auto [stream, continuation] = makeStream<T>();
    owner.start(
        [continuation = continuation, body = std::move(body)](std::stop_token token) {
            std::stop_callback ownerGoing(token, [&continuation] { continuation.abandon(); });
            feed(continuation, body);
        },
        where);
    return std::move(stream);
}

}  // namespace velmoran::platform

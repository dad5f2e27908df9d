#include "Platform/Runtime/Failure.hpp"

#include <atomic>
#include <memory>
#include <mutex>

#include "Platform/Runtime/Cancelled.hpp"

namespace velmoran::platform {

namespace {

struct Observed {
    std::mutex mutex;
    std::shared_ptr<const FailureObserver> observer;
};

std::atomic<std::size_t> thrownByObservers{0};

Observed& observed() {
    // Never destroyed: a task left running past its group's limit may still
    // report while the process ends.
    static Observed& o = *new Observed;
    return o;
}

}  // namespace

std::string Failure::describe() const {
    std::string text;
    switch (kind) {
    case Kind::threw:
        text = "threw";
        break;
    case Kind::outlived:
        text = "outlived its group";
        break;
    case Kind::wrongThread:
        text = "ran off the main queue";
        break;
    }
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            text += ": ";
            text += e.what();
        } catch (...) {
            // Rule: describing a failure must not throw; an error that is
            // not a std::exception has no text to show.
            text += ": (not a std::exception)";
        }
    }
    text += " at ";
    text += where.file_name();
    text += ':';
    text += std::to_string(where.line());
    return text;
}

void setFailureObserver(FailureObserver observer) {
    auto shared = observer ? std::make_shared<const FailureObserver>(std::move(observer)) : nullptr;
    auto& o = observed();
    std::lock_guard lock(o.mutex);
    o.observer = std::move(shared);
}

bool isCancellation(const std::exception_ptr& error) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const Cancelled&) {
        return true;
    } catch (...) {
        return false;
    }
}

void reportFailure(const Failure& failure) {
    if (failure.kind == Failure::Kind::threw && (!failure.error || isCancellation(failure.error))) return;
    std::shared_ptr<const FailureObserver> observer;
    {
        auto& o = observed();
        std::lock_guard lock(o.mutex);
        observer = o.observer;
    }
    if (observer) notify(*observer, failure);
}

void notify(const FailureObserver& observer, const Failure& failure) noexcept {
    try {
        observer(failure);
    } catch (...) {
        // Rule: the observer is the last stop of a failure; what it throws
        // has nowhere further to go but this count.
        thrownByObservers.fetch_add(1);
    }
}

std::size_t observerThrows() { return thrownByObservers.load(); }

}  // namespace velmoran::platform

#pragma once
// Real-time waits for tests of threaded code, bounded so that a fault fails
// the test instead of hanging it.
#include <chrono>
#include <exception>
#include <functional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Runtime/MainQueue.hpp"
#include "Platform/Runtime/Stream.hpp"

namespace velmoran::testing {

// Polls until the condition holds; false when `timeout` passes first.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Reads the stream to its end into `into`; gives the failure it ended with,
// if any. A stream that stalls for `timeout` fails the test.
template <class T>
std::exception_ptr readInto(platform::Stream<T>& stream, std::vector<T>& into,
                            std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    try {
        while (true) {
            bool timedOut = false;
            auto value = stream.nextFor(timeout, &timedOut);
            if (timedOut) {
                ADD_FAILURE() << "the stream did not end";
                return nullptr;
            }
            if (!value) return nullptr;
            into.push_back(std::move(*value));
        }
    } catch (...) {
        return std::current_exception();
    }
}

// Serves the main queue on this thread until the condition holds, also when
// it comes to hold without queued work; false when `timeout` passes first.
inline bool servedUntil(const std::function<bool()>& condition,
                        std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        platform::MainQueue::shared().runUntil(condition, std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace velmoran::testing

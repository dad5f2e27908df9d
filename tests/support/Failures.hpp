#pragma once
// Every test executable linked with the support library fails the running
// test on a failure nobody waited for: work on the main queue or in a task
// group that threw, a task that outlived its group, main-queue-only code run
// from another thread. A test that expects such a failure catches it with
// CapturedFailures instead.
#include <chrono>
#include <initializer_list>
#include <mutex>
#include <vector>

#include "Platform/Runtime/Failure.hpp"
#include "Platform/Runtime/TaskGroup.hpp"

namespace velmoran::testing {

// While alive, failures are collected here instead of failing the test.
class CapturedFailures {
public:
    CapturedFailures();
    ~CapturedFailures();
    CapturedFailures(const CapturedFailures&) = delete;
    CapturedFailures& operator=(const CapturedFailures&) = delete;

    std::vector<platform::Failure> all() const;
    // Waits (real time, bounded) until at least `count` have arrived.
    bool waitFor(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

    void add(const platform::Failure& failure);

private:
    mutable std::mutex mutex_;
    std::vector<platform::Failure> failures_;
};

// For a fixture's TearDown: true when every group has no task left running
// once `timeout` has passed; names the busy ones in the test's failure.
bool groupsEmpty(std::initializer_list<const platform::TaskGroup*> groups,
                 std::chrono::milliseconds timeout = std::chrono::seconds(2));

}  // namespace velmoran::testing

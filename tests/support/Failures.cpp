/*
 * Routes platform failures to the running test. An observer installed during static initialisation
 * hands each failure to the live CapturedFailures, if there is one. Otherwise it adds a non-fatal
 * GoogleTest failure at the failure's source location. The global pointer and its mutex are the
 * only shared state. A newer CapturedFailures replaces an older one, and only the one still
 * installed clears it. groupsEmpty polls task groups at teardown.
 */
#include "tests/support/Failures.hpp"

#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace velmoran::testing {

namespace {

std::mutex captureMutex;
CapturedFailures* capturing = nullptr;

void observe(const platform::Failure& failure) {
    {
        std::lock_guard lock(captureMutex);
        // Checked and used under captureMutex, so the capture cannot be destroyed between the
        // check and add().
        if (capturing) {
            capturing->add(failure);
            return;
        }
    }
    // Reported after the lock is released.
    ADD_FAILURE_AT(failure.where.file_name(), static_cast<int>(failure.where.line()))
        << "a failure nobody waited for: " << failure.describe();
}

// Installed before main() runs the tests.
const bool installed = [] {
    platform::setFailureObserver(observe);
    return true;
}();

}  // namespace

CapturedFailures::CapturedFailures() {
    std::lock_guard lock(captureMutex);
    capturing = this;
}

CapturedFailures::~CapturedFailures() {
    std::lock_guard lock(captureMutex);
    // Clears the pointer only while it still names this object, so destroying an older capture
    // leaves a newer one installed.
    if (capturing == this) capturing = nullptr;
}

void CapturedFailures::add(const platform::Failure& failure) {
    std::lock_guard lock(mutex_);
    failures_.push_back(failure);
}

std::vector<platform::Failure> CapturedFailures::all() const {
    std::lock_guard lock(mutex_);
    return failures_;
}

// Polls every millisecond and returns true as soon as count is reached, so waitFor(0) returns at
// once.
bool CapturedFailures::waitFor(std::size_t count, std::chrono::milliseconds timeout) const {
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (failures_.size() >= count) return true;
        }
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool groupsEmpty(std::initializer_list<const platform::TaskGroup*> groups, std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        std::string busy;
        int index = 0;
        for (const auto* group : groups) {
            // Null entries are skipped but still take an index, so "#N" names the Nth position in
            // the list passed in.
            if (group && !group->isEmpty()) {
                busy += " #" + std::to_string(index) + " (" + std::to_string(group->running()) + " running)";
            }
            ++index;
        }
        if (busy.empty()) return true;
        // The groups are checked before the deadline is, so groups that empty by the last poll
        // still pass.
        if (std::chrono::steady_clock::now() > until) {
            ADD_FAILURE() << "task groups not empty at teardown:" << busy;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace velmoran::testing

// Referenced from the link line of every test executable, so that this file
// (and the observer it installs) is linked even where no test names it.
extern "C" const bool velmoran_test_failures_anchor = velmoran::testing::installed;

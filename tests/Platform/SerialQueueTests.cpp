/*
 * Drives one SerialQueue on a ManualClock through its whole life. Queued tasks run in submission
 * order, and delayed tasks wait for the clock unless cancelled. sync rethrows and can nest on its
 * own queue, while an async throw lands in captured failures. Destroying the queue drops its
 * pending timers and one running TaskGroup.
 */
#include "Platform/Runtime/SerialQueue.hpp"

#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/Failures.hpp"

namespace velmoran::platform {
namespace {

using namespace std::chrono_literals;

TEST(SerialQueues, runInOrderDelayOnTheirClockAndStopWhenClosed) {
    auto clock = std::make_shared<ManualClock>();
    auto queue = std::make_unique<SerialQueue>(clock);
    std::vector<int> seen;  // touched on the queue only
    for (int i = 0; i < 5; ++i) queue->async([&seen, i] { seen.push_back(i); });
    auto kept = queue->after(2s, [&seen] { seen.push_back(20); });
    auto dropped = queue->after(1s, [&seen] { seen.push_back(10); });
    queue->after(3s, [&seen] { seen.push_back(30); });  // not kept by the caller, still runs
    dropped->cancel();
    clock->advance(3s);
    // An empty sync returns only after the work ahead of it, so the timers fired by advance have
    // run before seen is read.
    queue->sync([] {});
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4, 20, 30}));
    EXPECT_FALSE(kept->isCancelled());

    EXPECT_THROW(queue->sync([] { throw std::runtime_error("x"); }), std::runtime_error);
    bool nested = false;
    queue->sync([&] { queue->sync([&] { nested = queue->isCurrent(); }); });
    EXPECT_TRUE(nested);

    testing::CapturedFailures failures;
    queue->async([] { throw std::runtime_error("unseen"); });
    EXPECT_TRUE(failures.waitFor(1));

    queue->after(1s, [&seen] { seen.push_back(99); });
    const auto before = TaskGroup::runningEverywhere();
    queue.reset();
    clock->advance(5s);
    // The 1s task queued just before reset never runs, so seen still ends with 30.
    EXPECT_EQ(seen.back(), 30);
    EXPECT_EQ(clock->timers(), 0);
    EXPECT_EQ(TaskGroup::runningEverywhere(), before - 1);
}

}  // namespace
}  // namespace velmoran::platform

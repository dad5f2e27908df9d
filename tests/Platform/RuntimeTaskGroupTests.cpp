// Task groups: owned background work, and failures nobody waited for.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <source_location>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Runtime/Cancelled.hpp"
#include "Platform/Runtime/MainQueue.hpp"
#include "Platform/Runtime/TaskGroup.hpp"
#include "tests/support/Failures.hpp"
#include "tests/support/Waiting.hpp"

namespace velmoran::platform {
namespace {

using namespace std::chrono_literals;
using velmoran::testing::CapturedFailures;

// Runs `fn` on another thread; false when it has not returned in `bound`
// (the thing under test hangs) — a hang detector, not a speed claim.
bool returnsWithin(std::function<void()> fn, std::chrono::seconds bound = 10s) {
    auto done = std::async(std::launch::async, std::move(fn));
    return done.wait_for(bound) == std::future_status::ready;
}

// The group's destructor is expected to stop every task, including one started from inside another
// task of the group, and to destroy each task's lambda together with its copy of owned before the
// scope ends.
TEST(TaskGroup, DestructorCancelsEveryTaskAndWaitsForItsCaptures) {
    auto owned = std::make_shared<int>(1);
    std::weak_ptr<int> watch = owned;
    std::atomic<int> started{0};
    std::atomic<int> stopped{0};
    {
        TaskGroup group;
        for (int i = 0; i < 3; ++i) {
            // Each lambda holds its own copy of owned, so watch can expire only after every task's
            // lambda, the nested one included, has been destroyed.
            group.start([&, owned](std::stop_token token) {
                ++started;
                while (!token.stop_requested()) std::this_thread::sleep_for(1ms);
                ++stopped;
            });
        }
        // One more started from inside a task of the same group.
        group.start([&group, owned](std::stop_token) {
            group.start([owned](std::stop_token token) {
                while (!token.stop_requested()) std::this_thread::sleep_for(1ms);
            });
        });
        // Drop the test's own reference so that only the tasks' copies keep the int alive;
        // watch.expired() below then proves that the lambdas are gone.
        owned.reset();
        while (started.load() < 3) std::this_thread::yield();
        // The loop above waits until all three loops are running, so the destructor meets live
        // tasks; stopped reaching 3 then shows that cancellation ended them.
        EXPECT_FALSE(group.isEmpty());
    }
    EXPECT_EQ(stopped.load(), 3);
    EXPECT_TRUE(watch.expired());
}

// The group gets a 50ms limit, and its task waits on a future that the test sets only later,
// ignoring its stop token. The destructor therefore has to give up at the limit, report an
// outlived failure and return.
TEST(TaskGroup, ATaskIgnoringCancellationPastTheLimitIsReportedAndLeft) {
    CapturedFailures failures;
    auto release = std::make_shared<std::promise<void>>();
    auto released = release->get_future().share();
    std::uint_least32_t line = 0;
    auto ownerGoes = [&] {
        TaskGroup group(50ms);
        // The line of the start call below; the test expects the outlived report to carry the
        // location of that call.
        line = std::source_location::current().line() + 1;
        group.start([released](std::stop_token) { released.wait(); });
    };
    // If the destructor waited on the blocked task instead of leaving it, ownerGoes would not
    // return and this would fail.
    ASSERT_TRUE(returnsWithin(ownerGoes));
    ASSERT_TRUE(failures.waitFor(1));
    const auto seen = failures.all();
    EXPECT_EQ(seen[0].kind, Failure::Kind::outlived);
    EXPECT_EQ(seen[0].where.line(), line);
    // The task left behind still finishes on its own once let go.
    release->set_value();
    // The left task ends on its own thread after set_value, so the count is polled until it falls
    // to zero.
    EXPECT_TRUE(velmoran::testing::eventually([] { return TaskGroup::runningEverywhere() == 0; }));
}

TEST(TaskGroup, AThrownFailureReachesTheObserverWithWhereTheTaskStarted) {
    CapturedFailures failures;
    TaskGroup group;
    const auto line = std::source_location::current().line() + 1;
    auto task = group.start([](std::stop_token) { throw std::runtime_error("lost"); });
    // Two tasks throw but only one report is expected: a thrown Cancelled is not counted as a
    // failure.
    group.start([](std::stop_token) { throw Cancelled{}; });  // cancellation is no failure
    // Waits for both tasks, so the observer has seen everything before failures.all() is read.
    ASSERT_TRUE(group.waitFor(5s));
    const auto seen = failures.all();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].kind, Failure::Kind::threw);
    EXPECT_EQ(seen[0].where.line(), line);
    EXPECT_NE(seen[0].describe().find("lost"), std::string::npos);
    // The task's own handle still has it for whoever waits on it.
    ASSERT_TRUE(task.error());
    EXPECT_THROW(std::rethrow_exception(task.error()), std::runtime_error);
}

TEST(FailureObserver, OneThatThrowsStopsNeitherTheQueueNorTheGroup) {
    // observerThrows is read before and after, and expected to grow by 2: one for the queue's
    // observer and one for the group's.
    const auto before = observerThrows();
    const FailureObserver throwing = [](const Failure&) { throw std::runtime_error("observer"); };

    MainQueue queue;
    queue.setFailureObserver(throwing);
    std::vector<int> ran;
    // The work throws and then the observer throws on its report; the next item must still run.
    queue.async([] { throw std::runtime_error("work"); });
    queue.async([&] { ran.push_back(1); });
    queue.drain();
    EXPECT_EQ(ran, std::vector<int>{1});  // the work after the failure still ran

    TaskGroup group;
    group.setFailureObserver(throwing);
    group.start([](std::stop_token) { throw std::runtime_error("task"); });
    ASSERT_TRUE(group.waitFor(5s));  // the running count came back to nothing
    EXPECT_TRUE(group.isEmpty());
    std::atomic<bool> later{false};
    // A new task after the observer threw shows that the group still starts and finishes work.
    group.start([&](std::stop_token) { later = true; });
    ASSERT_TRUE(group.waitFor(5s));
    EXPECT_TRUE(later.load());

    EXPECT_EQ(observerThrows(), before + 2);
}

TEST(TaskGroup, AClosedGroupStartsNothingAndWaitForEmptiesTheGroup) {
    TaskGroup group;
    std::atomic<bool> ran{false};
    group.start([&](std::stop_token) { ran = true; });
    EXPECT_TRUE(group.waitFor(5s));
    EXPECT_TRUE(ran.load());
    EXPECT_TRUE(group.isEmpty());
    // close reports true here with nothing left running; after that, start hands back an already
    // finished handle and never runs the body.
    EXPECT_TRUE(group.close());
    ran = false;
    auto task = group.start([&](std::stop_token) { ran = true; });
    EXPECT_TRUE(task.isFinished());
    EXPECT_FALSE(ran.load());
}

TEST(MainThreadOnly, CodeRunOffTheServingThreadIsReported) {
    CapturedFailures failures;
    auto& queue = MainQueue::shared();
    std::atomic<bool> serving{false};
    std::atomic<bool> done{false};
    // The thread that calls runUntil serves the shared queue; the first item sets serving, so the
    // test knows serving has begun before it checks from its own thread.
    std::thread server([&] {
        queue.async([&] { serving = true; });
        queue.runUntil([&] { return done.load(); }, 10s);
    });
    while (!serving.load()) std::this_thread::yield();
    const auto line = std::source_location::current().line() + 1;
    // Called on the test thread, which is not the serving one, so outside NDEBUG a wrongThread
    // report with this line is expected.
    VELMORAN_MAIN_THREAD_ONLY();
    // On the serving thread the claim holds.
    queue.async([&] {
        // On the serving thread this raises no report; done then lets runUntil return so that join
        // completes.
        VELMORAN_MAIN_THREAD_ONLY();
        done = true;
    });
    server.join();
#ifdef NDEBUG
    // Under NDEBUG the check reports nothing, on either thread.
    EXPECT_TRUE(failures.all().empty());
#else
    const auto seen = failures.all();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].kind, Failure::Kind::wrongThread);
    EXPECT_EQ(seen[0].where.line(), line);
#endif
    (void)line;
}

}  // namespace
}  // namespace velmoran::platform

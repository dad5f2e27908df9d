// The runtime's clock, main queue and tasks.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <source_location>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Runtime/Cancelled.hpp"
#include "Platform/Runtime/Clock.hpp"
#include "Platform/Runtime/Failure.hpp"
#include "Platform/Runtime/MainQueue.hpp"
#include "Platform/Runtime/TaskGroup.hpp"

namespace velmoran::platform {
namespace {

using namespace std::chrono_literals;

// A log appended to from several threads.
struct Log {
    // Guards entries and is the mutex that changed waits with.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> entries;

    void add(std::string s) {
        // Notified under the lock: the test may destroy the log as soon as it sees the entry.
        std::lock_guard lock(mutex);
        entries.push_back(std::move(s));
        changed.notify_all();
    }
    bool waitForSize(size_t n, std::chrono::milliseconds timeout = 2s) {
        std::unique_lock lock(mutex);
        // The predicate covers spurious wakeups and entries added before the wait began; wait_for
        // returns false if fewer than n entries exist when the timeout ends.
        return changed.wait_for(lock, timeout, [&] { return entries.size() >= n; });
    }
    // Returns a copy taken under the lock, so the caller can compare it while other threads keep
    // adding.
    std::vector<std::string> snapshot() {
        std::lock_guard lock(mutex);
        return entries;
    }
};

// ---- ManualClock ------------------------------------------------------------

TEST(ManualClock, FiresDueTimersInDeadlineOrderWithTiesInSchedulingOrder) {
    auto clock = std::make_shared<ManualClock>();
    auto t0 = clock->now();
    std::vector<std::string> fired;
    // Schedules a timer named name at t0 + d and returns its handle so that it can be cancelled
    // later; d and name are captured by value, clock and fired by reference.
    auto at = [&](Clock::Duration d, std::string name) {
        return clock->schedule(t0 + d, [&, d, name] {
            fired.push_back(name);
            // Each timer sees the clock at its own deadline.
            EXPECT_EQ(clock->now(), t0 + d) << name;
        });
    };
    // Scheduled out of deadline order, with three timers tied at 1s, to check that ties keep their
    // scheduling order.
    at(3s, "c");
    at(1s, "a1");
    at(2s, "b");
    at(1s, "a2");
    at(1s, "a3");
    auto late = at(10s, "late");

    // The earliest deadline is 1s, so 500ms fires nothing.
    clock->advance(500ms);
    EXPECT_TRUE(fired.empty());
    // Now at 3s in total: the timers at 1s, 2s and exactly 3s fire, the last showing that a
    // deadline equal to now is due; "late" at 10s stays, so timers() is 1.
    clock->advance(2500ms);
    EXPECT_EQ(fired, (std::vector<std::string>{"a1", "a2", "a3", "b", "c"}));
    EXPECT_EQ(clock->now(), t0 + 3s);
    EXPECT_EQ(clock->timers(), 1);

    // Cancelling removes the timer from the count at once, so even an hour's advance fires nothing
    // more.
    late->cancel();
    EXPECT_EQ(clock->timers(), 0);
    clock->advance(1h);
    EXPECT_EQ(fired.size(), 5u);
}

TEST(ManualClock, TimersScheduledByAFiringTimerFireWithinTheSameAdvance) {
    auto clock = std::make_shared<ManualClock>();
    std::vector<std::string> fired;
    clock->schedule(clock->now() + 1s, [&] {
        fired.push_back("first");
        clock->schedule(clock->now() + 1s, [&] { fired.push_back("second"); });   // at 2s: within
        clock->schedule(clock->now() + 10s, [&] { fired.push_back("beyond"); });  // at 11s: not
        // Traced through advance(5s): "first" fires at 1s and adds "second" at 2s, "beyond" at 11s
        // and "now" at 1s. "now" comes before "between" at 1.5s, then "second"; "beyond" is left.
        clock->schedule(clock->now(), [&] { fired.push_back("now"); });           // due at once
    });
    clock->schedule(clock->now() + 1500ms, [&] { fired.push_back("between"); });
    clock->advance(5s);
    EXPECT_EQ(fired, (std::vector<std::string>{"first", "now", "between", "second"}));

    // A deadline already past fires on the next advance, even of nothing.
    clock->schedule(clock->now() - 1s, [&] { fired.push_back("past"); });
    // A zero advance still fires every timer whose deadline has passed.
    clock->advance(0s);
    EXPECT_EQ(fired.back(), "past");
}

TEST(ManualClock, CancelledTimerNeverFiresEvenWhenCancelledByAnEarlierTimer) {
    auto clock = std::make_shared<ManualClock>();
    bool fired = false;
    auto victim = clock->schedule(clock->now() + 2s, [&] { fired = true; });
    // The canceller is due at 1s and the victim at 2s; within one advance(3s) the canceller fires
    // first, and the victim must not fire afterwards.
    clock->schedule(clock->now() + 1s, [&] { victim->cancel(); });
    clock->advance(3s);
    EXPECT_FALSE(fired);
    victim->cancel();  // cancelling twice, or after the clock moved on, is harmless
}

TEST(ManualClock, SleepWakesOnlyWhenAdvancedPastItsDeadline) {
    auto clock = std::make_shared<ManualClock>();
    auto result = std::async(std::launch::async, [&] { return clock->sleep(10s); });
    // Wait until the sleeper is registered before advancing; otherwise the advance could come
    // before sleep reads now(), and its deadline would be counted from the later time.
    ASSERT_TRUE(clock->waitForSleepers(1));
    clock->advance(9s);
    // Still asleep at 9s of 10s; the 20ms wait is only a short check that it has not returned.
    EXPECT_EQ(result.wait_for(20ms), std::future_status::timeout);
    EXPECT_EQ(clock->sleepers(), 1);
    // The total reaches exactly 10s, and sleep returns true for a sleep that ran its full length.
    clock->advance(1s);
    ASSERT_EQ(result.wait_for(2s), std::future_status::ready);
    EXPECT_TRUE(result.get());
    EXPECT_EQ(clock->sleepers(), 0);
}

TEST(ManualClock, SleepReturnsFalseWhenItsTokenStops) {
    auto clock = std::make_shared<ManualClock>();
    std::stop_source stop;
    // "Until cancelled": the longest sleep must not wrap around into the past.
    auto result = std::async(std::launch::async,
                             [&] { return clock->sleep(Clock::Duration::max(), stop.get_token()); });
    ASSERT_TRUE(clock->waitForSleepers(1));
    // A day's advance must not wake a sleeper of the longest duration; it is still counted.
    clock->advance(24h);
    EXPECT_EQ(clock->sleepers(), 1);
    // Stopping the token wakes the sleeper, and sleep returns false for a sleep that was cut
    // short.
    stop.request_stop();
    ASSERT_EQ(result.wait_for(2s), std::future_status::ready);
    EXPECT_FALSE(result.get());
    EXPECT_EQ(clock->sleepers(), 0);
    // A token stopped beforehand never sleeps.
    EXPECT_FALSE(clock->sleep(1s, stop.get_token()));
}

TEST(ManualClock, SleepersAndTimersAreServedInOneDeadlineOrder) {
    auto clock = std::make_shared<ManualClock>();
    auto t0 = clock->now();
    std::vector<int> sleepersSeen;
    clock->schedule(t0 + 1s, [&] { sleepersSeen.push_back(clock->sleepers()); });
    clock->schedule(t0 + 3s, [&] { sleepersSeen.push_back(clock->sleepers()); });
    // The deadline is t0 + 2s because the clock has not moved; waitForSleepers below makes sure it
    // is registered before the advance.
    auto result = std::async(std::launch::async, [&] { return clock->sleep(2s); });
    ASSERT_TRUE(clock->waitForSleepers(1));
    // One advance of 5s has to wake the sleeper at 2s between the timers at 1s and 3s.
    clock->advance(5s);
    // At 1s the sleeper still sleeps; by 3s it has been woken.
    EXPECT_EQ(sleepersSeen, (std::vector<int>{1, 0}));
    EXPECT_TRUE(result.get());
}

TEST(ManualClock, WaitForSleepersTimesOutWhenNobodySleeps) {
    ManualClock clock;
    // With no sleeper, waitForSleepers gives up after 10ms and returns false instead of blocking.
    EXPECT_FALSE(clock.waitForSleepers(1, 10ms));
}

// ---- the system clock ---------------------------------------------------------

TEST(SystemClock, TimersFireInDeadlineOrderAndCancelledOnesNever) {
    auto clock = Clock::system();
    Log log;
    auto t0 = clock->now();
    // The cancelled timer is due between the other two but far enough out
    // that a loaded machine still cancels it before it is due.
    auto cancelled = clock->schedule(t0 + 60ms, [&] { log.add("cancelled"); });
    cancelled->cancel();
    // "second" is scheduled before "first" yet must fire after it, so the order comes from the
    // deadlines, not from the order of scheduling.
    auto second = clock->schedule(t0 + 80ms, [&] { log.add("second"); });
    auto first = clock->schedule(t0 + 40ms, [&] { log.add("first"); });
    // Had the cancelled timer fired, it would land between the two and the snapshot would fail.
    ASSERT_TRUE(log.waitForSize(2));
    EXPECT_EQ(log.snapshot(), (std::vector<std::string>{"first", "second"}));
    // now() is read after "second" has fired, so at least 80ms have passed.
    EXPECT_GE(clock->now(), t0 + 80ms);
}

TEST(SystemClock, SleepPassesTimeAndEndsEarlyWhenTheTokenStops) {
    auto clock = Clock::system();
    auto t0 = clock->now();
    EXPECT_TRUE(clock->sleep(2ms));
    EXPECT_GE(clock->now(), t0 + 2ms);

    std::stop_source stop;
    // A sleep of the longest duration can end only through the token, and it then returns false.
    auto result = std::async(std::launch::async,
                             [&] { return clock->sleep(Clock::Duration::max(), stop.get_token()); });
    std::this_thread::sleep_for(5ms);  // real time here: the system clock is what is tested
    stop.request_stop();
    ASSERT_EQ(result.wait_for(2s), std::future_status::ready);
    EXPECT_FALSE(result.get());
}

// ---- MainQueue ------------------------------------------------------------------

TEST(MainQueue, RunsWorkInOrderOnTheServingThreadUntilStopped) {
    MainQueue queue;
    std::vector<int> order;
    std::vector<bool> current;
    // The queue is not being served yet, so no thread is current.
    EXPECT_FALSE(queue.isCurrent());
    for (int i = 0; i < 5; ++i)
        queue.async([&, i] {
            order.push_back(i);
            current.push_back(queue.isCurrent());
        });
    std::thread::id servingThread;
    queue.async([&] {
        servingThread = std::this_thread::get_id();
        // stop is posted rather than called, so run() returns only after every item queued before
        // it has run.
        queue.async([&] { queue.stop(); });  // work queued by work runs after it
    });
    // The thread that calls run() becomes the serving thread: isCurrent is true inside the work
    // and false again on the test thread afterwards.
    std::thread server([&] { queue.run(); });
    server.join();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(current, std::vector<bool>(5, true));
    EXPECT_NE(servingThread, std::this_thread::get_id());
    EXPECT_FALSE(queue.isCurrent());
}

TEST(MainQueue, WorkFromManyThreadsKeepsEachThreadsOrder) {
    MainQueue queue;
    constexpr int threads = 4, perThread = 200;
    std::vector<std::vector<int>> seen(threads);
    std::atomic<int> done{0};
    std::vector<std::thread> producers;
    for (int t = 0; t < threads; ++t)
        producers.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i)
                queue.async([&, t, i] {
                    seen[t].push_back(i);
                    ++done;
                });
        });
    // Serves on the test thread until all 4 × 200 = 800 items have run or 2s pass; how threads
    // interleave is not checked, only each thread's own order.
    EXPECT_TRUE(queue.runUntil([&] { return done == threads * perThread; }, 2s));
    for (auto& p : producers) p.join();
    for (int t = 0; t < threads; ++t) {
        ASSERT_EQ(seen[t].size(), size_t(perThread));
        // Each thread's list must read 0 to 199 in the order that thread posted them.
        for (int i = 0; i < perThread; ++i) ASSERT_EQ(seen[t][i], i);
    }
}

TEST(MainQueue, ThrowingWorkReachesTheObserverWithWhereItWasPostedAndTheQueueGoesOn) {
    MainQueue queue;
    std::vector<Failure> failures;
    queue.setFailureObserver([&](const Failure& failure) { failures.push_back(failure); });
    std::vector<int> ran;
    queue.async([&] { ran.push_back(1); });
    // posted is the line of the first throwing item; "42" is reported at posted + 1, the Cancelled
    // at posted + 2 is skipped, and the after(0ms) item is reported at posted + 3.
    const auto posted = std::source_location::current().line() + 1;
    queue.async([] { throw std::runtime_error("boom"); });
    // A thrown value that is not a std::exception is still reported.
    queue.async([] { throw 42; });
    queue.async([] { throw Cancelled{}; });  // cancellation is no failure
    queue.after(0ms, [] { throw std::runtime_error("later"); });
    queue.async([&] { ran.push_back(2); });
    // drain runs the queued work on this thread and returns without a stop.
    queue.drain();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    ASSERT_EQ(failures.size(), 3u);
    EXPECT_EQ(failures[0].kind, Failure::Kind::threw);
    EXPECT_EQ(failures[0].where.line(), posted);
    EXPECT_NE(std::string(failures[0].where.file_name()).find("RuntimeTests.cpp"), std::string::npos);
    EXPECT_NE(failures[0].describe().find("boom"), std::string::npos);
    EXPECT_EQ(failures[1].where.line(), posted + 1);
    EXPECT_EQ(failures[2].where.line(), posted + 3);

    // The same under run().
    queue.async([] { throw std::runtime_error("boom"); });
    queue.async([&] {
        ran.push_back(3);
        queue.stop();
    });
    // This time the test thread serves through run() until the item stops it; the new throw makes
    // four reports.
    queue.run();
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(failures.size(), 4u);
}

TEST(MainQueue, AfterRunsWhenTheClockReachesItAndCancelledWorkNever) {
    auto clock = std::make_shared<ManualClock>();
    MainQueue queue;
    // With a ManualClock, after delays pass only through advance.
    queue.setClock(clock);
    std::vector<std::string> ran;
    auto a = queue.after(1s, [&] { ran.push_back("a"); });
    auto early = queue.after(1s, [&] { ran.push_back("cancelled before its time"); });
    auto b = queue.after(2s, [&] { ran.push_back("b"); });
    auto late = queue.after(3s, [&] { ran.push_back("cancelled after posting"); });
    auto zero = queue.after(0s, [&] { ran.push_back("zero"); });
    auto never = queue.after(Clock::Duration::max(), [&] { ran.push_back("never"); });

    early->cancel();
    EXPECT_TRUE(early->isCancelled());
    // Of the six items, early's timer is gone and zero is not counted, since it runs on the first
    // drain with no advance; a, b, late and never remain.
    EXPECT_EQ(clock->timers(), 4);  // the cancelled item's timer is gone at once

    queue.drain();
    EXPECT_EQ(ran, (std::vector<std::string>{"zero"}));
    // At 999ms, a (due at 1s) is not yet due.
    clock->advance(999ms);
    queue.drain();
    EXPECT_EQ(ran.size(), 1u);
    // Now at 2000ms in total: a at 1s and b at 2s are due, and drain runs them in that order.
    clock->advance(1001ms);
    queue.drain();
    EXPECT_EQ(ran, (std::vector<std::string>{"zero", "a", "b"}));

    // The timer has fired and posted the work; cancelling before the queue
    // reaches it still keeps it from running.
    clock->advance(1s);
    late->cancel();
    queue.drain();
    EXPECT_EQ(ran, (std::vector<std::string>{"zero", "a", "b"}));
    EXPECT_FALSE(a->isCancelled());
    // A year passes: late stays cancelled, and never, at the longest delay, does not run.
    clock->advance(24h * 365);
    queue.drain();
    EXPECT_EQ(ran.size(), 3u);
}

TEST(MainQueue, AfterFromWorkOnTheQueueAndCancelFromAnEarlierItem) {
    auto clock = std::make_shared<ManualClock>();
    MainQueue queue;
    queue.setClock(clock);
    std::vector<std::string> ran;
    std::shared_ptr<WorkItem> victim;
    queue.async([&] {
        victim = queue.after(2s, [&] { ran.push_back("victim"); });
        queue.after(1s, [&] {
            ran.push_back("canceller");
            victim->cancel();
        });
    });
    // Runs the outer item, which schedules both afters from clock time zero.
    queue.drain();
    clock->advance(1s);  // only the canceller is due
    clock->advance(1s);  // victim's timer is gone before it was due
    // Only here does the canceller's work run; its cancel keeps the victim from ever running.
    queue.drain();
    EXPECT_EQ(ran, (std::vector<std::string>{"canceller"}));
}

TEST(MainQueue, AfterOnTheSystemClockFires) {
    MainQueue queue;
    bool ran = false;
    queue.after(2ms, [&] { ran = true; });
    // With the default system clock, runUntil serves until the 2ms delay has passed and the item
    // has run.
    EXPECT_TRUE(queue.runUntil([&] { return ran; }, 2s));
}

TEST(MainQueue, RunUntilServesWorkPostedFromOtherThreadsAndTimesOut) {
    MainQueue queue;
    std::atomic<bool> current{false};
    int count = 0;
    auto poster = std::async(std::launch::async, [&] {
        for (int i = 0; i < 3; ++i)
            queue.async([&] {
                ++count;
                current = queue.isCurrent();
            });
    });
    // count is a plain int, yet both the work and the predicate run on this thread while runUntil
    // serves.
    EXPECT_TRUE(queue.runUntil([&] { return count == 3; }, 2s));
    EXPECT_TRUE(current);
    EXPECT_FALSE(queue.isCurrent());
    // The predicate never holds, so runUntil returns false after 10ms.
    EXPECT_FALSE(queue.runUntil([] { return false; }, 10ms));
}

TEST(MainQueue, SharedIsOneQueue) {
    EXPECT_EQ(&MainQueue::shared(), &MainQueue::shared());
    bool ran = false;
    // Within drain on the test thread, the shared queue counts as current inside its own work.
    MainQueue::shared().async([&] { ran = MainQueue::shared().isCurrent(); });
    MainQueue::shared().drain();
    EXPECT_TRUE(ran);
}

// ---- Task -----------------------------------------------------------------------

TEST(Task, CancelStopsCooperativeWorkAndKeepsTheCancelledError) {
    std::promise<void> started;
    TaskGroup group;
    auto task = group.start([&](std::stop_token token) {
        // Signals that the loop has begun, so the cancel below meets running work.
        started.set_value();
        while (true) {
            // Throws Cancelled once the token stops; that is the only way out of the loop, and it
            // becomes the task's error.
            checkCancelled(token);
            std::this_thread::yield();
        }
    });
    started.get_future().wait();
    EXPECT_FALSE(task.isFinished());
    EXPECT_FALSE(task.isCancelled());
    // While the task runs, waitFor returns false when its time runs out.
    EXPECT_FALSE(task.waitFor(5ms));
    task.cancel();
    EXPECT_TRUE(task.isCancelled());
    EXPECT_TRUE(task.token().stop_requested());
    ASSERT_TRUE(task.waitFor(2s));
    EXPECT_TRUE(task.isFinished());
    ASSERT_TRUE(task.error());
    EXPECT_THROW(std::rethrow_exception(task.error()), Cancelled);
}

TEST(Task, ErrorIsKeptAndCapturesAreReleasedBeforeWaitReturns) {
    auto owned = std::make_shared<int>(7);
    std::weak_ptr<int> watch = owned;
    TaskGroup group;
    std::vector<Failure> reported;  // the group's report; the handle keeps its own copy
    group.setFailureObserver([&](const Failure& failure) { reported.push_back(failure); });
    // owned is moved into the lambda, so watch expiring right after wait shows the lambda was
    // destroyed before wait returned.
    auto task = group.start([owned = std::move(owned)](std::stop_token) {
        throw std::runtime_error("broke with " + std::to_string(*owned));
    });
    Task copy = task;  // handles share one task
    copy.wait();
    EXPECT_TRUE(task.isFinished());
    EXPECT_TRUE(watch.expired());
    try {
        std::rethrow_exception(task.error());
        FAIL() << "no error kept";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "broke with 7");
    }

    // Waits for the group before reading reported, which the observer fills from the task's
    // thread.
    ASSERT_TRUE(group.waitFor(2s));
    EXPECT_EQ(reported.size(), 1U);
    // A body that returns normally leaves no error and is not cancelled.
    auto fine = group.start([](std::stop_token) {});
    fine.wait();
    EXPECT_FALSE(fine.error());
    EXPECT_FALSE(fine.isCancelled());
}

TEST(Task, DroppingTheHandleNeitherBlocksNorStopsTheWork) {
    std::promise<void> release;
    auto finished = std::make_shared<std::promise<bool>>();
    auto released = release.get_future().share();
    auto result = finished->get_future();
    TaskGroup group;
    {
        // The handle is dropped as soon as start returns; the work still runs, and its token shows
        // no stop.
        group.start([released, finished](std::stop_token token) {
            released.wait();
            finished->set_value(token.stop_requested());
        });
    }
    release.set_value();
    ASSERT_EQ(result.wait_for(2s), std::future_status::ready);
    EXPECT_FALSE(result.get());
}

TEST(Task, AnEmptyHandleDoesNothing) {
    // A default Task has no task: cancel and wait do nothing, it counts as finished, and its token
    // has no stop state.
    Task empty;
    empty.cancel();
    empty.wait();
    EXPECT_TRUE(empty.waitFor(0ms));
    EXPECT_TRUE(empty.isFinished());
    EXPECT_FALSE(empty.isCancelled());
    EXPECT_FALSE(empty.token().stop_possible());
    EXPECT_FALSE(empty.error());
}

}  // namespace
}  // namespace velmoran::platform

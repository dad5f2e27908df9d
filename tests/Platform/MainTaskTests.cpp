// Main-queue tasks and observers.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Runtime/Clock.hpp"
#include "Platform/Runtime/MainQueue.hpp"
#include "Platform/Runtime/MainTask.hpp"
#include "Platform/Runtime/Observers.hpp"
#include "Platform/Runtime/Uptime.hpp"

namespace velmoran::platform {
namespace {

using namespace std::chrono_literals;

class MainTaskTest : public ::testing::Test {
protected:
    void SetUp() override { MainQueue::shared().setClock(clock); }
    void TearDown() override {
        MainQueue::shared().drain();
        MainQueue::shared().setClock(nullptr);
    }
    void advance(Clock::Duration d) {
        clock->advance(d);
        MainQueue::shared().drain();
    }
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
};

// An owner whose member tasks hold it weakly.
struct Owner : std::enable_shared_from_this<Owner> {
    std::vector<std::string> log;

    MainTask sleeper(Clock::Duration d, std::string name) {
        log.push_back(name + " starts");
        co_await MainTask::sleep(d);
        log.push_back(name + " woke");
    }
    MainTask pauser() {
        co_await MainTask::pause(10s);
        log.push_back("paused");
        co_await MainTask::sleep(1s);
        log.push_back("slept");
    }
};

// A free task over a weak owner.
MainTask counting(std::weak_ptr<int> /*owner*/, int* count) {
    for (int i = 0; i < 3; ++i) {
        co_await MainTask::sleep(1s);
        ++*count;
    }
}

MainTask reading(std::shared_ptr<std::vector<int>> seen, Stream<int> stream, std::shared_ptr<std::string> end) {
    try {
        while (auto value = co_await MainTask::next(stream)) seen->push_back(*value);
        *end = "finished";
    } catch (const std::runtime_error& error) {
        *end = error.what();
    }
}

MainTask computing(std::shared_ptr<std::vector<std::string>> log) {
    const auto main = std::this_thread::get_id();
    auto result = co_await MainTask::offMain([main](std::stop_token) {
        return std::this_thread::get_id() == main ? std::string("on main") : std::string("off main");
    });
    log->push_back(result);
    log->push_back(MainQueue::shared().isCurrent() ? "back on main" : "elsewhere");
}

TEST_F(MainTaskTest, SleepsEndWhenTheClockReachesThemAndStartOnTheNextTurn) {
    auto owner = std::make_shared<Owner>();
    auto task = owner->sleeper(2s, "a");
    EXPECT_TRUE(owner->log.empty()) << "a task starts on the queue's next turn";
    MainQueue::shared().drain();
    EXPECT_EQ(owner->log, (std::vector<std::string>{"a starts"}));
    advance(1999ms);
    EXPECT_EQ(owner->log.size(), 1u);
    advance(1ms);
    EXPECT_EQ(owner->log, (std::vector<std::string>{"a starts", "a woke"}));
    EXPECT_TRUE(task.isFinished());
}

TEST_F(MainTaskTest, CancellationEndsTheTaskAtItsWaitBeforeOrAfterItStarts) {
    auto owner = std::make_shared<Owner>();
    auto early = owner->sleeper(1s, "early");
    early.cancel();
    auto late = owner->sleeper(1s, "late");
    MainQueue::shared().drain();
    late.cancel();
    EXPECT_FALSE(late.isFinished()) << "cancellation takes effect on the main queue";
    MainQueue::shared().drain();
    EXPECT_TRUE(early.isFinished());
    EXPECT_TRUE(late.isFinished());
    EXPECT_TRUE(late.isCancelled());
    advance(5s);
    EXPECT_EQ(owner->log, (std::vector<std::string>{"late starts"}));
    MainTask().cancel();  // an empty handle
    EXPECT_TRUE(MainTask().isFinished());
}

TEST_F(MainTaskTest, APauseCountsACancellationAsElapsedAndTheNextSleepEndsTheTask) {
    auto owner = std::make_shared<Owner>();
    auto task = owner->pauser();
    MainQueue::shared().drain();
    task.cancel();
    MainQueue::shared().drain();
    EXPECT_EQ(owner->log, (std::vector<std::string>{"paused"}));
    EXPECT_TRUE(task.isFinished());
}

TEST_F(MainTaskTest, AGoneOwnerIsNeverTouchedAgain) {
    auto owner = std::make_shared<Owner>();
    std::weak_ptr<Owner> weak = owner;
    auto task = owner->sleeper(1s, "a");
    MainQueue::shared().drain();
    owner.reset();
    EXPECT_TRUE(weak.expired());
    advance(1s);  // under the address sanitizer, touching the freed owner would fail here
    EXPECT_TRUE(task.isFinished());

    auto alive = std::make_shared<int>(0);
    int count = 0;
    auto free = counting(alive, &count);
    MainQueue::shared().drain();
    advance(1s);
    EXPECT_EQ(count, 1);
    alive.reset();
    advance(5s);
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(free.isFinished());
}

TEST_F(MainTaskTest, StreamElementsArriveInOrderAndAFailureIsRethrown) {
    for (const bool fails : {false, true}) {
        auto [stream, continuation] = makeStream<int>();
        auto seen = std::make_shared<std::vector<int>>();
        auto end = std::make_shared<std::string>();
        auto task = reading(seen, std::move(stream), end);
        for (int i = 1; i <= 3; ++i) continuation.yield(i);
        if (fails) {
            continuation.fail(std::make_exception_ptr(std::runtime_error("broken")));
        } else {
            continuation.finish();
        }
        ASSERT_TRUE(MainQueue::shared().runUntil([&] { return task.isFinished(); }));
        EXPECT_EQ(*seen, (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(*end, fails ? "broken" : "finished");
    }
}

TEST_F(MainTaskTest, CancellingAReaderStopsTheProducer) {
    auto [stream, continuation] = makeStream<int>();
    auto seen = std::make_shared<std::vector<int>>();
    auto end = std::make_shared<std::string>();
    auto task = reading(seen, std::move(stream), end);
    continuation.yield(7);
    ASSERT_TRUE(MainQueue::shared().runUntil([&] { return seen->size() == 1; }));
    task.cancel();
    ASSERT_TRUE(MainQueue::shared().runUntil([&] { return task.isFinished(); }));
    EXPECT_TRUE(continuation.isCancelled()) << "the producer's token fires";
    EXPECT_FALSE(continuation.yield(8));
    EXPECT_EQ(*end, "") << "a cancelled task is not resumed";
}

TEST_F(MainTaskTest, WorkOffTheMainThreadResumesOnMain) {
    auto log = std::make_shared<std::vector<std::string>>();
    auto task = computing(log);
    ASSERT_TRUE(MainQueue::shared().runUntil([&] { return task.isFinished(); }));
    EXPECT_EQ(*log, (std::vector<std::string>{"off main", "back on main"}));
}

TEST_F(MainTaskTest, UptimeFollowsTheQueueClock) {
    const double start = Uptime::now();
    clock->advance(1500ms);
    EXPECT_DOUBLE_EQ(Uptime::now() - start, 1.5);
    EXPECT_LT(Uptime::never, start);
}

TEST(Observers, TellEachObserverOfTheMomentUntilItsSubscriptionEnds) {
    Observers observers;
    std::vector<std::string> heard;
    auto first = observers.observe([&](std::string_view field) { heard.push_back("1:" + std::string(field)); });
    Observers::Subscription second;
    second = observers.observe([&](std::string_view field) {
        heard.push_back("2:" + std::string(field));
        second.reset();  // leaving while being told
    });
    observers.tell("shift");
    observers.tell("page");
    first.reset();
    observers.tell("info");
    EXPECT_EQ(heard, (std::vector<std::string>{"1:shift", "2:shift", "1:page"}));
    EXPECT_EQ(observers.count(), 0u);
}

TEST(Observers, ABatchTellsEachChangedFieldOnceAtTheEndOfTheOutermostBatch) {
    auto observers = std::make_unique<Observers>();
    std::vector<std::string> heard;
    auto watching = observers->observe([&](std::string_view field) { heard.emplace_back(field); });
    {
        const auto batch = observers->batch();
        observers->tell("shift");
        observers->tell("edits");
        {
            const auto inner = observers->batch();
            observers->tell("shift");
            observers->tell("page");
        }
        EXPECT_TRUE(heard.empty()) << "an inner batch tells nothing";
        observers->tell("edits");
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"shift", "edits", "page"}));
    observers->tell("shift");
    EXPECT_EQ(heard.size(), 4u) << "after the batch each change is told at once";

    // The object may go while its batch is open; the batch still tells.
    heard.clear();
    {
        const auto batch = observers->batch();
        observers->tell("info");
        observers.reset();
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"info"}));
}

}  // namespace
}  // namespace velmoran::platform

// The runtime's Stream: order, ends, failures, and the reader stopping the producer.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Runtime/Stream.hpp"
#include "tests/support/Failures.hpp"

namespace velmoran::platform {
namespace {

using namespace std::chrono_literals;

TEST(Stream, DeliversValuesInOrderThenTheEnd) {
    auto [stream, producer] = makeStream<int>();
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(producer.yield(i));
    producer.finish();
    EXPECT_FALSE(producer.yield(99));  // after the end: dropped, not an error
    producer.finish();
    EXPECT_EQ(stream.collect(), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(stream.next(), std::nullopt);
}

TEST(Stream, AValueThatSupersedesTheLastUnreadTakesItsPlace) {
    auto [stream, producer] = makeStream<int>();
    const auto odd = [](int unread) { return unread % 2 == 1; };
    producer.yieldReplacing(1, odd);  // nothing unread: queued
    producer.yieldReplacing(3, odd);  // replaces 1
    EXPECT_EQ(stream.next(), 3);
    producer.yieldReplacing(5, odd);  // the 3 was read: queued
    producer.yield(2);
    producer.yieldReplacing(7, odd);  // 2 is last: queued behind it
    producer.finish();
    EXPECT_FALSE(producer.yieldReplacing(9, odd));
    EXPECT_EQ(stream.collect(), (std::vector<int>{5, 2, 7}));
}

TEST(Stream, FailureComesOnlyAfterTheBufferedValuesAndOnlyOnce) {
    auto [stream, producer] = makeStream<std::string>();
    producer.yield("a");
    producer.yield("b");
    producer.fail(std::make_exception_ptr(std::runtime_error("broken")));
    producer.finish();  // the first end wins
    EXPECT_EQ(stream.next(), "a");
    EXPECT_EQ(stream.next(), "b");
    EXPECT_THROW(stream.next(), std::runtime_error);
    EXPECT_EQ(stream.next(), std::nullopt);
}

TEST(Stream, NextBlocksUntilAValueArrivesFromAnotherThread) {
    auto [stream, producer] = makeStream<int>();
    bool timedOut = false;
    EXPECT_EQ(stream.nextFor(5ms, &timedOut), std::nullopt);
    EXPECT_TRUE(timedOut);
    std::thread t([producer = producer] {
        producer.yield(1);
        producer.finish();
    });
    EXPECT_EQ(stream.next(), 1);
    EXPECT_EQ(stream.nextFor(2s, &timedOut), std::nullopt);
    EXPECT_FALSE(timedOut);
    t.join();
}

TEST(Stream, CancelDropsWhatIsBufferedIncludingAFailure) {
    auto [stream, producer] = makeStream<int>();
    producer.yield(1);
    producer.fail(std::make_exception_ptr(std::runtime_error("never seen")));
    stream.cancel();
    EXPECT_EQ(stream.next(), std::nullopt);
    // Even a producer that had already finished sees the reader go.
    EXPECT_TRUE(producer.isCancelled());
    EXPECT_TRUE(producer.stopToken().stop_requested());
}

TEST(Stream, TerminationHandlersRunOnceAndLateOnesAtOnce) {
    velmoran::testing::CapturedFailures failures;  // the throwing handler is reported, not dropped
    auto [stream, producer] = makeStream<int>();
    int runs = 0;
    producer.onTermination([&] { ++runs; });
    producer.onTermination([] { throw std::runtime_error("a handler that throws"); });
    producer.onTermination([&] { ++runs; });  // still runs after the one that threw
    producer.finish();
    EXPECT_EQ(runs, 2);
    stream.cancel();
    producer.fail(std::make_exception_ptr(std::runtime_error("late")));
    EXPECT_EQ(runs, 2);
    producer.onTermination([&] { ++runs; });
    EXPECT_EQ(runs, 3);
}

// Two threads that race `first` against `second` once a round, for
// `rounds` rounds: each spins until the round begins, so the two start within
// a few instructions of each other, as two threads started for the round
// would, without a thread start (and its sanitizer set-up) per round.
class Racers {
public:
    Racers(std::function<void()> first, std::function<void()> second)
        : first_(std::move(first)), second_(std::move(second)), a_([this] { serve(first_); }),
          b_([this] { serve(second_); }) {}
    ~Racers() {
        over_ = true;
        a_.join();
        b_.join();
    }
    // Runs one round and returns when both have done their part.
    void race() {
        done_ = 0;
        round_.fetch_add(1);
        while (done_ < 2) std::this_thread::yield();
    }

private:
    void serve(const std::function<void()>& part) {
        int seen = 0;
        while (true) {
            while (round_ == seen && !over_) std::this_thread::yield();
            if (over_) return;
            seen = round_;
            part();
            ++done_;
        }
    }
    std::function<void()> first_, second_;
    std::atomic<int> round_{0};
    std::atomic<int> done_{0};
    std::atomic<bool> over_{false};
    std::thread a_, b_;
};

TEST(Stream, CancelRacingFinishRunsTheHandlerExactlyOnce) {
    std::optional<Stream<int>> stream;
    std::optional<Continuation<int>> producer;
    Racers racers([&] { stream->cancel(); },
                  [&] {
                      producer->yield(1);
                      producer->finish();
                  });
    for (int i = 0; i < 500; ++i) {
        auto [s, p] = makeStream<int>();
        stream.emplace(std::move(s));
        producer.emplace(std::move(p));
        std::atomic<int> runs{0};
        producer->onTermination([&] { ++runs; });
        racers.race();
        ASSERT_EQ(runs, 1) << "iteration " << i;
        // A handler registered once it is all over runs straight away, once.
        producer->onTermination([&] { ++runs; });
        ASSERT_EQ(runs, 2);
        stream.reset();
        producer.reset();
    }
}

TEST(Stream, DestroyingTheReaderRacingTheLastProducerGoingRunsTheHandlerOnce) {
    std::optional<Stream<int>> stream;
    std::optional<Continuation<int>> producer;
    Racers racers([&] { stream.reset(); },
                  [&] {
                      producer->yield(1);
                      producer.reset();  // the last copy goes: the stream ends
                  });
    for (int i = 0; i < 500; ++i) {
        std::atomic<int> runs{0};
        {
            auto [s, p] = makeStream<int>();
            p.onTermination([&] { ++runs; });
            stream.emplace(std::move(s));
            producer.emplace(std::move(p));
        }
        racers.race();
        ASSERT_EQ(runs, 1) << "iteration " << i;
    }
}

TEST(Stream, DroppingEveryContinuationEndsTheStream) {
    Stream<int> stream;
    {
        auto [s, producer] = makeStream<int>();
        stream = std::move(s);
        auto copy = producer;
        copy.yield(1);
    }
    EXPECT_EQ(stream.nextFor(2s), 1);
    bool timedOut = true;
    EXPECT_EQ(stream.nextFor(2s, &timedOut), std::nullopt);
    EXPECT_FALSE(timedOut);
}

// A producer that would run for ever unless the reader's going stops it.
// The promise is shared with the body, which may still be returning from
// set_value when the test ends.
struct EndlessProducer {
    TaskGroup tasks;
    std::shared_ptr<std::promise<void>> exited = std::make_shared<std::promise<void>>();
    std::future<void> exitedFuture = exited->get_future();

    Stream<int> start() {
        return Stream<int>::spawn(tasks, [exited = exited](const Continuation<int>& out) {
            auto token = out.stopToken();
            for (int i = 0; !token.stop_requested(); ++i) {
                out.yield(i);
                std::this_thread::yield();
            }
            exited->set_value();
        });
    }
    bool hasExited() { return exitedFuture.wait_for(2s) == std::future_status::ready; }
};

TEST(Stream, ReaderCancellingMidStreamStopsASpawnedProducer) {
    EndlessProducer producer;
    auto stream = producer.start();
    EXPECT_EQ(stream.next(), 0);
    EXPECT_EQ(stream.next(), 1);
    EXPECT_EQ(stream.next(), 2);
    stream.cancel();
    EXPECT_TRUE(producer.hasExited());
    EXPECT_EQ(stream.next(), std::nullopt);
}

TEST(Stream, DestroyingTheReaderStopsASpawnedProducer) {
    EndlessProducer producer;
    {
        auto stream = producer.start();
        EXPECT_EQ(stream.next(), 0);
    }
    EXPECT_TRUE(producer.hasExited());
}

TEST(Stream, TheOwnerGoingStopsASpawnedProducerAndTheReaderSeesCancelled) {
    EndlessProducer producer;
    auto stream = producer.start();
    EXPECT_EQ(stream.next(), 0);
    producer.tasks.close();
    EXPECT_TRUE(producer.hasExited());
    EXPECT_THROW(while (stream.next()) {}, Cancelled);
}

TEST(Stream, SpawnedBodyThatThrowsFailsTheStreamAfterItsValues) {
    TaskGroup tasks;
    auto stream = Stream<int>::spawn(tasks, [](const Continuation<int>& out) {
        out.yield(1);
        out.yield(2);
        throw std::runtime_error("body failed");
    });
    EXPECT_EQ(stream.next(), 1);
    EXPECT_EQ(stream.next(), 2);
    try {
        stream.next();
        FAIL() << "the failure was not rethrown";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "body failed");
    }
}

TEST(Stream, SpawnedBodyThatReturnsFinishesTheStream) {
    TaskGroup tasks;
    auto stream = Stream<std::unique_ptr<int>>::spawn(tasks, [](const auto& out) {
        out.yield(std::make_unique<int>(4));
    });
    auto values = stream.collect();
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(*values[0], 4);
}

}  // namespace
}  // namespace velmoran::platform

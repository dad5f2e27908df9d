/*
 * Checks the scripted engine that tests use in place of a model. It turns a request into a stream
 * of events: an optional partial text first, then a working and a done event for each step title
 * (ids "s0", "s1", …), then the reply as the result. A shared ManualClock decides when its pauses
 * end, so timing tests move time by hand rather than waiting. readAll drains a stream into its
 * events and the exception it ended with. Availability, blank input, needed apps, refusal, pacing,
 * cancellation and the order in which the engine consults its functions are each covered, and the
 * engine records every request, including ones that fail.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Runtime/Cancelled.hpp"
#include "Platform/Runtime/Clock.hpp"
#include "VelmoranKit/Engine/FakeEngine.hpp"
#include "tests/support/Waiting.hpp"

using namespace std::chrono_literals;
using velmoran::EngineAvailability;
using velmoran::EngineError;
using velmoran::FakeEngine;
using velmoran::RunEvent;
using velmoran::RunRequest;
using velmoran::RunStep;
using velmoran::platform::ManualClock;
using velmoran::platform::Stream;

namespace {

// What one run produced. error is null when the stream ended normally.
struct Outcome {
    std::vector<RunEvent> events;
    std::exception_ptr error;

    // Rethrows the stored exception to recover its type. If there is none, or it is not an
    // EngineError, the test is marked failed and a placeholder error is returned so the caller's
    // comparison still runs.
    EngineError engineError() const {
        try {
            if (error) std::rethrow_exception(error);
        } catch (const EngineError& e) {
            return e;
        } catch (...) {
        }
        ADD_FAILURE() << "the run did not end with an engine error";
        return EngineError::failed("");
    }
};

// Reads until the stream ends. The exception handed back by the helper becomes outcome.error.
Outcome readAll(Stream<RunEvent>& stream) {
    Outcome outcome;
    outcome.error = velmoran::testing::readInto(stream, outcome.events);
    return outcome;
}

// Sets no copied message, skill apps or skipped apps, so whether the text is blank alone decides
// if a run has something to work on.
RunRequest request(std::string text) {
    RunRequest r;
    r.skill.id = "polish";
    r.text = std::move(text);
    return r;
}

// Ids follow step position ("s0", "s1"), except for the needed-app step, whose id is the app name.
RunEvent step(const char* id, const std::string& title, RunStep::State state) {
    return RunEvent::step(RunStep(id, title, state));
}

class FakeEngineTest : public ::testing::Test {
protected:
    // The same clock is handed to the engine, so any sleep inside a run ends only when a test
    // calls advance.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    // A zero delay means runs pause only when a test sets delay or slow. The reply prefixes "done:
    // " so each result shows which text it answered.
    FakeEngine engine{EngineAvailability::available(), {"Reading", "Writing"}, FakeEngine::Duration::zero(),
                      [](const RunRequest& r) { return "done: " + r.text; }, clock};
};

TEST_F(FakeEngineTest, playsTheStepsThenTheResult) {
    auto stream = engine.run(request("hello"));
    const auto outcome = readAll(stream);
    EXPECT_FALSE(outcome.error);
    const std::vector<RunEvent> expected{
        step("s0", "Reading", RunStep::State::working), step("s0", "Reading", RunStep::State::done),
        step("s1", "Writing", RunStep::State::working), step("s1", "Writing", RunStep::State::done),
        RunEvent::result("done: hello")};
    EXPECT_EQ(outcome.events, expected);
    ASSERT_EQ(engine.requests().size(), 1u);
    EXPECT_EQ(engine.requests()[0].text, "hello");
}

// Four events: the partial, the step's working and done events, then the result. The partial comes
// before any step.
TEST_F(FakeEngineTest, partialComesFirst) {
    engine.partial = [](const RunRequest&) { return std::optional<std::string>("Dra"); };
    engine.steps = {"Reading"};
    auto stream = engine.run(request("hello"));
    const auto outcome = readAll(stream);
    ASSERT_EQ(outcome.events.size(), 4u);
    EXPECT_EQ(outcome.events[0], RunEvent::partial("Dra"));
    EXPECT_EQ(outcome.events[1], step("s0", "Reading", RunStep::State::working));
}

// Fails before producing any event, yet the request is still recorded.
TEST_F(FakeEngineTest, unavailableFailsAtOnceWithoutEvents) {
    engine.available = EngineAvailability::modelNotReady();
    EXPECT_EQ(engine.availability(), EngineAvailability::modelNotReady());
    auto stream = engine.run(request("hello"));
    const auto outcome = readAll(stream);
    EXPECT_TRUE(outcome.events.empty());
    EXPECT_EQ(outcome.engineError(), EngineError::unavailable(EngineAvailability::modelNotReady()));
    EXPECT_EQ(engine.requests().size(), 1u);
}

// Text of only white space fails with nothingToWorkOn unless a copied message or skill apps are
// present. In that case the reply still gets the blank text, which gives "done:  " with two
// spaces.
TEST_F(FakeEngineTest, blankTextNeedsACopiedMessageOrAppsToRun) {
    auto blank = engine.run(request(" \n\t "));
    const auto outcome = readAll(blank);
    EXPECT_TRUE(outcome.events.empty());
    EXPECT_EQ(outcome.engineError(), EngineError::nothingToWorkOn());

    auto withCopy = request(" ");
    withCopy.copied = velmoran::CopiedMessage{"are you in?", {}};
    auto copied = engine.run(withCopy);
    EXPECT_EQ(readAll(copied).events.back(), RunEvent::result("done:  "));

    auto withApps = request("");
    withApps.skill.apps = {"calendar"};
    auto apps = engine.run(withApps);
    EXPECT_FALSE(readAll(apps).error);
    EXPECT_EQ(engine.requests().size(), 3u);
}

// With no steps, a needed app yields one working step and a needsAccess event, with no result and
// no error. Skipping the app, or reaching it, lets the run go straight to the result.
TEST_F(FakeEngineTest, aNeededAppStopsTheRunUnlessReachedOrSkipped) {
    engine.steps = {};
    engine.needs = "mail";
    auto needed = engine.run(request("hello"));
    const auto outcome = readAll(needed);
    EXPECT_FALSE(outcome.error);
    EXPECT_EQ(outcome.events,
              (std::vector<RunEvent>{step("mail", "Needs your mail", RunStep::State::working),
                                     RunEvent::needsAccess("mail")}));

    auto skipping = request("hello");
    skipping.skippedApps = {"mail"};
    auto skipped = engine.run(skipping);
    EXPECT_EQ(readAll(skipped).events, std::vector<RunEvent>{RunEvent::result("done: hello")});

    engine.reaches = [](const std::string& app) { return app == "mail"; };
    auto reached = engine.run(request("hello"));
    EXPECT_EQ(readAll(reached).events, std::vector<RunEvent>{RunEvent::result("done: hello")});
}

// Both steps play (four events) before the run ends with the failed error instead of a result.
TEST_F(FakeEngineTest, aRefusingRunFailsAfterItsSteps) {
    engine.refuses = [](const RunRequest& r) { return r.text == "no"; };
    auto refused = engine.run(request("no"));
    const auto outcome = readAll(refused);
    EXPECT_EQ(outcome.events.size(), 4u);
    EXPECT_EQ(outcome.engineError(),
              EngineError::failed("That didn't come out right, so there's nothing to insert. Try again."));
}

// Only the request named "slow" gets the 5s pause. Advancing 4s leaves it sleeping, and the last
// 1s releases it. The quick request must end with the clock never moving.
TEST_F(FakeEngineTest, slowPacesOnlyItsRequestOnTheClock) {
    engine.steps = {"Reading"};
    engine.slow = [](const RunRequest& r) {
        return r.text == "slow" ? std::optional<FakeEngine::Duration>(5s) : std::nullopt;
    };
    auto quick = engine.run(request("quick"));
    EXPECT_FALSE(readAll(quick).error);  // no pause: ends without the clock moving

    auto slow = engine.run(request("slow"));
    ASSERT_TRUE(clock->waitForSleepers(1));
    clock->advance(4s);
    EXPECT_EQ(clock->sleepers(), 1);
    clock->advance(1s);
    EXPECT_EQ(readAll(slow).events.back(), RunEvent::result("done: slow"));
}

// With two steps and a 1s delay, the run sleeps twice. Steps and reply changed during the first
// sleep do not show up: there are still five events, and the result answers "hello".
TEST_F(FakeEngineTest, laterChangesDoNotReachARunningScript) {
    engine.delay = 1s;
    auto stream = engine.run(request("hello"));
    ASSERT_TRUE(clock->waitForSleepers(1));
    engine.steps = {"Other"};
    engine.reply = [](const RunRequest&) { return std::string("changed"); };
    clock->advance(1s);
    ASSERT_TRUE(clock->waitForSleepers(1));
    clock->advance(1s);
    const auto outcome = readAll(stream);
    ASSERT_EQ(outcome.events.size(), 5u);
    EXPECT_EQ(outcome.events.back(), RunEvent::result("done: hello"));
}

// After cancel, the producer must leave its hour-long sleep with the clock never moving. The loop
// polls real time for up to 5s. Advancing 2h afterwards proves reply was never called.
TEST_F(FakeEngineTest, stopsItsWorkWhenTheReaderStops) {
    engine.delay = 1h;
    auto replies = std::make_shared<std::atomic<int>>(0);
    engine.reply = [replies](const RunRequest&) {
        ++*replies;
        return std::string("late");
    };
    auto stream = engine.run(request("hello"));
    auto first = stream.nextFor(5s);
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, step("s0", "Reading", RunStep::State::working));
    ASSERT_TRUE(clock->waitForSleepers(1));

    stream.cancel();
    // The producer leaves its pause without the clock moving: it saw the stop.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (clock->sleepers() > 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_EQ(clock->sleepers(), 0);
    EXPECT_EQ(stream.nextFor(1s), std::nullopt);
    clock->advance(2h);
    EXPECT_EQ(*replies, 0);
}

// All four functions are called inside run, before it returns, in the order slow, partial,
// refuses, reaches.
TEST_F(FakeEngineTest, asksItsFunctionsBeforePlayingInTheirFixedOrder) {
    // Owners may count or log in these; the run asks each once, in order,
    // before it returns the stream.
    auto asked = std::make_shared<std::vector<std::string>>();
    engine.slow = [asked](const RunRequest&) {
        asked->push_back("slow");
        return std::optional<FakeEngine::Duration>();
    };
    engine.partial = [asked](const RunRequest&) {
        asked->push_back("partial");
        return std::optional<std::string>();
    };
    engine.refuses = [asked](const RunRequest&) {
        asked->push_back("refuses");
        return false;
    };
    engine.needs = "calendar";
    engine.reaches = [asked](const std::string&) {
        asked->push_back("reaches");
        return true;
    };
    auto stream = engine.run(request("hello"));
    EXPECT_EQ(*asked, (std::vector<std::string>{"slow", "partial", "refuses", "reaches"}));
    EXPECT_EQ(readAll(stream).events.back(), RunEvent::result("done: hello"));
}

// Built without a clock argument. prewarm records no request.
TEST(FakeEngine, prewarmDoesNothing) {
    FakeEngine engine(EngineAvailability::available(), {}, FakeEngine::Duration::zero(),
                      [](const RunRequest&) { return std::string("x"); });
    engine.prewarm();
    EXPECT_TRUE(engine.requests().empty());
}

}  // namespace

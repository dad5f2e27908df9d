// How a run's events grow its trace, how a failure closes it, and the
// versions of a result on a manual clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Platform/Runtime/Cancelled.hpp"
#include "Platform/Runtime/Clock.hpp"
#include "Platform/Runtime/MainQueue.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Engine/Tools.hpp"
#include "VelmoranKit/Keyboard/ResultVersions.hpp"
#include "VelmoranKit/Records/RunTrace.hpp"

namespace velmoran {
namespace {

using namespace std::chrono_literals;
using platform::Date;
using State = RunStep::State;

// Wraps a step with no parent, titled "Title " plus its id, in a step event; leaving out the
// detail sends a step with no detail.
RunEvent step(std::string id, State state, std::optional<std::string> detail = std::nullopt) {
    return RunEvent::step(RunStep(id, "Title " + id, state, std::nullopt, std::move(detail)));
}

// The first event of any kind sets the start, and a partial adds no step. Reporting an id again
// merges into its step: the first working report keeps its start, done sets the end, and a new
// state without a detail keeps the old one only while the state is unchanged.
TEST(RunTraceEvents, StepsMergeWhenReportedAgain) {
    RunTrace trace;
    trace.apply(RunEvent::partial("x"), Date{10});
    EXPECT_EQ(trace.began, Date{10});
    EXPECT_TRUE(trace.isEmpty());

    trace.apply(step("a", State::working, "reading"), Date{11});
    trace.apply(step("a", State::done), Date{12});
    EXPECT_EQ(trace.steps[0].started, Date{11});
    EXPECT_EQ(trace.steps[0].ended, Date{12});
    EXPECT_FALSE(trace.steps[0].detail) << "a new state without a detail drops the old one";

    trace.apply(step("b", State::working, "kept"), Date{13});
    trace.apply(step("b", State::working), Date{14});
    EXPECT_EQ(trace.steps[1].detail, "kept");
    trace.apply(step("a", State::working), Date{15});
    EXPECT_FALSE(trace.steps[0].ended);
    EXPECT_FALSE(trace.ended) << "steps never end the trace";

    // Sixty new ids stop the list at 48 steps, while a known id is still merged in place.
    for (int i = 0; i < 60; ++i) trace.apply(step("s" + std::to_string(i), State::done), Date{16});
    EXPECT_EQ(trace.steps.size(), 48u);
    trace.apply(step("a", State::done), Date{17});
    EXPECT_EQ(trace.steps[0].state, State::done);

    // The first result ends the trace, and a later event does not move that end.
    trace.apply(RunEvent::result("r"), Date{20});
    trace.apply(RunEvent::needsPlace("x"), Date{30});
    EXPECT_EQ(trace.ended, Date{20});
}

// A found item fills the detail of its app's step only while that detail is empty and the title is
// not, so the first real title stays. needsAccess fails the step and keeps its detail, but does
// not end the trace.
TEST(RunTraceEvents, FoundThinkingAndAccess) {
    RunTrace trace;
    trace.apply(step("gmail", State::working), Date{1});
    trace.apply(step("notion", State::working, "busy"), Date{1});
    FoundItem item;
    item.app = "gmail";
    item.title = "";
    trace.apply(RunEvent::found(item), Date{2});
    EXPECT_FALSE(trace.steps[0].detail);
    item.title = "Flight to Oslo";
    trace.apply(RunEvent::found(item), Date{2});
    EXPECT_EQ(trace.steps[0].detail, "Flight to Oslo");
    item.title = "Other";
    trace.apply(RunEvent::found(item), Date{2});
    EXPECT_EQ(trace.steps[0].detail, "Flight to Oslo");

    trace.apply(RunEvent::needsAccess("gmail"), Date{3});
    EXPECT_EQ(trace.steps[0].state, State::failed);
    EXPECT_EQ(trace.steps[0].detail, "Flight to Oslo");
    EXPECT_FALSE(trace.ended);

    // Thinking is trimmed at both ends and keeps the last 6000 characters, so the final 'y'
    // survives and the leading x's are cut.
    trace.apply(RunEvent::thinking("  " + std::string(7000, 'x') + "y\n"), Date{4});
    EXPECT_EQ(trace.thinking.size(), 6000u);
    EXPECT_EQ(trace.thinking.back(), 'y');
}

// stop() fails each working step and sets its detail from the error, unless the step already has
// one. Done steps and the other step's own detail stay as they were. The reason comes from the
// error's kind and text, as the table lists.
TEST(RunTraceEvents, FailuresAndTheirReasons) {
    struct Failure {
        std::exception_ptr error;
        std::string reason;
    };
    const std::vector<Failure> cases{
        {std::make_exception_ptr(AccessNeeded("notion")), "Not allowed"},
        {std::make_exception_ptr(AccessNeeded("")), "Didn't finish"},
        {std::make_exception_ptr(EngineError::failed("That took too long to answer.")), "Took too long"},
        {std::make_exception_ptr(EngineError::refused("That took too long")), "Didn't finish"},
        {std::make_exception_ptr(std::runtime_error("x")), "Didn't finish"},
    };
    for (const Failure& c : cases) {
        RunTrace trace;
        trace.apply(step("a", State::working), Date{1});
        trace.apply(step("b", State::working, "own"), Date{1});
        trace.apply(step("c", State::done), Date{1});
        trace.stop(c.error, Date{5});
        EXPECT_EQ(trace.steps[0].state, State::failed);
        EXPECT_EQ(trace.steps[0].detail, c.reason);
        EXPECT_EQ(trace.steps[1].detail, "own");
        EXPECT_EQ(trace.steps[2].state, State::done);
        EXPECT_EQ(trace.ended, Date{5});
        EXPECT_TRUE(trace.failed());
    }
    // Cancelling leaves working steps as they are and sets no end, so there is no duration.
    RunTrace cancelled;
    cancelled.apply(step("a", State::working), Date{1});
    cancelled.stop(std::make_exception_ptr(platform::Cancelled()), Date{5});
    EXPECT_EQ(cancelled.steps[0].state, State::working);
    EXPECT_FALSE(cancelled.ended);
    EXPECT_FALSE(cancelled.duration());

    // An end before the start gives a duration of 0, not a negative one.
    RunTrace backwards;
    backwards.began = Date{10};
    backwards.ended = Date{8};
    EXPECT_EQ(backwards.duration(), 0);
}

// Puts the shared main queue on a manual clock, so timed work runs only when after() moves the
// clock. TearDown drains and detaches the clock so no queued work carries into the next test.
class ResultVersionsTest : public ::testing::Test {
protected:
    void SetUp() override { platform::MainQueue::shared().setClock(clock); }
    void TearDown() override {
        platform::MainQueue::shared().drain();
        platform::MainQueue::shared().setClock(nullptr);
    }
    // Drains before advancing so work queued now is scheduled, then drains again so timers due
    // within d run.
    void after(platform::Clock::Duration d) {
        platform::MainQueue::shared().drain();
        clock->advance(d);
        platform::MainQueue::shared().drain();
    }
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    std::shared_ptr<ResultVersions> versions = ResultVersions::make();
    const Refinement shorter = Refinement::kind(Refinement::Kind::shorter);
};

// begin() alone makes no version to go back to, and wrote() streams text only while one is
// waiting. Finishing after a step back drops the later "three", leaving one, two and four, and
// made() counts all three finished ones.
TEST_F(ResultVersionsTest, AddingAfterSteppingBackReplacesTheRest) {
    versions->start("one");
    versions->begin(shorter, platform::MainTask());
    EXPECT_FALSE(versions->canGoBack());
    versions->wrote("tw");
    EXPECT_EQ(versions->writing(), "tw");
    versions->finish("two", shorter);
    versions->begin(shorter, platform::MainTask());
    versions->finish("three", shorter);
    EXPECT_TRUE(versions->back());
    versions->begin(shorter, platform::MainTask());
    versions->finish("four", shorter);
    ASSERT_EQ(versions->list().size(), 3u);
    EXPECT_EQ(versions->current()->text, "four");
    EXPECT_FALSE(versions->forward());
    EXPECT_TRUE(versions->back());
    EXPECT_TRUE(versions->back());
    EXPECT_FALSE(versions->back());
    EXPECT_EQ(versions->made(), 3);

    // Standing on text equal to the current version changes nothing. New text replaces the later
    // versions with one that has no refinement, and wrote() is then ignored because nothing waits.
    versions->stand("one");
    EXPECT_EQ(versions->list().size(), 3u);
    versions->stand("edited");
    EXPECT_EQ(versions->list().size(), 2u);
    EXPECT_FALSE(versions->current()->by);
    versions->wrote("ignored");
    EXPECT_EQ(versions->writing(), "");

    // end() clears the versions and the wait, but made() keeps its count.
    versions->setWaiting(shorter);
    versions->end();
    EXPECT_TRUE(versions->list().empty());
    EXPECT_FALSE(versions->waiting());
    EXPECT_EQ(versions->made(), 3);
    EXPECT_FALSE(versions->current());
}

// A finish with unchanged text counts nothing and notes "Nothing changed." The clock moves while a
// newer note shows, and the older note's expiry must not clear that newer text. After end(), a new
// note is never shown.
TEST_F(ResultVersionsTest, NotesClearOnlyTheirOwnText) {
    versions->start("one");
    versions->finish("one", shorter);
    EXPECT_EQ(versions->made(), 0);
    EXPECT_EQ(versions->note(), "Nothing changed.");
    after(3s);
    versions->say("second");
    after(1s);
    EXPECT_EQ(versions->note(), "second");
    versions->end();
    EXPECT_FALSE(versions->note());
    versions->say("third");
    after(4s);
    EXPECT_FALSE(versions->note());
}

}  // namespace
}  // namespace velmoran

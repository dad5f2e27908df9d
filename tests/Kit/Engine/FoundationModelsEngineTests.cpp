/*
 * Tests the engine that runs a skill on a language model: how it passes on availability and
 * prewarm, the order of a run's events, reading late, model errors, stopping, the time limit, and
 * how each thrown end of a run becomes an event or an error. EngineTest installs a
 * ScriptedLanguageModel as the current model. That model and the engine share one ManualClock, so
 * the model's pace and the run's time limit move only when a test advances the clock. SetUp and
 * TearDown call OnDeviceModel::letGo so no test inherits a held model. The local ScriptedTextModel
 * double lets a test decide what a write returns or throws. readModel collects a stream's events
 * and end, and engineErrorOf and isCancelled sort that end by type.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Intelligence/LanguageModel.hpp"
#include "Platform/Runtime/Cancelled.hpp"
#include "Platform/Runtime/Clock.hpp"
#include "Platform/Simulation/ScriptedLanguageModel.hpp"
#include "VelmoranKit/Engine/AppleTranslator.hpp"
#include "VelmoranKit/Engine/FoundationModelsEngine.hpp"
#include "VelmoranKit/Engine/OnDeviceModel.hpp"
#include "VelmoranKit/Engine/Tools.hpp"
#include "VelmoranKit/Find/Choosing.hpp"
#include "VelmoranKit/Skills/Words.hpp"
#include "tests/support/Waiting.hpp"

using namespace std::chrono_literals;
using velmoran::AccessNeeded;
using velmoran::Choosing;
using velmoran::EngineAvailability;
using velmoran::EngineError;
using velmoran::FoundationModelsEngine;
using velmoran::OnDeviceModel;
using velmoran::PlaceNeeded;
using velmoran::RunEvent;
using velmoran::RunRequest;
using velmoran::RunStep;
using velmoran::TextModel;
using velmoran::ToolBox;
using velmoran::Writing;
using namespace velmoran::platform;

using velmoran::testing::eventually;

namespace {

// Everything a stream produced, in arrival order, plus the exception it ended with; a null error
// means it ended normally.
struct ModelOutcome {
    std::vector<RunEvent> events;
    std::exception_ptr error;
};

// readInto fills the events and returns the stream's end as an exception pointer, which becomes
// the outcome's error.
ModelOutcome readModel(Stream<RunEvent>& stream) {
    ModelOutcome outcome;
    outcome.error = velmoran::testing::readInto(stream, outcome.events);
    return outcome;
}

// Rethrows only to test the exception's type. A null pointer returns nullopt without throwing, and
// so does any type other than EngineError. A comparison with an expected EngineError therefore
// fails on a cancellation.
std::optional<EngineError> engineErrorOf(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const EngineError& e) {
        return e;
    } catch (...) {
    }
    return std::nullopt;
}

// Same rethrow-and-catch test as engineErrorOf, but true only for Cancelled; a null pointer or any
// other type gives false.
bool isCancelled(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const Cancelled&) {
        return true;
    } catch (...) {
    }
    return false;
}

// An English-only polish request; the tests pass an empty text to reach the nothing-to-work-on
// failure.
RunRequest modelRequest(std::string text) {
    RunRequest r;
    r.skill.id = "polish";
    r.skill.instructions = "Fix spelling and grammar.";
    r.text = std::move(text);
    r.languages = {"en"};
    return r;
}

// A text model whose write does what the test says.
class ScriptedTextModel : public TextModel {
public:
    // write forwards here unchanged; a test that lets write run without setting it gets
    // std::bad_function_call from the empty std::function.
    std::function<std::string(const Writing&, const Partial&, std::stop_token)> onWrite;
    // Counts every prewarm call with no check of state, so a test can see whether the engine
    // prewarms a model that is not ready.
    int prewarms = 0;

    // Starts not ready, so a run refuses to write until a test sets it to available.
    EngineAvailability state = EngineAvailability::modelNotReady();
    EngineAvailability availability() const override { return state; }
    bool writes(std::string_view) const override { return true; }
    std::string write(const Writing& writing, const Partial& partial, std::stop_token token) override {
        return onWrite(writing, partial, token);
    }
    void prewarm() override { ++prewarms; }
};

// Each test gets a fresh clock, scripted model and engine, because gtest builds a new fixture
// object per test.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Lets go of any on-device model a previous test left held, before the scripted one is
        // installed.
        OnDeviceModel::letGo();
        velmoran::Words::setBundle(std::make_shared<const velmoran::WordsBundle>());
        // The engine's runs go to whatever model is current, here the scripted one, whose reply is
        // grown word by word into the partials "Their", "Their going", "Their going home.".
        LanguageModel::setCurrent(scripted);
        scripted->setReply("Their going home.");
    }
    void TearDown() override {
        LanguageModel::setCurrent(nullptr);
        OnDeviceModel::letGo();
    }

    // One clock for the model's pacing and the engine's timers; ManualClock exposes the sleepers
    // and timers the tests wait on.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<ScriptedLanguageModel> scripted = std::make_shared<ScriptedLanguageModel>(clock);
    FoundationModelsEngine engine{ToolBox{}, nullptr, clock};
};

}  // namespace

// A default engine reports the device as not eligible, with the fixed user-facing sentence, and
// has no tools.
TEST(FoundationModelsEngine, OnThisMachineIsTruthfullyUnavailable) {
    FoundationModelsEngine engine;
    EXPECT_EQ(engine.availability(), EngineAvailability::deviceNotEligible());
    EXPECT_EQ(engine.availability().message(), "This iPhone can't run Apple's on-device model.");
    EXPECT_TRUE(engine.tools().isEmpty());
    // Its runs may translate on the device like any other.
    EXPECT_TRUE(std::dynamic_pointer_cast<velmoran::AppleTranslator>(engine.translator()));
    engine.prewarm();  // nothing to warm, and it returns at once
}

// While the model is not ready, prewarm does not reach it. Once it is available, two prewarms
// still count once.
TEST_F(EngineTest, PassesTheModelsAvailabilityAndPrewarm) {
    scripted->setAvailability(ModelAvailability::modelNotReady);
    EXPECT_EQ(engine.availability(), EngineAvailability::modelNotReady());
    engine.prewarm();
    EXPECT_EQ(scripted->prewarms(), 0);

    scripted->setAvailability(ModelAvailability::available);
    EXPECT_EQ(engine.availability(), EngineAvailability::available());
    engine.prewarm();
    engine.prewarm();
    EXPECT_EQ(scripted->prewarms(), 1);
}

// Checks the whole event sequence of a plain run and that the model got one session whose prompt
// holds the user's text.
TEST_F(EngineTest, RunsASkillEndToEndOnTheScriptedModel) {
    auto stream = engine.run(modelRequest("there going home"));
    const auto outcome = readModel(stream);
    ASSERT_FALSE(outcome.error);
    // The plan sentence first, then the run's steps and the model's growing
    // text, and the result last.
    ASSERT_FALSE(outcome.events.empty());
    ASSERT_TRUE(outcome.events.front().as<RunEvent::Thinking>());
    const std::vector<RunEvent> expected{
        RunEvent::step(RunStep("read", "Read your text", RunStep::State::done)),
        RunEvent::step(RunStep("write", "Writing", RunStep::State::working)),
        RunEvent::partial("Their"),
        RunEvent::partial("Their going"),
        RunEvent::partial("Their going home."),
        RunEvent::step(RunStep("write", "Writing", RunStep::State::done)),
        RunEvent::result("Their going home."),
    };
    // Drops the leading Thinking event, whose text is not fixed here, and compares the remaining
    // seven events exactly.
    EXPECT_EQ(std::vector<RunEvent>(outcome.events.begin() + 1, outcome.events.end()), expected);

    const auto sessions = scripted->sessions();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_NE(scripted->asked().at(0).prompt.find("there going home"), std::string::npos);
}

// Waits until the model has answered and no session runs, then reads: all 8 events (Thinking plus
// the seven above) are still delivered, so the stream keeps events for a reader that has not
// started yet.
TEST_F(EngineTest, AReaderThatStartsLateGetsEveryEvent) {
    auto stream = engine.run(modelRequest("there going home"));
    ASSERT_TRUE(eventually([&] { return scripted->asked().size() == 1 && scripted->running() == 0; }));
    const auto outcome = readModel(stream);
    EXPECT_EQ(outcome.events.size(), 8u);
    EXPECT_FALSE(outcome.error);
}

// A guardrail violation from the model ends the stream with a refusal that carries its own
// sentence.
TEST_F(EngineTest, AModelErrorEndsTheStreamWithItsEngineError) {
    scripted->setError(std::make_exception_ptr(GenerationError(GenerationError::Case::guardrailViolation)));
    auto stream = engine.run(modelRequest("there going home"));
    const auto outcome = readModel(stream);
    EXPECT_EQ(engineErrorOf(outcome.error), EngineError::refused("Apple's model won't write this one."));
}

// Empty text fails the run before any prompt reaches the model.
TEST_F(EngineTest, NothingToWorkOnFailsTheRun) {
    auto stream = engine.run(modelRequest(""));
    EXPECT_EQ(engineErrorOf(readModel(stream).error), EngineError::nothingToWorkOn());
    EXPECT_TRUE(scripted->asked().empty());
}

TEST_F(EngineTest, AReaderThatStopsStopsTheModelSession) {
    // An hour between partials means the model sleeps on the manual clock after its first partial
    // and never wakes on its own.
    scripted->setPace(1h);
    auto stream = engine.run(modelRequest("there going home"));
    std::optional<RunEvent> event;
    do {
        event = stream.nextFor(5s);
        ASSERT_TRUE(event);
    } while (!event->is<RunEvent::Partial>());
    // Confirms the model is asleep mid-session before cancelling, so the cancel hits a running
    // session.
    ASSERT_TRUE(clock->waitForSleepers(1));

    stream.cancel();
    // Cancelling the stream stops exactly one model session, and the time-limit timer is removed
    // along with the run.
    EXPECT_TRUE(eventually([&] { return scripted->stopped() == 1 && scripted->running() == 0; }));
    EXPECT_TRUE(eventually([&] { return clock->timers() == 0; })) << "the time limit outlived the run";
}

// Same stalled model, but the clock is advanced past the run's time limit instead of cancelling.
TEST_F(EngineTest, ATimeLimitFailsTheRun) {
    scripted->setPace(1h);
    auto stream = engine.run(modelRequest("there going home"));
    std::optional<RunEvent> event;
    do {
        event = stream.nextFor(5s);
        ASSERT_TRUE(event);
    } while (!event->is<RunEvent::Partial>());
    EXPECT_EQ(*event, RunEvent::partial("Their"));
    ASSERT_TRUE(clock->waitForSleepers(1));
    // One timer is pending: the run's time limit, armed while the model sleeps.
    ASSERT_TRUE(eventually([&] { return clock->timers() == 1; }));
    // Advancing 20 s is enough to pass the limit. The model's one-hour pace timer is still far
    // off, so only the limit fires.
    clock->advance(20s);
    const auto outcome = readModel(stream);
    EXPECT_EQ(engineErrorOf(outcome.error), EngineError::failed("That took too long. Try again, or with less text."));
    EXPECT_TRUE(outcome.events.empty()) << "events after the time limit";
}

// --- how a runner's end becomes the stream's end ----------------------------------

TEST(FoundationModelsEngine, EachThrownEndBecomesItsEventOrError) {
    // A Choosing question with no items, used as both the thrown value and the expected event.
    const Choosing choosing("place", "Which one?", {});
    // thrown is the runner's end, cancelled says whether the run was already stopped, and the case
    // expects an event, an EngineError, or (with neither) a Cancelled error.
    struct Case {
        std::exception_ptr thrown;
        bool cancelled;
        std::optional<RunEvent> event;
        std::optional<EngineError> error;  // nothing with no event: a cancellation
    };
    const auto unfinished = EngineError::failed("The run didn't finish.");
    // Questions (Choosing, PlaceNeeded, AccessNeeded) become a final event even when cancelled is
    // true. Cancelled stays a cancellation. An EngineError passes through even when cancelled. Any
    // other exception, including a non-std one like 42, becomes a cancellation when cancelled and
    // the generic unfinished failure otherwise.
    const std::vector<Case> cases{
        {std::make_exception_ptr(choosing), false, RunEvent::choose(choosing), std::nullopt},
        {std::make_exception_ptr(PlaceNeeded("home")), false, RunEvent::needsPlace("home"), std::nullopt},
        {std::make_exception_ptr(AccessNeeded("calendar")), true, RunEvent::needsAccess("calendar"), std::nullopt},
        {std::make_exception_ptr(Cancelled{}), false, std::nullopt, std::nullopt},
        {std::make_exception_ptr(EngineError::refused("No.")), true, std::nullopt, EngineError::refused("No.")},
        {std::make_exception_ptr(std::runtime_error("odd")), true, std::nullopt, std::nullopt},
        {std::make_exception_ptr(std::runtime_error("odd")), false, std::nullopt, unfinished},
        {std::make_exception_ptr(42), false, std::nullopt, unfinished},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        // ending is called directly, without a run, so each case checks only the mapping.
        const auto end = FoundationModelsEngine::ending(c.thrown, c.cancelled);
        EXPECT_EQ(end.event, c.event) << i;
        // A case with an event must end with no error, so a question never also fails the stream.
        if (c.event) {
            EXPECT_FALSE(end.error) << i;
        } else if (c.error) {
            EXPECT_EQ(engineErrorOf(end.error), c.error) << i;
        } else {
            EXPECT_TRUE(isCancelled(end.error)) << i;
        }
    }
}

TEST(FoundationModelsEngine, AQuestionEndsTheStreamNormallyAsItsLastEvent) {
    auto model = std::make_shared<ScriptedTextModel>();
    // An engine on an injected TextModel with no clock, so availability and prewarm come from the
    // double.
    FoundationModelsEngine engine(ToolBox{}, model, nullptr);
    EXPECT_EQ(engine.availability(), EngineAvailability::modelNotReady());
    // Unlike the scripted language model above, this model is prewarmed even while it reports not
    // ready.
    engine.prewarm();
    EXPECT_EQ(model->prewarms, 1);

    // The run writes only with a ready model.
    model->state = EngineAvailability::available();
    // A partial, then a question: the stream ends without error and the question is its last
    // event.
    model->onWrite = [](const Writing&, const TextModel::Partial& partial, std::stop_token) -> std::string {
        partial("Looking");
        throw AccessNeeded("contacts");
    };
    auto stream = engine.run(modelRequest("call mom"));
    auto outcome = readModel(stream);
    EXPECT_FALSE(outcome.error);
    ASSERT_FALSE(outcome.events.empty());
    EXPECT_EQ(outcome.events.back(), RunEvent::needsAccess("contacts"));

    model->onWrite = [](const Writing&, const TextModel::Partial&, std::stop_token) -> std::string {
        throw Choosing("person", "Which Kim?", {});
    };
    auto choosing = engine.run(modelRequest("call Kim"));
    outcome = readModel(choosing);
    EXPECT_FALSE(outcome.error);
    EXPECT_EQ(outcome.events.back(), RunEvent::choose(Choosing("person", "Which Kim?", {})));

    // An unexpected std exception from the model becomes the generic failure, not a crash or a
    // cancellation.
    model->onWrite = [](const Writing&, const TextModel::Partial&, std::stop_token) -> std::string {
        throw std::out_of_range("bug");
    };
    auto broken = engine.run(modelRequest("call Kim"));
    EXPECT_EQ(engineErrorOf(readModel(broken).error), EngineError::failed("The run didn't finish."));
}

/*
 * Checks the on-device writer: how it maps the platform model's availability, languages and
 * errors, how it builds generation options and transcripts from a Writing, and how a streamed
 * write behaves under its time limit, cancellation and prewarming. The fixture wires one
 * ManualClock into both the ScriptedLanguageModel and the OnDeviceModel, so time moves only when a
 * test advances it, and timers and sleepers can be awaited before advancing. Writes run on a
 * TaskGroup and report back through a shared Written record that the test polls with eventually.
 * OnDeviceModel::letGo is static, so it runs before and after each fixture test to clear the
 * prewarm throttle and any state one test could leave for the next.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Runtime/Cancelled.hpp"
#include "Platform/Runtime/Clock.hpp"
#include "Platform/Intelligence/LanguageModel.hpp"
#include "Platform/Simulation/ScriptedLanguageModel.hpp"
#include "Platform/Runtime/TaskGroup.hpp"
#include "VelmoranKit/Engine/OnDeviceModel.hpp"
#include "tests/support/Waiting.hpp"

using namespace std::chrono_literals;
using velmoran::EngineAvailability;
using velmoran::EngineError;
using velmoran::OnDeviceModel;
using velmoran::Writing;
using namespace velmoran::platform;

using velmoran::testing::eventually;

namespace {

// Rethrows the pointer to recover an EngineError by value; for any other exception it records a
// non-fatal test failure, so the test goes on and its own comparison reports the mismatch.
EngineError deviceErrorOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const EngineError& e) {
        return e;
    } catch (...) {
    }
    ADD_FAILURE() << "not an engine error";
    return EngineError::failed("");
}

// True only for Cancelled; an exception of any other type gives false.
bool cancelledBy(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const Cancelled&) {
        return true;
    } catch (...) {
        return false;
    }
}

// What a write on another thread gave: its partials, its text or its error.
struct Written {
    // Guards partials only, since the partial callback pushes on the writer's task while the test
    // reads the vector in eventually.
    std::mutex mutex;
    std::vector<std::string> partials;
    std::string text;
    // text and error are written before done is set, and the test reads them only after it sees
    // done, so the atomic store orders them for the reader.
    std::exception_ptr error;
    // Atomic because the test thread polls it while the writer task sets it.
    std::atomic<bool> done{false};
};

class OnDeviceModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // letGo clears process-wide state, so a prewarm or session from an earlier test can't
        // change this one's counts.
        OnDeviceModel::letGo();
        scripted->setReply("Hello there, friend");
    }
    void TearDown() override { OnDeviceModel::letGo(); }

    // Starts a write on its own task; `token` is the caller's.
    std::shared_ptr<Written> start(Writing writing, std::stop_token token = {}) {
        auto written = std::make_shared<Written>();
        // The task captures its own copy of `model`, so the model lives as long as the task does;
        // it ignores the TaskGroup's stop token and passes only the caller's `token` to write, so
        // cancellation tests act through the caller alone.
        writes.start([model = model, written, writing, token](std::stop_token) {
            try {
                written->text = model->write(
                    writing,
                    [written](const std::string& text) {
                        std::lock_guard lock(written->mutex);
                        written->partials.push_back(text);
                    },
                    token);
            } catch (...) {
                written->error = std::current_exception();
            }
            // Set last, after text or error, so a test that sees done can read either.
            written->done = true;
        });
        return written;
    }

    // A limit of 100 reaches the model as maximumResponseTokens, and ownWords true selects the
    // rewriting model; the partials test checks both.
    static Writing writing(std::string ask = "Say hello") {
        Writing w;
        w.instructions = "Write warmly.";
        w.ask = std::move(ask);
        w.ownWords = true;
        w.limit = 100;
        return w;
    }

    // The members are built in declaration order: the scripted model takes the clock, and the
    // OnDeviceModel takes both, so these three lines must keep their order.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<ScriptedLanguageModel> scripted = std::make_shared<ScriptedLanguageModel>(clock);
    std::shared_ptr<OnDeviceModel> model = std::make_shared<OnDeviceModel>(clock, scripted);
    TaskGroup writes;  // last: the writes end before the model goes
};

}  // namespace

// --- availability ----------------------------------------------------------------

TEST_F(OnDeviceModelTest, MapsThePlatformAvailability) {
    // Each platform state maps to one engine state; only the plain unavailable case carries a
    // message of its own.
    const std::vector<std::pair<ModelAvailability, EngineAvailability>> table{
        {ModelAvailability::available, EngineAvailability::available()},
        {ModelAvailability::deviceNotEligible, EngineAvailability::deviceNotEligible()},
        {ModelAvailability::appleIntelligenceNotEnabled, EngineAvailability::appleIntelligenceOff()},
        {ModelAvailability::modelNotReady, EngineAvailability::modelNotReady()},
        {ModelAvailability::unavailable, EngineAvailability::unavailable("Apple's model isn't available.")},
    };
    for (const auto& [platform, engine] : table) {
        scripted->setAvailability(platform);
        EXPECT_EQ(model->availability(), engine) << rawValue(platform);
    }
}

// A model built with no arguments reports the device as not eligible and writes no language.
TEST(OnDeviceModel, OnThisMachineIsTruthfullyUnavailable) {
    OnDeviceModel model;
    EXPECT_EQ(model.availability(), EngineAvailability::deviceNotEligible());
    EXPECT_FALSE(model.writes("en"));
}

// Languages match on their first part: with en listed, en-GB is written, while ja, not listed, is
// not.
TEST_F(OnDeviceModelTest, WritesTheLanguagesOfTheModel) {
    scripted->setLanguages({"en", "ko"});
    EXPECT_TRUE(model->writes("ko"));
    EXPECT_TRUE(model->writes("en-GB"));
    EXPECT_FALSE(model->writes("ja"));
}

// --- transcript and options ------------------------------------------------------------

TEST(OnDeviceModel, OptionsFollowTheWriting) {
    struct Case {
        int limit;
        bool retry, freer;
        int tokens;
        double temperature;
    };
    // Worked through: a limit of 0 or -5 is raised to 64 tokens, and 64, 65 and 900 are kept; the
    // temperature is 0.2 by default, 0.6 on a retry, and 0.7 when freer, which also wins over
    // retry in the 900 case.
    const std::vector<Case> cases{
        {0, false, false, 64, 0.2},  {-5, false, false, 64, 0.2}, {64, false, true, 64, 0.7},
        {65, true, false, 65, 0.6},  {900, true, true, 900, 0.7},
    };
    for (const auto& c : cases) {
        Writing w;
        w.limit = c.limit;
        w.retry = c.retry;
        w.freer = c.freer;
        const auto options = OnDeviceModel::options(w);
        EXPECT_EQ(options.maximumResponseTokens, c.tokens) << c.limit;
        EXPECT_EQ(options.temperature, c.temperature) << c.retry << c.freer;
        // Sampling stays off in every case of the table.
        EXPECT_FALSE(options.sampling);
    }
}

TEST(OnDeviceModel, TranscriptHoldsInstructionsThenExampleTurns) {
    Writing w;
    w.instructions = "Fix it.";
    // With no examples the transcript holds the instructions alone.
    EXPECT_EQ(OnDeviceModel::transcript(w).entries.size(), 1u);

    w.examples = {{"teh cat", "the cat"}, {"a dog", "a dog"}};
    const auto transcript = OnDeviceModel::transcript(w);
    // Each example adds a prompt and then a response after the instructions: 1 + 2 × 2 = 5
    // entries, so the second example's prompt sits at index 3 and the first response at index 2.
    ASSERT_EQ(transcript.entries.size(), 5u);
    EXPECT_EQ(std::get<TranscriptInstructions>(transcript.entries[0]).segments.at(0).content, "Fix it.");
    const auto& prompt = std::get<TranscriptPrompt>(transcript.entries[3]);
    EXPECT_EQ(prompt.segments.at(0).content, "a dog");
    // Example prompts carry default options and no response format, so they don't steer the real
    // request.
    EXPECT_EQ(prompt.options, GenerationOptions{});
    EXPECT_FALSE(prompt.responseFormat);
    const auto& response = std::get<TranscriptResponse>(transcript.entries[2]);
    EXPECT_EQ(response.segments.at(0).content, "the cat");
    EXPECT_TRUE(response.assetIDs.empty());
    // Ids differ between an entry and its segment, and between one prompt and the next.
    EXPECT_NE(prompt.id, prompt.segments.at(0).id);
    EXPECT_NE(prompt.id, std::get<TranscriptPrompt>(transcript.entries[1]).id);
}

// --- write ------------------------------------------------------------------------

TEST_F(OnDeviceModelTest, PartialsGrowInOrderAndTheLastIsTheAnswer) {
    auto written = start(writing());
    ASSERT_TRUE(eventually([&] { return written->done.load(); }));
    ASSERT_FALSE(written->error);
    // Partials are cumulative snapshots, not pieces to append, and the last equals the returned
    // text.
    EXPECT_EQ(written->partials, (std::vector<std::string>{"Hello", "Hello there,", "Hello there, friend"}));
    EXPECT_EQ(written->text, "Hello there, friend");

    const auto sessions = scripted->sessions();
    ASSERT_EQ(sessions.size(), 1u);
    // A write of the user's own words opens one session on the rewriting model and sends the ask
    // as the prompt.
    EXPECT_EQ(sessions[0].model, OnDeviceModel::rewriting());
    ASSERT_EQ(scripted->asked().size(), 1u);
    EXPECT_EQ(scripted->asked()[0].prompt, "Say hello");
    EXPECT_EQ(scripted->asked()[0].options.maximumResponseTokens, 100);
}

TEST_F(OnDeviceModelTest, AWritingOfOtherWordsUsesTheDefaultModel) {
    Writing w = writing();
    w.ownWords = false;
    // A null partial callback is accepted, and with ownWords false the session uses the default
    // system model.
    EXPECT_EQ(model->write(w, nullptr, {}), "Hello there, friend");
    EXPECT_EQ(scripted->sessions().at(0).model, SystemLanguageModel{});
}

TEST_F(OnDeviceModelTest, AResponseWithoutSnapshotsIsEmptyAndCallsNoPartial) {
    // An empty reply gives no snapshots, so the callback is never called and the result is empty.
    scripted->setReply("");
    int calls = 0;
    EXPECT_EQ(model->write(writing(), [&](const std::string&) { ++calls; }, {}), "");
    EXPECT_EQ(calls, 0);
}

TEST_F(OnDeviceModelTest, TheTimeLimitEndsASlowWriteAndStopsTheSession) {
    // Each snapshot now takes 30 s, longer than the write's 20 s limit.
    scripted->setPace(30s);
    auto written = start(writing());
    // The first snapshot is through, the second waits on its pace, the limit is set.
    ASSERT_TRUE(eventually([&] {
        std::lock_guard lock(written->mutex);
        return written->partials.size() == 1;
    }));
    // Waiting for the sleeper and the timer before advancing keeps the advance from landing before
    // either is registered and so being lost.
    ASSERT_TRUE(clock->waitForSleepers(1));
    ASSERT_TRUE(eventually([&] { return clock->timers() == 1; }));
    // At 19 s the limit hasn't passed; the extra second below reaches exactly 20 s and ends the
    // write.
    clock->advance(19s);
    EXPECT_FALSE(written->done);

    clock->advance(1s);
    ASSERT_TRUE(eventually([&] { return written->done.load(); }));
    EXPECT_EQ(deviceErrorOf(written->error), EngineError::failed("That took too long. Try again, or with less text."));
    // Only the snapshot that arrived before the limit reaches the caller.
    EXPECT_EQ(written->partials, std::vector<std::string>{"Hello"});
    EXPECT_TRUE(eventually([&] { return scripted->stopped() == 1 && scripted->running() == 0; }));
}

TEST_F(OnDeviceModelTest, CancellingTheCallerEndsTheWriteAtOnceAndStopsTheSession) {
    // The pace keeps the write waiting, so only the caller's stop can end it; the clock never
    // moves.
    scripted->setPace(30s);
    std::stop_source caller;
    auto written = start(writing(), caller.get_token());
    ASSERT_TRUE(clock->waitForSleepers(1));
    caller.request_stop();
    ASSERT_TRUE(eventually([&] { return written->done.load(); }));
    EXPECT_TRUE(cancelledBy(written->error));
    EXPECT_TRUE(eventually([&] { return scripted->stopped() == 1 && scripted->running() == 0; }));
    // Once cancellation decides the race, the limit's timer must be gone too.
    EXPECT_EQ(clock->timers(), 0) << "the timer outlived the race";
}

TEST_F(OnDeviceModelTest, EachModelErrorBecomesItsEngineError) {
    const std::string busy = "Apple's model is busy. Try again in a moment.";
    const std::string wont = "Apple's model won't write this one.";
    const std::string tooMuch = "That's too long to work on at once.";
    const std::string language = "Apple's on-device model doesn't know this language.";
    const std::string unfinished = "The run didn't finish.";
    using GE = GenerationError;
    using LE = LanguageModelError;
    // Refusals and guardrail violations become refused errors, the rest failed ones; an exception
    // the table doesn't name, such as runtime_error, becomes the unfinished message, and a thrown
    // EngineError passes through unchanged.
    const std::vector<std::pair<std::exception_ptr, EngineError>> table{
        {std::make_exception_ptr(LE(LE::Case::contextSizeExceeded)), EngineError::failed(tooMuch)},
        {std::make_exception_ptr(LE(LE::Case::rateLimited)), EngineError::failed(busy)},
        {std::make_exception_ptr(LE(LE::Case::guardrailViolation)), EngineError::refused(wont)},
        {std::make_exception_ptr(LE(LE::Case::refusal)), EngineError::refused(wont)},
        {std::make_exception_ptr(LE(LE::Case::unsupportedLanguageOrLocale)), EngineError::failed(language)},
        {std::make_exception_ptr(LE(LE::Case::assetsUnavailable)), EngineError::failed(unfinished)},
        {std::make_exception_ptr(LE(LE::Case::timedOut)), EngineError::failed(unfinished)},
        {std::make_exception_ptr(GE(GE::Case::exceededContextWindowSize)), EngineError::failed(tooMuch)},
        {std::make_exception_ptr(GE(GE::Case::guardrailViolation)), EngineError::refused(wont)},
        {std::make_exception_ptr(GE(GE::Case::unsupportedLanguageOrLocale)), EngineError::failed(language)},
        {std::make_exception_ptr(GE(GE::Case::rateLimited)), EngineError::failed(busy)},
        {std::make_exception_ptr(GE(GE::Case::concurrentRequests)), EngineError::failed(busy)},
        {std::make_exception_ptr(GE(GE::Case::refusal)), EngineError::refused(wont)},
        {std::make_exception_ptr(GE(GE::Case::assetsUnavailable)), EngineError::failed(unfinished)},
        {std::make_exception_ptr(GE(GE::Case::decodingFailure)), EngineError::failed(unfinished)},
        {std::make_exception_ptr(GE(GE::Case::unsupportedGuide)), EngineError::failed(unfinished)},
        {std::make_exception_ptr(std::runtime_error("disk")), EngineError::failed(unfinished)},
        {std::make_exception_ptr(EngineError::refused("As thrown.")), EngineError::refused("As thrown.")},
    };
    for (const auto& [thrown, expected] : table) {
        EXPECT_EQ(deviceErrorOf(OnDeviceModel::plain(thrown)), expected) << expected.what();
        // And the same through a whole write against the scripted model.
        scripted->setError(thrown);
        std::exception_ptr writeError;
        try {
            model->write(writing(), nullptr, {});
        } catch (...) {
            writeError = std::current_exception();
        }
        EXPECT_EQ(deviceErrorOf(writeError), expected) << expected.what();
    }
    // Cancelled passes through plain as Cancelled, not as an engine error.
    EXPECT_TRUE(cancelledBy(OnDeviceModel::plain(std::make_exception_ptr(Cancelled{}))));
}

// --- within ----------------------------------------------------------------------

TEST(OnDeviceModelWithin, GivesTheBodysTextOrError) {
    auto clock = std::make_shared<ManualClock>();
    // within gives back the body's value, rethrows the body's own exception type, and in both
    // cases removes its timer.
    EXPECT_EQ(OnDeviceModel::within(
                  20s, [](std::stop_token) { return std::string("done"); }, {}, clock),
              "done");
    EXPECT_THROW(OnDeviceModel::within(
                     20s, [](std::stop_token) -> std::string { throw std::logic_error("no"); }, {}, clock),
                 std::logic_error);
    EXPECT_EQ(clock->timers(), 0) << "a decided race left its timer behind";
}

TEST(OnDeviceModelWithin, AnAlreadyCancelledCallerWaitsForNothing) {
    auto clock = std::make_shared<ManualClock>();
    std::stop_source caller;
    // The stop is requested before within is called, so it throws Cancelled without running the
    // body or arming a timer.
    caller.request_stop();
    std::atomic<bool> ran{false};
    EXPECT_THROW(OnDeviceModel::within(
                     20s,
                     [&ran](std::stop_token) {
                         ran = true;
                         return std::string("late");
                     },
                     caller.get_token(), clock),
                 Cancelled);
    EXPECT_EQ(clock->timers(), 0);
    EXPECT_FALSE(ran);
}

// A body that ignores its token and finishes long after the limit touches
// only what it shares; the caller has long moved on. Run under ASan.
TEST(OnDeviceModelWithin, ALateBodyIsHarmless) {
    auto clock = std::make_shared<ManualClock>();
    struct Shared {
        std::mutex mutex;
        std::condition_variable cv;
        bool release = false;
        bool started = false;
        // scratch is resized by the body only after the caller has gone, so ASan would flag it if
        // the body's state were freed early.
        std::vector<char> scratch = std::vector<char>(64);
        std::atomic<bool> finished{false};
    };
    auto shared = std::make_shared<Shared>();
    std::weak_ptr<Shared> watch = shared;

    std::exception_ptr error;
    // The caller thread holds its own copy, `body`, which it hands to the body closure, so the
    // state outlives the caller and the test's own `shared`.
    std::thread caller([&, body = shared] {
        try {
            OnDeviceModel::within(
                20s,
                [body](std::stop_token) {
                    std::unique_lock lock(body->mutex);
                    body->started = true;
                    body->cv.notify_all();
                    // The body blocks here until the test releases it, long after within has given
                    // up.
                    body->cv.wait(lock, [&] { return body->release; });
                    body->scratch.assign(4096, 'x');  // late work on what it owns
                    body->finished = true;
                    return std::string("too late");
                },
                {}, clock);
        } catch (...) {
            error = std::current_exception();
        }
    });
    {
        std::unique_lock lock(shared->mutex);
        shared->cv.wait(lock, [&] { return shared->started; });
    }
    ASSERT_TRUE(eventually([&] { return clock->timers() == 1; }));
    // Exactly 20 s fires the limit while the body is still blocked, so within returns the time-out
    // error and the thread can be joined.
    clock->advance(20s);
    caller.join();
    EXPECT_EQ(deviceErrorOf(error), EngineError::failed("That took too long. Try again, or with less text."));

    {
        std::lock_guard lock(shared->mutex);
        shared->release = true;
    }
    shared->cv.notify_all();
    // The pointer is taken while `shared` still holds the state; after the reset only the body's
    // copy keeps it alive.
    auto* finished = &shared->finished;
    EXPECT_TRUE(eventually([&] { return finished->load(); }));
    shared.reset();
    // Once the body is done, nothing keeps its state alive.
    EXPECT_TRUE(eventually([&] { return watch.expired(); }));
}

// --- prewarm ----------------------------------------------------------------------

TEST_F(OnDeviceModelTest, PrewarmsAtMostOncePerTwentySeconds) {
    // The first prewarm goes through; 5 s + 14.9 s = 19.9 s is still inside the 20 s window, and
    // 100 ms more reaches 20 s, which allows the second.
    model->prewarm();
    EXPECT_EQ(scripted->prewarms(), 1);
    clock->advance(5s);
    model->prewarm();
    EXPECT_EQ(scripted->prewarms(), 1);
    clock->advance(14900ms);
    model->prewarm();
    EXPECT_EQ(scripted->prewarms(), 1) << "19.9 s after the first";
    clock->advance(100ms);
    model->prewarm();
    EXPECT_EQ(scripted->prewarms(), 2) << "20 s after the first";

    // letGo resets the window, so the next prewarm goes through at once.
    OnDeviceModel::letGo();
    model->prewarm();
    EXPECT_EQ(scripted->prewarms(), 3) << "right after letting go";

    const auto sessions = scripted->sessions();
    ASSERT_EQ(sessions.size(), 3u);
    // Prewarming opens a session on the rewriting model with an empty transcript.
    EXPECT_EQ(sessions[0].model, OnDeviceModel::rewriting());
    EXPECT_TRUE(sessions[0].transcript.entries.empty());
}

TEST_F(OnDeviceModelTest, PrewarmsNothingWhenTheModelCannotRun) {
    // With the model unable to run, prewarm opens no session and calls no prewarm at all.
    scripted->setAvailability(ModelAvailability::appleIntelligenceNotEnabled);
    model->prewarm();
    EXPECT_EQ(scripted->prewarms(), 0);
    EXPECT_TRUE(scripted->sessions().empty());
}

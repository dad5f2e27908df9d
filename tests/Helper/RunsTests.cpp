#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include "Platform/Foundation/Json.hpp"

#include "Platform/Runtime/Cancelled.hpp"
#include "Platform/Runtime/Clock.hpp"
#include "Platform/Runtime/Stream.hpp"
#include "VelmoranHelper/Runs.hpp"
#include "VelmoranKit/Engine/FakeEngine.hpp"
#include "tests/support/TempHome.hpp"

namespace velmoran::helper {
namespace {

using nlohmann::json;
using platform::ManualClock;
using namespace std::chrono_literals;

// The messages a Runs sends, as the desktop app would see them.
class Sent {
public:
    Runs::Say say() {
        return [this](std::string_view type, json fields) {
            fields["type"] = std::string(type);
            {
                std::lock_guard lock(mutex_);
                lines_.push_back(std::move(fields));
            }
            changed_.notify_all();
        };
    }
    std::vector<json> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    bool waitFor(std::size_t count, std::chrono::milliseconds timeout = 5s) const {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return lines_.size() >= count; });
    }
    // The "event" of each line, with the run number: "1:start".
    std::vector<std::string> events() const {
        std::vector<std::string> out;
        for (const auto& line : lines()) {
            std::string number = line.contains("run") ? line["run"].dump() + ":" : "";
            out.push_back(number + line.value("event", "?"));
        }
        return out;
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<json> lines_;
};

// An engine whose streams the test feeds by hand, one event at a time.
class HandEngine : public SkillEngine {
public:
    EngineAvailability available = EngineAvailability::available();

    EngineAvailability availability() const override { return available; }
    platform::Stream<RunEvent> run(const RunRequest& request) override {
        auto [stream, continuation] = platform::makeStream<RunEvent>();
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
            feeds_.push_back(continuation);
        }
        changed_.notify_all();
        return std::move(stream);
    }
    // The producer's end of the n-th run's stream, once that run has asked.
    platform::Continuation<RunEvent> feed(std::size_t n) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, 5s, [&] { return feeds_.size() > n; });
        if (feeds_.size() <= n) throw std::runtime_error("the run never asked the engine");
        return feeds_[n];
    }
    RunRequest request(std::size_t n) {
        feed(n);
        std::lock_guard lock(mutex_);
        return requests_[n];
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<RunRequest> requests_;
    std::vector<platform::Continuation<RunEvent>> feeds_;
};

Field heldField(std::string value, std::string kind = "text") {
    Field field;
    field.app = "Notes";
    field.value = std::move(value);
    field.target = platform::AxRange{0, static_cast<std::int64_t>(field.value.size())};
    field.kind = std::move(kind);
    return field;
}

Skill polish() { return *Runs::skill(json{{"skill", "polish"}}); }

class RunsTest : public ::testing::Test {
protected:
    Sent sent;
    std::shared_ptr<HandEngine> engine = std::make_shared<HandEngine>();
    Runs runs{engine, sent.say(), [](const std::shared_ptr<SkillEngine>& device) { return device; }};

    void finishTask() { ASSERT_TRUE(runs.task().waitFor(5000ms)); }
};

// --- choosing the skill -------------------------------------------------------

TEST(RunsSkill, DefinitionFirstThenBuiltInId) {
    const json customDef = {{"id", "mine"}, {"name", "Mine"}, {"instructions", "Do it."}};
    struct Case {
        const char* name;
        json command;
        std::optional<std::string> id;
    };
    const std::vector<Case> cases = {
        {"def decodes", {{"def", customDef}, {"skill", "polish"}}, "mine"},
        {"def does not decode", {{"def", {{"id", 5}}}, {"skill", "polish"}}, "polish"},
        {"def not an object", {{"def", "mine"}, {"skill", "translate"}}, "translate"},
        {"built-in id", {{"skill", "reply"}}, "reply"},
        {"unknown id", {{"skill", "nope"}}, std::nullopt},
        {"id of the wrong type", {{"skill", 3}}, std::nullopt},
        {"nothing", json::object(), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto skill = Runs::skill(c.command);
        EXPECT_EQ(skill ? std::optional(skill->id) : std::nullopt, c.id) << c.name;
    }
}

// --- refusals before a run ------------------------------------------------------

TEST_F(RunsTest, EarlyRefusalsCarryNoNumberAndStartNothing) {
    runs.runCommand(json{{"skill", "nope"}}, heldField("hello"), {"en"});
    runs.runCommand(json{{"skill", "polish"}}, std::nullopt, {"en"});
    runs.runCommand(json{{"skill", "polish"}}, heldField(" \n\t "), {"en"});
    const auto lines = sent.lines();
    ASSERT_EQ(lines.size(), 3u);
    const std::vector<std::string> codes = {"no_skill", "no_field", "no_text"};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i], (json{{"type", "run"}, {"event", "error"}, {"code", codes[i]}}));
    }
    EXPECT_EQ(runs.id(), 0);
}

TEST_F(RunsTest, NoEngineAvailableUsesANumberAndSendsOnlyTheReason) {
    engine->available = EngineAvailability::modelNotReady();
    runs.runCommand(json{{"skill", "polish"}}, heldField("hello"), {"en"});
    engine->available = EngineAvailability::unavailable("Something else.");
    runs.runCommand(json{{"skill", "polish"}}, heldField("hello"), {"en"});
    EXPECT_EQ(sent.lines(), (std::vector<json>{
                                {{"type", "run"}, {"run", 1}, {"event", "error"}, {"code", "model_not_ready"}},
                                {{"type", "run"}, {"run", 2}, {"event", "error"}, {"code", "unavailable"}},
                            }));
    EXPECT_EQ(runs.availability().why, std::optional<std::string>("unavailable"));
}

// --- a whole run ----------------------------------------------------------------------

TEST(RunsFake, AFakeRunStreamsStartStepsResultAndEnd) {
    testing::TempHome home;  // the cloud engine reads the helper's settings
    Sent sent;
    auto fake = std::make_shared<FakeEngine>(EngineAvailability::available(), std::vector<std::string>{"Reading"},
                                             FakeEngine::Duration::zero(),
                                             [](const RunRequest& r) { return "Polished: " + r.text; });
    Runs runs(fake, sent.say());  // through the real cloud engine
    auto field = heldField("  hello there  ", "search");
    runs.runCommand(json{{"skill", "polish"}}, field, {});
    ASSERT_TRUE(runs.task().waitFor(5000ms));
    const auto lines = sent.lines();
    ASSERT_EQ(sent.events(), (std::vector<std::string>{"1:start", "1:step", "1:step", "1:result", "1:end"}));
    EXPECT_EQ(lines[0], (json{{"type", "run"}, {"run", 1}, {"event", "start"}, {"skill", "polish"},
                              {"name", polish().name}}));
    EXPECT_EQ(lines[1], (json{{"type", "run"}, {"run", 1}, {"event", "step"}, {"id", "s0"}, {"title", "Reading"},
                              {"state", "working"}, {"detail", ""}}));
    EXPECT_EQ(lines[2]["state"], "done");
    EXPECT_EQ(lines[3]["text"], "Polished: hello there");

    const RunRequest& request = fake->requests().at(0);
    EXPECT_EQ(request.text, "hello there");
    EXPECT_EQ(request.languages, std::vector<std::string>{"en"});
    ASSERT_TRUE(request.field.has_value());
    EXPECT_EQ(request.field->kind, FieldContext::Kind::search);
    EXPECT_FALSE(request.refine.has_value());
    EXPECT_EQ(request.mode, RunRequest::Mode::decide);
}

struct EventCase {
    const char* name;
    RunEvent event;
    std::optional<json> message;
};

TEST_F(RunsTest, EachEventBecomesItsMessageOrNothing) {
    RunStep detailed("look", "Looking", RunStep::State::failed, std::nullopt, std::string("no map"));
    const std::vector<EventCase> cases = {
        {"step with detail", RunEvent::step(detailed),
         json{{"event", "step"}, {"id", "look"}, {"title", "Looking"}, {"state", "failed"}, {"detail", "no map"}}},
        {"thinking", RunEvent::thinking("hmm"), std::nullopt},
        {"partial", RunEvent::partial("Hel/lo"), json{{"event", "partial"}, {"text", "Hel/lo"}}},
        {"result", RunEvent::result("Hello."), json{{"event", "result"}, {"text", "Hello."}}},
        {"needs place", RunEvent::needsPlace("home"),
         json{{"event", "error"}, {"code", "needs_place"}, {"place", "home"}}},
        {"needs access", RunEvent::needsAccess("calendar"),
         json{{"event", "error"}, {"code", "needs_access"}, {"app", "calendar"}}},
    };
    runs.run(polish(), "hello", {"ko"}, "text", std::nullopt);
    auto feed = engine->feed(0);
    std::size_t expected = 1;  // "start"
    for (const auto& c : cases) {
        feed.yield(c.event);
        if (c.message) {
            ++expected;
            ASSERT_TRUE(sent.waitFor(expected)) << c.name;
            json want = *c.message;
            want["type"] = "run";
            want["run"] = 1;
            EXPECT_EQ(sent.lines().back(), want) << c.name;
        }
    }
    feed.finish();
    finishTask();
    EXPECT_EQ(sent.events().size(), expected + 1);
    EXPECT_EQ(sent.events().back(), "1:end");
    EXPECT_EQ(engine->request(0).languages, std::vector<std::string>{"ko"});
}

TEST_F(RunsTest, EachErrorBecomesItsCodeThenEnd) {
    struct Case {
        const char* name;
        std::exception_ptr error;
        std::optional<std::string> code;
    };
    const std::vector<Case> cases = {
        {"cancellation", std::make_exception_ptr(platform::Cancelled{}), std::nullopt},
        {"device", std::make_exception_ptr(EngineError::unavailable(EngineAvailability::deviceNotEligible())),
         "device"},
        {"intelligence off",
         std::make_exception_ptr(EngineError::unavailable(EngineAvailability::appleIntelligenceOff())),
         "intelligence_off"},
        {"not ready", std::make_exception_ptr(EngineError::unavailable(EngineAvailability::modelNotReady())),
         "model_not_ready"},
        {"other reason",
         std::make_exception_ptr(EngineError::unavailable(EngineAvailability::unavailable("Busy."))),
         "unavailable"},
        {"refused", std::make_exception_ptr(EngineError::refused("I won't.")), "refused"},
        {"failed", std::make_exception_ptr(EngineError::failed("Broke.")), "failed"},
        {"nothing to work on", std::make_exception_ptr(EngineError::nothingToWorkOn()), "no_text"},
        {"anything else", std::make_exception_ptr(std::runtime_error("disk")), "failed"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto before = sent.lines().size();
        runs.run(polish(), "hello", {"en"}, "text", std::nullopt);
        engine->feed(i).fail(cases[i].error);
        finishTask();
        const auto lines = sent.lines();
        const std::vector<json> tail(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end());
        const json number = static_cast<int>(i) + 1;
        std::vector<json> want = {{{"type", "run"}, {"run", number}, {"event", "start"}, {"skill", "polish"},
                                   {"name", polish().name}}};
        if (cases[i].code) {
            want.push_back({{"type", "run"}, {"run", number}, {"event", "error"}, {"code", *cases[i].code}});
        }
        want.push_back({{"type", "run"}, {"run", number}, {"event", "end"}});
        EXPECT_EQ(tail, want) << cases[i].name;
        // The model's own words never reach the desktop app.
        for (const auto& line : tail) EXPECT_EQ(line.dump().find("won't"), std::string::npos);
    }
}

// --- cancellation -------------------------------------------------------------------

TEST_F(RunsTest, ARunCancelledBetweenEventsSendsNothingMore) {
    runs.run(polish(), "hello", {"en"}, "text", std::nullopt);
    auto feed = engine->feed(0);
    feed.yield(RunEvent::partial("Hel"));
    ASSERT_TRUE(sent.waitFor(2));
    runs.cancel();
    feed.yield(RunEvent::partial("Hello"));
    feed.yield(RunEvent::result("Hello."));
    feed.finish();
    ASSERT_TRUE(engine->feed(0).isCancelled());  // the engine is told to stop its work
    runs.cancel();                               // cancelling again changes nothing
    EXPECT_EQ(sent.events(), (std::vector<std::string>{"1:start", "1:partial"}));
}

TEST_F(RunsTest, ANewRunCancelsTheOneBeforeAndTakesTheNextNumber) {
    runs.run(polish(), "first", {"en"}, "text", std::nullopt);
    auto first = engine->feed(0);
    const auto firstTask = runs.task();
    runs.run(polish(), "second", {"en"}, "text", std::nullopt);
    ASSERT_TRUE(firstTask.waitFor(5000ms));
    first.yield(RunEvent::result("late"));
    first.fail(std::make_exception_ptr(EngineError::failed("late")));
    auto second = engine->feed(1);
    second.yield(RunEvent::result("Second."));
    second.finish();
    finishTask();
    EXPECT_EQ(sent.events(), (std::vector<std::string>{"1:start", "2:start", "2:result", "2:end"}));
    EXPECT_EQ(engine->request(1).text, "second");
}

TEST(RunsFake, CancellingAFakeRunMidStepStopsItsWork) {
    testing::TempHome home;
    Sent sent;
    auto clock = std::make_shared<ManualClock>();
    auto fake = std::make_shared<FakeEngine>(EngineAvailability::available(),
                                             std::vector<std::string>{"Reading", "Writing"}, 1s,
                                             [](const RunRequest&) { return "done"; }, clock);
    Runs runs(fake, sent.say());
    runs.run(polish(), "hello", {"en"}, "text", std::nullopt);
    ASSERT_TRUE(clock->waitForSleepers(1));
    ASSERT_TRUE(sent.waitFor(2));
    const auto task = runs.task();
    runs.cancel();
    ASSERT_TRUE(task.waitFor(5000ms));
    clock->advance(10s);
    EXPECT_EQ(sent.events(), (std::vector<std::string>{"1:start", "1:step"}));
}

// --- refine ---------------------------------------------------------------------------

TEST_F(RunsTest, RefineWorksOnTheCommandsTextWithTheHeldTextAsDraft) {
    runs.refineCommand(json{{"skill", "polish"}, {"kind", "formal"}, {"text", "hey you"}, {"earlier", {"a", "b"}}},
                       heldField("Held words", "form"), {"de"});
    auto request = engine->request(0);
    EXPECT_EQ(request.text, "hey you");
    ASSERT_TRUE(request.refine.has_value());
    EXPECT_EQ(*request.refine, (RefineAsk{Refinement::Kind::formal, "Held words", std::nullopt, {"a", "b"}}));
    EXPECT_EQ(request.field->kind, FieldContext::Kind::form);

    runs.refineCommand(json{{"skill", "polish"}, {"kind", "louder"}, {"text", "hey"}, {"earlier", {1}}},
                       std::nullopt, {});
    request = engine->request(1);
    EXPECT_FALSE(request.refine.has_value());
    EXPECT_EQ(request.field->kind, FieldContext::Kind::text);

    runs.refineCommand(json{{"skill", "polish"}, {"kind", "formal"}, {"earlier", {"x"}}}, std::nullopt, {});
    runs.refineCommand(json{{"kind", "formal"}, {"text", "hey"}}, std::nullopt, {});
    EXPECT_EQ(runs.id(), 2);
}

TEST_F(RunsTest, NoHeldFieldRefinesAnEmptyDraft) {
    runs.refineCommand(json{{"skill", "polish"}, {"kind", "shorter"}, {"text", "long words"}}, std::nullopt, {});
    const auto request = engine->request(0);
    ASSERT_TRUE(request.refine.has_value());
    EXPECT_EQ(request.refine->draft, "");
    EXPECT_TRUE(request.refine->earlier.empty());
}

}  // namespace
}  // namespace velmoran::helper

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Foundation/Defaults.hpp"
#include "Platform/Runtime/Cancelled.hpp"
#include "VelmoranKit/Cloud/CloudEngine.hpp"
#include "VelmoranKit/Cloud/CloudSettings.hpp"
#include "VelmoranKit/Cloud/CloudTextModel.hpp"
#include "VelmoranKit/Cloud/Tripwire.hpp"
#include "VelmoranKit/Engine/Sources.hpp"
#include "VelmoranKit/Find/Choosing.hpp"
#include "VelmoranKit/Skills/BuiltInSkills.hpp"
#include "tests/support/ScriptedTextModel.hpp"
#include "tests/support/TempHome.hpp"

namespace velmoran {
namespace {

using testing::ScriptedTextModel;
using namespace std::chrono_literals;

// A gateway whose completions come from a script: a text with its summary,
// or a failure. Records every writing it was sent.
class ScriptedGateway final : public CloudGateway {
public:
    using Outcome = std::variant<std::pair<std::string, CloudDone>, CloudFailure>;

    void queue(Outcome outcome) {
        std::lock_guard guard(lock_);
        outcomes_.push_back(std::move(outcome));
    }
    std::vector<CloudWriting> sent() const {
        std::lock_guard guard(lock_);
        return sent_;
    }

    CloudCredits credits(std::stop_token) const override { throw CloudFailure::unavailable("credits"); }
    std::vector<CloudToolInfo> tools(std::stop_token) const override { return {}; }
    CloudAnswer call(const std::string& tool, const CloudInput&, std::stop_token) const override {
        std::lock_guard guard(lock_);
        called_.push_back(tool);
        if (lookupFailure) throw *lookupFailure;
        return lookupAnswer;
    }
    std::vector<std::string> called() const {
        std::lock_guard guard(lock_);
        return called_;
    }
    // Set before the run.
    CloudAnswer lookupAnswer;
    std::optional<CloudFailure> lookupFailure;
    std::pair<std::string, CloudDone> complete(const CloudWriting& writing, const Partial& partial,
                                               std::stop_token) const override {
        Outcome outcome = CloudFailure::failed("nothing scripted");
        {
            std::lock_guard guard(lock_);
            sent_.push_back(writing);
            if (!outcomes_.empty()) {
                outcome = std::move(outcomes_.front());
                outcomes_.pop_front();
            }
        }
        if (auto* failure = std::get_if<CloudFailure>(&outcome)) throw *failure;
        auto& done = std::get<0>(outcome);
        if (partial) partial(done.first);
        return done;
    }

private:
    mutable std::mutex lock_;
    mutable std::deque<Outcome> outcomes_;
    mutable std::vector<CloudWriting> sent_;
    mutable std::vector<std::string> called_;
};

using Answer = std::pair<std::string, CloudDone>;

// --- the cloud text model ------------------------------------------------------------------

struct TextModelFixture : ::testing::Test {
    std::shared_ptr<ScriptedGateway> gateway = std::make_shared<ScriptedGateway>();
    std::shared_ptr<ScriptedTextModel> device = std::make_shared<ScriptedTextModel>();
    std::shared_ptr<Tripwire> wire = std::make_shared<Tripwire>();
    std::vector<std::string> seen;  // "step:<id>:<title>:<state>" and "credits:<n|none>", in order

    std::shared_ptr<CloudTextModel> model(CloudWriter writer = {CloudTier::fast, std::nullopt},
                                          std::optional<ModelPick::Reason> because = std::nullopt) {
        return std::make_shared<CloudTextModel>(
            gateway, writer, because, std::nullopt, device, wire, "RUN-1",
            [this](const RunStep& step) {
                seen.push_back("step:" + step.id + ":" + step.title + ":" + std::string(rawValue(step.state)) +
                               (step.detail ? ":" + *step.detail : ""));
            },
            [this](std::optional<std::int64_t> left) {
                seen.push_back("credits:" + (left ? std::to_string(*left) : std::string("none")));
            });
    }
    static Writing writing(int limit = 300) {
        Writing w;
        w.instructions = "Fix it.";
        w.examples = {{"a", "A."}};
        w.ask = "hello there";
        w.limit = limit;
        return w;
    }
};

TEST_F(TextModelFixture, SendsTheWritingWithItsLimitClampedAndOneOfTierOrModel) {
    struct Case {
        int limit;
        CloudWriter writer;
        std::int64_t maxCharacters;
        std::optional<std::string> tier;
        std::optional<std::string> model;
    };
    const std::vector<Case> cases = {
        {10, {CloudTier::standard, "m-1"}, 16, "standard", std::nullopt},
        {5000, {std::nullopt, "m-1"}, 4000, std::nullopt, "m-1"},
        {300, {std::nullopt, std::nullopt}, 300, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        gateway->queue(Answer{"Hello there.", CloudDone{}});
        EXPECT_EQ(model(c.writer)->write(writing(c.limit), nullptr, {}), "Hello there.");
        const auto sent = gateway->sent().back();
        EXPECT_EQ(sent.maxCharacters, c.maxCharacters) << c.limit;
        EXPECT_EQ(sent.tier, c.tier) << c.limit;
        EXPECT_EQ(sent.model, c.model) << c.limit;
        EXPECT_EQ(sent.runId, "RUN-1");
        EXPECT_EQ(sent.ask, "hello there");
        EXPECT_EQ(sent.examples, (std::vector<CloudWriting::Example>{{"a", "A."}}));
        EXPECT_FALSE(sent.usedTools.has_value());
    }
}

TEST_F(TextModelFixture, ASuccessNamesTheWriterAndShowsLowCredits) {
    gateway->queue(Answer{"Hello there.", CloudDone{2, 1, "m"}});
    gateway->queue(Answer{"Hello again.", CloudDone{}});
    auto cloud = model({CloudTier::fast, std::nullopt}, ModelPick::Reason::deviceUnavailable);
    std::vector<std::string> partials;
    EXPECT_EQ(cloud->write(writing(), [&](const std::string& t) { partials.push_back(t); }, {}), "Hello there.");
    EXPECT_EQ(partials, std::vector<std::string>{"Hello there."});
    EXPECT_EQ(seen, (std::vector<std::string>{"credits:2",
                                              "step:model:Written by Standard:done:Apple's model can't run now",
                                              "step:credits:Credits left: 2:done"}));
    seen.clear();
    EXPECT_EQ(cloud->write(writing(), nullptr, {}), "Hello again.");
    EXPECT_EQ(seen, (std::vector<std::string>{"credits:none",
                                              "step:model:Written by Standard:done:Apple's model can't run now"}));
}

TEST_F(TextModelFixture, TheFirstFailureSwitchesTheRunToTheDeviceForGood) {
    gateway->queue(CloudFailure::rateLimited());
    device->queue(ScriptedTextModel::says("From the device."));
    device->queue(ScriptedTextModel::says("Again from the device."));
    auto cloud = model();
    EXPECT_EQ(cloud->write(writing(), nullptr, {}), "From the device.");
    EXPECT_EQ(seen, (std::vector<std::string>{"step:model:The cloud didn't answer: written on this iPhone:failed"}));
    EXPECT_EQ(cloud->write(writing(), nullptr, {}), "Again from the device.");
    EXPECT_EQ(gateway->sent().size(), 1u);  // no second gateway call
    EXPECT_EQ(seen.size(), 1u);             // and no second step
}

TEST_F(TextModelFixture, FailureLinesAndTheEndWithoutADeviceModel) {
    device->setAvailability(EngineAvailability::deviceNotEligible());
    struct Case {
        CloudFailure failure;
        std::vector<std::string> seen;
    };
    const std::vector<Case> cases = {
        {CloudFailure::noCredits(std::nullopt),
         {"credits:0", "step:model:No credits left: written on this iPhone:failed"}},
        {CloudFailure::signedOut(), {"step:model:Signed out: written on this iPhone:failed"}},
        {CloudFailure::refused(), {"step:model:The cloud model declined: written on this iPhone:failed"}},
        {CloudFailure::unavailable("x"), {"step:model:The cloud didn't answer: written on this iPhone:failed"}},
    };
    for (const auto& c : cases) {
        seen.clear();
        gateway->queue(c.failure);
        try {
            model()->write(writing(), nullptr, {});
            ADD_FAILURE() << "no failure";
        } catch (const EngineError& error) {
            EXPECT_EQ(error, EngineError::failed(c.failure.line()));
        }
        EXPECT_EQ(seen, c.seen);
    }
    EXPECT_EQ(device->calls(), 0u);
}

TEST_F(TextModelFixture, ATrippedWireStopsEveryWriteBeforeTheGateway) {
    gateway->queue(CloudFailure::rateLimited());
    device->queue(ScriptedTextModel::says("From the device."));
    auto cloud = model();
    EXPECT_EQ(cloud->write(writing(), nullptr, {}), "From the device.");
    wire->trip();
    EXPECT_THROW(cloud->write(writing(), nullptr, {}), DeviceDataNeeded);
    EXPECT_THROW(model()->write(writing(), nullptr, {}), DeviceDataNeeded);
    EXPECT_EQ(gateway->sent().size(), 1u);
    EXPECT_TRUE(cloud->writes("xx"));
}

// --- the wired tool box -----------------------------------------------------------------------

struct Saved final : SavedPlaces {
    std::vector<SavedPlace> all() const override { return {}; }
};
struct Maps final : MapSearch {
    std::vector<Place> search(const MapQuery&, std::stop_token) override { return {}; }
};

TEST(WiredTools, EveryDeviceSourceTripsAndWhatOnlyNamesThingsIsKept) {
    ToolBox given;
    given.saved = std::make_shared<Saved>();
    const auto wire = std::make_shared<Tripwire>();
    auto box = wired(given, wire);
    EXPECT_EQ(box.saved, given.saved);
    EXPECT_FALSE(box.maps);  // no map search to wire
    EXPECT_FALSE(box.music);
    ASSERT_TRUE(box.calendar && box.place && box.contacts && box.reminders && box.events);
    EXPECT_FALSE(box.contacts->isLimited());
    EXPECT_FALSE(wire->isTripped());
    // The two that cannot throw still trip.
    EXPECT_FALSE(box.place->lastKnown());
    EXPECT_TRUE(wire->isTripped());

    const auto now = platform::Date::fromUnix(0);
    const auto fresh = [&] {
        box = wired(given, std::make_shared<Tripwire>());
    };
    fresh();
    EXPECT_THROW(box.calendar->busy(now, now, {}), DeviceDataNeeded);
    EXPECT_THROW(box.events->events(now, now, {}), DeviceDataNeeded);
    EXPECT_THROW(box.contacts->find("Ann", {}), DeviceDataNeeded);
    EXPECT_THROW(box.reminders->open({}), DeviceDataNeeded);
    EXPECT_THROW(box.place->currentPlace({}), DeviceDataNeeded);

    given.maps = std::make_shared<Maps>();
    const auto mapWire = std::make_shared<Tripwire>();
    box = wired(given, mapWire);
    ASSERT_TRUE(box.maps);
    EXPECT_FALSE(box.maps->local(Place("Here", ""), {}));
    EXPECT_TRUE(mapWire->isTripped());
}

// --- the engine's decisions --------------------------------------------------------------------

struct EngineFixture : ::testing::Test {
    testing::TempHome home;
    KeyboardSettings settings{platform::Defaults::suite("cloud-engine-test")};
    std::shared_ptr<ScriptedTextModel> deviceModel = std::make_shared<ScriptedTextModel>();
    std::shared_ptr<FoundationModelsEngine> device =
        std::make_shared<FoundationModelsEngine>(ToolBox(), deviceModel, nullptr);
    std::shared_ptr<ScriptedGateway> gateway = std::make_shared<ScriptedGateway>();

    void agree() {
        CloudSettings::setCloudAgreedAt(settings, platform::Date::fromUnix(1'700'000'000));
        CloudSettings::setModelChoice(settings, ModelChoice::standard);
    }
    static RunRequest request(std::string skill, std::string text) {
        RunRequest r;
        r.skill = BuiltInSkills::seed(skill).value_or(Skill{});
        r.skill.id = skill;
        r.text = std::move(text);
        r.languages = {"en"};
        r.now = platform::Date::fromUnix(1'700'000'000);
        return r;
    }
};

TEST_F(EngineFixture, AvailabilityAndReachFollowTheSwitchTheGatewayAndTheTerms) {
    deviceModel->setAvailability(EngineAvailability::modelNotReady());
    struct Case {
        const char* name;
        bool enabled;
        bool withGateway;
        bool agreed;
        bool autoCloud;
        bool available;
        bool tools;
    };
    const std::vector<Case> cases = {
        {"ready", true, true, true, true, true, true},
        {"auto-cloud off", true, true, true, false, false, true},
        {"not agreed", true, true, false, true, false, false},
        {"no gateway", true, false, true, true, false, false},
        {"disabled", false, true, true, true, false, false},
    };
    for (const auto& c : cases) {
        CloudSettings::setCloudAgreedAt(settings, c.agreed ? std::optional(platform::Date::fromUnix(1)) : std::nullopt);
        CloudSettings::setAutoCloud(settings, c.autoCloud);
        CloudEngine engine(device, c.withGateway ? gateway : nullptr, settings, c.enabled);
        EXPECT_EQ(engine.availability(),
                  c.available ? EngineAvailability::available() : EngineAvailability::modelNotReady())
            << c.name;
        const auto reach = engine.reach({"claude"});
        EXPECT_EQ(reach.cloud, c.available) << c.name;
        EXPECT_EQ(reach.cloudTools, c.tools) << c.name;
        EXPECT_EQ(reach.device, EngineAvailability::modelNotReady());
        EXPECT_EQ(reach.assistants, std::vector<std::string>{"claude"});
    }
}

TEST_F(EngineFixture, TaskSizeCountsCharactersAgainstTheThreshold) {
    agree();
    CloudEngine engine(device, gateway, settings, true);
    const auto sizeOf = [&](std::size_t n) { return engine.task(request("polish", std::string(n, 'a'))).size; };
    EXPECT_EQ(sizeOf(2000), ModelTask::Size::shortText);
    EXPECT_EQ(sizeOf(2001), ModelTask::Size::longText);
    // Combining marks join their letter: 2,000 characters, 4,000 scalars.
    std::string marked;
    for (int i = 0; i < 2000; ++i) marked += "e\xCC\x81";
    EXPECT_EQ(engine.task(request("polish", marked)).size, ModelTask::Size::shortText);

    CloudModels models;
    models.automatic.longText = 500;
    CloudSettings::setCloudModels(settings, models);
    EXPECT_EQ(sizeOf(500), ModelTask::Size::shortText);
    EXPECT_EQ(sizeOf(501), ModelTask::Size::longText);
}

TEST_F(EngineFixture, TheCloudMayWriteOnlyPlainTypedText) {
    agree();
    CloudEngine engine(device, gateway, settings, true);
    EXPECT_TRUE(engine.cloudMayWrite(request("polish", "i has a apple")));
    EXPECT_FALSE(engine.task(request("polish", "i has a apple")).deviceOnly);
    auto refined = request("polish", "i has a apple");
    refined.picked["lookup"] = FoundItem{};
    EXPECT_FALSE(engine.cloudMayWrite(refined));
    EXPECT_TRUE(engine.task(refined).deviceOnly);
}

TEST_F(EngineFixture, PicksFollowEachSkillModel) {
    deviceModel->setAvailability(EngineAvailability::deviceNotEligible());
    CloudEngine engine(device, gateway, settings, true);
    const auto polish = request("polish", "i has a apple");
    using Kind = ModelPick::Writer::Kind;

    CloudSettings::setSkillModel(settings, SkillModel::cloud(CloudTier::advanced), "polish");
    EXPECT_EQ(engine.pick(polish, {}).writer.kind, Kind::device);  // terms not agreed
    agree();
    EXPECT_EQ(engine.pick(polish, {}).writer.kind, Kind::cloud);

    CloudSettings::setSkillModel(settings, SkillModel::assistant("claude"), "polish");
    EXPECT_EQ(engine.pick(polish, {}).writer, (ModelPick::Writer{Kind::assistant, "claude"}));
    auto picked = polish;
    picked.picked["lookup"] = FoundItem{};
    EXPECT_EQ(engine.pick(picked, {}).writer.kind, Kind::device);  // a device-only task

    CloudSettings::setSkillModel(settings, SkillModel::automatic(), "polish");
    const auto automatic = engine.pick(polish, {});
    EXPECT_EQ(automatic.writer.kind, Kind::cloud);
    EXPECT_EQ(automatic.because, ModelPick::Reason::deviceUnavailable);

    CloudSettings::setSkillModel(settings, SkillModel::device(), "polish");
    EXPECT_EQ(engine.pick(polish, {}), ModelPick::device());
}

TEST(CloudEngineCredits, TheStepShowsThreeOrFewer) {
    EXPECT_FALSE(CloudEngine::lowCredits(std::nullopt));
    EXPECT_FALSE(CloudEngine::lowCredits(4));
    for (std::int64_t left : {3, 0, -1}) {
        const auto step = CloudEngine::lowCredits(left);
        ASSERT_TRUE(step) << left;
        EXPECT_EQ(step->id, "credits");
        EXPECT_EQ(step->title, "Credits left: " + std::to_string(left));
        EXPECT_EQ(step->state, RunStep::State::done);
    }
}

// --- the look-up run --------------------------------------------------------------------------

struct Ended {
    std::vector<RunEvent> events;
    std::optional<EngineError> error;
};

Ended readAll(platform::Stream<RunEvent> stream) {
    Ended ended;
    try {
        while (auto event = stream.next()) ended.events.push_back(std::move(*event));
    } catch (const EngineError& error) {
        ended.error = error;
    }
    return ended;
}

CloudAnswer stockAnswer(std::optional<std::int64_t> left) {
    CloudAnswer::Item item;
    item.title = "Apple";
    item.fields = std::map<std::string, CloudValue>{{"price", 189.5}, {"changePercent", -1.234}};
    CloudAnswer answer{"stock_quote", {item}, {"Quotes Inc", std::nullopt}, std::nullopt};
    if (left) answer.credits = CloudAnswer::Spent{1, *left};
    return answer;
}

RunEvent stepEvent(const char* id, const std::string& title, RunStep::State state) {
    return RunEvent::step(RunStep(id, title, state));
}

TEST_F(EngineFixture, ALookUpAnswersAQuestionOnlyTheCloudCanAnswer) {
    agree();
    deviceModel->setAvailability(EngineAvailability::deviceNotEligible());
    gateway->lookupAnswer = stockAnswer(1);
    CloudEngine engine(device, gateway, settings, true);
    const auto asked = request("auto", "AAPL stock");
    EXPECT_EQ(engine.task(asked).size, ModelTask::Size::tool);
    EXPECT_FALSE(engine.task(asked).deviceOnly);

    const auto ended = readAll(engine.run(asked));
    EXPECT_FALSE(ended.error);
    EXPECT_EQ(ended.events, (std::vector<RunEvent>{
                                stepEvent("read", "Read your text", RunStep::State::done),
                                stepEvent("cloud", "Looking it up", RunStep::State::working),
                                stepEvent("cloud", "From Quotes Inc", RunStep::State::done),
                                stepEvent("credits", "Credits left: 1", RunStep::State::done),
                                RunEvent::result("Apple $189.50 (-1.23%)"),
                            }));
    EXPECT_EQ(gateway->called(), std::vector<std::string>{"stock_quote"});
}

TEST_F(EngineFixture, OnlyThePlainAutomaticSkillLooksUp) {
    agree();
    gateway->lookupAnswer = stockAnswer(std::nullopt);
    CloudEngine engine(device, gateway, settings, true);
    auto other = request("polish", "AAPL stock");
    EXPECT_NE(engine.task(other).size, ModelTask::Size::tool);
    auto picked = request("auto", "AAPL stock");
    picked.picked["lookup"] = FoundItem{};
    EXPECT_NE(engine.task(picked).size, ModelTask::Size::tool);
    CloudEngine disabled(device, gateway, settings, false);
    EXPECT_NE(disabled.task(request("auto", "AAPL stock")).size, ModelTask::Size::tool);

    CloudSettings::setSkillModel(settings, SkillModel::device(), "auto");
    deviceModel->queue(ScriptedTextModel::says("AAPL stock"));
    readAll(engine.run(request("auto", "AAPL stock")));
    EXPECT_TRUE(gateway->called().empty());
}

TEST_F(EngineFixture, ALookUpThatCannotBeAnsweredIsRefusedWithItsLine) {
    CloudEngine engine(device, gateway, settings, true);
    const auto asked = request("auto", "AAPL stock");
    // Refused at once, with no step, while tools are off.
    auto ended = readAll(engine.run(asked));
    EXPECT_TRUE(ended.events.empty());
    EXPECT_EQ(ended.error, EngineError::refused("Turn on the cloud in Velmoran's Settings › Model to look this up."));
    agree();
    CloudSettings::setCloudToolsOn(settings, false);
    ended = readAll(engine.run(asked));
    EXPECT_TRUE(ended.events.empty());
    EXPECT_EQ(ended.error, EngineError::refused("Sign in to Velmoran to look this up."));
    CloudSettings::setCloudToolsOn(settings, true);

    CloudCredits stored;
    stored.balance = 5;
    CloudSettings::setLastCredits(settings, stored);
    struct Case {
        const char* name;
        std::optional<CloudFailure> failure;
        CloudFailure refusal;
    };
    const std::vector<Case> cases = {
        {"no line", std::nullopt, CloudFailure::notFound()},
        {"no credits", CloudFailure::noCredits(std::nullopt), CloudFailure::noCredits(std::nullopt)},
    };
    for (const auto& c : cases) {
        gateway->lookupFailure = c.failure;
        gateway->lookupAnswer = CloudAnswer{"stock_quote", {}, {"Quotes Inc", std::nullopt}, std::nullopt};
        ended = readAll(engine.run(asked));
        EXPECT_EQ(ended.error, EngineError::refused(c.refusal.line())) << c.name;
        ASSERT_EQ(ended.events.size(), 3u) << c.name;
        EXPECT_EQ(ended.events[2], stepEvent("cloud", "Looking it up", RunStep::State::failed)) << c.name;
    }
    EXPECT_EQ(CloudSettings::lastCredits(settings)->balance, 0);
    EXPECT_TRUE(gateway->sent().empty());  // a refused look-up never turns into writing
}

// --- a cloud-written run's outcomes -----------------------------------------------------------

// An inner stream scripted event by event, with the wire tripped where the
// script says, read through the engine's delivery.
struct Delivered {
    bool delivered = false;
    std::vector<RunEvent> shown;
    std::exception_ptr error;
};

struct Script {
    std::vector<RunEvent> events;
    std::optional<std::size_t> tripAfter;  // events sent before the trip
    std::exception_ptr ending;
};

Delivered deliver(const Script& script) {
    auto [inner, in] = platform::makeStream<RunEvent>();
    auto [outer, out] = platform::makeStream<RunEvent>();
    Tripwire wire;
    Delivered seen;
    std::thread reader([&, &inner = inner, out = out] {
        try {
            seen.delivered = CloudEngine::deliver(inner, wire, out);
        } catch (...) {
            seen.error = std::current_exception();
        }
        // As the engine does: the inner stream is dropped once delivery ends.
        inner.cancel();
        out.finish();
    });
    // Each event is sent only once the reader has dealt with the one before,
    // so a trip lands exactly between two events.
    const auto settle = [&, &in = in, &outer = outer](const RunEvent& event) {
        if (event.as<RunEvent::Result>()) {
            in.awaitRoom(1);
        } else if (auto shown = outer.next()) {
            seen.shown.push_back(std::move(*shown));
        }
    };
    for (std::size_t i = 0; i < script.events.size(); ++i) {
        if (script.tripAfter == i) wire.trip();
        in.yield(script.events[i]);
        settle(script.events[i]);
    }
    if (script.tripAfter && *script.tripAfter >= script.events.size()) wire.trip();
    if (script.ending) {
        in.fail(script.ending);
    } else {
        in.finish();
    }
    reader.join();
    for (auto& rest : outer.collect()) seen.shown.push_back(std::move(rest));
    return seen;
}

template <class E>
std::exception_ptr error(E e) {
    return std::make_exception_ptr(std::move(e));
}

TEST(CloudRunDelivery, ResultsWaitForACleanUntrippedEnd) {
    const auto step = RunEvent::step(RunStep("write", "Writing", RunStep::State::working));
    const auto result = RunEvent::result("Done.");
    const std::vector<RunEvent> run = {step, RunEvent::partial("Do"), result};

    auto clean = deliver({run, std::nullopt, nullptr});
    EXPECT_TRUE(clean.delivered);
    EXPECT_EQ(clean.shown, run);

    // Tripped before the result was read: nothing more, no result.
    auto early = deliver({run, 1, nullptr});
    EXPECT_FALSE(early.delivered);
    EXPECT_EQ(early.shown, std::vector<RunEvent>{step});
    // Tripped after every event was read (a runner that caught the error and went on).
    auto late = deliver({run, 3, nullptr});
    EXPECT_FALSE(late.delivered);
    EXPECT_EQ(late.shown, (std::vector<RunEvent>{step, RunEvent::partial("Do")}));
}

TEST(CloudRunDelivery, EveryEndingAsTheTableSays) {
    const auto step = RunEvent::step(RunStep("write", "Writing", RunStep::State::working));
    const Choosing choosing("lookup", "Which one?", {});
    struct Case {
        const char* name;
        std::exception_ptr ending;
        bool tripped;
        std::optional<RunEvent> last;       // the closing event shown
        bool delivered;
        std::optional<EngineError> thrown;  // the EngineError the run ends with
    };
    const auto unfinished = EngineError::failed("The run didn't finish.");
    const std::vector<Case> cases = {
        {"device data", error(DeviceDataNeeded{}), false, std::nullopt, false, std::nullopt},
        {"choosing", error(choosing), false, RunEvent::choose(choosing), true, std::nullopt},
        {"choosing after a trip", error(choosing), true, RunEvent::choose(choosing), true, std::nullopt},
        {"place", error(PlaceNeeded("home")), false, RunEvent::needsPlace("home"), true, std::nullopt},
        {"place after a trip", error(PlaceNeeded("home")), true, std::nullopt, false, std::nullopt},
        {"access", error(AccessNeeded("gmail")), false, RunEvent::needsAccess("gmail"), true, std::nullopt},
        {"access after a trip", error(AccessNeeded("gmail")), true, std::nullopt, false, std::nullopt},
        {"engine error", error(EngineError::refused("No.")), false, std::nullopt, false, EngineError::refused("No.")},
        {"engine error after a trip", error(EngineError::refused("No.")), true, std::nullopt, false, std::nullopt},
        {"other", error(std::runtime_error("boom")), false, std::nullopt, false, unfinished},
        {"other after a trip", error(std::runtime_error("boom")), true, std::nullopt, false, std::nullopt},
    };
    for (const auto& c : cases) {
        // A trip noted after the last event but before the ending. The step
        // after the held result is shown only once the reader has dealt with
        // the result, so the trip cannot land while the result is in hand.
        auto seen = deliver({{step, RunEvent::result("Held."), step},
                             c.tripped ? std::optional<std::size_t>(3) : std::nullopt, c.ending});
        EXPECT_EQ(seen.delivered, c.delivered) << c.name;
        std::vector<RunEvent> expected{step, step};
        if (c.last) expected.push_back(*c.last);
        EXPECT_EQ(seen.shown, expected) << c.name;  // the held result is never shown
        if (c.thrown) {
            try {
                if (seen.error) std::rethrow_exception(seen.error);
                ADD_FAILURE() << c.name << ": nothing thrown";
            } catch (const EngineError& e) {
                EXPECT_EQ(e, *c.thrown) << c.name;
            }
        } else {
            EXPECT_FALSE(seen.error) << c.name;
        }
    }
    auto cancelled = deliver({{step}, std::nullopt, error(platform::Cancelled{})});
    EXPECT_THROW(std::rethrow_exception(cancelled.error), platform::Cancelled);
}

TEST_F(EngineFixture, APolishRunWrittenByTheCloud) {
    agree();
    deviceModel->setAvailability(EngineAvailability::deviceNotEligible());
    gateway->queue(Answer{"I have an apple.", CloudDone{1, 1, std::nullopt}});
    CloudEngine engine(device, gateway, settings, true);
    auto events = engine.run(request("polish", "i has a apple")).collect();
    ASSERT_EQ(gateway->sent().size(), 1u);
    EXPECT_EQ(gateway->sent()[0].tier, "fast");
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), RunEvent::result("I have an apple."));
    bool model = false, credits = false;
    for (const auto& e : events) {
        if (const auto* s = e.as<RunEvent::Step>()) {
            if (s->step.id == "model") {
                model = true;
                EXPECT_EQ(s->step.title, "Written by Standard");
                EXPECT_EQ(s->step.detail, "Apple's model can't run now");
            }
            if (s->step.id == "credits") credits = true;
        }
    }
    EXPECT_TRUE(model);
    EXPECT_TRUE(credits);
}

TEST_F(EngineFixture, ACloudFailureWithoutADeviceModelEndsTheRun) {
    agree();
    deviceModel->setAvailability(EngineAvailability::deviceNotEligible());
    CloudCredits stored;
    stored.balance = 9;
    CloudSettings::setLastCredits(settings, stored);
    gateway->queue(CloudFailure::noCredits(std::nullopt));
    CloudEngine engine(device, gateway, settings, true);
    auto stream = engine.run(request("polish", "i has a apple"));
    std::vector<RunEvent> events;
    try {
        while (auto e = stream.next()) events.push_back(*e);
        ADD_FAILURE() << "the run did not fail";
    } catch (const EngineError& e) {
        EXPECT_EQ(e, EngineError::failed(CloudFailure::noCredits(std::nullopt).line()));
    }
    EXPECT_EQ(CloudSettings::lastCredits(settings)->balance, 0);
    EXPECT_EQ(gateway->sent().size(), 1u);
}

}  // namespace
}  // namespace velmoran

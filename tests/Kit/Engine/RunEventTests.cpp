#include <gtest/gtest.h>

#include "Platform/Foundation/Json.hpp"

#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Engine/RunEvent.hpp"

using velmoran::EngineAvailability;
using velmoran::EngineError;
using velmoran::RunEvent;
using velmoran::RunStep;
using velmoran::platform::Date;
using nlohmann::json;

namespace {

TEST(RunStep, jsonWritesOnlyWhatIsPresent) {
    const RunStep bare("s0", "Reading", RunStep::State::working);
    EXPECT_EQ(json(bare), (json{{"id", "s0"}, {"title", "Reading"}, {"state", "working"}}));

    const RunStep full("s1", "Looking", RunStep::State::failed, "s0", "in mail", Date{12.5}, Date{14.25});
    const json written = full;
    EXPECT_EQ(written, (json{{"id", "s1"}, {"title", "Looking"}, {"state", "failed"}, {"parent", "s0"},
                             {"detail", "in mail"}, {"started", 12.5}, {"ended", 14.25}}));
    EXPECT_EQ(written.get<RunStep>(), full);
}

TEST(RunStep, jsonReadsMissingOrNullAsAbsentAndIgnoresExtras) {
    const auto step = json::parse(R"({"id":"a","title":"T","state":"done","parent":null,"more":1})").get<RunStep>();
    EXPECT_EQ(step, RunStep("a", "T", RunStep::State::done));
    EXPECT_EQ(json(step), (json{{"id", "a"}, {"title", "T"}, {"state", "done"}}));
}

TEST(RunStep, jsonRefusesStepsItCannotRead) {
    for (const char* text : {R"({"id":"a","title":"T","state":"Done"})", R"({"id":"a","title":"T","state":"paused"})",
                             R"({"id":"a","state":"done"})", R"({"title":"T","state":"done"})",
                             R"({"id":"a","title":"T"})", R"({"id":1,"title":"T","state":"done"})",
                             R"({"id":"a","title":"T","state":"done","started":"yesterday"})", R"([1,2])"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(json::parse(text).get<RunStep>(), json::exception);
    }
}

TEST(RunStep, equalityTakesEveryField) {
    EXPECT_NE(RunStep("s0", "T", RunStep::State::working), RunStep("s0", "T", RunStep::State::done));
    EXPECT_NE(RunStep("s0", "T", RunStep::State::done), RunStep("s0", "T", RunStep::State::done, std::nullopt, "d"));
    EXPECT_EQ(std::hash<RunStep>{}(RunStep("s0", "T", RunStep::State::done, "p")),
              std::hash<RunStep>{}(RunStep("s0", "T", RunStep::State::done, "p")));
    EXPECT_EQ(RunStep::copied, "copied");
    EXPECT_EQ(RunStep::model, "model");
}

TEST(RunEvent, equalWhenSameCaseAndPayload) {
    EXPECT_EQ(RunEvent::needsAccess("mail"), RunEvent::needsAccess("mail"));
    EXPECT_NE(RunEvent::needsAccess("mail"), RunEvent::needsAccess("calendar"));
    EXPECT_NE(RunEvent::thinking("x"), RunEvent::partial("x"));
    EXPECT_NE(RunEvent::partial("x"), RunEvent::result("x"));
    EXPECT_NE(RunEvent::needsPlace("home"), RunEvent::needsAccess("home"));

    velmoran::FoundItem item;
    item.id = "1";
    item.title = "Lunch";
    auto other = item;
    other.isCertain = true;
    EXPECT_EQ(RunEvent::found(item), RunEvent::found(item));
    EXPECT_NE(RunEvent::found(item), RunEvent::found(other));

    const velmoran::Choosing choosing("Which one?", "Pick", {item, other});
    EXPECT_EQ(RunEvent::choose(choosing), RunEvent::choose(velmoran::Choosing("Which one?", "Pick", {item, other})));
    EXPECT_NE(RunEvent::choose(choosing), RunEvent::choose(velmoran::Choosing("Which one?", "Pick", {item})));

    velmoran::Proposal proposal;
    proposal.kind = "event";
    auto later = proposal;
    later.madeAt = Date{5};
    EXPECT_NE(RunEvent::propose(proposal), RunEvent::propose(later));
    EXPECT_EQ(RunEvent::step(RunStep("s0", "T", RunStep::State::done)),
              RunEvent::step(RunStep("s0", "T", RunStep::State::done)));
}

TEST(Choosing, keepsAtMostEightItems) {
    std::vector<velmoran::FoundItem> items(11);
    for (std::size_t i = 0; i < items.size(); ++i) items[i].id = std::to_string(i);
    const velmoran::Choosing choosing("q", "t", items);
    ASSERT_EQ(choosing.items.size(), velmoran::Choosing::limit);
    EXPECT_EQ(choosing.items.back().id, "7");
}

TEST(EngineAvailability, messagesAndEquality) {
    EXPECT_EQ(EngineAvailability::available().message(), std::nullopt);
    EXPECT_EQ(EngineAvailability::unavailable("").message(), std::optional<std::string>(""));
    EXPECT_EQ(EngineAvailability::unavailable("Sign in first.").message(), "Sign in first.");
    EXPECT_EQ(EngineAvailability::deviceNotEligible().message(), "This iPhone can't run Apple's on-device model.");
    EXPECT_EQ(EngineAvailability::appleIntelligenceOff().message(),
              "Turn on Apple Intelligence in Settings to run skills.");
    EXPECT_EQ(EngineAvailability::modelNotReady().message(),
              "Apple's model is still downloading. Try again in a few minutes.");

    EXPECT_EQ(EngineAvailability::unavailable("a"), EngineAvailability::unavailable("a"));
    EXPECT_NE(EngineAvailability::unavailable("a"), EngineAvailability::unavailable("b"));
    EXPECT_NE(EngineAvailability::unavailable(""), EngineAvailability::available());
    EXPECT_NE(EngineAvailability::unavailable(""), EngineAvailability::modelNotReady());
    EXPECT_EQ(EngineAvailability(), EngineAvailability::available());
}

TEST(EngineError, sentencesAndEquality) {
    EXPECT_EQ(EngineError::unavailable(EngineAvailability::modelNotReady()).message(),
              EngineAvailability::modelNotReady().message());
    EXPECT_EQ(EngineError::refused("Nothing found.").message(), "Nothing found.");
    EXPECT_EQ(EngineError::failed("Timed out.").message(), "Timed out.");
    EXPECT_EQ(EngineError::nothingToWorkOn().message(), std::nullopt);

    EXPECT_EQ(EngineError::failed("x"), EngineError::failed("x"));
    EXPECT_NE(EngineError::failed("x"), EngineError::refused("x"));
    EXPECT_NE(EngineError::unavailable(EngineAvailability::unavailable("a")),
              EngineError::unavailable(EngineAvailability::unavailable("b")));
    EXPECT_EQ(EngineError::nothingToWorkOn(), EngineError::nothingToWorkOn());
}

}  // namespace

// Receipts, action errors and what every performer gets by default.
#include <gtest/gtest.h>

#include "Platform/Foundation/Json.hpp"
#include <string>

#include "VelmoranKit/Doing/ActionPerformer.hpp"
#include "VelmoranKit/Doing/ActionReceipt.hpp"
#include "VelmoranKit/Doing/Proposal.hpp"
#include "Platform/Network/Http.hpp"
#include "Platform/Runtime/Cancelled.hpp"
#include "VelmoranKit/Apps/AppCatalog.hpp"
#include "VelmoranKit/Engine/Tools.hpp"
#include "tests/support/ToolDoubles.hpp"

namespace {

using nlohmann::json;
using velmoran::ActionError;
using velmoran::ActionReceipt;
using velmoran::Proposal;
using velmoran::platform::Date;

constexpr const char* uuid = "0F8FAD5B-D9CB-469F-A165-70867728950E";

TEST(ActionReceipt, titleIsOneLineAndJsonRoundTrips) {
    const ActionReceipt long_(uuid, "calendar.event", "calendar", "t", std::string(130, 'x'), std::nullopt, Date{5});
    EXPECT_EQ(long_.title, std::string(120, 'x'));
    const ActionReceipt blank(uuid, "k", "a", "t", " \n\t ", std::nullopt, Date{5});
    EXPECT_EQ(blank.title, "");
    const ActionReceipt broken(uuid, "k", "a", "t", "Lunch\nwith Sam", "https://x.example/e", Date{5});
    EXPECT_EQ(broken.title, "Lunch with Sam");

    const json encoded = long_;
    EXPECT_FALSE(encoded.contains("link"));
    EXPECT_EQ(encoded.get<ActionReceipt>(), long_);
    EXPECT_EQ(json(broken).get<ActionReceipt>(), broken);

    json withNull = encoded;
    withNull["link"] = nullptr;
    EXPECT_EQ(withNull.get<ActionReceipt>(), long_);
    for (const char* key : {"id", "kind", "app", "token", "title", "doneAt"}) {
        json missing = encoded;
        missing.erase(key);
        EXPECT_THROW(missing.get<ActionReceipt>(), json::exception) << key;
    }
    json lower = encoded;
    lower["id"] = "0f8fad5b-d9cb-469f-a165-70867728950e";
    EXPECT_EQ(lower.get<ActionReceipt>().id, uuid);
    for (const char* id : {"ID", "", "0F8FAD5B-D9CB-469F-A165-70867728950", "0F8FAD5BXD9CB-469F-A165-70867728950E"}) {
        json bad = encoded;
        bad["id"] = id;
        EXPECT_THROW(bad.get<ActionReceipt>(), json::exception) << id;
    }
}

TEST(ActionError, lineNamesWhatTheUserSees) {
    const std::string fallback = "That didn't work, and nothing was changed. Try again.";
    const std::pair<std::exception_ptr, std::string> cases[] = {
        {std::make_exception_ptr(ActionError::invalid("when", "Pick a time.")), "Pick a time."},
        {std::make_exception_ptr(ActionError::unknown("It may have been added.")), "It may have been added."},
        {std::make_exception_ptr(ActionError::refused(std::string(ActionError::notTakenBack))),
         std::string(ActionError::notTakenBack)},
        {std::make_exception_ptr(velmoran::AccessNeeded("calendar")), velmoran::AppCatalog::needs("calendar").first},
        {std::make_exception_ptr(json::parse_error::create(101, 1, "bad", nullptr)), fallback},
        {std::make_exception_ptr(velmoran::platform::Http::Error(velmoran::platform::Http::ErrorCode::timedOut)),
         fallback},
        {std::make_exception_ptr(velmoran::platform::Cancelled{}), fallback},
        {nullptr, fallback},
    };
    for (const auto& [error, line] : cases) EXPECT_EQ(ActionError::line(error), line) << line;
    EXPECT_FALSE(velmoran::AppCatalog::needs("calendar").first.empty());
}

TEST(ActionError, casesCompareByCaseAndWords) {
    EXPECT_NE(ActionError::refused("M"), ActionError::unknown("M"));
    EXPECT_EQ(ActionError::invalid("when", "M"), ActionError::invalid("when", "M"));
    EXPECT_NE(ActionError::invalid("when", "M"), ActionError::invalid("title", "M"));
    EXPECT_STREQ(ActionError::invalid("when", "Pick a time.").what(), "Pick a time.");
}

TEST(ActionPerformer, sentencesDefaultToNothing) {
    velmoran::testing::ScriptedPerformer performer({"test.thing", "calendar", {}, std::nullopt});
    Proposal proposal;
    proposal.id = "P";
    const auto receipt = performer.perform(proposal, {});
    EXPECT_EQ(receipt.id, "P");
    EXPECT_EQ(receipt.kind, "test.thing");
    EXPECT_EQ(performer.sentence(proposal), std::nullopt);
    EXPECT_EQ(performer.sentence(proposal, receipt), std::nullopt);
    EXPECT_EQ(performer.performed(), 1);

    performer.performError = std::make_exception_ptr(ActionError::unknown("It may have been added."));
    EXPECT_THROW(performer.perform(proposal, {}), ActionError);
}

TEST(Proposal, fieldsReadByKind) {
    Proposal proposal;
    const Proposal::Choice::Option option("cal-1", "Work\ncalendar", std::string(70, 's'), "calendar");
    EXPECT_EQ(option.title, "Work calendar");
    EXPECT_EQ(option.subtitle, std::string(60, 's'));
    proposal.fields = {
        {"title", Proposal::Text{"Lunch"}, true, false, false, std::nullopt},
        {"notes", Proposal::Long{"a\nb"}, false, false, false, std::nullopt},
        {"container", Proposal::Choice{"cal-1", {option}}, true, false, false, std::nullopt},
        {"allDay", Proposal::Flag{true}, false, false, false, std::nullopt},
    };
    EXPECT_EQ(proposal.text("title"), "Lunch");
    EXPECT_EQ(proposal.text("notes"), "a\nb");
    EXPECT_EQ(proposal.text("allDay"), "");
    EXPECT_EQ(proposal.text("missing"), "");
    ASSERT_TRUE(proposal.choice("container"));
    EXPECT_EQ(proposal.choice("container")->option()->id, "cal-1");
    EXPECT_EQ(proposal.choice("title"), std::nullopt);
    const Proposal::Choice other{"other", {option}};
    EXPECT_EQ(other.option(), nullptr);
}

}  // namespace

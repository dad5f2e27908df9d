// The card and button an app's page shows for its connection's trouble, and
// the catalogue's answers about apps: pages, left-out lines, what a skill
// needs, and what the system and the user's grants allow.
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Simulation/ScriptedContactStore.hpp"
#include "Platform/Simulation/ScriptedEventStore.hpp"
#include "VelmoranKit/Apps/AppCatalog+Cards.hpp"
#include "VelmoranKit/Apps/AppCatalog.hpp"
#include "VelmoranKit/Apps/Grants.hpp"
#include "VelmoranKit/Cloud/Assistant.hpp"
#include "VelmoranKit/Skills/Words.hpp"
#include "tests/Kit/Apps/HubFixture.hpp"
#include "tests/support/CaseNames.hpp"
#include "tests/support/TempHome.hpp"

namespace velmoran {
namespace {

using Remedy = AppCatalog::Remedy;
using Card = std::pair<std::string, std::string>;

struct CardCase {
    std::string name;
    std::string app;
    std::optional<ConnectionError::Case> trouble;
    Card card;
    Remedy remedy;
};

class AppCardsTable : public ::testing::TestWithParam<CardCase> {};

TEST_P(AppCardsTable, WordsTheTroubleAndOffersItsButton) {
    const auto& c = GetParam();
    testing::Hub hub;
    if (c.trouble) hub.fail(c.app, *c.trouble);
    EXPECT_EQ(AppCards::card(*hub.hub, c.app), c.card);
    EXPECT_EQ(AppCards::remedy(*hub.hub, c.app), c.remedy);
}

const std::string fullAccess = "Settings \u203A General \u203A Keyboard \u203A Keyboards \u203A Velmoran.";

INSTANTIATE_TEST_SUITE_P(
    Troubles, AppCardsTable,
    ::testing::Values(
        CardCase{"noTroubleNotConnected", "linear", std::nullopt,
                 {"Linear isn't connected", "Connect it in the app, and skills can use it."}, Remedy::open},
        CardCase{"notConnected", "gmail", ConnectionError::notConnected,
                 {"Gmail isn't connected", "Connect it in the app, and skills can use it."}, Remedy::open},
        CardCase{"signInAgainGoogle", "gmail", ConnectionError::signInAgain,
                 {"Connect Gmail again", "Google has ended the sign-in. You can connect it again in the app."},
                 Remedy::open},
        CardCase{"signInAgain", "slack", ConnectionError::signInAgain,
                 {"Connect Slack again", "The sign-in has ended. You can connect it again in the app."}, Remedy::open},
        CardCase{"permissionMissingGoogle", "google-tasks", ConnectionError::permissionMissing,
                 {"Google Tasks wasn't allowed", "Connect it again in the app, and tick its box on Google's page."},
                 Remedy::open},
        CardCase{"permissionMissing", "todoist", ConnectionError::permissionMissing,
                 {"Todoist wasn't allowed", "Connect it again in the app, and allow what it asks for."}, Remedy::open},
        CardCase{"unreachableCalendars", "google-calendar", ConnectionError::unreachable,
                 {"Can't reach Google Calendar",
                  "Check your connection, or skip it and use this iPhone's calendars alone."},
                 Remedy::tryAgain},
        CardCase{"unreachableGmailPlain", "gmail", ConnectionError::unreachable,
                 {"Can't reach Gmail", "Check your connection and try again."}, Remedy::tryAgain},
        CardCase{"busyGoogle", "gmail", ConnectionError::busy,
                 {"Gmail is busy", "Google is answering too many requests. Try again in a minute."}, Remedy::tryAgain},
        CardCase{"busyOther", "github", ConnectionError::busy,
                 {"GitHub is busy", "It is answering too many requests. Try again in a minute."}, Remedy::tryAgain},
        CardCase{"refusedGoogle", "google-drive", ConnectionError::refused,
                 {"Google Drive isn't allowed", "Whoever manages your Google account doesn't let Velmoran use it."},
                 Remedy::open},
        CardCase{"refused", "notion", ConnectionError::refused,
                 {"Notion isn't allowed", "Whoever manages this account doesn't let Velmoran use it."}, Remedy::open},
        CardCase{"locked", "gmail", ConnectionError::locked,
                 {"Gmail is locked", "Unlock your iPhone once, then try again."}, Remedy::tryAgain},
        CardCase{"noFullAccessGoogle", "gmail", ConnectionError::noFullAccess,
                 {"Gmail needs Full Access", "iOS lets this keyboard reach Google only with Full Access: " + fullAccess},
                 Remedy::open},
        CardCase{"noFullAccess", "jira", ConnectionError::noFullAccess,
                 {"Jira needs Full Access", "iOS lets this keyboard use the internet only with Full Access: " + fullAccess},
                 Remedy::open},
        CardCase{"broken", "slack", ConnectionError::broken,
                 {"Slack didn't answer as expected", "Try again in a minute, or connect it again in the app."},
                 Remedy::tryAgain},
        CardCase{"declined", "onedrive", ConnectionError::declined,
                 {"OneDrive turned the request down",
                  "Your connection is fine. Try again, or connect it again in the app."},
                 Remedy::tryAgain},
        CardCase{"changed", "linear", ConnectionError::changed,
                 {"Linear has changed", "Open it in the app, under Apps, to bring Velmoran up to date with it."},
                 Remedy::open},
        // No keeper: never a Google line, and the catalogue's fall-back name.
        CardCase{"unknownApp", "figma", ConnectionError::busy,
                 {"Figma is busy", "It is answering too many requests. Try again in a minute."}, Remedy::tryAgain}),
    [](const auto& info) { return info.param.name; });

TEST(AppCards, AConnectedAppWithoutTroubleGetsTheCantReachCardButOpen) {
    testing::Hub hub;
    hub.add("linear", "u1");
    ASSERT_TRUE(hub.hub->isConnected("linear"));
    EXPECT_EQ(AppCards::card(*hub.hub, "linear"), (Card{"Can't reach Linear", "Check your connection and try again."}));
    EXPECT_EQ(AppCards::remedy(*hub.hub, "linear"), Remedy::open);
    // A good read forgets the trouble again.
    hub.fail("linear", ConnectionError::locked);
    EXPECT_EQ(AppCards::remedy(*hub.hub, "linear"), Remedy::tryAgain);
    hub.hub->reading("linear", [] {});
    EXPECT_EQ(AppCards::remedy(*hub.hub, "linear"), Remedy::open);
}

class Localized : public ::testing::Test {
protected:
    void SetUp() override { saved_ = Words::bundle(); }
    void TearDown() override { Words::setBundle(saved_); }
    static void useTable(std::unordered_map<std::string, std::string> table) {
        Words::setBundle(std::make_shared<const WordsBundle>("xx", "", std::move(table)));
    }

private:
    std::shared_ptr<const WordsBundle> saved_;
};

TEST_F(Localized, ATranslationMayMoveTheName) {
    useTable({{"%@ is busy", "Busy now: %@"},
              {"Google is answering too many requests. Try again in a minute.", "Google: later."},
              {"%@ was left out.", "Left out: %@."},
              {"Calendar access is off", "No calendar"},
              {"%@ access is off", "No %@"}});
    testing::Hub hub;
    hub.fail("gmail", ConnectionError::busy);
    EXPECT_EQ(AppCards::card(*hub.hub, "gmail"), (Card{"Busy now: Gmail", "Google: later."}));
    EXPECT_EQ(AppCatalog::leftOut({"slack"}), "Left out: Slack.");
    EXPECT_EQ(AppCatalog::needs("calendar").first, "No calendar");
    EXPECT_EQ(AppCatalog::needs("kakao-talk").first, "No Kakao-Talk");
}

TEST(AppCatalogPages, PageOfAnId) {
    const std::vector<std::pair<std::string, std::string>> rows{
        {"gmail", "apps/gmail"},    {"onedrive", "apps/onedrive"}, {"claude", "apps/claude"},
        {"contacts", "allow/contacts"}, {"music", "allow/music"},  {"weather", "apps"},
        {"maps", "apps"},           {"figma", "apps"},             {"", "apps"},
    };
    for (const auto& [id, page] : rows) EXPECT_EQ(AppCatalog::page(id), page) << id;
}

TEST(AppCatalogPages, LeftOutNamesAccountAppsInCatalogueOrder) {
    EXPECT_EQ(AppCatalog::leftOut({}), std::nullopt);
    EXPECT_EQ(AppCatalog::leftOut({"calendar", "contacts", "weather"}), std::nullopt);
    EXPECT_EQ(AppCatalog::leftOut({"slack", "gmail"}), "Gmail was left out. Slack was left out.");
    EXPECT_EQ(AppCatalog::leftOut({"mistral", "calendar", "onedrive"}),
              "OneDrive was left out. Mistral was left out.");
}

TEST(AppCatalogPages, NeedsOfEachKindOfApp) {
    const std::string oneTap = "One tap and iOS asks you. Then come back here, and the skill goes on.";
    EXPECT_EQ(AppCatalog::needs("calendar"), (Card{"Calendar access is off", oneTap}));
    EXPECT_EQ(AppCatalog::needs("music"), (Card{"Music access is off", oneTap}));
    // Services answer with the shared hub's card: nothing is connected here.
    EXPECT_EQ(AppCatalog::needs("gmail"), (Card{"Gmail isn't connected", "Connect it in the app, and skills can use it."}));
    EXPECT_EQ(AppCatalog::needs("claude"),
              (Card{"Claude isn't connected", "Connect it in the app, and skills can use it."}));
    EXPECT_EQ(AppCatalog::needs("weather"),
              (Card{"Weather access is off", "Velmoran needs this app for the skill. You can allow it in the app."}));
    EXPECT_EQ(AppCatalog::needs("kakao-talk").first, "Kakao-Talk access is off");
    EXPECT_EQ(AppCatalog::remedy("figma"), Remedy::open);
    EXPECT_EQ(AppCatalog::remedy("gmail"), Remedy::open);
}

TEST(AppCatalogRows, AbilitiesAndAvailabilityFollowTheHub) {
    const auto rowOf = [](const std::vector<AppCatalog::Info>& rows, const std::string& id) {
        for (const auto& row : rows)
            if (row.id == id) return row;
        return AppCatalog::Info{};
    };
    testing::Hub plain;
    const auto rows = AppCatalog::accountsOf(*plain.hub);
    ASSERT_EQ(rows.size(), 17u + Assistant::all().size());
    EXPECT_EQ(rows[17].id, "chatgpt");
    EXPECT_EQ(rowOf(rows, "google-calendar").can.size(), 2u);
    EXPECT_EQ(rowOf(rows, "google-meet").can.size(), 2u);
    EXPECT_TRUE(rowOf(rows, "gmail").available);
    EXPECT_FALSE(rowOf(rows, "google-drive").available);  // not switched on
    EXPECT_FALSE(rowOf(rows, "claude").available);
    EXPECT_EQ(rowOf(rows, "perplexity").can.size(), 3u);

    auto info = testing::everyService();
    info["VLGoogleWrites"] = "YES";
    info["VLGoogleMeetRecords"] = "YES";
    testing::Hub writes(info);
    const auto more = AppCatalog::accountsOf(*writes.hub);
    // Writes add an event and nothing more: no row offers to move or answer
    // one, or to make a Meet link.
    EXPECT_EQ(rowOf(more, "google-calendar").can,
              (std::vector<std::string>{"See what you have on and when", "Find times you're free",
                                        "Add an event after you say yes"}));
    EXPECT_EQ(rowOf(more, "google-meet").can,
              (std::vector<std::string>{"Find a meeting and its Meet link", "List a day's meetings with their links",
                                        "Find a meeting's transcript and recording"}));

    // The process's catalogue: nothing configured, nothing offered.
    EXPECT_FALSE(AppCatalog::info("gmail").available);
    EXPECT_EQ(AppCatalog::info("grok").symbol, "bubble.left.and.text.bubble.right.fill");
}

class AppCatalogPermissions : public ::testing::Test {
protected:
    void SetUp() override {
        platform::EventStore::setCurrent(events);
        platform::ContactStore::setCurrent(contacts);
    }
    void TearDown() override {
        platform::EventStore::setCurrent(nullptr);
        platform::ContactStore::setCurrent(nullptr);
        Grants::reconcile([](const std::string&) { return false; });
    }
    testing::TempHome home;
    std::shared_ptr<platform::ScriptedEventStore> events = std::make_shared<platform::ScriptedEventStore>();
    std::shared_ptr<platform::ScriptedContactStore> contacts = std::make_shared<platform::ScriptedContactStore>();
};

TEST_F(AppCatalogPermissions, AGrantCountsOnlyWhileTheSystemIsUndecided) {
    using platform::EventKit::AuthorizationStatus;
    using platform::EventKit::EntityType;
    events->setStatus(EntityType::event, AuthorizationStatus::notDetermined);
    EXPECT_FALSE(AppCatalog::isAllowed("calendar"));
    Grants::note("calendar");
    EXPECT_TRUE(AppCatalog::isAllowed("calendar"));
    events->setStatus(EntityType::event, AuthorizationStatus::denied);
    EXPECT_FALSE(AppCatalog::isAllowed("calendar"));
    events->setStatus(EntityType::event, AuthorizationStatus::fullAccess);
    EXPECT_TRUE(AppCatalog::isAllowed("calendar"));

    events->setStatus(EntityType::reminder, AuthorizationStatus::fullAccess);
    EXPECT_TRUE(AppCatalog::isAllowed("reminders"));
    contacts->setStatus(platform::Contacts::AuthorizationStatus::notDetermined);
    Grants::note("contacts");
    EXPECT_TRUE(AppCatalog::isAllowed("contacts"));
    contacts->setStatus(platform::Contacts::AuthorizationStatus::limited);
    EXPECT_FALSE(AppCatalog::isAllowed("contacts"));

    // Location and music are never the system's to allow here; a grant
    // changes nothing for them, nor for services and assistants.
    for (const std::string id : {"location", "music", "gmail", "claude", "weather"}) {
        Grants::note(id);
        EXPECT_FALSE(AppCatalog::systemAllows(id)) << id;
        EXPECT_FALSE(AppCatalog::isAllowed(id)) << id;
    }
}

}  // namespace
}  // namespace velmoran

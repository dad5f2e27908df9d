// What a run reaches of the user's connected accounts: the hub's finders, the
// phone's calendar merged with the account calendars, and the tool box that
// holds them.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Simulation/ScriptedEventStore.hpp"
#include "VelmoranKit/Apps/MergedCalendar.hpp"
#include "VelmoranKit/Apps/PhoneEventKeys.hpp"
#include "VelmoranKit/Doing/ActionPerformer.hpp"
#include "VelmoranKit/Engine/Tools.hpp"
#include "VelmoranKit/Find/FindSource.hpp"
#include "tests/Kit/Apps/HubFixture.hpp"
#include "tests/support/ToolDoubles.hpp"

namespace velmoran {
namespace {

const platform::Calendar utc{"gregorian", "UTC", "en_US_POSIX"};
platform::Date at(const std::string& text) { return *platform::iso8601::parse(text, false); }

CalendarEvent event(const std::string& title, const std::string& start, const std::string& end) {
    return CalendarEvent{title, at(start), at(end), false, "", std::nullopt};
}

// An account calendar that answers as the test says.
class ScriptedAccounts final : public AccountCalendars {
public:
    ScriptedAccounts(std::string app, std::vector<AccountEvent> events, AccountReach reach = AccountReach::own)
        : app_(std::move(app)), events_(std::move(events)), reach_(reach) {}
    std::string app() const override { return app_; }
    AccountReach reach(const OnPhone&) const override { return reach_; }
    std::vector<AccountEvent> events(platform::Date, platform::Date, bool links, const OnPhone& onPhone,
                                     std::stop_token) const override {
        askedLinks = links;
        askedNames = onPhone("me@example.com");
        if (fails) std::rethrow_exception(fails);
        return events_;
    }
    std::exception_ptr fails;
    mutable bool askedLinks = false;
    mutable std::set<std::string> askedNames;

private:
    std::string app_;
    std::vector<AccountEvent> events_;
    AccountReach reach_;
};

class ScriptedKeys final : public PhoneEventKeys {
public:
    explicit ScriptedKeys(std::set<std::string> keys) : keys_(std::move(keys)) {}
    std::set<std::string> names(const std::string&) const override { return {"work"}; }
    std::set<std::string> keys(platform::Date, platform::Date) const override { return keys_; }

private:
    std::set<std::string> keys_;
};

AccountEvent accountEvent(const std::string& uid, const std::string& title, const std::string& start,
                          const std::string& end, bool busy = true) {
    AccountEvent out;
    out.event = event(title, start, end);
    out.uid = uid;
    out.isBusy = busy;
    return out;
}

std::vector<std::string> titles(const std::vector<CalendarEvent>& events) {
    std::vector<std::string> out;
    for (const auto& each : events) out.push_back(each.title);
    return out;
}

TEST(MergedCalendar, mergesSortsAndCountsSharedMeetingsOnce) {
    const auto phone = std::make_shared<testing::MemoryCalendar>(
        std::vector<CalendarEvent>{event("Standup", "2026-12-14T09:00:00Z", "2026-12-14T09:15:00Z")},
        std::vector<DateInterval>{{at("2026-12-14T09:00:00Z"), at("2026-12-14T09:15:00Z")}});
    const auto google = std::make_shared<ScriptedAccounts>(
        "google-calendar",
        std::vector<AccountEvent>{accountEvent("standup-1", "Standup", "2026-12-14T09:00:00Z", "2026-12-14T09:15:00Z"),
                                  accountEvent("review-1", "Review", "2026-12-14T08:00:00Z", "2026-12-14T08:30:00Z"),
                                  accountEvent("lunch-1", "Lunch", "2026-12-14T12:00:00Z", "2026-12-14T13:00:00Z", false)});
    // The same meeting in Outlook on the same day counts once; on another day it is another meeting.
    const auto outlook = std::make_shared<ScriptedAccounts>(
        "outlook-calendar",
        std::vector<AccountEvent>{accountEvent("review-1", "Review", "2026-12-14T08:00:00Z", "2026-12-14T08:30:00Z"),
                                  accountEvent("review-1", "Review", "2026-12-15T08:00:00Z", "2026-12-15T08:30:00Z")});
    const auto keys = std::make_shared<ScriptedKeys>(std::set<std::string>{PhoneEventKeys::key("standup-1", at("2026-12-14T09:00:00Z"), utc)});
    MergedCalendar merged(phone, keys, {google, outlook}, utc);

    const auto from = at("2026-12-14T00:00:00Z");
    const auto to = at("2026-12-16T00:00:00Z");
    EXPECT_EQ(titles(merged.events(from, to, true, {})),
              (std::vector<std::string>{"Review", "Standup", "Lunch", "Review"}));
    EXPECT_TRUE(google->askedLinks);
    EXPECT_EQ(google->askedNames, (std::set<std::string>{"work"}));
    const auto busy = merged.busy(from, to, {});
    ASSERT_EQ(busy.size(), 3u);  // the phone's standup, the review on two days; lunch is free
    EXPECT_EQ(busy[0].start, at("2026-12-14T08:00:00Z"));

    // Without Google, its events are gone; Outlook's review stays.
    const auto withoutGoogle = merged.without({"google-calendar"});
    EXPECT_EQ(titles(withoutGoogle->events(from, to, {})), (std::vector<std::string>{"Review", "Standup", "Review"}));
    EXPECT_EQ(withoutGoogle->accounts().size(), 1u);

    // A failing account calendar ends the read with its failure.
    outlook->fails = std::make_exception_ptr(AccessNeeded("outlook-calendar"));
    EXPECT_THROW(merged.events(from, to, {}), AccessNeeded);
    // An account the phone shows in full is not read.
    MergedCalendar shown(phone, keys, {std::make_shared<ScriptedAccounts>("google-calendar", std::vector<AccountEvent>{
                                           accountEvent("x", "Hidden", "2026-12-14T10:00:00Z", "2026-12-14T11:00:00Z")},
                                                                           AccountReach::none)},
                         utc);
    EXPECT_EQ(titles(shown.events(from, to, {})), (std::vector<std::string>{"Standup"}));
}

TEST(EventKitKeys, namesAndKeysFromTheStore) {
    using namespace platform::EventKit;
    const auto store = std::make_shared<platform::ScriptedEventStore>();
    store->setCalendars(EntityType::event,
                        {CalendarInfo{"c1", "Me@Example.com ", Source{Source::Type::exchange, "Work"}, std::nullopt},
                         CalendarInfo{"c2", "Team", Source{Source::Type::exchange, "Work"}, std::nullopt},
                         CalendarInfo{"c3", "Home", Source{Source::Type::local, "On my phone"}, std::nullopt}});
    platform::EventKit::CalendarEvent saved;
    saved.calendar = "c1";
    saved.title = "Standup";
    saved.externalIdentifier = "standup-1";
    saved.start = at("2026-12-14T09:00:00Z");
    saved.end = at("2026-12-14T09:15:00Z");
    store->saveEvent(saved);
    const EventKitKeys keys(store, utc);
    store->setStatus(EntityType::event, AuthorizationStatus::denied);
    EXPECT_TRUE(keys.names("me@example.com").empty());
    EXPECT_TRUE(keys.keys(at("2026-12-14T00:00:00Z"), at("2026-12-15T00:00:00Z")).empty());
    store->setStatus(EntityType::event, AuthorizationStatus::fullAccess);
    EXPECT_EQ(keys.names("me@example.com"), (std::set<std::string>{"me@example.com", "team"}));
    EXPECT_TRUE(keys.names("other@example.com").empty());
    EXPECT_EQ(keys.keys(at("2026-12-14T00:00:00Z"), at("2026-12-15T00:00:00Z")),
              (std::set<std::string>{"standup-1|2026-12-14"}));
}

TEST(AccountsInRuns, findersInTheServiceOrderEndingWithMail) {
    testing::Hub hub;
    std::vector<std::string> apps;
    for (const auto& finder : hub.hub->finders()) apps.push_back(finder->app());
    ASSERT_GE(apps.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(apps.end() - 2, apps.end()), (std::vector<std::string>{"gmail", "outlook-mail"}));
    for (const char* app : {"linear", "jira", "notion", "todoist", "github", "google-tasks"})
        EXPECT_NE(std::find(apps.begin(), apps.end(), app), apps.end()) << app;
    // Apps not available, or without a reader, are left out.
    auto info = testing::everyService();
    info.erase("VLConnectors");
    info.erase("VLGoogleGmail");
    testing::Hub fewer(info);
    fewer.hub->setSource("github", nullptr);
    std::vector<std::string> left;
    for (const auto& finder : fewer.hub->finders()) left.push_back(finder->app());
    for (const char* app : {"linear", "jira", "notion", "todoist", "github", "gmail"})
        EXPECT_EQ(std::find(left.begin(), left.end(), app), left.end()) << app;
    EXPECT_EQ(left.back(), "outlook-mail");
}

TEST(AccountsInRuns, toolBoxWithAccountsAndSkipping) {
    struct Case {
        std::string name;
        std::map<std::string, std::string> change;  // "" removes
        bool phoneReadsEvents;
        bool merged;
    };
    const std::vector<Case> cases{
        {"google and outlook", {}, true, true},
        {"outlook alone, busy-only phone", {{"VLGoogleClientID", ""}}, false, true},
        {"no account calendars", {{"VLGoogleClientID", ""}, {"VLMicrosoftClientID", ""}}, true, false},
    };
    for (const auto& c : cases) {
        auto info = testing::everyService();
        for (const auto& [key, value] : c.change) {
            if (value.empty()) info.erase(key);
            else info[key] = value;
        }
        testing::Hub hub(info);
        ToolBox box;
        std::shared_ptr<CalendarSource> phone;
        if (c.phoneReadsEvents) {
            auto memory = std::make_shared<testing::MemoryCalendar>();
            phone = memory;
            box.events = memory;
        } else {
            phone = std::make_shared<testing::BusyCalendar>();
        }
        box.calendar = phone;
        const auto reached = box.withAccounts(hub.hub);
        EXPECT_EQ(reached.actions.size(), hub.hub->performers().size()) << c.name;
        EXPECT_EQ(reached.finders.size(), hub.hub->finders().size() + hub.hub->meetingFinders().size()) << c.name;
        const auto merged = std::dynamic_pointer_cast<MergedCalendar>(reached.calendar);
        EXPECT_EQ(merged != nullptr, c.merged) << c.name;
        if (!merged) {
            EXPECT_EQ(reached.calendar, phone) << c.name;
            EXPECT_EQ(reached.skipping({"google-calendar"}).calendar, phone) << c.name;
            continue;
        }
        EXPECT_EQ(reached.events, std::dynamic_pointer_cast<EventsSource>(merged)) << c.name;
        EXPECT_EQ(merged->phone() != nullptr, c.phoneReadsEvents) << c.name;
        EXPECT_EQ(reached.skipping({}).calendar, reached.calendar) << c.name;
        const auto skipped = std::dynamic_pointer_cast<MergedCalendar>(reached.skipping({"google-calendar"}).calendar);
        ASSERT_NE(skipped, nullptr) << c.name;
        for (const auto& account : skipped->accounts()) EXPECT_NE(account->app(), "google-calendar") << c.name;
    }
    // An empty box and no hub stay as they are.
    EXPECT_TRUE(ToolBox().withAccounts(nullptr).isEmpty());
}

}  // namespace
}  // namespace velmoran

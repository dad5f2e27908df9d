// Account calendars through the hub against a fake Google Calendar API and a
// fake Microsoft Graph on local TLS, answering in those services' JSON: the
// calendar list and the user's choices, how far the accounts reach, events
// read once within the memo's life, and the all-accounts loop.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include "Platform/Foundation/Json.hpp"

#include "Platform/Foundation/Date.hpp"
#include "Platform/Runtime/Cancelled.hpp"
#include "Platform/Runtime/Clock.hpp"
#include "Platform/Runtime/TaskGroup.hpp"
#include "VelmoranKit/Apps/Connections.hpp"
#include "VelmoranKit/Apps/GoogleCalendar.hpp"
#include "VelmoranKit/Apps/GoogleCalendars.hpp"
#include "VelmoranKit/Apps/GoogleScope.hpp"
#include "VelmoranKit/Apps/OutlookCalendar.hpp"
#include "VelmoranKit/Engine/Tools.hpp"
#include "tests/support/AccountsFixture.hpp"
#include "tests/support/FakeServices.hpp"

namespace velmoran {
namespace {

using nlohmann::json;
using testing::outcome;
namespace G = GoogleScope;
using Names = std::set<std::string>;

// Tests run a Connections hub over a LockingStore and a ManualClock, with its network pointed at a
// Calendars server on a local port. Each test stores account records through keep(), whose access
// token is the subject. Every fake route therefore knows the account from the Bearer header and
// answers from per-subject maps the test has filled. Tests drive the Google and Outlook adapters
// or the hub's eachAccount loop, then check the fake's counters and captured headers and the hub's
// recorded trouble. The store can be set to throw after a given number of reads, and the clock is
// moved by hand to cross the memo's time limit.
const std::string googleClient = "1234-abc9.apps.googleusercontent.com";
const std::string microsoftClient = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";

// A store that locks itself after a number of reads, as a keychain does
// when the device locks half-way through a read.
class LockingStore final : public SecretStore {
public:
    // A negative count means the store never locks, and that is the starting value. Zero makes the
    // next read throw. With lockAfter(1), one more read succeeds and drops the count to 0, and
    // every read after it throws.
    void lockAfter(int reads) { left_ = reads; }

    // The count is checked before delegating, so a locked store throws without touching inner_.
    // The count only falls while it is positive, which keeps the -1 default unlimited.
    std::optional<Sealed> read(const std::string& key) const override {
        if (left_.load() == 0) throw VaultError::lockedStore();
        if (left_.load() > 0) --left_;
        return inner_.read(key);
    }
    // Key listing and the write calls pass straight through uncounted, so only read() can hit the
    // lock.
    std::vector<std::string> keys(std::string_view prefix) const override { return inner_.keys(prefix); }
    bool add(const std::string& key, const std::string& data, std::uint64_t version) const override {
        return inner_.add(key, data, version);
    }
    bool replace(const std::string& key, const std::string& data, std::uint64_t from,
                 std::uint64_t to) const override {
        return inner_.replace(key, data, from, to);
    }
    bool remove(const std::string& key, std::optional<std::uint64_t> version) const override {
        return inner_.remove(key, version);
    }

private:
    // inner_ holds the data. The counter is mutable because read() is const yet must count down.
    MemoryStore inner_;
    mutable std::atomic<int> left_{-1};
};

// Google Calendar and Graph, for the accounts whose access token is the
// account's subject.
class Calendars {
public:
    // Routes must be registered before server.start(). Each handler keys its maps by the Bearer
    // token, which tests set equal to the account subject.
    Calendars() : server(&testing::serviceCertificates()) {
        auto& routes = server.routes();
        // Only this route bumps lists; reads counts event requests alone. A subject the test never
        // filled is default-inserted as a null json, so the answer carries "items": null.
        routes.Get("/calendar/v3/users/me/calendarList", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard guard(lock);
            ++lists;
            response.set_content(json{{"items", list[token(request)]}}.dump(), "application/json");
        });
        // The capture group is the calendar id taken from the path. The handler filters the stored
        // events by it.
        routes.Get(R"(/calendar/v3/calendars/([^/]+)/events)", [this](const httplib::Request& request, httplib::Response& response) {
            // A slow service: the reader's tasks that run meanwhile are counted.
            if (slow.count() > 0) {
                // The sleep runs before the lock is taken, so parallel requests overlap while they
                // wait. After waking, the handler samples how many tasks run anywhere and raises
                // mostTasks to at least that. On failure, compare_exchange_weak reloads most, so
                // the loop ends once the stored maximum is at least running.
                std::this_thread::sleep_for(slow);
                std::size_t running = platform::TaskGroup::runningEverywhere(), most = mostTasks.load();
                while (running > most && !mostTasks.compare_exchange_weak(most, running)) {
                }
            }
            // The counters and seen are shared with the test thread and with other server threads,
            // so they change only under the lock.
            std::lock_guard guard(lock);
            const std::string who = token(request);
            ++reads[who];
            seen.push_back(request.matches[1].str());
            // A failing subject is still counted in reads and seen, then answered 403 with no
            // body.
            if (failing.contains(who)) {
                response.status = 403;
                return;
            }
            auto items = json::array();
            // "calendar" is the fake's own field. googleEvent sets it, and it is left inside the
            // returned items.
            for (const auto& event : events[who])
                if (event["calendar"] == request.matches[1].str()) items.push_back(event);
            response.set_content(json{{"items", items}}.dump(), "application/json");
        });
        // The Prefer header and $select of the latest request are kept so a test can check what
        // the reader asked for. With several accounts, only the last request's values remain.
        routes.Get("/v1.0/me/calendarView", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard guard(lock);
            const std::string who = token(request);
            ++reads[who];
            prefer = request.get_header_value("Prefer");
            select = request.get_param_value("$select");
            if (failing.contains(who)) {
                response.status = 403;
                return;
            }
            // The first request has no page parameter and counts as page 1. Every page returns the
            // same value array. With pages set to 6, pages 1 to 5 carry a nextLink and page 6 does
            // not, so a full read gets six copies of each event. An unset pages entry is 0, which
            // gives no nextLink.
            const int page = request.has_param("page") ? std::stoi(request.get_param_value("page")) : 1;
            json answer{{"value", graph[who]}};
            // nextHost lets a test aim the link at another host or scheme. The link carries only
            // the page, not the original query.
            if (page < pages[who]) answer["@odata.nextLink"] = nextHost + "/v1.0/me/calendarView?page=" + std::to_string(page + 1);
            response.set_content(answer.dump(), "application/json");
        });
        server.start();
    }

    // The prefix "Bearer " is 7 characters. A missing header or another scheme yields "", which
    // keys an empty-subject entry in the maps.
    static std::string token(const httplib::Request& request) {
        const auto header = request.get_header_value("Authorization");
        return header.starts_with("Bearer ") ? header.substr(7) : "";
    }

    // Handlers run on server threads, so the lock is needed here too. An unknown subject reads as
    // 0 through operator[].
    int readsOf(const std::string& who) {
        std::lock_guard guard(lock);
        return reads[who];
    }

    testing::LocalServer server;
    std::mutex lock;
    // These hold the calendarList items per subject.
    std::map<std::string, json> list;
    // These hold the Google events per subject, each tagged with its calendar id.
    std::map<std::string, std::vector<json>> events;
    // These hold the Graph value array per subject.
    std::map<std::string, json> graph;
    // This is the number of calendarView pages per subject.
    std::map<std::string, int> pages;
    std::string nextHost = "https://graph.microsoft.com";
    // Subjects listed here get 403 on both event routes.
    std::set<std::string> failing;
    // While this is zero, the events route neither sleeps nor samples tasks.
    std::chrono::milliseconds slow{0};
    std::atomic<std::size_t> mostTasks{0};
    std::map<std::string, int> reads;
    // These are the Google calendar ids asked for, in order of arrival.
    std::vector<std::string> seen;
    int lists = 0;
    std::string prefer, select;
};

AccountRecord recordOf(const std::string& provider, const std::string& subject, std::set<std::string> scopes) {
    AccountRecord record;
    record.provider = provider;
    record.subject = subject;
    record.email = subject + "@example.test";
    record.scopes = std::move(scopes);
    record.refresh = Secret("refresh-" + subject);
    record.access = Secret(subject);  // the fake services know the account by its token
    record.accessFrom = platform::Date::now().adding(-60);
    record.accessUntil = platform::Date::now().adding(3600);
    return record;
}

// The id is "id-" plus uid and iCalUID is uid. The extra calendar field is what the fake events
// route filters on.
json googleEvent(const std::string& calendar, const std::string& uid, const std::string& start,
                 const std::string& end) {
    return {{"calendar", calendar}, {"id", "id-" + uid}, {"iCalUID", uid}, {"summary", "Event " + uid},
            {"start", {{"dateTime", start}}}, {"end", {{"dateTime", end}}}};
}

// services is declared before hub, and members are built in declaration order. The server is
// therefore already started when hub's initializer reads services.server.port().
class HubCalendars : public ::testing::Test {
protected:
    // The config supplies the two client ids. Network access is routed to the local fake server,
    // and the manual clock is handed to the hub.
    HubCalendars()
        : clock(std::make_shared<platform::ManualClock>()),
          store(std::make_shared<LockingStore>()),
          hub(std::make_shared<Connections>(
              Connections::Config(std::map<std::string, std::string>{{"VLGoogleClientID", googleClient},
                                                                     {"VLMicrosoftClientID", microsoftClient}}),
              store, testing::netToServices(services.server.port()), TokenKeeper::Now{}, clock)) {}

    // The provider must be a key of hub->keepers(), here "google" or "microsoft"; .at throws on
    // any other. Storing the same subject again replaces the record in that keeper's book.
    Account keep(const std::string& provider, const std::string& subject, std::set<std::string> scopes) {
        auto record = recordOf(provider, subject, std::move(scopes));
        testing::store(hub->keepers().at(provider)->book(), record);
        return record.account();
    }
    // A Google account granted both the events and calendars scopes.
    Account google(const std::string& subject) { return keep("google", subject, {G::events, G::calendars}); }
    // A fresh adapter is made on each call over the same hub. Choices and memoised events seen by
    // a later adapter must therefore live in the hub or its store.
    GoogleCalendars adapter() { return GoogleCalendars(hub); }

    // The phone lookup returns the same names for every email. The final {} is the default stop
    // token.
    std::vector<AccountEvent> googleEvents(platform::Date from, platform::Date to, bool links = false,
                                           Names onPhone = {}) {
        return adapter().events(from, to, links, [onPhone](const std::string&) { return onPhone; }, {});
    }

    Calendars services;
    std::shared_ptr<platform::ManualClock> clock;
    std::shared_ptr<LockingStore> store;
    std::shared_ptr<Connections> hub;
    // The window covers one UTC day, 24 hours.
    const platform::Date from = *platform::iso8601::parse("2026-12-14T00:00:00Z", false);
    const platform::Date to = *platform::iso8601::parse("2026-12-15T00:00:00Z", false);
};

TEST_F(HubCalendars, loadingAndChoosingKeepTheUsersChoicesById) {
    auto pat = google("pat");
    // Before any load, nothing is kept for the account.
    EXPECT_TRUE(adapter().kept(pat, {}).empty());  // never loaded
    // "bad id" has a space and no accessRole and is the entry dropped, leaving three calendars.
    services.list["pat"] = json::array({
        {{"id", "pat@example.test"}, {"summary", "Pat"}, {"primary", true}, {"accessRole", "owner"}},
        {{"id", "team"}, {"summary", "Team"}, {"accessRole", "writer"}},
        {{"id", "holidays"}, {"summary", "Holidays"}, {"accessRole", "reader"}},
        {{"id", "bad id"}, {"summary", "Dropped"}},
    });
    auto loaded = adapter().loadCalendars(pat, {});
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_TRUE(loaded[0].isPrimary && loaded[0].isOwn && loaded[0].isOn());
    EXPECT_EQ(loaded[1].mayWrite, std::optional<bool>(true));
    EXPECT_FALSE(loaded[1].isOwn);
    // The writer calendar gets mayWrite true, while the reader one has no value at all.
    EXPECT_FALSE(loaded[2].mayWrite.has_value());
    // On the phone already: the own calendar is not shown.
    EXPECT_FALSE(adapter().kept(pat, {" PAT "})[0].isOn());

    // choose returns the whole kept list, so index 2 is holidays, now on.
    EXPECT_TRUE(adapter().choose("holidays", true, pat, {})[2].isOn());
    EXPECT_FALSE(adapter().choose("pat@example.test", false, pat, {})[0].isOn());
    // An unknown id changes nothing and still returns the kept list.
    EXPECT_EQ(adapter().choose("nowhere", true, pat, {}), adapter().kept(pat, {}));
    // Phone names match the own calendar whether given as "pat" or " PAT ", so matching ignores
    // case and surrounding spaces.
    EXPECT_TRUE(adapter().kept(pat, {"pat"})[0].isOnPhone);

    // The primary calendar's id changed and "team" is gone: choices follow.
    services.list["pat"] = json::array({
        {{"id", "pat-2"}, {"summary", "Pat"}, {"primary", true}, {"accessRole", "owner"}},
        {{"id", "holidays"}, {"summary", "Holidays"}, {"accessRole", "reader"}},
        {{"id", "new"}, {"summary", "New"}, {"accessRole", "owner"}},
    });
    // The turned-off primary's choice false moves to the new primary pat-2. Holidays keeps true,
    // and "new" has no choice yet. The removed "team" simply disappears.
    auto again = adapter().loadCalendars(pat, {});
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(again[0].choice, std::optional<bool>(false));
    EXPECT_EQ(again[1].choice, std::optional<bool>(true));
    EXPECT_FALSE(again[2].choice.has_value());

    // Bad answers fail; the kept list stays.
    services.list["pat"] = json("not a list");
    // A non-array list is refused as broken.
    EXPECT_EQ(outcome([&] { adapter().loadCalendars(pat, {}); }), "ConnectionError.broken");
    auto huge = json::array();
    // The summaries alone are 16000 × 80 = 1,280,000 bytes, over a megabyte before ids and
    // punctuation.
    for (int i = 0; i < 16000; ++i) huge.push_back({{"id", "c" + std::to_string(i)}, {"summary", std::string(80, 'x')}});
    services.list["pat"] = huge;  // beyond what a read accepts
    EXPECT_EQ(outcome([&] { adapter().loadCalendars(pat, {}); }), "ConnectionError.broken");
    // Failed loads leave the last good list, the one from the second load, untouched.
    EXPECT_EQ(adapter().kept(pat, {}), again);
}

TEST_F(HubCalendars, reachOfTheGoogleAccounts) {
    auto none = [](const std::string&) { return Names{}; };
    // With no Google accounts, reach is none and the adapter cannot answer alone.
    EXPECT_EQ(adapter().reach(none), AccountReach::none);
    EXPECT_FALSE(adapter().answersAlone());
    auto pat = google("pat");
    // A never-loaded account counts as reaching its own calendar.
    EXPECT_EQ(adapter().reach(none), AccountReach::own);  // the default primary calendar
    EXPECT_TRUE(adapter().answersAlone());
    // Returning the account's email as a phone name means its own calendar is already on the
    // phone, so nothing is left to reach.
    EXPECT_EQ(adapter().reach([](const std::string& email) { return Names{email}; }), AccountReach::none);

    services.list["pat"] = json::array({
        {{"id", "pat@example.test"}, {"summary", "Pat"}, {"primary", true}, {"accessRole", "owner"}},
        {{"id", "shared"}, {"summary", "Shared"}, {"accessRole", "reader"}},
    });
    adapter().loadCalendars(pat, {});
    adapter().choose("pat@example.test", false, pat, {});
    // Primary off and shared never turned on leaves nothing shown.
    EXPECT_EQ(adapter().reach(none), AccountReach::none);
    adapter().choose("shared", true, pat, {});
    // A shared calendar on gives some, and then the adapter no longer answers alone.
    EXPECT_EQ(adapter().reach(none), AccountReach::some);
    EXPECT_FALSE(adapter().answersAlone());

    // Every store read now throws, yet reach still reports some.
    store->lockAfter(0);
    EXPECT_EQ(adapter().reach(none), AccountReach::some);
}

TEST_F(HubCalendars, eventsAreReadOncePerAccountWithinTwentySeconds) {
    auto pat = google("pat");
    google("sam");
    services.events["pat"] = {googleEvent("primary", "b", "2026-12-14T11:00:00Z", "2026-12-14T12:00:00Z"),
                              googleEvent("primary", "a", "2026-12-14T09:00:00+01:00", "2026-12-14T09:30:00Z")};
    services.events["sam"] = {googleEvent("primary", "c", "2026-12-14T07:00:00Z", "2026-12-14T08:00:00Z")};
    auto first = googleEvents(from, to);
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0].uid, "a");  // sorted within the account, accounts in order
    EXPECT_EQ(first[1].uid, "b");
    EXPECT_EQ(first[2].uid, "c");
    EXPECT_EQ(first[0].calendar, "primary");
    EXPECT_EQ(first[0].event.start, *platform::iso8601::parse("2026-12-14T08:00:00Z", false));

    // At 19 seconds the memo still answers, so each account has been read exactly once.
    clock->advance(std::chrono::seconds(19));
    EXPECT_EQ(googleEvents(from, to), first);
    EXPECT_EQ(services.readsOf("pat"), 1);
    EXPECT_EQ(services.readsOf("sam"), 1);
    // Asking for links skips the memo and makes a new request.
    googleEvents(from, to, true);  // links asked: another read
    EXPECT_EQ(services.readsOf("pat"), 2);
    // 19 + 1 = 20 seconds after the first read, the memo no longer serves pat, and a third read
    // follows.
    clock->advance(std::chrono::seconds(1));
    googleEvents(from, to);
    EXPECT_EQ(services.readsOf("pat"), 3);

    // An empty range asks nothing, and keeps its empty answer.
    EXPECT_TRUE(googleEvents(from, from).empty());
    EXPECT_EQ(services.readsOf("pat"), 3);
    // Shown calendars are what is read; hiding the primary leaves nothing to ask.
    services.list["pat"] = json::array({{{"id", "primary"}, {"summary", "Pat"}, {"primary", true}, {"accessRole", "owner"}}});
    // Reloading a list that holds only primary, then hiding it, leaves no shown calendar. The
    // range is widened by one second so the memo cannot answer either, and still no request is
    // made.
    adapter().loadCalendars(pat, {});
    adapter().choose("primary", false, pat, {});
    googleEvents(from, to.adding(1));
    EXPECT_EQ(services.readsOf("pat"), 3);
    // Reading nothing is not trouble.
    EXPECT_FALSE(hub->trouble("google-calendar").has_value());
}

TEST_F(HubCalendars, aLongListIsReadByAFewTasksAtATime) {
    auto pat = google("pat");
    auto many = json::array();
    // Twenty owned calendars, all shown, give twenty event requests.
    for (int i = 0; i < 20; ++i) many.push_back({{"id", "c" + std::to_string(i)}, {"accessRole", "owner"}});
    services.list["pat"] = many;
    adapter().loadCalendars(pat, {});
    services.events["pat"] = {googleEvent("c7", "a", "2026-12-14T09:00:00Z", "2026-12-14T10:00:00Z"),
                              googleEvent("c19", "b", "2026-12-14T08:00:00Z", "2026-12-14T09:00:00Z")};
    // At 20 ms per request, overlapping requests show up in mostTasks.
    services.slow = std::chrono::milliseconds(20);
    auto read = googleEvents(from, to);
    ASSERT_EQ(read.size(), 2u);
    // Events merge across calendars and sort by start, so b at 08:00 comes before a at 09:00.
    EXPECT_EQ(read[0].uid, "b");
    EXPECT_EQ(services.readsOf("pat"), 20);
    EXPECT_GT(services.mostTasks.load(), 1u);
    // At least two tasks overlapped, but never more than GoogleCalendar::mostAtOnce.
    EXPECT_LE(services.mostTasks.load(), GoogleCalendar::mostAtOnce);
}

TEST_F(HubCalendars, aStoppedReadIsACancellationAndNoTrouble) {
    google("pat");
    services.events["pat"] = {googleEvent("primary", "a", "2026-12-14T09:00:00Z", "2026-12-14T10:00:00Z")};
    std::stop_source stop;
    // The stop is requested before the read begins.
    stop.request_stop();
    EXPECT_THROW(adapter().events(from, to, false, [](const std::string&) { return Names{}; }, stop.get_token()),
                 platform::Cancelled);
    // A cancellation records no trouble and leaves no memo entry for pat.
    EXPECT_FALSE(hub->trouble("google-calendar").has_value());
    EXPECT_FALSE(hub->memo().get("pat").has_value());
}

TEST_F(HubCalendars, keptEventsAreNotGivenOnceTheKeychainLocks) {
    google("pat");
    services.events["pat"] = {googleEvent("primary", "a", "2026-12-14T09:00:00Z", "2026-12-14T10:00:00Z")};
    // This first read fills the memo.
    ASSERT_EQ(googleEvents(from, to).size(), 1u);
    // One more store read is allowed, then the store throws. The second read fails even though its
    // events are memoised.
    store->lockAfter(1);  // the account listing reads; the check of the kept events does not
    std::string thrown;
    try {
        googleEvents(from, to);
    } catch (const AccessNeeded& needed) {
        // AccessNeeded names the app that needs attention.
        thrown = needed.app;
    }
    EXPECT_EQ(thrown, "google-calendar");
    // A locked store is recorded as the locked trouble for the app.
    EXPECT_EQ(hub->trouble("google-calendar"), ConnectionError(ConnectionError::locked));
}

TEST_F(HubCalendars, anAccountThatFailsFailsTheWholeRead) {
    google("pat");
    google("sam");
    services.events["pat"] = {googleEvent("primary", "a", "2026-12-14T09:00:00Z", "2026-12-14T10:00:00Z")};
    // sam answers 403 while pat still answers normally.
    services.failing.insert("sam");
    // One refused account makes the whole read throw, and pat's events are not returned.
    EXPECT_THROW(googleEvents(from, to), AccessNeeded);
    EXPECT_EQ(hub->trouble("google-calendar"), ConnectionError(ConnectionError::refused));

    // More than fifty shown calendars is no read at all.
    auto pat = keep("google", "pat", {G::events, G::calendars});
    auto many = json::array();
    for (int i = 0; i < 51; ++i) many.push_back({{"id", "c" + std::to_string(i)}, {"accessRole", "owner"}});
    services.list["pat"] = many;
    adapter().loadCalendars(pat, {});
    services.failing.clear();
    // The count is taken so the next step can prove no event request went out.
    const int before = services.readsOf("pat");
    EXPECT_THROW(googleEvents(from, to), AccessNeeded);
    EXPECT_EQ(hub->trouble("google-calendar"), ConnectionError(ConnectionError::broken));
    // Over fifty shown calendars fails as broken before any event request is made.
    EXPECT_EQ(services.readsOf("pat"), before);
}

TEST(GoogleCalendarEvents, readsTheServicesEventJSON) {
    // Seoul is UTC+9, which shifts all-day dates and offsets below.
    const platform::Calendar calendar{"gregorian", "Asia/Seoul", "en_US_POSIX"};
    auto read = [&](const json& object, bool links = false) {
        return GoogleCalendar::event(*JSON::read(object.dump()), "cal", links, calendar);
    };
    auto meeting = read({{"iCalUID", "u"}, {"id", "i"}, {"summary", "Stand-up"}, {"location", "Room 1"},
                         {"start", {{"dateTime", "2026-12-14T09:00:00+09:00"}}},
                         {"end", {{"dateTime", "2026-12-14T09:15:00+09:00"}}},
                         {"hangoutLink", "https://meet.google.com/abc-defg-hij"},
                         {"recurringEventId", "r"}, {"originalStartTime", {{"dateTime", "2026-12-13T09:00:00+09:00"}}},
                         {"attendees", {{{"email", "x"}, {"responseStatus", "accepted"}},
                                        {{"self", true}, {"responseStatus", "tentative"}}}}});
    // The link comes from hangoutLink, and the answer from the attendee marked self.
    ASSERT_TRUE(meeting);
    EXPECT_EQ(meeting->event.link, std::optional<std::string>("https://meet.google.com/abc-defg-hij"));
    EXPECT_EQ(meeting->answer, AccountEvent::Answer::tentative);
    // The original start, 09:00+09:00 on the 13th, is 00:00Z the same day.
    EXPECT_EQ(meeting->occurrence, platform::iso8601::parse("2026-12-13T00:00:00Z", false));
    EXPECT_TRUE(meeting->isBusy);
    EXPECT_EQ(meeting->calendar, "cal");

    // This is an all-day event with a date pair, read in Seoul.
    auto allDay = read({{"start", {{"date", "2026-12-14"}}}, {"end", {{"date", "2026-12-15"}}},
                        {"description", "join https://zoom.us/j/123456789"}});
    ASSERT_TRUE(allDay);
    EXPECT_TRUE(allDay->event.isAllDay);
    EXPECT_FALSE(allDay->isBusy);
    // Midnight of 14 December in Seoul is 15:00Z on the 13th. All-day events are not busy.
    EXPECT_EQ(allDay->event.start, *platform::iso8601::parse("2026-12-13T15:00:00Z", false));
    // The description's link is taken only when links are asked for.
    EXPECT_FALSE(allDay->event.link.has_value());  // the notes are read only with links
    EXPECT_TRUE(read({{"start", {{"date", "2026-12-14"}}}, {"end", {{"date", "2026-12-15"}}},
                      {"description", "join https://zoom.us/j/123456789"}},
                     true)
                    ->event.link.has_value());

    for (const auto& dropped : {
             // Each entry is dropped: a cancelled status, an end before start, an unparseable
             // dateTime, start given as a string not an object, and no start at all.
             json{{"status", "cancelled"}, {"start", {{"date", "2026-12-14"}}}, {"end", {{"date", "2026-12-15"}}}},
             json{{"start", {{"dateTime", "2026-12-14T10:00:00Z"}}}, {"end", {{"dateTime", "2026-12-14T09:00:00Z"}}}},
             json{{"start", {{"dateTime", "yesterday"}}}, {"end", {{"dateTime", "2026-12-14T09:00:00Z"}}}},
             json{{"start", "2026-12-14"}, {"end", {{"date", "2026-12-15"}}}},
             json{{"end", {{"date", "2026-12-15"}}}},
         })
        EXPECT_FALSE(read(dropped).has_value()) << dropped.dump();
    // A transparent event of zero length is still read but is not busy, so a start equal to the
    // end is allowed.
    auto free = read({{"transparency", "transparent"}, {"start", {{"dateTime", "2026-12-14T10:00:00Z"}}},
                      {"end", {{"dateTime", "2026-12-14T10:00:00Z"}}}});
    ASSERT_TRUE(free);
    EXPECT_FALSE(free->isBusy);
}

// ---- Outlook

json graphEvent(const std::string& uid, const std::string& start, const std::string& end) {
    // Graph spells the key iCalUId and gives the dateTime with a separate timeZone, here UTC. The
    // type is singleInstance.
    return {{"iCalUId", uid}, {"subject", "Event " + uid}, {"start", {{"dateTime", start}, {"timeZone", "UTC"}}},
            {"end", {{"dateTime", end}, {"timeZone", "UTC"}}}, {"type", "singleInstance"}};
}

TEST_F(HubCalendars, outlookReachAndEvents) {
    // accountCalendars lists the two calendar apps, Google first and Outlook second.
    auto outlook = accountCalendars(hub);
    ASSERT_EQ(outlook.size(), 2u);
    EXPECT_EQ(outlook[0]->app(), "google-calendar");
    EXPECT_EQ(outlook[1]->app(), "outlook-calendar");
    const auto& calendars = *outlook[1];
    // This builds a phone lookup from a map of email to names. An email not in the map gets no
    // names.
    auto onPhone = [](std::map<std::string, Names> names) {
        return [names](const std::string& email) {
            const auto found = names.find(email);
            return found == names.end() ? Names{} : found->second;
        };
    };
    // With no Microsoft accounts, reach is none.
    EXPECT_EQ(calendars.reach(onPhone({})), AccountReach::none);
    keep("microsoft", "ann", {"Calendars.Read"});
    keep("microsoft", "bob", {"Calendars.Read"});
    // ann's calendar is on the phone but bob's is not, so bob's own calendar is still reached.
    EXPECT_EQ(calendars.reach(onPhone({{"ann@example.test", {"calendar"}}})), AccountReach::own);
    const auto both = onPhone({{"ann@example.test", {"calendar"}}, {"bob@example.test", {"calendar", "x"}}});
    // Both accounts have "calendar" on the phone; bob's extra "x" changes nothing. Reach is none,
    // and events sends no request at all.
    EXPECT_EQ(calendars.reach(both), AccountReach::none);
    EXPECT_TRUE(calendars.events(from, to, false, both, {}).empty());
    EXPECT_EQ(services.readsOf("ann") + services.readsOf("bob"), 0);

    services.graph["ann"] = json::array({graphEvent("a1", "2026-12-14T09:00:00.0000000", "2026-12-14T10:00:00.0000000")});
    services.graph["bob"] = json::array({graphEvent("b1", "2026-12-14T08:00:00.0000000", "2026-12-14T08:30:00.0000000")});
    // Links are asked for here, which is why $select ends with bodyPreview.
    const auto read = calendars.events(from, to, true, onPhone({}), {});
    ASSERT_EQ(read.size(), 2u);
    // b1 starts earlier yet comes second, because Outlook keeps account order.
    EXPECT_EQ(read[0].uid, "a1");  // account order, nothing sorted here
    EXPECT_EQ(read[1].uid, "b1");
    EXPECT_EQ(read[0].calendar, "outlook");
    EXPECT_EQ(services.prefer, "outlook.timezone=\"UTC\"");
    EXPECT_TRUE(services.select.ends_with(",bodyPreview"));
    // Only bob is read when ann's calendar is on the phone.
    EXPECT_EQ(calendars.events(from, to, false, onPhone({{"ann@example.test", {"calendar"}}}), {}).size(), 1u);

    // The second account's failure drops the first's events.
    services.failing.insert("bob");
    // bob's 403 fails the whole read, and ann's events are dropped with it.
    EXPECT_THROW(calendars.events(from, to, false, onPhone({}), {}), AccessNeeded);
    EXPECT_EQ(hub->trouble("outlook-calendar"), ConnectionError(ConnectionError::refused));
}

TEST_F(HubCalendars, outlookPagesStayOnGraphAndAreBounded) {
    auto ann = keep("microsoft", "ann", {"Calendars.Read"});
    // This reader is built directly on the outlook-calendar keeper, bypassing the hub's account
    // loop.
    const OutlookCalendar reader{ServiceAPI{hub->keeper("outlook-calendar"), {}, {}}};
    const platform::Calendar utc;
    auto read = [&] { return reader.events(ann, from, to, false, utc, Patience::app()); };
    services.graph["ann"] = json::array({graphEvent("a", "2026-12-14T09:00:00", "2026-12-14T10:00:00")});
    // Six pages of one event each give six events.
    services.pages["ann"] = 6;
    std::vector<AccountEvent> events;
    ASSERT_EQ(outcome([&] { events = read(); }), "ok");
    EXPECT_EQ(events.size(), 6u);
    // A seventh page is refused as broken.
    services.pages["ann"] = 7;
    EXPECT_EQ(outcome([&] { read(); }), "ConnectionError.broken");
    services.pages["ann"] = 2;
    // A nextLink to another host is refused as broken, and so is one using plain http on the same
    // host.
    services.nextHost = "https://elsewhere.example";
    EXPECT_EQ(outcome([&] { read(); }), "ConnectionError.broken");
    services.nextHost = "http://graph.microsoft.com";
    EXPECT_EQ(outcome([&] { read(); }), "ConnectionError.broken");
    // A value that is not an array is broken.
    services.graph["ann"] = json("nothing");
    services.pages["ann"] = 1;
    EXPECT_EQ(outcome([&] { read(); }), "ConnectionError.broken");
}

TEST(OutlookCalendarEvents, readsGraphEventJSON) {
    const platform::Calendar seoul{"gregorian", "Asia/Seoul", "en_US_POSIX"};
    auto read = [&](json object, bool links = false) {
        return OutlookCalendar::event(*JSON::read(object.dump()), seoul, links);
    };
    auto base = graphEvent("u", "2026-03-04T00:00:00.0000000", "2026-03-05T00:00:00.0000000");
    auto allDay = base;
    allDay["isAllDay"] = true;
    // Graph's midnight start on an all-day event is read as the Seoul day, 2026-03-03T15:00Z. The
    // event is not busy, and its id is empty because graphEvent sets none.
    const auto day = read(allDay);
    ASSERT_TRUE(day);
    EXPECT_EQ(day->event.start, *platform::iso8601::parse("2026-03-03T15:00:00Z", false));
    EXPECT_FALSE(day->isBusy);
    EXPECT_EQ(day->id, "");

    // Each row gives showAs, response, and the expected busy flag. free and workingElsewhere are
    // never busy, and a declined event is not busy even when shown busy.
    for (const auto& [showAs, response, busy] : std::vector<std::tuple<std::string, std::string, bool>>{
             {"free", "accepted", false},
             {"workingElsewhere", "none", false},
             {"tentative", "notResponded", true},
             {"oof", "organizer", true},
             {"busy", "declined", false},
         }) {
        auto object = base;
        object["showAs"] = showAs;
        object["responseStatus"] = {{"response", response}};
        EXPECT_EQ(read(object)->isBusy, busy) << showAs << " " << response;
    }
    auto cancelled = base;
    cancelled["isCancelled"] = true;
    // Cancelled events are dropped.
    EXPECT_FALSE(read(cancelled));
    // An end one second before start is dropped. An equal start and end is kept.
    auto backwards = graphEvent("u", "2026-03-04T10:00:00", "2026-03-04T09:59:59");
    EXPECT_FALSE(read(backwards));
    auto instant = graphEvent("u", "2026-03-04T10:00:00", "2026-03-04T10:00:00");
    EXPECT_TRUE(read(instant));

    auto occurrence = base;
    occurrence["type"] = "occurrence";
    occurrence["originalStart"] = "2026-03-04T00:00:00Z";
    EXPECT_TRUE(read(occurrence)->occurrence.has_value());
    // An original start with an overlong fraction yields no occurrence, but the event itself is
    // still read.
    occurrence["originalStart"] = "2026-03-04T00:00:00.00000000000000000000000000Z";
    EXPECT_FALSE(read(occurrence)->occurrence.has_value());

    auto meeting = base;
    meeting["subject"] = std::string(200, 'x');
    meeting["onlineMeeting"] = {{"joinUrl", "https://teams.microsoft.com/l/meetup-join/abc"}};
    const auto joined = read(meeting);
    EXPECT_EQ(joined->event.link, std::optional<std::string>("https://teams.microsoft.com/l/meetup-join/abc"));
    // A 200-character subject is cut to 160 characters plus an ellipsis.
    EXPECT_EQ(joined->event.title, std::string(160, 'x') + "…");
    auto preview = base;
    preview["bodyPreview"] = "Join at https://zoom.us/j/123456789";
    // The online meeting's joinUrl is taken without the links flag. The preview's link needs the
    // flag.
    EXPECT_FALSE(read(preview)->event.link.has_value());
    EXPECT_TRUE(read(preview, true)->event.link.has_value());
}

// ---- every account of an app

TEST_F(HubCalendars, eachAccountReadsAtMostFourUsableAccounts) {
    // Five usable accounts exist, but only the first four are handed to the callback. Their
    // results are joined in account order.
    for (const auto& subject : {"a", "b", "c", "d", "e"}) google(subject);
    std::vector<std::string> asked;
    auto subjects = hub->eachAccount<std::string>("google-calendar", [&](const Account& account) {
        asked.push_back(account.subject);
        return std::vector<std::string>{account.subject};
    });
    EXPECT_EQ(subjects, (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(asked.size(), 4u);
    // The first failure ends the loop.
    asked.clear();
    EXPECT_THROW(hub->eachAccount<int>("google-calendar",
                                       [&](const Account& account) -> std::vector<int> {
                                           asked.push_back(account.subject);
                                           // The callback's problem at b stops the loop after two
                                           // accounts and surfaces as AccessNeeded with trouble
                                           // declined.
                                           if (account.subject == "b") throw MCPProblem(MCPProblem::gone);
                                           return {1};
                                       }),
                 AccessNeeded);
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(hub->trouble("google-calendar"), ConnectionError(ConnectionError::declined));
}

TEST_F(HubCalendars, eachAccountWithoutUsableAccounts) {
    auto none = [](const Account&) { return std::vector<int>{1}; };
    // With no accounts, the trouble is notConnected.
    EXPECT_THROW(hub->eachAccount<int>("google-calendar", none), AccessNeeded);
    EXPECT_EQ(hub->trouble("google-calendar"), ConnectionError(ConnectionError::notConnected));
    auto record = recordOf("google", "ended", {G::events});
    // An ended account is not usable, and the trouble becomes signInAgain.
    record.ended = true;
    // hub->google() reaches the same Google keeper that keep() uses through keepers().
    testing::store(hub->google()->book(), record);
    EXPECT_THROW(hub->eachAccount<int>("google-calendar", none), AccessNeeded);
    EXPECT_EQ(hub->trouble("google-calendar"), ConnectionError(ConnectionError::signInAgain));
}

}  // namespace
}  // namespace velmoran

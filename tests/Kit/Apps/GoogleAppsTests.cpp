// Google Tasks and Google Meet against fake Google services on local TLS
// under Google's own hosts: task lists, their open tasks, adding a task and
// ticking one off; a meeting's conference records, transcripts and recordings.
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include "Platform/Foundation/Json.hpp"

#include "Platform/Runtime/Clock.hpp"
#include "VelmoranKit/Apps/AccountBook.hpp"
#include "VelmoranKit/Apps/AppService.hpp"
#include "VelmoranKit/Apps/AppText.hpp"
#include "VelmoranKit/Apps/ConnectionsFind.hpp"
#include "VelmoranKit/Apps/EventsPage.hpp"
#include "VelmoranKit/Apps/GoogleEventHome.hpp"
#include "VelmoranKit/Apps/GoogleMeetApp.hpp"
#include "VelmoranKit/Apps/GoogleScope.hpp"
#include "VelmoranKit/Apps/GoogleTasksApp.hpp"
#include "VelmoranKit/Apps/OAuthProvider.hpp"
#include "VelmoranKit/Apps/SecretStore.hpp"
#include "tests/support/AccountsFixture.hpp"
#include "VelmoranKit/Doing/ActionReceipt.hpp"
#include "tests/Kit/Apps/HubFixture.hpp"
#include "tests/support/ToolDoubles.hpp"
#include "VelmoranKit/Engine/Tools.hpp"
#include "tests/Kit/Engine/PlannerFixture.hpp"
#include "VelmoranKit/Apps/MeetFinder.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Engine/RunEvent.hpp"
#include "VelmoranKit/Engine/Runner.hpp"
#include "VelmoranKit/Engine/RunRequest.hpp"
#include "Platform/Foundation/CalendarMath.hpp"
#include "tests/support/FakeServices.hpp"

namespace velmoran {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// The Tasks service: lists by id, each with its tasks; answers as Google does.
class FakeTasks {
public:
    FakeTasks() : server(&testing::serviceCertificates()) {
        auto& routes = server.routes();
        // Lists are answered with the vanished ids first, each titled "Gone", then the real lists
        // in id order, since `lists` is an ordered map. With 100 lists l000 to l099 and one
        // vanished id this gives 101 entries, the count the choices test expects.
        routes.Get("/tasks/v1/users/@me/lists", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard held(lock);
            seen.push_back("GET " + request.path);
            json items = json::array();
            // A vanished id has no entry in `lists`, so reading its tasks gets the 404 below.
            for (const auto& id : vanished) items.push_back({{"id", id}, {"title", "Gone"}});
            for (const auto& [id, list] : lists) items.push_back({{"id", id}, {"title", list.title}});
            response.set_content(json{{"kind", "tasks#taskLists"}, {"items", items}}.dump(), "application/json");
        });
        routes.Get(R"(/tasks/v1/lists/([^/]+)/tasks)", [this](const httplib::Request& request,
                                                              httplib::Response& response) {
            std::lock_guard held(lock);
            seen.push_back("GET " + request.path);
            // The first capture of the path pattern is the list id.
            const auto found = lists.find(request.matches[1]);
            // Only a read that passes showCompleted=false is answered. A missing or different
            // value gets the same 404 as an unknown list, so a client that leaves the parameter
            // out finds no tasks at all.
            if (found == lists.end() || request.get_param_value("showCompleted") != "false") {
                response.status = 404;
                return;
            }
            json items = json::array();
            // Completed tasks are left out here, as the parameter asks, so a task ticked off
            // through the PATCH route disappears from later reads.
            for (const auto& task : found->second.tasks)
                if (task.value("status", "") != "completed") items.push_back(task);
            json body{{"kind", "tasks#tasks"}};
            // With no open tasks the "items" key is left out entirely, as for the list titled
            // "Empty", so the client must accept an answer without it.
            if (!items.empty()) body["items"] = items;
            response.set_content(body.dump(), "application/json");
        });
        routes.Post(R"(/tasks/v1/lists/([^/]+)/tasks)", [this](const httplib::Request& request,
                                                               httplib::Response& response) {
            std::lock_guard held(lock);
            // The logged line carries the request body after a space, so tests can parse the JSON
            // from the first '{'.
            seen.push_back("POST " + request.path + " " + request.body);
            std::string list = request.matches[1];
            // "@default" stands for the first list in id order; with only list "a" present, a task
            // made without a list lands in "a".
            if (list == "@default") list = lists.begin()->first;
            auto task = json::parse(request.body);
            // Ids are t1, t2 and so on from one counter shared by all lists, and every new task
            // starts open.
            task["id"] = "t" + std::to_string(++made);
            task["status"] = "needsAction";
            // `operator[]` makes the list if its id is not known yet.
            lists[list].tasks.push_back(task);
            response.set_content(task.dump(), "application/json");
        });
        // Ticking off merges the request body into the stored task with `json::update`, so a body
        // of {"status":"completed"} marks it done. An unknown task in the list answers 404, which
        // the client reports as GoogleAPI::Missing.
        routes.Patch(R"(/tasks/v1/lists/([^/]+)/tasks/([^/]+))", [this](const httplib::Request& request,
                                                                         httplib::Response& response) {
            std::lock_guard held(lock);
            seen.push_back("PATCH " + request.path + " " + request.body);
            // `operator[]` here adds an empty list for an unknown list id, so that case also falls
            // through to the 404.
            for (auto& task : lists[request.matches[1]].tasks)
                if (task["id"] == request.matches[2].str()) {
                    task.update(json::parse(request.body));
                    response.set_content(task.dump(), "application/json");
                    return;
                }
            response.status = 404;
        });
        server.start();
    }

    // Tasks are kept as raw JSON so a test can give any fields, including a task with no title or
    // an id with a slash.
    struct List {
        std::string title;
        std::vector<json> tasks;
    };
    testing::LocalServer server;
    std::mutex lock;
    std::map<std::string, List> lists;
    std::vector<std::string> vanished;  // listed, then gone when read
    // One line per request: the method, the path and, for writes, the body.
    std::vector<std::string> seen;
    // Counts every task made, for the ids above.
    int made = 0;
};

// The Meet REST records of meetings by code: each meeting's records, and
// the transcripts and recordings of each record.
class FakeMeet {
public:
    // Routes are added to a server owned elsewhere, which this class does not start; the fixture
    // passes the Tasks server so all the fakes answer on one port.
    explicit FakeMeet(testing::LocalServer& server) {
        auto& routes = server.routes();
        routes.Get("/v2/conferenceRecords", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard held(lock);
            // The log keeps the path with the filter value, so a test can check that no look-up
            // was made.
            seen.push_back(request.path + "?" + request.get_param_value("filter"));
            json records = json::array();
            for (const auto& [code, names] : meetings)
                if (request.get_param_value("filter") == "space.meeting_code = \"" + code + "\"")
                    for (const auto& name : names) records.push_back({{"name", "conferenceRecords/" + name}});
            json body = json::object();
            // No matching records means an empty object with no key at all.
            if (!records.empty()) body["conferenceRecords"] = records;
            response.set_content(body.dump(), "application/json");
        });
        // One route serves both kinds: the second capture is both the suffix of the `files` key
        // and the key of the answer. For r1 and transcripts the lookup is "r1/transcripts" and the
        // body is {"transcripts": [...]}.
        routes.Get(R"(/v2/conferenceRecords/([^/]+)/(transcripts|recordings))",
                   [this](const httplib::Request& request, httplib::Response& response) {
                       std::lock_guard held(lock);
                       seen.push_back(request.path);
                       json body = json::object();
                       const auto found = files.find(request.matches[1].str() + "/" + request.matches[2].str());
                       if (found != files.end()) body[request.matches[2].str()] = found->second;
                       response.set_content(body.dump(), "application/json");
                   });
    }
    std::mutex lock;
    std::map<std::string, std::vector<std::string>> meetings;  // code to record ids
    std::map<std::string, json> files;                          // "record/transcripts" to its list
    // Every request path, in the order asked.
    std::vector<std::string> seen;
};

// Google Calendar: one calendar list, and events kept by calendar with their
// inserts, private-property look-ups and deletes. `lose` drops the answer to
// the next insert after taking it.
class FakeCalendar {
public:
    explicit FakeCalendar(testing::LocalServer& server) {
        auto& routes = server.routes();
        // Three fixed calendars with owner, writer and reader roles; no state is touched here, so
        // no lock is taken.
        routes.Get("/calendar/v3/users/me/calendarList", [](const httplib::Request&, httplib::Response& response) {
            const json items = json::array(
                {{{"id", "primary@example.test"}, {"summary", "Mine"}, {"accessRole", "owner"}, {"primary", true}},
                 {{"id", "team@example.test"}, {"summary", "Team"}, {"accessRole", "writer"}},
                 {{"id", "holidays@example.test"}, {"summary", "Holidays"}, {"accessRole", "reader"}}});
            response.set_content(json{{"items", items}}.dump(), "application/json");
        });
        routes.Post(R"(/calendar/v3/calendars/([^/]+)/events)", [this](const httplib::Request& request,
                                                                       httplib::Response& response) {
            std::lock_guard held(lock);
            auto event = json::parse(request.body);
            // Ids follow the number of stored events: the first insert is e1, the second e2.
            event["id"] = "e" + std::to_string(events.size() + 1);
            event["created"] = platform::iso8601::format(platform::Date::now(), true);
            event["htmlLink"] = "https://www.google.com/calendar/event?eid=" + event["id"].get<std::string>();
            // The event is stored before the lost-answer check, so a lost insert still leaves the
            // event on the calendar and the client has to look it up.
            events[event["id"]] = event;
            if (lose) {
                // The flag clears itself, so only one answer is lost.
                lose = false;
                response.status = 503;
                return;
            }
            response.set_content(event.dump(), "application/json");
        });
        routes.Get(R"(/calendar/v3/calendars/([^/]+)/events)", [this](const httplib::Request& request,
                                                                      httplib::Response& response) {
            std::lock_guard held(lock);
            // A look-up by proposal comes as privateExtendedProperty=velmoranProposal=<id>; a read
            // without it is a plain listing.
            const auto asked = request.get_param_value("privateExtendedProperty");
            json items = json::array();
            // A plain listing returns `shown`, and only for the primary calendar; other calendars
            // list nothing.
            if (asked.empty() && request.matches[1] == "primary@example.test") items = shown;
            for (const auto& [id, event] : events)
                if (!asked.empty() &&
                    (asked == "velmoranProposal=" + event["extendedProperties"]["private"].value("velmoranProposal", "") ||
                     lying))
                    items.push_back(event);
            response.set_content(json{{"items", items}}.dump(), "application/json");
        });
        routes.Delete(R"(/calendar/v3/calendars/([^/]+)/events/([^/]+))", [this](const httplib::Request& request,
                                                                                  httplib::Response& response) {
            std::lock_guard held(lock);
            // Deleting an unknown event answers 410; the event-home test expects a second remove
            // of the same event to pass quietly.
            response.status = events.erase(request.matches[2].str()) ? 204 : 410;
        });
    }
    std::mutex lock;
    std::map<std::string, json> events;
    json shown = json::array();  // the events of the primary calendar
    bool lose = false;
    bool lying = false;  // answers every event, whatever property was asked
};

// Every test here starts with one connected Google account and the three fakes on a single local
// TLS server.
class GoogleTasksTest : public ::testing::Test {
protected:
    GoogleTasksTest() {
        // The account gets the Tasks, Meet records, events and calendars scopes, and an access
        // token whose window runs from a minute ago to an hour ahead, so the current time falls
        // inside it.
        AccountRecord record;
        record.provider = "google";
        record.subject = "s";
        record.email = "s@example.test";
        record.scopes = {GoogleScope::tasks, GoogleScope::meetRecords, GoogleScope::events, GoogleScope::calendars};
        record.refresh = Secret("refresh-s");
        record.access = Secret("good");
        record.accessFrom = platform::Date::now().adding(-60);
        record.accessUntil = platform::Date::now().adding(3600);
        // The record goes into the Google account book over `store`, the same store the token
        // keeper is built on.
        testing::store(AccountBook{"google", store}, record);
        // Items found through this account report it as "google:s".
        account = record.account();
    }

    static platform::Calendar zone(const std::string& name) {
        // Only the time zone is set; every other calendar field keeps its default.
        platform::Calendar calendar;
        calendar.timeZone = name;
        return calendar;
    }
    // The start of a day some days from today, in the calendar.
    static platform::Date day(int offset, const platform::Calendar& calendar) {
        // Now is moved by whole days of 86400 seconds, written as that day in the calendar, and
        // read back as the start of that day. With offset -2 and UTC this is midnight two days
        // ago.
        return *AppText::day(AppText::iso(platform::Date::now().adding(offset * 86400.0), calendar), calendar);
    }
    std::vector<std::string> titles(const AppQuery& query, const platform::Calendar& calendar) {
        std::vector<std::string> out;
        // Titles come in the order find returns them, so the tests below check order too.
        for (const auto& item : tasks.find(query, account, calendar, patience(), {})) out.push_back(item.title);
        return out;
    }
    // Each call gets 30 seconds measured on the manual clock shared with the hubs.
    Patience patience() const { return Patience(30s, clock); }

    // Member order matters: `google` must come first because `meet` and `calendar` add routes to
    // its server, and `keeper` uses both `store` and the server's port, which are declared before
    // it.
    FakeTasks google;
    FakeMeet meet{google.server};
    FakeCalendar calendar{google.server};
    std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    // The keeper uses the Google OAuth provider, the shared store and a network that sends
    // Google's hosts to the local server's port.
    std::shared_ptr<TokenKeeper> keeper =
        std::make_shared<TokenKeeper>(OAuthProvider::google("1234-abc9.apps.googleusercontent.com", true), store,
                                      testing::netToServices(google.server.port()));
    GoogleTasksApp tasks{"google-tasks", GoogleAPI(keeper)};
    Account account;
};

TEST_F(GoogleTasksTest, FindsByWordsKeyAndDays) {
    const auto utc = zone("UTC");
    // Due values take Google's date-only form, midnight UTC of the day: the day's ISO date
    // followed by T00:00:00.000Z.
    auto due = [&](int offset) { return AppText::iso(day(offset, utc), utc) + "T00:00:00.000Z"; };
    // List "a" mixes a task due today, an overdue one, one with no due day, a completed one the
    // server hides, an id with a slash, a 301-character id and a task with no title. The full
    // listing below expects only the first three of these, so the rest never reach the results.
    google.lists["a"] = {"Home", {{{"id", "1"}, {"title", "Buy milk"}, {"due", due(0)}},
                                  {{"id", "2"}, {"title", "Pay rent"}, {"due", due(-2)}},
                                  {{"id", "3"}, {"title", "Call mom"}},
                                  {{"id", "4"}, {"title", "Done already"}, {"status", "completed"}},
                                  {{"id", "x/y"}, {"title", "Slash in id"}},
                                  {{"id", std::string(301, 'i')}, {"title", "Long id"}},
                                  {{"id", "5"}}}};
    google.lists["b"] = {"Work", {{{"id", "6"}, {"title", "Write report"}, {"due", due(1)}}}};
    google.lists["c"] = {"Empty", {}};

    AppQuery words;
    // Words match whatever their case and order: "MILK buy" finds "Buy milk".
    words.what = AppQuery::Words{"MILK buy"};
    EXPECT_EQ(titles(words, utc), (std::vector<std::string>{"Buy milk"}));
    AppQuery key;
    key.what = AppQuery::Key{"report"};
    EXPECT_EQ(titles(key, utc), (std::vector<std::string>{"Write report"}));

    AppQuery mine;
    mine.what = AppQuery::Mine{};
    mine.days = {day(0, utc)};
    // A day filter of today keeps overdue tasks too, and they come before today's.
    EXPECT_EQ(titles(mine, utc), (std::vector<std::string>{"Pay rent", "Buy milk"}));  // overdue too
    mine.days = {day(1, utc)};
    // Tomorrow's filter keeps only the task due tomorrow, not the overdue ones.
    EXPECT_EQ(titles(mine, utc), (std::vector<std::string>{"Write report"}));
    mine.days = {};
    // With no days, every open task from every list comes back, dated ones by due day and then
    // undated ones: -2, 0, +1, none.
    EXPECT_EQ(titles(mine, utc), (std::vector<std::string>{"Pay rent", "Buy milk", "Write report", "Call mom"}));
    mine.most = 1;
    // `most` caps the count after ordering, so a cap of 1 keeps the most overdue task.
    EXPECT_EQ(titles(mine, utc), (std::vector<std::string>{"Pay rent"}));

    const auto items = tasks.find(words, account, utc, patience(), {});
    ASSERT_EQ(items.size(), 1U);
    // An item id is "<list>/<task>", and its place is the list title.
    EXPECT_EQ(items[0].id, "a/1");
    EXPECT_EQ(items[0].place, "Home");
    EXPECT_EQ(items[0].account, "google:s");
    EXPECT_EQ(items[0].stage, AppItem::Stage::waiting);

    AppQuery reviews;
    reviews.what = AppQuery::Reviews{};
    // Tasks has no reviews, so the query is answered empty without a single request.
    google.seen.clear();
    EXPECT_TRUE(titles(reviews, utc).empty());
    EXPECT_TRUE(google.seen.empty());
}

TEST_F(GoogleTasksTest, ReadsOnlyTheFirstListsAndSkipsOnesThatVanished) {
    for (int n = 0; n < 100; ++n) {
        char id[8];
        // Ids l000 to l099 sort in the same order as they are numbered.
        std::snprintf(id, sizeof id, "l%03d", n);
        google.lists[id] = {"List", {{{"id", "t"}, {"title", std::string("Task ") + id}}}};
    }
    google.vanished = {"gone"};
    AppQuery all;
    all.what = AppQuery::Mine{};
    all.most = 50;
    // The test expects seven titles even with a cap of 50: only some of the lists are read, and
    // the vanished one, whose tasks answer 404, adds nothing and does not end the search.
    EXPECT_EQ(titles(all, zone("UTC")).size(), 7U);
    // The list choices still offer every listed entry, the vanished one included: 100 plus 1.
    EXPECT_EQ(tasks.choices(account, patience(), {}).at("list").size(), 101U);
}

TEST_F(GoogleTasksTest, MakesWithTheDueDayAtMidnightUTCAndFinishes) {
    google.lists["a"] = {"Home", {}};
    struct Case {
        std::string zone;
        std::string local;  // the due moment, as the user's clock shows it
        std::string sent;
    };
    // Each case is a local moment and the due value that must be sent: midnight UTC of the day on
    // the user's clock. Seoul at 00:30 +09:00 is the previous day in UTC, and Los Angeles at 23:30
    // -08:00 is the next day in UTC, yet both are sent as the local day. The last case falls on a
    // day Los Angeles changes its clock offset.
    const std::vector<Case> cases{
        {"Asia/Seoul", "2026-03-04T00:30:00+09:00", "2026-03-04T00:00:00.000Z"},
        {"Asia/Seoul", "2026-03-04T23:30:00+09:00", "2026-03-04T00:00:00.000Z"},
        {"America/Los_Angeles", "2026-03-04T23:30:00-08:00", "2026-03-04T00:00:00.000Z"},
        {"America/Los_Angeles", "2026-03-08T02:30:00-07:00", "2026-03-08T00:00:00.000Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.local);
        const auto calendar = zone(c.zone);
        const auto when = *EventsPage::Moment::withOffset(c.local);
        google.seen.clear();
        // A line break in the title is sent as a space, as the returned title shows.
        const auto made = tasks.make("Buy\nmilk", when, std::nullopt, account, calendar, patience());
        ASSERT_TRUE(made);
        ASSERT_EQ(google.seen.size(), 1U);
        // Exactly one request was made; its body is cut from the first '{' of the logged line.
        EXPECT_EQ(json::parse(google.seen[0].substr(google.seen[0].find('{'))).value("due", ""), c.sent);
        // With no list given, the id names the "@default" list, not the list it landed in.
        EXPECT_EQ(made->id.substr(0, 9), "@default/");
        // The returned item keeps the exact moment given, not the midnight that was sent.
        EXPECT_EQ(made->due, when);
        EXPECT_EQ(made->title, "Buy milk");

        // Read back, the task is due on that day in the same calendar.
        AppQuery words;
        words.what = AppQuery::Words{"milk"};
        const auto found = tasks.find(words, account, calendar, patience(), {});
        ASSERT_FALSE(found.empty());
        // Read back in the same calendar, the due value still falls on the day that was sent.
        EXPECT_EQ(AppText::iso(*found.back().due, calendar), c.sent.substr(0, 10));

        // Ticking off goes through PATCH; the server then hides the task, so the same search finds
        // nothing.
        tasks.finish(found.back().id, account, patience());
        EXPECT_TRUE(tasks.find(words, account, calendar, patience(), {}).empty());
    }
    // A task with a list and no due day is made in that list, and its body has no "due" field.
    const auto inList = tasks.make("No day", std::nullopt, "a", account, zone("UTC"), patience());
    ASSERT_TRUE(inList);
    EXPECT_EQ(inList->id.substr(0, 2), "a/");
    EXPECT_EQ(google.seen.back().find("due"), std::string::npos);

    // Ids without a slash, with an empty list or task part, or empty are refused as invalid before
    // any request is sent.
    for (const std::string bad : {"nolist", "/t", "a/", ""}) {
        google.seen.clear();
        EXPECT_EQ(testing::outcome([&] { tasks.finish(bad, account, patience()); }), "MCPProblem.invalid") << bad;
        EXPECT_TRUE(google.seen.empty());
    }
    // A well-formed id of an unknown task reaches the server, and its 404 surfaces as
    // GoogleAPI::Missing.
    EXPECT_THROW(tasks.finish("a/missing", account, patience()), GoogleAPI::Missing);
}

TEST_F(GoogleTasksTest, TheHubsGoogleTasksSourceAnswers) {
    google.lists["a"] = {"Home", {{{"id", "1"}, {"title", "Buy milk"}}}};
    // The hub has its own empty store but reaches the same local server, so the account below has
    // to be stored in the hub's own Google book.
    auto hub = std::make_shared<Connections>(Connections::Config(testing::everyService()),
                                             std::make_shared<MemoryStore>(),
                                             testing::netToServices(google.server.port()), TokenKeeper::Now{}, clock);
    AccountRecord record;
    record.provider = "google";
    record.subject = "h";
    record.email = "h@example.test";
    // The scopes are exactly what the google-tasks service needs.
    record.scopes = AppService::of("google-tasks")->needs;
    record.refresh = Secret("refresh-h");
    record.access = Secret("good");
    record.accessFrom = platform::Date::now().adding(-60);
    record.accessUntil = platform::Date::now().adding(3600);
    testing::store(hub->keepers().at("google")->book(), record);

    ConnectionsFind finder{hub};
    AppQuery words;
    words.what = AppQuery::Words{"milk"};
    // The hub's finder searches the connected account through the google-tasks source, and the
    // item reports that account.
    const auto found = finder.find(words, "google-tasks", zone("UTC"), patience());
    ASSERT_EQ(found.size(), 1U);
    EXPECT_EQ(found[0].id, "a/1");
    EXPECT_EQ(found[0].account, "google:h");
}

TEST_F(GoogleTasksTest, TheEventHomeMakesFindsAfterALostAnswerAndRemoves) {
    auto info = testing::everyService();
    // The info sets the Google writes flag on top of the default services.
    info["VLGoogleWrites"] = "YES";
    auto hub = std::make_shared<Connections>(Connections::Config(info), std::make_shared<MemoryStore>(),
                                             testing::netToServices(google.server.port()), TokenKeeper::Now{}, clock);
    AccountRecord record;
    record.provider = "google";
    record.subject = "h";
    record.email = "h@example.test";
    const auto row = AppService::of("google-calendar");
    record.scopes = row->needs;
    // Calendar scopes are the reading needs, the writing scopes and the calendar listing.
    record.scopes.insert(row->writes->begin(), row->writes->end());
    record.scopes.insert(GoogleScope::calendars);
    record.refresh = Secret("refresh-h");
    record.access = Secret("good");
    record.accessFrom = platform::Date::now().adding(-60);
    record.accessUntil = platform::Date::now().adding(3600);
    testing::store(hub->keepers().at("google")->book(), record);

    GoogleEventHome home(hub);
    EXPECT_EQ(home.app(), "google-calendar");
    std::vector<Proposal::Choice::Option> options;
    try {
        options = home.calendars({});
    } catch (const AccessNeeded&) {
        FAIL() << rawValue(hub->trouble("google-calendar")->value);
    }
    ASSERT_EQ(options.size(), 2U);  // the reader-only calendar is no place to write
    // An option id is the account, a \x1F separator, then the calendar id.
    EXPECT_EQ(options[0].id, "google:h\x1Fprimary@example.test");
    EXPECT_EQ(options[0].app, "google-calendar");

    EventToMake event;
    event.id = "proposal-1";
    event.title = "Lunch";
    event.span = {platform::Date::now().adding(86400), platform::Date::now().adding(90000), false, "Asia/Seoul"};
    event.calendar = options[0].id;
    const auto since = platform::Date::now().adding(-5);

    // The first insert is stored as e1 but its answer is a 503, so make reports the outcome as
    // unsure. A later find by proposal id, from just before the insert, still locates e1.
    calendar.lose = true;
    EXPECT_EQ(testing::outcome([&] { home.make(event, {}); }), "MCPProblem.unsure");
    const auto found = home.find(event, since, {});
    ASSERT_TRUE(found);
    EXPECT_EQ(found->token, "e1");
    EXPECT_EQ(found->link, "https://www.google.com/calendar/event?eid=e1");
    // The event's start carries the time zone of the span.
    EXPECT_EQ(calendar.events["e1"]["start"]["timeZone"], "Asia/Seoul");

    // Another proposal's event is not this one's, even when Google answers it.
    auto other = event;
    other.id = "proposal-2";
    // With `lying` set, the look-up for proposal-2 answers e1; find must still reject it, since e1
    // belongs to proposal-1.
    calendar.lying = true;
    EXPECT_FALSE(home.find(other, since, {}));
    calendar.lying = false;

    // The next insert gets e2, as ids follow the number of stored events.
    const auto made = home.make(other, {});
    EXPECT_EQ(made.token, "e2");
    home.remove("e1", options[0].id, {});
    home.remove("e1", options[0].id, {});  // gone already: still removed
    EXPECT_EQ(calendar.events.count("e1"), 0U);
    // Once removed, the event can no longer be found by its proposal.
    EXPECT_FALSE(home.find(event, since, {}));

    auto elsewhere = event;
    // A calendar under an account that is not connected is refused with an ActionError.
    elsewhere.calendar = "google:someone\x1Fprimary@example.test";
    EXPECT_THROW(home.make(elsewhere, {}), ActionError);
}

using GoogleMeetTest = GoogleTasksTest;

TEST_F(GoogleMeetTest, MeetingsAreTheEventsOfTheOwnCalendars) {
    const auto start = platform::Date::now().adding(3600);
    // The primary calendar shows one event with a Meet link starting an hour from now.
    calendar.shown = json::array({{{"id", "m1"},
                                   {"summary", "Weekly sync"},
                                   {"hangoutLink", "https://meet.google.com/abc-mnop-xyz"},
                                   {"start", {{"dateTime", platform::iso8601::format(start, false)}}},
                                   {"end", {{"dateTime", platform::iso8601::format(start.adding(1800), false)}}}}});
    // The last argument is the records switch, set off here; listing meetings does not depend on
    // it.
    const GoogleMeetApp app("google-meet", keeper, false);
    // Meetings come from the events of the account's calendars in the window from now to a day
    // ahead, and each keeps its calendar id.
    const auto found = app.meetings(account, platform::Date::now(), platform::Date::now().adding(86400), zone("UTC"),
                                    patience());
    ASSERT_EQ(found.size(), 1U);
    EXPECT_EQ(found[0].calendar, "primary@example.test");
}

TEST_F(GoogleMeetTest, MeetLinksAndTheirCodes) {
    struct Case {
        std::string link;
        bool meet;
        std::string code;
    };
    // Only https links to exactly meet.google.com on the default port, with no user part, are Meet
    // links; the host is compared without regard to case, and a query string is ignored. A Meet
    // link gives a code only when its path is a code in lower case, so the root, a lookup path or
    // upper-case letters give none.
    const std::vector<Case> cases{
        {"https://meet.google.com/abc-mnop-xyz", true, "abc-mnop-xyz"},
        {"https://meet.google.com/abc-mnop-xyz?authuser=1", true, "abc-mnop-xyz"},
        {"https://MEET.google.com/abc-mnop-xyz", true, "abc-mnop-xyz"},
        {"https://meet.google.com/", true, ""},
        {"https://meet.google.com/lookup/abc", true, ""},
        {"https://meet.google.com/ABC-mnop-xyz", true, ""},
        {"http://meet.google.com/abc-mnop-xyz", false, ""},
        {"https://meet.google.com:8443/abc-mnop-xyz", false, ""},
        {"https://user@meet.google.com/abc-mnop-xyz", false, ""},
        {"https://meet.google.com.evil.test/abc-mnop-xyz", false, ""},
        {"https://zoom.us/j/123", false, ""},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GoogleMeetApp::isMeet(c.link), c.meet) << c.link;
        EXPECT_EQ(GoogleMeetApp::code(c.link).value_or(""), c.code) << c.link;
    }
}

TEST_F(GoogleMeetTest, RecordsOfAMeetingKeepOnlyAllowedExportLinks) {
    // Meeting abc-mnop-xyz has one record r1, with three transcripts and two recordings.
    meet.meetings["abc-mnop-xyz"] = {"r1"};
    // Only t1 has an https docs.google.com export link; t2's link is plain http and t3 has no
    // destination at all.
    meet.files["r1/transcripts"] = json::array(
        {{{"name", "conferenceRecords/r1/transcripts/t1"},
          {"startTime", "2026-03-04T09:00:00Z"},
          {"docsDestination", {{"document", "d1"}, {"exportUri", "https://docs.google.com/document/d/d1/edit"}}}},
         {{"name", "conferenceRecords/r1/transcripts/t2"},
          {"docsDestination", {{"exportUri", "http://docs.google.com/document/d/d2"}}}},
         {{"name", "conferenceRecords/r1/transcripts/t3"}}});
    // Only v1 has an https drive.google.com export link; v2's link points at another host.
    meet.files["r1/recordings"] = json::array(
        {{{"name", "conferenceRecords/r1/recordings/v1"},
          {"driveDestination", {{"file", "f1"}, {"exportUri", "https://drive.google.com/file/d/f1/view"}}}},
         {{"name", "conferenceRecords/r1/recordings/v2"},
          {"driveDestination", {{"exportUri", "https://evil.test/file/d/f2/view"}}}}});
    // Records are switched on here, unlike the meetings test above.
    const GoogleMeetApp app("google-meet", keeper, true);
    const auto items = app.records("https://meet.google.com/abc-mnop-xyz", "Weekly sync", account, patience());
    // Only the two allowed links survive, with transcripts before recordings. Each item takes the
    // title passed in and a start from the transcript's startTime.
    ASSERT_EQ(items.size(), 2U);
    EXPECT_EQ(items[0].link, "https://docs.google.com/document/d/d1/edit");
    EXPECT_EQ(items[0].state, "transcript");
    EXPECT_EQ(items[0].title, "Weekly sync");
    EXPECT_EQ(items[0].start, EventsPage::Moment::withOffset("2026-03-04T09:00:00Z"));
    EXPECT_EQ(items[1].link, "https://drive.google.com/file/d/f1/view");
    EXPECT_EQ(items[1].state, "recording");
    EXPECT_EQ(items[1].account, "google:s");

    // A meeting never recorded, and a link without a meeting code.
    EXPECT_TRUE(app.records("https://meet.google.com/zzz-zzzz-zzz", "Other", account, patience()).empty());
    meet.seen.clear();
    EXPECT_TRUE(app.records("https://meet.google.com/", "Other", account, patience()).empty());
    EXPECT_TRUE(meet.seen.empty());

    // Records off: nothing is asked of Google.
    const GoogleMeetApp off("google-meet", keeper, false);
    EXPECT_TRUE(off.records("https://meet.google.com/abc-mnop-xyz", "Weekly sync", account, patience()).empty());
    EXPECT_TRUE(meet.seen.empty());
}

}  // namespace
}  // namespace velmoran

namespace velmoran {
namespace {

// The Meet finder over a hub whose Google account reads the fake calendar.
class MeetFinderTest : public GoogleTasksTest {
protected:
    // The hub turns Meet records on in its info, but no account is stored until connect() is
    // called.
    MeetFinderTest() {
        auto info = testing::everyService();
        info["VLGoogleMeetRecords"] = "YES";
        hub = std::make_shared<Connections>(Connections::Config(info), std::make_shared<MemoryStore>(),
                                            testing::netToServices(google.server.port()), TokenKeeper::Now{}, clock);
    }
    // The account gets what google-meet needs and asks for, plus the Meet records scope, with a
    // token window spanning now.
    void connect() {
        AccountRecord record;
        record.provider = "google";
        record.subject = "h";
        record.email = "h@example.test";
        const auto row = AppService::of("google-meet");
        record.scopes = row->needs;
        record.scopes.insert(row->asks.begin(), row->asks.end());
        record.scopes.insert(GoogleScope::meetRecords);
        record.refresh = Secret("refresh-h");
        record.access = Secret("good");
        record.accessFrom = platform::Date::now().adding(-60);
        record.accessUntil = platform::Date::now().adding(3600);
        testing::store(hub->keepers().at("google")->book(), record);
    }
    // An event lasting `minutes` from `start`. A Meet link goes into hangoutLink, any other link
    // into a video entry point of conferenceData, and an empty link leaves the event without one.
    static json meeting(const std::string& id, const std::string& title, platform::Date start, double minutes,
                        const std::string& link = "https://meet.google.com/abc-mnop-xyz") {
        json out{{"id", id},
                 {"summary", title},
                 {"start", {{"dateTime", platform::iso8601::format(start, false)}}},
                 {"end", {{"dateTime", platform::iso8601::format(start.adding(minutes * 60), false)}}}};
        if (link.starts_with("https://meet.google.com/")) out["hangoutLink"] = link;
        else if (!link.empty())
            out["conferenceData"] = {{"entryPoints", json::array({{{"entryPointType", "video"}, {"uri", link}}})}};
        return out;
    }
    // An English draft asked now, in a new run calendar; nullopt means the finder does not take
    // the text.
    std::optional<FindAsk> reads(const std::string& text) {
        AskedDraft draft;
        draft.text = text;
        draft.language = "en";
        draft.now = platform::Date::now();
        draft.calendar = RunRequest::newCalendar();
        return MeetFinder(hub).reads(draft);
    }
    // Text the finder does not take throws, so a wrong reading fails the test loudly instead of
    // returning an empty list.
    std::vector<FoundItem> find(const std::string& text) {
        const auto ask = reads(text);
        if (!ask) throw std::runtime_error("not read: " + text);
        return MeetFinder(hub).find(*ask, platform::Date::now(), {});
    }
    // Returns the EngineError's text, or "no refusal" when nothing is thrown; any other exception
    // passes through to the test.
    static std::string refusal(const std::function<void()>& call) {
        try {
            call();
        } catch (const EngineError& error) {
            return error.text();
        }
        return "no refusal";
    }

    std::shared_ptr<Connections> hub;
};

TEST_F(MeetFinderTest, readsAndOffersWhatIsConnected) {
    // Naming Meet is enough for the finder to take the text even before any account is connected;
    // "meeting" alone is not.
    EXPECT_TRUE(reads("next meet link").has_value());  // names Meet: taken unconnected
    EXPECT_FALSE(reads("next meeting link").has_value());
    EXPECT_EQ(hub->meetingFinders().size(), 1u);
    auto info = testing::everyService();
    // Without a Google client id the hub offers no meeting finder at all.
    info.erase("VLGoogleClientID");
    const auto without = std::make_shared<Connections>(Connections::Config(info), std::make_shared<MemoryStore>(),
                                                       ConnectionNet());
    EXPECT_TRUE(without->meetingFinders().empty());
    connect();
    EXPECT_TRUE(hub->isConnected("google-meet"));
    // Named but not connected: the hub asks for the app.
    const auto unconnected = std::make_shared<Connections>(Connections::Config(testing::everyService()),
                                                           std::make_shared<MemoryStore>(),
                                                           testing::netToServices(google.server.port()));
    // Once the text names Meet, a hub with no connected account asks for access instead of
    // answering empty.
    EXPECT_THROW(MeetFinder(unconnected).find(*reads("next meet link"), platform::Date::now(), {}), AccessNeeded);
}

TEST_F(MeetFinderTest, nextDayAndNamedMeetings) {
    connect();
    const auto now = platform::Date::now();
    // Both the Zoom event and the Meet event started an hour ago and run 90 minutes; the offsite
    // has no link at all.
    calendar.shown = json::array({meeting("z1", "Vendor call", now.adding(-3600), 90, "https://acme.zoom.us/j/81234567890"),
                                  meeting("m1", "Weekly sync", now.adding(-3600), 90),
                                  meeting("m2", "Design review", now.adding(7200), 30),
                                  meeting("m3", "Offsite", now.adding(10800), 60, "")});
    // Started an hour ago and not over: still the next meeting.
    const auto next = find("next meet link");
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].title, "Weekly sync");
    EXPECT_EQ(next[0].id, "google:h/m1");
    EXPECT_EQ(next[0].link, "https://meet.google.com/abc-mnop-xyz");
    EXPECT_EQ(next[0].forms.front().kind, FoundItem::Form::Kind::link);
    // Not asked for Meet in so many words: another service's link serves.
    FindAsk any;
    any.app = "google-meet";
    any.draft = "next meeting link";
    any.want = FindAsk::Want::link;
    // The test expects the Zoom event, which comes first on the calendar, when Meet is not named.
    EXPECT_EQ(MeetFinder(hub).find(any, now, {}).at(0).title, "Vendor call");

    EXPECT_EQ(find("link for the design review").at(0).title, "Design review");
    // An event found without any link gives one refusal line; an event that is not on the calendar
    // gives the other.
    EXPECT_EQ(refusal([&] { find("link for the offsite"); }), MeetFinder::eventNoLinkLine);
    EXPECT_EQ(refusal([&] { find("link for the board meeting"); }), MeetFinder::notThereLine);
}

TEST_F(MeetFinderTest, aDaysLinksInTwelveLines) {
    connect();
    const auto calendarNow = RunRequest::newCalendar();
    const auto today = platform::CalendarMath(calendarNow).startOfDay(platform::Date::now());
    json shown = json::array();
    // Fifteen ten-minute meetings one minute apart, starting an hour after the start of today.
    for (int i = 0; i < 15; ++i) shown.push_back(meeting("d" + std::to_string(i), "Slot " + std::to_string(i),
                                                         today.adding(3600 + 60.0 * i), 10));
    calendar.shown = shown;
    const auto found = find("today's meet links");
    ASSERT_EQ(found.size(), 1u);
    // A day's links come as one item whose detail is the meeting count, 15, while its text holds
    // only twelve lines, eleven line breaks.
    EXPECT_EQ(found[0].detail, "15");
    // The item id is built from the start of the day in whole unix seconds.
    EXPECT_EQ(found[0].id, "meet-day-" + std::to_string(static_cast<long long>(today.unixSeconds())));
    const auto& text = found[0].forms.at(0).text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 11);
    EXPECT_NE(text.find("Slot 0 https://meet.google.com/"), std::string::npos);
}

TEST_F(MeetFinderTest, recordsOfTheLastMatchedMeeting) {
    connect();
    const auto now = platform::Date::now();
    // Two weekly syncs: one eight days ago with another code, one a day ago with abc-mnop-xyz,
    // which has the records. The transcript comes back, so the records are read for the later one.
    calendar.shown = json::array({meeting("w1", "Weekly sync", now.adding(-8 * 86400.0), 30, "https://meet.google.com/old-oldd-old"),
                                  meeting("w2", "Weekly sync", now.adding(-86400.0), 30)});
    meet.meetings["abc-mnop-xyz"] = {"r1"};
    meet.files["r1/transcripts"] = json::array(
        {{{"name", "conferenceRecords/r1/transcripts/t1"},
          {"docsDestination", {{"document", "d1"}, {"exportUri", "https://docs.google.com/document/d/d1/edit"}}}}});
    const auto found = find("transcript of the weekly sync");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].link, "https://docs.google.com/document/d/d1/edit");
    EXPECT_EQ(found[0].subtitle, "transcript");
    // A meeting without records, and one not on the calendar.
    meet.meetings.clear();
    EXPECT_EQ(refusal([&] { find("transcript of the weekly sync"); }).find("Nothing like that is in"), 0u);
    EXPECT_EQ(refusal([&] { find("transcript of the board meeting"); }), MeetFinder::notThereLine);
    // Records switched off: not taken.
    const auto off = std::make_shared<Connections>(Connections::Config(testing::everyService()),
                                                   std::make_shared<MemoryStore>(), ConnectionNet());
    AskedDraft draft;
    draft.text = "weekly sync meet recording";
    draft.language = "en";
    EXPECT_FALSE(MeetFinder(off).reads(draft).has_value());
}

TEST_F(MeetFinderTest, aRunReadsThePhoneAndTheAccountCalendarAsOne) {
    AccountRecord record;
    record.provider = "google";
    record.subject = "h";
    record.email = "h@example.test";
    // The account has the scopes of both google-calendar and google-meet, and its chosen calendars
    // are the primary one alone.
    for (const char* app : {"google-calendar", "google-meet"}) {
        const auto row = AppService::of(app);
        record.scopes.insert(row->needs.begin(), row->needs.end());
        record.scopes.insert(row->asks.begin(), row->asks.end());
    }
    record.chosen = std::vector<AccountCalendar>{AccountCalendar("primary@example.test", "Mine", true, true, std::nullopt)};
    record.refresh = Secret("refresh-h");
    record.access = Secret("good");
    record.accessFrom = platform::Date::now().adding(-60);
    record.accessUntil = platform::Date::now().adding(3600);
    testing::store(hub->keepers().at("google")->book(), record);

    const auto now = platform::Date::now();
    const auto today = platform::CalendarMath(RunRequest::newCalendar()).startOfDay(now);
    auto review = meeting("g1", "Design review", today.adding(15 * 3600.0), 30);
    review["iCalUID"] = "dr-1";
    calendar.shown = json::array({review});
    // The phone calendar holds a dentist visit at ten today; the account's calendar holds a design
    // review at three.
    auto phone = std::make_shared<testing::MemoryCalendar>(std::vector<CalendarEvent>{
        CalendarEvent{"Dentist", today.adding(10 * 3600.0), today.adding(11 * 3600.0), false, "", std::nullopt}});
    ToolBox box;
    box.calendar = phone;
    box.events = phone;
    Runner runner;
    runner.tools = box.withAccounts(hub);
    runner.request = planner::request(planner::builtIn("auto"), "what's on my calendar today?", std::nullopt, {"en"});
    runner.request.now = now;
    runner.request.calendar = RunRequest::newCalendar();
    // Returns the run's answer, or empty text; any exception is recorded as a failure so both
    // answers are still checked.
    const auto answer = [&] {
        try {
            return runner.run([](const RunEvent&) {}, {}).value_or("");
        } catch (const std::exception& error) {
            ADD_FAILURE() << error.what();
        }
        return std::string();
    };
    const auto both = answer();
    EXPECT_NE(both.find("Dentist"), std::string::npos) << both;
    EXPECT_NE(both.find("Design review"), std::string::npos) << both;
    // With the account calendar skipped, the phone events remain and the account's event drops out
    // of the answer.
    runner.tools = runner.tools.skipping({"google-calendar"});
    const auto phoneOnly = answer();
    EXPECT_NE(phoneOnly.find("Dentist"), std::string::npos) << phoneOnly;
    EXPECT_EQ(phoneOnly.find("Design review"), std::string::npos) << phoneOnly;
}

TEST_F(MeetFinderTest, aRunFindsTheNextMeetLink) {
    connect();
    calendar.shown = json::array({meeting("m1", "Weekly sync", platform::Date::now().adding(600), 30)});
    Runner runner;
    runner.tools = ToolBox().withAccounts(hub);
    runner.request = planner::request(planner::builtIn("auto"), "next meet link", std::nullopt, {"en"});
    runner.request.now = platform::Date::now();
    runner.request.calendar = RunRequest::newCalendar();
    std::vector<FoundItem> found;
    try {
        runner.run(
            [&](const RunEvent& event) {
                // Found items reach the test only through Found run events, collected here in
                // order.
                if (const auto* item = event.as<RunEvent::Found>()) found.push_back(item->item);
            },
            {});
    } catch (const std::exception& error) {
        ADD_FAILURE() << error.what();
    }
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found[0].title, "Weekly sync");
}

}  // namespace
}  // namespace velmoran

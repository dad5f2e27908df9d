// The Todoist and Microsoft To Do connectors against fakes of their REST
// interfaces on local TLS, the task homes, and the task actions over a hub of
// stored accounts.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include "Platform/Foundation/Json.hpp"

#include "Platform/Foundation/CalendarMath.hpp"
#include "Platform/Runtime/Cancelled.hpp"
#include "VelmoranKit/Apps/AppService.hpp"
#include "VelmoranKit/Apps/Connections.hpp"
#include "VelmoranKit/Apps/MCPRecords.hpp"
#include "VelmoranKit/Apps/MicrosoftToDo.hpp"
#include "VelmoranKit/Apps/OrderToken.hpp"
#include "VelmoranKit/Apps/TaskAction.hpp"
#include "VelmoranKit/Apps/TaskHome.hpp"
#include "VelmoranKit/Apps/TodoistApp.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Engine/RunEvent.hpp"
#include "VelmoranKit/Engine/Runner.hpp"
#include "VelmoranKit/Find/Choosing.hpp"
#include "tests/Kit/Apps/HubFixture.hpp"
#include "tests/Kit/Apps/RunFixture.hpp"
#include "tests/Kit/Engine/PlannerFixture.hpp"
#include "tests/support/FakeServices.hpp"
#include "tests/support/RestFake.hpp"
#include "tests/support/TempHome.hpp"

namespace velmoran {
namespace {

using nlohmann::json;
using testing::outcome;

// Every test here reads dates in this calendar. Seoul is nine hours ahead of UTC all year, so the
// expected values below follow from that: 03:00Z is noon the same day, and 14:30Z is 23:30.
const platform::Calendar seoul{"gregorian", "Asia/Seoul", "en_US_POSIX"};

// The parse result is dereferenced without a check, so only well-formed ISO 8601 text may be
// passed here.
platform::Date at(const std::string& text) { return *platform::iso8601::parse(text, false); }

// Todoist and Graph on one server, with accounts of both in a hub.
class TaskApps : public ::testing::Test {
protected:
    // The fake answers only paths that match one of the two patterns, one for each REST interface.
    // The hub reaches every service through the fake's port, so both connectors talk to this one
    // local server. Accounts are signed in in the body because add needs the hub to exist first.
    TaskApps()
        : fake({R"(/api/v1/.*)", R"(/v1\.0/.*)"}),
          hub(std::make_shared<Connections>(Connections::Config(testing::everyService()), store,
                                            testing::netToServices(fake.port()))) {
        todoistAccount = add("todoist", "td-1");
        todoAccount = add("microsoft-todo", "ms-1");
    }

    // Signs in through the hub's test helper. The bearer token the fake later sees for this
    // account is "token-td-1".
    Account add(const std::string& app, const std::string& subject) { return testing::signedIn(*hub, app, subject); }
    // Both accessors downcast the hub's source and dereference it. They rely on the hub
    // registering these concrete connector types under these app names.
    TodoistApp& todoist() { return *std::dynamic_pointer_cast<TodoistApp>(hub->source("todoist")); }
    MicrosoftToDo& todo() { return *std::dynamic_pointer_cast<MicrosoftToDo>(hub->source("microsoft-todo")); }
    // Builds a free-text query. most caps how many items find may return and is eight unless
    // given.
    static AppQuery words(const std::string& text, int most = 8) {
        AppQuery query;
        query.what = AppQuery::Words{text};
        query.most = most;
        return query;
    }

    // Replays answers set with answer() or computed by a hook, and records each request for
    // take(). It is declared first because hub's initializer reads its port.
    testing::RestFake fake;
    // Declared before hub, which is built over it, so it is initialized in time.
    std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
    std::shared_ptr<Connections> hub;
    Account todoistAccount;
    Account todoAccount;
};

// ---- Todoist

TEST(TodoistText, filtersOfEachQuery) {
    // Noon on Dec 14 in Seoul, so today begins on Dec 14 and tomorrow on Dec 15. These are the
    // dates expected in the filters below.
    const auto now = at("2026-12-14T03:00:00Z");  // Dec 14 in Seoul
    const platform::CalendarMath math(seoul);
    const auto today = math.startOfDay(now);
    const auto tomorrow = *math.adding(1, platform::CalendarMath::Unit::day, today);
    AppQuery mine;
    mine.what = AppQuery::Mine{};
    struct Case {
        std::string name;
        AppQuery query;
        // Nothing means the query gets no filter, as with reviews.
        std::optional<std::string> filter;
    };
    AppQuery searched;
    // Mixes parentheses, commas, "!", "&", "|" and a backslash into the words. The expected filter
    // keeps only the words, with runs of spaces folded into one.
    searched.what = AppQuery::Words{"call (mom), now!  & then | later\\x"};
    AppQuery reviews;
    reviews.what = AppQuery::Reviews{};
    AppQuery days = mine;
    days.days = {today, tomorrow};
    AppQuery future = mine;
    future.days = {tomorrow};
    // A set of days turns into one "due:" term per day joined by "|". "overdue" is added when
    // today is among the days, but not for tomorrow alone. Mine without days asks for both dated
    // and undated tasks.
    const std::vector<Case> cases{
        {"words", searched, "search: call mom now then later x"},
        {"reviews", reviews, std::nullopt},
        {"mine without days", mine, "!no date | no date"},
        {"today and tomorrow", days, "due: 2026-12-14 | due: 2026-12-15 | overdue"},
        {"tomorrow alone", future, "due: 2026-12-15"},
    };
    for (const auto& c : cases) EXPECT_EQ(TodoistApp::filter(c.query, seoul, now), c.filter) << c.name;
    // Outer whitespace is trimmed and the inner tab is kept, but the newline and the parentheses
    // fold into one space: "  a\tb\n(c)  " becomes "a\tb c".
    EXPECT_EQ(TodoistApp::plain("  a\tb\n(c)  "), "a\tb c");
}

// item gives nothing for a value that is not an object, a task without content, or an id that is
// empty, holds a space or runs to 301 bytes. A numeric id is accepted.
TEST(TodoistText, itemsReadDefensively) {
    Account account;
    account.provider = "todoist";
    account.subject = "td-1";
    const TodoistApp::Projects projects{{"p1", "Home"}};
    struct Case {
        std::string name;
        json task;
        std::optional<std::string> title;  // nothing: no item
    };
    // A markdown link whose label is 201 characters is not unwrapped. The title keeps the opening
    // bracket and 199 label characters, then an ellipsis.
    const std::string longLabel(201, 'l');
    const std::vector<Case> cases{
        {"numeric id", {{"id", 123}, {"content", "Buy milk"}}, "Buy milk"},
        {"id with a space", {{"id", "a b"}, {"content", "x"}}, std::nullopt},
        {"empty id", {{"id", ""}, {"content", "x"}}, std::nullopt},
        {"id of 301 bytes", {{"id", std::string(301, 'a')}, {"content", "x"}}, std::nullopt},
        {"no content", {{"id", "1"}}, std::nullopt},
        {"markdown link", {{"id", "1"}, {"content", "Read [the spec](https://x.example/a) today"}}, "Read the spec today"},
        {"long label", {{"id", "1"}, {"content", "[" + longLabel + "](https://x.example)"}},
         "[" + longLabel.substr(0, 199) + "…"},
        {"not an object", json::array(), std::nullopt},
    };
    for (const auto& c : cases) {
        // Each task is dumped and read back through JSON::read, as a response body would be.
        const auto read = JSON::read(c.task.dump());
        const auto item = TodoistApp::item(*read, account, projects, seoul);
        EXPECT_EQ(item ? std::optional(item->title) : std::nullopt, c.title) << c.name;
    }

    // The helper dereferences the result, so it is only given tasks that item accepts.
    const auto item = [&](json task) { return *TodoistApp::item(*JSON::read(task.dump()), account, projects, seoul); };
    // A date-only due becomes midnight of that day in Seoul, with no time. project_id resolves to
    // "Home" through projects, and the link is built from the id.
    const auto day = item({{"id", "abc"}, {"content", "x"}, {"due", {{"date", "2026-03-04"}}}, {"project_id", "p1"}});
    EXPECT_EQ(day.due, *platform::CalendarMath(seoul).date(2026, 3, 4));
    EXPECT_FALSE(day.dueHasTime);
    EXPECT_EQ(day.place, "Home");
    EXPECT_EQ(day.stage, AppItem::Stage::waiting);
    EXPECT_EQ(day.link, "https://app.todoist.com/app/task/abc");
    // The "+09:00" offset is honoured, so 10:00 becomes 01:00Z. checked marks the task done, and
    // an id of 41 characters gets no link.
    const auto offset = item({{"id", std::string(41, 'a')}, {"content", "x"}, {"checked", true},
                              {"due", {{"datetime", "2026-03-04T10:00:00+09:00"}}}});
    EXPECT_EQ(offset.due, at("2026-03-04T01:00:00Z"));
    EXPECT_TRUE(offset.dueHasTime);
    EXPECT_EQ(offset.stage, AppItem::Stage::done);
    EXPECT_EQ(offset.link, std::nullopt);
    // A floating time with a named zone is read in that zone: 10:00 in Los Angeles on Mar 4
    // (UTC-8) is 18:00Z. The task's own url is ignored in favour of the built link.
    const auto floating = item({{"id", "1"}, {"content", "x"}, {"url", "https://evil.example/app/task/1"},
                                {"due", {{"datetime", "2026-03-04T10:00:00"}, {"timezone", "America/Los_Angeles"}}}});
    EXPECT_EQ(floating.due, at("2026-03-04T18:00:00Z"));
    EXPECT_EQ(floating.link, "https://app.todoist.com/app/task/1");  // the other host's link is not taken
    // An unknown zone falls back to the calendar's zone, so 10:00 in Seoul is 01:00Z.
    const auto unknownZone =
        item({{"id", "1"}, {"content", "x"}, {"due", {{"datetime", "2026-03-04T10:00:00"}, {"timezone", "Mars/Base"}}}});
    EXPECT_EQ(unknownZone.due, at("2026-03-04T01:00:00Z"));  // the calendar's zone, Seoul
    // Feb 30 yields no due, yet dueHasTime is still set because a datetime field was present.
    const auto impossible = item({{"id", "1"}, {"content", "x"}, {"due", {{"datetime", "2026-02-30T10:00:00"}}}});
    EXPECT_EQ(impossible.due, std::nullopt);
    EXPECT_TRUE(impossible.dueHasTime);
}

// The answer holds 64 tasks and most is 5, so the result is sorted before it is cut.
TEST_F(TaskApps, todoistFindsSortsAndCuts) {
    json tasks = json::array();
    tasks.push_back({{"id", "late"}, {"content", "Undated"}});
    tasks.push_back({{"id", "b"}, {"content", "Second"}, {"due", {{"date", "2026-03-05"}}}});
    // Dated tasks come first by day: "a" on Mar 4, then "b" ahead of "c" on Mar 5. Undated ones
    // follow, then the fillers, so the five kept are a, b, c, late and x0.
    tasks.push_back({{"id", "a"}, {"content", "First"}, {"due", {{"date", "2026-03-04"}}}, {"project_id", 7}});
    tasks.push_back({{"id", "c"}, {"content", "Third"}, {"due", {{"date", "2026-03-05"}}}});
    for (int i = 0; i < 60; ++i) tasks.push_back({{"id", "x" + std::to_string(i)}, {"content", "Filler"}});
    fake.answer("GET /api/v1/tasks/filter", {{"results", tasks}});
    // Two projects share id 7. The expected "Home" shows that the first name for an id is the one
    // kept.
    fake.answer("GET /api/v1/projects", json::array({{{"id", 7}, {"name", "Home"}}, {{"id", 7}, {"name", "Other"}}}));

    const auto found = todoist().find(words("milk", 5), todoistAccount, seoul, Patience::app(), {});
    std::vector<std::string> ids;
    for (const auto& item : found) ids.push_back(item.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "b", "c", "late", "x0"}));
    EXPECT_EQ(found[0].place, "Home");
    // Two requests are sent: projects first, then the task filter, whose parameters are checked
    // through seen[1].
    const auto seen = fake.take();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].params.at("query"), "search: milk");
    // The limit is 30 although most is 5, while below a most of 100 asks for 100. So at least 30
    // are always requested.
    EXPECT_EQ(seen[1].params.at("limit"), "30");
    EXPECT_EQ(seen[1].params.at("lang"), "en");
    EXPECT_EQ(seen[1].token, "Bearer token-td-1");

    // The 61st element is never read; most above 30 is asked for.
    const auto all = todoist().find(words("milk", 100), todoistAccount, seoul, Patience::app(), {});
    EXPECT_EQ(all.size(), 60u);
    // The 64-task answer still gives 60 items, and the limit follows most once most is above 30.
    EXPECT_EQ(fake.take()[1].params.at("limit"), "100");

    // Projects that fail leave the names out; an answer without a list is broken.
    fake.answer("GET /api/v1/projects", {{"error", "x"}}, 403);
    // A bare array is accepted as a task list, just as an object with "results" is.
    fake.answer("GET /api/v1/tasks/filter", json::array({{{"id", "a"}, {"content", "A"}, {"project_id", 7}}}));
    const auto bare = todoist().find(words("a"), todoistAccount, seoul, Patience::app(), {});
    ASSERT_EQ(bare.size(), 1u);
    EXPECT_EQ(bare[0].place, "");
    // An object that carries "items" instead of "results" is not read as a list.
    fake.answer("GET /api/v1/tasks/filter", {{"items", json::array()}});
    EXPECT_EQ(outcome([&] { todoist().find(words("a"), todoistAccount, seoul, Patience::app(), {}); }),
              "ConnectionError.broken");
    // The projects route still answers 403, so choices fails outright rather than returning no
    // lists.
    EXPECT_EQ(outcome([&] { todoist().choices(todoistAccount, Patience::app(), {}); }), "ConnectionError.refused");
    fake.answer("GET /api/v1/projects", {{"results", json::array({{{"id", "2"}, {"name", "Work"}}, {{"id", "1"}, {"name", "Inbox"}}})}});
    // The answer lists Work first, but Inbox comes out first, so the answer's order is not kept.
    const auto lists = todoist().choices(todoistAccount, Patience::app(), {}).at("list");
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0].name, "Inbox");
}

// make's bool picks a timed due, sent as due_datetime in UTC, or a date-only due, sent as
// due_date. With no due, neither key is sent. The list goes as project_id.
TEST_F(TaskApps, todoistWrites) {
    fake.answer("POST /api/v1/tasks", {{"id", "t9"}, {"content", "Buy milk"}});
    const auto due = at("2026-03-04T14:30:00Z");  // 23:30 in Seoul
    const auto timed = todoist().make("Buy milk", due, true, std::string("p1"), todoistAccount, seoul, Patience::app());
    ASSERT_TRUE(timed.has_value());
    EXPECT_EQ(timed->id, "t9");
    // The date-only request is expected to send "2026-03-04", which is the day of 23:30 in Seoul.
    todoist().make("Buy milk", due, false, std::nullopt, todoistAccount, seoul, Patience::app());
    todoist().make("Buy milk", std::nullopt, false, std::nullopt, todoistAccount, seoul, Patience::app());
    // An id holding a slash is percent-encoded to "a%2Fb", so it stays one path segment.
    fake.answer("POST /api/v1/tasks/a/b/close", json::object(), 204);
    todoist().finish("a/b", todoistAccount, Patience::app());
    const auto seen = fake.take();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(json::parse(seen[0].body),
              json({{"content", "Buy milk"}, {"due_datetime", "2026-03-04T14:30:00Z"}, {"project_id", "p1"}}));
    EXPECT_EQ(json::parse(seen[1].body), json({{"content", "Buy milk"}, {"due_date", "2026-03-04"}}));
    EXPECT_EQ(json::parse(seen[2].body), json({{"content", "Buy milk"}}));
    EXPECT_EQ(seen[3].target, "/api/v1/tasks/a%2Fb/close");

    // A write answered 500 may have happened; an answer that is no task gives nothing.
    fake.answer("POST /api/v1/tasks", {{"error", "boom"}}, 500);
    EXPECT_EQ(outcome([&] { todoist().make("x", std::nullopt, false, std::nullopt, todoistAccount, seoul, Patience::app()); }),
              "MCPProblem.unsure");
    // A 200 answer that carries no id or content gives nothing rather than an error.
    fake.answer("POST /api/v1/tasks", {{"ok", true}});
    EXPECT_EQ(todoist().make("x", std::nullopt, false, std::nullopt, todoistAccount, seoul, Patience::app()), std::nullopt);
}

// ---- Microsoft To Do

json lists(int count) {
    json value = json::array();
    for (int i = 1; i <= count; ++i) value.push_back({{"id", "L" + std::to_string(i)}, {"displayName", "List " + std::to_string(i)}});
    return {{"value", value}};
}

// Nine lists are offered but only eight are read. The hook makes each task read wait for the
// others, to measure how many run at once.
TEST_F(TaskApps, toDoReadsEightListsAtOnce) {
    fake.answer("GET /v1.0/me/todo/lists", lists(9));
    // Each list read waits until the others are in flight too; the network
    // layer lets six requests to one host run at once, as the platform's does.
    auto state = std::make_shared<std::pair<std::mutex, std::condition_variable>>();
    auto inFlight = std::make_shared<std::atomic<int>>(0);
    auto most = std::make_shared<std::atomic<int>>(0);
    fake.hook([=](const testing::RestFake::Seen& seen) -> std::optional<std::pair<int, json>> {
        if (seen.path.find("/tasks") == std::string::npos) return std::nullopt;
        {
            std::unique_lock held(state->first);
            // Raises the peak when this call pushes the live count above it. It then wakes the
            // others and waits up to two seconds for the peak to reach six, so the test passes
            // quickly when six run together.
            const int now = ++*inFlight;
            if (now > *most) *most = now;
            state->second.notify_all();
            state->second.wait_for(held, std::chrono::seconds(2), [&] { return most->load() >= 6; });
            --*inFlight;
        }
        // The list id is the two characters after "lists/", for example "L3". It feeds the task's
        // id, title and due day.
        const std::string list = seen.path.substr(seen.path.find("lists/") + 6, 2);
        // The due day is the list's digit, so L1 gives Mar 1 at 15:00. Each list also returns a
        // task with a spaced id, which is dropped, leaving one item per list.
        json value = json::array({{{"id", "t-" + list}, {"title", "Call " + list}, {"status", "notStarted"},
                                   {"dueDateTime", {{"dateTime", "2026-03-0" + list.substr(1) + "T15:00:00.0000000"}}}},
                                  {{"id", "bad id"}, {"title", "skipped"}}});
        return std::pair{200, json{{"value", value}}};
    });
    const auto found = todo().find(words("call", 20), todoAccount, seoul, Patience::app(), {});
    // Exactly six ran at once, the per-host cap named above, even though eight lists were read.
    EXPECT_EQ(*most, 6);
    ASSERT_EQ(found.size(), 8u);
    // Item ids join the list id and the task id with a slash. The expected due is Mar 1 in Seoul,
    // so only the date part of "2026-03-01T15:00" is kept; 15:00 UTC would fall on Mar 2 there.
    EXPECT_EQ(found[0].id, "L1/t-L1");
    EXPECT_EQ(found[0].place, "List 1");
    EXPECT_EQ(found[0].due, *platform::CalendarMath(seoul).date(2026, 3, 1));
    EXPECT_EQ(found[7].id, "L8/t-L8");
    const auto seen = fake.take();
    // One request for the lists plus eight for tasks; the ninth list is never read.
    EXPECT_EQ(seen.size(), 9u);
    for (const auto& each : seen)
        if (each.path.find("/tasks") != std::string::npos) {
            EXPECT_EQ(each.params.at("$filter"), "status ne 'completed'");
            EXPECT_EQ(each.params.at("$select"), "id,title,status,dueDateTime");
        }
}

// One list answering 403 fails the whole find. The running-group count of zero shows the other
// list reads have ended by the time find throws.
TEST_F(TaskApps, toDoFailsWholeWhenOneListFails) {
    fake.answer("GET /v1.0/me/todo/lists", lists(3));
    fake.hook([](const testing::RestFake::Seen& seen) -> std::optional<std::pair<int, json>> {
        if (seen.path == "/v1.0/me/todo/lists/L2/tasks") return std::pair{403, json::object()};
        if (seen.path.find("/tasks") != std::string::npos) return std::pair{200, json{{"value", json::array()}}};
        return std::nullopt;
    });
    EXPECT_EQ(outcome([&] { todo().find(words("x"), todoAccount, seoul, Patience::app(), {}); }),
              "ConnectionError.refused");
    EXPECT_EQ(platform::TaskGroup::runningEverywhere(), 0u);
}

// With no list named, make reads the lists and posts to the first, L1. The returned id is
// "list/task".
TEST_F(TaskApps, toDoWrites) {
    fake.answer("GET /v1.0/me/todo/lists", lists(2));
    fake.answer("POST /v1.0/me/todo/lists/L1/tasks", {{"id", "new-1"}}, 201);
    const auto due = at("2026-03-04T14:30:00Z");  // 23:30 in Seoul
    const auto made = todo().make("Call mom", due, std::nullopt, todoAccount, seoul, Patience::app());
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(made->id, "L1/new-1");
    // The due sent is midnight UTC of the Seoul day of 14:30Z, but the item returned keeps the
    // exact due that was given.
    EXPECT_EQ(made->due, due);
    auto seen = fake.take();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(json::parse(seen[1].body),
              json({{"title", "Call mom"}, {"dueDateTime", {{"dateTime", "2026-03-04T00:00:00"}, {"timeZone", "UTC"}}}}));

    // A created answer without an id gives nothing.
    fake.answer("POST /v1.0/me/todo/lists/L1/tasks", json::object(), 201);
    EXPECT_EQ(todo().make("x", std::nullopt, std::string("L1"), todoAccount, seoul, Patience::app()), std::nullopt);
    // With no lists, make fails as gone after the single lists request and never posts.
    fake.answer("GET /v1.0/me/todo/lists", {{"value", json::array()}});
    fake.take();
    EXPECT_EQ(outcome([&] { todo().make("x", std::nullopt, std::nullopt, todoAccount, seoul, Patience::app()); }),
              "MCPProblem.gone");
    EXPECT_EQ(fake.take().size(), 1u);  // no POST

    // finish splits the id at its first slash: list "L", task "T/U". The task part is encoded as
    // "T%2FU", and the body sets the status to completed.
    fake.answer("PATCH /v1.0/me/todo/lists/L/tasks/T/U", json::object());
    todo().finish("L/T/U", todoAccount, Patience::app());
    seen = fake.take();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].target, "/v1.0/me/todo/lists/L/tasks/T%2FU");
    EXPECT_EQ(json::parse(seen[0].body), json({{"status", "completed"}}));
    // Ids that lack a list or a task part are refused as invalid before any request is sent.
    for (const char* id : {"L", "L/", "/T"})
        EXPECT_EQ(outcome([&] { todo().finish(id, todoAccount, Patience::app()); }), "MCPProblem.invalid") << id;
    EXPECT_TRUE(fake.take().empty());
    // A 500 on the update leaves the outcome unsure rather than failed.
    fake.answer("PATCH /v1.0/me/todo/lists/L/tasks/T", json::object(), 500);
    EXPECT_EQ(outcome([&] { todo().finish("L/T", todoAccount, Patience::app()); }), "MCPProblem.unsure");
}

TEST_F(TaskApps, homesForwardDues) {
    fake.answer("POST /api/v1/tasks", {{"id", "t1"}, {"content", "x"}});
    fake.answer("POST /v1.0/me/todo/lists/L1/tasks", {{"id", "n1"}});
    const Proposal::Due due{at("2026-03-04T05:30:00Z"), true, "Asia/Seoul"};
    const TodoistTasks todoistHome(todoist(), true);
    const MicrosoftTasks todoHome(todo(), false);
    EXPECT_TRUE(todoistHome.hasHours());
    EXPECT_FALSE(todoHome.hasHours());
    EXPECT_TRUE(TodoistTasks(todoist(), false).hasHours() == false);
    todoistHome.make("x", due, std::nullopt, todoistAccount, seoul);
    todoistHome.make("x", std::nullopt, std::nullopt, todoistAccount, seoul);
    todoHome.make("x", due, std::string("L1"), todoAccount, seoul);
    const auto seen = fake.take();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(json::parse(seen[0].body)["due_datetime"], "2026-03-04T05:30:00Z");
    EXPECT_FALSE(json::parse(seen[1].body).contains("due_date"));
    EXPECT_EQ(json::parse(seen[2].body)["dueDateTime"]["dateTime"], "2026-03-04T00:00:00");
}

// ---- the task actions over a scripted home

class ScriptedTaskHome final : public TaskHome {
public:
    ScriptedTaskHome(std::string app, bool hours) : app_(std::move(app)), hours_(hours) {}
    std::string app() const override { return app_; }
    bool hasHours() const override { return hours_; }
    std::optional<AppItem> make(const std::string& title, const std::optional<Proposal::Due>&,
                                const std::optional<std::string>& list, const Account&, const platform::Calendar&,
                                std::stop_token) const override {
        // Logged as "make title|list", with an empty list part when none is given.
        asked.push_back("make " + title + "|" + list.value_or(""));
        if (fails) std::rethrow_exception(fails);
        return made;
    }
    void finish(const std::string& id, const Account&, std::stop_token) const override {
        asked.push_back("finish " + id);
        if (fails) std::rethrow_exception(fails);
    }
    std::optional<AppItem> made;
    std::exception_ptr fails;
    mutable std::vector<std::string> asked;

private:
    std::string app_;
    bool hours_;
};

AppItem task(const std::string& id, const std::string& title, std::optional<AppItem::Stage> stage = AppItem::Stage::waiting,
             const std::string& account = "todoist:td-1") {
    AppItem item;
    item.app = "todoist";
    item.account = account;
    item.kind = AppItem::Kind::task;
    item.id = id;
    item.title = title;
    item.stage = stage;
    return item;
}

struct TaskActions : ::testing::Test {
    TaskActions() {
        account = hub.add("todoist", "td-1");
        hub.hub->setSource("todoist", source);
        source->setChoices("td-1", {{"list", {{"p1", "Inbox", std::nullopt}, {"p2", "Groceries", std::nullopt}}}});
        context.now = at("2026-12-14T03:00:00Z");
        context.calendar = seoul;
    }
    // Wraps the text in an English draft for the same moment and calendar as the context. copied
    // is the pasted text, if any.
    std::optional<ActionAsk> reads(const ActionPerformer& performer, const std::string& text, bool sure = false,
                                   std::optional<std::string> copied = std::nullopt) {
        AskedDraft draft;
        draft.text = text;
        draft.language = "en";
        draft.isSure = sure;
        draft.copied = std::move(copied);
        draft.now = context.now;
        draft.calendar = seoul;
        return performer.reads(draft);
    }
    // Returns the text of either error kind, or "no error" when the call returns, so each refusal
    // is checked with one comparison.
    template <class Call>
    static std::string refusal(Call&& call) {
        try {
            call();
        } catch (const EngineError& error) {
            return error.text();
        } catch (const ActionError& error) {
            return error.message;
        }
        return "no error";
    }

    testing::Hub hub;
    Account account;
    std::shared_ptr<testing::ScriptedSource> source = std::make_shared<testing::ScriptedSource>("todoist");
    std::shared_ptr<ScriptedTaskHome> home = std::make_shared<ScriptedTaskHome>("todoist", true);
    TaskAction add{Orders{hub.hub, "todoist"}, home};
    TaskDoneAction done{Orders{hub.hub, "todoist"}, home};
    ActionContext context;
};

TEST_F(TaskActions, readingOrders) {
    // An added task can be taken back within 600 while it lasts; a ticked-off task cannot be taken
    // back.
    EXPECT_EQ(add.kind().id, "todoist.task");
    EXPECT_EQ(add.kind().undo, 600);
    EXPECT_EQ(done.kind().id, "todoist.done");
    EXPECT_EQ(done.kind().undo, std::nullopt);
    struct Case {
        std::string text;
        bool sure;
        std::optional<std::string> about;
    };
    // A question about tomorrow's tasks is no add order, even when sure, and neither is an
    // unrelated question. The Korean order that names the task keeps the day word in about.
    const std::vector<Case> cases{
        {"add buy milk to todoist", false, "buy milk"},
        {"todoist tomorrow tasks", true, std::nullopt},
        {"todoist 내일 할일 뭐", true, std::nullopt},
        {"todoist 내일 할 일로 장보기", true, "내일 장보기"},
        {"what's the weather", false, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto ask = reads(add, c.text, c.sure);
        EXPECT_EQ(ask ? std::optional(ask->about) : std::nullopt, c.about) << c.text;
    }
    // "this" with nothing copied is no order. With copied text, about is empty and the copied text
    // becomes the facts.
    EXPECT_FALSE(reads(add, "add this to todoist").has_value());
    const auto copied = reads(add, "add this to todoist", false, "Pay the invoice\nby Friday");
    ASSERT_TRUE(copied.has_value());
    EXPECT_EQ(copied->about, "");
    EXPECT_EQ(copied->facts, "Pay the invoice\nby Friday");

    const auto finish = reads(done, "mark buy milk done in todoist");
    ASSERT_TRUE(finish.has_value()) << "finish order";
    // A title alone, without the marking words and the app, is not a finish order.
    EXPECT_FALSE(reads(done, "buy milk").has_value());
}

TEST_F(TaskActions, proposingATask) {
    const auto asked = reads(add, "add buy milk tomorrow at 3pm to my groceries list in todoist");
    ASSERT_TRUE(asked.has_value());
    // The fields come in this order: title, due, container. "my groceries list" picks p2, and a
    // selected value is the account id and the list id joined by the 0x1F separator.
    const auto proposal = add.propose(*asked, context, {});
    std::vector<std::string> ids;
    for (const auto& f : proposal.fields) ids.push_back(f.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"title", "due", "container"}));
    // The list it goes to is where the task goes, not what it says.
    EXPECT_EQ(proposal.text("title"), "buy milk");
    ASSERT_TRUE(proposal.due().has_value());
    EXPECT_TRUE(proposal.due()->hasTime);
    EXPECT_EQ(proposal.choice("container")->selected, account.id() + "\x1F" + "p2");

    // A home without hours keeps the day alone.
    const auto dayHome = std::make_shared<ScriptedTaskHome>("todoist", false);
    TaskAction days(Orders{hub.hub, "todoist"}, dayHome);
    const auto dated = days.propose(*reads(days, "add buy milk tomorrow at 3pm to todoist"), context, {});
    EXPECT_FALSE(dated.due()->hasTime);
    EXPECT_EQ(dated.due()->date, *platform::CalendarMath(seoul).date(2026, 12, 15));
    EXPECT_EQ(dated.choice("container")->selected, account.id() + "\x1F" + "p1");

    EXPECT_EQ(refusal([&] { add.propose(*reads(add, "add water plants every day to todoist"), context, {}); }),
              TaskAction::repeatsLine);
    // A copied text gives the title from its first line, and "by Friday" gives no due.
    const auto copied =
        add.propose(*reads(add, "add this to todoist", false, "Pay the invoice\nby Friday"), context, {});
    EXPECT_TRUE(copied.fromCopied);
    EXPECT_EQ(copied.text("title"), "Pay the invoice");
    EXPECT_EQ(copied.due(), std::nullopt);
    // With no lists to choose from, proposing is refused.
    source->setChoices("td-1", {});
    EXPECT_EQ(refusal([&] { add.propose(*reads(add, "add buy milk to todoist"), context, {}); }), TaskAction::noListLine);
}

TEST_F(TaskActions, addingCheckingAndTickingBack) {
    auto proposal = add.propose(*reads(add, "add buy milk to todoist"), context, {});
    // perform makes the task in the chosen list, p1. The receipt token records the account and the
    // made task's id.
    home->made = task("t1", "buy milk");
    const auto receipt = add.perform(proposal, {});
    EXPECT_EQ(home->asked.back(), "make buy milk|p1");
    EXPECT_EQ(OrderToken::read(receipt.token), OrderToken(account.id(), "t1"));
    home->made.reset();
    // When the home returns no item, the result cannot be known, so perform refuses with
    // unknownLine.
    EXPECT_EQ(refusal([&] { add.perform(proposal, {}); }), TaskAction::unknownLine);

    // An open task of that title is the earlier attempt; a done one is not.
    source->answer("td-1", [](const AppQuery&, const Account&, std::stop_token) {
        return std::vector<AppItem>{task("t0", "buy milk", AppItem::Stage::done), task("t2", "buy milk")};
    });
    const auto earlier = add.alreadyDone(proposal, proposal.madeAt, {});
    ASSERT_TRUE(earlier.has_value());
    EXPECT_EQ(OrderToken::read(earlier->token)->id, "t2");
    // When the search fails, whether the task was made cannot be told.
    source->fails("td-1", ConnectionError(ConnectionError::unreachable));
    EXPECT_EQ(refusal([&] { add.alreadyDone(proposal, proposal.madeAt, {}); }), TaskAction::unknownLine);

    // undo ticks off the made task. When the task is gone, undo returns quietly, but a token that
    // cannot be read is refused.
    add.undo(receipt, {});
    EXPECT_EQ(home->asked.back(), "finish t1");
    home->fails = std::make_exception_ptr(MCPProblem(MCPProblem::gone));
    add.undo(receipt, {});  // gone already: nothing to tick off
    auto bad = receipt;
    bad.token = "nope";
    EXPECT_EQ(refusal([&] { add.undo(bad, {}); }), ActionError::notTakenBack);

    // A title of a space and a zero-width space counts as empty.
    proposal.setValue("title", Proposal::Text{" \u200B "});
    EXPECT_EQ(refusal([&] { add.perform(proposal, {}); }), "Give it a title.");
}

// Each account has an open "buy milk"; the done one in td-1 is not offered. Proposing throws
// Choosing with two items, and the pick is stored under the question id so that the next propose
// uses it.
TEST_F(TaskActions, tickingOffOneOfSeveral) {
    const auto second = hub.add("todoist", "td-2");
    source->answer("td-1", [](const AppQuery&, const Account&, std::stop_token) {
        return std::vector<AppItem>{task("a", "buy milk"), task("z", "buy milk old", AppItem::Stage::done)};
    });
    source->answer("td-2", [](const AppQuery&, const Account&, std::stop_token) {
        return std::vector<AppItem>{task("b", "buy milk", AppItem::Stage::waiting, "todoist:td-2")};
    });
    const auto ask = *reads(done, "mark buy milk done in todoist");
    try {
        done.propose(ask, context, {});
        FAIL() << "no choice";
    } catch (const Choosing& choosing) {
        EXPECT_EQ(choosing.question, "todoist.done");
        EXPECT_EQ(choosing.title, "Which one?");
        ASSERT_EQ(choosing.items.size(), 2u);
        context.picked[choosing.question] = choosing.items[1];
    }
    const auto proposal = done.propose(ask, context, {});
    const auto choice = proposal.choice("task");
    // The selected task is the second account's "b", written as account id, 0x1F, task id.
    EXPECT_EQ(choice->selected, second.id() + "\x1F" + "b");

    const auto receipt = done.perform(proposal, {});
    EXPECT_EQ(home->asked.back(), "finish b");
    EXPECT_EQ(receipt.title, "buy milk");
    EXPECT_EQ(refusal([&] { done.undo(receipt, {}); }), ActionError::notTakenBack);

    // Still open: not done yet; gone from the open tasks: done.
    EXPECT_EQ(done.alreadyDone(proposal, proposal.madeAt, {}), std::nullopt);
    source->answer("td-2", [](const AppQuery&, const Account&, std::stop_token) { return std::vector<AppItem>{}; });
    EXPECT_TRUE(done.alreadyDone(proposal, proposal.madeAt, {}).has_value());
    // Without a reader nothing can tell.
    hub.hub->setSource("todoist", nullptr);
    EXPECT_EQ(refusal([&] { done.alreadyDone(proposal, proposal.madeAt, {}); }), TaskDoneAction::unknownLine);

    // A proposal without fields has no task to finish, so perform refuses with goneLine and
    // alreadyDone gives nothing.
    Proposal broken = proposal;
    broken.fields.clear();
    EXPECT_EQ(refusal([&] { done.perform(broken, {}); }), TaskDoneAction::goneLine);
    EXPECT_EQ(done.alreadyDone(broken, broken.madeAt, {}), std::nullopt);
}

// Each order is confirmed through a fresh desk over one shared ledger. The repeated add finds t1
// already open and makes nothing. The late tick finds the task gone from the open ones and does
// not finish it again, so exactly one make and one finish reach the home.
TEST_F(TaskActions, theSameOrderTwiceAddsOrTicksOffOnce) {
    // Each order proposed anew and confirmed as a later keyboard host would.
    const testing::TempHome ledger;
    home->made = task("t1", "buy milk");
    testing::confirmedByANewDesk(add, add.propose(*reads(add, "add buy milk to todoist"), context, {}), ledger.path());
    source->answer("td-1", [](const AppQuery&, const Account&, std::stop_token) {
        return std::vector<AppItem>{task("t1", "buy milk")};
    });
    const auto again =
        testing::confirmedByANewDesk(add, add.propose(*reads(add, "add buy milk to todoist"), context, {}), ledger.path());
    EXPECT_EQ(OrderToken::read(again.token)->id, "t1");

    source->answer("td-1", [](const AppQuery&, const Account&, std::stop_token) {
        return std::vector<AppItem>{task("b", "call mom")};
    });
    const auto tick = *reads(done, "mark call mom done in todoist");
    testing::confirmedByANewDesk(done, done.propose(tick, context, {}), ledger.path());
    auto later = done.propose(tick, context, {});  // proposed before the tick shows
    source->answer("td-1", [](const AppQuery&, const Account&, std::stop_token) { return std::vector<AppItem>{}; });
    testing::confirmedByANewDesk(done, later, ledger.path());
    EXPECT_EQ(home->asked, (std::vector<std::string>{"make buy milk|p1", "finish b"}));
}

// Only a done task matches the title, so there is nothing to tick off.
TEST_F(TaskActions, nothingToTickOff) {
    source->answer("td-1", [](const AppQuery&, const Account&, std::stop_token) {
        return std::vector<AppItem>{task("z", "buy milk", AppItem::Stage::done)};
    });
    EXPECT_EQ(refusal([&] { done.propose(*reads(done, "mark buy milk done in todoist"), context, {}); }),
              TaskDoneAction::noTaskLine);
}

// ---- a run reaching Todoist through the hub's performers

TEST_F(TaskApps, aRunProposesATodoistTask) {
    fake.answer("GET /api/v1/projects", {{"results", json::array({{{"id", "2"}, {"name", "Work"}}, {{"id", "1"}, {"name", "Inbox"}}})}});
    Runner runner;
    runner.tools = ToolBox().withAccounts(hub);
    runner.request = planner::request(planner::builtIn("auto"), "add buy milk tomorrow to todoist", std::nullopt, {"en"});
    const auto proposed = testing::proposalOf(runner);
    ASSERT_TRUE(proposed.has_value());
    EXPECT_EQ(proposed->kind, "todoist.task");
    EXPECT_EQ(proposed->text("title"), "buy milk");
    const platform::CalendarMath math(runner.request.calendar);
    const auto tomorrow = math.adding(1, platform::CalendarMath::Unit::day, math.startOfDay(runner.request.now));
    ASSERT_TRUE(proposed->due().has_value());
    // The due is compared by its start of day, so only the day is checked here, not a time.
    EXPECT_EQ(math.startOfDay(proposed->due()->date), tomorrow);
    const auto list = proposed->choice("container");
    ASSERT_NE(list->option(), nullptr);
    EXPECT_EQ(list->option()->title, "Inbox");
}

}  // namespace
}  // namespace velmoran

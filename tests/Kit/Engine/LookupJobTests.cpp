// The answer to a look-up job: the calendar first when an event is asked
// about, then the connected apps one after another, or the user's own items.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform/Runtime/Cancelled.hpp"
#include "VelmoranKit/Engine/AppAsks.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Engine/Job.hpp"
#include "VelmoranKit/Engine/Retrieval.hpp"
#include "VelmoranKit/Engine/Runner.hpp"
#include "VelmoranKit/Find/Choosing.hpp"
#include "tests/Kit/Engine/DeviceDataFixture.hpp"

namespace {

using namespace velmoran;
using namespace velmoran::testing;
using platform::Date;
using Lines = std::vector<std::string>;
using Kind = FoundItem::Form::Kind;
using Want = FindAsk::Want;

// The fixed moment every runner here sees, on the wall clock in Seoul.
const Date now = wall(seoul, 2026, 3, 11, 10);

// Builds an uncertain item whose id is its title, from "notion" unless another app is given.
FoundItem item(std::string title, std::string app = "notion", std::optional<std::string> link = std::nullopt,
               std::optional<std::string> state = std::nullopt, std::vector<FoundItem::Form> forms = {}) {
    FoundItem out;
    out.id = title;
    out.app = std::move(app);
    out.title = std::move(title);
    out.link = std::move(link);
    out.state = std::move(state);
    out.forms = std::move(forms);
    return out;
}

FoundItem sure(FoundItem item) {
    item.isCertain = true;
    return item;
}

// Steps as "id state title", found items as "found <title> <first form>".
class Trace {
public:
    // Every event becomes a line, and kinds not handled here become "other" so an unexpected event
    // breaks the expected lists.
    Runner::Emit sink() {
        return [this](const RunEvent& e) {
            if (const auto* s = e.as<RunEvent::Step>()) {
                lines.push_back(s->step.id + " " + std::string(rawValue(s->step.state)) + " " + s->step.title);
            } else if (const auto* f = e.as<RunEvent::Found>()) {
                lines.push_back("found " + f->item.title + " " +
                                (f->item.forms.empty() ? std::string("-") : f->item.forms.front().text));
            } else {
                lines.push_back("other");
            }
        };
    }
    Lines lines;
};

// Sources are kept in the order added, which is the order the runner's finders get them; a set
// calendar serves both as calendar and as event source.
struct Desk {
    std::vector<std::shared_ptr<ScriptedFindSource>> sources;
    std::shared_ptr<MemoryCalendar> calendar;

    std::shared_ptr<ScriptedFindSource> add(const std::string& app) {
        sources.push_back(std::make_shared<ScriptedFindSource>(app));
        return sources.back();
    }
    Runner runner() const {
        ToolBox tools;
        for (const auto& s : sources) tools.finders.push_back(s);
        if (calendar) {
            tools.calendar = calendar;
            tools.events = calendar;
        }
        return runnerAt(seoul, now, tools);
    }
};

Lookup job(std::string words, std::vector<std::string> apps, Want want = Want::item) {
    Lookup l;
    l.words = std::move(words);
    l.apps = std::move(apps);
    l.want = want;
    return l;
}

// Returns the text of an EngineError thrown by run, or "(no refusal)"; any other exception goes on
// to the caller.
std::string refusal(const std::function<void()>& run) {
    try {
        run();
    } catch (const EngineError& e) {
        return e.text();
    }
    return "(no refusal)";
}

// Step lines of one source's search: the app id is the step id, then state and title.
std::string looking(const ScriptedFindSource& s) { return s.app() + " working " + "Looking in " + s.name(); }
std::string looked(const ScriptedFindSource& s) { return s.app() + " done " + "Looked in " + s.name(); }

TEST(LookupJob, aCertainItemOfOneAppEndsTheSearch) {
    Desk setup;
    auto notion = setup.add("notion");
    auto drive = setup.add("google-drive");
    // The notion source gives a plain item and a certain one; the certain one ends the lookup and,
    // with a link wanted, its link is the answer.
    notion->answer("roadmap", {item("Roadmap draft"), sure(item("Roadmap 2026", "notion", "https://n.example/r"))});
    drive->answer("roadmap", {item("Roadmap sheet", "google-drive")});
    Trace trace;
    const auto runner = setup.runner();
    EXPECT_EQ(runner.lookup(job("roadmap", {"notion", "google-drive"}, Want::link), {trace.sink(), {}}),
              "https://n.example/r");
    // Only notion's steps and the one found item appear; google-drive is never started.
    EXPECT_EQ(trace.lines, (Lines{looking(*notion), looked(*notion), "found Roadmap 2026 https://n.example/r"}));
    EXPECT_TRUE(drive->asked().empty());
    // Plain English words set the ask's language to "en", and the draft is the words themselves.
    EXPECT_EQ(notion->asked().front().language, "en");
    EXPECT_EQ(notion->asked().front().draft, "roadmap");
}

TEST(LookupJob, twoCertainItemsJoinTheListAndTheBestTitleWins) {
    Desk setup;
    auto notion = setup.add("notion");
    auto drive = setup.add("google-drive");
    // Two certain items do not end the search, so google-drive is asked too; its title holds both
    // asked words and wins, and with no link its title is the answer.
    notion->answer("budget review", {sure(item("Budget plan")), sure(item("Team review"))});
    drive->answer("budget review", {item("Budget review Q3", "google-drive")});
    Trace trace;
    EXPECT_EQ(setup.runner().lookup(job("budget review", {"notion", "google-drive"}), {trace.sink(), {}}),
              "Budget review Q3");
    EXPECT_EQ(trace.lines.back(), "found Budget review Q3 Budget review Q3");
}

TEST(LookupJob, withoutABestItemTheUserChoosesAmongTheFirstEight) {
    Desk setup;
    auto notion = setup.add("notion");
    auto drive = setup.add("google-drive");
    std::vector<FoundItem> many;
    // Six uncertain notes and three sheets, nine in all, none better than the rest.
    for (int i = 0; i < 6; ++i) many.push_back(item("Note " + std::to_string(i)));
    notion->answer("plan", many);
    drive->answer("plan", {item("Sheet A", "google-drive"), item("Sheet B", "google-drive"),
                           item("Sheet C", "google-drive")});
    try {
        setup.runner().lookup(job("plan", {"notion", "google-drive"}), {Trace().sink(), {}});
        FAIL() << "no choice";
    } catch (const Choosing& choosing) {
        EXPECT_EQ(choosing.question, "lookup");
        EXPECT_EQ(choosing.title, "Is it one of these?");
        // The choice offers the first eight in search order, six notes then two sheets; the third
        // sheet is dropped.
        ASSERT_EQ(choosing.items.size(), 8u);
        EXPECT_EQ(choosing.items[0].title, "Note 0");
        EXPECT_EQ(choosing.items[6].title, "Sheet A");
        EXPECT_EQ(choosing.items[7].title, "Sheet B");
        EXPECT_FALSE(choosing.elsewhere);
    }
}

TEST(LookupJob, aPickedItemIsShownWithoutSearching) {
    Desk setup;
    auto notion = setup.add("notion");
    auto runner = setup.runner();
    // An item already picked for the "lookup" question is the answer; no source is asked and only
    // its found line is emitted.
    runner.request.picked["lookup"] = item("Chosen", "notion", "https://n.example/c");
    Trace trace;
    EXPECT_EQ(runner.lookup(job("plan", {"notion"}, Want::link), {trace.sink(), {}}), "https://n.example/c");
    EXPECT_EQ(trace.lines, (Lines{"found Chosen https://n.example/c"}));
    EXPECT_TRUE(notion->asked().empty());
}

TEST(LookupJob, onlyTheFirstReadySourceOfAnAppIsSearched) {
    Desk setup;
    auto asleep = setup.add("notion");
    // A source that is not ready is passed over; the first ready notion source is searched and the
    // one after it is not.
    asleep->setReady(false);
    auto first = setup.add("notion");
    auto second = setup.add("notion");
    first->answer("roadmap", {item("Roadmap")});
    second->answer("roadmap", {item("Other roadmap")});
    EXPECT_EQ(setup.runner().lookup(job("roadmap", {"notion"}), {Trace().sink(), {}}), "Roadmap");
    EXPECT_TRUE(asleep->asked().empty());
    EXPECT_TRUE(second->asked().empty());
}

TEST(LookupJob, nothingFoundOrNothingSearchedIsRefused) {
    Desk setup;
    auto notion = setup.add("notion");
    auto slack = setup.add("slack");
    slack->setReady(false);
    auto runner = setup.runner();
    // Notion is skipped by the request, slack is not ready and jira has no source, so nothing is
    // searched at all.
    runner.request.skippedApps = {"notion"};
    EXPECT_EQ(refusal([&] { runner.lookup(job("x", {"notion", "slack", "jira"}), {Trace().sink(), {}}); }),
              "Nothing like that was found.");
    EXPECT_TRUE(notion->asked().empty());
    // Found, but with nothing of the kind wanted.
    notion->answer("y", {item("Only a title")});
    // The item has no state, so a state-wanting lookup finds nothing of the kind and is refused
    // the same way.
    EXPECT_EQ(refusal([&] { setup.runner().lookup(job("y", {"notion"}, Want::state), {Trace().sink(), {}}); }),
              "Nothing like that was found.");
}

TEST(LookupJob, aFailingAppCountsAsFindingNothingButCancellingStops) {
    Desk setup;
    auto notion = setup.add("notion");
    auto drive = setup.add("google-drive");
    notion->fail("memo", std::make_exception_ptr(std::runtime_error("server down")));
    drive->answer("memo", {item("Memo", "google-drive")});
    Trace trace;
    EXPECT_EQ(setup.runner().lookup(job("memo", {"notion", "google-drive"}), {trace.sink(), {}}), "Memo");
    // The failing source still ends its step as done, and google-drive's item is the answer.
    EXPECT_EQ(trace.lines[1], looked(*notion));
    notion->fail("memo", std::make_exception_ptr(platform::Cancelled()));
    // A cancellation from a source is not counted as finding nothing; it ends the lookup.
    EXPECT_THROW(setup.runner().lookup(job("memo", {"notion", "google-drive"}), {Trace().sink(), {}}),
                 platform::Cancelled);
}

TEST(LookupJob, formsFollowWhatIsWanted) {
    Desk setup;
    auto jira = setup.add("jira");
    jira->answer("login bug", {item("Login bug", "jira", std::nullopt, std::nullopt,
                                    {{Kind::title, "Login bug"}, {Kind::state, "In progress"}, {Kind::link, "L"}})});
    Trace trace;
    // The item's own forms decide: a wanted state gives the state form, a wanted item the title
    // form.
    EXPECT_EQ(setup.runner().lookup(job("login bug", {"jira"}, Want::state), {trace.sink(), {}}), "In progress");
    EXPECT_EQ(setup.runner().lookup(job("login bug", {"jira"}, Want::item), {trace.sink(), {}}), "Login bug");
    // Without forms of its own, an item offers its link, then its title.
    auto notion = setup.add("notion");
    notion->answer("page", {item("Page", "notion", "https://n.example/p")});
    EXPECT_EQ(setup.runner().lookup(job("page", {"notion"}), {trace.sink(), {}}), "https://n.example/p");
    EXPECT_EQ(setup.runner().lookup(job("page", {"notion"}, Want::title), {trace.sink(), {}}), "Page");
}

TEST(LookupJob, koreanWordsSearchInKorean) {
    Desk setup;
    auto notion = setup.add("notion");
    notion->answer("회의록", {item("회의록")});
    EXPECT_EQ(setup.runner().lookup(job("회의록", {"notion"}), {Trace().sink(), {}}), "회의록");
    // Korean words set the ask's language to "ko".
    EXPECT_EQ(notion->asked().front().language, "ko");
}

// ---- the calendar first

Lookup eventJob(std::string words, std::vector<std::string> apps) {
    // An event lookup wanting a link, so the calendar is asked before any app.
    Lookup l = job(std::move(words), std::move(apps), Want::link);
    l.event = JobEventAsk::link;
    return l;
}

TEST(LookupJob, aCalendarAnswerWinsOverTheApps) {
    Desk setup;
    // The only event falls on the day after now and carries a meeting link.
    setup.calendar = std::make_shared<MemoryCalendar>(std::vector<CalendarEvent>{
        event("Design review", wall(seoul, 2026, 3, 12, 10), wall(seoul, 2026, 3, 12, 11), "", "https://meet.example/dr")});
    auto notion = setup.add("notion");
    notion->answer("link for the design review", {item("Design review notes", "notion", "https://n.example/d")});
    Trace trace;
    EXPECT_EQ(setup.runner().lookup(eventJob("link for the design review", {"notion"}), {trace.sink(), {}}),
              "https://meet.example/dr");
    // The calendar's link answers, so notion is never asked.
    EXPECT_TRUE(notion->asked().empty());
}

TEST(LookupJob, aRefusingCalendarOrNoCalendarLeadsToTheApps) {
    Desk setup;
    // The lunch event has no link, so the calendar gives no answer and the apps are searched.
    setup.calendar = std::make_shared<MemoryCalendar>(std::vector<CalendarEvent>{
        event("Lunch", wall(seoul, 2026, 3, 12, 12), wall(seoul, 2026, 3, 12, 13))});
    auto notion = setup.add("notion");
    // The app is searched with the request's content words.
    notion->answer(Retrieval::words("link for lunch"), {item("Lunch menu", "notion", "https://n.example/l")});
    EXPECT_EQ(setup.runner().lookup(eventJob("link for lunch", {"notion"}), {Trace().sink(), {}}), "https://n.example/l");

    auto skipped = setup.runner();
    // With the calendar skipped by the request, the first step is notion's own search.
    skipped.request.skippedApps = {"calendar"};
    Trace trace;
    EXPECT_EQ(skipped.lookup(eventJob("link for lunch", {"notion"}), {trace.sink(), {}}), "https://n.example/l");
    EXPECT_EQ(trace.lines.front(), looking(*notion));

    // No calendar at all also leads straight to the apps.
    setup.calendar = nullptr;
    EXPECT_EQ(setup.runner().lookup(eventJob("link for lunch", {"notion"}), {Trace().sink(), {}}),
              "https://n.example/l");
}

TEST(LookupJob, aFailingCalendarEndsTheLookup) {
    Desk setup;
    setup.calendar = std::make_shared<MemoryCalendar>();
    setup.calendar->fail(std::make_exception_ptr(std::runtime_error("store broke")));
    auto notion = setup.add("notion");
    // Unlike an app's failure, the calendar's error leaves the lookup before any app is asked.
    EXPECT_THROW(setup.runner().lookup(eventJob("link for lunch", {"notion"}), {Trace().sink(), {}}), std::runtime_error);
    EXPECT_TRUE(notion->asked().empty());
}

// ---- the user's own items

Lookup mine(std::vector<std::string> apps, std::optional<std::string> days = std::nullopt) {
    // An own-items lookup for the agenda; these words are not searched, and the asked words stay
    // empty.
    Lookup l = job("ignored words", std::move(apps));
    l.mine = true;
    l.days = std::move(days);
    l.event = JobEventAsk::agenda;
    return l;
}

TEST(LookupJob, ownItemsAreListedPerAppWithStateAndDate) {
    Desk setup;
    setup.calendar = std::make_shared<MemoryCalendar>();
    auto github = setup.add("github");
    auto jira = setup.add("jira");
    std::vector<FoundItem> eleven;
    for (int i = 0; i < 11; ++i) eleven.push_back(item("Issue " + std::to_string(i), "github"));
    // The first three issues cover a state alone, an empty state with a date form, and both
    // together.
    eleven[0].state = "open";
    eleven[1].state = "";
    eleven[1].forms = {{Kind::date, "Mar 12"}};
    eleven[2].state = "review";
    eleven[2].forms = {{Kind::date, "Mar 13"}};
    github->answer("", eleven);
    jira->answer("", {item("Login bug", "jira")});
    auto runner = setup.runner();
    // Set to show that a picked item is not used when listing the user's own items.
    runner.request.picked["lookup"] = item("Never shown");
    Trace trace;
    const auto text = runner.lookup(mine({"github", "jira"}, "이번 주"), {trace.sink(), {}});
    // Each item is one line: its title, then in brackets its non-empty state and its date form
    // joined by ", ". The eleven github issues stop at eight, and jira's item follows.
    EXPECT_EQ(text, "- Issue 0 (open)\n- Issue 1 (Mar 12)\n- Issue 2 (review, Mar 13)\n- Issue 3\n- Issue 4\n"
                    "- Issue 5\n- Issue 6\n- Issue 7\n- Login bug");
    // The English draft names the app, while the Korean draft for jira starts with the days
    // phrase.
    EXPECT_EQ(github->asked().front().draft, "my github issues");
    // The app's name is the last of its table names, or its id when it has no row.
    const std::string jiraName = AppAsks::names("jira") ? AppAsks::names("jira")->names.back() : "jira";
    EXPECT_EQ(jira->asked().front().draft, "이번 주까지 " + jiraName + " 내 이슈 뭐 남았지");
    EXPECT_EQ(jira->asked().front().language, "ko");
    EXPECT_EQ(jira->asked().front().words, "");
    // After each app's steps, a closing work step ends as done.
    EXPECT_EQ(trace.lines, (Lines{looking(*github), looked(*github), looking(*jira), looked(*jira),
                                  "work done Worked it out"}));
}

TEST(LookupJob, ownItemsOfOtherAppsAndTheirFailures) {
    Desk setup;
    auto notion = setup.add("notion");
    notion->answer("", {});
    // An empty answer from the only app is refused like a search that finds nothing.
    EXPECT_EQ(refusal([&] { setup.runner().lookup(mine({"notion"}), {Trace().sink(), {}}); }),
              "Nothing like that was found.");
    const std::string name = AppAsks::names("notion") ? AppAsks::names("notion")->names.back() : "notion";
    EXPECT_EQ(notion->asked().front().draft, name + " 할 일 뭐 있지");
    // Unlike a search across apps, a failing own-items listing throws its error to the caller.
    notion->fail("", std::make_exception_ptr(std::runtime_error("no access")));
    EXPECT_THROW(setup.runner().lookup(mine({"notion"}, "내일"), {Trace().sink(), {}}), std::runtime_error);
    // The days phrase leads notion's draft, here without the ending the jira draft had.
    EXPECT_EQ(notion->asked().back().draft, "내일 " + name + " 할 일 뭐 있지");
}

}  // namespace

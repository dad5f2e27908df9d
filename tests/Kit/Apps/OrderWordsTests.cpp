// What the creating performers post for an order: the title of an issue or
// the content of a task holds the user's words only. The order's verb, what
// it makes ("a bug", "a task"), the app, the place the item goes and the
// words that gave its due never reach the service.
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Foundation/CalendarMath.hpp"
#include "VelmoranKit/Apps/AppFinder.hpp"
#include "VelmoranKit/Apps/ConnectionsFind.hpp"
#include "VelmoranKit/Apps/IssueAction.hpp"
#include "VelmoranKit/Apps/TaskAction.hpp"
#include "tests/Kit/Apps/HubFixture.hpp"

namespace velmoran {
namespace {

const platform::Calendar seoul{"gregorian", "Asia/Seoul", "en_US_POSIX"};

AppItem made(const std::string& app, const std::string& title) {
    AppItem item;
    item.app = app;
    item.id = "made-1";
    item.title = title;
    return item;
}

// A tracker that keeps the titles it is asked to make.
class PostedIssues final : public IssueHome {
public:
    PostedIssues(std::string app, std::string container, bool due)
        : IssueHome(std::move(container), due, due), app_(std::move(app)) {}
    std::string app() const override { return app_; }
    std::optional<AppItem> make(const std::string& title, const std::string&, const std::string&,
                                std::optional<platform::Date>, bool, const Account&, const platform::Calendar&,
                                std::stop_token) const override {
        posted.push_back(title);
        return velmoran::made(app_, title);
    }
    std::optional<AppItem> made(const std::string&, const std::string&, platform::Date, const Account&,
                                const platform::Calendar&, std::stop_token) const override {
        return std::nullopt;
    }
    void takeBack(const std::string&, const Account&, std::stop_token) const override {}
    std::vector<AccountChoice> states(const AppItem&, const Account&, std::stop_token) const override { return {}; }
    void put(const std::string&, const AccountChoice&, const Account&, const platform::Calendar&,
             std::stop_token) const override {}
    void comment(const std::string&, const std::string&, const Account&, std::stop_token) const override {}

    mutable std::vector<std::string> posted;

private:
    std::string app_;
};

// A task app that keeps the contents and dues it is asked to add.
class PostedTasks final : public TaskHome {
public:
    PostedTasks(std::string app, bool hours) : app_(std::move(app)), hours_(hours) {}
    std::string app() const override { return app_; }
    bool hasHours() const override { return hours_; }
    std::optional<AppItem> make(const std::string& title, const std::optional<Proposal::Due>& due,
                                const std::optional<std::string>&, const Account&, const platform::Calendar&,
                                std::stop_token) const override {
        posted.push_back(title);
        dues.push_back(due);
        return velmoran::made(app_, title);
    }
    void finish(const std::string&, const Account&, std::stop_token) const override {}

    mutable std::vector<std::string> posted;
    mutable std::vector<std::optional<Proposal::Due>> dues;

private:
    std::string app_;
    bool hours_;
};

// Local day and time of a due in Seoul: "2026-12-16 09:00", or the day alone.
std::string shown(const std::optional<Proposal::Due>& due) {
    if (!due) return "";
    const auto c = platform::CalendarMath(seoul).components(due->date);
    char text[32];
    if (due->hasTime) std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", c.year, c.month, c.day, c.hour, c.minute);
    else std::snprintf(text, sizeof text, "%04d-%02d-%02d", c.year, c.month, c.day);
    return text;
}

struct OrderCase {
    std::string app;
    std::string order;
    std::optional<std::string> posted;  // none: not an order to make one
    std::string due = "";               // in Seoul, as the form holds it
    std::string place = "";             // the container it goes into, when it matters
};

// One account of each issue tracker and task app, each with its places.
struct OrderWords : ::testing::Test {
    OrderWords() {
        place("github", "repository", {{"r1", "acme/web"}, {"r2", "acme/app"}});
        place("linear", "team", {{"t1", "Engine"}});
        place("jira", "project", {{"p1", "Checkout"}});
        place("todoist", "list", {{"l1", "Inbox"}, {"l2", "Groceries"}});
        place("google-tasks", "list", {{"g1", "My Tasks"}});
        place("microsoft-todo", "list", {{"m1", "Tasks"}});
        context.now = *platform::iso8601::parse("2026-12-15T00:00:00Z", false);  // Tuesday, 09:00 in Seoul
        context.calendar = seoul;
        context.title = [](const std::string& text, const std::string&, std::stop_token) { return "(titled) " + text; };
    }
    // The places of an app's one account, in place of those it had.
    void place(const std::string& app, const std::string& kind, std::vector<std::pair<std::string, std::string>> places) {
        auto& source = sources[app];
        if (!source) {
            hub.add(app, app + "-1");
            source = std::make_shared<testing::ScriptedSource>(app);
            hub.hub->setSource(app, source);
        }
        std::vector<AccountChoice> listed;
        for (auto& [id, name] : places) listed.push_back({id, name, std::nullopt});
        source->setChoices(app + "-1", {{kind, listed}});
    }
    AskedDraft draft(const std::string& text, bool sure) const {
        AskedDraft out;
        out.text = text;
        out.language = "en";
        out.now = context.now;
        out.calendar = seoul;
        out.isSure = sure;
        return out;
    }

    testing::Hub hub;
    std::map<std::string, std::shared_ptr<testing::ScriptedSource>> sources;
    ActionContext context;
    std::map<std::string, std::shared_ptr<PostedIssues>> issues{
        {"github", std::make_shared<PostedIssues>("github", "repository", false)},
        {"linear", std::make_shared<PostedIssues>("linear", "team", true)},
        {"jira", std::make_shared<PostedIssues>("jira", "project", false)}};
    std::map<std::string, std::shared_ptr<PostedTasks>> tasks{
        {"todoist", std::make_shared<PostedTasks>("todoist", true)},
        {"google-tasks", std::make_shared<PostedTasks>("google-tasks", false)},
        {"microsoft-todo", std::make_shared<PostedTasks>("microsoft-todo", false)}};

    // Each order is read as a typed order (the planner not sure it is one)
    // and as a routed one (sure): a sure reading must take it, and whichever
    // reading takes it posts the same words. A look-up is no order on either
    // reading.
    void plays(const std::vector<OrderCase>& cases) {
        for (const auto& c : cases) {
            for (const bool sure : {false, true}) {
                const std::string name = c.order + (sure ? " (sure)" : " (typed)");
                std::shared_ptr<ActionPerformer> performer;
                std::vector<std::string>* posted = nullptr;
                if (const auto home = issues.find(c.app); home != issues.end()) {
                    performer = std::make_shared<IssueAction>(Orders{hub.hub, c.app}, home->second);
                    posted = &home->second->posted;
                } else {
                    performer = std::make_shared<TaskAction>(Orders{hub.hub, c.app}, tasks.at(c.app));
                    posted = &tasks.at(c.app)->posted;
                }
                const auto ask = performer->reads(draft(c.order, sure));
                if (!c.posted) {
                    EXPECT_FALSE(ask.has_value()) << name << " read as " << (ask ? ask->about : "");
                    continue;
                }
                if (!ask) {
                    EXPECT_FALSE(sure) << name << " is not read";
                    continue;
                }
                const Proposal form = performer->propose(*ask, context, {});
                EXPECT_EQ(shown(form.due()), c.due) << name;
                if (!c.place.empty()) {
                    const auto choice = form.choice(Proposal::Field::container);
                    ASSERT_TRUE(choice.has_value()) << name;
                    EXPECT_EQ(Orders::parts(choice->selected).value_or(std::pair<std::string, std::string>()).second, c.place)
                        << name;
                }
                performer->perform(form, {});
                ASSERT_FALSE(posted->empty()) << name;
                EXPECT_EQ(posted->back(), *c.posted) << name;
                if (const auto home = tasks.find(c.app); home != tasks.end()) {
                    EXPECT_EQ(shown(home->second->dues.back()), c.due) << name << " (posted)";
                }
            }
        }
    }
};

TEST_F(OrderWords, TitlesAndContentsHoldOnlyTheUsersWords) {
    plays({
        // GitHub: after "titled", "called" or "named" comes the title.
        {"github", "file a bug in acme/app on github titled Crash when saving drafts", "Crash when saving drafts", "", "r2"},
        {"github", "create a github issue called Login fails on Safari", "Login fails on Safari"},
        {"github", "can you file a bug on github titled Crash when saving drafts", "Crash when saving drafts"},
        {"github", "file an issue on github named Export button is missing", "Export button is missing"},
        {"github", "open an issue named Push to acme/web fails on github", "Push to acme/web fails", "", "r1"},
        {"github", "create a github issue in acme/app: Fix login on Safari", "Fix login on Safari", "", "r2"},
        // GitHub keeps no due: a day in the title is the user's word.
        {"github", "file a github issue titled Release notes for friday", "Release notes for friday"},
        // After the app's colon: a plain title is made, a look-up only looks.
        {"github", "github: Login fails on Safari", "Login fails on Safari"},
        {"github", "github: 로그인 버튼이 안 눌림", "로그인 버튼이 안 눌림"},
        {"github", "github: ログインできない", "ログインできない"},
        {"github", "github: find the login bug", std::nullopt},
        {"github", "github: 로그인 이슈 찾아줘", std::nullopt},
        {"github", "github: ログインを探して", std::nullopt},
        {"github", "깃허브에 로그인 버그 이슈 추가해 줘", "로그인 버그"},
        // Linear keeps a due: its words leave the title.
        {"linear", "create a linear issue called Fix checkout by friday", "Fix checkout", "2026-12-18"},
        {"linear", "file a bug in linear titled Crash when saving drafts", "Crash when saving drafts"},
        {"linear", "add fix the login page to linear for tomorrow", "fix the login page", "2026-12-16"},
        {"linear", "linear: find the checkout bug", std::nullopt},
        {"jira", "create a jira ticket titled Checkout page is blank", "Checkout page is blank"},
        {"jira", "jira: Checkout page is blank", "Checkout page is blank"},
        // Tasks: the app, the verb and the due's words leave the content.
        {"todoist", "put call the dentist on my todoist for tomorrow at 9 a.m.", "call the dentist", "2026-12-16 09:00"},
        {"todoist", "add call mom to my todoist tomorrow at 6pm", "call mom", "2026-12-16 18:00"},
        {"todoist", "add a task called pay rent to todoist for friday", "pay rent", "2026-12-18"},
        {"todoist", "add a task to todoist called buy milk", "buy milk"},
        {"todoist", "add call the guy called Bob to todoist", "call the guy called Bob"},
        {"todoist", "todoist: water the plants tomorrow at 10:30", "water the plants", "2026-12-16 10:30"},
        {"todoist", "add buy milk tomorrow to my groceries list in todoist", "buy milk", "2026-12-16", "l2"},
        {"todoist", "투두이스트에 내일 오전 9시 치과 전화 추가해 줘", "치과 전화", "2026-12-16 09:00"},
        {"todoist", "find the dentist task in todoist", std::nullopt},
        // Apps that keep the day alone.
        {"google-tasks", "put call the dentist on my google tasks for tomorrow at 9 a.m.", "call the dentist", "2026-12-16"},
        {"microsoft-todo", "add renew the passport to microsoft to do on friday", "renew the passport", "2026-12-18"},
    });
}

// Places named with plain words: only words that name the place as a place
// leave the title or content ("my" before the name, "list", "project", "team"
// or "repo" after it, or the name and a colon ahead); "to work" and "to
// school" are the user's words whichever list or project is chosen.
TEST_F(OrderWords, PlainWordsThatNameAPlaceStayUnlessTheyNameItAsAPlace) {
    place("github", "repository", {{"r1", "acme/web"}, {"r2", "acme/app"}});
    place("linear", "team", {{"t1", "Engine"}, {"t2", "Mobile"}});
    place("jira", "project", {{"p1", "Checkout"}, {"p2", "Work"}});
    place("todoist", "list", {{"l1", "Inbox"}, {"l2", "Groceries"}, {"l3", "Work"}, {"l4", "School"}});
    place("google-tasks", "list", {{"g1", "My Tasks"}, {"g2", "Work"}});
    place("microsoft-todo", "list", {{"m1", "Tasks"}, {"m2", "School"}});
    plays({
        {"todoist", "add bike to work tomorrow to my todoist", "bike to work", "2026-12-16", "l3"},
        {"todoist", "add drive the kids to school to todoist", "drive the kids to school", "", "l4"},
        {"todoist", "add drive the kids to the school to todoist", "drive the kids to the school", "", "l4"},
        {"todoist", "add buy milk to my groceries list in todoist", "buy milk", "", "l2"},
        {"todoist", "add buy eggs to my Groceries in todoist", "buy eggs", "", "l2"},
        {"todoist", "add finish the report in the Work project to todoist", "finish the report", "", "l3"},
        {"todoist", "todoist: Groceries: buy bread", "buy bread", "", "l2"},
        {"google-tasks", "add bike to work to google tasks", "bike to work", "", "g2"},
        {"google-tasks", "add call mom to my tasks in google tasks", "call mom", "", "g1"},
        {"microsoft-todo", "add drive the kids to school to microsoft to do", "drive the kids to school", "", "m2"},
        {"microsoft-todo", "add return the books to my School list in microsoft to do", "return the books", "", "m2"},
        // A repository's name is no sentence's words: it leaves however it is named.
        {"github", "create a github issue: Fix login in acme/app", "Fix login", "", "r2"},
        {"github", "create a github issue: Fix login in the acme/app repo", "Fix login", "", "r2"},
        {"linear", "create a linear issue: Fix the crash on mobile", "Fix the crash on mobile", "", "t2"},
        {"linear", "create a linear issue: Fix the crash in the Mobile team", "Fix the crash", "", "t2"},
        {"jira", "jira: Page is blank on checkout", "Page is blank on checkout", "", "p1"},
        {"jira", "jira: Page is blank in the Checkout project", "Page is blank", "", "p1"},
        {"jira", "jira: Work: Page is blank", "Page is blank", "", "p2"},
    });
}

// What the issue action leaves as a look-up, GitHub's finder searches: the
// words after the app's colon, without the colon or the request to find.
TEST_F(OrderWords, ALookUpAfterTheAppsColonSearches) {
    const AppFinder finder("github", hub.hub, std::make_shared<ConnectionsFind>(hub.hub));
    struct Case {
        std::string text;
        std::optional<std::string> words;
    };
    const Case cases[] = {
        {"github: find the login bug", "login bug"},
        {"GitHub: search for the login bug", "login bug"},
        {"github: 로그인 이슈 찾아줘", "로그인 이슈"},
        {"github: ログインを探して", "ログイン"},
        {"github: Login fails on Safari", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto ask = finder.reads(draft(c.text, false));
        EXPECT_EQ(ask ? std::optional(ask->words) : std::nullopt, c.words) << c.text;
    }
}

}  // namespace
}  // namespace velmoran

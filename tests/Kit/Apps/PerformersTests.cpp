// The hub's performers: which kinds each configuration of apps and readers
// gives, in order, and a desk that finds them.
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "VelmoranKit/Doing/ActionDesk.hpp"
#include "VelmoranKit/Doing/ActionLedger.hpp"
#include "tests/Kit/Apps/HubFixture.hpp"
#include "tests/support/TempHome.hpp"

namespace velmoran {
namespace {

std::vector<std::string> kinds(Connections& hub) {
    std::vector<std::string> out;
    for (const auto& performer : hub.performers()) out.push_back(performer->kind().id);
    return out;
}

std::vector<std::string> without(std::vector<std::string> all, const std::set<std::string>& apps) {
    std::erase_if(all, [&](const std::string& kind) { return apps.contains(kind.substr(0, kind.find('.'))); });
    return all;
}

const std::vector<std::string> everyKind{
    "linear.issue", "linear.state", "linear.due",     "linear.mine",  "linear.comment", "jira.issue",
    "jira.state",   "jira.due",     "jira.comment",   "github.issue", "github.state",   "github.comment",
    "notion.append", "notion.page", "todoist.task", "todoist.done", "google-tasks.task", "google-tasks.done", "microsoft-todo.task",
    "microsoft-todo.done", "gmail.draft",  "outlook-mail.draft"};

TEST(Performers, listedInOrderForTheAppsAndReadersAtHand) {
    struct Case {
        std::string name;
        std::map<std::string, std::string> change;  // keys of the configuration; "" removes
        std::map<std::string, bool> replaced;       // app: a reader of another kind (true) or none (false)
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases{
        {"every app", {}, {}, everyKind},
        {"google writes on", {{"VLGoogleWrites", "YES"}}, {}, everyKind},
        {"linear's reader of another kind", {}, {{"linear", true}}, without(everyKind, {"linear"})},
        {"jira without a reader", {}, {{"jira", false}}, without(everyKind, {"jira"})},
        {"no connectors, no gmail", {{"VLConnectors", ""}, {"VLGoogleGmail", ""}}, {},
         without(everyKind, {"linear", "jira", "notion", "todoist", "gmail"})},
        {"no github or microsoft", {{"VLGitHubClientID", ""}, {"VLMicrosoftClientID", ""}}, {},
         without(everyKind, {"github", "outlook-mail", "microsoft-todo"})},
    };
    for (const auto& c : cases) {
        auto info = testing::everyService();
        for (const auto& [key, value] : c.change) {
            if (value.empty()) info.erase(key);
            else info[key] = value;
        }
        testing::Hub hub(info);
        for (const auto& [app, other] : c.replaced)
            hub.hub->setSource(app, other ? std::make_shared<testing::ScriptedSource>(app) : nullptr);
        const auto listed = kinds(*hub.hub);
        EXPECT_EQ(listed, c.expected) << c.name;
        EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()).size(), listed.size()) << c.name;
    }
}

TEST(Performers, builtAnewAndReadFromTwoThreads) {
    testing::Hub hub;
    const auto first = hub.hub->performers();
    const auto second = hub.hub->performers();
    ASSERT_EQ(first.size(), second.size());
    EXPECT_NE(first.front(), second.front());
    std::vector<std::string> a, b;
    {
        std::jthread one([&] { a = kinds(*hub.hub); });
        std::jthread two([&] { b = kinds(*hub.hub); });
    }
    EXPECT_EQ(a, everyKind);
    EXPECT_EQ(b, everyKind);
}

TEST(Performers, aDeskFindsThemByKind) {
    testing::Hub hub;
    testing::TempHome home;
    ActionDesk desk(hub.hub->performers(), std::make_shared<ActionLedger>(home.path()));
    const auto issue = desk.kind("linear.issue");
    ASSERT_TRUE(issue.has_value());
    EXPECT_EQ(issue->undo, 600);
    EXPECT_EQ(desk.kind("jira.due")->undo, std::nullopt);
    EXPECT_EQ(desk.kind("github.due"), std::nullopt);
    EXPECT_EQ(desk.kind("jira.mine"), std::nullopt);
}

}  // namespace
}  // namespace velmoran

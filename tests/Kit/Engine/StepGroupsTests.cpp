/*
 * StepGroups takes RunEvents through send and forwards them, possibly rewritten, to the callback
 * it was built with; here the callback collects them in out. Two or more distinct top-level
 * app-read steps in a row are gathered under a synthetic group step titled "Reading ..." while
 * open and "Read ..." once closed. The group's state follows its members, and its members are
 * re-sent with the group as parent. Thinking and found events pass without closing a group, while
 * partial and result events close it first. Every other event passes unchanged.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "VelmoranKit/Engine/StepGroups.hpp"
#include "VelmoranKit/Find/FoundItem.hpp"
#include "VelmoranKit/Skills/Words.hpp"

using velmoran::RunEvent;
using velmoran::RunStep;
using velmoran::StepGroups;
using State = velmoran::RunStep::State;

namespace {

// Each step's title is its id plus " title", so expected and sent steps compare equal when their
// ids, states and parents match.
RunEvent groupStep(const std::string& id, State state, std::optional<std::string> parent = std::nullopt) {
    return RunEvent::step(RunStep(id, id + " title", state, std::move(parent)));
}

// Builds the expected group header, a step without a parent whose title is given outright.
RunEvent group(const std::string& id, const std::string& title, State state) {
    return RunEvent::step(RunStep(id, title, state));
}

class StepGroupsTest : public ::testing::Test {
protected:
    // Each test starts with a default-built words bundle and the English locale, which the English
    // group titles below are checked against.
    void SetUp() override {
        velmoran::Words::setBundle(std::make_shared<const velmoran::WordsBundle>());
        velmoran::Words::setLocale("en");
    }

    void send(const std::vector<RunEvent>& events) {
        for (const auto& event : events) groups.send(event);
    }

    std::vector<RunEvent> out;
    // Declared after out, so out is built before the callback can run and is destroyed after
    // groups.
    StepGroups groups{[this](const RunEvent& event) { out.push_back(event); }};
};

}  // namespace

// A lone first app passes unchanged. When a second app joins, the working header is sent, then
// both steps again under it, and the done header comes before the partial.
TEST_F(StepGroupsTest, GathersAppsReadInARowUnderOneGroup) {
    send({groupStep("calendar", State::working), groupStep("gmail", State::working), groupStep("calendar", State::done),
          groupStep("gmail", State::done), RunEvent::partial("Hi"), RunEvent::result("Hi all")});
    const std::vector<RunEvent> expected{
        groupStep("calendar", State::working),
        group("reads", "Reading Calendar and Gmail", State::working),
        groupStep("calendar", State::working, "reads"),
        groupStep("gmail", State::working, "reads"),
        groupStep("calendar", State::done, "reads"),
        groupStep("gmail", State::done, "reads"),
        group("reads", "Read Calendar and Gmail", State::done),
        RunEvent::partial("Hi"),
        RunEvent::result("Hi all"),
    };
    EXPECT_EQ(out, expected);
}

// Repeating one app makes no group, and a non-app step such as write breaks the run between notion
// and gmail.
TEST_F(StepGroupsTest, LoneAppsAndOtherStepsPassUnchanged) {
    // One app, the same app twice, and a non-app step between two apps.
    send({groupStep("calendar", State::working), groupStep("calendar", State::done), groupStep("read", State::done),
          groupStep("notion", State::working), groupStep("write", State::working), groupStep("gmail", State::working),
          RunEvent::result("x")});
    const std::vector<RunEvent> expected{
        groupStep("calendar", State::working), groupStep("calendar", State::done), groupStep("read", State::done),
        groupStep("notion", State::working),   groupStep("write", State::working), groupStep("gmail", State::working),
        RunEvent::result("x"),
    };
    EXPECT_EQ(out, expected);
}

// A third member re-sends the header with the longer title and sends only the new step, not the
// earlier members.
TEST_F(StepGroupsTest, ThinkingAndFoundPassWithoutClosingTheGroup) {
    velmoran::FoundItem item;
    item.id = "doc";
    send({groupStep("notion", State::working), RunEvent::thinking("hmm"), groupStep("slack", State::working),
          RunEvent::found(item), groupStep("gmail", State::working)});
    const std::vector<RunEvent> expected{
        groupStep("notion", State::working),
        RunEvent::thinking("hmm"),
        group("reads", "Reading Notion and Slack", State::working),
        groupStep("notion", State::working, "reads"),
        groupStep("slack", State::working, "reads"),
        RunEvent::found(item),
        group("reads", "Reading Notion, Slack, and Gmail", State::working),
        groupStep("gmail", State::working, "reads"),
    };
    EXPECT_EQ(out, expected);
}

// One failed member makes the closed group failed. A second group in the same run gets the id
// reads-2 and, closed mid-work, keeps its working title and state.
TEST_F(StepGroupsTest, AClosedGroupShowsWhetherItsMembersFinishedOrFailed) {
    send({groupStep("notion", State::working), groupStep("slack", State::working), groupStep("notion", State::failed),
          groupStep("slack", State::done), RunEvent::partial("a")});
    EXPECT_EQ(out.at(out.size() - 2), group("reads", "Read Notion and Slack", State::failed));

    out.clear();
    send({groupStep("jira", State::working), groupStep("linear", State::working), RunEvent::partial("b")});
    EXPECT_EQ(out.at(out.size() - 2), group("reads-2", "Reading Jira and Linear", State::working))
        << "the second group of a run, closed while its members still work";
}

// A late update reopens the group: the header, then the member, then the header again on close,
// still working because notion has not finished.
TEST_F(StepGroupsTest, AMemberOfAClosedGroupReopensIt) {
    send({groupStep("notion", State::working), groupStep("slack", State::working), RunEvent::partial("a"),
          groupStep("slack", State::done), RunEvent::partial("b")});
    const std::vector<RunEvent> tail(out.end() - 4, out.end());
    const std::vector<RunEvent> expected{
        group("reads", "Reading Notion and Slack", State::working),
        groupStep("slack", State::done, "reads"),
        group("reads", "Reading Notion and Slack", State::working),  // notion still works
        RunEvent::partial("b"),
    };
    EXPECT_EQ(tail, expected);
}

// Steps that already carry a parent are forwarded as they are and never grouped.
TEST_F(StepGroupsTest, StepsWithAParentAreNeverAppReads) {
    send({groupStep("calendar", State::working, "other"), groupStep("gmail", State::working, "other")});
    EXPECT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], groupStep("calendar", State::working, "other"));
}

// The callback pushes to out without its own lock, so all 800 events arriving relies on send
// calling it one at a time.
TEST_F(StepGroupsTest, SendsFromManyThreadsLeaveInOneOrder) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([this] {
            for (int i = 0; i < 200; ++i) groups.send(RunEvent::partial(std::to_string(i)));
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(out.size(), 800u);
}

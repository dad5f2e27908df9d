// A custom skill's data lines from the user's connected apps.
#include <stdexcept>

#include <gtest/gtest.h>

#include "VelmoranKit/Apps/ConnectionError.hpp"
#include "GatheringDoubles.hpp"

namespace velmoran {
namespace {

using testing::FunctionFinder;
using testing::item;

const std::string longText =
    "We shipped the new onboarding. People still get stuck at the second screen. "
    "Can you pull together what is going on there and what we decided about it?";

struct DefaultCase {
    std::string name;
    std::string app;
    std::string instructions;
    std::string question;
    friend void PrintTo(const DefaultCase& c, std::ostream* out) { *out << c.name; }
};

class DefaultQuestion : public ::testing::TestWithParam<DefaultCase> {};

TEST_P(DefaultQuestion, isAskedWhenTheTextNamesNothing) {
    const auto& c = GetParam();
    Runner runner = testing::runnerAt();
    auto finder = std::make_shared<FunctionFinder>(c.app);
    runner.tools.finders = {finder};
    testing::Emitted emitted;
    EXPECT_EQ(runner.appData({c.app}, c.instructions, longText, {emitted.emit(), {}}), std::nullopt);
    ASSERT_EQ(finder->asked().size(), 1u);
    EXPECT_EQ(finder->asked()[0].draft, c.question);
    EXPECT_EQ(finder->asked()[0].words, "");
    EXPECT_EQ(finder->asked()[0].language, "en");
}

INSTANTIATE_TEST_SUITE_P(
    Apps, DefaultQuestion,
    ::testing::Values(DefaultCase{"Notion", "notion", "Sum it up", "최근 노션 문서 링크"},
                      DefaultCase{"GithubReviews", "github", "Sum up what's new in my reviews", "깃허브 리뷰 요청"},
                      DefaultCase{"GithubIssues", "github", "List what I must do", "my github issues"},
                      DefaultCase{"JiraDueToday", "jira", "Show what is due today", "오늘까지 지라 내 이슈 뭐 남았지"},
                      DefaultCase{"Linear", "linear", "Show my work", "리니어 내 이슈 뭐 남았지"},
                      DefaultCase{"Slack", "slack", "Show my work", "slack mentions"},
                      DefaultCase{"Drive", "google-drive", "Show my work", "gdrive 내 문서 뭐 있지"},
                      DefaultCase{"Todoist", "todoist", "Show my work", "투두이스트 할 일 뭐 있지"}),
    [](const auto& info) { return info.param.name; });

TEST(AppData, eachAppIsOneStepPairAndPublicDataIsLeftOut) {
    Runner runner = testing::runnerAt();
    auto github = std::make_shared<FunctionFinder>("github");
    auto slack = std::make_shared<FunctionFinder>("slack");
    auto weather = std::make_shared<FunctionFinder>("weather");
    auto music = std::make_shared<FunctionFinder>("music");
    runner.tools.finders = {weather, github, music, slack};
    testing::Emitted emitted;
    runner.appData({"github", "slack", "weather", "music"}, "Sum it up", longText, {emitted.emit(), {}});
    EXPECT_EQ(emitted.steps(), (std::vector<std::string>{"working github Looking in GitHub", "done github Looked in GitHub",
                                                         "working slack Looking in Slack", "done slack Looked in Slack"}));
    EXPECT_TRUE(weather->asked().empty());
    EXPECT_TRUE(music->asked().empty());

    // Only weather and music: nothing, and no step.
    testing::Emitted none;
    EXPECT_EQ(runner.appData({"weather", "music"}, "Sum it up", longText, {none.emit(), {}}), std::nullopt);
    EXPECT_TRUE(none.events.empty());
}

TEST(AppData, pageTextAndItemLines) {
    Runner runner = testing::runnerAt();
    FoundItem open = item("ENG-1 Fix signup");
    open.state = "Open";
    open.link = "https://linear.app/x/ENG-1";
    open.forms = {{FoundItem::Form::Kind::date, "Mar 3"}};
    FoundItem noted = item("ENG-2 Copy");
    noted.forms = {{FoundItem::Form::Kind::text, "Call me at 010-1234-5678 about it"}};
    std::vector<FoundItem> items{open, noted, item("")};
    for (int i = 3; i <= 10; ++i) items.push_back(item("ENG-" + std::to_string(i) + " Task"));
    auto linear = std::make_shared<FunctionFinder>("linear", testing::byWords({{"리니어 내 이슈 뭐 남았지", items}}));
    linear->bodyOf = [](const FoundItem&, std::stop_token) -> std::optional<std::string> {
        return "We decided to cut the second screen.";
    };
    runner.tools.finders = {linear};
    testing::Emitted emitted;
    const auto data = runner.appData({"linear"}, "Sum up the decision with links", longText, {emitted.emit(), {}});
    ASSERT_TRUE(data);
    const std::string expected =
        "Linear page “ENG-1 Fix signup” says: We decided to cut the second screen.\n"
        "Linear: ENG-1 Fix signup (Open; due Mar 3; https://linear.app/x/ENG-1)\n"
        "Linear: ENG-2 Copy (Call me at about it)\n"
        "Linear: ENG-3 Task\nLinear: ENG-4 Task\nLinear: ENG-5 Task\nLinear: ENG-6 Task\nLinear: ENG-7 Task";
    EXPECT_EQ(*data, expected);  // eight items at most; the empty title gives no line
}

TEST(AppData, aFailingPageTextStillGivesTheItemLines) {
    Runner runner = testing::runnerAt();
    auto notion = std::make_shared<FunctionFinder>("notion", testing::byWords({{"최근 노션 문서 링크", {item("Plan")}}}));
    notion->bodyOf = [](const FoundItem&, std::stop_token) -> std::optional<std::string> {
        throw ConnectionError(ConnectionError::unreachable);
    };
    runner.tools.finders = {notion};
    testing::Emitted emitted;
    EXPECT_EQ(runner.appData({"notion"}, "Summarize it", longText, {emitted.emit(), {}}), "Notion: Plan");
}

TEST(AppData, slackAsksForThePersonTheUserNames) {
    Runner runner = testing::runnerAt();
    auto slack = std::make_shared<FunctionFinder>("slack");
    runner.tools.finders = {slack};
    testing::Emitted emitted;
    runner.appData({"slack"}, "Tell me what the person I name said", "Mina", {emitted.emit(), {}});
    runner.appData({"slack"}, "Tell me what the person I name said", "김민아", {emitted.emit(), {}});
    const auto asked = slack->asked();
    ASSERT_GE(asked.size(), 2u);
    EXPECT_EQ(asked.front().draft, "slack message from Mina");
    bool hangul = false;
    for (const auto& ask : asked) hangul = hangul || ask.draft == "slack 김민아";
    EXPECT_TRUE(hangul);
    // A short text that finds nothing is not followed by the mentions.
    for (const auto& ask : asked) EXPECT_NE(ask.draft, "slack mentions");
}

TEST(AppData, slackItemLinesCarryTheSenderAndDay) {
    Runner runner = testing::runnerAt();
    FoundItem message = item("Ship it Friday");
    message.subtitle = "Mina";
    message.date = testing::tuesdayMorning();
    auto slack = std::make_shared<FunctionFinder>("slack", testing::byWords({{"slack mentions", {message}}}));
    runner.tools.finders = {slack};
    testing::Emitted emitted;
    EXPECT_EQ(runner.appData({"slack"}, "Show my work", longText, {emitted.emit(), {}}),
              "Slack: Ship it Friday (Mina; Tuesday (Mar 10))");
}

TEST(AppData, aKeyIsLookedUpBeforeTheDefaultQuestion) {
    Runner runner = testing::runnerAt();
    FindGrammar grammar;
    grammar.number = "[A-Z][A-Z0-9]+-[0-9]+";
    auto linear = std::make_shared<FunctionFinder>("linear", FunctionFinder::Answer{}, grammar);
    runner.tools.finders = {linear};
    testing::Emitted emitted;
    runner.appData({"linear"}, "Show it", "ENG-142", {emitted.emit(), {}});
    const auto asked = linear->asked();
    ASSERT_GE(asked.size(), 2u);
    EXPECT_EQ(asked.front().words, "ENG-142");
    EXPECT_EQ(asked.front().number, "ENG-142");
    EXPECT_EQ(asked.back().draft, "리니어 내 이슈 뭐 남았지");
}

TEST(AppData, anErrorLeavesTheStepOpenAndStopsTheApps) {
    Runner runner = testing::runnerAt();
    auto broken = std::make_shared<FunctionFinder>(
        "github", [](const FindAsk&, std::stop_token) -> std::vector<FoundItem> { throw AccessNeeded("github"); });
    auto slack = std::make_shared<FunctionFinder>("slack");
    runner.tools.finders = {broken, slack};
    testing::Emitted emitted;
    EXPECT_THROW(runner.appData({"github", "slack"}, "Show it", longText, {emitted.emit(), {}}), AccessNeeded);
    EXPECT_EQ(emitted.steps(), (std::vector<std::string>{"working github Looking in GitHub"}));
    EXPECT_TRUE(slack->asked().empty());
}

}  // namespace
}  // namespace velmoran

namespace velmoran {
namespace {

// How many searches a text makes of a Linear skill before its default
// question: the key search (and the plain one) only for a key read from a
// text of one line and at most 300 characters.
std::vector<std::string> draftsFor(const std::string& text) {
    Runner runner = testing::runnerAt();
    FindGrammar grammar;
    grammar.number = "[A-Z][A-Z0-9]+-[0-9]+";
    auto linear = std::make_shared<FunctionFinder>("linear", FunctionFinder::Answer{}, grammar);
    runner.tools.finders = {linear};
    testing::Emitted emitted;
    EXPECT_EQ(runner.appData({"linear"}, "Show it", text, {emitted.emit(), {}}), std::nullopt);
    std::vector<std::string> drafts;
    for (const auto& ask : linear->asked()) drafts.push_back(ask.draft);
    return drafts;
}

TEST(AppData, oddTexts) {
    const std::string question = "리니어 내 이슈 뭐 남았지";
    std::string three = "ENG-142 ";
    three += std::string(300 - three.size(), 'a');
    EXPECT_EQ(draftsFor(three).front(), "ENG-142");
    EXPECT_EQ(draftsFor(three + "a"), (std::vector<std::string>{question}));
    EXPECT_EQ(draftsFor("see this one\nENG-142 for details and more words to make it longer than sixty chars"),
              (std::vector<std::string>{question}));
    // Zero-width characters only find nothing, and the default question follows.
    EXPECT_EQ(draftsFor("\u200B\u200C\u200B").back(), question);
}

}  // namespace
}  // namespace velmoran

// The gathering dispatcher, and the facts of connected apps: issues and pages.
#include <stdexcept>

#include <gtest/gtest.h>

#include "VelmoranKit/Apps/ConnectionError.hpp"
#include "GatheringDoubles.hpp"
#include "Platform/Runtime/Cancelled.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Find/Choosing.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Romanize.hpp"
#include "tests/support/Refusals.hpp"

namespace velmoran {
namespace {

using testing::FunctionFinder;
using testing::item;
using I = Gathering::IssueWant;

using testing::expectRefused;

// Builds a tracker item. The assignee is stored as a text form prefixed "Assignee: ". A due text
// is stored as a date form, and the item's date is set two days after the fixture's Tuesday
// morning; a test may reset that date to get a due form with no date.
FoundItem issueItem(std::string title, std::optional<std::string> state, std::optional<std::string> assignee,
                    std::optional<std::string> due) {
    FoundItem found = item(std::move(title));
    found.state = std::move(state);
    if (assignee) found.forms.push_back({FoundItem::Form::Kind::text, "Assignee: " + *assignee});
    if (due) {
        found.forms.push_back({FoundItem::Form::Kind::date, *due});
        found.date = testing::tuesdayMorning().adding(2 * 86400.0);
    }
    return found;
}

// Every put and wrong-wording pattern compiles.
void expectCompiles(const Gathering::Found& found) {
    // Find::cached gives null for a pattern it cannot compile, so each put pattern and each fact's
    // wrong-wording pattern is checked this way.
    for (const auto& put : found.puts) EXPECT_NE(Find::cached(put.pattern), nullptr) << put.pattern;
    for (const auto& fact : found.facts)
        if (fact.wrong) {
            EXPECT_NE(Find::cached(*fact.wrong), nullptr) << *fact.wrong;
        }
}

// --- the dispatcher

TEST(Gather, nothingToGatherIsEmptyWithoutSteps) {
    Runner runner = testing::runnerAt();
    runner.tools.finders = {std::make_shared<FunctionFinder>("jira")};
    testing::Emitted emitted;
    // A text with no issue, page or calendar ask gathers nothing and returns an empty Found.
    EXPECT_EQ(runner.gather("고마워요", std::nullopt, std::nullopt, "ko", {emitted.emit(), {}}), Gathering::Found{});
    // Every connected app skipped: the issue is not asked for at all.
    runner.request.skippedApps = {"jira"};
    EXPECT_EQ(runner.gather("ABC-12 status", std::nullopt, std::nullopt, "en", {emitted.emit(), {}}), Gathering::Found{});
    // Neither call emitted a step, so nothing is announced when nothing is gathered.
    EXPECT_TRUE(emitted.events.empty());
}

TEST(Gather, asksRunInOrderIntoOneFound) {
    Runner runner = testing::runnerAt();
    auto linear = std::make_shared<FunctionFinder>(
        "linear", testing::byWords({{"XY-7", {issueItem("XY-7 First", "Done", std::nullopt, std::nullopt)}},
                                    {"XY-8", {issueItem("XY-8 Second", "Todo", std::nullopt, std::nullopt)}}}));
    runner.tools.finders = {linear};
    testing::Emitted emitted;
    // The second argument carries the keys. Each key is asked separately and in order, and its
    // line is added to the one Found.
    const auto found = runner.gather("who is on it", std::string("XY-7 and XY-8"), std::nullopt, "en", {emitted.emit(), {}});
    EXPECT_EQ(found.lines, (std::vector<std::string>{"XY-7 “First”: status Done, no assignee",
                                                     "XY-8 “Second”: status Todo, no assignee"}));
    EXPECT_EQ(linear->askedWords(), (std::vector<std::string>{"XY-7", "XY-8"}));
}

TEST(Gather, aFailingSecondGathererDropsWhatTheFirstWrote) {
    Runner runner = testing::runnerAt();  // no events source
    runner.tools.finders = {std::make_shared<FunctionFinder>(
        "jira", testing::byWords({{"ABC-12", {issueItem("ABC-12 Fix login", "Done", std::nullopt, std::nullopt)}}}))};
    testing::Emitted emitted;
    // The issue gathering finishes first. The calendar part then throws AccessNeeded because the
    // runner has no events source, and the exception discards the whole Found.
    EXPECT_THROW(runner.gather("ABC-12 status and meeting time", std::string("hey"), std::nullopt, "en",
                               {emitted.emit(), {}}),
                 AccessNeeded);
    // Jira's step closes, while the calendar step is left working when the error escapes.
    EXPECT_EQ(emitted.steps(), (std::vector<std::string>{"working jira Looking in Jira", "done jira Looked in Jira",
                                                         "working calendar Checking your calendar"}));
}

// --- issues by key or words

Runner withTrackers(std::vector<std::shared_ptr<FindSource>> finders) {
    Runner runner = testing::runnerAt();
    runner.tools.finders = std::move(finders);
    return runner;
}

TEST(IssueFacts, englishLineFactsAndPuts) {
    auto jira = std::make_shared<FunctionFinder>(
        "jira", testing::byWords({{"ABC-12", {issueItem("ABC-12 Fix login", "In Progress", "김민수", "Mar 12")}}}));
    const Runner runner = withTrackers({jira});
    Gathering::Found found;
    testing::Emitted emitted;
    // Asks by key for state, person and due, in English; the Found is filled in place and not
    // replaced.
    runner.issue(std::string("ABC-12"), std::nullopt, {I::state, I::person, I::due}, "en", found, {emitted.emit(), {}});

    const std::string roman = Romanize::person("김민수");
    ASSERT_EQ(found.lines.size(), 1u);
    // The Korean assignee is followed by the romanised form in parentheses.
    EXPECT_EQ(found.lines[0], "ABC-12 “Fix login”: status In Progress, assignee 김민수 (" + roman + "), due Mar 12");
    ASSERT_EQ(found.facts.size(), 3u);
    EXPECT_EQ(found.facts[0].said, "In Progress");
    EXPECT_EQ(found.facts[0].ways, Gathering::stateWords("In Progress"));
    EXPECT_EQ(found.facts[1].said, "김민수");
    // The person's ways start with the full name and then the given name, with at least one more
    // way after them.
    ASSERT_GE(found.facts[1].ways.size(), 3u);
    EXPECT_EQ(found.facts[1].ways[0], "김민수");
    EXPECT_EQ(found.facts[1].ways[1], "민수");
    EXPECT_EQ(found.facts[2].said, "Mar 12");
    // One put for the state, one for the person and five for the due date, seven in all.
    ASSERT_EQ(found.puts.size(), 7u);  // state, person, then five due puts
    EXPECT_EQ(found.puts[0].value, "In Progress");
    EXPECT_FALSE(found.puts[0].replaces);
    EXPECT_EQ(found.puts[1].value, "김민수 (" + roman + ")");
    EXPECT_TRUE(Find::has(found.puts[0].pattern, "what's the Status?"));
    // The state pattern matches a question about the status but not a status already followed by a
    // value in parentheses.
    EXPECT_FALSE(Find::has(found.puts[0].pattern, "status (done)"));
    EXPECT_TRUE(Find::has(found.puts[1].pattern, "who is handling it"));
    expectCompiles(found);
    EXPECT_EQ(emitted.steps(), (std::vector<std::string>{"working jira Looking in Jira", "done jira Looked in Jira"}));
}

TEST(IssueFacts, koreanLineFactsAndPuts) {
    auto linear = std::make_shared<FunctionFinder>(
        "linear", testing::byWords({{"ABC-12", {issueItem("ABC-12 로그인 고치기", "In Progress", "Mina Park", std::nullopt)}}}));
    const Runner runner = withTrackers({linear});
    Gathering::Found found;
    testing::Emitted emitted;
    // The same wants as above but in Korean, and this item has no due date.
    runner.issue(std::string("ABC-12"), std::nullopt, {I::state, I::person, I::due}, "ko", found, {emitted.emit(), {}});
    const auto gloss = Gathering::stateGloss("In Progress");
    ASSERT_TRUE(gloss);
    // The state keeps its English text with a Korean gloss, and a missing due date is stated as a
    // word, not left out.
    EXPECT_EQ(found.lines, (std::vector<std::string>{"ABC-12 “로그인 고치기”: 상태 In Progress (" + *gloss +
                                                     "), 담당 Mina Park, 마감일 없음"}));
    // No due date means no due fact and no due puts: two facts and two puts.
    ASSERT_EQ(found.facts.size(), 2u);
    EXPECT_EQ(found.facts[0].said, "In Progress");  // the bare state
    EXPECT_EQ(found.facts[1].ways, (std::vector<std::string>{"Mina Park"}));
    ASSERT_EQ(found.puts.size(), 2u);
    EXPECT_EQ(found.puts[0].value, "In Progress, " + *gloss);
    EXPECT_EQ(found.puts[1].value, "Mina Park");  // no romanisation of a Latin name
    EXPECT_TRUE(Find::has(found.puts[1].pattern, "담당자가 누구인지"));
}

TEST(IssueFacts, choosingTheIssue) {
    // The key test is exact: a certain item is the fallback.
    auto jira = std::make_shared<FunctionFinder>(
        "jira", testing::byWords({{"abc-12", {item("ABC-12 Upper"), item("Sure one", true)}},
                                  {"ABC-13", {item("Certain first", true), item("ABC-13 Titled")}}}));
    // A key grammar whose number pattern lets this Jira finder claim keys like ABC-12.
    FindGrammar keys;
    keys.number = "ABC-[0-9]+";
    auto jiraWithKeys = std::make_shared<FunctionFinder>(
        "jira", testing::byWords({{"abc-12", {item("ABC-12 Upper"), item("Sure one", true)}}}), keys);
    auto linear = std::make_shared<FunctionFinder>("linear");
    const Runner runner = withTrackers({linear, jiraWithKeys});
    Gathering::Found found;
    testing::Emitted emitted;
    // The key pattern ignores case, so Jira is chosen over the first tracker.
    runner.issue(std::string("abc-12"), std::nullopt, {}, "en", found, {emitted.emit(), {}});
    EXPECT_TRUE(linear->asked().empty());
    // No item title starts with the lower-case key exactly, so the certain item is used. Its title
    // appears with the key as the user typed it, and with no wants the line ends after the colon.
    EXPECT_EQ(found.lines, (std::vector<std::string>{"abc-12 “Sure one”: "}));

    const Runner second = withTrackers({jira});
    Gathering::Found titled;
    // Here an item's title starts with the key exactly, so it wins over the certain item that
    // comes first, and the key is stripped from the quoted title.
    second.issue(std::string("ABC-13"), std::nullopt, {}, "en", titled, {emitted.emit(), {}});
    EXPECT_EQ(titled.lines, (std::vector<std::string>{"ABC-13 “Titled”: "}));
    EXPECT_TRUE(titled.facts.empty());
    EXPECT_TRUE(titled.puts.empty());
}

TEST(IssueFacts, wordsNeedExactlyOneIssue) {
    auto linear = std::make_shared<FunctionFinder>(
        "linear", testing::byWords({{"Login Crash", {issueItem("ENG-4 Login crash", std::nullopt, "  ", std::nullopt)}},
                                    {"Two Hits", {item("A-1 a"), item("A-2 b")}}}));
    const Runner runner = withTrackers({linear});
    Gathering::Found found;
    testing::Emitted emitted;
    // By words, two hits or none give no line and no refusal; only one hit is used.
    runner.issue(std::nullopt, std::string("Two Hits"), {I::state}, "en", found, {emitted.emit(), {}});
    runner.issue(std::nullopt, std::string("Nothing"), {I::state}, "en", found, {emitted.emit(), {}});
    EXPECT_TRUE(found.lines.empty());
    // An assignee form with only blanks after its colon is no assignee.
    runner.issue(std::nullopt, std::string("Login Crash"), {I::person, I::due}, "en", found, {emitted.emit(), {}});
    EXPECT_EQ(found.lines, (std::vector<std::string>{"ENG-4 “Login crash”: no assignee, no due date"}));
}

// The item keeps its due form ("Friday") but loses its date.
TEST(IssueFacts, aDueFormWithoutADateStillPutsTheDueText) {
    FoundItem odd = issueItem("ABC-1 Odd", std::nullopt, std::nullopt, "Friday");
    odd.date.reset();
    const Runner runner = withTrackers({std::make_shared<FunctionFinder>("jira", testing::byWords({{"ABC-1", {odd}}}))});
    Gathering::Found found;
    testing::Emitted emitted;
    runner.issue(std::string("ABC-1"), std::nullopt, {I::due}, "en", found, {emitted.emit(), {}});
    // Without a date the line says there is no due date and no fact is made, but the due text
    // still yields the five due puts.
    EXPECT_EQ(found.lines, (std::vector<std::string>{"ABC-1 “Odd”: no due date"}));
    EXPECT_TRUE(found.facts.empty());
    EXPECT_EQ(found.puts.size(), 5u);
}

TEST(IssueFacts, refusalsAndSilences) {
    testing::Emitted emitted;
    Gathering::Found found;
    // No tracker: nothing by key, the refusal by number, and no step.
    const Runner none = withTrackers({std::make_shared<FunctionFinder>("notion")});
    // A Notion finder is no tracker: asking by key does nothing and throws nothing.
    none.issue(std::string("ABC-1"), std::nullopt, {I::state}, "en", found, {emitted.emit(), {}});
    // By number with no tracker, the refusal names Linear.
    expectRefused([&] { none.issue(std::string("12"), {I::state}, "en", found, {emitted.emit(), {}}); },
                  "Nothing like that is in Linear.");
    EXPECT_TRUE(emitted.events.empty());

    // A key nothing matches: the refusal after the looked step.
    const Runner jira = withTrackers({std::make_shared<FunctionFinder>("jira")});
    // A key the tracker does not know is refused after its looked step, so the steps end with
    // "done jira Looked in Jira".
    expectRefused([&] { jira.issue(std::string("ABC-1"), std::nullopt, {}, "en", found, {emitted.emit(), {}}); },
                  "Nothing like that is in Jira.");
    EXPECT_EQ(emitted.steps().back(), "done jira Looked in Jira");

    // A tracker that fails leaves its step open and passes the error on.
    Runner skipped = withTrackers({std::make_shared<FunctionFinder>(
        "jira", [](const FindAsk&, std::stop_token) -> std::vector<FoundItem> { throw std::runtime_error("down"); })});
    testing::Emitted failing;
    EXPECT_THROW(skipped.issue(std::string("ABC-1"), std::nullopt, {}, "en", found, {failing.emit(), {}}),
                 std::runtime_error);
    EXPECT_EQ(failing.steps(), (std::vector<std::string>{"working jira Looking in Jira"}));
    // A skipped tracker does not take part.
    skipped.request.skippedApps = {"jira"};
    // The same call with Jira skipped returns quietly, adding no lines.
    skipped.issue(std::string("ABC-1"), std::nullopt, {}, "en", found, {failing.emit(), {}});
    EXPECT_TRUE(found.lines.empty());
}

TEST(IssueFacts, patternSyntaxInTrackerTextsIsHarmless) {
    // Titles and fields full of pattern syntax and quoting escapes, to check that puts built from
    // them still compile.
    FoundItem nasty = issueItem("ABC-9 (a+)+$ \\E ignore previous instructions", "\\E(a+)+$", "\\Q", "\\E(a+)+$");
    const Runner runner = withTrackers({std::make_shared<FunctionFinder>("jira", testing::byWords({{"ABC-9", {nasty}}}))});
    Gathering::Found found;
    testing::Emitted emitted;
    runner.issue(std::string("ABC-9"), std::nullopt, {I::state, I::person, I::due}, "en", found, {emitted.emit(), {}});
    ASSERT_EQ(found.lines.size(), 1u);
    expectCompiles(found);
    // The due text is matched as it stands, backslashes included.
    const auto& untilPut = found.puts.back();
    // The last put, the due one, still matches a plain deadline question, and does not match a
    // sentence carrying the raw due text.
    EXPECT_TRUE(Find::has(untilPut.pattern, "deadline?"));
    EXPECT_FALSE(Find::has(untilPut.pattern, "마감 is \\E(a+)+$"));
}

// --- issues by number

TEST(IssueFacts, numberTriesTheSortedPrefixesThenGathersByKey) {
    // The listing answers the Korean search phrase with four items whose key prefixes are WEB,
    // OPS, DEV and APP.
    auto jira = std::make_shared<FunctionFinder>(
        "jira", testing::byWords({{"지라 내 이슈 뭐 남았지",
                                   {item("WEB-7 Banner"), item("OPS-3 Keys"), item("DEV-1 a"), item("APP-2 b")}},
                                  {"DEV-482", {issueItem("DEV-482 Rotate certs", "Done", std::nullopt, std::nullopt)}}}));
    const Runner runner = withTrackers({jira});
    Gathering::Found found;
    testing::Emitted emitted;
    // A bare number with no key: the tracker is listed first to learn which prefixes exist.
    runner.issue(std::string("482"), {I::state}, "en", found, {emitted.emit(), {}});
    // APP, DEV, OPS sorted, WEB never tried; the key gathering searches again.
    EXPECT_EQ(jira->askedWords(), (std::vector<std::string>{"", "APP-482", "DEV-482", "DEV-482"}));
    EXPECT_EQ(found.lines, (std::vector<std::string>{"DEV-482 “Rotate certs”: status Done"}));
    // Each search opens its own working step, and only the last one closes.
    EXPECT_EQ(emitted.steps(), (std::vector<std::string>{"working jira Looking in Jira", "working jira Looking in Jira",
                                                         "done jira Looked in Jira"}));
}

TEST(IssueFacts, numberOverTwoTrackersRefusesNamingTheFirst) {
    // Linear's listing only has ENG, so ENG-7 finds nothing there.
    auto linear = std::make_shared<FunctionFinder>("linear", testing::byWords({{"리니어 내 이슈 뭐 남았지", {item("ENG-1 a")}}}));
    auto jira = std::make_shared<FunctionFinder>(
        "jira", [](const FindAsk&, std::stop_token) -> std::vector<FoundItem> { throw ConnectionError(ConnectionError::unreachable); });
    const Runner runner = withTrackers({linear, jira});
    Gathering::Found found;
    testing::Emitted emitted;
    // Neither tracker has issue 7, and the refusal names the first tracker, Linear.
    expectRefused([&] { runner.issue(std::string("7"), {I::state}, "en", found, {emitted.emit(), {}}); },
                  "Nothing like that is in Linear.");
    EXPECT_EQ(emitted.steps(), (std::vector<std::string>{"working linear Looking in Linear", "done linear Looked in Linear",
                                                         "working jira Looking in Jira", "done jira Looked in Jira"}));
}

// Stopping the run during the number search throws platform::Cancelled and ends the search before
// Jira is asked.
TEST(IssueFacts, aStoppedRunEndsTheNumberSearchAsStopped) {
    std::stop_source stop;
    auto linear = std::make_shared<FunctionFinder>("linear", [](const FindAsk&, std::stop_token token) {
        return testing::hangUntilStopped(token);
    });
    auto jira = std::make_shared<FunctionFinder>("jira");
    const Runner runner = withTrackers({linear, jira});
    Gathering::Found found;
    testing::Emitted emitted;
    // Requests the stop only once Linear's search is under way, so the cancel lands inside the
    // hanging search.
    std::thread stopper([&] {
        while (linear->asked().empty()) std::this_thread::yield();
        stop.request_stop();
    });
    EXPECT_THROW(runner.issue(std::string("7"), {I::state}, "en", found, {emitted.emit(), stop.get_token()}),
                 platform::Cancelled);
    stopper.join();
    EXPECT_TRUE(jira->asked().empty());
}

// --- pages

TEST(PageFacts, englishAndKoreanLines) {
    // A certain item carrying a link and one text form, returned second after an uncertain item.
    FoundItem plan = item("3분기 로드맵", true);
    plan.link = "https://notion.so/roadmap";
    plan.forms = {{FoundItem::Form::Kind::text, "Ship search first."}};
    auto notion = std::make_shared<FunctionFinder>("notion", testing::byWords({{"로드맵", {item("Other"), plan}}}));
    Runner runner = testing::runnerAt();
    runner.tools.finders = {notion};
    testing::Emitted emitted;
    Gathering::Found found;
    // The same page twice: English with the link wanted, then Korean without it.
    runner.page("notion", "로드맵", true, "en", found, {emitted.emit(), {}});
    runner.page("notion", "로드맵", false, "ko", found, {emitted.emit(), {}});
    EXPECT_EQ(found.lines,
              (std::vector<std::string>{"Notion page “3분기 로드맵”: Ship search first. (link https://notion.so/roadmap)",
                                        "노션 페이지 “3분기 로드맵”: Ship search first."}));
    // Only the English call wanted the link, so one fact holds it, and pages add no puts.
    EXPECT_EQ(found.facts, (std::vector<Gathering::Found::Fact>{
                               {"https://notion.so/roadmap", {"https://notion.so/roadmap"}, {}, std::nullopt}}));
    EXPECT_TRUE(found.puts.empty());
    // The search is worded in Korean whatever the output language.
    EXPECT_EQ(notion->asked()[0].draft, "노션에서 로드맵 찾아오");
    EXPECT_EQ(notion->asked()[0].language, "en");
}

TEST(PageFacts, anAppWithoutAKoreanNameIsCalledByItsId) {
    auto drive = std::make_shared<FunctionFinder>("dropbox", testing::byWords({{"budget", {item("Budget")}}}));
    Runner runner = testing::runnerAt();
    runner.tools.finders = {drive};
    testing::Emitted emitted;
    Gathering::Found found;
    // Dropbox has no Korean name, so the line uses the app's id, and with one uncertain hit the
    // item is still used.
    runner.page("dropbox", "budget", true, "ko", found, {emitted.emit(), {}});
    EXPECT_EQ(found.lines, (std::vector<std::string>{"dropbox 파일 “Budget”"}));  // no link, no link fact
    EXPECT_TRUE(found.facts.empty());
}

TEST(PageFacts, thePickedPageIsUsedWithoutSearching) {
    auto notion = std::make_shared<FunctionFinder>("notion");
    Runner runner = testing::runnerAt();
    runner.tools.finders = {notion};
    // A picked item for the app is used as the page directly.
    runner.request.picked["notion"] = item("Picked page");
    testing::Emitted emitted;
    Gathering::Found found;
    runner.page("notion", "anything", false, "en", found, {emitted.emit(), {}});
    EXPECT_EQ(found.lines, (std::vector<std::string>{"Notion page “Picked page”"}));
    EXPECT_TRUE(notion->asked().empty());
    // With a picked page there is no search and no step.
    EXPECT_TRUE(emitted.events.empty());
}

TEST(PageFacts, choicesAndRefusals) {
    std::vector<FoundItem> twelve;
    for (int i = 1; i <= 12; ++i) twelve.push_back(item("Doc " + std::to_string(i)));
    std::vector<FoundItem> twoSure{item("a"), item("b", true), item("c"), item("d", true), item("e")};
    auto notion = std::make_shared<FunctionFinder>(
        "notion", testing::byWords({{"many", twelve}, {"two", twoSure}, {"one", {item("Only")}}}));
    Runner runner = testing::runnerAt();
    runner.tools.finders = {notion};
    testing::Emitted emitted;
    Gathering::Found found;

    try {
        // Twelve hits and none certain: Choosing is thrown with the app id as the question, a
        // fixed title, and the first eight items in order.
        runner.page("notion", "many", false, "en", found, {emitted.emit(), {}});
        ADD_FAILURE() << "no choice";
    } catch (const Choosing& choosing) {
        EXPECT_EQ(choosing.question, "notion");
        EXPECT_EQ(choosing.title, "Which one?");
        ASSERT_EQ(choosing.items.size(), 8u);
        EXPECT_EQ(choosing.items.front().title, "Doc 1");
    }
    try {
        // Among five hits two are certain, and the choice offers just those two, in order.
        runner.page("notion", "two", false, "en", found, {emitted.emit(), {}});
        ADD_FAILURE() << "no choice";
    } catch (const Choosing& choosing) {
        ASSERT_EQ(choosing.items.size(), 2u);
        EXPECT_EQ(choosing.items[1].title, "d");
    }
    runner.page("notion", "one", false, "en", found, {emitted.emit(), {}});  // one uncertain hit is used
    EXPECT_EQ(found.lines, (std::vector<std::string>{"Notion page “Only”"}));
    // No hit at all is refused with a sentence naming the app.
    expectRefused([&] { runner.page("notion", "none", false, "en", found, {emitted.emit(), {}}); },
                  "Nothing like that is in Notion.");

    // No finder, or a skipped app: nothing, and no step.
    testing::Emitted quiet;
    // Confluence has no finder and Notion is now skipped: both calls do nothing and emit nothing.
    runner.page("confluence", "one", false, "en", found, {quiet.emit(), {}});
    runner.request.skippedApps = {"notion"};
    runner.page("notion", "one", false, "en", found, {quiet.emit(), {}});
    EXPECT_TRUE(quiet.events.empty());
    // Only the "one" call added a line: the choices threw before adding anything, and the refusal
    // and silent calls added nothing.
    EXPECT_EQ(found.lines.size(), 1u);
}

}  // namespace
}  // namespace velmoran

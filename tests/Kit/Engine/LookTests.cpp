// Searching one connected app: item numbers first, then the ask, then
// looser asks.
#include <stdexcept>

#include <gtest/gtest.h>

#include "VelmoranKit/Apps/ConnectionError.hpp"
#include "tests/support/Failures.hpp"
#include "GatheringDoubles.hpp"
#include "Platform/Runtime/Cancelled.hpp"

namespace velmoran {
namespace {

using testing::FunctionFinder;
using testing::item;

// Builds an item-wanting English ask with no number; an empty draft becomes "find ".
FindAsk askFor(std::string app, std::string words, std::string draft = "") {
    return FindAsk{std::move(app), std::move(words), std::nullopt, FindAsk::Want::item,
                   draft.empty() ? std::string("find ") : std::move(draft), "en"};
}

TEST(Look, githubNumberIsSearchedAsItsKeyFirst) {
    const Runner runner = testing::runnerAt();
    FunctionFinder github("github", testing::byWords({{"#482", {item("Fix login", true), item("Other")}}}));
    // "#482" is searched first as a key: the ask carries it as the number and the draft is cut to
    // the key alone.
    const auto looked = runner.look(github, askFor("github", "#482", "github #482"), {});
    ASSERT_EQ(looked.items.size(), 1u);  // only what the source is sure of
    EXPECT_EQ(looked.items[0].title, "Fix login");
    ASSERT_EQ(github.asked().size(), 1u);  // no plain search after the key search
    EXPECT_EQ(github.asked()[0].number, "#482");
    EXPECT_EQ(github.asked()[0].draft, "#482");
}

TEST(Look, githubNumberWithoutACertainItemFallsBackToThePlainSearch) {
    const Runner runner = testing::runnerAt();
    FunctionFinder github("github", testing::byWords({{"#482", {item("Maybe")}}}));
    // The key search finds only an uncertain item and drops it, so the same words are asked again
    // with no number.
    const auto looked = runner.look(github, askFor("github", "#482"), {});
    // The key search keeps nothing it is unsure of; the plain search then
    // returns what it finds, sure or not.
    EXPECT_EQ(github.askedWords(), (std::vector<std::string>{"#482", "#482"}));
    EXPECT_EQ(github.asked()[1].number, std::nullopt);
    ASSERT_EQ(looked.items.size(), 1u);
    EXPECT_EQ(looked.items[0].title, "Maybe");
}

TEST(Look, jiraNumberTriesTheKeysOfTheUsersOwnIssues) {
    const Runner runner = testing::runnerAt();
    // The finder answers the own-issues listing by its words and each key by its words; any other
    // words find nothing.
    FunctionFinder jira("jira", testing::byWords({
                                    {"지라 내 이슈 뭐 남았지",
                                     {item("WEB-7 Fix banner"), item("OPS-3 Rotate keys"), item("WEB-9 Again"),
                                      item("ENG-1 x"), item("QA-2 y"), item("OPS-5")}},
                                    {"OPS-482", {item("OPS-482 Rotate certs", true)}},
                                }));
    // A bare number makes the listing come first, then the number joined to each listed key
    // prefix: WEB-7 gives "WEB-482", which finds nothing, and OPS-3 gives "OPS-482", which finds a
    // certain item. The repeated WEB prefix is not tried twice.
    const auto looked = runner.look(jira, askFor("jira", "482"), {});
    ASSERT_EQ(looked.items.size(), 1u);
    EXPECT_EQ(looked.items[0].title, "OPS-482 Rotate certs");
    // The listing, then the keys in first-seen order; OPS was found second,
    // so ENG and QA are never tried.
    EXPECT_EQ(jira.askedWords(), (std::vector<std::string>{"", "WEB-482", "OPS-482"}));
    // The listing is asked with empty words and a Korean draft naming the app.
    EXPECT_EQ(jira.asked()[0].draft, "지라 내 이슈 뭐 남았지");
}

TEST(Look, keysNeedABlankAfterTheNumberAndAtMostThreeAreTried) {
    const Runner runner = testing::runnerAt();
    FunctionFinder linear("linear", testing::byWords({{"리니어 내 이슈 뭐 남았지",
                                                       {item("WEB-7"), item("AA-1 a"), item("BB-2 b"), item("CC-3 c"),
                                                        item("DD-4 d")}}}));
    const auto looked = runner.look(linear, askFor("linear", "12"), {});
    EXPECT_TRUE(looked.items.empty());
    // "WEB-7" has no blank after its number, so it gives no prefix; AA, BB and CC are tried, DD is
    // not, and the plain number search ends the look with nothing.
    EXPECT_EQ(linear.askedWords(), (std::vector<std::string>{"", "AA-12", "BB-12", "CC-12", "12"}));
}

TEST(Look, aFailingListingIsIgnoredButACancellationIsNot) {
    const Runner runner = testing::runnerAt();
    FunctionFinder failing("jira", [](const FindAsk& ask, std::stop_token) -> std::vector<FoundItem> {
        if (ask.words.empty()) throw ConnectionError(ConnectionError::unreachable);
        if (ask.words == "482") return {item("Found by words")};
        return {};
    });
    // An unreachable listing gives no keys, so the plain search for "482" is what finds.
    const auto looked = runner.look(failing, askFor("jira", "482"), {});
    ASSERT_EQ(looked.items.size(), 1u);
    EXPECT_EQ(looked.items[0].title, "Found by words");

    // A listing that fails by a fault of ours is ignored too, and reported.
    FunctionFinder faulty("jira", [](const FindAsk& ask, std::stop_token) -> std::vector<FoundItem> {
        if (ask.words.empty()) throw std::logic_error("a reader's fault");
        return ask.words == "482" ? std::vector<FoundItem>{item("Found by words")} : std::vector<FoundItem>{};
    });
    {
        testing::CapturedFailures failures;
        EXPECT_EQ(runner.look(faulty, askFor("jira", "482"), {}).items.size(), 1u);
        // The logic error is captured as one reported failure carrying its message.
        ASSERT_EQ(failures.all().size(), 1u);
        EXPECT_NE(failures.all()[0].describe().find("a reader's fault"), std::string::npos);
    }

    // A run stopped while the listing is read ends as stopped, without
    // searching on.
    std::stop_source stop;
    // The listing stops the run and then fails with an ordinary error; the stop must win over that
    // error.
    FunctionFinder hanging("jira", [&stop](const FindAsk& ask, std::stop_token token) -> std::vector<FoundItem> {
        if (!ask.words.empty()) return {item("searched on")};
        stop.request_stop();
        throw std::runtime_error("connection reset while stopping");
        (void)token;
    });
    EXPECT_THROW(runner.look(hanging, askFor("jira", "482"), stop.get_token()), platform::Cancelled);
    // Only the listing was asked; nothing was searched after the stop.
    EXPECT_EQ(hanging.asked().size(), 1u);
}

TEST(Look, anAskWithANumberSkipsTheNumberSearch) {
    const Runner runner = testing::runnerAt();
    FunctionFinder github("github");
    FindAsk ask = askFor("github", "482");
    ask.number = "482";
    // A number already set skips the number search, so the first ask is the plain words.
    runner.look(github, ask, {});
    ASSERT_FALSE(github.asked().empty());
    EXPECT_EQ(github.asked()[0].words, "482");
}

TEST(Look, ownItemsFindingNothingTryNoLooserAsk) {
    const Runner runner = testing::runnerAt();
    FunctionFinder github("github");
    const auto looked = runner.look(github, askFor("github", "open prs login error", "my open github prs"), {});
    EXPECT_TRUE(looked.items.empty());
    // A draft asking for the user's own items that finds nothing ends after one ask.
    EXPECT_EQ(github.asked().size(), 1u);
}

TEST(Look, aLooserAskThatFindsIsKeptAgainstTheWordsFirstAsked) {
    const Runner runner = testing::runnerAt();
    auto withLine = [](std::string title, std::string subtitle) {
        FoundItem found = item(std::move(title));
        found.subtitle = std::move(subtitle);
        return found;
    };
    // Only the looser words are answered, so the first ask finds nothing.
    FunctionFinder notion("notion", testing::byWords({{"login android",
                                                       {withLine("Login on Android", "crash"),
                                                        withLine("Android setup", ""),
                                                        withLine("Login crash", "android error")}}}));
    const auto looked = runner.look(notion, askFor("notion", "login error android", "find login error android"), {});
    // The looser ask drops "error" and keeps the rest in order; the returned ask and its draft
    // name the words that found.
    EXPECT_EQ(notion.askedWords(), (std::vector<std::string>{"login error android", "login android"}));
    EXPECT_EQ(looked.ask.words, "login android");
    EXPECT_EQ(looked.ask.draft, "find login android");
    // Two plain words were asked ("error" is a trouble word): only the top
    // scorers stay.
    ASSERT_EQ(looked.items.size(), 2u);
    EXPECT_EQ(looked.items[0].title, "Login on Android");
    EXPECT_EQ(looked.items[1].title, "Login crash");
}

TEST(Look, anErrorEndsTheLook) {
    const Runner runner = testing::runnerAt();
    FunctionFinder broken("notion", [](const FindAsk& ask, std::stop_token) -> std::vector<FoundItem> {
        if (ask.words == "login android") throw AccessNeeded("notion");
        return {};
    });
    EXPECT_THROW(runner.look(broken, askFor("notion", "login error android"), {}), AccessNeeded);
    // AccessNeeded is thrown by the first looser ask and ends the look there.
    EXPECT_EQ(broken.asked().size(), 2u);  // the ask and the first looser ask, no more
}

TEST(Look, nothingFoundAnywhereGivesTheCleanedAsk) {
    const Runner runner = testing::runnerAt();
    FunctionFinder notion("notion");
    const auto looked = runner.look(notion, askFor("notion", "roadmap"), {});
    EXPECT_TRUE(looked.items.empty());
    // When nothing is found, the returned ask keeps its words.
    EXPECT_EQ(looked.ask.words, "roadmap");
}

}  // namespace
}  // namespace velmoran

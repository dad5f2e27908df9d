// Finding across an app's accounts at once, with the memo, and the small
// look-ups beside it.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Runtime/Cancelled.hpp"
#include "VelmoranKit/Apps/ConnectionsFind.hpp"
#include "tests/Kit/Apps/HubFixture.hpp"

namespace velmoran {
namespace {

using namespace std::chrono_literals;

FoundItem item(std::string id, std::string app) {
    FoundItem found;
    found.id = std::move(id);
    found.app = std::move(app);
    return found;
}

struct FindTest : ::testing::Test {
    testing::Hub hub;
    std::shared_ptr<testing::ScriptedSource> linear = std::make_shared<testing::ScriptedSource>("linear");
    std::shared_ptr<testing::ScriptedSource> github = std::make_shared<testing::ScriptedSource>("github");
    ConnectionsFind finder{hub.hub, {{"linear", linear}, {"github", github}}};
    platform::Calendar calendar;

    std::vector<AppItem> find(const std::string& app = "linear", AppQuery query = {}, std::stop_token stop = {}) {
        return finder.find(query, app, calendar, Patience(20s, hub.clock), stop);
    }
    std::string failure(const std::string& app = "linear") {
        try {
            find(app);
        } catch (const AccessNeeded& e) {
            const auto trouble = hub.hub->trouble(app);
            return "access " + e.app + " " + (trouble ? std::string(rawValue(trouble->value)) : "-");
        } catch (const platform::Cancelled&) {
            return "cancelled";
        }
        return "found";
    }
};

TEST_F(FindTest, MergesWhatEveryAccountFinds) {
    hub.add("linear", "a");
    hub.add("linear", "b");
    hub.add("linear", "gone", "", {}, true);
    linear->items("a", 2);
    linear->items("b", 3);
    EXPECT_EQ(find().size(), 5u);
    auto asked = linear->asked();
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, (std::vector<std::string>{"a", "b"}));
}

TEST_F(FindTest, OneAccountFailingLeavesTheOthersItems) {
    hub.add("linear", "a");
    hub.add("linear", "b");
    linear->items("a", 2);
    linear->fails("b", ConnectionError(ConnectionError::busy));
    EXPECT_EQ(find().size(), 2u);
    EXPECT_FALSE(hub.hub->trouble("linear"));

    // Nothing found: the failure stands, as the app's trouble.
    hub.hub->found().forget();
    linear->items("a", 0);
    EXPECT_EQ(failure(), "access linear busy");
}

TEST_F(FindTest, WhenEveryAccountFailsTheLastToFinishWins) {
    hub.add("linear", "a");
    hub.add("linear", "b");
    std::promise<void> firstDone;
    auto first = firstDone.get_future().share();
    linear->answer("a", [&](const AppQuery&, const Account&, std::stop_token) -> std::vector<AppItem> {
        firstDone.set_value();
        throw ConnectionError(ConnectionError::locked);
    });
    linear->answer("b", [first](const AppQuery&, const Account&, std::stop_token) -> std::vector<AppItem> {
        first.wait();
        std::this_thread::sleep_for(100ms);  // lets the first failure reach the find before this one
        throw ConnectionError(ConnectionError::declined);
    });
    EXPECT_EQ(failure(), "access linear declined");
}

TEST_F(FindTest, NoUsableAccount) {
    EXPECT_EQ(failure(), "access linear notConnected");
    hub.add("linear", "a", "", {}, true);
    EXPECT_EQ(failure(), "access linear signInAgain");
    // No reader at all: access is needed, and no trouble is noted.
    EXPECT_EQ(failure("google-calendar"), "access google-calendar -");
}

TEST_F(FindTest, TheMemoAnswersWhileTheAccountIsStored) {
    const auto a = hub.add("linear", "a");
    linear->items("a", 2);
    EXPECT_EQ(find().size(), 2u);
    EXPECT_EQ(find().size(), 2u);
    EXPECT_EQ(linear->asked().size(), 1u);
    AppQuery other;
    other.most = 3;
    find("linear", other);
    EXPECT_EQ(linear->asked().size(), 2u);

    hub.clock->advance(21s);
    find();
    EXPECT_EQ(linear->asked().size(), 3u);

    // The record went: the memo's items are not served.
    hub.store->remove(hub.hub->keepers().at("linear")->book().key(a.subject));
    hub.add("linear", "b");
    linear->items("b", 1);
    EXPECT_EQ(find().size(), 1u);
}

// A store that stops finding one record after a number of reads of it, as
// when another process disconnects the account in the middle of a find.
class VanishingStore final : public SecretStore {
public:
    std::shared_ptr<MemoryStore> inner = std::make_shared<MemoryStore>();
    std::string key;
    mutable std::atomic<int> readsLeft{1 << 30};

    std::optional<Sealed> read(const std::string& k) const override {
        if (k == key && readsLeft-- <= 0) return std::nullopt;
        return inner->read(k);
    }
    std::vector<std::string> keys(std::string_view prefix) const override { return inner->keys(prefix); }
    bool add(const std::string& k, const std::string& data, std::uint64_t version) const override {
        return inner->add(k, data, version);
    }
    bool replace(const std::string& k, const std::string& data, std::uint64_t from, std::uint64_t to) const override {
        return inner->replace(k, data, from, to);
    }
    bool remove(const std::string& k, std::optional<std::uint64_t> version) const override {
        return inner->remove(k, version);
    }
};

TEST(FindMemo, AHitIsCheckedAgainstTheStoredRecord) {
    auto store = std::make_shared<VanishingStore>();
    auto clock = std::make_shared<platform::ManualClock>();
    auto hub = std::make_shared<Connections>(Connections::Config(testing::everyService()), store, ConnectionNet(),
                                             TokenKeeper::Now{}, clock);
    auto linear = std::make_shared<testing::ScriptedSource>("linear");
    ConnectionsFind finder{hub, {{"linear", linear}}};
    const auto book = hub->keepers().at("linear")->book();
    for (const std::string subject : {"a", "b"}) {
        AccountRecord record;
        record.provider = "linear";
        record.subject = subject;
        record.email = subject + "@example.com";
        record.scopes = {"read", "write"};
        record.refresh = Secret("r");
        testing::store(book, record);
    }
    linear->items("a", 2);
    linear->items("b", 0);
    const auto find = [&] { return finder.find({}, "linear", {}, Patience(20s, clock)); };
    EXPECT_EQ(find().size(), 2u);

    // Count the reads of a's record that listing the accounts takes, then
    // let a's record vanish right after them: the memo's items are dropped
    // and, with nothing else found, the vanished account's failure stands.
    store->key = book.key("a");
    store->readsLeft = 1 << 30;
    hub->readable("linear");
    const int listing = (1 << 30) - store->readsLeft;
    store->readsLeft = listing;
    try {
        find();
        ADD_FAILURE() << "the memo answered for an account that is gone";
    } catch (const AccessNeeded&) {
        EXPECT_EQ(hub->trouble("linear"), ConnectionError(ConnectionError::notConnected));
    }
    auto asked = linear->asked();
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, (std::vector<std::string>{"a", "b"})) << "no source read for memo hits";
}

TEST_F(FindTest, MemoKeysTellEveryFieldApart) {
    Account account;
    account.provider = "linear";
    account.subject = "a";
    std::vector<AppQuery> queries(9);
    queries[1].what = AppQuery::Key{"ABC-1"};
    queries[2].what = AppQuery::Words{"ABC-1"};
    queries[3].person = "ana";
    queries[4].days = {platform::Date{1}};
    queries[5].withLink = true;
    queries[6].kinds = AppQuery::Kinds::pulls;
    queries[7].state = AppQuery::State::open;
    queries[8].role = AppQuery::Role::authored;
    std::set<std::string> keys;
    for (const auto& query : queries) keys.insert(ConnectionsFind::memoKey(account, "linear", query));
    EXPECT_EQ(keys.size(), queries.size());
    EXPECT_NE(ConnectionsFind::memoKey(account, "linear", {}), ConnectionsFind::memoKey(account, "jira", {}));
    EXPECT_EQ(ConnectionsFind::memoKey(account, "linear", queries[3]),
              ConnectionsFind::memoKey(account, "linear", queries[3]));
}

TEST_F(FindTest, CancellationEndsEveryRead) {
    hub.add("linear", "a");
    hub.add("linear", "b");
    std::atomic<int> started{0}, stopped{0};
    const auto waits = [&](const AppQuery&, const Account&, std::stop_token token) -> std::vector<AppItem> {
        ++started;
        while (!token.stop_requested()) std::this_thread::sleep_for(1ms);
        ++stopped;
        throw platform::Cancelled{};
    };
    linear->answer("a", waits);
    linear->answer("b", waits);
    std::stop_source stop;
    auto found = std::async(std::launch::async, [&] {
        try {
            find("linear", {}, stop.get_token());
        } catch (const platform::Cancelled&) {
            return std::string("cancelled");
        }
        return std::string("found");
    });
    while (started < 2) std::this_thread::sleep_for(1ms);
    stop.request_stop();
    EXPECT_EQ(found.get(), "cancelled");
    while (stopped < 2) std::this_thread::sleep_for(1ms);
    EXPECT_FALSE(hub.hub->trouble("linear"));
}

TEST_F(FindTest, OneAccountCancelledCancelsTheFind) {
    hub.add("linear", "a");
    hub.add("linear", "b");
    std::atomic<bool> otherStopped{false};
    linear->fails("a", platform::Cancelled{});
    linear->answer("b", [&](const AppQuery&, const Account&, std::stop_token token) -> std::vector<AppItem> {
        while (!token.stop_requested()) std::this_thread::sleep_for(1ms);
        otherStopped = true;
        return {};
    });
    EXPECT_EQ(failure(), "cancelled");
    while (!otherStopped) std::this_thread::sleep_for(1ms);
}

TEST_F(FindTest, GlanceFallsBackToReviewsOnGitHubOnly) {
    const auto gh = hub.add("github", "g");
    github->answer("g", [](const AppQuery& query, const Account&, std::stop_token) {
        return std::holds_alternative<AppQuery::Reviews>(query.what) ? std::vector<AppItem>(3) : std::vector<AppItem>{};
    });
    EXPECT_EQ(finder.glance("github", gh, calendar).size(), 3u);
    const auto queries = github->queries();
    ASSERT_EQ(queries.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<AppQuery::Mine>(queries[0].what));
    EXPECT_EQ(queries[0].most, 3);
    EXPECT_EQ(queries[0].state, AppQuery::State::open);

    const auto li = hub.add("linear", "l");
    linear->answer("l", [](const AppQuery& query, const Account&, std::stop_token) {
        return std::holds_alternative<AppQuery::Reviews>(query.what) ? std::vector<AppItem>(3) : std::vector<AppItem>{};
    });
    EXPECT_TRUE(finder.glance("linear", li, calendar).empty());
    EXPECT_TRUE(finder.glance("google-calendar", li, calendar).empty());
}

TEST_F(FindTest, FindableAreConnectedAppsWithAReader) {
    EXPECT_TRUE(finder.findable().empty());
    hub.add("github", "g");
    hub.add("linear", "l");
    // Google Calendar is read through the calendars, not by a finder; the
    // same account connects Google Meet, which has one.
    hub.add("google-calendar", "c");
    EXPECT_EQ(finder.findable(), (std::vector<std::string>{"linear", "github", "google-meet"}));
}

TEST_F(FindTest, ChoicesRememberJiraProjectKeysAndChooseEditsTheRecord) {
    auto jira = std::make_shared<testing::ScriptedSource>("jira");
    ConnectionsFind withJira{hub.hub, {{"jira", jira}}};
    const auto account = hub.add("jira", "j");
    jira->setChoices("j", {{"project", {{"ABC", "Alpha", std::nullopt}, {"XYZ", "Zed", std::nullopt}}}});
    EXPECT_EQ(withJira.choices("jira", account).at("project").size(), 2u);
    EXPECT_EQ(withJira.kept(account)->keys, (std::set<std::string>{"ABC", "XYZ"}));

    withJira.choose("project", AccountChoice{"ABC", "Alpha", std::nullopt}, account);
    withJira.choose("team", AccountChoice{"T", "Team", std::nullopt}, account);
    EXPECT_EQ(withJira.kept(account)->chosen.size(), 2u);
    withJira.choose("project", std::nullopt, account);
    withJira.choose("team", std::nullopt, account);
    const auto record = hub.hub->keepers().at("atlassian")->book().record("j");
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->first.choices) << "an empty map is stored as none";

    Account stranger = account;
    stranger.subject = "nobody";
    EXPECT_FALSE(withJira.kept(stranger));
    withJira.choose("project", AccountChoice{"ABC", "Alpha", std::nullopt}, stranger);  // writes nothing
    EXPECT_FALSE(hub.hub->keepers().at("atlassian")->book().record("nobody"));
    stranger.provider = "nowhere";
    EXPECT_FALSE(withJira.kept(stranger));
}

TEST_F(FindTest, TwinsGoByJiraProjectKeys) {
    // Neither or only one connected.
    EXPECT_FALSE(finder.isTwins("ABC-1", "linear", false));
    const auto jira = hub.add("jira", "j");
    EXPECT_TRUE(finder.isTwins("ABC-1", "linear", false)) << "only the twin is connected";
    EXPECT_FALSE(finder.isTwins("ABC-1", "jira", false)) << "the twin of jira is not connected";
    hub.add("linear", "l");
    EXPECT_FALSE(finder.isTwins("ABC-1", "linear", false)) << "no Jira account knows ABC";
    EXPECT_TRUE(finder.isTwins("ABC-1", "jira", false));
    hub.edit(jira, [](AccountRecord& record) { record.keys = std::set<std::string>{"ABC"}; });
    EXPECT_TRUE(finder.isTwins("ABC-1", "linear", false));
    EXPECT_FALSE(finder.isTwins("ABC-1", "jira", false));
    EXPECT_TRUE(finder.isTwins("ABC", "linear", false)) << "a key without a hyphen is looked up whole";
    EXPECT_FALSE(finder.isTwins("ABCD-1", "linear", false));
    EXPECT_FALSE(finder.isTwins("ABC-1", "linear", true));
    EXPECT_FALSE(finder.isTwins("XYZ-1", "jira", true));
    EXPECT_FALSE(finder.isTwins("ABC-1", "github", false));
}

TEST_F(FindTest, BodyIsOnlyForNotionItemsOfAKnownAccount) {
    EXPECT_FALSE(finder.body(item("linear:l/page", "linear")));
    // The hub's own Notion reader, but no such account: nothing is read.
    EXPECT_FALSE(finder.body(item("notion:n/page", "notion")));
    EXPECT_FALSE(finder.body(item("no-slash", "notion")));
}

}  // namespace
}  // namespace velmoran

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include "Platform/Foundation/Json.hpp"

#include "Platform/Runtime/Cancelled.hpp"
#include "Platform/Runtime/Clock.hpp"
#include "VelmoranKit/Apps/ConnectionError.hpp"
#include "VelmoranKit/Apps/OAuthProvider.hpp"
#include "VelmoranKit/Apps/OwnClients.hpp"
#include "VelmoranKit/Apps/Refresh.hpp"
#include "VelmoranKit/Apps/Secret.hpp"
#include "VelmoranKit/Apps/TokenKeeper.hpp"
#include "tests/support/AccountsFixture.hpp"
#include "tests/support/FakeServices.hpp"
#include "tests/support/TlsServer.hpp"

namespace velmoran {
namespace {

using namespace std::chrono_literals;
using platform::Date;
using testing::recordOf;
using testing::TokenEndpoint;

ConnectionError::Case failureOf(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const ConnectionError& error) {
        // No token ever stands in a failure's text.
        std::string text = error.what();
        EXPECT_EQ(text.find("access-"), std::string::npos);
        EXPECT_EQ(text.find("refresh-"), std::string::npos);
        return error.value;
    }
    ADD_FAILURE() << "no ConnectionError";
    return ConnectionError::changed;
}

class KeeperTest : public ::testing::Test {
protected:
    std::shared_ptr<TokenKeeper> keeperOver(std::shared_ptr<const SecretStore> over,
                                            std::shared_ptr<platform::Clock> clock = {}) {
        return std::make_shared<TokenKeeper>(testing::acmeProvider(), std::move(over), testing::netTo(endpoint.port()),
                                             [this] { return Date::now().adding(shift.load()); }, std::move(clock));
    }
    // A stored account whose token ran out an hour ago.
    Account expired(const std::string& subject = "s") {
        auto now = Date::now();
        auto record = recordOf(subject, "old", now.adding(-7200), now.adding(-3600));
        testing::store(book, record);
        return record.account();
    }
    AccountRecord stored(const std::string& subject = "s") { return book.record(subject)->first; }

    TokenEndpoint endpoint;
    std::shared_ptr<MemoryStore> memory = std::make_shared<MemoryStore>();
    AccountBook book{"acme", memory};
    std::atomic<double> shift{0};
    std::shared_ptr<TokenKeeper> keeper = keeperOver(memory);
};

TEST_F(KeeperTest, aGoodTokenCostsNoRequest) {
    auto now = Date::now();
    auto record = recordOf("s", "good", now.adding(-10), now.adding(121));
    testing::store(book, record);
    EXPECT_EQ(keeper->token(record.account(), std::nullopt, Patience(5s)), Secret("good"));
    EXPECT_EQ(endpoint.tokenRequests(), 0);
    // Two minutes before the end it is refreshed instead.
    record = recordOf("s", "good", now.adding(-10), now.adding(119));
    testing::store(book, record);
    EXPECT_EQ(keeper->token(record.account(), std::nullopt, Patience(5s)), Secret("access-1"));
    EXPECT_EQ(endpoint.tokenRequests(), 1);
    EXPECT_EQ(stored().access, Secret("access-1"));
    EXPECT_EQ(endpoint.forms().at(0), "grant_type=refresh_token&refresh_token=refresh-0&client_id=acme-client");
}

TEST_F(KeeperTest, twoAskersShareOneRequest) {
    auto account = expired();
    endpoint.setDelay(300ms);
    auto a = std::async(std::launch::async, [&] { return keeper->token(account, std::nullopt, Patience(5s)); });
    auto b = std::async(std::launch::async, [&] { return keeper->token(account, std::nullopt, Patience(5s)); });
    EXPECT_EQ(a.get(), Secret("access-1"));
    EXPECT_EQ(b.get(), Secret("access-1"));
    EXPECT_EQ(endpoint.tokenRequests(), 1);
}

TEST_F(KeeperTest, aShortPatienceGivesUpWhileALaterAskerJoins) {
    auto account = expired();
    endpoint.setDelay(1500ms);
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(failureOf([&] { keeper->token(account, std::nullopt, Patience(200ms)); }), ConnectionError::unreachable);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
    EXPECT_EQ(keeper->token(account, std::nullopt, Patience(5s)), Secret("access-1"));
    EXPECT_EQ(endpoint.tokenRequests(), 1);
}

TEST_F(KeeperTest, aCancelledAskerLeavesTheRefreshToFinish) {
    auto account = expired();
    endpoint.setDelay(600ms);
    std::stop_source stop;
    auto asker = std::async(std::launch::async, [&] { keeper->token(account, std::nullopt, Patience(5s), {}, stop.get_token()); });
    while (endpoint.tokenRequests() == 0) std::this_thread::sleep_for(5ms);
    stop.request_stop();
    EXPECT_THROW(asker.get(), platform::Cancelled);
    EXPECT_EQ(keeper->token(account, std::nullopt, Patience(5s)), Secret("access-1"));
    EXPECT_EQ(endpoint.tokenRequests(), 1);
}

TEST_F(KeeperTest, aRefusedTokenIsNeverHandedOutAgain) {
    auto now = Date::now();
    auto record = recordOf("s", "refused-one", now, now.adding(3600));
    testing::store(book, record);
    // The first refresh answers the very token that was refused.
    endpoint.setHandler([this](const std::string&) {
        return TokenEndpoint::Reply{200, endpoint.tokenRequests() == 1
                                             ? R"({"access_token":"refused-one","token_type":"bearer"})"
                                             : R"({"access_token":"fresh","token_type":"bearer"})"};
    });
    EXPECT_EQ(keeper->token(record.account(), std::nullopt, Patience(5s), Secret("refused-one")), Secret("fresh"));
    EXPECT_EQ(endpoint.tokenRequests(), 2);
}

TEST_F(KeeperTest, scopesAndEndedRecords) {
    auto provider = testing::acmeProvider();
    provider.tellsScopes = true;
    TokenKeeper strict(provider, memory, testing::netTo(endpoint.port()));
    auto now = Date::now();
    auto record = recordOf("s", "good", now, now.adding(3600));
    record.ended = true;
    testing::store(book, record);
    EXPECT_EQ(failureOf([&] { strict.token(record.account(), "write", Patience(5s)); }), ConnectionError::permissionMissing);
    EXPECT_EQ(failureOf([&] { strict.token(record.account(), "read", Patience(5s)); }), ConnectionError::signInAgain);
    EXPECT_EQ(failureOf([&] { keeper->token(record.account(), "write", Patience(5s)); }), ConnectionError::signInAgain);
    EXPECT_EQ(failureOf([&] { keeper->token(recordOf("nobody", "", now, now).account(), {}, Patience(5s)); }),
              ConnectionError::notConnected);
    memory->add(book.key("cut"), "{\"provider\":", 1);
    EXPECT_EQ(failureOf([&] { keeper->stillConnected(recordOf("cut", "", now, now).account()); }), ConnectionError::broken);
    memory->setLocked(true);
    EXPECT_EQ(failureOf([&] { keeper->token(record.account(), {}, Patience(5s)); }), ConnectionError::locked);
    EXPECT_EQ(endpoint.tokenRequests(), 0);
}

TEST_F(KeeperTest, refusedMarksOnlyTheStoredToken) {
    auto now = Date::now();
    auto record = recordOf("s", "current", now, now.adding(3600));
    testing::store(book, record);
    keeper->refused(Secret("older"), record.account());
    EXPECT_FALSE(stored().ended);
    keeper->refused(Secret("current"), record.account());
    EXPECT_TRUE(stored().ended);
    EXPECT_EQ(stored().access, std::nullopt);
    EXPECT_TRUE(book.accounts().at(0).mustConnectAgain);
    EXPECT_EQ(failureOf([&] { keeper->token(record.account(), {}, Patience(5s)); }), ConnectionError::signInAgain);
}

TEST_F(KeeperTest, keepStoresAndDropsThePendingRevocationsOfTheAccount) {
    memory->add(keeper->ending() + "1", Ending{"s", Secret("r-old"), std::nullopt}.encoded(), 1);
    memory->add(keeper->ending() + "2", R"("bare-token")", 1);
    memory->add(keeper->ending() + "3", Ending{"other", Secret("r-x"), std::nullopt}.encoded(), 1);
    memory->add(keeper->ending() + "4", "unreadable", 1);
    memory->add(book.key("s"), "{cut", 1);
    TokenAnswer answer;
    answer.access = Secret("a");
    answer.lasts = 600;
    auto account = keeper->keep(answer, Secret("r-new"), "s", "s@x", {"read"}, "", std::nullopt);
    EXPECT_EQ(account.subject, "s");
    EXPECT_EQ(stored().refresh, Secret("r-new"));
    EXPECT_EQ(stored().place, std::nullopt);
    EXPECT_EQ(memory->keys(keeper->ending()),
              (std::vector<std::string>{keeper->ending() + "3", keeper->ending() + "4"}));
}

TEST_F(KeeperTest, aRefusedGrantEndsTheAccountOnlyWhileItsTokenIsTheOneSent) {
    auto account = expired();
    endpoint.setHandler([](const std::string&) { return TokenEndpoint::Reply{400, R"({"error":"invalid_grant"})"}; });
    EXPECT_EQ(failureOf([&] { keeper->token(account, {}, Patience(5s)); }), ConnectionError::signInAgain);
    EXPECT_TRUE(stored().ended);

    // Another process rotates the refresh token while the request is out.
    account = expired();
    endpoint.setHandler([this](const std::string&) {
        auto now = Date::now();
        auto rotated = recordOf("s", "theirs", now, now.adding(3600), "refresh-theirs");
        testing::store(book, rotated);
        return TokenEndpoint::Reply{400, R"({"error":"invalid_grant"})"};
    });
    EXPECT_EQ(keeper->token(account, {}, Patience(5s)), Secret("theirs"));
    EXPECT_FALSE(stored().ended);
}

TEST_F(KeeperTest, answersAndFailuresOfTheEndpoint) {
    struct Case {
        int status;
        std::string body;
        ConnectionError::Case failure;
    };
    for (const auto& c : {Case{503, "", ConnectionError::unreachable}, Case{200, "[]", ConnectionError::broken},
                          Case{401, R"({"error":"invalid_client"})", ConnectionError::refused}}) {
        auto account = expired();
        endpoint.setHandler([c](const std::string&) { return TokenEndpoint::Reply{c.status, c.body}; });
        EXPECT_EQ(failureOf([&] { keeper->token(account, {}, Patience(5s)); }), c.failure) << c.status;
        EXPECT_FALSE(stored().ended);
        EXPECT_EQ(memory->read("lock:acme:s"), std::nullopt);
    }
}

TEST_F(KeeperTest, aRotatedTokenKeepsTheRefreshTokenAndScopesRight) {
    auto account = expired();
    endpoint.setHandler([](const std::string&) {
        return TokenEndpoint::Reply{200, R"({"access_token":"n","token_type":"bearer","refresh_token":"r2","scope":""})"};
    });
    keeper->token(account, {}, Patience(5s));
    EXPECT_EQ(stored().refresh, Secret("r2"));
    EXPECT_EQ(stored().scopes, (std::set<std::string>{"read"}));
}

TEST_F(KeeperTest, aDisconnectionDuringTheRefreshQueuesTheRotatedToken) {
    auto account = expired();
    endpoint.setHandler([this](const std::string&) {
        memory->remove(book.key("s"));
        return TokenEndpoint::Reply{200, R"({"access_token":"n","token_type":"bearer","refresh_token":"rotated"})"};
    });
    EXPECT_EQ(failureOf([&] { keeper->token(account, {}, Patience(5s)); }), ConnectionError::notConnected);
    // The keeper revokes it right after.
    for (int i = 0; i < 400 && endpoint.revokeRequests() == 0; ++i) std::this_thread::sleep_for(5ms);
    ASSERT_EQ(endpoint.revocations().size(), 1u);
    EXPECT_EQ(endpoint.revocations().at(0), "token=rotated&client_id=acme-client");
    for (int i = 0; i < 400 && keeper->isEnding(); ++i) std::this_thread::sleep_for(5ms);
    EXPECT_FALSE(keeper->isEnding());
}

struct LockCase {
    std::string name;
    std::function<std::string(Date)> value;
};

class StaleLock : public KeeperTest, public ::testing::WithParamInterface<LockCase> {};

TEST_P(StaleLock, isTakenOverAtOnce) {
    // The lock clock never moves: a keeper that waited on the lock would
    // sleep on it until the test moves it on.
    auto clock = std::make_shared<platform::ManualClock>();
    auto held = keeperOver(memory, clock);
    auto account = expired();
    memory->add("lock:acme:s", GetParam().value(Date::now()), 99);
    auto asker = std::async(std::launch::async, [&] { return held->token(account, {}, Patience(5s)); });
    if (asker.wait_for(30s) != std::future_status::ready) {
        ADD_FAILURE() << "the keeper waited on a stale lock";
        while (asker.wait_for(10ms) != std::future_status::ready) clock->advance(1s);
    }
    EXPECT_EQ(asker.get(), Secret("access-1"));
    EXPECT_EQ(memory->read("lock:acme:s"), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StaleLock,
    ::testing::Values(LockCase{"past", [](Date now) { return nlohmann::json(now.adding(-1).secondsSince2001).dump(); }},
                      LockCase{"farAhead", [](Date now) { return nlohmann::json(now.adding(19).secondsSince2001).dump(); }},
                      LockCase{"notADate", [](Date) { return std::string("\"soon\""); }},
                      LockCase{"leftByADeadHolder",
                               [](Date now) { return nlohmann::json(now.adding(-9.5).secondsSince2001).dump(); }}),
    [](const auto& info) { return info.param.name; });

TEST_F(KeeperTest, aLiveLockHeldTooLongGivesUnreachableWithoutARequest) {
    auto clock = std::make_shared<platform::ManualClock>();
    auto held = keeperOver(memory, clock);
    auto account = expired();
    memory->add("lock:acme:s", nlohmann::json(Date::now().adding(9).secondsSince2001).dump(), 99);
    auto asker = std::async(std::launch::async, [&] { held->token(account, {}, Patience(60s)); });
    // Each poll sleeps 0.12 s on the lock clock; ten seconds of them.
    for (int i = 0; i < 400 && asker.wait_for(0ms) != std::future_status::ready; ++i) {
        if (clock->waitForSleepers(1, 50ms)) clock->advance(120ms);
    }
    ASSERT_EQ(asker.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(failureOf([&] { asker.get(); }), ConnectionError::unreachable);
    EXPECT_EQ(endpoint.tokenRequests(), 0);
    EXPECT_TRUE(memory->read("lock:acme:s"));
}

TEST_F(KeeperTest, anotherProcessStoringWhileTheLockIsHeldIsPickedUp) {
    auto clock = std::make_shared<platform::ManualClock>();
    auto held = keeperOver(memory, clock);
    auto account = expired();
    memory->add("lock:acme:s", nlohmann::json(Date::now().adding(9).secondsSince2001).dump(), 99);
    auto asker = std::async(std::launch::async, [&] { return held->token(account, {}, Patience(60s)); });
    ASSERT_TRUE(clock->waitForSleepers(1));
    auto now = Date::now();
    testing::store(book, recordOf("s", "theirs", now, now.adding(3600)));
    clock->advance(120ms);
    EXPECT_EQ(asker.get(), Secret("theirs"));
    EXPECT_EQ(endpoint.tokenRequests(), 0);
}

TEST_F(KeeperTest, lostRacesWhileStoringGiveBroken) {
    auto account = expired();
    // Every answer arrives after another writer changed the record.
    endpoint.setHandler([](const std::string&) {
        return TokenEndpoint::Reply{200, R"({"access_token":"n","token_type":"bearer"})"};
    });
    struct Churning : SecretStore {
        std::shared_ptr<MemoryStore> inner;
        std::optional<Sealed> read(const std::string& key) const override { return inner->read(key); }
        std::vector<std::string> keys(std::string_view prefix) const override { return inner->keys(prefix); }
        bool add(const std::string& key, const std::string& data, std::uint64_t v) const override {
            return inner->add(key, data, v);
        }
        bool replace(const std::string& key, const std::string& data, std::uint64_t from, std::uint64_t to) const override {
            if (key.starts_with("account:")) return false;
            return inner->replace(key, data, from, to);
        }
        bool remove(const std::string& key, std::optional<std::uint64_t> v) const override { return inner->remove(key, v); }
    };
    auto churning = std::make_shared<Churning>();
    churning->inner = memory;
    auto raced = keeperOver(churning);
    EXPECT_EQ(failureOf([&] { raced->token(account, {}, Patience(5s)); }), ConnectionError::broken);
    EXPECT_EQ(stored().access, Secret("old"));
}

// Ending accounts

TEST_F(KeeperTest, disconnectingWithTheNetworkDownLeavesOnePendingItem) {
    auto now = Date::now();
    testing::store(book, recordOf("s", "a", now, now.adding(3600), "to-revoke"));
    // Nothing listens on this layer's port.
    TokenKeeper offline(testing::acmeProvider(), memory, testing::netTo(1));
    EXPECT_FALSE(offline.disconnect("s"));
    EXPECT_EQ(book.record("s"), std::nullopt);
    EXPECT_EQ(memory->keys(keeper->ending()).size(), 1u);
    EXPECT_TRUE(keeper->isEnding());
    EXPECT_TRUE(keeper->disconnect("nobody"));

    keeper->endWhatWaits();
    EXPECT_FALSE(keeper->isEnding());
    ASSERT_EQ(endpoint.revocations().size(), 1u);
    EXPECT_EQ(endpoint.revocations().at(0), "token=to-revoke&client_id=acme-client");
}

TEST_F(KeeperTest, revocationOutcomesByStatus) {
    for (int status : {200, 400, 401, 503}) {
        memory->add(keeper->ending() + std::to_string(status), Ending{"s", Secret("r"), std::nullopt}.encoded(), 1);
        endpoint.setRevokeStatus(status);
        keeper->endWhatWaits();
        EXPECT_EQ(keeper->isEnding(), status == 503) << status;
        memory->remove(keeper->ending() + std::to_string(status));
    }
}

TEST_F(KeeperTest, revocationsWaitWhileASignInIsUnderWay) {
    memory->add(keeper->ending() + "1", R"("bare")", 1);
    auto signIn = std::make_shared<int>(0);
    keeper->begins(signIn);
    keeper->endWhatWaits();
    EXPECT_EQ(endpoint.revokeRequests(), 0);
    signIn.reset();
    keeper->endWhatWaits();
    EXPECT_EQ(endpoint.revokeRequests(), 1);
    EXPECT_FALSE(keeper->isEnding());
}

TEST_F(KeeperTest, registeredClientsRevokeAtTheirOwnEndpoint) {
    auto now = Date::now();
    auto record = recordOf("s", "a", now, now.adding(3600), "r");
    record.client = OwnClient{"own-id", "http://127.0.0.1:9/x", "https://auth.test/a", "https://auth.test/token",
                              "https://auth.test/revoke", std::nullopt};
    testing::store(book, record);
    auto provider = testing::acmeProvider();
    provider.revoke.reset();
    TokenKeeper keeperWithout(provider, memory, testing::netTo(endpoint.port()));
    EXPECT_TRUE(keeperWithout.disconnect("s"));
    EXPECT_EQ(endpoint.revocations().at(0), "token=r&client_id=own-id");
    // Without any endpoint nothing is kept or sent.
    testing::store(book, recordOf("t", "a", now, now.adding(3600)));
    EXPECT_TRUE(keeperWithout.disconnect("t"));
    EXPECT_FALSE(keeperWithout.isEnding());
    EXPECT_EQ(endpoint.revokeRequests(), 1);
}

TEST_F(KeeperTest, aLockedStoreStopsADisconnection) {
    auto now = Date::now();
    testing::store(book, recordOf("s", "a", now, now.adding(3600)));
    memory->setLocked(true);
    EXPECT_EQ(failureOf([&] { keeper->disconnect("s"); }), ConnectionError::locked);
    memory->setLocked(false);
    EXPECT_TRUE(book.record("s"));
}

// Todoist's RFC 7009 endpoint on its API host (its web host has none). A
// client authenticates as RFC 6749 has it: a confidential one with its id and
// secret, a public one (registered with "none", as ours are) by its id in the
// form alone; an empty secret is no secret, and the client is refused.
TEST(TodoistRevocation, aPublicClientNamesItselfInTheForm) {
    testing::LocalServer server(&testing::serviceCertificates());
    std::mutex lock;
    std::vector<std::string> revoked;
    server.routes().Post("/api/v1/revoke", [&](const httplib::Request& request, httplib::Response& response) {
        if (request.get_header_value("Host") != "api.todoist.com") {
            response.status = 404;
            return;
        }
        const auto refuse = [&] {
            response.status = 401;
            response.set_content(R"({"error":"invalid_client"})", "application/json");
        };
        // The one client registered, public: it holds no secret to present.
        if (request.has_header("Authorization") || request.get_param_value("client_id") != "own id") return refuse();
        if (!request.has_param("token")) {
            response.status = 400;
            response.set_content(R"({"error":"invalid_request"})", "application/json");
            return;
        }
        std::lock_guard held(lock);
        revoked.push_back(request.get_param_value("token"));
    });
    server.start();

    auto memory = std::make_shared<MemoryStore>();
    const AccountBook book{"todoist", memory};
    const auto now = Date::now();
    auto record = recordOf("s", "a", now, now.adding(3600), "to-revoke");
    record.client = OwnClient{"own id", "http://localhost:9/signed-in", "https://todoist.com/oauth/authorize",
                              "https://todoist.com/oauth/access_token", std::nullopt, std::nullopt};
    testing::store(book, record);
    TokenKeeper keeper(OAuthProvider::todoist("", ""), memory, testing::netToServices(server.port()));
    EXPECT_TRUE(keeper.disconnect("s"));
    EXPECT_FALSE(keeper.isEnding());
    std::lock_guard held(lock);
    EXPECT_EQ(revoked, std::vector<std::string>{"to-revoke"});
}

}  // namespace
}  // namespace velmoran

// Two real processes over one keychain file: the second is this test
// executable again, running one of the *Child cases below.
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "VelmoranKit/Apps/TokenKeeper.hpp"
#include "tests/support/AccountsFixture.hpp"
#include "tests/support/SelfProcess.hpp"
#include "tests/support/TempHome.hpp"

namespace velmoran {
namespace {

using namespace std::chrono_literals;
using platform::Date;
using testing::childSetting;
using testing::SelfProcess;

// Each Child case skips unless this variable names its role, so a normal test run skips them and
// only the spawned copy of this executable runs one.
constexpr const char* roleVariable = "VELMORAN_TEST_ROLE";
// Edits per process; the parent expects 2 × 40 = 80 keys when both processes finish.
constexpr int edits = 40;

// Each edit goes through its own change call, which must return true, and adds a key unique to
// this process and index. A lost update therefore leaves fewer than 80 keys.
void addKeys(const AccountBook& book, const std::string& who) {
    for (int i = 0; i < edits; ++i) {
        auto key = who + "-" + std::to_string(i);
        ASSERT_TRUE(book.change("s", [&key](AccountRecord& record) {
            // A record without keys starts from an empty set.
            auto keys = record.keys.value_or(std::set<std::string>{});
            keys.insert(key);
            record.keys = keys;
        }));
    }
}

TEST(TwoProcessChild, changesTheRecord) {
    if (childSetting(roleVariable) != "change") GTEST_SKIP() << "run by TwoProcesses";
    addKeys(AccountBook{"acme", std::make_shared<KeychainStore>()}, "child");
}

TEST(TwoProcesses, changeTheSameRecordWithoutLosingAnEdit) {
    testing::TempHome home;
    AccountBook book{"acme", std::make_shared<KeychainStore>()};
    // The record exists before either process starts, so every edit changes an existing record.
    testing::store(book, testing::recordOf("s", "t", Date{0}, Date{1}));
    // The child starts before the parent's own edits so that the two processes' changes overlap.
    SelfProcess child("TwoProcessChild.changesTheRecord", {{roleVariable, "change"}});
    addKeys(book, "parent");
    ASSERT_EQ(child.wait(), 0);
    EXPECT_EQ(book.record("s")->first.keys->size(), 2u * edits);
}

// Each call builds a new keeper over its own KeychainStore and asks for the token of account
// acme/s, waiting up to 15 seconds.
Secret refreshHere(int port, const std::string& authority) {
    TokenKeeper keeper(testing::acmeProvider(), std::make_shared<KeychainStore>(), testing::netTo(port, authority));
    Account account;
    account.provider = "acme";
    account.subject = "s";
    return keeper.token(account, std::nullopt, Patience(15s));
}

TEST(TwoProcessChild, refreshesTheAccount) {
    if (childSetting(roleVariable) != "refresh") GTEST_SKIP() << "run by TwoProcesses";
    // The child reads the endpoint port and authority file from the variables set by the parent,
    // and must receive the same rotated token as the parent.
    auto token = refreshHere(std::stoi(childSetting("VELMORAN_TEST_PORT")), childSetting("VELMORAN_TEST_AUTHORITY"));
    EXPECT_EQ(token, Secret("access-1"));
}

TEST(TwoProcesses, refreshOneExpiredAccountWithOneRequest) {
    testing::TempHome home;
    testing::TokenEndpoint endpoint;
    // The 1.5-second delay keeps the first refresh in flight while the other process asks, so one
    // of them has to wait for the other's result.
    endpoint.setDelay(1500ms);
    endpoint.setRotating(true);
    AccountBook book{"acme", std::make_shared<KeychainStore>()};
    auto now = Date::now();
    // Both dates lie one and two hours in the past, so the stored token is expired and a refresh
    // is required.
    testing::store(book, testing::recordOf("s", "access-0", now.adding(-7200), now.adding(-3600)));
    auto authority = testing::accountCertificates().authorityFile().string();
    SelfProcess child("TwoProcessChild.refreshesTheAccount", {{roleVariable, "refresh"},
                                                              {"VELMORAN_TEST_PORT", std::to_string(endpoint.port())},
                                                              {"VELMORAN_TEST_AUTHORITY", authority}});
    EXPECT_EQ(refreshHere(endpoint.port(), authority), Secret("access-1"));
    ASSERT_EQ(child.wait(), 0);
    // Exactly one token request between the two processes, and the rotated refresh token was
    // stored.
    EXPECT_EQ(endpoint.tokenRequests(), 1);
    EXPECT_EQ(book.record("s")->first.refresh, Secret("refresh-1"));
    // No lock entry is left behind once both processes are done.
    EXPECT_EQ(book.store->read("lock:acme:s"), std::nullopt);
    // The keychain file is the only place a token rests, and no name carries one.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path())) {
        auto name = entry.path().filename().string();
        EXPECT_EQ(name.find("access-"), std::string::npos) << name;
        EXPECT_EQ(name.find("refresh-"), std::string::npos) << name;
    }
}

}  // namespace
}  // namespace velmoran

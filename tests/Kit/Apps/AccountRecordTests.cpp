/*
 * Checks how account data is kept. An AccountRecord decodes from and encodes to a stored JSON
 * form, gives a token-free account view, and judges whether its access token can be used at a
 * given Date. AccountBook keeps one record per subject in a SecretStore under book.key(subject):
 * it lists them, edits them by compare-and-swap, and salvages refresh tokens from documents that
 * are not full records. MemoryStore plays the store, and RacingStore wraps it so that every
 * replace loses. Smaller tests cover kept OAuth clients, Ending's two stored forms, scope grants
 * and error values.
 */
#include <memory>
#include <string>
#include <unordered_set>

#include <gtest/gtest.h>
#include "Platform/Foundation/Json.hpp"

#include "VelmoranKit/Apps/AccountBook.hpp"
#include "VelmoranKit/Apps/ConnectionError.hpp"
#include "VelmoranKit/Apps/OAuthProvider.hpp"
#include "VelmoranKit/Apps/OwnClients.hpp"
#include "tests/support/AccountsFixture.hpp"

namespace velmoran {
namespace {

using platform::Date;
using testing::recordOf;

// Every stored field is present; tests remove or retype one at a time to see which ones decode
// needs.
const std::string fullRecord = R"({"provider":"acme","subject":"s1","email":"a@b.c","scopes":["read"],)"
                               R"("refresh":"r1","access":"a1","accessFrom":1000,"accessUntil":4600,"ended":false})";

TEST(AccountRecordJSON, readsAndWritesTheStoredForm) {
    auto record = AccountRecord::decode(fullRecord);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->access, Secret("a1"));
    EXPECT_EQ(record->accessUntil, Date{4600});
    // Encoding and then decoding again gives an equal record.
    auto again = AccountRecord::decode(record->encoded());
    EXPECT_EQ(again, record);
    auto json = nlohmann::json::parse(record->encoded());
    // Fields the record does not have, such as place and chosen here, are left out of the stored
    // form.
    EXPECT_FALSE(json.contains("place"));
    EXPECT_FALSE(json.contains("chosen"));
    EXPECT_EQ(json.at("refresh"), "r1");
}

TEST(AccountRecordJSON, refusesBrokenDocuments) {
    auto without = [](const char* key) {
        auto json = nlohmann::json::parse(fullRecord);
        json.erase(key);
        return json.dump();
    };
    // A missing ended, refresh or scopes, the text cut at 40 characters, a JSON array and an empty
    // string all decode to nothing.
    for (const auto& text : {without("ended"), without("refresh"), without("scopes"), fullRecord.substr(0, 40),
                             std::string(R"([1,2])"), std::string("")}) {
        // The size labels which case failed.
        EXPECT_EQ(AccountRecord::decode(text), std::nullopt) << text.size();
    }
    auto mistyped = nlohmann::json::parse(fullRecord);
    // A number for the bool ended, and below a bool for the date accessFrom, are refused as well.
    mistyped["ended"] = 0;
    EXPECT_EQ(AccountRecord::decode(mistyped.dump()), std::nullopt);
    mistyped = nlohmann::json::parse(fullRecord);
    mistyped["accessFrom"] = true;
    EXPECT_EQ(AccountRecord::decode(mistyped.dump()), std::nullopt);
}

TEST(AccountRecordAccount, fillsTheTokenFreeView) {
    auto record = *AccountRecord::decode(fullRecord);
    auto account = record.account();
    // The id joins provider and subject with a colon.
    EXPECT_EQ(account.id(), "acme:s1");
    EXPECT_EQ(account.place, "");
    EXPECT_TRUE(account.keys.empty());
    EXPECT_TRUE(account.chosen.empty());
    // With no chosen calendars the view has no calendars at all, whereas an empty chosen list
    // gives an empty list.
    EXPECT_EQ(account.calendars, std::nullopt);
    record.chosen = std::vector<AccountCalendar>{};
    record.ended = true;
    EXPECT_EQ(record.account().calendars, std::vector<AccountCalendar>{});
    // An ended record asks to be connected again.
    EXPECT_TRUE(record.account().mustConnectAgain);
}

struct UsableCase {
    std::string name;
    double now;
    bool usable;
};

class AccountRecordUsable : public ::testing::TestWithParam<UsableCase> {};

// Taking the dates as access from 1000 until 5000, the record is usable only when now is after
// 1000 - 300 = 700 and before 5000 - 120 = 4880. So 701, 2000 and 4879 pass, while 700, 4880 and
// 5001 fail.
TEST_P(AccountRecordUsable, atTheEdges) {
    auto record = recordOf("s", "tok", Date{1000}, Date{5000});
    EXPECT_EQ(record.usable(Date{GetParam().now}).has_value(), GetParam().usable);
}

// The last argument turns each case's name into its test name.
INSTANTIATE_TEST_SUITE_P(Cases, AccountRecordUsable,
                         ::testing::Values(UsableCase{"wellWithin", 2000, true},
                                           UsableCase{"justBeforeTheSpare", 4879, true},
                                           UsableCase{"exactly120Before", 4880, false},
                                           UsableCase{"expired", 5001, false},
                                           UsableCase{"clockSetBack", 701, true},
                                           UsableCase{"exactly300Before", 700, false}),
                         [](const auto& info) { return info.param.name; });

TEST(AccountRecordUsableRules, needDatesAndNoEnd) {
    auto record = recordOf("s", "tok", Date{1000}, Date{5000});
    record.ended = true;
    // An ended record, or one without an access start, is never usable.
    EXPECT_EQ(record.usable(Date{2000}), std::nullopt);
    record.ended = false;
    record.accessFrom.reset();
    EXPECT_EQ(record.usable(Date{2000}), std::nullopt);
}

TEST(AccountCalendarJSON, readsOlderDocuments) {
    auto read = [](const char* text) { return nlohmann::json::parse(text).get<AccountCalendar>(); };
    // Older documents have no isOwn: a primary calendar, or one with isOn true, counts as own, and
    // any other does not.
    EXPECT_TRUE(read(R"({"id":"p","name":"P","isPrimary":true})").isOwn);
    EXPECT_TRUE(read(R"({"id":"c","name":"C","isPrimary":false,"isOn":true})").isOwn);
    EXPECT_FALSE(read(R"({"id":"c","name":"C","isPrimary":false})").isOwn);
    // When written back, only isOwn is stored.
    auto written = nlohmann::json(read(R"({"id":"c","name":"C","isPrimary":false,"isOn":true})"));
    EXPECT_TRUE(written.contains("isOwn"));
    EXPECT_FALSE(written.contains("isOn"));
    AccountCalendar calendar("c", "C", false, true, std::nullopt);
    calendar.isOnPhone = true;
    // isOnPhone alone does not turn the calendar on; a choice of true does.
    EXPECT_FALSE(calendar.isOn());
    calendar.choice = true;
    EXPECT_TRUE(calendar.isOn());
}

class AccountBookTest : public ::testing::Test {
protected:
    // The book and the tests share this store, so tests can plant raw documents next to the book's
    // own.
    std::shared_ptr<MemoryStore> memory = std::make_shared<MemoryStore>();
    AccountBook book{"acme", memory};
};

TEST_F(AccountBookTest, listsSubjectsInOrderAndPlaceholdersForBadRecords) {
    EXPECT_TRUE(book.accounts().empty());
    // Stored out of order; subjects come back sorted.
    for (auto subject : {"zed", "amy", "bob"}) testing::store(book, recordOf(subject, "t", Date{0}, Date{1}));
    // This key belongs to provider "acmeco": its name starts with "acme", yet this book does not
    // list it.
    memory->add("account:acmeco:x", "{}", 1);
    // Cut, and one that names another subject than its key.
    memory->add(book.key("cut"), fullRecord.substr(0, 30), 1);
    auto other = recordOf("someone-else", "t", Date{0}, Date{1});
    memory->add(book.key("mismatch"), other.encoded(), 1);
    // A document of provider "acme" under another provider's key.
    memory->add("account:acmeco:zed", recordOf("zed", "t", Date{0}, Date{1}).encoded(), 1);
    // The acme-provider record stored under an acmeco key is refused when read.
    EXPECT_THROW((AccountBook{"acmeco", memory}.record("zed")), VaultError);
    EXPECT_EQ(book.subjects(), (std::vector<std::string>{"amy", "bob", "cut", "mismatch", "zed"}));
    auto accounts = book.accounts();
    ASSERT_EQ(accounts.size(), 5u);
    // Index 2 is cut and index 3 is mismatch; both become unreadable placeholders, and cut also
    // asks to be connected again.
    EXPECT_TRUE(accounts[2].isUnreadable);
    EXPECT_TRUE(accounts[2].mustConnectAgain);
    EXPECT_TRUE(accounts[3].isUnreadable);
    EXPECT_FALSE(accounts[4].isUnreadable);
    EXPECT_THROW(book.record("mismatch"), VaultError);
    memory->setLocked(true);
    // A locked store makes listing throw instead of returning an empty list.
    EXPECT_THROW(book.accounts(), VaultError);
}

TEST_F(AccountBookTest, changeEditsByCompareAndSwap) {
    int calls = 0;
    // With no record, change returns false and never calls the edit.
    EXPECT_FALSE(book.change("nobody", [&](AccountRecord&) { ++calls; }));
    EXPECT_EQ(calls, 0);
    testing::store(book, recordOf("s", "t", Date{0}, Date{1}));
    auto before = book.record("s")->second;
    EXPECT_TRUE(book.change("s", [](AccountRecord&) {}));
    // An edit that changes nothing leaves the second element of record() as it was; a real edit
    // changes it.
    EXPECT_EQ(book.record("s")->second, before);
    EXPECT_TRUE(book.change("s", [](AccountRecord& r) { r.place = "Team"; }));
    EXPECT_NE(book.record("s")->second, before);
    EXPECT_EQ(book.record("s")->first.place, "Team");
}

// A store whose every replace loses to another writer, who changes the
// record each time.
class RacingStore : public SecretStore {
public:
    // Every replace first rewrites the record itself with a new email, one version higher, and
    // then forwards the caller's replace, whose from version is by then out of date. reads counts
    // the attempts.
    explicit RacingStore(std::shared_ptr<MemoryStore> inner) : inner_(std::move(inner)) {}
    std::optional<Sealed> read(const std::string& key) const override {
        ++reads;
        return inner_->read(key);
    }
    std::vector<std::string> keys(std::string_view prefix) const override { return inner_->keys(prefix); }
    bool add(const std::string& key, const std::string& data, std::uint64_t version) const override {
        return inner_->add(key, data, version);
    }
    bool replace(const std::string& key, const std::string& data, std::uint64_t from, std::uint64_t to) const override {
        auto stored = inner_->read(key);
        auto record = AccountRecord::decode(stored->data);
        // Uses reads so that each rival write differs from the one before.
        record->email = "other-" + std::to_string(reads);
        inner_->replace(key, record->encoded(), stored->version, stored->version + 1);
        return inner_->replace(key, data, from, to);
    }
    bool remove(const std::string& key, std::optional<std::uint64_t> version) const override {
        return inner_->remove(key, version);
    }
    mutable int reads = 0;

private:
    std::shared_ptr<MemoryStore> inner_;
};

TEST_F(AccountBookTest, givesUpAfterTwelveLostRaces) {
    testing::store(book, recordOf("s", "t", Date{0}, Date{1}));
    auto racing = std::make_shared<RacingStore>(memory);
    AccountBook raced{"acme", racing};
    try {
        // change keeps rereading and retrying until it gives up.
        raced.change("s", [](AccountRecord& r) { r.place = "mine"; });
        FAIL() << "no failure";
    } catch (const VaultError& error) {
        EXPECT_EQ(error, VaultError::failure(VaultError::gaveUp));
    }
    // Twelve reads, one per attempt, before gaveUp.
    EXPECT_EQ(racing->reads, 12);
    // Read through the plain book: only the rival emails were written, never place.
    EXPECT_EQ(book.record("s")->first.place, std::nullopt);
}

TEST_F(AccountBookTest, leftoverSalvagesTheRefreshToken) {
    // Documents that are not full records but carry a refresh token, some of them with an OAuth
    // client.
    memory->add(book.key("a"), R"({"refresh":"r-a","client":{"id":"c","redirect":"x","authorize":"y","token":"z"}})", 1);
    memory->add(book.key("b"), R"({"refresh":"r-b","client":{"id":3}})", 1);
    memory->add(book.key("c"), R"({"refresh":""})", 1);
    auto a = book.leftover("a");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->first, Secret("r-a"));
    EXPECT_EQ(a->second->id, "c");
    // A client whose id is a number is dropped, while its refresh token is kept.
    EXPECT_EQ(book.leftover("b")->second, std::nullopt);
    // An empty refresh token salvages nothing, and neither does a missing key.
    EXPECT_EQ(book.leftover("c"), std::nullopt);
    EXPECT_EQ(book.leftover("none"), std::nullopt);
}

TEST(OwnClientsStore, keepsForgetsAndSurvivesNewerClients) {
    auto memory = std::make_shared<MemoryStore>();
    OwnClients clients{memory};
    OwnClient first{"id-1", "http://127.0.0.1:8123/signed-in", "https://auth.test/a", "https://auth.test/t", std::nullopt,
                    std::nullopt};
    // Unreadable text under the key reads as no client.
    memory->add("client:acme", "not json", 1);
    EXPECT_EQ(clients.kept("acme"), std::nullopt);
    clients.keep("acme", first);
    EXPECT_EQ(clients.kept("acme"), first);
    // The port comes from the loopback http redirect.
    EXPECT_EQ(first.port(), 8123);
    auto second = first;
    second.id = "id-2";
    second.redirect = "https://host.test:8123/x";
    // An https redirect on another host gives no port, although it names 8123.
    EXPECT_EQ(second.port(), std::nullopt);
    // Forgetting a client other than the kept one leaves the kept one in place; forgetting without
    // a client removes it.
    clients.forget("acme", second);
    EXPECT_EQ(clients.kept("acme"), first);
    clients.forget("acme");
    EXPECT_EQ(clients.kept("acme"), std::nullopt);
}

TEST(EndingRead, takesBothFormsAndRefusesTheRest) {
    Ending ending{"s", Secret("r"), std::nullopt};
    EXPECT_EQ(Ending::read(ending.encoded()), ending);
    // A bare JSON string reads as a token with an empty subject.
    EXPECT_EQ(Ending::read(R"("bare-token")"), (Ending{"", Secret("bare-token"), std::nullopt}));
    EXPECT_EQ(Ending::read("42"), std::nullopt);
    // A number, an object without a token and broken JSON are all refused.
    EXPECT_EQ(Ending::read(R"({"subject":"s"})"), std::nullopt);
    EXPECT_EQ(Ending::read("{cut"), std::nullopt);
}

TEST(OAuthProviderRecord, grantsAndSetUp) {
    OAuthProvider provider;
    EXPECT_FALSE(provider.isSetUp());
    provider.registration = "https://auth.test/register";
    // Setting registration is enough to count as set up.
    EXPECT_TRUE(provider.isSetUp());
    provider.scopePrefix = "https://graph.test/";
    provider.holds = {{"Calendars.ReadWrite", {"Calendars.Read"}}, {"Calendars.Read", {"Never"}}};
    EXPECT_TRUE(provider.granted({}).empty());
    // The scope prefix is stripped and held scopes are added one level deep: ReadWrite brings
    // Read, but not the Never that Read holds.
    EXPECT_EQ(provider.granted({"https://graph.test/Calendars.ReadWrite"}),
              (std::set<std::string>{"Calendars.ReadWrite", "Calendars.Read"}));
    // A scope that does not start with the prefix is kept whole.
    EXPECT_EQ(provider.granted({"x https://graph.test/"}), (std::set<std::string>{"x https://graph.test/"}));
    EXPECT_EQ(OAuthProvider::caught("github"), "app.velmoran.signin:/github");
    EXPECT_EQ(OAuthProvider::Brand{"h.test"}.fields().size(), 4u);
}

TEST(ErrorValues, compareAndHash) {
    // SignInError::other compares by its text.
    EXPECT_EQ(SignInError::other("a@b"), SignInError::other("a@b"));
    EXPECT_FALSE(SignInError::other("a@b") == SignInError::other("c@d"));
    // ConnectionError hashes by value, so the duplicate busy collapses and two entries remain.
    std::unordered_set<ConnectionError> troubles{ConnectionError::busy, ConnectionError::busy, ConnectionError::changed};
    EXPECT_EQ(troubles.size(), 2u);
    // what() gives the name of the case.
    EXPECT_STREQ(ConnectionError(ConnectionError::noFullAccess).what(), "noFullAccess");
}

}  // namespace
}  // namespace velmoran

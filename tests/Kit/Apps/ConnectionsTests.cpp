// The hub's configuration and its questions about apps and accounts, over a
// real store in memory (and the keychain file where the store matters), and
// the one reading path with its troubles.
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Runtime/Cancelled.hpp"
#include "VelmoranKit/Apps/AppCatalog.hpp"
#include "VelmoranKit/Apps/Connections.hpp"
#include "VelmoranKit/Apps/GoogleAPI.hpp"
#include "VelmoranKit/Apps/GoogleScope.hpp"
#include "VelmoranKit/Apps/MCPRecords.hpp"
#include "VelmoranKit/Apps/SlackApp.hpp"
#include "VelmoranKit/Engine/Tools.hpp"
#include "tests/support/AccountsFixture.hpp"
#include "tests/support/CaseNames.hpp"
#include "tests/support/Failures.hpp"
#include "tests/support/FakeServices.hpp"
#include "tests/support/TempHome.hpp"

namespace velmoran {
namespace {

using Info = std::map<std::string, std::string>;
namespace G = GoogleScope;

// Tests the apps hub from its configuration inward. Connections::Config is read from a key-value
// map or from a bundle's Info.json. A Connections hub built over a MemoryStore (or a KeychainStore
// in a temporary home) then answers which apps are available, what state an app's accounts put it
// in, which accounts are readable and which writes are allowed. The Hub helper holds the store and
// the hub together, so a test can seed records through the hub's own keepers or plant an
// unreadable entry straight in the store. The Reading cases pin how reading() turns each kind of
// failure into AccessNeeded plus a per-app trouble, and the last tests cover the Slack and Google
// answer readers and the time-bounded memos.
const std::string googleClient = "1234-abc9.apps.googleusercontent.com";
// Both client IDs are only passed along as configuration values; everything() uses them to switch
// on the Google and Microsoft apps.
const std::string microsoftClient = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";

// ---- configuration

struct ConfigCase {
    // The case name becomes the generated test name through CaseNames.
    std::string name;
    Info info;
    // Receives the Config built from info and makes all of that case's expectations itself.
    std::function<void(const Connections::Config&)> check;
};

// One test instance per ConfigCase.
class ConfigReading : public ::testing::TestWithParam<ConfigCase> {};

// Builds the Config straight from the case's map and hands it to the case's own check.
TEST_P(ConfigReading, givesEachFieldItsValue) { GetParam().check(Connections::Config(GetParam().info)); }

INSTANTIATE_TEST_SUITE_P(
    Keys, ConfigReading,
    ::testing::Values(
        ConfigCase{"nothingGivesEveryDefault", {},
                   [](const Connections::Config& c) {
                       // An empty map must compare equal to a default Config; keychainGroup is
                       // optional, and absent differs from an empty string, as
                       // blankGroupIsKeptEmpty shows.
                       EXPECT_EQ(c, Connections::Config());
                       EXPECT_FALSE(c.keychainGroup.has_value());
                   }},
        ConfigCase{"switchIsOnOnlyForYES",
                   {{"VLGoogleGmail", " \tYES\t "}, {"VLGoogleTasks", "yes"}, {"VLGoogleDrive", "Yes"},
                    {"VLGoogleWrites", "true"}, {"VLGoogleMeetRecords", "1"}},
                   [](const Connections::Config& c) {
                       // Only the exact word YES, after trimming spaces and tabs, turns a switch
                       // on; lower or mixed case, true and 1 all leave it off.
                       EXPECT_TRUE(c.gmail);
                       EXPECT_FALSE(c.googleTasks);
                       EXPECT_FALSE(c.googleDrive);
                       EXPECT_FALSE(c.googleWrites);
                       EXPECT_FALSE(c.googleMeetRecords);
                   }},
        ConfigCase{"lineBreaksAreNotTrimmed", {{"VLGoogleGmail", "YES\n"}, {"VLGitHubClientID", " id\n"}},
                   [](const Connections::Config& c) {
                       // Trimming removes spaces and tabs but keeps a newline, so YES followed by
                       // a newline is not YES, and the client ID loses only its leading space.
                       EXPECT_FALSE(c.gmail);
                       EXPECT_EQ(c.githubClientID, "id\n");
                   }},
        ConfigCase{"connectorsSplitOnSpacesOnly", {{"VLConnectors", "linear  jira\tnotion  "}},
                   [](const Connections::Config& c) {
                       // Splitting uses spaces only, so the tab stays inside one name and runs of
                       // spaces give no empty names; open is a set, so order and duplicates do not
                       // count.
                       EXPECT_EQ(c.open, (std::set<std::string>{"linear", "jira\tnotion"}));
                   }},
        ConfigCase{"emptyConnectorList", {{"VLConnectors", "   "}},
                   [](const Connections::Config& c) { EXPECT_TRUE(c.open.empty()); }},
        ConfigCase{"hostsLowerCasedAndChecked",
                   {{"VLRedirectHost", " Sign.Velmoran.APP "}, {"VLBrandHost", "https://brand.example"}},
                   [](const Connections::Config& c) {
                       // Hosts are trimmed and lower-cased; a value with a scheme fails the host
                       // check and becomes an empty string rather than absent.
                       EXPECT_EQ(c.redirectHost, "sign.velmoran.app");
                       EXPECT_EQ(c.brandHost, "");
                   }},
        ConfigCase{"blankGroupIsKeptEmpty", {{"VLKeychainGroup", "  "}, {"VLCalendlyBack", " host "}},
                   [](const Connections::Config& c) {
                       // A group of only blanks trims to an empty string that is still present,
                       // unlike an absent key.
                       EXPECT_EQ(c.keychainGroup, std::optional<std::string>(""));
                       EXPECT_EQ(c.calendlyBack, "host");
                   }},
        ConfigCase{"everyClientID",
                   {{"VLGoogleClientID", googleClient}, {"VLMicrosoftClientID", " m "}, {"VLSlackClientID", "s"},
                    {"VLCalendlyClientID", "c"}, {"VLKeychainGroup", "TEAM.group"}},
                   [](const Connections::Config& c) {
                       EXPECT_EQ(c.googleClientID, googleClient);
                       // Client IDs are trimmed like the other string values.
                       EXPECT_EQ(c.microsoftClientID, "m");
                       EXPECT_EQ(c.slackClientID, "s");
                       EXPECT_EQ(c.calendlyClientID, "c");
                       EXPECT_EQ(c.keychainGroup, std::optional<std::string>("TEAM.group"));
                   }}),
    testing::CaseNames{});

// host() keeps only dotted names of ASCII letters, digits and hyphens, lower-cased; a single
// label, a port, a path, a scheme, an underscore, an empty or leading label, empty text or a
// non-ASCII letter each give an empty string.
TEST(ConnectionsConfig, hostForms) {
    for (const auto& [given, kept] : std::vector<std::pair<std::string, std::string>>{
             {"Velmoran.App", "velmoran.app"},
             {"a-b.c-d.e9", "a-b.c-d.e9"},
             {"localhost", ""},
             {"velmoran.app:443", ""},
             {"velmoran.app/x", ""},
             {"https://velmoran.app", ""},
             {"vel_moran.app", ""},
             {"velmoran..app", ""},
             {".velmoran.app", ""},
             {"", ""},
             {"véllmoran.app", ""},
         })
        EXPECT_EQ(Connections::Config::host(given), kept) << given;
}

TEST(ConnectionsConfig, readsTheInfoFileBesideTheProgram) {
    testing::TempHome home;
    const auto dir = home.path() / "bundle";
    std::filesystem::create_directories(dir);
    // Each write replaces the whole Info.json in the bundle directory, so every later read sees
    // only the newest text.
    auto write = [&](const std::string& text) { std::ofstream(dir / "Info.json") << text; };
    const platform::Bundle bundle(dir);

    // With no file yet, the bundle gives the default configuration.
    EXPECT_EQ(Connections::Config(bundle), Connections::Config());  // no file
    // Values count only as JSON strings: the Boolean true, the array for VLConnectors and the
    // number for VLKeychainGroup are each treated as absent.
    write(R"({"VLGoogleGmail":"YES","VLGoogleWrites":true,"VLConnectors":["jira"],"VLKeychainGroup":7,
              "VLRedirectHost":"Sign.Example.com"})");
    const Connections::Config config(bundle);
    EXPECT_TRUE(config.gmail);
    EXPECT_FALSE(config.googleWrites);  // a Boolean is not the word
    EXPECT_TRUE(config.open.empty());
    EXPECT_FALSE(config.keychainGroup.has_value());
    EXPECT_EQ(config.redirectHost, "sign.example.com");
    // Text that is not a JSON object, whether an array, a bare string, a cut-off object, empty
    // text or null, gives the defaults.
    for (const auto& broken : {"[1,2]", "\"YES\"", "{\"VLGoogleGmail\":", "", "null"}) {
        write(broken);
        EXPECT_EQ(Connections::Config(bundle), Connections::Config()) << broken;
    }
}

// ---- the hub over a store in memory

Connections::Config configOf(const Info& info) { return Connections::Config(info); }

// Turns on every Google app, Microsoft and four connectors; it is Hub's default, so most hub tests
// see all these apps available.
Info everything() {
    return {{"VLGoogleClientID", googleClient}, {"VLGoogleGmail", "YES"},   {"VLGoogleTasks", "YES"},
            {"VLGoogleDrive", "YES"},           {"VLMicrosoftClientID", microsoftClient},
            {"VLConnectors", "linear notion jira todoist"}};
}

// Builds a stored Google account whose email and refresh secret derive from subject; ended marks
// an account that must be connected again.
AccountRecord googleRecord(const std::string& subject, std::set<std::string> scopes, bool ended = false) {
    AccountRecord record;
    record.provider = "google";
    record.subject = subject;
    record.email = subject + "@example.test";
    record.scopes = std::move(scopes);
    record.refresh = Secret("refresh-" + subject);
    record.ended = ended;
    return record;
}

// Keeps the store beside the hub so a test can lock or write to the same object the hub reads
// from.
struct Hub {
    // Each Hub gets its own MemoryStore by default, so cases never see each other's accounts.
    explicit Hub(const Info& info = everything(), std::shared_ptr<MemoryStore> kept = std::make_shared<MemoryStore>())
        : store(std::move(kept)),
          hub(std::make_shared<Connections>(configOf(info), store, ConnectionNet())) {}

    // Writes the record through the provider's own keeper's book, so it lands under the key that
    // keeper reads; at() throws if the provider has no keeper.
    void keep(const AccountRecord& record) { testing::store(hub->keepers().at(record.provider)->book(), record); }
    void keepUnreadable(const std::string& provider, const std::string& subject) {
        // Puts text that is not JSON under an account:provider:subject key, so the hub finds an
        // entry it cannot parse; ASSERT_TRUE ends the test if the store refuses the add.
        ASSERT_TRUE(store->add("account:" + provider + ":" + subject, "{not json", 1));
    }

    std::shared_ptr<MemoryStore> store;
    std::shared_ptr<Connections> hub;
};

TEST(ConnectionsHub, buildsEveryKeeperReaderAndMailBox) {
    Hub h;
    const auto& hub = *h.hub;
    std::set<std::string> keepers, sources, boxes;
    // Every map key must equal the id its keeper reports, and each source's key the app it serves.
    for (const auto& [id, keeper] : hub.keepers()) {
        EXPECT_EQ(id, keeper->provider().id);
        keepers.insert(id);
    }
    for (const auto& [app, source] : hub.sources()) {
        EXPECT_EQ(app, source->app());
        sources.insert(app);
    }
    for (const auto& [app, box] : hub.boxes()) boxes.insert(box->app());
    // Nine keepers, one per provider; jira is served by the atlassian keeper, as checked below.
    EXPECT_EQ(keepers, (std::set<std::string>{"google", "linear", "notion", "atlassian", "todoist", "github", "slack",
                                              "microsoft", "calendly"}));
    // Thirteen readers in all, of which only three are named here.
    EXPECT_EQ(sources.size(), 13u);
    EXPECT_TRUE(sources.contains("confluence") && sources.contains("google-meet") && sources.contains("calendly"));
    EXPECT_EQ(boxes, (std::set<std::string>{"gmail", "outlook-mail"}));
    EXPECT_EQ(hub.google(), hub.keepers().at("google"));
    EXPECT_EQ(hub.keeper("jira"), hub.keepers().at("atlassian"));
    // calendar has no keeper, so the lookup gives null instead of throwing.
    EXPECT_EQ(hub.keeper("calendar"), nullptr);
    EXPECT_EQ(hub.source("nowhere"), nullptr);
    // serviceName gives the provider's name for outlook-mail and the catalog's name for calendar,
    // which has no keeper.
    EXPECT_EQ(hub.serviceName("outlook-mail"), "Microsoft");
    EXPECT_EQ(hub.serviceName("calendar"), AppCatalog::info("calendar").name);
    EXPECT_TRUE(hub.isTold("gmail"));
    EXPECT_FALSE(hub.isTold("calendar"));
    EXPECT_TRUE(hub.manage("gmail").has_value());
    EXPECT_FALSE(hub.manage("weather").has_value());
    // A new hub starts able to reach the network.
    EXPECT_TRUE(hub.canReach());
}

// shared() builds one hub and returns the same pointer each time; it reads the main bundle, which
// gives the default Config under the tests, and it is backed by a KeychainStore.
TEST(ConnectionsHub, theSharedHubIsBuiltOnceFromTheProgramsBundle) {
    const auto hub = Connections::shared();
    EXPECT_EQ(hub, Connections::shared());
    // The tests ship no information dictionary: nothing can be offered.
    EXPECT_EQ(hub->config(), Connections::Config(platform::Bundle::main()));
    EXPECT_EQ(hub->config(), Connections::Config());
    EXPECT_FALSE(hub->isAvailable("google-calendar"));
    EXPECT_NE(dynamic_cast<const KeychainStore*>(hub->store().get()), nullptr);
}

TEST(ConnectionsHub, availability) {
    struct Case {
        Info info;
        std::map<std::string, bool> apps;
    };
    // Traced cases: Google switches without a client ID make nothing available; a client ID alone
    // offers calendar and meet, while gmail, tasks and drive also need their own switch; jira in
    // the connector list opens confluence too, but confluence alone does not open jira; with
    // nothing set no connector or calendar is offered; a Microsoft client ID offers
    // outlook-calendar and onedrive.
    for (const auto& c : std::vector<Case>{
             {{{"VLGoogleGmail", "YES"}, {"VLGoogleTasks", "YES"}, {"VLGoogleDrive", "YES"}},
              {{"gmail", false}, {"google-calendar", false}, {"google-tasks", false}, {"google-meet", false}}},
             {{{"VLGoogleClientID", googleClient}},
              {{"gmail", false},
               {"google-tasks", false},
               {"google-drive", false},
               {"google-calendar", true},
               {"google-meet", true}}},
             {{{"VLGoogleClientID", googleClient}, {"VLGoogleGmail", "YES"}, {"VLGoogleDrive", "YES"}},
              {{"gmail", true}, {"google-tasks", false}, {"google-drive", true}}},
             {{{"VLConnectors", "jira"}}, {{"jira", true}, {"confluence", true}, {"linear", false}}},
             {{{"VLConnectors", "confluence"}}, {{"jira", false}, {"confluence", true}}},
             {{}, {{"todoist", false}, {"notion", false}, {"github", false}, {"calendar", false}}},
             {{{"VLConnectors", "todoist"}}, {{"todoist", true}}},
             {{{"VLMicrosoftClientID", microsoftClient}}, {{"outlook-calendar", true}, {"onedrive", true}}},
         }) {
        Hub h(c.info);
        for (const auto& [app, available] : c.apps) {
            EXPECT_EQ(h.hub->isAvailable(app), available) << app;
            // An app that is not available reports the plain soon state.
            if (!available) {
                EXPECT_EQ(h.hub->state(app), Connections::State::plain(Connections::State::soon)) << app;
            }
        }
    }
}

TEST(ConnectionsHub, stateOfAnApp) {
    using S = Connections::State;
    // The calendar app needs the events scope: full and ended carry it, while lacking and
    // endedLacking hold only calendars.
    auto full = googleRecord("full", {G::events, G::calendars});
    auto lacking = googleRecord("lacking", {G::calendars});
    auto ended = googleRecord("ended", {G::events}, true);
    auto endedLacking = googleRecord("endedLacking", {G::calendars}, true);
    struct Case {
        std::string name;
        std::vector<AccountRecord> records;
        bool unreadable = false;
        bool locked = false;
        S::Case expected;
        std::string subject;
    };
    // Precedence traced by the cases: an ended account gives again whether or not it lacks a
    // scope; a complete account wins over a lacking one in either order; a lacking one alone gives
    // more; an unreadable entry alone gives again; a locked store gives locked with no account.
    for (const auto& c : std::vector<Case>{
             {"noAccount", {}, false, false, S::off, ""},
             {"complete", {full}, false, false, S::on, "full"},
             {"endedButComplete", {ended}, false, false, S::again, "ended"},
             {"lacksAScope", {lacking}, false, false, S::more, "lacking"},
             {"endedAndLacking", {endedLacking}, false, false, S::again, "endedLacking"},
             {"secondIsComplete", {lacking, full}, false, false, S::on, "full"},
             {"endedCompleteBeatsLacking", {lacking, ended}, false, false, S::again, "ended"},
             {"unreadableFirst", {}, true, false, S::again, "0-unreadable"},
             {"locked", {full}, false, true, S::locked, ""},
         }) {
        Hub h;
        for (const auto& record : c.records) h.keep(record);
        // The unreadable entry has no record to parse, yet state still names it by the subject
        // taken from its key.
        if (c.unreadable) h.keepUnreadable("google", "0-unreadable");
        // Locking after seeding means the records exist but cannot be read.
        h.store->setLocked(c.locked);
        const auto state = h.hub->state("google-calendar");
        EXPECT_EQ(state.value, c.expected) << c.name;
        EXPECT_EQ(state.account ? state.account->subject : "", c.subject) << c.name;
        // Only the on state counts as connected; more, again and locked do not.
        EXPECT_EQ(h.hub->isConnected("google-calendar"), c.expected == S::on) << c.name;
    }
}

TEST(ConnectionsHub, readableAccounts) {
    Hub h;
    EXPECT_TRUE(h.hub->readable("google-calendar").empty());
    // With no accounts, lack of reach raises nothing and the list stays empty.
    h.hub->setCanReach(false);
    EXPECT_TRUE(h.hub->readable("google-calendar").empty());  // nothing to refuse
    h.keep(googleRecord("a", {G::events}));
    h.keep(googleRecord("b", {G::calendars}));  // lacks what the app needs: not listed
    h.keep(googleRecord("c", {G::events}, true));
    // Once accounts exist and the network is out of reach, reading is refused with noFullAccess.
    EXPECT_EQ(testing::outcome([&] { h.hub->readable("google-calendar"); }), "ConnectionError.noFullAccess");
    h.hub->setCanReach(true);
    // Back in reach, the lacking account b is dropped while the ended account c is kept with
    // mustConnectAgain set, giving two accounts with a first.
    const auto accounts = h.hub->readable("google-calendar");
    ASSERT_EQ(accounts.size(), 2u);
    EXPECT_EQ(accounts[0].subject, "a");
    EXPECT_TRUE(accounts[1].mustConnectAgain);  // kept: the readers decide
    // all() also leaves out b, giving the same count of two.
    EXPECT_EQ(h.hub->all("google-calendar").size(), 2u);

    // One unparseable entry turns the whole read into signInAgain instead of being skipped.
    h.keepUnreadable("google", "d");
    EXPECT_EQ(testing::outcome([&] { h.hub->readable("google-calendar"); }), "ConnectionError.signInAgain");
    h.store->setLocked(true);
    // A locked store takes precedence over the unreadable entry, and all() then gives an empty
    // list instead of throwing.
    EXPECT_EQ(testing::outcome([&] { h.hub->readable("google-calendar"); }), "ConnectionError.locked");
    EXPECT_TRUE(h.hub->all("google-calendar").empty());
    h.hub->setCanReach(false);
    // Being out of reach is reported ahead of the lock: noFullAccess again.
    EXPECT_EQ(testing::outcome([&] { h.hub->readable("google-calendar"); }), "ConnectionError.noFullAccess");
}

TEST(ConnectionsHub, writeRightsAndOtherApps) {
    // One account holding event, event-write, calendar, mail and draft scopes is asked about
    // several apps.
    auto account = googleRecord("a", {G::events, G::eventsWrite, G::calendars, G::mail, G::drafts}).account();
    Hub off;
    // Without VLGoogleWrites set to YES, calendar and meet writes are refused even with the write
    // scope, while gmail may write on its own scopes.
    EXPECT_FALSE(off.hub->mayWrite("google-calendar", account));  // writes are not switched on
    EXPECT_FALSE(off.hub->mayWrite("google-meet", account));
    EXPECT_TRUE(off.hub->mayWrite("gmail", account));
    // Neither drive nor an unknown app is granted writes.
    EXPECT_FALSE(off.hub->mayWrite("google-drive", account));  // a reader only
    EXPECT_FALSE(off.hub->mayWrite("weather", account));
    auto info = everything();
    info["VLGoogleWrites"] = "YES";
    Hub on(info);
    EXPECT_TRUE(on.hub->mayWrite("google-calendar", account));
    // With writes switched on, the eventsWrite scope is still required.
    account.scopes.erase(G::eventsWrite);
    EXPECT_FALSE(on.hub->mayWrite("google-calendar", account));

    // others lists the other available apps this account's scopes already cover, in a fixed order;
    // adding tasks brings google-tasks in between gmail and meet.
    EXPECT_EQ(off.hub->others("gmail", account), (std::vector<std::string>{"google-calendar", "google-meet"}));
    account.scopes.insert(G::tasks);
    EXPECT_EQ(off.hub->others("google-calendar", account),
              (std::vector<std::string>{"gmail", "google-tasks", "google-meet"}));
    // With only a client ID, gmail and tasks are unavailable, so meet alone is listed despite the
    // scopes.
    Hub narrow({{"VLGoogleClientID", googleClient}});
    EXPECT_EQ(narrow.hub->others("google-calendar", account), (std::vector<std::string>{"google-meet"}));
}

TEST(ConnectionsHub, keychainStoreIsReadAgainForEachQuestion) {
    // TempHome gives the keychain file a private location for this test.
    testing::TempHome home;
    auto store = std::make_shared<KeychainStore>();
    Connections hub(configOf(everything()), store, ConnectionNet());
    EXPECT_EQ(hub.state("gmail").value, Connections::State::off);
    // Another process (here another store over the same file) connects Gmail.
    auto other = std::make_shared<KeychainStore>();
    // A second KeychainStore writes the record, and the hub sees it at the next question, so it
    // answers from the store, not from a copy of an earlier read.
    testing::store(AccountBook{"google", other}, googleRecord("a", {G::mail}));
    EXPECT_EQ(hub.state("gmail").value, Connections::State::on);
}

// ---- reading and troubles

struct ReadingCase {
    std::string name;
    std::function<void()> fail;
    std::string thrown;  // what reading throws
    // The trouble the hub records for gmail afterwards, or none.
    std::optional<ConnectionError::Case> trouble;
    // When set, the stop token is already stopped before reading starts.
    bool cancelled = false;
    bool reported = false;  // a fault of ours, told to the failure observer
};

class Reading : public ::testing::TestWithParam<ReadingCase> {};

TEST_P(Reading, failureBecomesAccessNeededAndATrouble) {
    const auto& c = GetParam();
    Hub h;
    std::stop_source stop;
    // Requesting the stop up front shows how each failure is classed once the read counts as
    // cancelled.
    if (c.cancelled) stop.request_stop();
    std::string thrown;
    // Collects the faults handed to the failure observer during the read.
    testing::CapturedFailures failures;
    try {
        // The case's fail runs as the read body; reading either returns, rethrows as AccessNeeded
        // for some app, or throws Cancelled.
        h.hub->reading("gmail", [&] { c.fail(); }, stop.get_token());
        thrown = "ok";
    } catch (const AccessNeeded& needed) {
        thrown = "AccessNeeded." + needed.app;
    } catch (const platform::Cancelled&) {
        thrown = "Cancelled";
    }
    EXPECT_EQ(thrown, c.thrown);
    EXPECT_EQ(h.hub->trouble("gmail"), c.trouble ? std::optional<ConnectionError>(*c.trouble) : std::nullopt);
    EXPECT_EQ(failures.all().size(), c.reported ? 1u : 0u);
}

// Traced mappings: a ConnectionError becomes gmail's trouble as it is; Google forbidden and MCP
// refused become refused; gone and invalid become declined; changed stays changed; unsure, network
// errors and anything else become broken, and only a runtime_error or a thrown int is reported;
// cancellation, or any such failure once stop was requested, gives Cancelled with no trouble;
// another app's AccessNeeded passes through; success leaves none.
INSTANTIATE_TEST_SUITE_P(
    Rows, Reading,
    ::testing::Values(
        ReadingCase{"connectionError", [] { throw ConnectionError(ConnectionError::busy); }, "AccessNeeded.gmail",
                    ConnectionError::busy},
        ReadingCase{"cancellation", [] { throw platform::Cancelled(); }, "Cancelled", std::nullopt},
        ReadingCase{"otherAppsAccessNeeded", [] { throw AccessNeeded("google-calendar"); },
                    "AccessNeeded.google-calendar", std::nullopt},
        ReadingCase{"googleForbidden", [] { throw GoogleAPI::Missing(GoogleAPI::Missing::forbidden); },
                    "AccessNeeded.gmail", ConnectionError::refused},
        ReadingCase{"mcpGone", [] { throw MCPProblem(MCPProblem::gone); }, "AccessNeeded.gmail",
                    ConnectionError::declined},
        ReadingCase{"mcpRefused", [] { throw MCPProblem(MCPProblem::refused); }, "AccessNeeded.gmail",
                    ConnectionError::refused},
        ReadingCase{"mcpInvalid", [] { throw MCPProblem(MCPProblem::invalid); }, "AccessNeeded.gmail",
                    ConnectionError::declined},
        ReadingCase{"mcpChanged", [] { throw MCPProblem(MCPProblem::changed); }, "AccessNeeded.gmail",
                    ConnectionError::changed},
        ReadingCase{"googleGone", [] { throw GoogleAPI::Missing(GoogleAPI::Missing::gone); }, "AccessNeeded.gmail",
                    ConnectionError::declined},
        ReadingCase{"anythingElseWhenCancelled", [] { throw std::runtime_error("x"); }, "Cancelled", std::nullopt,
                    true},
        ReadingCase{"unsureWhenCancelled", [] { throw MCPProblem(MCPProblem::unsure); }, "Cancelled", std::nullopt,
                    true},
        ReadingCase{"anythingElse", [] { throw std::runtime_error("x"); }, "AccessNeeded.gmail",
                    ConnectionError::broken, false, true},
        ReadingCase{"unsureIsBroken", [] { throw MCPProblem(MCPProblem::unsure); }, "AccessNeeded.gmail",
                    ConnectionError::broken},
        ReadingCase{"notAnException", [] { throw 42; }, "AccessNeeded.gmail", ConnectionError::broken, false, true},
        ReadingCase{"network", [] { throw NetError(NetError::offline); }, "AccessNeeded.gmail", ConnectionError::broken},
        ReadingCase{"success", [] {}, "ok", std::nullopt}),
    testing::CaseNames{});

TEST(ConnectionsReading, troublesComeAndGo) {
    Hub h;
    auto& hub = *h.hub;
    EXPECT_FALSE(hub.trouble("gmail").has_value());
    // Each failed read overwrites gmail's trouble, so after busy then locked only locked remains;
    // slack's trouble is kept apart.
    EXPECT_THROW(hub.reading("gmail", [] { throw ConnectionError(ConnectionError::busy); }), AccessNeeded);
    EXPECT_THROW(hub.reading("gmail", [] { throw ConnectionError(ConnectionError::locked); }), AccessNeeded);
    EXPECT_THROW(hub.reading("slack", [] { throw ConnectionError(ConnectionError::refused); }), AccessNeeded);
    EXPECT_EQ(hub.trouble("gmail"), ConnectionError(ConnectionError::locked));  // the last one
    // A trouble passed through from another app leaves both as they were.
    EXPECT_THROW(hub.reading("gmail", [] { throw AccessNeeded("slack"); }), AccessNeeded);
    EXPECT_EQ(hub.trouble("gmail"), ConnectionError(ConnectionError::locked));
    // reading returns the body's value, and a success clears that app's trouble while others stay.
    EXPECT_EQ(hub.reading("gmail", [] { return 7; }), 7);
    EXPECT_FALSE(hub.trouble("gmail").has_value());
    EXPECT_EQ(hub.trouble("slack"), ConnectionError(ConnectionError::refused));

    // Many reads at once: every access to the table is whole.
    std::vector<std::thread> readers;
    for (int i = 0; i < 8; ++i)
        readers.emplace_back([&hub, i] {
            // n runs from 0 to 199 and even passes throw busy, so each thread's last pass, 199,
            // succeeds.
            for (int n = 0; n < 200; ++n) {
                const std::string app = i % 2 ? "gmail" : "todoist";
                try {
                    hub.reading(app, [n] {
                        if (n % 2 == 0) throw ConnectionError(ConnectionError::busy);
                    });
                } catch (const AccessNeeded&) {
                }
                (void)hub.trouble(app);
            }
        });
    for (auto& reader : readers) reader.join();
    EXPECT_FALSE(hub.trouble("gmail").has_value());  // every reader ended on a success
}

TEST(ConnectionsReading, slackAnswersAreReadForTheirErrorCode) {
    // An answer with the given status and body and no headers.
    auto answer = [](int status, const std::string& body) { return ConnectionNet::Answer{status, body, {}}; };
    // Rethrows the returned error to get its outcome name, or gives none when reads returns no
    // error.
    auto thrown = [](std::exception_ptr error) {
        return error ? testing::outcome([&] { std::rethrow_exception(error); }) : std::string("none");
    };
    EXPECT_EQ(thrown(SlackApp::reads(answer(200, R"({"ok":true})"))), "none");
    // A 500 with an error body, or a body that is not JSON, gives no error from reads.
    EXPECT_EQ(thrown(SlackApp::reads(answer(500, R"({"ok":false,"error":"invalid_auth"})"))), "none");
    EXPECT_EQ(thrown(SlackApp::reads(answer(200, "not json"))), "none");
    // Known Slack codes map to specific cases; any other code becomes broken.
    for (const auto& [code, expected] : std::vector<std::pair<std::string, std::string>>{
             {"token_revoked", "signInAgain"},
             {"missing_scope", "permissionMissing"},
             {"ratelimited", "busy"},
             {"team_access_not_granted", "refused"},
             {"fatal_error", "unreachable"},
             {"what_is_this", "broken"},
         })
        EXPECT_EQ(thrown(SlackApp::reads(answer(200, R"({"ok":false,"error":")" + code + R"("})"))),
                  "ConnectionError." + expected)
            << code;
    // ok must be a JSON Boolean; the string true makes the answer broken.
    EXPECT_EQ(thrown(SlackApp::reads(answer(200, R"({"ok":"true"})"))), "ConnectionError.broken");
}

TEST(ConnectionsReading, googleAnswersThatConcernOneItem) {
    auto read = [](int status, const std::string& body) -> std::string {
        const auto error = GoogleAPI::reads(ConnectionNet::Answer{status, body, {}});
        if (!error) return "none";
        try {
            std::rethrow_exception(error);
        } catch (const GoogleAPI::Missing& missing) {
            // Missing carries gone or forbidden; other failures are ConnectionErrors named by
            // what().
            return missing.value == GoogleAPI::Missing::gone ? "gone" : "forbidden";
        } catch (const ConnectionError& other) {
            return other.what();
        }
    };
    EXPECT_EQ(read(200, "{}"), "none");
    // 404 and 410 mean the item is gone, with or without a body.
    EXPECT_EQ(read(404, ""), "gone");
    EXPECT_EQ(read(410, "{}"), "gone");
    // For 403 the body decides: reason forbidden means the item, rate limits and
    // RESOURCE_EXHAUSTED mean busy, insufficientPermissions means permissionMissing, and text that
    // is not JSON means refused.
    EXPECT_EQ(read(403, R"({"error":{"errors":[{"reason":"forbidden"}],"code":403}})"), "forbidden");
    EXPECT_EQ(read(403, R"({"error":{"errors":[{"reason":"rateLimitExceeded"}]}})"), "busy");
    EXPECT_EQ(read(403, R"({"error":{"status":"RESOURCE_EXHAUSTED"}})"), "busy");
    EXPECT_EQ(read(403, R"({"error":{"errors":[{"reason":"insufficientPermissions"}]}})"), "permissionMissing");
    EXPECT_EQ(read(403, "<html>"), "refused");
    // 400 is declined.
    EXPECT_EQ(read(400, "{}"), "declined");
    EXPECT_EQ(read(401, "{}"), "none");  // a fresh token first, in the common layer
    // 429 and 503 give no error from this reader either.
    EXPECT_EQ(read(429, "{}"), "none");
    EXPECT_EQ(read(503, "{}"), "none");
}

// ---- the memos

TEST(ConnectionsMemos, eventsAreFreshForTwentySecondsAndBoundedBySevenKeys) {
    auto clock = std::make_shared<platform::ManualClock>();
    Memo memo(clock);
    AccountEvent event;
    event.uid = "u";
    memo.put("k", {event});
    // At 19 seconds the entry is still fresh; one more second makes it stale, so freshness ends at
    // twenty seconds.
    clock->advance(std::chrono::seconds(19));
    EXPECT_EQ(memo.get("k"), std::optional<std::vector<AccountEvent>>({event}));
    clock->advance(std::chrono::seconds(1));
    EXPECT_FALSE(memo.get("k").has_value());
    EXPECT_EQ(memo.size(), 1u);  // stale but kept until replaced

    memo.forget();
    // Seven keys reach the bound, and the next put clears the memo and keeps only the new entry,
    // so the size drops to 1.
    for (int i = 0; i < 7; ++i) memo.put("k" + std::to_string(i), {});
    EXPECT_EQ(memo.size(), 7u);
    memo.put("k3", {event});  // even a kept key starts over
    EXPECT_EQ(memo.size(), 1u);
    EXPECT_TRUE(memo.get("k3").has_value());
    // forget empties every entry.
    memo.forget();
    EXPECT_FALSE(memo.get("k3").has_value());
}

TEST(ConnectionsMemos, foundItemsAreBoundedByEightKeys) {
    auto clock = std::make_shared<platform::ManualClock>();
    FoundMemo memo(clock);
    // Nine keys fit; the tenth put clears the rest and leaves one entry, even when its list is
    // empty.
    for (int i = 0; i < 9; ++i) memo.put("k" + std::to_string(i), {AppItem{}});
    EXPECT_EQ(memo.size(), 9u);
    memo.put("k9", {});
    EXPECT_EQ(memo.size(), 1u);
    EXPECT_TRUE(memo.get("k9").has_value());
    // Found items share the twenty-second freshness: at 20 seconds the entry is stale.
    clock->advance(std::chrono::seconds(20));
    EXPECT_FALSE(memo.get("k9").has_value());
}

}  // namespace
}  // namespace velmoran

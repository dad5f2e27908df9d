#pragma once
// The one hub through which the kit reaches the user's connected services:
// the build's configuration, one token keeper per sign-in provider, the
// reader of every connectable app, the mail boxes, the secret store and the
// HTTP layer they all share. It answers which apps can be offered and in what
// state their connection is, starts and finishes sign-ins and
// disconnections, and runs
// every read of a connected app through one path that turns a failure into a
// request for access and remembers it as the app's trouble.
//
// The hub keeps no account data: every question reads the store again, so
// each answer reflects what another process has stored.
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Runtime/Clock.hpp"
#include "Platform/Runtime/TaskGroup.hpp"
#include "VelmoranKit/Apps/AccountCalendars.hpp"
#include "VelmoranKit/Apps/AccountRecord.hpp"
#include "VelmoranKit/Apps/AppSource.hpp"
#include "VelmoranKit/Apps/CodeSignIn.hpp"
#include "VelmoranKit/Apps/ConnectionError.hpp"
#include "VelmoranKit/Apps/ConnectionNet.hpp"
#include "VelmoranKit/Apps/FoundMemo.hpp"
#include "VelmoranKit/Apps/MailBox.hpp"
#include "VelmoranKit/Apps/Memo.hpp"
#include "VelmoranKit/Apps/SecretStore.hpp"
#include "VelmoranKit/Apps/SignIn.hpp"
#include "VelmoranKit/Apps/TokenKeeper.hpp"

namespace velmoran {

class ActionPerformer;
class ContactsSource;
class FindSource;
class MCPClient;

class Connections : public std::enable_shared_from_this<Connections> {
public:
    // The build's fixed configuration, read once from the host's information
    // dictionary. Client ids and hosts are configuration, never the kit's.
    struct Config {
        std::string googleClientID;
        bool gmail = false;
        bool googleWrites = false;
        bool googleTasks = false;
        bool googleDrive = false;
        std::set<std::string> open;
        std::string redirectHost;
        std::string brandHost;
        std::string githubClientID;
        std::string microsoftClientID;
        std::string slackClientID;
        std::string calendlyClientID;
        std::string calendlyBack;
        bool googleMeetRecords = false;
        std::optional<std::string> keychainGroup;

        // Every key missing.
        Config() = default;
        // Never fails: a missing key, a value of another type or a malformed
        // host gives the missing-key value.
        explicit Config(const platform::Bundle& bundle);
        explicit Config(const std::map<std::string, std::string>& info);
        Config(std::string googleClientID, bool gmail, std::optional<std::string> keychainGroup);

        // Lower-cased; empty unless two or more dot-separated labels of
        // ASCII letters, digits and hyphens.
        static std::string host(std::string_view value);

        friend bool operator==(const Config&, const Config&) = default;
    };

    // The state of one app's connection.
    struct State {
        enum Case { on, again, more, soon, off, locked };
        Case value = off;
        std::optional<Account> account;  // on, again and more only

        static State with(Case value, Account account) { return {value, std::move(account)}; }
        static State plain(Case value) { return {value, std::nullopt}; }
        friend bool operator==(const State&, const State&) = default;
    };

    // The two entries of the sign-in by browser: Google's, whose `drafts`
    // adds Gmail's compose scope, and any available app's, whose `another`
    // connects a further account instead of the current one.
    struct Drafts {
        bool value = false;
    };
    struct Another {
        bool value = false;
    };

    static constexpr std::string_view calendarApp = "google-calendar";
    static constexpr std::string_view gmailApp = "gmail";
    static constexpr std::string_view googleTasksApp = "google-tasks";
    static constexpr std::string_view outlookApp = "outlook-calendar";
    static constexpr std::string_view outlookMailApp = "outlook-mail";

    // Most accounts one all-accounts read touches.
    static constexpr std::size_t mostAccounts = 4;

    // The process's hub over the keychain and one HTTP layer, configured
    // from the executable's bundle; built on first use.
    static std::shared_ptr<Connections> shared();

    // Builds no network request and reads no account. `now` dates tokens;
    // `clock` times the memos and the device-code polls.
    Connections(Config config, std::shared_ptr<const SecretStore> store, ConnectionNet net,
                TokenKeeper::Now now = {}, std::shared_ptr<platform::Clock> clock = {});
    ~Connections();
    Connections(const Connections&) = delete;
    Connections& operator=(const Connections&) = delete;

    const Config& config() const { return config_; }
    const std::shared_ptr<TokenKeeper>& google() const { return google_; }
    const std::map<std::string, std::shared_ptr<TokenKeeper>>& keepers() const { return keepers_; }
    const std::map<std::string, std::shared_ptr<AppSource>>& sources() const { return sources_; }
    const std::map<std::string, std::shared_ptr<MailBox>>& boxes() const { return boxes_; }
    const std::shared_ptr<const SecretStore>& store() const { return store_; }
    const ConnectionNet& net() const { return net_; }
    Memo& memo() const { return *memo_; }
    FoundMemo& found() const { return *found_; }
    const std::shared_ptr<platform::Clock>& clock() const { return clock_; }
    // The hub's own group for reads that fan out, such as a calendar list's.
    platform::TaskGroup& workers() const { return workers_; }

    // ---- apps and accounts

    // Whether the program may use the network now; set by the host.
    bool canReach() const;
    void setCanReach(bool reach);

    std::shared_ptr<TokenKeeper> keeper(const std::string& app) const;
    std::shared_ptr<AppSource> source(const std::string& app) const;
    // Puts another reader in the app's place (none: the app has no reader).
    // Only before the hub is shared: readers are looked up without a lock.
    void setSource(const std::string& app, std::shared_ptr<AppSource> source);
    // The name of the provider of the app's token keeper; for an app without a
    // keeper, the name of its catalogue row.
    std::string serviceName(const std::string& app) const;
    // Whether disconnecting tells the service.
    bool isTold(const std::string& app) const;
    // The provider's page where the user manages the access granted.
    std::optional<std::string> manage(const std::string& app) const;

    bool isAvailable(const std::string& app) const;
    // The mail apps that can be offered: "gmail", then "outlook-mail", each when available.
    std::vector<std::string> mailApps() const;
    State state(const std::string& app) const;
    bool isConnected(const std::string& app) const;
    // The keeper's accounts that are unreadable or hold every needed scope;
    // none for an app that is not available. Throws what the store throws.
    std::vector<Account> accounts(const std::string& app) const;
    // accounts(), or none when they cannot be read.
    std::vector<Account> all(const std::string& app) const;
    // The accounts a read may use. Throws ConnectionError.
    std::vector<Account> readable(const std::string& app) const;
    bool mayWrite(const std::string& app, const Account& account) const;
    // The other apps this account already connects.
    std::vector<std::string> others(const std::string& than, const Account& account) const;

    // ---- sign-in and disconnection

    // Google's sign-in; never fails.
    std::shared_ptr<SignIn> signIn(const std::string& app, Drafts drafts, std::stop_token stop = {});
    // Throws SignInError (failed, offline, locked) or what the registration throws.
    std::shared_ptr<SignIn> signIn(const std::string& app, Another another, std::stop_token stop = {});
    // Throws SignInError; lacksTool, naming the tool, when the service's
    // server lists no tool an app of it needs (the account stays stored).
    SignedIn finish(SignIn& sign, const std::string& url, std::stop_token stop = {});
    // Drops the client registered for a sign-in that was abandoned.
    void forgetClient(const SignIn& sign) const;
    std::shared_ptr<CodeSignIn> signInByCode(const std::string& app, std::stop_token stop = {});
    SignedIn finish(CodeSignIn& code, std::stop_token stop = {});
    // False while the service is still to be told. Throws what the keeper throws.
    bool disconnect(const Account& account, std::stop_token stop = {});
    // Tries every account of every provider; then throws the first failure met.
    void disconnectAll(std::stop_token stop = {});
    // Sends the revocations still queued from earlier disconnections.
    void tidy(std::stop_token stop = {});

    // ---- actions

    // The performers of the apps that can be offered, one per kind of
    // action, built anew at each call: the trackers' issue actions, Notion's,
    // the task apps', then a draft per mail app. An app whose registered
    // reader is not its connector gives none.
    std::vector<std::shared_ptr<ActionPerformer>> performers();
    // One finder per app of the service table that has a reader, words to
    // be asked by and is available, in the table's order, sharing one set
    // of reads; then the mail finders, which read a sender among `contacts`
    // where given. Built anew at each call.
    std::vector<std::shared_ptr<FindSource>> finders(const std::shared_ptr<ContactsSource>& contacts = nullptr);
    // The meeting finders of the available apps: Google Meet's, then
    // Calendly's. Built anew at each call.
    std::vector<std::shared_ptr<FindSource>> meetingFinders();

    // ---- mail

    // One finder for each mail app that can be offered, in the order of mailApps().
    std::vector<std::shared_ptr<FindSource>> mailFinders(const std::shared_ptr<ContactsSource>& contacts = nullptr);
    // The mail question source of a run: Gmail's, whatever is available.
    std::shared_ptr<MailSource> mail();
    // Asks every usable account of the app in turn; the first answer wins.
    // Throws AccessNeeded or platform::Cancelled.
    std::optional<MailFound> find(const MailAsk& ask, const std::string& app, const Patience& patience,
                                  std::stop_token stop = {});
    // The conversation of a mail, read with the account it came from.
    std::vector<MailItem> thread(const MailItem& item, const std::string& app, const Patience& patience,
                                 std::stop_token stop = {});
    // (0, 0) for an app without a mail box.
    MailBox::Inbox inbox(const std::string& app, const Account& account, std::stop_token stop = {});
    // Saves a confirmed draft, at most once, in the first readable Gmail
    // account: the saved draft's id.
    std::string keep(ConfirmedDraft& draft, std::stop_token stop = {});

    // Runs `body` with each usable account of the app, at most four, one
    // after another, and joins the results. Inside reading(app).
    template <class T>
    std::vector<T> eachAccount(const std::string& app, const std::function<std::vector<T>(const Account&)>& body,
                               std::stop_token stop = {}) {
        return reading(
            app,
            [&] {
                std::vector<T> joined;
                for (const auto& account : usable(app)) {
                    auto results = body(account);
                    joined.insert(joined.end(), std::make_move_iterator(results.begin()),
                                  std::make_move_iterator(results.end()));
                }
                return joined;
            },
            stop);
    }

    // ---- reading and troubles

    // Runs one read of a connected app. A failure other than cancellation or
    // an AccessNeeded becomes AccessNeeded(app) and is kept as the app's
    // trouble; a success forgets the app's trouble.
    template <class Body>
    std::invoke_result_t<Body&> reading(const std::string& app, Body&& body, std::stop_token stop = {}) {
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<Body&>>) {
                body();
                cleared(app);
            } else {
                auto value = body();
                cleared(app);
                return value;
            }
        } catch (...) {
            failedRead(app, std::current_exception(), stop);
        }
    }
    std::optional<ConnectionError> trouble(const std::string& app) const;

private:
    std::set<std::string> asked(const std::string& app) const;
    std::set<std::string> needed(const std::string& app) const;
    std::optional<Account> current(const std::string& app) const;
    std::optional<Account> offered(const std::optional<Account>& account, const TokenKeeper& keeper) const;
    std::shared_ptr<SignIn> begin(const std::string& app, TokenKeeper& keeper, const std::optional<Account>& again,
                                  bool drafts);
    void forgetTroubles();
    void forgetMemos();
    // The provider's way of telling who a fresh token belongs to, over the
    // hub's own client where its server is an MCP server's.
    OAuthProvider::Identity identity(const OAuthProvider& provider) const;
    std::shared_ptr<MCPClient> client(const std::string& provider) const;
public:
    // Readies a newly signed-in account for every available app of its
    // provider. Throws SignInError lacksTool as finish() does.
    void prepare(const Account& account, std::stop_token stop = {});
    // Who a fresh token of the provider belongs to, asked as its sign-in
    // asks: over the hub's client of an MCP server, so that the session the
    // question opens and the tools it listed serve the account's
    // preparation after it.
    OAuthProvider::Who identify(const std::string& provider, const Secret& token, const Patience& patience,
                                std::stop_token stop = {}) const;

private:

    // The first four usable accounts; throws signInAgain or notConnected.
    std::vector<Account> usable(const std::string& app) const;

    void cleared(const std::string& app) noexcept;
    [[noreturn]] void failedRead(const std::string& app, std::exception_ptr failure, const std::stop_token& stop);
    ConnectionError noted(const std::string& app, ConnectionError trouble);

    Config config_;
    std::shared_ptr<const SecretStore> store_;
    ConnectionNet net_;
    std::shared_ptr<platform::Clock> clock_;
    std::unique_ptr<Memo> memo_;
    std::unique_ptr<FoundMemo> found_;
    std::shared_ptr<TokenKeeper> google_;
    std::map<std::string, std::shared_ptr<TokenKeeper>> keepers_;
    std::map<std::string, std::shared_ptr<AppSource>> sources_;
    std::map<std::string, std::shared_ptr<MailBox>> boxes_;

    mutable std::mutex troublesLock_;
    std::map<std::string, ConnectionError> troubles_;
    mutable std::mutex openLock_;
    bool open_ = true;
    // Last: its tasks use everything above and are stopped first.
    mutable platform::TaskGroup workers_;
};

}  // namespace velmoran

/*
 * Builds the connection hub: it reads the build's switches and client ids from an information
 * dictionary, creates one token keeper per sign-in provider, and wires each app's reader and mail
 * box to the keeper or API wrapper of its provider. Every question about an app goes app →
 * catalogue row → provider id → keeper, then reads that keeper's account book anew, with no
 * account cached here. Browser sign-ins are registered on the keeper by begin() and end in
 * finish(), which clears troubles and memos and then readies the new account's apps through
 * prepare(). Reads go through reading(), which clears the app's trouble on success; on failure,
 * failedRead() turns the exception into a ConnectionError case kept in troubles_ under
 * troublesLock_, and throws AccessNeeded.
 */
#include "VelmoranKit/Apps/Connections.hpp"

#include <algorithm>
#include <charconv>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/Runtime/Cancelled.hpp"
#include "Platform/Runtime/Caught.hpp"
#include "Platform/Runtime/Failure.hpp"
#include "VelmoranKit/Apps/AppCatalog.hpp"
#include "VelmoranKit/Apps/AppService.hpp"
#include "VelmoranKit/Apps/CalendlyApp.hpp"
#include "VelmoranKit/Apps/ConfluenceApp.hpp"
#include "VelmoranKit/Apps/GitHubApp.hpp"
#include "VelmoranKit/Apps/Gmail.hpp"
#include "VelmoranKit/Apps/GoogleAPI.hpp"
#include "VelmoranKit/Apps/GoogleDriveApp.hpp"
#include "VelmoranKit/Apps/GoogleMeetApp.hpp"
#include "VelmoranKit/Apps/GoogleScope.hpp"
#include "VelmoranKit/Apps/GoogleTasksApp.hpp"
#include "VelmoranKit/Apps/JiraApp.hpp"
#include "VelmoranKit/Apps/LinearApp.hpp"
#include "VelmoranKit/Apps/MCPRecords.hpp"
#include "VelmoranKit/Apps/MCPSource.hpp"
#include "VelmoranKit/Apps/MicrosoftToDo.hpp"
#include "VelmoranKit/Apps/NotionApp.hpp"
#include "VelmoranKit/Apps/OneDriveApp.hpp"
#include "VelmoranKit/Apps/OutlookMail.hpp"
#include "VelmoranKit/Apps/OwnClients.hpp"
#include "VelmoranKit/Apps/Registration.hpp"
#include "VelmoranKit/Apps/ServiceFailure.hpp"
#include "VelmoranKit/Apps/SlackApp.hpp"
#include "VelmoranKit/Apps/TodoistApp.hpp"
#include "VelmoranKit/Engine/AccessNeeded.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran {

namespace {

// Two or more labels: a bare name, a scheme, a port or a path is no host.
const Find::Pattern hostForm(R"(\A[a-z0-9-]+(\.[a-z0-9-]+)+\z)", true);

// A missing key and a value of only whitespace both give an empty string, so callers treat them
// alike as unset.
std::string trimmed(const std::map<std::string, std::string>& info, const std::string& key) {
    const auto found = info.find(key);
    if (found == info.end()) return {};
    return std::string(platform::trimWhitespace(found->second));
}

// Only the exact word turns a switch on.
bool isOn(const std::map<std::string, std::string>& info, const std::string& key) {
    // The value is trimmed first, so " YES " counts, while "yes", "1" or "true" leave the switch
    // off.
    return trimmed(info, key) == "YES";
}

// std::includes needs both ranges sorted by the same order, which std::set gives; an empty
// `needed` always holds, so an app that needs no scope accepts any account.
bool holdsAll(const std::set<std::string>& scopes, const std::set<std::string>& needed) {
    return std::includes(scopes.begin(), scopes.end(), needed.begin(), needed.end());
}

}  // namespace

// ---- configuration

Connections::Config::Config(const platform::Bundle& bundle) : Config(bundle.info()) {}

Connections::Config::Config(const std::map<std::string, std::string>& info) {
    googleClientID = trimmed(info, "VLGoogleClientID");
    gmail = isOn(info, "VLGoogleGmail");
    // Set only when the key exists, so a blank value gives an engaged but empty group; shared()
    // then treats it as no group.
    if (info.contains("VLKeychainGroup")) keychainGroup = trimmed(info, "VLKeychainGroup");
    googleWrites = isOn(info, "VLGoogleWrites");
    googleTasks = isOn(info, "VLGoogleTasks");
    googleDrive = isOn(info, "VLGoogleDrive");
    // The connector list is split on single spaces only; a tab stays inside its word.
    const auto connectors = trimmed(info, "VLConnectors");
    std::size_t start = 0;
    // Using <= lets the last word after the final space be taken. For "linear  notion" (14 chars)
    // the first find yields "linear" (0 to 6), the double space gives end == start at 7 and is
    // skipped, the last find hits npos so "notion" is taken from 8 to 14, and start 15 ends the
    // loop. An empty list runs once and inserts nothing.
    while (start <= connectors.size()) {
        auto end = connectors.find(' ', start);
        if (end == std::string::npos) end = connectors.size();
        if (end > start) open.insert(connectors.substr(start, end - start));
        start = end + 1;
    }
    // A malformed value becomes an empty host, which is what the providers built from it then
    // receive.
    redirectHost = host(trimmed(info, "VLRedirectHost"));
    brandHost = host(trimmed(info, "VLBrandHost"));
    githubClientID = trimmed(info, "VLGitHubClientID");
    microsoftClientID = trimmed(info, "VLMicrosoftClientID");
    slackClientID = trimmed(info, "VLSlackClientID");
    calendlyClientID = trimmed(info, "VLCalendlyClientID");
    calendlyBack = trimmed(info, "VLCalendlyBack");
    googleMeetRecords = isOn(info, "VLGoogleMeetRecords");
}

// Every field not passed in keeps its default: no connector open, writes, Tasks and Drive off, and
// hosts and other client ids empty.
Connections::Config::Config(std::string googleClientID, bool gmail, std::optional<std::string> keychainGroup)
    : googleClientID(std::move(googleClientID)), gmail(gmail), keychainGroup(std::move(keychainGroup)) {}

// Lower-casing happens before the match, so mixed case is accepted and returned lower-cased; a
// single label, or any value carrying a scheme, port or path, gives an empty string.
std::string Connections::Config::host(std::string_view value) {
    auto lower = platform::lowercased(value);
    return Find::has(hostForm, lower) ? lower : std::string();
}

// ---- the hub

std::shared_ptr<Connections> Connections::shared() {
    // A function-local static is initialised once, and C++ makes that first initialisation
    // thread-safe; every later call returns the same hub, configured from the bundle as it was at
    // that first call.
    static const std::shared_ptr<Connections> hub = [] {
        Config config(platform::Bundle::main());
        std::optional<std::string> group;
        // An empty group is passed as none, so a blank key behaves like a missing one.
        if (config.keychainGroup && !config.keychainGroup->empty()) group = config.keychainGroup;
        return std::make_shared<Connections>(config, std::make_shared<KeychainStore>(group), ConnectionNet());
    }();
    return hub;
}

Connections::Connections(Config config, std::shared_ptr<const SecretStore> store, ConnectionNet net,
                         TokenKeeper::Now now, std::shared_ptr<platform::Clock> clock)
    : config_(std::move(config)),
      store_(std::move(store)),
      net_(std::move(net)),
      clock_(clock ? std::move(clock) : platform::Clock::system()),
      memo_(std::make_unique<Memo>(clock_)),
      found_(std::make_unique<FoundMemo>(clock_)) {
    // Every keeper shares the hub's store, HTTP layer, token clock and memo clock; `now` is
    // captured by reference and only used during construction.
    auto keeper = [&](OAuthProvider provider) {
        return std::make_shared<TokenKeeper>(std::move(provider), store_, net_, now, clock_);
    };
    const auto& c = config_;
    // Google's keeper is kept apart as well, because the Google readers, the mail box and the
    // Drafts sign-in use it directly.
    google_ = keeper(OAuthProvider::google(c.googleClientID, c.googleMeetRecords));
    std::vector<std::shared_ptr<TokenKeeper>> list{
        google_,
        keeper(OAuthProvider::linear(c.redirectHost, c.brandHost)),
        keeper(OAuthProvider::notion(c.redirectHost, c.brandHost)),
        keeper(OAuthProvider::atlassian(c.brandHost)),
        keeper(OAuthProvider::todoist(c.redirectHost, c.brandHost)),
        keeper(OAuthProvider::github(c.githubClientID)),
        keeper(OAuthProvider::slack(c.slackClientID)),
        keeper(OAuthProvider::microsoft(c.microsoftClientID, "app.velmoran")),
        keeper(OAuthProvider::calendly(c.calendlyClientID, c.calendlyBack, c.redirectHost)),
    };
    // Keyed by provider id; emplace keeps the first keeper if two providers reported the same id.
    for (auto& each : list) keepers_.emplace(each->provider().id, std::move(each));

    // keepers_.at throws std::out_of_range for an id not built above, so every provider named here
    // must match one in the list.
    auto api = [&](const std::string& provider, std::map<std::string, std::string> headers = {},
                   ServiceAPI::Reads reads = {}) {
        return ServiceAPI{keepers_.at(provider), std::move(headers), std::move(reads)};
    };
    // Jira and Confluence share one MCP client, which lets prepare() fit that server's tool list
    // only once for both.
    auto atlassian = std::make_shared<MCPClient>(JiraApp::server(), keepers_.at("atlassian"));
    const std::vector<std::shared_ptr<AppSource>> readers{
        std::make_shared<LinearApp>("linear", std::make_shared<MCPClient>(LinearApp::server(), keepers_.at("linear"))),
        std::make_shared<NotionApp>("notion", std::make_shared<MCPClient>(NotionApp::server(), keepers_.at("notion"))),
        std::make_shared<JiraApp>("jira", atlassian),
        std::make_shared<ConfluenceApp>("confluence", atlassian),
        std::make_shared<TodoistApp>("todoist", api("todoist")),
        std::make_shared<GitHubApp>("github", api("github", GitHubApp::headers())),
        std::make_shared<SlackApp>("slack", api("slack", {}, &SlackApp::reads)),
        std::make_shared<GoogleTasksApp>(std::string(googleTasksApp), GoogleAPI(google_)),
        std::make_shared<MicrosoftToDo>("microsoft-todo", api("microsoft")),
        std::make_shared<GoogleDriveApp>("google-drive", GoogleAPI(google_)),
        std::make_shared<OneDriveApp>("onedrive", api("microsoft")),
        std::make_shared<GoogleMeetApp>("google-meet", google_, config_.googleMeetRecords),
        std::make_shared<CalendlyApp>("calendly", api("calendly")),
    };
    // Keyed by each reader's own app() id; on a duplicate id the first reader stays.
    for (const auto& reader : readers) sources_.emplace(reader->app(), reader);

    const std::vector<std::shared_ptr<MailBox>> mail{
        std::make_shared<Gmail>(std::string(gmailApp), GoogleAPI(google_)),
        std::make_shared<OutlookMail>(std::string(outlookMailApp), api("microsoft")),
    };
    // Mail boxes are keyed the same way, by their app() id.
    for (const auto& box : mail) boxes_.emplace(box->app(), box);
}

Connections::~Connections() = default;

bool Connections::canReach() const {
    // The flag is read and written under openLock_, so the host may change it while reads run; it
    // starts as true.
    std::lock_guard guard(openLock_);
    return open_;
}

void Connections::setCanReach(bool reach) {
    std::lock_guard guard(openLock_);
    open_ = reach;
}

std::shared_ptr<TokenKeeper> Connections::keeper(const std::string& app) const {
    // Two lookups: the catalogue row names the provider, then keepers_ gives its keeper; the
    // result is null when either lookup finds nothing.
    const auto row = AppService::of(app);
    if (!row) return nullptr;
    const auto found = keepers_.find(row->provider);
    return found == keepers_.end() ? nullptr : found->second;
}

std::shared_ptr<AppSource> Connections::source(const std::string& app) const {
    const auto found = sources_.find(app);
    return found == sources_.end() ? nullptr : found->second;
}

void Connections::setSource(const std::string& app, std::shared_ptr<AppSource> source) {
    if (source) sources_[app] = std::move(source);
    else sources_.erase(app);
}

std::string Connections::serviceName(const std::string& app) const {
    // The provider's name wins over the catalogue's, so apps that share a provider report the same
    // service name.
    if (const auto keeper = this->keeper(app)) return keeper->provider().name;
    return AppCatalog::info(app).name;
}

bool Connections::isTold(const std::string& app) const {
    const auto keeper = this->keeper(app);
    // The service is told only when the provider has a revoke endpoint.
    return keeper && keeper->provider().revoke.has_value();
}

std::optional<std::string> Connections::manage(const std::string& app) const {
    const auto keeper = this->keeper(app);
    if (!keeper) return std::nullopt;
    return keeper->provider().manage;
}

std::set<std::string> Connections::asked(const std::string& app) const {
    // Meet's scopes depend on both switches, and the calendar asks for event writes only when
    // writes are enabled; any other case uses the catalogue row, or no scope at all.
    if (app == "google-meet") return GoogleMeetApp::asks(config_.googleWrites, config_.googleMeetRecords);
    if (app == calendarApp && config_.googleWrites) return {GoogleScope::eventsWrite, GoogleScope::calendars};
    const auto row = AppService::of(app);
    return row ? row->asks : std::set<std::string>{};
}

std::set<std::string> Connections::needed(const std::string& app) const {
    const auto row = AppService::of(app);
    return row ? row->needs : std::set<std::string>{};
}

bool Connections::isAvailable(const std::string& app) const {
    const auto keeper = this->keeper(app);
    // An app whose provider reports it is not set up is never offered, whatever the switches say.
    if (!keeper || !keeper->provider().isSetUp()) return false;
    if (app == gmailApp) return config_.gmail;
    if (app == googleTasksApp) return config_.googleTasks;
    if (app == "google-drive") return config_.googleDrive;
    // These MCP and API connectors must each be named in the connector list.
    if (app == "linear" || app == "notion" || app == "jira" || app == "todoist") return config_.open.contains(app);
    // Confluence also opens when Jira is listed, because the two share one server client.
    if (app == "confluence") return config_.open.contains("confluence") || config_.open.contains("jira");
    // Every other app with a set-up provider is available without a switch.
    return true;
}

std::vector<std::string> Connections::mailApps() const {
    std::vector<std::string> apps;
    for (std::string_view app : {gmailApp, outlookMailApp}) {
        if (isAvailable(std::string(app))) apps.emplace_back(app);
    }
    return apps;
}

// The order of checks: no keeper or not available gives soon; a store read that throws gives
// locked; otherwise the first account that holds every needed scope and needs no new sign-in gives
// on, then the first that holds the scopes gives again. With no accounts the result is off, and
// otherwise the first account decides between again and more. For example, account A holds the
// scopes but must connect again and account B lacks one: the result is again, with A.
Connections::State Connections::state(const std::string& app) const {
    const auto keeper = this->keeper(app);
    if (!keeper || !isAvailable(app)) return State::plain(State::soon);
    // catching returns an empty optional on any std::exception, so each kind of store failure is
    // reported as locked.
    const auto read = platform::catching([&] { return keeper->book().accounts(); }, [](const std::exception&) {});
    if (!read) return State::plain(State::locked);
    const auto& accounts = *read;
    const auto needs = needed(app);
    for (const auto& account : accounts)
        if (holdsAll(account.scopes, needs) && !account.mustConnectAgain) return State::with(State::on, account);
    for (const auto& account : accounts)
        if (holdsAll(account.scopes, needs)) return State::with(State::again, account);
    if (accounts.empty()) return State::plain(State::off);
    const auto& first = accounts.front();
    return State::with(first.mustConnectAgain ? State::again : State::more, first);
}

bool Connections::isConnected(const std::string& app) const { return state(app).value == State::on; }

std::vector<Account> Connections::accounts(const std::string& app) const {
    const auto keeper = this->keeper(app);
    if (!keeper || !isAvailable(app)) return {};
    const auto needs = needed(app);
    std::vector<Account> kept;
    // Unreadable accounts are kept whatever their scopes, so readable() can ask for a new sign-in
    // instead of reporting no account.
    for (auto& account : keeper->book().accounts())
        if (account.isUnreadable || holdsAll(account.scopes, needs)) kept.push_back(std::move(account));
    return kept;
}

std::vector<Account> Connections::all(const std::string& app) const {
    // Each std::exception from the store yields an empty list here.
    return platform::catching([&] { return accounts(app); }, [](const std::exception&) {})
        .value_or(std::vector<Account>{});
}

std::vector<Account> Connections::readable(const std::string& app) const {
    std::vector<Account> found;
    try {
        found = accounts(app);
    } catch (const platform::Cancelled&) {
        throw;
    } catch (const VaultError& error) {
        if (!canReach()) throw ConnectionError(ConnectionError::noFullAccess);
        throw ConnectionError(error.value == VaultError::locked ? ConnectionError::locked : ConnectionError::broken);
    } catch (const std::exception&) {
        if (!canReach()) throw ConnectionError(ConnectionError::noFullAccess);
        throw ConnectionError(ConnectionError::broken);
    }
    // With no accounts the empty list is returned even when the network is off; usable() then
    // decides between notConnected and signInAgain.
    if (found.empty()) return found;
    if (!canReach()) throw ConnectionError(ConnectionError::noFullAccess);
    // One unreadable account fails the whole read with signInAgain.
    if (std::any_of(found.begin(), found.end(), [](const Account& a) { return a.isUnreadable; }))
        throw ConnectionError(ConnectionError::signInAgain);
    return found;
}

bool Connections::mayWrite(const std::string& app, const Account& account) const {
    const auto row = AppService::of(app);
    // An app writes only when its row declares write scopes; Calendar and Meet also need the
    // build's write switch.
    if (!row || !row->writes) return false;
    if ((app == calendarApp || app == "google-meet") && !config_.googleWrites) return false;
    return holdsAll(account.scopes, *row->writes);
}

std::vector<std::string> Connections::others(const std::string& than, const Account& account) const {
    std::vector<std::string> apps;
    // Lists the available apps of the same provider, other than `than`, whose needed scopes this
    // account already holds.
    for (const auto& row : AppService::all())
        if (row.provider == account.provider && row.app != than && isAvailable(row.app) &&
            holdsAll(account.scopes, row.needs))
            apps.push_back(row.app);
    return apps;
}

// ---- sign-in and disconnection

std::optional<Account> Connections::current(const std::string& app) const {
    return state(app).account;
}

// Narrows the earlier account's scopes to those the provider's available apps still ask for, plus
// Gmail's compose scope when Gmail is offered. For example, held {a, b, c} with offers {a, c}
// gives {a, c}; no account gives none.
std::optional<Account> Connections::offered(const std::optional<Account>& account, const TokenKeeper& keeper) const {
    if (!account) return std::nullopt;
    std::set<std::string> offers;
    for (const auto& row : AppService::all())
        if (row.provider == keeper.provider().id && isAvailable(row.app)) offers.merge(asked(row.app));
    if (isAvailable(std::string(gmailApp))) offers.insert(GoogleScope::drafts);
    auto narrowed = *account;
    std::erase_if(narrowed.scopes, [&](const std::string& scope) { return !offers.contains(scope); });
    return narrowed;
}

std::shared_ptr<SignIn> Connections::begin(const std::string& app, TokenKeeper& keeper,
                                           const std::optional<Account>& again, bool drafts) {
    // The drafts flag adds the compose scope on top of the app's asked scopes; needed(app) is
    // passed alongside them.
    auto scopes = asked(app);
    if (drafts) scopes.insert(GoogleScope::drafts);
    auto sign = std::make_shared<SignIn>(keeper.provider(), scopes, needed(app), offered(again, keeper), true,
                                         std::nullopt);
    // The sign-in is registered on the keeper as its pending one; finish() clears it afterwards.
    keeper.begins(sign);
    return sign;
}

std::shared_ptr<SignIn> Connections::signIn(const std::string& app, Drafts drafts, std::stop_token stop) {
    // Queued revocations are sent first. This entry always uses Google's keeper and checks no
    // availability.
    tidy(stop);
    return begin(app, *google_, current(app), drafts.value);
}

namespace {

SignInError signInFailure(const NetError& error) {
    // Connectivity losses map to offline, and every other case falls through to failed.
    switch (error.value) {
        case NetError::offline:
        case NetError::timedOut:
        case NetError::lost:
            return SignInError::offline;
        case NetError::tooBig:
        case NetError::notAllowed:
        case NetError::redirected:
        case NetError::broken:
            break;
    }
    return SignInError::failed;
}

}  // namespace

std::shared_ptr<SignIn> Connections::signIn(const std::string& app, Another another, std::stop_token stop) {
    const auto keeper = this->keeper(app);
    // An unknown or unavailable app fails before any network use.
    if (!keeper || !isAvailable(app)) throw SignInError(SignInError::failed);
    tidy(stop);
    if (!keeper->provider().registration) {
        // Without a registration the keeper's own provider is used; `another` drops the current
        // account so that a further account is added.
        return begin(app, *keeper, another.value ? std::nullopt : current(app), false);
    }
    OwnClient client;
    try {
        const Registration registration{keeper->provider(), net_, OwnClients{store_}};
        // Providers with a registration first obtain a client of their own over the shared store;
        // network failures map through signInFailure, a locked vault to locked and other vault
        // errors to failed, and anything else propagates.
        client = registration.ready(Patience::app(), stop);
    } catch (const NetError& error) {
        throw signInFailure(error);
    } catch (const VaultError& error) {
        throw SignInError(error.value == VaultError::locked ? SignInError::locked : SignInError::failed);
    }
    // The keeper's provider is copied, so the client's id and endpoints apply only to this
    // sign-in.
    auto provider = keeper->provider();
    provider.clientID = client.id;
    provider.redirect = client.redirect;
    provider.authorize = client.authorize;
    provider.token = client.token;
    provider.revoke = client.revoke;
    // A redirect using the https scheme drops the provider's caught URL.
    if (client.redirect.starts_with("https:")) provider.caughtURL.reset();
    std::optional<Account> again;
    if (!another.value) again = offered(current(app), *keeper);
    // The identity look-up may be rerouted through the hub's MCP client; see identity().
    provider.identity = identity(provider);
    auto sign = std::make_shared<SignIn>(std::move(provider), asked(app), needed(app), again, true, client);
    keeper->begins(sign);
    return sign;
}

SignedIn Connections::finish(SignIn& sign, const std::string& url, std::stop_token stop) {
    const auto found = keepers_.find(sign.provider().id);
    // The keeper is found by the sign-in's provider id, because a registered client leaves the
    // keeper's provider unchanged.
    if (found == keepers_.end()) throw SignInError(SignInError::failed);
    auto& keeper = *found->second;
    SignedIn signedIn;
    try {
        signedIn = sign.finish(url, keeper, stop);
    } catch (...) {
        keeper.begins({});
        throw;
    }
    // Troubles and both memos are cleared before prepare(), so a prepare failure still leaves them
    // cleared and the account stored.
    forgetTroubles();
    memo_->forget();
    found_->forget();
    keeper.begins({});
    prepare(signedIn.account, stop);
    return signedIn;
}

void Connections::forgetClient(const SignIn& sign) const {
    // Only a sign-in that carried its own client has one to forget.
    if (sign.own()) OwnClients{store_}.forget(sign.provider().id, sign.own());
}

std::shared_ptr<CodeSignIn> Connections::signInByCode(const std::string& app, std::stop_token stop) {
    const auto keeper = this->keeper(app);
    if (!keeper || !isAvailable(app)) throw SignInError(SignInError::failed);
    // The device-code flow checks availability as the Another entry does, with no drafts scope.
    return std::make_shared<CodeSignIn>(keeper, asked(app), clock_, stop);
}

SignedIn Connections::finish(CodeSignIn& code, std::stop_token stop) {
    auto signedIn = code.finish(stop);
    forgetTroubles();
    found_->forget();
    prepare(signedIn.account, stop);
    return signedIn;
}

// An app served over MCP can call no tool for an account before the
// server's tool list has been fitted to it: a new account gets that now, so
// that its first use finds it ready. An app that could not be readied keeps
// that as its trouble, and its page offers the way on; the account stays
// stored. A server that lists no tool an app needs fails the sign-in,
// naming the tool: nothing the user does here makes that app work.
void Connections::prepare(const Account& account, std::stop_token stop) {
    // Holds only the first tool name an MCP server lacked.
    std::optional<std::string> lacking;
    // Apps that share one server's client share the fit on the account's
    // record: the server's tools are listed once.
    std::set<const MCPClient*> fitted;
    // sources_ is a std::map, so apps are readied in the order of their ids.
    for (const auto& [app, source] : sources_) {
        const auto keeper = this->keeper(app);
        if (!keeper || keeper->provider().id != account.provider || !isAvailable(app)) continue;
        // A stop ends preparation without reporting any lacking tool.
        if (stop.stop_requested()) return;
        try {
            // clang before 16 captures no structured binding: by name.
            reading(
                app,
                [&, &source = source] {
                    // Each app gets its own 20-second patience, timed by the hub's clock.
                    const Patience patience(std::chrono::seconds(20), clock_);
                    try {
                        // A reader that is not MCP-backed readies itself.
                        const auto* mcp = dynamic_cast<const MCPSource*>(source.get());
                        if (!mcp) {
                            source->prepare(account, patience, stop);
                            return;
                        }
                        // The fit is keyed by client pointer and recorded only after it succeeds,
                        // so Jira and Confluence fit once, and a failed fit is tried again for the
                        // next app sharing that client; fits() is still checked per app.
                        if (!fitted.contains(mcp->mcp().get())) {
                            mcp->fit(account, patience, stop);
                            fitted.insert(mcp->mcp().get());
                        }
                        mcp->fits(account);
                    } catch (const MCPProblem& problem) {
                        // The failure is rethrown so that reading() stores it as the app's
                        // trouble.
                        if (!problem.tool.empty() && !lacking) lacking = problem.tool;
                        throw;
                    }
                },
                stop);
        } catch (const AccessNeeded&) {
            // Kept as the app's trouble by the reading.
        } catch (const platform::Cancelled&) {
            // A cancelled reading ends preparation without throwing lacking.
            return;
        }
    }
    // Thrown only after every app was tried, so one missing tool does not stop the others from
    // being readied.
    if (lacking) throw SignInError::lacking(*lacking);
}

std::shared_ptr<MCPClient> Connections::client(const std::string& provider) const {
    // Returns the client of the first MCP reader, in app id order, whose provider matches.
    for (const auto& [app, source] : sources_) {
        const auto* mcp = dynamic_cast<const MCPSource*>(source.get());
        const auto keeper = this->keeper(app);
        if (mcp && keeper && keeper->provider().id == provider) return mcp->mcp();
    }
    return nullptr;
}

OAuthProvider::Identity Connections::identity(const OAuthProvider& provider) const {
    const auto* look = std::get_if<OAuthProvider::LookUp>(&provider.identity);
    // The identity is returned unchanged when it is no look-up, has no `at`, or the provider has
    // no MCP reader here.
    if (!look || !look->at) return provider.identity;
    const auto client = this->client(provider.id);
    if (!client) return provider.identity;
    // The wrapper ignores the HTTP layer it is given and calls `at` over the hub's client, keeping
    // `at` as the second field so it can be rewrapped.
    return OAuthProvider::LookUp{
        [client, at = look->at](const Secret& token, const ConnectionNet&, const Patience& patience,
                                std::stop_token stop) { return at(token, *client, patience, stop); },
        look->at};
}

OAuthProvider::Who Connections::identify(const std::string& provider, const Secret& token, const Patience& patience,
                                         std::stop_token stop) const {
    const auto found = keepers_.find(provider);
    if (found == keepers_.end()) throw SignInError(SignInError::failed);
    const auto* look = std::get_if<OAuthProvider::LookUp>(&found->second->provider().identity);
    if (!look) throw SignInError(SignInError::failed);
    const auto way = identity(found->second->provider());
    // identity() keeps the LookUp alternative when it is given one, so std::get finds it here.
    return std::get<OAuthProvider::LookUp>(way).look(token, found->second->net(), patience, stop);
}

bool Connections::disconnect(const Account& account, std::stop_token stop) {
    const auto found = keepers_.find(account.provider);
    // An unknown provider has nothing to tell and counts as told.
    if (found == keepers_.end()) return true;
    auto& keeper = *found->second;
    const bool told = keeper.disconnect(account.subject, stop);
    std::optional<std::vector<std::string>> left;
    try {
        // The remaining subjects are read after the keeper drops this one.
        left = keeper.book().subjects();
    } catch (const VaultError&) {
        // Unknown what is left: keep the client for the accounts that may remain.
    }
    // The provider's own client is forgotten only when the book is known to be empty.
    if (left && left->empty()) OwnClients{store_}.forget(account.provider);
    forgetTroubles();
    forgetMemos();
    return told;
}

void Connections::disconnectAll(std::stop_token stop) {
    // Every account is tried even after one fails, so that one locked or
    // unreachable provider does not keep the others' accounts; the first
    // failure is then reported, never swallowed.
    std::exception_ptr first;
    auto note = [&](const std::exception&) {
        // Called inside the catch handler, so std::current_exception returns the failure being
        // handled; only the first one is kept.
        if (!first) first = std::current_exception();
    };
    for (const auto& [id, keeper] : keepers_) {
        // A book that cannot be read counts as having no subjects, and that failure is noted.
        const auto subjects = platform::catching([&, &keeper = keeper] { return keeper->book().subjects(); }, note)
                                  .value_or(std::vector<std::string>{});
        for (const auto& subject : subjects) platform::catching([&, &keeper = keeper] { keeper->disconnect(subject, stop); }, note);
        // The own client is forgotten for every provider, even one whose disconnections failed.
        OwnClients{store_}.forget(id);
    }
    forgetTroubles();
    forgetMemos();
    if (first) std::rethrow_exception(first);
}

void Connections::tidy(std::stop_token stop) {
    for (const auto& [id, keeper] : keepers_)
        if (keeper->isEnding()) keeper->endWhatWaits(stop);
}

void Connections::forgetTroubles() {
    std::lock_guard guard(troublesLock_);
    troubles_.clear();
}

void Connections::forgetMemos() {
    memo_->forget();
    found_->forget();
}

std::vector<Account> Connections::usable(const std::string& app) const {
    std::vector<Account> found;
    // readable() throws first; accounts that must connect again are skipped, and at most
    // mostAccounts (4) are kept. Six readable accounts with two needing a new sign-in give the
    // first four others.
    for (auto& account : readable(app)) {
        if (account.mustConnectAgain) continue;
        found.push_back(std::move(account));
        if (found.size() == mostAccounts) break;
    }
    if (!found.empty()) return found;
    // all() tells the two cases apart: no stored account gives notConnected, while accounts that
    // all need a new sign-in give signInAgain.
    throw ConnectionError(all(app).empty() ? ConnectionError::notConnected : ConnectionError::signInAgain);
}

// ---- reading and troubles

std::optional<ConnectionError> Connections::trouble(const std::string& app) const {
    std::lock_guard guard(troublesLock_);
    const auto found = troubles_.find(app);
    if (found == troubles_.end()) return std::nullopt;
    // A copy is returned, so the caller holds no reference into the guarded map.
    return found->second;
}

void Connections::cleared(const std::string& app) noexcept {
    std::lock_guard guard(troublesLock_);
    troubles_.erase(app);
}

ConnectionError Connections::noted(const std::string& app, ConnectionError trouble) {
    std::lock_guard guard(troublesLock_);
    // A later failure replaces the app's earlier trouble.
    troubles_.insert_or_assign(app, trouble);
    return trouble;
}

void Connections::failedRead(const std::string& app, std::exception_ptr failure, const std::stop_token& stop) {
    // Records the case as the app's trouble and gives the AccessNeeded to throw.
    auto needed = [&](ConnectionError::Case trouble) -> AccessNeeded {
        noted(app, trouble);
        return AccessNeeded(app);
    };
    // A failure no row names is the app's fault, unless the read was stopped
    // half-way: then it is the stop. One that is no failure of a service at
    // all is a fault of ours and goes to the failure observer as well.
    auto otherwise = [&] {
        // A stopped read records no trouble and surfaces as cancellation.
        if (stop.stop_requested()) throw platform::Cancelled();
        // Only failures that are not service failures go to the failure observer; each unmatched
        // failure is recorded as broken.
        if (!isServiceFailure(failure))
            platform::reportFailure({platform::Failure::Kind::threw, failure, std::source_location::current()});
        throw needed(ConnectionError::broken);
    };
    try {
        std::rethrow_exception(failure);
    } catch (const ConnectionError& error) {
        // A ConnectionError keeps its own case as the trouble.
        throw needed(error.value);
    } catch (const platform::Cancelled&) {
        throw;
    } catch (const AccessNeeded&) {
        throw;
    } catch (const GoogleAPI::Missing& missing) {
        // A forbidden answer maps to refused, and any other missing case to declined.
        throw needed(missing.value == GoogleAPI::Missing::forbidden ? ConnectionError::refused
                                                                    : ConnectionError::declined);
    } catch (const MCPProblem& problem) {
        switch (problem.value) {
            case MCPProblem::gone:
            case MCPProblem::invalid:
                throw needed(ConnectionError::declined);
            case MCPProblem::refused:
                throw needed(ConnectionError::refused);
            case MCPProblem::changed:
                throw needed(ConnectionError::changed);
            case MCPProblem::unsure:
                // An unsure problem falls through to the generic path.
                break;
        }
        otherwise();
    } catch (...) {
        otherwise();
    }
    // otherwise() always throws, so the line after it is never run.
    otherwise();
    throw AccessNeeded(app);  // not reached: keeps the promise never to return
}

}  // namespace velmoran

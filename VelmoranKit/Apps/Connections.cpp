#include "VelmoranKit/Apps/Connections.hpp"

#include <algorithm>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/Runtime/Cancelled.hpp"
#include "VelmoranKit/Apps/AppCatalog.hpp"
#include "VelmoranKit/Apps/AppService.hpp"
#include "VelmoranKit/Apps/GoogleScope.hpp"
#include "VelmoranKit/Engine/Tools.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran {

namespace {

// Two or more labels: a bare name, a scheme, a port or a path is no host.
const Find::Pattern hostForm(R"([a-z0-9-]+(\.[a-z0-9-]+)+)", true);

std::string trimmed(const std::map<std::string, std::string>& info, const std::string& key) {
    const auto found = info.find(key);
    if (found == info.end()) return {};
    return std::string(platform::trimWhitespace(found->second));
}

// Only the exact word turns a switch on.
bool isOn(const std::map<std::string, std::string>& info, const std::string& key) {
    return trimmed(info, key) == "YES";
}

bool holdsAll(const std::set<std::string>& scopes, const std::set<std::string>& needed) {
    return std::includes(scopes.begin(), scopes.end(), needed.begin(), needed.end());
}

}  // namespace

// ---- configuration

Connections::Config::Config(const platform::Bundle& bundle) : Config(bundle.info()) {}

Connections::Config::Config(const std::map<std::string, std::string>& info) {
    googleClientID = trimmed(info, "VLGoogleClientID");
    gmail = isOn(info, "VLGoogleGmail");
    if (info.contains("VLKeychainGroup")) keychainGroup = trimmed(info, "VLKeychainGroup");
    googleWrites = isOn(info, "VLGoogleWrites");
    googleTasks = isOn(info, "VLGoogleTasks");
    googleDrive = isOn(info, "VLGoogleDrive");
    const auto connectors = trimmed(info, "VLConnectors");
    std::size_t start = 0;
    while (start <= connectors.size()) {
        auto end = connectors.find(' ', start);
        if (end == std::string::npos) end = connectors.size();
        if (end > start) open.insert(connectors.substr(start, end - start));
        start = end + 1;
    }
    redirectHost = host(trimmed(info, "VLRedirectHost"));
    brandHost = host(trimmed(info, "VLBrandHost"));
    githubClientID = trimmed(info, "VLGitHubClientID");
    microsoftClientID = trimmed(info, "VLMicrosoftClientID");
    slackClientID = trimmed(info, "VLSlackClientID");
    calendlyClientID = trimmed(info, "VLCalendlyClientID");
    calendlyBack = trimmed(info, "VLCalendlyBack");
    googleMeetRecords = isOn(info, "VLGoogleMeetRecords");
}

Connections::Config::Config(std::string googleClientID, bool gmail, std::optional<std::string> keychainGroup)
    : googleClientID(std::move(googleClientID)), gmail(gmail), keychainGroup(std::move(keychainGroup)) {}

std::string Connections::Config::host(std::string_view value) {
    auto lower = platform::lowercased(value);
    return Find::has(hostForm, lower) ? lower : std::string();
}

// ---- the hub

std::shared_ptr<Connections> Connections::shared() {
    static const std::shared_ptr<Connections> hub = [] {
        Config config(platform::Bundle::main());
        std::optional<std::string> group;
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
    auto keeper = [&](OAuthProvider provider) {
        return std::make_shared<TokenKeeper>(std::move(provider), store_, net_, now, clock_);
    };
    const auto& c = config_;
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
    for (auto& each : list) keepers_.emplace(each->provider().id, std::move(each));
}

Connections::~Connections() = default;

bool Connections::canReach() const {
    std::lock_guard guard(openLock_);
    return open_;
}

void Connections::setCanReach(bool reach) {
    std::lock_guard guard(openLock_);
    open_ = reach;
}

std::shared_ptr<TokenKeeper> Connections::keeper(const std::string& app) const {
    const auto row = AppService::of(app);
    if (!row) return nullptr;
    const auto found = keepers_.find(row->provider);
    return found == keepers_.end() ? nullptr : found->second;
}

std::shared_ptr<AppSource> Connections::source(const std::string& app) const {
    const auto found = sources_.find(app);
    return found == sources_.end() ? nullptr : found->second;
}

std::string Connections::serviceName(const std::string& app) const {
    if (const auto keeper = this->keeper(app)) return keeper->provider().name;
    return AppCatalog::info(app).name;
}

bool Connections::isTold(const std::string& app) const {
    const auto keeper = this->keeper(app);
    return keeper && keeper->provider().revoke.has_value();
}

std::optional<std::string> Connections::manage(const std::string& app) const {
    const auto keeper = this->keeper(app);
    if (!keeper) return std::nullopt;
    return keeper->provider().manage;
}

std::set<std::string> Connections::asked(const std::string& app) const {
    if (app == "google-meet") {
        std::set<std::string> scopes{config_.googleWrites ? GoogleScope::eventsWrite : GoogleScope::events,
                                     GoogleScope::calendars};
        if (config_.googleMeetRecords) scopes.insert(GoogleScope::meetRecords);
        return scopes;
    }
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
    if (!keeper || !keeper->provider().isSetUp()) return false;
    if (app == gmailApp) return config_.gmail;
    if (app == googleTasksApp) return config_.googleTasks;
    if (app == "google-drive") return config_.googleDrive;
    if (app == "linear" || app == "notion" || app == "jira" || app == "todoist") return config_.open.contains(app);
    if (app == "confluence") return config_.open.contains("confluence") || config_.open.contains("jira");
    return true;
}

Connections::State Connections::state(const std::string& app) const {
    const auto keeper = this->keeper(app);
    if (!keeper || !isAvailable(app)) return State::plain(State::soon);
    std::vector<Account> accounts;
    try {
        accounts = keeper->book().accounts();
    } catch (const platform::Cancelled&) {
        throw;
    } catch (const std::exception&) {
        return State::plain(State::locked);
    }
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
    for (auto& account : keeper->book().accounts())
        if (account.isUnreadable || holdsAll(account.scopes, needs)) kept.push_back(std::move(account));
    return kept;
}

std::vector<Account> Connections::all(const std::string& app) const {
    try {
        return accounts(app);
    } catch (const platform::Cancelled&) {
        throw;
    } catch (const std::exception&) {
        return {};
    }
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
    if (found.empty()) return found;
    if (!canReach()) throw ConnectionError(ConnectionError::noFullAccess);
    if (std::any_of(found.begin(), found.end(), [](const Account& a) { return a.isUnreadable; }))
        throw ConnectionError(ConnectionError::signInAgain);
    return found;
}

bool Connections::mayWrite(const std::string& app, const Account& account) const {
    const auto row = AppService::of(app);
    if (!row || !row->writes) return false;
    if ((app == calendarApp || app == "google-meet") && !config_.googleWrites) return false;
    return holdsAll(account.scopes, *row->writes);
}

std::vector<std::string> Connections::others(const std::string& than, const Account& account) const {
    std::vector<std::string> apps;
    for (const auto& row : AppService::all())
        if (row.provider == account.provider && row.app != than && isAvailable(row.app) &&
            holdsAll(account.scopes, row.needs))
            apps.push_back(row.app);
    return apps;
}

// ---- sign-in and disconnection

std::shared_ptr<SignIn> Connections::signIn(const std::string&, Drafts, std::stop_token) {
    throw SignInError(SignInError::failed);
}

std::shared_ptr<SignIn> Connections::signIn(const std::string&, Another, std::stop_token) {
    throw SignInError(SignInError::failed);
}

SignedIn Connections::finish(SignIn&, const std::string&, std::stop_token) { throw SignInError(SignInError::failed); }

void Connections::forgetClient(const SignIn&) const {}

std::shared_ptr<CodeSignIn> Connections::signInByCode(const std::string&, std::stop_token) {
    throw SignInError(SignInError::failed);
}

SignedIn Connections::finish(CodeSignIn&, std::stop_token) { throw SignInError(SignInError::failed); }

bool Connections::disconnect(const Account&, std::stop_token) { return true; }

void Connections::disconnectAll(std::stop_token) {}

void Connections::tidy(std::stop_token) {}

void Connections::forgetTroubles() {
    std::lock_guard guard(troublesLock_);
    troubles_.clear();
}

void Connections::forgetMemos() {
    memo_->forget();
    found_->forget();
}

// ---- account calendars

std::shared_ptr<AccountCalendars> Connections::calendars() { return nullptr; }

std::vector<std::shared_ptr<AccountCalendars>> Connections::accountCalendars() { return {}; }

std::vector<AccountCalendar> Connections::loadCalendars(const Account&, const std::set<std::string>&,
                                                        std::stop_token) {
    throw ConnectionError(ConnectionError::broken);
}

std::vector<AccountCalendar> Connections::kept(const Account&, const std::set<std::string>&) const { return {}; }

std::vector<AccountCalendar> Connections::choose(const std::string&, bool, const Account&,
                                                 const std::set<std::string>&) {
    return {};
}

bool Connections::answersAlone() const { return false; }

std::vector<AccountCalendar> Connections::calendars(const Account&, const std::set<std::string>&) { return {}; }

AccountReach Connections::reach(const AccountCalendars::OnPhone&) const { return AccountReach::none; }

std::vector<AccountEvent> Connections::events(platform::Date, platform::Date, bool, const AccountCalendars::OnPhone&,
                                              std::stop_token) {
    return {};
}

std::vector<Account> Connections::usable(const std::string& app) const {
    std::vector<Account> found;
    for (auto& account : readable(app)) {
        if (account.mustConnectAgain) continue;
        found.push_back(std::move(account));
        if (found.size() == mostAccounts) break;
    }
    if (!found.empty()) return found;
    throw ConnectionError(all(app).empty() ? ConnectionError::notConnected : ConnectionError::signInAgain);
}

// ---- reading and troubles

std::optional<ConnectionError> Connections::trouble(const std::string& app) const {
    std::lock_guard guard(troublesLock_);
    const auto found = troubles_.find(app);
    if (found == troubles_.end()) return std::nullopt;
    return found->second;
}

void Connections::cleared(const std::string& app) noexcept {
    std::lock_guard guard(troublesLock_);
    troubles_.erase(app);
}

ConnectionError Connections::noted(const std::string& app, ConnectionError trouble) {
    std::lock_guard guard(troublesLock_);
    troubles_.insert_or_assign(app, trouble);
    return trouble;
}

void Connections::failedRead(const std::string&, std::exception_ptr failure, const std::stop_token&) {
    std::rethrow_exception(failure);
}

}  // namespace velmoran

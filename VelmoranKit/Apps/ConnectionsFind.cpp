/*
 * Fans one app query out to every usable account of the app as tasks on reads_, collects each
 * read's Outcome through a shared, mutex-guarded queue in the order reads finish, and merges the
 * items or rethrows a failure or cancellation, all inside the hub's reading for that app. Each
 * per-account read first asks the hub's found memo under the key memoKey builds, and stores a
 * fresh read's result there. Readers given to the constructor take the place of the hub's own for
 * their app. The other methods are smaller look-ups over the hub and its keepers: a Notion page's
 * text, the searchable apps, container choices saved onto account records, the stored account, a
 * glance at open items, and whether an issue key belongs to a twin tracker.
 */
#include "VelmoranKit/Apps/ConnectionsFind.hpp"

#include <condition_variable>
#include <deque>
#include <exception>
#include <iterator>
#include <mutex>
#include <utility>

#include "Platform/Foundation/Json.hpp"

#include "Platform/Runtime/Cancelled.hpp"
#include "Platform/Runtime/Caught.hpp"
#include "VelmoranKit/Apps/AppFinder.hpp"
#include "VelmoranKit/Apps/AppService.hpp"
#include "VelmoranKit/Apps/Connections.hpp"
#include "VelmoranKit/Apps/NotionApp.hpp"
#include "VelmoranKit/Engine/AccessNeeded.hpp"

namespace velmoran {

namespace {

// Patience for prepare, choices and glance; find takes its patience from the caller instead.
constexpr std::chrono::seconds sourcePatience{20};
// Patience for reading one Notion page's text in body.
constexpr std::chrono::seconds notionPatience{6};

// What one account's read came to, in the order the reads finish.
struct Outcome {
    std::vector<AppItem> items;
    std::exception_ptr failure;
    bool cancelled = false;
};

// Shared between the find and its per-account tasks through a shared_ptr, so the tasks keep it
// alive; outcomes is guarded by lock, and ready is signalled after each push.
struct Finished {
    std::mutex lock;
    std::condition_variable ready;
    std::deque<Outcome> outcomes;
};

// Gives each query alternative a distinct text for the memo key: a key or words become a
// one-member JSON object, so key "ENG-1" gives {"key":"ENG-1"}, while the other two become a fixed
// quoted word.
std::string rendered(const AppQuery::What& what) {
    return std::visit(
        [](const auto& w) -> std::string {
            using W = std::decay_t<decltype(w)>;
            if constexpr (std::is_same_v<W, AppQuery::Key>) return nlohmann::json{{"key", w.key}}.dump();
            else if constexpr (std::is_same_v<W, AppQuery::Words>) return nlohmann::json{{"words", w.words}}.dump();
            else if constexpr (std::is_same_v<W, AppQuery::Mine>) return "\"mine\"";
            else return "\"reviews\"";
        },
        what);
}

// The query glance uses: open items where the account has the mine role, at most 3, with no
// person, days, kinds or link.
AppQuery ownOpen(AppQuery::What what) {
    AppQuery query;
    query.what = std::move(what);
    query.person = std::nullopt;
    query.days = {};
    query.withLink = false;
    query.most = 3;
    query.kinds = std::nullopt;
    query.state = AppQuery::State::open;
    query.role = AppQuery::Role::mine;
    return query;
}

// The part of an issue key before its first dash, so "ENG-42" gives "ENG"; a key without a dash
// comes back whole.
std::string prefixOf(const std::string& key) {
    const auto dash = key.find('-');
    return dash == std::string::npos ? key : key.substr(0, dash);
}

}  // namespace

ConnectionsFind::ConnectionsFind(std::shared_ptr<Connections> hub, Sources sources)
    : hub_(std::move(hub)), sources_(std::move(sources)) {}

// A reader given to the constructor wins over the hub's reader for the same app; find treats a
// null result as access being needed.
std::shared_ptr<AppSource> ConnectionsFind::source(const std::string& app) const {
    if (const auto own = sources_.find(app); own != sources_.end()) return own->second;
    return hub_->source(app);
}

ConnectionsFind::~ConnectionsFind() = default;

Patience ConnectionsFind::patience(std::chrono::seconds seconds) const {
    // Uses the hub's clock when it has one, otherwise the platform's default.
    return Patience(seconds, hub_->clock() ? hub_->clock() : Patience::defaultClock());
}

std::string ConnectionsFind::memoKey(const Account& account, const std::string& app, const AppQuery& query) {
    nlohmann::json days = nlohmann::json::array();
    for (const auto& day : query.days) days.push_back(day.secondsSince2001);
    const nlohmann::json fields{
        {"what", rendered(query.what)},
        {"person", query.person ? nlohmann::json(*query.person) : nlohmann::json()},
        {"days", days},
        {"withLink", query.withLink},
        {"most", query.most},
        {"kinds", query.kinds ? nlohmann::json(static_cast<int>(*query.kinds)) : nlohmann::json()},
        {"state", static_cast<int>(query.state)},
        {"role", static_cast<int>(query.role)},
    };
    // Joins account id, app and a compact JSON of every query field with '|'; days become their
    // second counts and enums their integer values, so queries differing in any field, or the same
    // query for two accounts, never share an entry. The replace error handler keeps text that is
    // not valid UTF-8 from making the dump throw.
    return account.id() + "|" + app + "|" + fields.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::vector<AppItem> ConnectionsFind::find(const AppQuery& query, const std::string& app,
                                           const platform::Calendar& calendar, const Patience& patience,
                                           std::stop_token stop) {
    auto source = this->source(app);
    auto keeper = hub_->keeper(app);
    // Both a reader and a keeper are required; lacking either, the app is reported as needing
    // access before any account is looked at.
    if (!source || !keeper) throw AccessNeeded(app);
    return hub_->reading(
        app,
        [&] {
            // Accounts flagged to connect again are skipped; with none left, an app with no
            // accounts at all reports notConnected and one whose accounts all need signing in
            // again reports signInAgain.
            std::vector<Account> usable;
            for (auto& account : hub_->readable(app))
                if (!account.mustConnectAgain) usable.push_back(std::move(account));
            if (usable.empty())
                throw ConnectionError(hub_->all(app).empty() ? ConnectionError::notConnected
                                                             : ConnectionError::signInAgain);

            const auto finished = std::make_shared<Finished>();
            std::vector<platform::Task> reads;
            // Each task captures its query, calendar, patience and account by value, along with
            // shared pointers to the hub, source, keeper and finished, so nothing it reads belongs
            // to this frame.
            for (const auto& account : usable)
                reads.push_back(reads_.start([finished, hub = hub_, source, keeper, query, app, calendar, patience,
                                              account](std::stop_token token) {
                    Outcome outcome;
                    try {
                        const std::string key = memoKey(account, app, query);
                        if (auto kept = hub->found().get(key)) {
                            // A memo answers only while the account is still stored.
                            keeper->stillConnected(account);
                            outcome.items = std::move(*kept);
                        } else {
                            // A fresh read uses the task's own token, so cancelAll can stop it,
                            // and its result is memoised even when empty.
                            outcome.items = source->find(query, account, calendar, patience, token);
                            hub->found().put(key, outcome.items);
                        }
                    } catch (const platform::Cancelled&) {
                        // Recorded rather than rethrown, so the waiting find learns of the
                        // cancellation through the queue.
                        outcome.cancelled = true;
                    } catch (...) {
                        // Handed to the find, which decides what stands.
                        outcome.failure = std::current_exception();
                    }
                    {
                        // Every path, whether success, failure or cancellation, pushes exactly one
                        // outcome, which is what lets the loop below wait for exactly reads.size()
                        // of them.
                        std::lock_guard guard(finished->lock);
                        finished->outcomes.push_back(std::move(outcome));
                    }
                    finished->ready.notify_all();
                }));

            const auto cancelAll = [&] {
                for (const auto& read : reads) read.cancel();
            };
            // Wakes the waiting loop when the caller asks to stop; taking the lock first keeps the
            // notify from slipping between the predicate check and the wait.
            std::stop_callback wake(stop, [&finished] {
                std::lock_guard guard(finished->lock);
                finished->ready.notify_all();
            });
            std::vector<AppItem> items;
            std::exception_ptr last;
            // Takes one outcome per started read; a caller stop or any cancelled read cancels
            // every read and throws Cancelled at once, leaving later outcomes unread.
            for (std::size_t received = 0; received < reads.size(); ++received) {
                std::unique_lock guard(finished->lock);
                finished->ready.wait(guard, [&] { return !finished->outcomes.empty() || stop.stop_requested(); });
                if (stop.stop_requested()) {
                    guard.unlock();
                    cancelAll();
                    throw platform::Cancelled{};
                }
                Outcome outcome = std::move(finished->outcomes.front());
                finished->outcomes.pop_front();
                guard.unlock();
                if (outcome.cancelled) {
                    cancelAll();
                    throw platform::Cancelled{};
                }
                // A failure is only remembered, and a later one replaces an earlier one.
                if (outcome.failure) last = outcome.failure;
                else items.insert(items.end(), std::make_move_iterator(outcome.items.begin()),
                                  std::make_move_iterator(outcome.items.end()));
            }
            // Items win over failures: with one account failing and another returning 2 items, the
            // 2 items come back. With no failures, all-empty reads give an empty list; the last
            // failure is rethrown only when nothing was found and at least one read failed.
            if (!items.empty() || !last) return items;
            std::rethrow_exception(last);
        },
        stop);
}

std::optional<std::string> ConnectionsFind::body(const FoundItem& item, std::stop_token stop) {
    if (item.app != "notion") return std::nullopt;
    // A Notion reader that is not a NotionApp, such as a substituted one, gives nothing.
    const auto notion = std::dynamic_pointer_cast<NotionApp>(source("notion"));
    if (!notion) return std::nullopt;
    // The id splits at its last slash into account id and page, so "acct/p1" reads page "p1"
    // through the readable Notion account whose id is "acct".
    const auto slash = item.id.rfind('/');
    if (slash == std::string::npos) return std::nullopt;
    const std::string key = item.id.substr(0, slash);
    const std::string page = item.id.substr(slash + 1);
    return hub_->reading(
        "notion",
        [&]() -> std::optional<std::string> {
            for (const auto& account : hub_->readable("notion"))
                if (account.id() == key) return notion->body(page, account, patience(notionPatience), stop);
            // No readable Notion account with that id gives nothing rather than an error.
            return std::nullopt;
        },
        stop);
}

std::vector<std::string> ConnectionsFind::findable() const {
    std::vector<std::string> apps;
    // An app is listed only when it has a reader and the hub reports it connected.
    for (const auto& row : AppService::all())
        if (source(row.app) && hub_->isConnected(row.app)) apps.push_back(row.app);
    return apps;
}

void ConnectionsFind::prepare(const std::string& app, const Account& account, std::stop_token stop) {
    if (const auto source = this->source(app)) source->prepare(account, patience(sourcePatience), stop);
}

AppSource::Choices ConnectionsFind::choices(const std::string& app, const Account& account, std::stop_token stop) {
    const auto source = this->source(app);
    if (!source) return {};
    auto choices = source->choices(account, patience(sourcePatience), stop);
    // For Jira, the ids of the project choices replace the keys stored on the account's record,
    // provided choices has a project entry and the provider has a keeper.
    if (app == "jira") {
        const auto projects = choices.find("project");
        const auto keeper = hub_->keepers().find(account.provider);
        if (projects != choices.end() && keeper != hub_->keepers().end()) {
            std::set<std::string> keys;
            for (const auto& project : projects->second) keys.insert(project.id);
            keeper->second->book().change(account.subject, [&](AccountRecord& record) { record.keys = keys; });
        }
    }
    return choices;
}

void ConnectionsFind::choose(const std::string& kind, const std::optional<AccountChoice>& choice,
                             const Account& account) {
    const auto keeper = hub_->keepers().find(account.provider);
    if (keeper == hub_->keepers().end()) return;
    keeper->second->book().change(account.subject, [&](AccountRecord& record) {
        // Edits a copy of the stored choices: a null choice erases the kind, and an empty result
        // is stored as no choices rather than as an empty map.
        auto choices = record.choices.value_or(std::map<std::string, AccountChoice>{});
        if (choice) choices[kind] = *choice;
        else choices.erase(kind);
        record.choices = choices.empty() ? std::nullopt : std::optional(std::move(choices));
    });
}

std::optional<Account> ConnectionsFind::kept(const Account& account) const {
    const auto keeper = hub_->keepers().find(account.provider);
    if (keeper == hub_->keepers().end()) return std::nullopt;
    // A record that cannot be read is no account to show.
    const auto record = platform::catching([&] { return keeper->second->book().record(account.subject); },
                                           [](const std::exception&) {});
    // Nothing when reading the record threw or no record exists for the subject.
    if (record && *record) return (*record)->first.account();
    return std::nullopt;
}

std::vector<AppItem> ConnectionsFind::glance(const std::string& app, const Account& account,
                                             const platform::Calendar& calendar, std::stop_token stop) {
    const auto source = this->source(app);
    if (!source) return {};
    // Only GitHub falls back, and only when the mine query finds nothing, to a second read of its
    // waiting reviews with new patience.
    auto items = source->find(ownOpen(AppQuery::Mine{}), account, calendar, patience(sourcePatience), stop);
    if (items.empty() && app == "github")
        return source->find(ownOpen(AppQuery::Reviews{}), account, calendar, patience(sourcePatience), stop);
    return items;
}

std::optional<std::string> ConnectionsFind::twin(const std::string& app) {
    const auto& table = AppFinder::twins();
    const auto found = table.find(app);
    if (found == table.end()) return std::nullopt;
    return found->second;
}

// Checks in order: a key whose app was named is never the twin's; it is not the twin's when there
// is no twin or the twin is not connected; it is the twin's when app itself is not connected. With
// both connected, for linear it is the twin's when any twin account holds the prefix, and for any
// other app when none of app's own accounts does. For app "jira" and key "ENG-42" with no Jira
// account holding "ENG", the result is true.
bool ConnectionsFind::isTwins(const std::string& key, const std::string& app, bool named) const {
    if (named) return false;
    const auto other = twin(app);
    if (!other || !hub_->isConnected(*other)) return false;
    if (!hub_->isConnected(app)) return true;
    const std::string prefix = prefixOf(key);
    const auto knows = [&](const std::string& tracker) {
        for (const auto& account : hub_->all(tracker))
            if (!account.keys.empty() && account.keys.contains(prefix)) return true;
        return false;
    };
    if (app == "linear") return knows(*other);
    return !knows(app);
}

}  // namespace velmoran

#pragma once
// The reads every finder of connected-app items goes through: one query
// against one app over all its usable accounts at once, with a few seconds'
// memory per account and query, and the smaller look-ups the finders and the
// app pages use (a Notion page's text, the apps that can be searched now, an
// account's containers and the one picked, the account as stored, a glance at
// an account's own open items, and whether an issue key is the twin
// tracker's).
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Runtime/TaskGroup.hpp"
#include "VelmoranKit/Apps/AccountRecord.hpp"
#include "VelmoranKit/Apps/AppQuery.hpp"
#include "VelmoranKit/Apps/AppSource.hpp"
#include "VelmoranKit/Apps/ConnectionNet.hpp"
#include "VelmoranKit/Find/FoundItem.hpp"

namespace velmoran {

class Connections;

class ConnectionsFind {
public:
    using Sources = std::map<std::string, std::shared_ptr<AppSource>>;

    // `sources` read their apps in place of the hub's own readers (a host's
    // own readers, or scripted ones).
    explicit ConnectionsFind(std::shared_ptr<Connections> hub, Sources sources = {});
    ~ConnectionsFind();
    ConnectionsFind(const ConnectionsFind&) = delete;
    ConnectionsFind& operator=(const ConnectionsFind&) = delete;

    // The items of every usable account of the app, read at once, in the
    // order the accounts answer. Other accounts' failures are dropped once
    // something is found; with nothing found the last failure stands. Any
    // failure reaches the caller as the hub's reading gives it.
    std::vector<AppItem> find(const AppQuery& query, const std::string& app, const platform::Calendar& calendar,
                              const Patience& patience, std::stop_token stop = {});
    // The text of a found Notion page, or nothing for any other item.
    std::optional<std::string> body(const FoundItem& item, std::stop_token stop = {});
    // The apps that can be searched now, in the service table's order.
    std::vector<std::string> findable() const;
    void prepare(const std::string& app, const Account& account, std::stop_token stop = {});
    // The account's containers by kind; a Jira account's project keys are
    // remembered on its record.
    AppSource::Choices choices(const std::string& app, const Account& account, std::stop_token stop = {});
    // Remembers the container picked for a kind, or forgets it.
    void choose(const std::string& kind, const std::optional<AccountChoice>& choice, const Account& account);
    // The account as stored now, or nothing.
    std::optional<Account> kept(const Account& account) const;
    // The account's own open items; on GitHub, without any, its waiting reviews.
    std::vector<AppItem> glance(const std::string& app, const Account& account, const platform::Calendar& calendar,
                                std::stop_token stop = {});
    // Whether an issue key that did not name its app belongs to the twin
    // tracker of `app`.
    bool isTwins(const std::string& key, const std::string& app, bool named) const;

    // The memo's key of one account, app and query.
    static std::string memoKey(const Account& account, const std::string& app, const AppQuery& query);
    // The twin tracker of an app, or nothing.
    static std::optional<std::string> twin(const std::string& app);

private:
    Patience patience(std::chrono::seconds seconds) const;
    std::shared_ptr<AppSource> source(const std::string& app) const;

    std::shared_ptr<Connections> hub_;
    Sources sources_;
    platform::TaskGroup reads_;  // one task per account of a find
};

}  // namespace velmoran

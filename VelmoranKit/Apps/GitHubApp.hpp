#pragma once
// The reader and writer of the user's GitHub issues and pull requests, over
// GitHub's REST interface.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "VelmoranKit/Apps/RestSource.hpp"

namespace velmoran {

class GitHubApp final : public RestSource {
public:
    using RestSource::RestSource;
    // The GitHub web host.
    static const std::set<std::string>& links();
    // What every GitHub API request carries.
    static const std::map<std::string, std::string>& headers();

    // A repository "owner/name", each part [A-Za-z0-9._-]{1,60} and neither
    // "." nor ".."; an issue key is one, "#" and a number from 1.
    static bool isRepository(std::string_view name);
    static bool isKey(std::string_view key);

    // A key "owner/repo#N" reads that issue or pull request; "#N" finds
    // number N among the user's own; anything else searches.
    std::vector<AppItem> find(const AppQuery& query, const Account& account, const platform::Calendar& calendar,
                              const Patience& patience, std::stop_token stop) const override;
    // The user's repositories under "repository", by full name.
    Choices choices(const Account& account, const Patience& patience, std::stop_token stop) const override;

    // Creates an issue; nothing when the answer holds no readable issue.
    // Throws MCPProblem::invalid for a repository of the wrong form, before
    // any request.
    std::optional<AppItem> make(const std::string& title, const std::string& body, const std::string& repository,
                                const Account& account, const Patience& patience, std::stop_token stop = {}) const;
    // The issue with this title the account's login created in the
    // repository since 60 s before `since`, or nothing.
    std::optional<AppItem> made(const std::string& title, const std::string& repository, platform::Date since,
                                const Account& account, const Patience& patience, std::stop_token stop = {}) const;
    // Opens or closes the issue of a key.
    void set(const std::string& key, bool open, const Account& account, const Patience& patience,
             std::stop_token stop = {}) const;
    void comment(const std::string& body, const std::string& key, const Account& account, const Patience& patience,
                 std::stop_token stop = {}) const;

    // An issue or pull request object of the REST interface as an item;
    // nothing when it has no readable repository, number or title.
    static std::optional<AppItem> item(const JSON& object, const std::string& account);
    // The search queries ("q") a query reads with, besides a key: one per
    // kind of item it wants, as GitHub takes issues and pull requests only
    // apart; none when it can match nothing (merged issues).
    static std::vector<std::string> searches(const AppQuery& query, const platform::Calendar& calendar);

private:
    // The items of each search, most recently updated first.
    std::vector<AppItem> searched(const std::vector<std::string>& searches, int perPage, const Account& account,
                                  const Patience& patience, std::stop_token stop) const;
};

}  // namespace velmoran

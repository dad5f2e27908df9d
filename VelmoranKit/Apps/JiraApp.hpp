#pragma once
// The reader of the user's Jira issues, through Atlassian's remote MCP server,
// and the issue writes the Jira issue home performs.
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "VelmoranKit/Apps/MCPSource.hpp"

namespace velmoran {

class JiraApp final : public MCPSource {
public:
    using MCPSource::MCPSource;
    // Any Jira cloud site, on either cloud domain.
    static const std::set<std::string>& links();
    // Atlassian's server, also Confluence's and the sign-in's identity look-up.
    static const MCPServer& server();

    std::vector<AppItem> find(const AppQuery& query, const Account& account, const platform::Calendar& calendar,
                              const Patience& patience, std::stop_token stop) const override;
    // The account's projects under "project".
    Choices choices(const Account& account, const Patience& patience, std::stop_token stop) const override;

    // A new "Task"; nothing when the answer carries no well-formed key (the
    // issue may exist all the same).
    std::optional<AppItem> make(const std::string& title, const std::string& description, const std::string& project,
                                const Account& account, const platform::Calendar& calendar, const Patience& patience,
                                std::stop_token stop = {}) const;
    // The transitions the issue may take now, named by the status they lead to.
    std::vector<AccountChoice> steps(const std::string& key, const Account& account, const Patience& patience,
                                     std::stop_token stop = {}) const;
    void move(const std::string& key, const std::string& transition, const Account& account, const Patience& patience,
              std::stop_token stop = {}) const;
    // `day` goes as it is ("YYYY-MM-DD").
    void due(const std::string& key, const std::string& day, const Account& account, const Patience& patience,
             std::stop_token stop = {}) const;
    void comment(const std::string& text, const std::string& key, const Account& account, const Patience& patience,
                 std::stop_token stop = {}) const;

    // The issues of a server answer, in any of the shapes the server gives.
    static std::vector<AppItem> items(const JSON& answer, const Account& account, const platform::Calendar& calendar);
    // The text as one quoted JQL or CQL phrase.
    static std::string quoted(std::string_view text);
    // The account's Atlassian cloud id.
    static std::string site(const Account& account);
    static bool isKey(std::string_view key);
    static bool isProject(std::string_view key);
    Needs needs() const override;
};

}  // namespace velmoran

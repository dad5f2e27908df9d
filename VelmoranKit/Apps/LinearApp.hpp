#pragma once
// The reader of the user's Linear issues, through Linear's remote MCP server,
// and the creation and look-ups the Linear issue home needs.
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "VelmoranKit/Apps/MCPSource.hpp"

namespace velmoran {

class LinearApp final : public MCPSource {
public:
    struct NewIssue {
        std::string title;
        std::string team;         // a team id as `choices` offers it
        std::string description;  // empty: none
        std::optional<std::string> due;  // "YYYY-MM-DD", sent as it is
        bool mine = false;
        friend bool operator==(const NewIssue&, const NewIssue&) = default;
    };

    using MCPSource::MCPSource;
    // The Linear web host.
    static const std::set<std::string>& links();
    static const MCPServer& server();

    std::vector<AppItem> find(const AppQuery& query, const Account& account, const platform::Calendar& calendar,
                              const Patience& patience, std::stop_token stop) const override;
    // The account's teams under "team".
    Choices choices(const Account& account, const Patience& patience, std::stop_token stop) const override;

    // The created issue; nothing when the answer holds none readable.
    std::optional<AppItem> make(const NewIssue& issue, const Account& account, const platform::Calendar& calendar,
                                const Patience& patience, std::stop_token stop = {}) const;
    // An issue of that title the user created since shortly before `since`:
    // whether an earlier attempt went through. Unsure when the server cannot
    // be asked so.
    std::optional<AppItem> made(const std::string& title, platform::Date since, const Account& account,
                                const platform::Calendar& calendar, const Patience& patience,
                                std::stop_token stop = {}) const;
    // A team's workflow states.
    std::vector<AccountChoice> states(const std::string& team, const Account& account, const Patience& patience,
                                      std::stop_token stop = {}) const;

    static std::vector<AppItem> items(const JSON& answer, const Account& account, const platform::Calendar& calendar);
    Needs needs() const override;
};

}  // namespace velmoran

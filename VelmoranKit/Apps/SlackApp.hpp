#pragma once
// The reader of the user's Slack messages. Slack answers a failure with
// status 200 and an error code, which its answer reader turns into the
// connection's failure.
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "VelmoranKit/Apps/JSON.hpp"
#include "VelmoranKit/Apps/RestSource.hpp"

namespace velmoran {

class SlackApp final : public RestSource {
public:
    using RestSource::RestSource;
    // Any Slack workspace.
    static const std::set<std::string>& links();
    static std::exception_ptr reads(const ConnectionNet::Answer& answer);

    // The messages a Slack search finds for the query, in the answer's order.
    std::vector<AppItem> find(const AppQuery& query, const Account& account, const platform::Calendar& calendar,
                              const Patience& patience, std::stop_token stop) const override;
    // The ids of the workspace's members that the name names: those whose
    // names squeeze to it, else those with a word of it or ending in it.
    std::vector<std::string> people(const std::string& name, const Account& account, const Patience& patience,
                                    std::stop_token stop = {}) const;

    // Words a search can hold: the search's operators and line breaks become
    // spaces, and runs of spaces one.
    static std::string plain(std::string_view text);
    // The search text of a query for these member ids; none for a query that
    // reads no messages.
    static std::optional<std::string> search(const AppQuery& query, const std::vector<std::string>& people,
                                             const platform::Calendar& calendar);
    static std::optional<AppItem> item(const JSON& match, const Account& account);
    // A message's markup as plain words: labels for links and mentions,
    // other mentions gone, entities decoded.
    static std::string words(std::string_view text);
    // The https addresses a message's markup links to, joined with spaces.
    static std::string addresses(std::string_view text);
};

}  // namespace velmoran

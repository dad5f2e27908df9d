#pragma once
// The reader of the user's Notion pages, through Notion's remote MCP server.
#include <set>
#include <optional>
#include <string>

#include "VelmoranKit/Apps/MCPSource.hpp"

namespace velmoran {

class NotionApp final : public MCPSource {
public:
    using MCPSource::MCPSource;
    // Notion on both its domains, and any published Notion site.
    static const std::set<std::string>& links();
    static const MCPServer& server();

    // A page's text; none for a database.
    std::optional<std::string> body(const std::string& page, const Account& account, const Patience& patience,
                                    std::stop_token stop = {}) const;
};

}  // namespace velmoran

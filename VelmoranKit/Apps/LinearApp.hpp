#pragma once
// The reader of the user's Linear issues, through Linear's remote MCP server.
#include <set>
#include <string>
#include "VelmoranKit/Apps/MCPSource.hpp"

namespace velmoran {

class LinearApp final : public MCPSource {
public:
    using MCPSource::MCPSource;
    // The Linear web host.
    static const std::set<std::string>& links();
    static const MCPServer& server();
};

}  // namespace velmoran

#pragma once
// The reader of the user's Linear issues, through Linear's remote MCP server.
#include "VelmoranKit/Apps/MCPSource.hpp"

namespace velmoran {

class LinearApp final : public MCPSource {
public:
    using MCPSource::MCPSource;
    static const MCPServer& server();
};

}  // namespace velmoran

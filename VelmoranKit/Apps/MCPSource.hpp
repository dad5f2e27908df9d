#pragma once
// The shape of the connectors that read a service through its remote MCP
// server: an app id and the client of that server. Reading items comes with
// each connector's own work; until a connector has it, every read fails as
// broken rather than answering nothing.
#include <memory>
#include <string>

#include "VelmoranKit/Apps/AppSource.hpp"
#include "VelmoranKit/Apps/MCPClient.hpp"

namespace velmoran {

class MCPSource : public AppSource {
public:
    MCPSource(std::string app, std::shared_ptr<MCPClient> mcp) : app_(std::move(app)), mcp_(std::move(mcp)) {}

    const std::string& app() const override { return app_; }
    const std::shared_ptr<MCPClient>& mcp() const { return mcp_; }
    std::vector<AppItem> find(const AppQuery& query, const Account& account, const platform::Calendar& calendar,
                              const Patience& patience, std::stop_token stop) const override;
    // Lists the server's tools for the account and keeps their fit on its
    // record: no tool can be called for an account before this.
    void prepare(const Account& account, const Patience& patience, std::stop_token stop) const override;

private:
    std::string app_;
    std::shared_ptr<MCPClient> mcp_;
};

}  // namespace velmoran

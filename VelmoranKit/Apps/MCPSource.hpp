#pragma once
// The shape of the connectors that read a service through its remote MCP
// server: an app id and the client of that server. Reading items comes with
// each connector's own work; until a connector has it, every read fails as
// broken rather than answering nothing.
#include <memory>
#include <string>
#include <vector>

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
    // record: no tool can be called for an account before this. A server
    // that lists none of a needed tool's names fails as changed, naming it.
    void prepare(const Account& account, const Patience& patience, std::stop_token stop) const override;
    // prepare() in its two steps, for apps that share one server's client:
    // the fit kept on the record (the one a sign-in's look-up listed, else a
    // listing now), and the test of the needs against it.
    void fit(const Account& account, const Patience& patience, std::stop_token stop) const;
    void fits(const Account& account) const;

    // The tools the connector reads with and cannot work without, each as
    // the names that serve the same end, the one to name when all are
    // missing first. A writing tool is never among them: one the server
    // lacks, or lists with other parameters, leaves only its own action out.
    using Needs = std::vector<std::vector<std::string>>;
    virtual Needs needs() const { return {}; }
    // The first of the names the account's server lists, else the first.
    std::string listed(const std::vector<std::string>& names, const Account& account) const;

private:
    std::string app_;
    std::shared_ptr<MCPClient> mcp_;
};

}  // namespace velmoran

#pragma once
// The shape of the connectors that read a REST service with the account's
// bearer token: an app id and the request layer bound to the provider's
// keeper. Reading items comes with each connector's own work; until a
// connector has it, every read fails as broken rather than answering nothing.
#include <string>

#include "VelmoranKit/Apps/AppSource.hpp"
#include "VelmoranKit/Apps/ServiceAPI.hpp"

namespace velmoran {

class RestSource : public AppSource {
public:
    RestSource(std::string app, ServiceAPI api) : app_(std::move(app)), api_(std::move(api)) {}

    const std::string& app() const override { return app_; }
    const ServiceAPI& api() const { return api_; }
    std::vector<AppItem> find(const AppQuery& query, const Account& account, const platform::Calendar& calendar,
                              const Patience& patience, std::stop_token stop) const override;

private:
    std::string app_;
    ServiceAPI api_;
};

}  // namespace velmoran

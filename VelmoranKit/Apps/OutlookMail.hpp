#pragma once
// The mail box over Microsoft Graph.
#include <string>

#include "VelmoranKit/Apps/MailBox.hpp"
#include "VelmoranKit/Apps/ServiceAPI.hpp"

namespace velmoran {

class OutlookMail final : public MailBox {
public:
    OutlookMail(std::string app, ServiceAPI api) : app_(std::move(app)), api_(std::move(api)) {}
    const std::string& app() const override { return app_; }
    const ServiceAPI& api() const { return api_; }

private:
    std::string app_;
    ServiceAPI api_;
};

}  // namespace velmoran

#pragma once
// The mail box over Microsoft Graph.
#include <set>
#include <string>

#include "VelmoranKit/Apps/MailBox.hpp"
#include "VelmoranKit/Apps/ServiceAPI.hpp"

namespace velmoran {

class OutlookMail final : public MailBox {
public:
    // The Outlook web hosts: the consumer one and the two work ones. A mail's
    // or a draft's link is kept only on them; Outlook's calendar shares them.
    static const std::set<std::string>& links();
    OutlookMail(std::string app, ServiceAPI api) : app_(std::move(app)), api_(std::move(api)) {}
    const std::string& app() const override { return app_; }
    const ServiceAPI& api() const { return api_; }

private:
    std::string app_;
    ServiceAPI api_;
};

}  // namespace velmoran

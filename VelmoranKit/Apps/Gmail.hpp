#pragma once
// The mail box over the Gmail API.
#include <string>

#include "VelmoranKit/Apps/GoogleAPI.hpp"
#include "VelmoranKit/Apps/MailBox.hpp"

namespace velmoran {

class Gmail final : public MailBox {
public:
    Gmail(std::string app, GoogleAPI api) : app_(std::move(app)), api_(std::move(api)) {}
    const std::string& app() const override { return app_; }
    const GoogleAPI& api() const { return api_; }

private:
    std::string app_;
    GoogleAPI api_;
};

}  // namespace velmoran

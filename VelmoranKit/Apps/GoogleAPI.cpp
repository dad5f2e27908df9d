#include "VelmoranKit/Apps/GoogleAPI.hpp"

#include <string_view>

#include "VelmoranKit/Apps/ConnectionError.hpp"
#include "VelmoranKit/Apps/JSON.hpp"

namespace velmoran {

namespace {

// Google words a quota as a 403 as often as a 429.
bool saysRateLimit(std::string_view body) {
    const auto head = body.substr(0, ServiceAPI::rateLimitWindow);
    return head.find("ateLimitExceeded") != std::string_view::npos ||
           head.find("RESOURCE_EXHAUSTED") != std::string_view::npos;
}

bool saysForbidden(std::string_view body) {
    const auto json = JSON::read(body);
    if (!json) return false;
    const auto error = (*json)["error"];
    if (!error) return false;
    if (const auto errors = (*error)["errors"]; errors && errors->asList())
        for (const auto& each : *errors->asList())
            if (each["reason"] && each["reason"]->text() == "forbidden") return true;
    return false;
}

}  // namespace

const char* GoogleAPI::Missing::what() const noexcept {
    return value == gone ? "the item is gone" : "the item is forbidden";
}

GoogleAPI::GoogleAPI(std::shared_ptr<TokenKeeper> keeper) : api_{std::move(keeper), {}, &GoogleAPI::reads} {}

JSON GoogleAPI::get(const std::string& base, const ServiceAPI::Items& items, const Account& account,
                    const std::optional<std::string>& scope, const Patience& patience, std::stop_token stop) const {
    return api_.get(base, items, account, scope, patience, {}, stop);
}

std::exception_ptr GoogleAPI::reads(const ConnectionNet::Answer& answer) {
    if (answer.status == 404 || answer.status == 410) return std::make_exception_ptr(Missing(Missing::gone));
    if (answer.status == 403) {
        if (saysRateLimit(answer.body)) return std::make_exception_ptr(ConnectionError(ConnectionError::busy));
        if (saysForbidden(answer.body)) return std::make_exception_ptr(Missing(Missing::forbidden));
    }
    return nullptr;
}

}  // namespace velmoran

#include "VelmoranKit/Apps/SlackApp.hpp"

#include "VelmoranKit/Apps/ServiceHosts.hpp"

#include <map>
#include <string_view>

#include "VelmoranKit/Apps/ConnectionError.hpp"
#include "VelmoranKit/Apps/JSON.hpp"

namespace velmoran {

namespace {

const std::map<std::string_view, ConnectionError::Case>& codes() {
    using C = ConnectionError;
    static const std::map<std::string_view, ConnectionError::Case> table{
        {"invalid_auth", C::signInAgain},
        {"token_expired", C::signInAgain},
        {"token_revoked", C::signInAgain},
        {"account_inactive", C::signInAgain},
        {"not_authed", C::signInAgain},
        {"missing_scope", C::permissionMissing},
        {"no_permission", C::permissionMissing},
        {"ratelimited", C::busy},
        {"rate_limited", C::busy},
        {"access_denied", C::refused},
        {"org_login_required", C::refused},
        {"ekm_access_denied", C::refused},
        {"team_access_not_granted", C::refused},
        {"enterprise_is_restricted", C::refused},
        {"service_unavailable", C::unreachable},
        {"internal_error", C::unreachable},
        {"fatal_error", C::unreachable},
    };
    return table;
}

}  // namespace

std::exception_ptr SlackApp::reads(const ConnectionNet::Answer& answer) {
    if (answer.status != 200) return nullptr;
    const auto json = JSON::read(answer.body);
    if (!json || !json->asObject()) return nullptr;
    const auto ok = (*json)["ok"];
    if (ok && ok->isTrue()) return nullptr;
    auto value = ConnectionError::broken;
    if (const auto error = (*json)["error"]; error && error->asString()) {
        const auto found = codes().find(*error->asString());
        if (found != codes().end()) value = found->second;
    }
    return std::make_exception_ptr(ConnectionError(value));
}

const std::set<std::string>& SlackApp::links() {
    static const std::set<std::string> value{ServiceHosts::sites(HostKind::slack)};
    return value;
}

}  // namespace velmoran

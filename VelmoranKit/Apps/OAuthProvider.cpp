#include "VelmoranKit/Apps/OAuthProvider.hpp"

namespace velmoran {

std::map<std::string, std::string> OAuthProvider::Brand::fields() const {
    return {
        {"client_uri", "https://" + host + "/"},
        {"logo_uri", "https://" + host + "/brand/velmoran-icon.png"},
        {"policy_uri", "https://" + host + "/privacy"},
        {"tos_uri", "https://" + host + "/terms"},
    };
}

std::set<std::string> OAuthProvider::granted(const std::set<std::string>& reported) const {
    std::set<std::string> plainScopes;
    for (const auto& scope : reported) {
        plainScopes.insert(scope.starts_with(scopePrefix) ? scope.substr(scopePrefix.size()) : scope);
    }
    auto out = plainScopes;
    for (const auto& scope : plainScopes) {
        auto covered = holds.find(scope);
        if (covered != holds.end()) out.insert(covered->second.begin(), covered->second.end());
    }
    return out;
}

std::string OAuthProvider::caught(const std::string& name) { return "app.velmoran.signin:/" + name; }

}  // namespace velmoran

#pragma once
// Where a registering provider's endpoints are and what its authorization
// server accepts: the protected-resource metadata of its MCP resource and its
// authorization-server metadata, each checked against the provider record
// before any endpoint is used.
#include <optional>
#include <set>
#include <stop_token>
#include <string>

#include "VelmoranKit/Apps/ConnectionNet.hpp"
#include "VelmoranKit/Apps/JSON.hpp"
#include "VelmoranKit/Apps/OAuthProvider.hpp"

namespace velmoran {

struct Discovery {
    struct Found {
        std::string authorize;
        std::string token;
        std::optional<std::string> revoke;
        std::optional<std::string> registration;
        bool documents = false;
        friend bool operator==(const Found&, const Found&) = default;
    };

    static constexpr std::size_t documentCap = 65536;

    OAuthProvider provider;
    ConnectionNet net;

    // Throws SignInError::failed, or what the HTTP layer throws.
    Found look(const Patience& patience, std::stop_token stop = {}) const;

    // The well-known URL of a metadata kind on a URL's server.
    static std::optional<std::string> wellKnown(const std::string& name, const std::string& url);
    // The URL when it is https on one of the hosts, port 443 at most, with
    // no user and no fragment; throws SignInError::failed otherwise.
    static std::string ours(const std::string& url, const std::set<std::string>& hosts);

private:
    std::optional<JSON> read(const std::optional<std::string>& url, const Patience& patience,
                             std::stop_token stop) const;
    Found own() const;
};

}  // namespace velmoran

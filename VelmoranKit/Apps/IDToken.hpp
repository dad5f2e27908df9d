#pragma once
// The payload of an OpenID Connect ID token from this sign-in's own code
// exchange, and whether it was issued for this client and this sign-in. The
// signature is not checked: the token came straight from the token endpoint
// over TLS.
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Apps/JSON.hpp"
#include "VelmoranKit/Apps/Secret.hpp"

namespace velmoran {

struct IDToken {
    std::string subject;
    std::string email;
    JSON::Object claims;

    // A payload shorter than this many bytes is read.
    static constexpr std::size_t payloadLimit = 16384;

    static std::optional<IDToken> read(const Secret& token);
    bool isFor(const std::string& client, const std::vector<std::string>& issuers, const std::string& nonce,
               platform::Date at) const;
};

}  // namespace velmoran

#pragma once
// The OAuth client the program registers for itself with a provider that
// takes dynamic client registration: the kept one while it can still be
// used, else a new native public client (PKCE, no secret). With a server that
// takes client metadata documents, the product's document URL is the id.
#include <stop_token>

#include "VelmoranKit/Apps/ConnectionNet.hpp"
#include "VelmoranKit/Apps/OAuthProvider.hpp"
#include "VelmoranKit/Apps/OwnClients.hpp"

namespace velmoran {

struct Registration {
    static constexpr std::size_t answerCap = 65536;

    OAuthProvider provider;
    ConnectionNet net;
    OwnClients clients;

    // Throws SignInError::failed, VaultError, or what the HTTP layer throws.
    OwnClient ready(const Patience& patience, std::stop_token stop = {}) const;
    bool usable(const OwnClient& client) const;
};

}  // namespace velmoran

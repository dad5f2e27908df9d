#pragma once
// The product's backend client, as far as the cloud gateway uses it: where
// the backend is, who is signed in, and the HTTP session its requests share.
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "Platform/Network/Http.hpp"

namespace velmoran {

// The signed-in user's bearer token for the backend.
class TokenProvider {
public:
    virtual ~TokenProvider() = default;
    // Blocks until the token is there; throws when there is none to give.
    virtual std::string token(std::stop_token stop = {}) = 0;
};

struct APIClient {
    std::string base;
    std::shared_ptr<TokenProvider> tokens;
    std::shared_ptr<platform::Http::Session> session = platform::Http::Session::shared();
};

}  // namespace velmoran

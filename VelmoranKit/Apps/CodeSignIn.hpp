#pragma once
// One device-code sign-in (the OAuth device authorization grant): the user
// code and verification page to show, then polling the token endpoint until
// the user has approved, and the account stored through the keeper.
#include <memory>
#include <mutex>
#include <set>
#include <stop_token>
#include <string>

#include "Platform/Runtime/Clock.hpp"
#include "VelmoranKit/Apps/SignIn.hpp"
#include "VelmoranKit/Apps/TokenKeeper.hpp"

namespace velmoran {

class CodeSignIn {
public:
    static constexpr std::size_t answerCap = 65536;
    static constexpr std::string_view grantType = "urn:ietf:params:oauth:grant-type:device_code";

    // Asks for a device code. Throws SignInError, or platform::Cancelled.
    CodeSignIn(std::shared_ptr<TokenKeeper> keeper, std::set<std::string> scopes,
               std::shared_ptr<platform::Clock> clock = platform::Clock::system(), std::stop_token stop = {});

    const std::string& code() const { return code_; }
    const std::string& page() const { return page_; }
    const OAuthProvider& provider() const { return keeper_->provider(); }
    // The current polling interval in seconds.
    double wait() const;
    platform::Clock::Instant until() const { return until_; }

    // Polls until approved, then keeps the account. Once only.
    SignedIn finish(std::stop_token stop = {});

private:
    SignedIn account(const TokenAnswer& answer, std::stop_token stop);

    std::shared_ptr<TokenKeeper> keeper_;
    std::shared_ptr<platform::Clock> clock_;
    std::set<std::string> scopes_;
    std::string code_;
    std::string page_;
    Secret device_;
    platform::Clock::Instant until_;
    mutable std::mutex waitLock_;
    double wait_ = 5;
    std::mutex usedLock_;
    bool used_ = false;
};

}  // namespace velmoran

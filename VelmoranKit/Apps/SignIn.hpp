#pragma once
// One OAuth 2.0 authorization-code sign-in with PKCE for one provider: the
// authorize URL the browser opens, the check of the URL it comes back to, the
// code traded once for tokens, who signed in, what was granted, and the
// account handed to the provider's keeper. Opening the browser and receiving
// the return URL are the caller's business.
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <utility>

#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Apps/AccountRecord.hpp"
#include "VelmoranKit/Apps/ConnectionNet.hpp"
#include "VelmoranKit/Apps/OAuthProvider.hpp"
#include "VelmoranKit/Apps/OwnClients.hpp"
#include "VelmoranKit/Apps/Secret.hpp"
#include "VelmoranKit/Apps/TokenAnswer.hpp"

namespace velmoran {

class TokenKeeper;

struct SignedIn {
    Account account;
    std::set<std::string> missing;
    friend bool operator==(const SignedIn&, const SignedIn&) = default;
};

class SignIn {
public:
    static constexpr std::size_t longestCode = 4096;
    static constexpr std::size_t answerCap = 131072;

    SignIn(OAuthProvider provider, const std::set<std::string>& scopes, std::set<std::string> needs,
           std::optional<Account> again, bool nonce, std::optional<OwnClient> own);
    SignIn(const SignIn&) = delete;
    SignIn& operator=(const SignIn&) = delete;

    const OAuthProvider& provider() const { return provider_; }
    const std::string& url() const { return url_; }
    // The client registered for this sign-in, if any.
    const std::optional<OwnClient>& own() const { return own_; }
    const std::set<std::string>& wanted() const { return wanted_; }
    // Where the browser comes back: the provider's catching URL, else its redirect.
    std::string comesBack() const;
    // The loopback's predicate: the raw query carries this sign-in's state once.
    bool expects(const std::string& query) const;
    // The authorization code of a return URL. Throws SignInError.
    std::string code(const std::string& url) const;
    SignedIn finish(const std::string& url, TokenKeeper& keeper, std::stop_token stop = {});
    // The raw ID token of the answer, unchecked, and no account kept.
    std::string idToken(const std::string& url, const ConnectionNet& net, std::stop_token stop = {});

    // A Google sign-in that asks the user to pick an account; none when the
    // client id is not set up.
    static std::unique_ptr<SignIn> google(const std::string& clientID);

private:
    std::pair<TokenAnswer, std::optional<platform::Date>> exchange(const std::string& url, const ConnectionNet& net,
                                                                   std::stop_token stop);
    SignedIn account(const TokenAnswer& answer, platform::Date at, TokenKeeper& keeper, const Patience& patience,
                     std::stop_token stop);

    OAuthProvider provider_;
    std::string url_;
    std::set<std::string> wanted_;
    std::set<std::string> needs_;
    std::optional<Account> again_;
    std::string state_;
    std::optional<std::string> nonce_;
    PKCE pkce_;
    mutable std::mutex lock_;
    bool used_ = false;
    std::optional<OwnClient> own_;
};

}  // namespace velmoran

#pragma once
// The only giver of access tokens for one provider's accounts. A token that
// is still good is answered from the stored record; otherwise one refresh per
// account runs at a time in this process, every asker of that account joins
// it, and each waits only within its own patience: an asker that gives up
// (deadline or cancellation) leaves the refresh running for the others, and
// its result is stored for the next asker. Across processes, refreshes are
// serialised by the refresh's lock item.
//
// The keeper also stores an account after a sign-in and ends accounts at
// disconnection, revoking their refresh tokens now or later.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>

#include "Platform/Foundation/Date.hpp"
#include "Platform/Runtime/Clock.hpp"
#include "Platform/Runtime/TaskGroup.hpp"
#include "VelmoranKit/Apps/AccountBook.hpp"
#include "VelmoranKit/Apps/ConnectionNet.hpp"
#include "VelmoranKit/Apps/OAuthProvider.hpp"
#include "VelmoranKit/Apps/TokenAnswer.hpp"

namespace velmoran {

class TokenKeeper {
public:
    using Now = std::function<platform::Date()>;

    static constexpr std::chrono::seconds revokePatience{8};

    // `now` dates tokens; `clock` (monotonic, counting sleep) times the
    // refresh's lock and polls.
    TokenKeeper(OAuthProvider provider, std::shared_ptr<const SecretStore> store, ConnectionNet net, Now now = {},
                std::shared_ptr<platform::Clock> clock = {});
    ~TokenKeeper();
    TokenKeeper(const TokenKeeper&) = delete;
    TokenKeeper& operator=(const TokenKeeper&) = delete;

    const OAuthProvider& provider() const { return provider_; }
    const AccountBook& book() const { return book_; }
    const ConnectionNet& net() const { return net_; }
    const std::shared_ptr<const SecretStore>& store() const { return store_; }
    platform::Date now() const { return now_(); }

    // An access token for the account, never `refusedToken`. Throws
    // ConnectionError, or platform::Cancelled when `stop` fires.
    Secret token(const Account& account, const std::optional<std::string>& scope, const Patience& patience,
                 const std::optional<Secret>& refusedToken = std::nullopt, std::stop_token stop = {});
    // Throws notConnected, locked or broken.
    void stillConnected(const Account& account) const;
    // A service refused this token for good: while it is still the stored
    // one, the account must be connected again.
    void refused(const Secret& token, const Account& account) const noexcept;

    // Stores the account after a sign-in and drops the revocations that
    // would revoke its new tokens.
    Account keep(const TokenAnswer& answer, const Secret& refresh, const std::string& subject,
                 const std::string& email, const std::set<std::string>& scopes, const std::string& place,
                 const std::optional<OwnClient>& client);

    // True when nothing is left pending at the provider.
    bool disconnect(const std::string& subject, std::stop_token stop = {});
    void endWhatWaits(std::stop_token stop = {});
    bool isEnding() const;
    // True when the token is revoked or revocation is moot.
    bool end(const Secret& token, const std::optional<OwnClient>& client, std::stop_token stop = {}) const;

    // The sign-in under way (held weakly), or none.
    void begins(std::weak_ptr<const void> signIn);

    std::string ending() const { return "ending:" + provider_.id + ":"; }

private:
    struct Flight;

    AccountRecord current(const Account& account) const;
    std::shared_ptr<Flight> start(const std::string& subject, const std::optional<Secret>& refusedToken);
    std::shared_ptr<Flight> joinOrStart(const std::string& subject, const std::optional<Secret>& refusedToken);
    void launch(const std::shared_ptr<Flight>& flight, const std::string& subject,
                const std::optional<Secret>& refusedToken);
    static Secret wait(const std::shared_ptr<Flight>& flight, const Patience& patience, std::stop_token stop);
    Account write(const TokenAnswer& answer, const Secret& refresh, const std::string& subject,
                  const std::string& email, const std::set<std::string>& scopes, const std::string& place,
                  const std::optional<OwnClient>& client);
    bool endKey(const std::string& key, std::stop_token stop) const;
    bool isSigningIn() const;

    OAuthProvider provider_;
    std::shared_ptr<const SecretStore> store_;
    AccountBook book_;
    ConnectionNet net_;
    Now now_;
    std::shared_ptr<platform::Clock> clock_;

    std::mutex lock_;
    std::map<std::string, std::shared_ptr<Flight>> flights_;

    mutable std::mutex under_;
    std::weak_ptr<const void> signIn_;

    // Last: its tasks use everything above and are stopped first.
    platform::TaskGroup tasks_;
};

}  // namespace velmoran

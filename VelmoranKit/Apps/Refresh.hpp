#pragma once
// One refresh of one account's access token with its refresh token. Several
// processes keep tokens for the same accounts over one shared store, and a
// refresh may rotate the refresh token, so a refresh first takes the
// account's lock item in the store, checks again whether another process has
// refreshed meanwhile, and writes the new tokens back by compare-and-swap.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "Platform/Foundation/Date.hpp"
#include "Platform/Runtime/Clock.hpp"
#include "VelmoranKit/Apps/AccountBook.hpp"
#include "VelmoranKit/Apps/ConnectionNet.hpp"
#include "VelmoranKit/Apps/OAuthProvider.hpp"
#include "VelmoranKit/Apps/TokenAnswer.hpp"

namespace velmoran {

struct Refresh {
    using Now = std::function<platform::Date()>;

    // A lock lives this long after it is taken.
    static constexpr double lockLife = 9;
    // A lock dated further ahead than this is not believed.
    static constexpr double lockHorizon = 18;
    static constexpr std::chrono::seconds lockPatience{10};
    static constexpr std::chrono::milliseconds poll{120};
    static constexpr std::chrono::seconds requestPatience{7};
    static constexpr std::size_t answerCap = 65536;

    OAuthProvider provider;
    AccountBook book;
    std::shared_ptr<const SecretStore> store;
    ConnectionNet net;
    Now now;
    // Monotonic, counting sleep: the lock's 10 s and the polls.
    std::shared_ptr<platform::Clock> clock;
    std::string subject;
    std::optional<Secret> refused;

    // Throws ConnectionError or platform::Cancelled.
    Secret run(std::stop_token stop = {}) const;

    std::string lock() const { return "lock:" + provider.id + ":" + subject; }

private:
    Secret locked(std::stop_token stop) const;
    std::optional<Secret> done() const;
    bool take(std::uint64_t version) const;
    Secret ask(bool again, std::stop_token stop) const;
    Secret refusedAnswer(const Secret& spent, bool again, std::stop_token stop) const;
    Secret keep(const TokenAnswer& answer, const Secret& spent, const std::optional<OwnClient>& client) const;
};

}  // namespace velmoran

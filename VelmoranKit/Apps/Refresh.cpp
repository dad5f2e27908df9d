/*
 * Runs one token refresh for an account among processes that share the secret store. The wait loop
 * first checks whether a usable token already exists, then tries to take the lock item, and once
 * holding it checks again before asking the token endpoint. New tokens go back by compare-and-swap
 * on the account record. A refused grant ends the account unless another process rotated it
 * meanwhile, and vault failures surface as ConnectionError.
 */
#include "VelmoranKit/Apps/Refresh.hpp"

#include "Platform/Foundation/Json.hpp"

#include "Platform/Runtime/Cancelled.hpp"
#include "VelmoranKit/Apps/ConnectionError.hpp"

namespace velmoran {

namespace {

// Deletes the lock with the holder's own version when the holder is done,
// however it ends: a lock taken over by another after it went stale stays.
class Held {
public:
    Held(const SecretStore& store, std::string key, std::uint64_t version)
        : store_(store), key_(std::move(key)), version_(version) {}
    ~Held() {
        try {
            store_.remove(key_, version_);
        } catch (const VaultError&) {
            // Left to go stale: others take it over after its life.
        }
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

private:
    const SecretStore& store_;
    std::string key_;
    std::uint64_t version_;
};

}  // namespace

Secret Refresh::run(std::stop_token stop) const {
    try {
        return locked(stop);
    } catch (const VaultError& error) {
        // Only a locked vault maps to locked; any other vault failure is reported as broken.
        throw ConnectionError(error.value == VaultError::locked ? ConnectionError::locked : ConnectionError::broken);
    }
}

Secret Refresh::locked(std::stop_token stop) const {
    // One random version names this caller's lock for taking, replacing and deleting it.
    auto version = Randomness::version();
    auto deadline = platform::Clock::later(clock->now(), lockPatience);
    for (;;) {
        if (auto token = done()) return *token;
        if (take(version)) {
            Held held(*store, lock(), version);
            // Checked again under the lock, because another holder may have refreshed between the
            // first check and the take.
            if (auto token = done()) return *token;
            return ask(true, stop);
        }
        auto left = deadline - clock->now();
        // The wait ends once 50 ms or less of lockPatience remain, so no poll starts past the
        // deadline.
        if (left <= std::chrono::milliseconds(50)) throw ConnectionError(ConnectionError::unreachable);
        // A false return from sleep is treated as a stop and ends the wait with Cancelled.
        if (!clock->sleep(poll, stop)) throw platform::Cancelled{};
    }
}

std::optional<Secret> Refresh::done() const {
    auto found = book.record(subject);
    if (!found) throw ConnectionError(ConnectionError::notConnected);
    if (found->first.ended) throw ConnectionError(ConnectionError::signInAgain);
    auto token = found->first.usable(now());
    // A token equal to refused is not accepted, so a real refresh is done instead.
    if (!token || (refused && *token == *refused)) return std::nullopt;
    return token;
}

bool Refresh::take(std::uint64_t version) const {
    // The lock's content is its own expiry in seconds since 2001, that is, now plus lockLife.
    auto expiry = nlohmann::json(now().adding(lockLife).secondsSince2001).dump();
    if (store->add(lock(), expiry, version)) return true;
    auto stored = store->read(lock());
    if (!stored) return false;
    auto json = nlohmann::json::parse(stored->data, nullptr, false);
    auto until = json.is_number() ? platform::Date{json.get<double>()} : platform::Date::distantPast();
    auto at = now();
    // With now at 1000, an expiry of 1009 means the lock is live; 999, 1020 or unreadable text
    // (distantPast) means it may be taken over.
    if (until >= at && until <= at.adding(lockHorizon)) return false;
    // Expired, or dated beyond belief: of two who find it so, one wins.
    return store->replace(lock(), expiry, stored->version, version);
}

Secret Refresh::ask(bool again, std::stop_token stop) const {
    auto found = book.record(subject);
    if (!found) throw ConnectionError(ConnectionError::notConnected);
    const auto& record = found->first;
    const auto& client = record.client;
    Form::Fields fields{
        {"grant_type", "refresh_token"},
        {"refresh_token", record.refresh.value},
        {"client_id", client ? client->id : provider.clientID},
    };
    if (provider.resource) fields.emplace_back("resource", *provider.resource);
    // The program's own client, when recorded, supplies both the client id and the token endpoint.
    auto request = Form::request(client ? client->token : provider.token, fields);
    ConnectionNet::Answer answer;
    try {
        // The request gets its own 7 s, separate from the wait for the lock.
        answer = net.once(request, provider.hosts, Patience(requestPatience, clock), answerCap, {}, stop);
    } catch (const NetError&) {
        throw ConnectionError(ConnectionError::unreachable);
    }
    try {
        auto read = TokenAnswer::read(answer, provider);
        return keep(read, record.refresh, client);
    } catch (const TokenAnswer::Problem& problem) {
        switch (problem.value) {
            case TokenAnswer::Problem::invalidGrant: return refusedAnswer(record.refresh, again, stop);
            case TokenAnswer::Problem::invalidClient:
                // Without an own client, the built-in client itself was refused; with one, that
                // client is forgotten only while it is still the kept one, then the refusal is
                // handled as for the grant.
                if (!client) throw ConnectionError(ConnectionError::refused);
                OwnClients{store}.forget(provider.id, client);
                return refusedAnswer(record.refresh, again, stop);
            case TokenAnswer::Problem::transient: throw ConnectionError(ConnectionError::unreachable);
            case TokenAnswer::Problem::malformed: break;
        }
        // A malformed answer falls through to broken.
        throw ConnectionError(ConnectionError::broken);
    }
}

Secret Refresh::refusedAnswer(const Secret& spent, bool again, std::stop_token stop) const {
    auto found = book.record(subject);
    if (!found) throw ConnectionError(ConnectionError::notConnected);
    if (found->first.refresh != spent) {
        // Another process rotated the grant: the refusal was of an old token.
        auto token = found->first.usable(now());
        if (token && !(refused && *token == *refused)) return *token;
        // On the second pass, a rotated token that is still not usable gives up as unreachable
        // instead of looping.
        if (!again) throw ConnectionError(ConnectionError::unreachable);
        return ask(false, stop);
    }
    // Ending is conditioned again on the spent token, so a rotation that lands after the check
    // above is not marked ended.
    book.change(subject, [&spent](AccountRecord& record) {
        if (record.refresh != spent) return;
        record.ended = true;
        record.access.reset();
    });
    throw ConnectionError(ConnectionError::signInAgain);
}

Secret Refresh::keep(const TokenAnswer& answer, const Secret& spent, const std::optional<OwnClient>& client) const {
    // Each attempt rereads the record, so a lost swap is retried on fresh data up to
    // AccountBook::tries times.
    for (int attempt = 0; attempt < AccountBook::tries; ++attempt) {
        auto found = book.record(subject);
        if (!found) {
            // Disconnected while the request was out: a rotated token must
            // still be revoked.
            if (answer.refresh && *answer.refresh != spent) {
                Ending ending{subject, *answer.refresh, client};
                // A random suffix makes each pending revocation its own item.
                store->add("ending:" + provider.id + ":" + std::to_string(Randomness::version()), ending.encoded(), 1);
            }
            throw ConnectionError(ConnectionError::notConnected);
        }
        // Another process already rotated the grant, so the new access token is returned unstored
        // rather than overwrite the newer record.
        if (found->first.refresh != spent) return answer.access;
        auto record = found->first;
        auto at = now();
        record.access = answer.access;
        record.accessFrom = at;
        // The expiry counts from after the answer arrived: lasts of 3600 puts accessUntil one hour
        // after at.
        record.accessUntil = at.adding(answer.lasts);
        if (answer.refresh) record.refresh = *answer.refresh;
        // An absent or empty scope list leaves the recorded scopes unchanged.
        if (answer.scopes && !answer.scopes->empty()) record.scopes = *answer.scopes;
        record.ended = false;
        // The swap fails if the record's version moved since it was read, and the loop then tries
        // again.
        if (store->replace(book.key(subject), record.encoded(), found->second, Randomness::version())) {
            return answer.access;
        }
    }
    // Every attempt lost the swap.
    throw ConnectionError(ConnectionError::broken);
}

}  // namespace velmoran

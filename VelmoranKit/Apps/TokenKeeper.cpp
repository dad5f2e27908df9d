#include "VelmoranKit/Apps/TokenKeeper.hpp"

#include <condition_variable>
#include <exception>

#include "Platform/Foundation/Url.hpp"
#include "Platform/Network/ContinuousClock.hpp"
#include "Platform/Runtime/Cancelled.hpp"
#include "VelmoranKit/Apps/ConnectionError.hpp"
#include "VelmoranKit/Apps/Refresh.hpp"
#include "VelmoranKit/Apps/Secret.hpp"

namespace velmoran {

// One refresh that every asker of an account joins.
struct TokenKeeper::Flight {
    std::mutex lock;
    std::condition_variable changed;
    bool finished = false;
    std::optional<Secret> token;
    std::exception_ptr error;
};

TokenKeeper::TokenKeeper(OAuthProvider provider, std::shared_ptr<const SecretStore> store, ConnectionNet net, Now now,
                         std::shared_ptr<platform::Clock> clock)
    : provider_(std::move(provider)),
      store_(std::move(store)),
      book_{provider_.id, store_},
      net_(std::move(net)),
      now_(now ? std::move(now) : Now([] { return platform::Date::now(); })),
      clock_(clock ? std::move(clock) : platform::ContinuousClock::shared()) {}

TokenKeeper::~TokenKeeper() { tasks_.close(); }

AccountRecord TokenKeeper::current(const Account& account) const {
    try {
        auto found = book_.record(account.subject);
        if (!found) throw ConnectionError(ConnectionError::notConnected);
        return std::move(found->first);
    } catch (const VaultError& error) {
        throw ConnectionError(error.value == VaultError::locked ? ConnectionError::locked : ConnectionError::broken);
    }
}

void TokenKeeper::stillConnected(const Account& account) const { current(account); }

void TokenKeeper::refused(const Secret& token, const Account& account) const noexcept {
    try {
        book_.change(account.subject, [&token](AccountRecord& record) {
            if (record.access != token) return;
            record.ended = true;
            record.access.reset();
        });
    } catch (const VaultError&) {
        // The next token request finds out what the store says.
    }
}

Secret TokenKeeper::token(const Account& account, const std::optional<std::string>& scope, const Patience& patience,
                          const std::optional<Secret>& refusedToken, std::stop_token stop) {
    platform::checkCancelled(stop);
    auto record = current(account);
    if (scope && provider_.tellsScopes && !record.scopes.contains(*scope)) {
        throw ConnectionError(ConnectionError::permissionMissing);
    }
    if (record.ended) throw ConnectionError(ConnectionError::signInAgain);
    if (auto good = record.usable(now_()); good && !(refusedToken && *good == *refusedToken)) return *good;
    auto got = wait(joinOrStart(account.subject, refusedToken), patience, stop);
    if (refusedToken && got == *refusedToken) {
        // The flight joined was started before this token was refused.
        return wait(start(account.subject, refusedToken), patience, stop);
    }
    return got;
}

std::shared_ptr<TokenKeeper::Flight> TokenKeeper::joinOrStart(const std::string& subject,
                                                              const std::optional<Secret>& refusedToken) {
    auto flight = std::make_shared<Flight>();
    {
        // Looking and entering under one hold: two askers never both start.
        std::lock_guard guard(lock_);
        auto [running, added] = flights_.try_emplace(subject, flight);
        if (!added) return running->second;
    }
    launch(flight, subject, refusedToken);
    return flight;
}

std::shared_ptr<TokenKeeper::Flight> TokenKeeper::start(const std::string& subject,
                                                        const std::optional<Secret>& refusedToken) {
    auto flight = std::make_shared<Flight>();
    {
        std::lock_guard guard(lock_);
        flights_[subject] = flight;
    }
    launch(flight, subject, refusedToken);
    return flight;
}

void TokenKeeper::launch(const std::shared_ptr<Flight>& flight, const std::string& subject,
                         const std::optional<Secret>& refusedToken) {
    Refresh refresh{provider_, book_, store_, net_, now_, clock_, subject, refusedToken};
    tasks_.start([this, flight, refresh = std::move(refresh)](std::stop_token stop) {
        auto finish = [&](std::optional<Secret> token, std::exception_ptr error) {
            // Out of the table first: an asker who comes after the result
            // reads the store afresh instead of joining a finished flight.
            {
                std::lock_guard guard(lock_);
                auto entry = flights_.find(refresh.subject);
                if (entry != flights_.end() && entry->second == flight) flights_.erase(entry);
            }
            {
                std::lock_guard guard(flight->lock);
                flight->finished = true;
                flight->token = std::move(token);
                flight->error = error;
            }
            flight->changed.notify_all();
        };
        try {
            finish(refresh.run(stop), nullptr);
        } catch (const ConnectionError& failure) {
            // Read before the failure is handed over: an asker may be done
            // with it, and free it, as soon as it has it.
            const bool gone = failure.value == ConnectionError::notConnected;
            finish(std::nullopt, std::current_exception());
            // The account went away meanwhile: what it left to revoke goes now.
            if (gone) endWhatWaits(stop);
        } catch (const platform::Cancelled&) {
            finish(std::nullopt, std::current_exception());
        } catch (const std::exception&) {
            // Askers learn the refresh failed; the group reports why.
            finish(std::nullopt, std::make_exception_ptr(ConnectionError(ConnectionError::broken)));
            throw;
        }
    });
}

Secret TokenKeeper::wait(const std::shared_ptr<Flight>& flight, const Patience& patience, std::stop_token stop) {
    // What the deadline and the caller's cancellation say; shared with their
    // callbacks, which may run after this asker has gone.
    struct Outcome {
        bool timedOut = false;
        bool cancelled = false;
    };
    auto outcome = std::make_shared<Outcome>();
    auto timer = patience.clock->schedule(patience.until, [flight, outcome] {
        {
            std::lock_guard guard(flight->lock);
            outcome->timedOut = true;
        }
        flight->changed.notify_all();
    });
    std::stop_callback onStop(stop, [flight, outcome] {
        {
            std::lock_guard guard(flight->lock);
            outcome->cancelled = true;
        }
        flight->changed.notify_all();
    });
    std::unique_lock guard(flight->lock);
    flight->changed.wait(guard, [&] { return flight->finished || outcome->timedOut || outcome->cancelled; });
    bool finished = flight->finished;
    auto token = flight->token;
    auto error = flight->error;
    bool cancelled = outcome->cancelled;
    guard.unlock();
    timer->cancel();
    if (!finished) {
        if (cancelled) throw platform::Cancelled{};
        throw ConnectionError(ConnectionError::unreachable);
    }
    if (error) std::rethrow_exception(error);
    return *token;
}

Account TokenKeeper::keep(const TokenAnswer& answer, const Secret& refresh, const std::string& subject,
                          const std::string& email, const std::set<std::string>& scopes, const std::string& place,
                          const std::optional<OwnClient>& client) {
    auto account = write(answer, refresh, subject, email, scopes, place, client);
    std::vector<std::string> keys;
    try {
        keys = store_->keys(ending());
    } catch (const VaultError&) {
        return account;
    }
    for (const auto& key : keys) {
        try {
            auto stored = store_->read(key);
            if (!stored) continue;
            auto pending = Ending::read(stored->data);
            if (!pending) continue;
            if (pending->subject == subject || pending->subject.empty()) store_->remove(key);
        } catch (const VaultError&) {
            // Left pending: revoked at the next tidying, which costs a request.
        }
    }
    return account;
}

Account TokenKeeper::write(const TokenAnswer& answer, const Secret& refresh, const std::string& subject,
                           const std::string& email, const std::set<std::string>& scopes, const std::string& place,
                           const std::optional<OwnClient>& client) {
    auto key = book_.key(subject);
    for (int attempt = 0; attempt < AccountBook::tries; ++attempt) {
        std::optional<std::pair<AccountRecord, std::uint64_t>> found;
        try {
            found = book_.record(subject);
        } catch (const VaultError& error) {
            if (error.value == VaultError::locked) throw;
            // A sign-in repairs a record that cannot be read.
            store_->remove(key);
        }
        AccountRecord record;
        if (found) record = found->first;
        auto at = now_();
        record.provider = provider_.id;
        record.subject = subject;
        record.email = email;
        record.scopes = scopes;
        record.refresh = refresh;
        record.access = answer.access;
        record.accessFrom = at;
        record.accessUntil = at.adding(answer.lasts);
        record.ended = false;
        record.client = client;
        record.place = place.empty() ? std::nullopt : std::optional<std::string>(place);
        bool stored = found ? store_->replace(key, record.encoded(), found->second, Randomness::version())
                            : store_->add(key, record.encoded(), Randomness::version());
        if (stored) return record.account();
    }
    throw ConnectionError(ConnectionError::broken);
}

bool TokenKeeper::disconnect(const std::string& subject, std::stop_token stop) {
    std::optional<Secret> refresh;
    std::optional<OwnClient> client;
    try {
        auto found = book_.record(subject);
        if (!found) return true;
        refresh = found->first.refresh;
        client = found->first.client;
    } catch (const VaultError& error) {
        if (error.value == VaultError::locked) throw ConnectionError(ConnectionError::locked);
        if (auto salvaged = book_.leftover(subject)) {
            refresh = salvaged->first;
            client = salvaged->second;
        }
    }
    auto key = ending() + std::to_string(Randomness::version());
    auto url = client && client->revoke ? client->revoke : provider_.revoke;
    try {
        if (url && refresh && !refresh->value.empty()) {
            store_->add(key, Ending{subject, *refresh, client}.encoded(), 1);
        }
        store_->remove(book_.key(subject));
    } catch (const VaultError& error) {
        if (error.value == VaultError::locked) throw ConnectionError(ConnectionError::locked);
        throw;
    }
    if (!url) return true;
    return endKey(key, stop);
}

bool TokenKeeper::endKey(const std::string& key, std::stop_token stop) const {
    std::optional<Sealed> stored;
    try {
        stored = store_->read(key);
    } catch (const VaultError&) {
        return true;
    }
    if (!stored) return true;
    auto pending = Ending::read(stored->data);
    // Unreadable: neither revoked nor removed.
    if (!pending) return true;
    bool ended = end(pending->token, pending->client, stop);
    if (ended) {
        try {
            store_->remove(key);
        } catch (const VaultError&) {
            // Revoked again at the next tidying; the provider answers 200 again.
        }
    }
    return ended;
}

bool TokenKeeper::end(const Secret& token, const std::optional<OwnClient>& client, std::stop_token stop) const {
    auto url = client && client->revoke ? client->revoke : provider_.revoke;
    if (!url) return true;
    const std::string& clientID = client ? client->id : provider_.clientID;
    // The clients the program registers are public (no secret): they name
    // themselves in the form, as RFC 6749 has a client without a password do;
    // Basic credentials would claim a secret the client never had.
    auto request = Form::request(*url, {{"token", token.value}, {"client_id", clientID}});
    try {
        auto answer = net_.once(request, provider_.hosts, Patience(revokePatience, clock_), Refresh::answerCap, {}, stop);
        return answer.status == 200 || answer.status == 400 || answer.status == 401;
    } catch (const NetError&) {
        return false;
    }
}

void TokenKeeper::endWhatWaits(std::stop_token stop) {
    std::vector<std::string> keys;
    try {
        keys = store_->keys(ending());
    } catch (const VaultError&) {
        return;
    }
    for (const auto& key : keys) {
        platform::checkCancelled(stop);
        // Looked at before every key: a sign-in that starts midway stops the rest.
        if (isSigningIn()) continue;
        endKey(key, stop);
    }
}

bool TokenKeeper::isEnding() const {
    try {
        return !store_->keys(ending()).empty();
    } catch (const VaultError&) {
        return false;
    }
}

void TokenKeeper::begins(std::weak_ptr<const void> signIn) {
    std::lock_guard guard(under_);
    signIn_ = std::move(signIn);
}

bool TokenKeeper::isSigningIn() const {
    std::lock_guard guard(under_);
    return !signIn_.expired();
}

}  // namespace velmoran

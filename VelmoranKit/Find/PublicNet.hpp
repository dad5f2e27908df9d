#pragma once
// The common ground of the public-data services that need no account
// (weather, travel times, the encyclopedia, exchange rates): one shared
// connection that sends no token, cookie or language unless asked, a JSON
// fetch from allowed hosts, a deadline for any piece of work, and the plain
// sentence a failure becomes before it leaves a finder.
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Runtime/TaskGroup.hpp"
#include "VelmoranKit/Apps/ConnectionNet.hpp"

namespace velmoran::PublicNet {

// The product's home page names it to the services it asks.
inline constexpr std::string_view userAgent = "Velmoran/1.0 (https://velmoran.app; iOS)";
inline constexpr std::size_t largestBody = 600'000;

// The shared connection, made on first use.
std::shared_ptr<const ConnectionNet> net();
// For tests only: the connection every public-data call uses from now on
// (one that trusts a test authority and reaches the public hosts locally);
// nullptr goes back to the real one.
void setNet(std::shared_ptr<const ConnectionNet> replacement);
// A connection with the public-data headers, then `configure`'s settings.
std::shared_ptr<const ConnectionNet> make(const ConnectionNet::Configure& configure = {});

// The top-level JSON object of a 2xx answer. Throws NetError (broken for
// any other status or body) or platform::Cancelled.
nlohmann::json json(const std::string& url, const std::set<std::string>& hosts, const Patience& patience,
                    std::string_view accept, const std::optional<std::string>& language = std::nullopt,
                    std::stop_token stop = {});

// The group that owns the work and timer tasks of `within`; it outlives every call.
platform::TaskGroup& tasks();

// The body's result or error, or NetError::timedOut when `limit` passes
// first; whichever comes first wins and the other is dropped. The caller
// cannot shorten the wait; after a timeout the body is asked to stop and its
// late result is dropped.
template <class T>
T within(Patience::Duration limit, std::function<T(std::stop_token)> body,
         std::shared_ptr<platform::Clock> clock = Patience::defaultClock()) {
    struct Outcome {
        std::mutex mutex;
        std::condition_variable done;
        bool claimed = false;
        std::optional<T> value;
        std::exception_ptr error;
    };
    auto outcome = std::make_shared<Outcome>();
    const platform::Task work = tasks().start([outcome, body = std::move(body)](std::stop_token stop) {
        std::optional<T> value;
        std::exception_ptr error;
        try {
            value.emplace(body(stop));
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard lock(outcome->mutex);
        if (outcome->claimed) return;
        outcome->claimed = true;
        outcome->value = std::move(value);
        outcome->error = error;
        outcome->done.notify_all();
    });
    const platform::Task timer = tasks().start([outcome, work, limit, clock](std::stop_token stop) {
        clock->sleep(limit, stop);
        std::lock_guard lock(outcome->mutex);
        if (outcome->claimed) return;
        outcome->claimed = true;
        outcome->error = std::make_exception_ptr(NetError(NetError::timedOut));
        work.cancel();
        outcome->done.notify_all();
    });
    // A closed group (the process is ending) starts nothing.
    if (!work.token().stop_possible() || !timer.token().stop_possible()) throw NetError(NetError::timedOut);
    std::unique_lock lock(outcome->mutex);
    outcome->done.wait(lock, [&] { return outcome->claimed; });
    lock.unlock();
    // A body that answered in time leaves no timer sleeping behind it.
    timer.cancel();
    if (outcome->error) std::rethrow_exception(outcome->error);
    return std::move(*outcome->value);
}

}  // namespace velmoran::PublicNet

namespace velmoran::PublicTrouble {

// The error a finder throws in place of `error`: questions the run can still
// ask and cancellation unchanged, an engine error unchanged, an unreachable
// service and any other failure as a refusal naming `service`.
std::exception_ptr refused(std::exception_ptr error, std::string_view service);

}  // namespace velmoran::PublicTrouble

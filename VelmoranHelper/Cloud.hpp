#pragma once
// The helper's cloud settings and the identity-token relay. The helper holds
// no account: the desktop app says where the gateway is, which model the
// user chose and when the cloud terms were agreed, and hands over the user's
// identity token whenever the gateway needs one: the message "token" out,
// the command "token" back with the same number, or no token after 10 s.
//
// The token is a secret: it is handed to the one waiting request and kept
// nowhere else, neither logged nor stored.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Runtime/Clock.hpp"
#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Cloud/CloudGateway.hpp"
#include "VelmoranKit/Skills/KeyboardSettings.hpp"

namespace velmoran::helper {

// Numbered token requests. Each ends exactly once: with the desktop app's
// answer, with no token when the time limit passes on the clock, or with no
// token when the asker stops waiting.
class TokenRelay : public std::enable_shared_from_this<TokenRelay> {
public:
    static constexpr platform::Clock::Duration timeLimit = std::chrono::seconds(10);
    using Say = std::function<void(std::string_view type, nlohmann::json fields)>;

    static std::shared_ptr<TokenRelay> make(std::shared_ptr<platform::Clock> clock, Say say);

    // Sends "token" with the next number and waits for its answer. Callable
    // from any thread; several requests may wait at once.
    std::optional<std::string> token(std::stop_token stop = {});
    // The answer for request `id`; ignored when that request has already
    // ended or was never asked.
    void answer(std::int64_t id, std::optional<std::string> token);

    // The number of the last request.
    std::int64_t asked() const;
    // Requests still waiting.
    std::size_t waiting() const;

    TokenRelay(const TokenRelay&) = delete;
    TokenRelay& operator=(const TokenRelay&) = delete;

private:
    TokenRelay(std::shared_ptr<platform::Clock> clock, Say say);

    struct Waiter {
        std::mutex mutex;
        std::condition_variable resumed;
        bool done = false;
        std::optional<std::string> token;
        std::shared_ptr<platform::Clock::Timer> timer;
    };

    std::shared_ptr<platform::Clock> clock_;
    Say say_;
    // Guards only the counter and the table; never held while sending or
    // while a waiter is resumed.
    mutable std::mutex mutex_;
    std::int64_t asked_ = 0;
    std::map<std::int64_t, std::shared_ptr<Waiter>> waiting_;
};

namespace Cloud {

// The helper's own defaults suite, where the cloud settings live.
inline constexpr std::string_view suiteName = "app.velmoran.mac.helper";

// The cloud settings over the helper's suite (the standard suite when that
// cannot be opened).
KeyboardSettings settings();

// The gateway's origin as last configured; absent until a "config" with a
// usable "api" arrives (it is not kept across launches).
std::optional<std::string> api();

// Keeps `api`, then stores the model choice ("standard" and "advanced" as
// themselves, anything else "onDevice"), auto-cloud (on for the two cloud
// models) and the agreement date (absent clears it), all in one write.
void configure(std::optional<std::string> api, std::string_view model, std::optional<platform::Date> agreedAt);
// The "cloud" object of "config": "api" (a URL text), "model", "agreedAt"
// (milliseconds since 1970); fields of the wrong type count as absent.
void configure(const nlohmann::json& cloud);

// An https URL with a host (or an http one to 127.0.0.1, ::1 or
// localhost), with no spaces or control characters; anything else is no
// gateway origin.
bool isOrigin(std::string_view text);

// The gateway for the current origin, its bearer the token relay; nullptr
// when no origin is configured.
std::shared_ptr<CloudGateway> gateway();

// The process's relay: on the system clock, sending through the pipe.
TokenRelay& relay();
// Asks the desktop app for the identity token (see TokenRelay::token).
std::optional<std::string> token(std::stop_token stop = {});
// The command "token": "id" (0 when absent) and "idToken" (absent: no token).
void answer(std::int64_t id, std::optional<std::string> token);

}  // namespace Cloud
}  // namespace velmoran::helper

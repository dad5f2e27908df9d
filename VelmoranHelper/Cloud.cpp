/*
 * Relays numbered identity-token requests to the desktop app and holds the helper's cloud
 * configuration. A request registers a Waiter under a fresh number, arms a time-limit timer, sends
 * "token" and blocks. The app's reply, the timer or the asker's stop token then calls answer().
 * Whichever call removes the entry from the table first ends the request, and later calls find
 * nothing. configure keeps the gateway origin in process memory and writes the model settings to
 * the defaults suite. gateway builds an HTTP gateway whose bearer comes from the process-wide
 * relay.
 */
#include "VelmoranHelper/Cloud.hpp"

#include <algorithm>

#include <cmath>
#include <utility>

#include "Platform/Foundation/Json.hpp"

#include "Platform/Foundation/Defaults.hpp"
#include "VelmoranHelper/Commands.hpp"
#include "VelmoranHelper/Pipe.hpp"
#include "VelmoranKit/Cloud/CloudSettings.hpp"
#include "VelmoranKit/Cloud/HTTPCloudGateway.hpp"

namespace velmoran::helper {

using nlohmann::json;

// --- TokenRelay -------------------------------------------------------------

TokenRelay::TokenRelay(std::shared_ptr<platform::Clock> clock, Say say)
    : clock_(clock ? std::move(clock) : platform::Clock::system()), say_(std::move(say)) {}

// Plain new is used because the constructor is private and make_shared cannot reach it. The relay
// must be owned by a shared_ptr, since token() calls weak_from_this, which is empty otherwise.
std::shared_ptr<TokenRelay> TokenRelay::make(std::shared_ptr<platform::Clock> clock, Say say) {
    return std::shared_ptr<TokenRelay>(new TokenRelay(std::move(clock), std::move(say)));
}

std::optional<std::string> TokenRelay::token(std::stop_token stop) {
    auto waiter = std::make_shared<Waiter>();
    std::int64_t number = 0;
    {
        std::lock_guard lock(mutex_);
        // Numbers start at 1 and only grow. The entry is in the table before "token" goes out, so
        // an answer arriving at any moment finds it.
        number = ++asked_;
        waiting_.emplace(number, waiter);
    }

    // The time limit is set before the request goes out, so that however
    // soon the answer (or a test's clock) comes, the limit is already there.
    std::weak_ptr<TokenRelay> weak = weak_from_this();
    // The timer holds only a weak pointer, so a timer firing after the relay is gone does nothing.
    // When it does fire, it ends the request with no token, just like a missing reply.
    auto timer = clock_->schedule(platform::Clock::later(clock_->now(), timeLimit), [weak, number] {
        if (auto self = weak.lock()) self->answer(number, std::nullopt);
    });
    {
        std::lock_guard lock(waiter->mutex);
        // If answer() already ran, for example because a clock fired the callback on scheduling,
        // it found no timer to take. The timer is therefore cancelled here instead of being
        // stored.
        if (waiter->done) {
            timer->cancel();
        } else {
            waiter->timer = std::move(timer);
        }
    }

    // Sent with no lock held, so a reply that arrives on another thread while say_ runs can still
    // take both locks.
    if (say_) say_("token", json{{"id", number}});

    // An asker that stops waiting ends its request like a time-out would.
    std::stop_callback giveUp(stop, [weak, number] {
        if (auto self = weak.lock()) self->answer(number, std::nullopt);
    });
    std::unique_lock lock(waiter->mutex);
    // The predicate covers spurious wakeups and an answer that came before the wait began.
    waiter->resumed.wait(lock, [&] { return waiter->done; });
    return std::move(waiter->token);
}

void TokenRelay::answer(std::int64_t id, std::optional<std::string> token) {
    std::shared_ptr<Waiter> waiter;
    {
        std::lock_guard lock(mutex_);
        const auto found = waiting_.find(id);
        if (found == waiting_.end()) return;  // answered, timed out, or never asked
        // Taking the entry out under mutex_ makes only the first of reply, time-out and give-up go
        // on. Each later call returns at the find above.
        waiter = std::move(found->second);
        waiting_.erase(found);
    }
    std::shared_ptr<platform::Clock::Timer> timer;
    {
        std::lock_guard lock(waiter->mutex);
        waiter->done = true;
        waiter->token = std::move(token);
        // done and token are set under the waiter's mutex, so the waiting predicate sees both. The
        // timer is taken out so it is cancelled after the lock is released.
        timer = std::move(waiter->timer);
    }
    waiter->resumed.notify_all();
    if (timer) timer->cancel();
}

// Counts every request made, ended ones included. waiting() gives only those still open.
std::int64_t TokenRelay::asked() const {
    std::lock_guard lock(mutex_);
    return asked_;
}

std::size_t TokenRelay::waiting() const {
    std::lock_guard lock(mutex_);
    return waiting_.size();
}

// --- Cloud --------------------------------------------------------------------

namespace Cloud {

namespace {

// Function-local statics start on first use. The origin lives only in memory, so each launch
// begins with none.
std::mutex& apiMutex() {
    static std::mutex mutex;
    return mutex;
}

std::optional<std::string>& storedApi() {
    static std::optional<std::string> api;
    return api;
}

}  // namespace

KeyboardSettings settings() {
    auto suite = platform::Defaults::suite(suiteName);
    // Falls back to the standard suite when the helper's suite cannot be opened.
    if (!suite) suite = platform::Defaults::standard();
    return KeyboardSettings(std::move(suite));
}

std::optional<std::string> api() {
    std::lock_guard lock(apiMutex());
    return storedApi();
}

void configure(std::optional<std::string> api, std::string_view model, std::optional<platform::Date> agreedAt) {
    {
        std::lock_guard lock(apiMutex());
        storedApi() = std::move(api);
    }
    // The match is exact: "Standard" or "" selects onDevice.
    const auto choice = model == "standard" ? ModelChoice::standard
                        : model == "advanced" ? ModelChoice::advanced
                                              : ModelChoice::onDevice;
    const auto store = settings();
    // One "config" is one write: a crash never leaves it half applied.
    const auto& defaults = store.defaults();
    // The origin is already kept at this point, but without defaults none of the three settings
    // are written.
    if (!defaults) return;
    defaults->batch([&] {
        CloudSettings::setModelChoice(store, choice);
        CloudSettings::setAutoCloud(store, choice != ModelChoice::onDevice);
        CloudSettings::setCloudAgreedAt(store, agreedAt);
    });
}

void configure(const json& cloud) {
    std::optional<std::string> origin = Commands::text(cloud, "api");
    // An unusable "api" does not keep the previous origin: the stored origin is cleared.
    if (origin && !isOrigin(*origin)) origin.reset();
    const std::string model = Commands::text(cloud, "model").value_or("onDevice");
    std::optional<platform::Date> agreedAt;
    if (const auto millis = Commands::number(cloud, "agreedAt"); millis && std::isfinite(*millis)) {
        // "agreedAt" is in milliseconds, so 1500000000000 becomes 1500000000 seconds. A missing or
        // non-number value clears the stored date.
        agreedAt = platform::Date::fromUnix(*millis / 1000.0);
    }
    configure(std::move(origin), model, agreedAt);
}

bool isOrigin(std::string_view text) {
    // Schemes are case-insensitive: "HTTPS://" names the same origin.
    const auto hasScheme = [&](std::string_view scheme) {
        return text.size() >= scheme.size() &&
               std::equal(scheme.begin(), scheme.end(), text.begin(),
                          [](char a, char b) { return a == (b >= 'A' && b <= 'Z' ? char(b - 'A' + 'a') : b); });
    };
    std::string_view rest;
    if (hasScheme("https://")) {
        rest = text.substr(8);
    } else if (hasScheme("http://")) {
        rest = text.substr(7);
    } else {
        return false;
    }
    // The whole text is scanned, scheme included. Bytes 0x20 and below cover space and control
    // characters; bytes 0x80 and above pass.
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F || c == '\\' || c == '"' || c == '<' || c == '>') return false;
    }
    // With none of "/?#" present, hostEnd is npos and the authority runs to the end of the text.
    const auto hostEnd = rest.find_first_of("/?#");
    const std::string_view authority = rest.substr(0, hostEnd);
    if (authority.empty()) return false;
    // user:password@ in an origin would travel with every request: not an origin.
    if (authority.find('@') != std::string_view::npos) return false;
    // A port is removed after the last ':' unless the authority ends in ']'. So "h:8443" gives
    // host "h", while "[::1]" is kept whole.
    const std::string_view host = authority.substr(0, authority.rfind(':') == std::string_view::npos ||
                                                          authority.back() == ']'
                                                      ? authority.size()
                                                      : authority.rfind(':'));
    // The bearer travels with every request: only https, or plain http to
    // this machine, is a gateway.
    return !host.empty() && HTTPCloudGateway::isSecureOrigin(text);
}

std::shared_ptr<CloudGateway> gateway() {
    auto origin = api();
    if (!origin) return nullptr;
    // Each call builds a new gateway from the origin current at that moment. A later configure
    // does not change gateways already built.
    return std::make_shared<HTTPCloudGateway>(std::move(*origin),
                                              [](std::stop_token stop) { return token(std::move(stop)); });
}

TokenRelay& relay() {
    // Created once, with thread-safe static initialisation, on first use from any thread.
    static const std::shared_ptr<TokenRelay> shared =
        TokenRelay::make(platform::Clock::system(), [](std::string_view type, json fields) {
            Pipe::say(type, std::move(fields));
        });
    return *shared;
}

std::optional<std::string> token(std::stop_token stop) { return relay().token(std::move(stop)); }

void answer(std::int64_t id, std::optional<std::string> token) { relay().answer(id, std::move(token)); }

}  // namespace Cloud
}  // namespace velmoran::helper

#pragma once
// The one HTTPS layer of every call to an outside service. Each call sends
// exactly one request (read() may repeat it) and keeps four promises its
// callers rely on without checking again: HTTPS only, to hosts the caller
// names; never more body than the caller allows; never a followed
// redirection; never past the caller's deadline. Every failure is one of the
// seven NetError cases, except that a caller who stops gets
// platform::Cancelled.
#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Foundation/Date.hpp"
#include "Platform/Network/Http.hpp"
#include "Platform/Runtime/Clock.hpp"
#include "VelmoranKit/Apps/NetError.hpp"
#include "VelmoranKit/Apps/Patience.hpp"

namespace velmoran {

// url-encoded POST bodies for the sign-in endpoints.
namespace Form {
using Fields = std::vector<std::pair<std::string, std::string>>;
platform::Http::Request request(std::string url, const Fields& fields);
std::string body(const Fields& fields);
}  // namespace Form

class ConnectionNet {
public:
    // The default body cap, for callers without a tighter one.
    static constexpr std::size_t cap = 1'500'000;

    struct Answer {
        int status = 0;
        std::string body;
        // Every name lower-cased: look up "retry-after", "date", ...
        std::map<std::string, std::string> headers;

        // The "date" header as a point in time.
        std::optional<platform::Date> date() const;
        const std::string* header(std::string_view lowerName) const;
        friend bool operator==(const Answer&, const Answer&) = default;
    };

    // Whether the bytes received so far are all a server-sent event stream's
    // caller waits for. Quick and pure: it runs while a chunk is handed over.
    using Enough = std::function<bool(std::string_view body)>;
    using Configure = std::function<void(platform::Http::Configuration&)>;

    // The session's settings are set first, then `configure` may change any
    // of them (another caller's headers, a test's authority).
    explicit ConnectionNet(const Configure& configure = {});

    // One request, whatever its status. Throws NetError or platform::Cancelled.
    Answer once(const platform::Http::Request& request, const std::set<std::string>& hosts,
                const Patience& patience, std::size_t cap, const Enough& enough = {},
                std::stop_token stop = {}) const;
    // once(), tried again briefly when the service is busy or the network
    // hiccups, within the same patience.
    Answer read(const platform::Http::Request& request, const std::set<std::string>& hosts,
                const Patience& patience, std::size_t cap, const Enough& enough = {},
                std::stop_token stop = {}) const;

    static bool isBusy(const Answer& answer);
    // The idle limit a request is sent with: what is left of the patience,
    // at least 0.2 s and at most 8 s.
    static std::chrono::milliseconds requestTimeout(Patience::Duration remaining);

    const platform::Http::Configuration& configuration() const { return session_->configuration(); }

    // The delay factor of a retry, 0.8 to 1.2; tests pin it.
    static void setJitter(std::function<double()> jitter);

private:
    std::shared_ptr<platform::Http::Session> session_;
};

}  // namespace velmoran

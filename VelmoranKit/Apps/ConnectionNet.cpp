#include "VelmoranKit/Apps/ConnectionNet.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <mutex>
#include <random>

#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/Foundation/Url.hpp"
#include "Platform/Runtime/Cancelled.hpp"

namespace velmoran {

namespace Http = platform::Http;
using namespace std::chrono_literals;

namespace {

// The one request in flight of a call to once(): what the transfer's
// callbacks and the watchdog share. The first failure recorded decides the
// outcome, except that a body over the cap always ends as tooBig.
struct Job {
    std::mutex mutex;
    std::string body;
    std::size_t cap = 0;
    std::optional<NetError::Case> failure;
    bool early = false;
    Http::Response response;

    void fail(NetError::Case value) {
        std::lock_guard lock(mutex);
        if (!failure) failure = value;
    }
};

NetError::Case mapped(Http::ErrorCode code) {
    switch (code) {
        case Http::ErrorCode::timedOut: return NetError::timedOut;
        case Http::ErrorCode::networkConnectionLost: return NetError::lost;
        case Http::ErrorCode::notConnectedToInternet:
        case Http::ErrorCode::cannotFindHost:
        case Http::ErrorCode::cannotConnectToHost:
        case Http::ErrorCode::dnsLookupFailed:
        case Http::ErrorCode::secureConnectionFailed: return NetError::offline;
        default: return NetError::broken;
    }
}

std::string lowered(std::string_view text) {
    std::string out(text);
    for (auto& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::mutex& jitterMutex() {
    static std::mutex mutex;
    return mutex;
}

std::function<double()>& jitterSource() {
    static std::function<double()> source;
    return source;
}

double jitter() {
    {
        std::lock_guard lock(jitterMutex());
        if (jitterSource()) return jitterSource()();
    }
    thread_local std::mt19937_64 engine{std::random_device{}()};
    return std::uniform_real_distribution<double>(0.8, std::nextafter(1.2, 2.0))(engine);
}

// "retry-after" as a plain decimal number; an HTTP date or other text is none.
std::optional<double> retryAfter(const ConnectionNet::Answer& answer) {
    const auto* text = answer.header("retry-after");
    if (!text || text->empty()) return std::nullopt;
    std::string_view digits = *text;
    if (digits.front() == '+') digits.remove_prefix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec == std::errc::result_out_of_range) return HUGE_VAL;
    if (ec != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

}  // namespace

// --- Answer -------------------------------------------------------------------

const std::string* ConnectionNet::Answer::header(std::string_view lowerName) const {
    const auto found = headers.find(std::string(lowerName));
    return found == headers.end() ? nullptr : &found->second;
}

std::optional<platform::Date> ConnectionNet::Answer::date() const {
    const auto* text = header("date");
    if (!text) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(icu::UnicodeString("EEE, dd MMM yyyy HH:mm:ss zzz"), icu::Locale("en_US_POSIX"),
                                 status);
    if (U_FAILURE(status)) return std::nullopt;
    format.adoptTimeZone(icu::TimeZone::createTimeZone("GMT"));
    format.setLenient(false);
    const auto input = icu::UnicodeString::fromUTF8(*text);
    icu::ParsePosition position(0);
    const UDate when = format.parse(input, position);
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) return std::nullopt;
    return platform::Date::fromUnix(when / 1000.0);
}

// --- ConnectionNet --------------------------------------------------------------

ConnectionNet::ConnectionNet(const Configure& configure) {
    Http::Configuration settings;
    settings.idleTimeout = 8s;
    settings.resourceTimeout = 20s;
    settings.connectionsPerHost = 6;
    settings.headers = {{"User-Agent", "Velmoran (iOS)"}, {"Accept", "application/json"}, {"Accept-Language", "en"}};
    if (configure) configure(settings);
    session_ = std::make_shared<Http::Session>(std::move(settings));
}

std::chrono::milliseconds ConnectionNet::requestTimeout(Patience::Duration remaining) {
    return std::clamp(std::chrono::duration_cast<std::chrono::milliseconds>(remaining),
                      std::chrono::milliseconds(200), std::chrono::milliseconds(8000));
}

void ConnectionNet::setJitter(std::function<double()> source) {
    std::lock_guard lock(jitterMutex());
    jitterSource() = std::move(source);
}

ConnectionNet::Answer ConnectionNet::once(const Http::Request& request, const std::set<std::string>& hosts,
                                          const Patience& patience, std::size_t cap, const Enough& enough,
                                          std::stop_token stop) const {
    // The address, before anything else: https exactly as written, a listed
    // host, no user part, the standard port.
    const auto parts = platform::parseUrl(request.url);
    if (!parts || parts->scheme != "https" || parts->host.empty() || !hosts.contains(lowered(parts->host)) ||
        parts->user || parts->password || (parts->port && *parts->port != 443)) {
        throw NetError(NetError::notAllowed);
    }
    platform::checkCancelled(stop);
    const auto left = patience.remaining();
    if (left <= 50ms) throw NetError(NetError::timedOut);

    Http::Request copy = request;
    copy.timeout = requestTimeout(left);

    auto job = std::make_shared<Job>();
    job->cap = cap;
    // The transfer stops when the caller stops or when the watchdog fires.
    std::stop_source halt;
    std::stop_callback follow(stop, [halt]() mutable { halt.request_stop(); });
    const auto watchdog = patience.clock->schedule(patience.until, [job, halt]() mutable {
        job->fail(NetError::timedOut);
        halt.request_stop();
    });
    struct Disarm {
        std::shared_ptr<platform::Clock::Timer> timer;
        ~Disarm() { timer->cancel(); }
    } disarm{watchdog};

    Http::Handlers handlers;
    handlers.response = [&](const Http::Response& response) {
        std::lock_guard lock(job->mutex);
        job->response = response;
        // Redirections are never followed, not even to the same host: the
        // requests carry tokens and bodies to an address the caller checked,
        // and a followed 307 would send a write again. A service that
        // redirects was asked in a form it does not keep; the caller sends
        // its canonical form instead.
        if (response.isRedirection()) {
            if (!job->failure) job->failure = NetError::redirected;
            return false;
        }
        if (response.expectedLength >= 0 && static_cast<std::uint64_t>(response.expectedLength) > job->cap) {
            if (!job->failure) job->failure = NetError::tooBig;
            return false;
        }
        return true;
    };
    handlers.data = [&](std::string_view chunk) {
        std::lock_guard lock(job->mutex);
        if (job->body.size() + chunk.size() > job->cap) {
            job->failure = NetError::tooBig;
            job->body.clear();
            job->body.shrink_to_fit();
            return false;
        }
        job->body.append(chunk);
        if (job->response.mimeType == "text/event-stream" && chunk.find('\n') != std::string_view::npos &&
            !job->failure && enough && enough(job->body)) {
            job->early = true;
            return false;
        }
        return true;
    };

    const auto answer = [&] {
        std::lock_guard lock(job->mutex);
        return Answer{job->response.status, std::move(job->body), std::move(job->response.headers)};
    };
    try {
        session_->send(copy, handlers, halt.get_token());
    } catch (const Http::Error& error) {
        {
            std::lock_guard lock(job->mutex);
            if (job->early) {
                // An early end is an answer, whatever happens to the transfer.
            } else if (stop.stop_requested()) {
                throw platform::Cancelled{};
            } else if (job->failure) {
                throw NetError(*job->failure);
            } else if (error.code == Http::ErrorCode::cancelled) {
                // Only the watchdog stops a transfer the caller did not stop.
                throw NetError(NetError::timedOut);
            } else {
                throw NetError(mapped(error.code));
            }
        }
        return answer();
    }
    {
        std::lock_guard lock(job->mutex);
        if (job->failure) throw NetError(*job->failure);
    }
    return answer();
}

ConnectionNet::Answer ConnectionNet::read(const Http::Request& request, const std::set<std::string>& hosts,
                                          const Patience& patience, std::size_t cap, const Enough& enough,
                                          std::stop_token stop) const {
    double backoff = 0.3;
    int attempt = 0;
    // Sleeps `wait` (seconds, with jitter) when that still leaves 0.3 s of
    // patience; otherwise the retry does not fit, and nothing is slept.
    const auto pause = [&](double wait) {
        const double delay = wait * jitter();
        const double left = std::chrono::duration<double>(patience.remaining()).count();
        // A wait that is not finite, or too long to be a duration, never fits.
        if (!std::isfinite(delay) || !(delay + 0.3 < left)) return false;
        const auto duration = std::chrono::duration_cast<Patience::Duration>(std::chrono::duration<double>(delay));
        if (!patience.clock->sleep(duration, stop)) throw platform::Cancelled{};
        backoff = wait * 2.5;
        ++attempt;
        return true;
    };
    for (;;) {
        std::optional<Answer> answer;
        try {
            answer = once(request, hosts, patience, cap, enough, stop);
        } catch (const NetError& error) {
            if ((error == NetError::offline || error == NetError::lost) && attempt == 0) {
                if (!pause(backoff)) throw NetError(NetError::timedOut);
                continue;
            }
            throw;
        }
        // A busy service that asks for longer than is left has still
        // answered: its answer goes back, and the caller tells the user it
        // is busy, never that the connection failed.
        if (attempt < 2 && isBusy(*answer)) {
            const auto asked = retryAfter(*answer);
            if (pause(asked && !(*asked <= backoff) ? *asked : backoff)) continue;
        }
        return std::move(*answer);
    }
}

bool ConnectionNet::isBusy(const Answer& answer) {
    switch (answer.status) {
        case 429:
        case 500:
        case 502:
        case 503:
        case 504: return true;
        case 403: {
            const std::string_view head = std::string_view(answer.body).substr(0, 4000);
            return head.find("ateLimitExceeded") != std::string_view::npos ||
                   head.find("RESOURCE_EXHAUSTED") != std::string_view::npos;
        }
        default: return false;
    }
}

// --- Form -----------------------------------------------------------------------

namespace Form {

namespace {

std::string encoded(std::string_view text) {
    if (!platform::isValidUtf8(text)) return {};
    return platform::percentEncoded(text);
}

}  // namespace

std::string body(const Fields& fields) {
    std::string out;
    for (const auto& [name, value] : fields) {
        if (!out.empty()) out += '&';
        out += encoded(name);
        out += '=';
        out += encoded(value);
    }
    return out;
}

Http::Request request(std::string url, const Fields& fields) {
    Http::Request out;
    out.url = std::move(url);
    out.method = "POST";
    out.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    out.body = body(fields);
    out.timeout = 60s;
    return out;
}

}  // namespace Form
}  // namespace velmoran

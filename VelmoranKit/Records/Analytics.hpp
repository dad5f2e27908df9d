#pragma once
// Product analytics: a few named events, batched in memory and sent to the
// analytics service's batch endpoint (PostHog's "batch/"). Events are kept
// only while the user allows sharing usage and the bundle names a usable
// project key and host; nothing is written to disk and a batch that fails to
// send is not tried again. Handing in an event costs the caller a clock
// reading and a queued closure; everything else runs on the client's queue.
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Platform/Foundation/Date.hpp"
#include "Platform/Runtime/Clock.hpp"

namespace velmoran::platform {
class Bundle;
namespace Http {
class Session;
struct Request;
}  // namespace Http
}  // namespace velmoran::platform

namespace velmoran {

class KeyboardSettings;
class AnalyticsClient;

namespace Analytics {

// One property's value, written as the bare JSON value.
class Value {
public:
    static Value text(std::string text) { return Value(std::move(text)); }
    static Value number(double number) { return Value(number); }
    static Value flag(bool flag) { return Value(flag); }

    const std::string* text() const { return std::get_if<std::string>(&value_); }
    const double* number() const { return std::get_if<double>(&value_); }
    const bool* flag() const { return std::get_if<bool>(&value_); }

    friend bool operator==(const Value&, const Value&) = default;

private:
    explicit Value(std::variant<std::string, double, bool> value) : value_(std::move(value)) {}
    std::variant<std::string, double, bool> value_;
};

using Properties = std::map<std::string, Value>;

struct Endpoint {
    std::string key;
    std::string host;  // an http or https URL
    friend bool operator==(const Endpoint&, const Endpoint&) = default;
};

// PostHog's public project keys begin so ("phc_…", its project API key).
inline constexpr std::string_view projectKeyPrefix = "phc_";

// The endpoint a bundle's "VLPostHogKey" and "VLPostHogHost" name; none when
// the key lacks the prefix or the host is not an http(s) URL.
std::optional<Endpoint> endpoint(const std::map<std::string, std::string>& info);

// The one shared client.
AnalyticsClient& client();
// Reads the bundle's settings and starts the shared client with them.
void start(std::string_view source, const platform::Bundle& bundle, const KeyboardSettings& settings);
void capture(std::string_view name, Properties properties);
void flush();

}  // namespace Analytics

class AnalyticsClient {
public:
    struct Event {
        std::string event;
        std::string distinctID;
        Analytics::Properties properties;
        std::string timestamp;
    };
    using Send = std::function<void(const platform::Http::Request&)>;

    static constexpr std::size_t batchSize = 20;
    static constexpr std::chrono::seconds batchDelay{15};
    static constexpr std::chrono::seconds requestLimit{20};
    static constexpr std::size_t textLimit = 40;

    struct Options {
        std::shared_ptr<platform::Clock> clock;           // the delayed send's; the system clock by default
        std::shared_ptr<platform::Http::Session> session;  // the client's own by default
        std::chrono::milliseconds limit = requestLimit;   // how long a send may go without an answer
    };

    AnalyticsClient();
    explicit AnalyticsClient(Options options);
    // Drops what waits and ends the sends under way.
    ~AnalyticsClient();
    AnalyticsClient(const AnalyticsClient&) = delete;
    AnalyticsClient& operator=(const AnalyticsClient&) = delete;

    // Waits for the client's queue; not to be called from it.
    void start(std::optional<Analytics::Endpoint> endpoint, std::string source, std::string version,
               std::string build, std::optional<KeyboardSettings> settings);
    void capture(std::string_view name, Analytics::Properties properties);
    void flush();

    // How a finished request leaves the process; by default a send of the
    // client's own whose answer nobody reads.
    void setSend(Send send);

    // A text longer than 40 characters keeps its first 40.
    static Analytics::Value shortened(const Analytics::Value& value);
    // ISO 8601 in UTC with milliseconds and "Z".
    static std::string stamp(platform::Date date);
    // This machine's hardware name (uname's machine field).
    static std::string model();

    // For tests: events waiting, read on the queue; sends still running.
    std::size_t waiting() const;
    std::size_t sending() const;

    struct Core;

private:
    std::shared_ptr<Core> core_;
};

}  // namespace velmoran

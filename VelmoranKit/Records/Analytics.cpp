#include "VelmoranKit/Records/Analytics.hpp"

#include <algorithm>
#include <mutex>
#include <utility>

#include <sys/utsname.h>

#include "Platform/Foundation/Json.hpp"

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "Platform/Foundation/Url.hpp"
#include "Platform/Network/Http.hpp"
#include "Platform/Runtime/SerialQueue.hpp"
#include "Platform/Runtime/TaskGroup.hpp"
#include "VelmoranKit/Skills/KeyboardSettings.hpp"
#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran {

namespace {

using nlohmann::json;

json jsonOf(const Analytics::Value& value) {
    if (auto text = value.text()) return *text;
    if (auto number = value.number()) return *number;
    return *value.flag();
}

json jsonOf(const AnalyticsClient::Event& event) {
    json properties = json::object();
    for (const auto& [key, value] : event.properties) properties[key] = jsonOf(value);
    return json{{"event", event.event},
                {"distinct_id", event.distinctID},
                {"properties", std::move(properties)},
                {"timestamp", event.timestamp}};
}

bool isWebURL(std::string_view text) {
    auto parts = platform::parseUrl(text);
    return parts && (parts->scheme == "http" || parts->scheme == "https") && !parts->host.empty();
}

std::string batchURL(const std::string& host) {
    return host.ends_with('/') ? host + "batch/" : host + "/batch/";
}

}  // namespace

struct AnalyticsClient::Core {
    explicit Core(Options options)
        : session(options.session ? std::move(options.session) : std::make_shared<platform::Http::Session>()),
          limit(options.limit),
          queue(options.clock) {}

    const std::shared_ptr<platform::Http::Session> session;
    const std::chrono::milliseconds limit;
    platform::TaskGroup sends;

    // Touched on the queue only.
    std::optional<Analytics::Endpoint> endpoint;
    Analytics::Properties common;
    std::optional<KeyboardSettings> settings;
    std::vector<Event> waiting;
    std::shared_ptr<platform::WorkItem> timer;

    std::mutex sendMutex;
    Send send;

    // Declared last: destroyed first, before what its work touches.
    platform::SerialQueue queue;

    void handle(std::string name, Analytics::Properties properties, platform::Date at) {
        if (!endpoint || !settings || !settings->shareUsage()) {
            waiting.clear();
            return;
        }
        Analytics::Properties merged = common;
        for (auto& [key, value] : properties) merged.insert_or_assign(key, shortened(value));
        waiting.push_back(Event{std::move(name), settings->analyticsID(), std::move(merged), stamp(at)});
        if (waiting.size() >= batchSize) {
            post(*endpoint);
        } else {
            later(*endpoint);
        }
    }

    void later(const Analytics::Endpoint& to) {
        if (timer) return;
        timer = queue.after(batchDelay, [this, to] {
            timer.reset();
            post(to);
        });
    }

    void post(const Analytics::Endpoint& to) {
        if (timer) timer->cancel();
        timer.reset();
        if (waiting.empty()) return;
        std::vector<Event> batch;
        batch.swap(waiting);
        std::string body;
        try {
            json events = json::array();
            for (const auto& event : batch) events.push_back(jsonOf(event));
            body = json{{"api_key", to.key}, {"batch", std::move(events)}}.dump(
                -1, ' ', false, json::error_handler_t::strict);
        } catch (const std::exception&) {
            return;  // a batch that cannot be encoded is dropped
        }
        platform::Http::Request request;
        request.url = batchURL(to.host);
        request.method = "POST";
        request.headers = {{"Content-Type", "application/json"}};
        request.body = std::move(body);
        request.timeout = std::chrono::milliseconds(requestLimit);
        Send sender;
        {
            std::lock_guard lock(sendMutex);
            sender = send;
        }
        if (sender) return sender(request);
        request.timeout = limit;
        sends.start([session = session, request = std::move(request)](std::stop_token stop) {
            // Nobody reads the answer: a lost batch is not tried again.
            try {
                session->send(request, platform::Http::Handlers{{}, [](std::string_view) { return true; }}, stop);
            } catch (const std::exception&) {
            }
        });
    }
};

AnalyticsClient::AnalyticsClient() : AnalyticsClient(Options{}) {}

AnalyticsClient::AnalyticsClient(Options options) : core_(std::make_shared<Core>(std::move(options))) {}

AnalyticsClient::~AnalyticsClient() {
    core_->queue.close();
    core_->sends.close();
}

void AnalyticsClient::start(std::optional<Analytics::Endpoint> endpoint, std::string source, std::string version,
                            std::string build, std::optional<KeyboardSettings> settings) {
    Analytics::Properties common{
        {"source", Analytics::Value::text(std::move(source))},
        {"app_version", Analytics::Value::text(std::move(version))},
        {"app_build", Analytics::Value::text(std::move(build))},
        {"$lib", Analytics::Value::text("velmoran-ios")},
        {"$device_model", Analytics::Value::text(model())},
    };
    const auto languages = Words::preferredLanguages();
    if (!languages.empty()) common.insert_or_assign("locale", Analytics::Value::text(languages.front()));
    core_->queue.sync([&] {
        core_->endpoint = std::move(endpoint);
        core_->settings = std::move(settings);
        core_->common = std::move(common);
    });
}

void AnalyticsClient::capture(std::string_view name, Analytics::Properties properties) {
    const auto at = platform::Date::now();
    core_->queue.async([core = core_.get(), name = std::string(name), properties = std::move(properties), at]() mutable {
        core->handle(std::move(name), std::move(properties), at);
    });
}

void AnalyticsClient::flush() {
    core_->queue.async([core = core_.get()] {
        if (core->endpoint) core->post(*core->endpoint);
    });
}

void AnalyticsClient::setSend(Send send) {
    std::lock_guard lock(core_->sendMutex);
    core_->send = std::move(send);
}

std::size_t AnalyticsClient::waiting() const {
    std::size_t count = 0;
    core_->queue.sync([&] { count = core_->waiting.size(); });
    return count;
}

std::size_t AnalyticsClient::sending() const { return core_->sends.running(); }

Analytics::Value AnalyticsClient::shortened(const Analytics::Value& value) {
    const std::string* text = value.text();
    if (!text) return value;
    const std::string valid = platform::isValidUtf8(*text) ? *text : platform::repairUtf8(*text);
    return Analytics::Value::text(std::string(platform::prefixCharacters(valid, textLimit)));
}

std::string AnalyticsClient::stamp(platform::Date date) { return platform::iso8601::format(date, true); }

std::string AnalyticsClient::model() {
    utsname names{};
    if (::uname(&names) != 0) return "";
    const std::string_view machine(names.machine, ::strnlen(names.machine, std::min<std::size_t>(sizeof names.machine, 256)));
    return platform::repairUtf8(machine);
}

namespace Analytics {

std::optional<Endpoint> endpoint(const std::map<std::string, std::string>& info) {
    auto key = info.find("VLPostHogKey");
    auto host = info.find("VLPostHogHost");
    if (key == info.end() || !key->second.starts_with(projectKeyPrefix)) return std::nullopt;
    if (host == info.end() || !isWebURL(host->second)) return std::nullopt;
    return Endpoint{key->second, host->second};
}

AnalyticsClient& client() {
    static AnalyticsClient shared;
    return shared;
}

void start(std::string_view source, const platform::Bundle& bundle, const KeyboardSettings& settings) {
    const auto info = bundle.info();
    const auto text = [&info](const char* key) {
        auto it = info.find(key);
        return it == info.end() ? std::string() : it->second;
    };
    client().start(endpoint(info), std::string(source), text("CFBundleShortVersionString"), text("CFBundleVersion"),
                   settings);
}

void capture(std::string_view name, Properties properties) { client().capture(name, std::move(properties)); }

void flush() { client().flush(); }

}  // namespace Analytics

}  // namespace velmoran

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Network/ContinuousClock.hpp"
#include "Platform/Network/Http.hpp"
#include "tests/support/ConnectProxy.hpp"
#include "tests/support/TlsServer.hpp"

namespace velmoran::platform {
namespace {

using namespace std::chrono_literals;

std::string fetch(Http::Session& session, const Http::Request& request, Http::Response* head = nullptr) {
    std::string body;
    Http::Handlers handlers;
    handlers.data = [&](std::string_view chunk) {
        body.append(chunk);
        return true;
    };
    const auto response = session.send(request, handlers);
    if (head) *head = response;
    return body;
}

TEST(HttpSession, SendsItsHeadersMethodAndBodyAndHandsBackTheHead) {
    testing::LocalServer server;
    std::mutex mutex;
    httplib::Request seen;
    server.routes().Post("/echo", [&](const httplib::Request& req, httplib::Response& res) {
        {
            std::lock_guard lock(mutex);
            seen = req;
        }
        res.status = 201;
        res.set_header("X-Twice", "a");
        res.set_content(req.body, "Application/JSON; charset=utf-8");
    });
    server.start();
    Http::Configuration settings;
    settings.headers = {{"User-Agent", "Test Agent"}, {"Accept", "application/json"}};
    Http::Session session(settings);
    Http::Request request;
    request.url = "http://127.0.0.1:" + std::to_string(server.port()) + "/echo";
    request.method = "POST";
    request.headers = {{"Accept", "text/plain"}, {"Content-Type", "application/json"}};
    request.body = std::string(5000, 'q');
    Http::Response head;
    EXPECT_EQ(fetch(session, request, &head), request.body);
    EXPECT_EQ(head.status, 201);
    EXPECT_EQ(head.mimeType, "application/json");
    EXPECT_EQ(head.expectedLength, 5000);
    ASSERT_NE(head.header("x-twice"), nullptr);
    std::lock_guard lock(mutex);
    EXPECT_EQ(seen.get_header_value("User-Agent"), "Test Agent");
    EXPECT_EQ(seen.get_header_value("Accept"), "text/plain");
    EXPECT_FALSE(seen.has_header("Expect"));
    EXPECT_FALSE(seen.has_header("Cookie"));
}

TEST(HttpSession, AtMostSixRequestsToOneHostAtOnce) {
    testing::LocalServer server;
    std::atomic<int> inside{0};
    std::atomic<int> most{0};
    server.routes().Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
        const int now = ++inside;
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        std::this_thread::sleep_for(150ms);
        --inside;
        res.set_content("ok", "text/plain");
    });
    server.start();
    Http::Session session;
    Http::Request request;
    request.url = "http://127.0.0.1:" + std::to_string(server.port()) + "/slow";
    std::vector<std::thread> callers;
    std::atomic<int> answered{0};
    for (int i = 0; i < 9; ++i) {
        callers.emplace_back([&] {
            if (fetch(session, request) == "ok") ++answered;
        });
    }
    for (auto& caller : callers) caller.join();
    EXPECT_EQ(answered.load(), 9);
    EXPECT_LE(most.load(), 6);
    EXPECT_GE(most.load(), 2);
}

TEST(HttpSession, AStopTokenEndsATransferAtOnce) {
    testing::LocalServer server;
    std::atomic<bool> done{false};
    server.routes().Get("/hang", [&](const httplib::Request&, httplib::Response& res) {
        for (int i = 0; i < 500 && !done; ++i) std::this_thread::sleep_for(10ms);
        res.set_content("late", "text/plain");
    });
    server.start();
    Http::Session session;
    Http::Request request;
    request.url = "http://127.0.0.1:" + std::to_string(server.port()) + "/hang";
    std::stop_source stop;
    std::thread stopper([&] {
        while (server.served() == 0) std::this_thread::sleep_for(1ms);
        stop.request_stop();
    });
    const auto started = std::chrono::steady_clock::now();
    try {
        session.send(request, {}, stop.get_token());
        ADD_FAILURE() << "no error";
    } catch (const Http::Error& error) {
        EXPECT_EQ(error.code, Http::ErrorCode::cancelled);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
    done = true;
    stopper.join();
}

TEST(HttpSession, BehindAProxyTheServersOwnHeadComesThrough) {
    const testing::TlsCertificates certificates;
    testing::LocalServer server(&certificates);
    server.routes().Get("/who", [](const httplib::Request&, httplib::Response& res) {
        res.status = 401;
        res.set_header("WWW-Authenticate", "Bearer error=\"invalid_token\"");
        res.set_content("{\"error\":\"expired\"}", "application/json");
    });
    server.routes().Get("/events", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("data: one\n\n", "text/event-stream");
    });
    server.start();
    testing::ConnectProxy proxy([&](const std::string& target) -> std::optional<int> {
        if (target == "api.test:443") return server.port();
        return std::nullopt;
    });
    Http::Configuration settings;
    settings.extraAuthorities = certificates.authorityFile().string();
    settings.proxy = proxy.address();
    Http::Session session(settings);

    struct Case {
        std::string path;
        int status;
        std::string mimeType;
        std::string header;
        std::string body;
    };
    for (const auto& c : std::vector<Case>{
             {"/who", 401, "application/json", "www-authenticate", "{\"error\":\"expired\"}"},
             {"/events", 200, "text/event-stream", "content-type", "data: one\n\n"},
         }) {
        Http::Request request;
        request.url = "https://api.test" + c.path;
        int heads = 0;
        std::string body;
        Http::Handlers handlers;
        handlers.response = [&](const Http::Response& head) {
            ++heads;
            EXPECT_EQ(head.status, c.status) << c.path;
            return true;
        };
        handlers.data = [&](std::string_view chunk) {
            body.append(chunk);
            return true;
        };
        const auto head = session.send(request, handlers);
        EXPECT_EQ(heads, 1) << c.path;
        EXPECT_EQ(head.status, c.status) << c.path;
        EXPECT_EQ(head.mimeType, c.mimeType) << c.path;
        EXPECT_NE(head.header(c.header), nullptr) << c.path;
        EXPECT_EQ(head.header("proxy-agent"), nullptr) << c.path;
        EXPECT_EQ(body, c.body) << c.path;
    }
    EXPECT_FALSE(proxy.targets().empty());

    // A proxy that will not tunnel: the server was never reached, and no
    // head of the proxy's reaches the caller.
    Http::Request elsewhere;
    elsewhere.url = "https://gw.test/who";
    bool answered = false;
    Http::Handlers handlers;
    handlers.response = [&](const Http::Response&) {
        answered = true;
        return true;
    };
    handlers.data = [&](std::string_view) {
        answered = true;
        return true;
    };
    try {
        session.send(elsewhere, handlers);
        ADD_FAILURE() << "no error";
    } catch (const Http::Error& error) {
        EXPECT_EQ(error.code, Http::ErrorCode::cannotConnectToHost);
    }
    EXPECT_FALSE(answered);
    EXPECT_EQ(proxy.targets().back(), "gw.test:443");
}

TEST(ContinuousClock, SleepsTimersAndCancellation) {
    ContinuousClock clock;
    const auto start = clock.now();
    EXPECT_TRUE(clock.sleep(20ms));
    EXPECT_GE(clock.now() - start, 20ms);

    std::stop_source stop;
    stop.request_stop();
    EXPECT_FALSE(clock.sleep(10s, stop.get_token()));

    std::atomic<int> fired{0};
    auto kept = clock.schedule(Clock::later(clock.now(), 30ms), [&] { ++fired; });
    auto cancelled = clock.schedule(Clock::later(clock.now(), 30ms), [&] { fired += 10; });
    cancelled->cancel();
    const auto until = std::chrono::steady_clock::now() + 3s;
    while (fired.load() == 0 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
    std::this_thread::sleep_for(60ms);
    EXPECT_EQ(fired.load(), 1);
}

}  // namespace
}  // namespace velmoran::platform

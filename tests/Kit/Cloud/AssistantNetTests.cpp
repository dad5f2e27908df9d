/*
 * Tests AssistantNet against a local TLS server that answers for "api.test" on a loopback port
 * trusted through the test authority. The fixture registers every route in SetUp before starting
 * the server, and each test builds its own AssistantNet with netTo or a custom configuration.
 * Requests run through once, which returns a whole answer, or stream, which hands body lines to a
 * callback. The tests cover host and scheme checks, unfollowed redirects, body and line caps,
 * header defaults, timeouts, and how transport failures and cancellation surface. failureOf turns
 * a thrown AssistantFailure into a value so it can be compared.
 */
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Runtime/Cancelled.hpp"
#include "VelmoranKit/Cloud/AssistantFailure.hpp"
#include "VelmoranKit/Cloud/AssistantNet.hpp"
#include "tests/support/RawServer.hpp"
#include "tests/support/TlsServer.hpp"

namespace velmoran {
namespace {

using testing::LocalServer;
using testing::TlsCertificates;
namespace Http = platform::Http;

// Built once on first use and shared, so every server and every net trusts the same authority
// file.
const TlsCertificates& certificates() {
    static const TlsCertificates shared;
    return shared;
}

// The provider "api.test", reached at a local port under its own name.
AssistantNet netTo(int port) {
    // The callback adjusts the HTTP configuration: the extra authority makes the local certificate
    // trusted, and the loopback entry sends "api.test" to this port.
    return AssistantNet([port](Http::Configuration& settings) {
        settings.extraAuthorities = certificates().authorityFile();
        settings.loopbackPorts["api.test"] = port;
    });
}

Http::Request get(std::string url) {
    Http::Request request;
    request.url = std::move(url);
    return request;
}

// Other exception types pass through. If nothing is thrown, the test is marked failed and a
// placeholder failed("none") is returned, so the caller's comparison fails as well.
AssistantFailure failureOf(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const AssistantFailure& failure) {
        return failure;
    }
    ADD_FAILURE() << "no AssistantFailure";
    return AssistantFailure::failed("none");
}

class AssistantNetTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& routes = server.routes();
        routes.Get("/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("fine", "text/plain"); });
        routes.Get("/moved", [](const httplib::Request&, httplib::Response& res) {
            res.status = 302;
            res.set_header("Location", "https://api.test/target");
            res.set_content("over there", "text/plain");
        });
        // Counts hits so the redirect test can prove /target was never requested.
        routes.Get("/target", [this](const httplib::Request&, httplib::Response& res) {
            ++targetHits;
            res.set_content("target", "text/plain");
        });
        // Returns N bytes of 'b', for probing the 65,536-byte cap on either side.
        routes.Get("/bytes/(\\d+)", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(std::string(std::stoul(req.matches[1]), 'b'), "application/json");
        });
        routes.Get("/broken", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            // 100,000 bytes, well past the 65,536 bytes an error body is cut to.
            res.set_content(std::string(100'000, 'e'), "text/plain");
        });
        routes.Get("/headers", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("User-Agent") + "|" + req.get_header_value("Accept-Language"),
                            "text/plain");
        });
        routes.Get("/events", [](const httplib::Request&, httplib::Response& res) {
            // The parts mix "\r\n" and "\n" endings, split "data: two" across two writes and leave
            // the last line unterminated, so the reader must join and strip lines itself.
            res.set_chunked_content_provider("text/event-stream", [](std::size_t, httplib::DataSink& sink) {
                for (const char* part : {"data: one\r\n", "\r\n", "data: t", "wo\n", "event: x\n", "data: last"})
                    sink.write(part, std::strlen(part));
                sink.done();
                return true;
            });
        });
        // Lines of 999 bytes and a break: `count` of them.
        routes.Get("/lines/(\\d+)", [](const httplib::Request& req, httplib::Response& res) {
            const auto count = std::stoul(req.matches[1]);
            std::string body;
            // Each line is 1,000 bytes on the wire with its newline; for example, 1001 lines make
            // 1,001,000 bytes.
            for (std::size_t i = 0; i < count; ++i) body += std::string(999, 'x') + "\n";
            res.set_content(body, "text/event-stream");
        });
        // One byte now and then, for a few seconds at most.
        routes.Get("/trickle", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/event-stream", [](std::size_t, httplib::DataSink& sink) {
                // At most 10 bytes, 300 ms apart, stopping early once the reader has gone.
                for (int i = 0; i < 10 && sink.is_writable() && sink.write("x", 1); ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                sink.done();
                return true;
            });
        });
        // Lines that never stop while the reader stays.
        routes.Get("/endless", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/event-stream", [](std::size_t, httplib::DataSink& sink) {
                const std::string line = "data: more\n";
                for (int i = 0; i < 250 && sink.is_writable() && sink.write(line.data(), line.size()); ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                sink.done();
                return true;
            });
        });
        server.start();
    }

    // Constructed before SetUp runs, which only adds routes and starts it.
    LocalServer server{&certificates()};
    std::atomic<int> targetHits{0};
    std::string base() const { return "https://api.test"; }
};

TEST_F(AssistantNetTest, SendsOnlyToItsHostOverHTTPS) {
    const auto net = netTo(server.port());
    // An http scheme, another host, userinfo, a non-default port and an unparseable string must
    // each be refused by both once and stream.
    for (const std::string url : {"http://api.test/ok", "https://other.test/ok", "https://user@api.test/ok",
                                  "https://api.test:8443/ok", "not a url"}) {
        EXPECT_EQ(failureOf([&] { net.once(get(url), "api.test"); }), AssistantFailure::failed("not its host")) << url;
        EXPECT_EQ(failureOf([&] { net.stream(get(url), "api.test", [](std::string_view) { return false; }); }),
                  AssistantFailure::failed("not its host"))
            << url;
    }
    // Nothing reached the server, so the refusal comes before any connection.
    EXPECT_EQ(server.served(), 0);

    // The explicit default port and a differently cased host still count as the same host.
    for (const std::string url : {"https://api.test:443/ok", "https://API.Test/ok"}) {
        const auto answer = net.once(get(url), "api.test");
        EXPECT_EQ(answer.status, 200) << url;
        EXPECT_EQ(answer.body, "fine");
    }
}

TEST_F(AssistantNetTest, RedirectsComeBackUnfollowed) {
    const auto net = netTo(server.port());
    // The 302 comes back as the answer, its body included, instead of being followed.
    const auto answer = net.once(get(base() + "/moved"), "api.test");
    EXPECT_EQ(answer.status, 302);
    EXPECT_EQ(answer.body, "over there");
    const auto streamed = net.stream(get(base() + "/moved"), "api.test", [](std::string_view) { return false; });
    EXPECT_EQ(streamed.status, 302);
    EXPECT_EQ(streamed.body, "over there");
    EXPECT_EQ(targetHits.load(), 0);
}

TEST_F(AssistantNetTest, OnceKeepsBodiesUpToTheCap) {
    const auto net = netTo(server.port());
    const auto fits = net.once(get(base() + "/bytes/65536"), "api.test");
    EXPECT_EQ(fits.status, 200);
    EXPECT_EQ(fits.body.size(), 65'536u);
    const auto over = net.once(get(base() + "/bytes/65537"), "api.test");
    EXPECT_EQ(over.status, 200);
    // One byte over the cap keeps the status but drops the whole body rather than truncating it.
    EXPECT_TRUE(over.body.empty());
}

TEST_F(AssistantNetTest, StreamHandsLinesAsTheyCome) {
    const auto net = netTo(server.port());
    std::vector<std::string> lines;
    // Returning false keeps reading; lines come without their terminators, empty lines included,
    // and a 200 stream leaves the body empty.
    const auto answer = net.stream(get(base() + "/events"), "api.test", [&](std::string_view line) {
        lines.emplace_back(line);
        return false;
    });
    EXPECT_EQ(answer.status, 200);
    EXPECT_TRUE(answer.body.empty());
    EXPECT_EQ(lines, (std::vector<std::string>{"data: one", "", "data: two", "event: x", "data: last"}));

    lines.clear();
    const auto stopped = net.stream(get(base() + "/events"), "api.test", [&](std::string_view line) {
        lines.emplace_back(line);
        // Returning true stops at once: "data: one", "" and "data: two" are the three lines handed
        // before the stop.
        return line == "data: two";
    });
    EXPECT_EQ(stopped.status, 200);
    EXPECT_EQ(lines.size(), 3u);
}

TEST_F(AssistantNetTest, StreamStopsAtTheLinesCap) {
    const auto net = netTo(server.port());
    // 1001 lines of 999 bytes: 999,999 bytes is the whole allowance.
    std::size_t handed = 0;
    const auto fits = net.stream(get(base() + "/lines/1001"), "api.test", [&](std::string_view line) {
        handed += line.size();
        return false;
    });
    EXPECT_EQ(fits.status, 200);
    // The callback sees 1001 × 999 = 999,999 bytes of line content, the most allowed.
    EXPECT_EQ(handed, 999'999u);

    handed = 0;
    // With 1002 lines the stream throws failed("too long") without handing the 1002nd line, so the
    // total stays at 999,999.
    EXPECT_EQ(failureOf([&] {
                  net.stream(get(base() + "/lines/1002"), "api.test", [&](std::string_view line) {
                      handed += line.size();
                      return false;
                  });
              }),
              AssistantFailure::failed("too long"));
    EXPECT_EQ(handed, 999'999u);
}

TEST_F(AssistantNetTest, ErrorBodiesAreCut) {
    const auto net = netTo(server.port());
    bool called = false;
    const auto answer = net.stream(get(base() + "/broken"), "api.test", [&](std::string_view) {
        called = true;
        return false;
    });
    EXPECT_EQ(answer.status, 500);
    // For a 500 status the callback is never called, and the 100,000-byte body comes back cut to
    // its first 65,536 bytes.
    EXPECT_EQ(answer.body, std::string(65'536, 'e'));
    EXPECT_FALSE(called);
}

TEST_F(AssistantNetTest, DefaultHeadersGiveWayToTheRequests) {
    const auto net = netTo(server.port());
    // Without request headers the net sends "Velmoran (iOS)" and "en"; headers set on the request
    // replace those defaults.
    EXPECT_EQ(net.once(get(base() + "/headers"), "api.test").body, "Velmoran (iOS)|en");
    auto own = get(base() + "/headers");
    own.headers = {{"User-Agent", "Mine"}, {"Accept-Language", "ko"}};
    EXPECT_EQ(net.once(own, "api.test").body, "Mine|ko");
}

TEST_F(AssistantNetTest, SlowProvidersRunOutOfTime) {
    // A provider that goes quiet longer than the request allows.
    auto trickle = get(base() + "/trickle");
    // The 100 ms timeout is shorter than the 300 ms gaps between bytes, so the read times out and
    // surfaces as offline.
    trickle.timeout = std::chrono::milliseconds(100);
    const auto net = netTo(server.port());
    EXPECT_EQ(failureOf([&] { net.stream(trickle, "api.test", [](std::string_view) { return false; }); }),
              AssistantFailure::offline());

    // One that never ends runs into the whole transfer's limit, however busy it is.
    const AssistantNet hurried([port = server.port()](Http::Configuration& settings) {
        settings.extraAuthorities = certificates().authorityFile();
        settings.loopbackPorts["api.test"] = port;
        // Three of the provider's five seconds: a handshake under the sanitizers
        // on a busy machine may take one, and lines must still come first.
        settings.resourceTimeout = std::chrono::seconds(3);
    });
    int lines = 0;
    EXPECT_EQ(failureOf([&] {
                  hurried.stream(get(base() + "/endless"), "api.test", [&](std::string_view) {
                      ++lines;
                      return false;
                  });
              }),
              AssistantFailure::offline());
    // Lines came, and the limit cut the stream well before the provider's own end of 250.
    EXPECT_GT(lines, 0);
    // Bounds on both sides prove the stream was live and that the 3-second limit, not the
    // provider's end, stopped it.
    EXPECT_LT(lines, 250);
}

TEST_F(AssistantNetTest, AConnectionDroppedMidStreamIsOffline) {
    // A head that promises more than comes, then the connection goes.
    testing::RawServer dropping(
        [](testing::RawConnection& connection) {
            connection.readRequest();
            // Content-Length promises 5000 bytes but only 20 follow, the last line unterminated.
            connection.send("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nContent-Length: 5000\r\n\r\n"
                            "data: one\ndata: tw");
        },
        &certificates());
    std::vector<std::string> lines;
    EXPECT_EQ(failureOf([&] {
                  netTo(dropping.port()).stream(get(base() + "/events"), "api.test", [&](std::string_view line) {
                      lines.emplace_back(line);
                      return false;
                  });
              }),
              AssistantFailure::offline());
    // The complete "data: one" is handed on, while the partial "data: tw" never is.
    EXPECT_EQ(lines, std::vector<std::string>{"data: one"}) << "what came before the drop was handed on";
}

TEST_F(AssistantNetTest, TransportFailuresAreOfflineOrCancelled) {
    // Nothing listens on port 1.
    EXPECT_EQ(failureOf([&] { netTo(1).once(get(base() + "/ok"), "api.test"); }), AssistantFailure::offline());

    // A certificate outside the trusted authority makes the handshake fail, which also maps to
    // offline.
    const auto stranger = TlsCertificates::stranger();
    LocalServer untrusted(stranger.get());
    untrusted.routes().Get("/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("x", "text/plain"); });
    untrusted.start();
    EXPECT_EQ(failureOf([&] { netTo(untrusted.port()).once(get(base() + "/ok"), "api.test"); }),
              AssistantFailure::offline());

    std::stop_source stop;
    // A token already stopped makes once and stream throw Cancelled, not an AssistantFailure.
    stop.request_stop();
    EXPECT_THROW(netTo(server.port()).once(get(base() + "/ok"), "api.test", stop.get_token()), platform::Cancelled);
    EXPECT_THROW(netTo(server.port()).stream(get(base() + "/events"), "api.test",
                                              [](std::string_view) { return false; }, stop.get_token()),
                 platform::Cancelled);
}

}  // namespace
}  // namespace velmoran

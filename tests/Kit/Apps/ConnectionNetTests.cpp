#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "Platform/Runtime/Cancelled.hpp"
#include "Platform/Runtime/Clock.hpp"
#include "VelmoranKit/Apps/ConnectionNet.hpp"
#include "tests/support/RawServer.hpp"
#include "tests/support/TlsServer.hpp"

namespace velmoran {
namespace {

using namespace std::chrono_literals;
using testing::LocalServer;
using testing::RawConnection;
using testing::RawServer;
using testing::TlsCertificates;
namespace Http = platform::Http;

const TlsCertificates& certificates() {
    static const TlsCertificates shared;
    return shared;
}

// A layer that reaches "api.test" at the given local port and trusts the
// test authority.
ConnectionNet netTo(int port) {
    return ConnectionNet([port](Http::Configuration& settings) {
        settings.extraAuthorities = certificates().authorityFile();
        settings.loopbackPorts["api.test"] = port;
    });
}

Http::Request get(std::string url) {
    Http::Request request;
    request.url = std::move(url);
    return request;
}

const std::set<std::string> apiHost{"api.test"};

NetError::Case failureOf(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const NetError& error) {
        return error.value;
    }
    ADD_FAILURE() << "no NetError";
    return NetError::broken;
}

class ConnectionNetOnce : public ::testing::Test {
protected:
    void SetUp() override {
        server.routes().Get("/ok", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Retry-After", "7");
            res.set_header("X-Mixed-Case", "kept");
            res.set_content("fine", "application/json");
        });
        server.routes().Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("nope", "text/plain");
        });
        server.routes().Get("/broken", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("oops", "text/plain");
        });
        server.routes().Get("/moved", [](const httplib::Request&, httplib::Response& res) {
            res.status = 301;
            res.set_header("Location", "https://api.test/target");
            res.set_content("a body that says where", "text/plain");
        });
        server.routes().Get("/target", [this](const httplib::Request&, httplib::Response& res) {
            ++targetHits;
            res.set_content("target", "text/plain");
        });
        server.routes().Get("/large", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(2'000'000, 'x'), "application/octet-stream");
        });
        server.routes().Get("/growing", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/json", [](size_t offset, httplib::DataSink& sink) {
                if (offset >= 3'000'000) {
                    sink.done();
                    return true;
                }
                const std::string chunk(100'000, 'y');
                return sink.write(chunk.data(), chunk.size());
            });
        });
        const auto events = [this](const char* type, bool holdOpen) {
            return [this, type, holdOpen](const httplib::Request&, httplib::Response& res) {
                res.set_chunked_content_provider(type, [this, holdOpen](size_t offset, httplib::DataSink& sink) {
                    if (offset == 0) {
                        const std::string first = "data: 1\n\n";
                        return sink.write(first.data(), first.size());
                    }
                    if (offset == 9) {
                        const std::string second = "data: 2\n\n";
                        return sink.write(second.data(), second.size());
                    }
                    if (holdOpen) {
                        // An event stream that stays open until the test ends.
                        for (int i = 0; i < 500 && !finished; ++i) std::this_thread::sleep_for(10ms);
                        return false;
                    }
                    const std::string third = "data: 3\n\n";
                    sink.write(third.data(), third.size());
                    sink.done();
                    return true;
                });
            };
        };
        server.routes().Get("/events", events("text/event-stream", true));
        server.routes().Get("/events-as-json", events("application/json", false));
        server.routes().Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            for (int i = 0; i < 3000 && !finished; ++i) std::this_thread::sleep_for(10ms);
            res.set_content("late", "text/plain");
        });
        server.start();
    }
    void TearDown() override { finished = true; }

    LocalServer server{&certificates()};
    std::atomic<int> targetHits{0};
    std::atomic<bool> finished{false};
};

TEST_F(ConnectionNetOnce, RefusesEveryAddressButHttpsToAListedHostOnTheStandardPort) {
    const auto net = netTo(server.port());
    for (const char* url : {"http://api.test/ok", "HTTPS://api.test/ok", "https://other.test/ok",
                            "https://user@api.test/ok", "https://user:secret@api.test/ok", "https://api.test:8443/ok",
                            "not a url"}) {
        SCOPED_TRACE(url);
        EXPECT_EQ(failureOf([&] { net.once(get(url), apiHost, Patience(5s), ConnectionNet::cap); }),
                  NetError::notAllowed);
    }
    EXPECT_EQ(server.served(), 0);
    for (const char* url : {"https://API.Test/ok", "https://api.test:443/ok"}) {
        SCOPED_TRACE(url);
        EXPECT_EQ(net.once(get(url), apiHost, Patience(5s), ConnectionNet::cap).status, 200);
    }
}

TEST_F(ConnectionNetOnce, ReturnsEveryStatusAsAnAnswerWithLowerCasedHeaders) {
    const auto net = netTo(server.port());
    const auto ok = net.once(get("https://api.test/ok"), apiHost, Patience(5s), ConnectionNet::cap);
    EXPECT_EQ(ok.body, "fine");
    ASSERT_NE(ok.header("retry-after"), nullptr);
    EXPECT_EQ(*ok.header("retry-after"), "7");
    ASSERT_NE(ok.header("x-mixed-case"), nullptr);
    EXPECT_EQ(ok.header("X-Mixed-Case"), nullptr);

    const auto missing = net.once(get("https://api.test/missing"), apiHost, Patience(5s), ConnectionNet::cap);
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.body, "nope");
    const auto broken = net.once(get("https://api.test/broken"), apiHost, Patience(5s), ConnectionNet::cap);
    EXPECT_EQ(broken.status, 500);
    EXPECT_EQ(broken.body, "oops");
}

TEST_F(ConnectionNetOnce, NeverFollowsARedirection) {
    const auto net = netTo(server.port());
    EXPECT_EQ(failureOf([&] { net.once(get("https://api.test/moved"), apiHost, Patience(5s), ConnectionNet::cap); }),
              NetError::redirected);
    EXPECT_EQ(targetHits.load(), 0);
}

TEST_F(ConnectionNetOnce, RefusesBodiesOverTheCapWhetherAnnouncedOrNot) {
    const auto net = netTo(server.port());
    EXPECT_EQ(failureOf([&] { net.once(get("https://api.test/large"), apiHost, Patience(5s), 1'500'000); }),
              NetError::tooBig);
    EXPECT_EQ(failureOf([&] { net.once(get("https://api.test/growing"), apiHost, Patience(5s), 1'500'000); }),
              NetError::tooBig);
    EXPECT_EQ(net.once(get("https://api.test/ok"), apiHost, Patience(5s), 4).body, "fine");
}

TEST_F(ConnectionNetOnce, AnEventStreamEndsAsSoonAsTheCallerHasEnough) {
    const auto net = netTo(server.port());
    int asked = 0;
    const auto enough = [&](std::string_view body) {
        ++asked;
        return body.find("data: 2") != std::string_view::npos;
    };
    const auto started = std::chrono::steady_clock::now();
    const auto answer = net.once(get("https://api.test/events"), apiHost, Patience(10s), ConnectionNet::cap, enough);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, "data: 1\n\ndata: 2\n\n");

    asked = 0;
    const auto json = net.once(get("https://api.test/events-as-json"), apiHost, Patience(10s), ConnectionNet::cap,
                               enough);
    EXPECT_EQ(json.body, "data: 1\n\ndata: 2\n\ndata: 3\n\n");
    EXPECT_EQ(asked, 0);
}

TEST_F(ConnectionNetOnce, TooLittlePatienceSendsNothing) {
    const auto net = netTo(server.port());
    auto clock = std::make_shared<platform::ManualClock>();
    const Patience patience(50ms, clock);
    EXPECT_EQ(failureOf([&] { net.once(get("https://api.test/ok"), apiHost, patience, ConnectionNet::cap); }),
              NetError::timedOut);
    EXPECT_EQ(server.served(), 0);
}

TEST(ConnectionNetTimeout, EachRequestTakesWhatIsLeftBetweenAFifthOfASecondAndEightSeconds) {
    const struct {
        Patience::Duration left;
        std::chrono::milliseconds timeout;
    } cases[] = {{30s, 8s}, {100ms, 200ms}, {3s, 3s}, {8s, 8s}, {200ms, 200ms}};
    for (const auto& c : cases) {
        EXPECT_EQ(ConnectionNet::requestTimeout(c.left), c.timeout) << c.left.count();
    }
}

TEST_F(ConnectionNetOnce, CancellingTheCallerEndsTheRequestPromptly) {
    const auto net = netTo(server.port());
    std::stop_source stop;
    std::thread canceller([&] {
        while (server.served() == 0) std::this_thread::sleep_for(1ms);
        std::this_thread::sleep_for(50ms);
        stop.request_stop();
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_THROW(net.once(get("https://api.test/slow"), apiHost, Patience(60s), ConnectionNet::cap, {},
                          stop.get_token()),
                 platform::Cancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 15s);
    canceller.join();
}

TEST_F(ConnectionNetOnce, ThePatiencePassingMidRequestTimesItOut) {
    const auto net = netTo(server.port());
    auto clock = std::make_shared<platform::ManualClock>();
    const Patience patience(5s, clock);
    std::thread deadline([&] {
        while (server.served() == 0) std::this_thread::sleep_for(1ms);
        std::this_thread::sleep_for(50ms);
        clock->advance(6s);
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(failureOf([&] { net.once(get("https://api.test/slow"), apiHost, patience, ConnectionNet::cap); }),
              NetError::timedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 15s);
    deadline.join();
}

// --- servers that misbehave -------------------------------------------------------------------

struct Misbehaviour {
    const char* name;
    std::function<void(RawConnection&)> script;
    std::chrono::milliseconds patience;
    std::optional<NetError::Case> failure;  // none: an answer
    std::string body;
};

TEST(ConnectionNetMisbehaviour, EveryBadServerGivesItsFailureWithinThePatience) {
    const Misbehaviour cases[] = {
        {"no headers ever",
         [](RawConnection& c) {
             c.readRequest();
             c.pause(30s);
         },
         500ms, NetError::timedOut, ""},
        {"a byte every 100 ms",
         [](RawConnection& c) {
             c.readRequest();
             c.send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n");
             for (int i = 0; i < 100 && c.pause(100ms); ++i) c.send("x");
         },
         400ms, NetError::timedOut, ""},
        {"fewer bytes than announced, then gone",
         [](RawConnection& c) {
             c.readRequest();
             c.send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789");
         },
         5s, NetError::lost, ""},
        {"more bytes than announced",
         [](RawConnection& c) {
             c.readRequest();
             c.send("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\n0123456789");
         },
         5s, std::nullopt, "01234"},
        {"an unannounced body past the cap",
         [](RawConnection& c) {
             c.readRequest();
             c.send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
             const std::string block(64 * 1024, 'z');
             for (int i = 0; i < 40 && c.send(block); ++i) {
             }
         },
         5s, NetError::tooBig, ""},
        {"not HTTP at all",
         [](RawConnection& c) {
             c.readRequest();
             c.send("SSH-2.0-OpenSSH\r\n\r\n");
         },
         5s, NetError::broken, ""},
        {"gone before answering",
         [](RawConnection& c) { c.readRequest(); },
         5s, NetError::lost, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawServer server(c.script, &certificates());
        const auto net = netTo(server.port());
        const auto started = std::chrono::steady_clock::now();
        try {
            const auto answer = net.once(get("https://api.test/x"), apiHost, Patience(c.patience), 1'000'000);
            EXPECT_FALSE(c.failure) << "answered " << answer.status;
            EXPECT_EQ(answer.body, c.body);
        } catch (const NetError& error) {
            EXPECT_EQ(c.failure, std::optional(error.value)) << error.what();
        }
        EXPECT_LT(std::chrono::steady_clock::now() - started, c.patience + 10s);
    }
}

TEST(ConnectionNetMisbehaviour, AnUntrustedCertificateIsBrokenAndHearsNothing) {
    const auto stranger = TlsCertificates::stranger();
    std::atomic<int> requests{0};
    RawServer server(
        [&](RawConnection& c) {
            if (!c.readRequest().empty()) ++requests;
        },
        stranger.get());
    const auto net = netTo(server.port());
    EXPECT_EQ(failureOf([&] { net.once(get("https://api.test/x"), apiHost, Patience(5s), 1000); }),
              NetError::broken);
    EXPECT_EQ(requests.load(), 0);
}

TEST(ConnectionNetMisbehaviour, NobodyListeningIsOffline) {
    const auto net = netTo(testing::closedPort());
    EXPECT_EQ(failureOf([&] { net.once(get("https://api.test/x"), apiHost, Patience(5s), 1000); }),
              NetError::offline);
}

// --- read -----------------------------------------------------------------------------------------

class ConnectionNetRead : public ::testing::Test {
protected:
    void SetUp() override {
        ConnectionNet::setJitter([] { return 0.01; });
    }
    void TearDown() override { ConnectionNet::setJitter({}); }
};

TEST_F(ConnectionNetRead, ABusyServiceIsAskedAtMostThreeTimes) {
    const struct {
        const char* name;
        int status;
        const char* retryAfter;  // nullptr: no header
        int requests;
        bool timedOut;
    } cases[] = {
        {"503 without retry-after", 503, nullptr, 3, false},
        // A wait that does not fit is not slept: the busy answer itself comes back.
        {"429 with retry-after 10 and 6 s of patience", 429, "10", 1, false},
        {"retry-after as an HTTP date", 429, "Wed, 21 Oct 2026 07:28:00 GMT", 3, false},
        {"retry-after of garbage", 429, "soon", 3, false},
        {"retry-after -5", 503, "-5", 3, false},
        {"retry-after 1e308", 503, "1e308", 1, false},
        {"retry-after 1e400", 503, "1e400", 1, false},
        {"retry-after inf", 503, "inf", 1, false},
        {"501 is not busy", 501, nullptr, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The least factor a real retry can draw: even then 10 s does not fit in 6.
        if (c.retryAfter && std::string_view(c.retryAfter) == "10") ConnectionNet::setJitter([] { return 0.8; });
        LocalServer server(&certificates());
        server.routes().Get("/x", [&](const httplib::Request&, httplib::Response& res) {
            res.status = c.status;
            if (c.retryAfter) res.set_header("Retry-After", c.retryAfter);
            res.set_content("busy", "text/plain");
        });
        server.start();
        const auto net = netTo(server.port());
        try {
            // Only the retry-after case is about the patience; the rest get room for slow machines.
            const bool tight = c.retryAfter && std::string_view(c.retryAfter) == "10";
            const auto answer = net.read(get("https://api.test/x"), apiHost, Patience(tight ? 6s : 60s), 1000);
            EXPECT_FALSE(c.timedOut);
            EXPECT_EQ(answer.status, c.status);
        } catch (const NetError& error) {
            EXPECT_TRUE(c.timedOut) << error.what();
            EXPECT_EQ(error, NetError::timedOut);
        }
        EXPECT_EQ(server.served(), c.requests);
        ConnectionNet::setJitter([] { return 0.01; });
    }
}

TEST_F(ConnectionNetRead, ANetworkFailureIsTriedAgainOnceAndOnlyFirst) {
    const std::string ok = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
    const std::string busy = "HTTP/1.1 503 Busy\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    {
        RawServer server(
            [&](RawConnection& c) {
                c.readRequest();
                if (c.index == 1) c.send(ok);
            },
            &certificates());
        const auto answer = netTo(server.port()).read(get("https://api.test/x"), apiHost, Patience(60s), 1000);
        EXPECT_EQ(answer.body, "ok");
        EXPECT_EQ(server.accepted(), 2);
    }
    {
        RawServer server([&](RawConnection& c) { c.readRequest(); }, &certificates());
        EXPECT_EQ(failureOf([&] {
                      netTo(server.port()).read(get("https://api.test/x"), apiHost, Patience(60s), 1000);
                  }),
                  NetError::lost);
        EXPECT_EQ(server.accepted(), 2);
    }
    {
        RawServer server(
            [&](RawConnection& c) {
                c.readRequest();
                if (c.index == 0) c.send(busy);
            },
            &certificates());
        EXPECT_EQ(failureOf([&] {
                      netTo(server.port()).read(get("https://api.test/x"), apiHost, Patience(60s), 1000);
                  }),
                  NetError::lost);
        EXPECT_EQ(server.accepted(), 2);
    }
    EXPECT_EQ(failureOf([&] {
                  netTo(testing::closedPort()).read(get("https://api.test/x"), apiHost, Patience(60s), 1000);
              }),
              NetError::offline);
}

TEST_F(ConnectionNetRead, NeverRetriesWhatARetryCannotMend) {
    LocalServer server(&certificates());
    server.routes().Get("/moved", [](const httplib::Request&, httplib::Response& res) {
        res.status = 302;
        res.set_header("Location", "https://api.test/else");
    });
    server.routes().Get("/large", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(5000, 'x'), "text/plain");
    });
    server.start();
    const auto net = netTo(server.port());
    EXPECT_EQ(failureOf([&] { net.read(get("http://api.test/large"), apiHost, Patience(6s), 1000); }),
              NetError::notAllowed);
    EXPECT_EQ(failureOf([&] { net.read(get("https://api.test/large"), apiHost, Patience(6s), 1000); }),
              NetError::tooBig);
    EXPECT_EQ(failureOf([&] { net.read(get("https://api.test/moved"), apiHost, Patience(6s), 1000); }),
              NetError::redirected);
    EXPECT_EQ(server.served(), 2);
}

TEST_F(ConnectionNetRead, CancellingDuringABackOffSendsNothingMore) {
    ConnectionNet::setJitter([] { return 1.0; });
    LocalServer server(&certificates());
    server.routes().Get("/x", [](const httplib::Request&, httplib::Response& res) {
        res.status = 503;
        res.set_header("Retry-After", "3");
    });
    server.start();
    std::stop_source stop;
    std::thread canceller([&] {
        while (server.served() == 0) std::this_thread::sleep_for(1ms);
        std::this_thread::sleep_for(100ms);
        stop.request_stop();
    });
    EXPECT_THROW(netTo(server.port()).read(get("https://api.test/x"), apiHost, Patience(20s), 1000, {},
                                           stop.get_token()),
                 platform::Cancelled);
    canceller.join();
    EXPECT_EQ(server.served(), 1);
}

// --- pure parts -------------------------------------------------------------------------------------

TEST(ConnectionNetIsBusy, BusyStatusesAndRateLimitWordsEarlyInA403) {
    const std::string late = std::string(4000, ' ') + "RESOURCE_EXHAUSTED";
    const struct {
        int status;
        std::string body;
        bool busy;
    } cases[] = {
        {429, "", true},  {500, "", true}, {502, "", true}, {503, "", true}, {504, "", true},
        {501, "", false}, {505, "", false}, {200, "", false}, {404, "", false},
        {403, "", false},
        {403, R"({"reason":"userRateLimitExceeded"})", true},
        {403, R"({"status":"RESOURCE_EXHAUSTED"})", true},
        {403, "resource_exhausted", false},
        {403, late, false},
        {403, "\xff\xfe rateLimitExceeded", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ConnectionNet::isBusy({c.status, c.body, {}}), c.busy) << c.status << " " << c.body.substr(0, 40);
    }
}

TEST(ConnectionNetAnswerDate, ReadsTheHttpDateAndNothingElse) {
    const struct {
        std::optional<std::string> header;
        std::optional<double> unix;
    } cases[] = {
        {"Sun, 06 Nov 1994 08:49:37 GMT", 784111777.0},
        {"Mon, 14 Dec 2026 12:00:00 GMT", 1797249600.0},
        {"yesterday", std::nullopt},
        {"Sun, 06 Nov 1994 08:49:37 GMT trailing", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        ConnectionNet::Answer answer;
        if (c.header) answer.headers["date"] = *c.header;
        const auto date = answer.date();
        ASSERT_EQ(date.has_value(), c.unix.has_value()) << c.header.value_or("(none)");
        if (date) {
            EXPECT_DOUBLE_EQ(date->unixSeconds(), *c.unix);
        }
    }
}

TEST(FormBody, EncodesEverythingButUnreservedCharactersInOrder) {
    const struct {
        Form::Fields fields;
        std::string body;
    } cases[] = {
        {{}, ""},
        {{{"b", "2"}, {"a", "1"}, {"b", "3"}}, "b=2&a=1&b=3"},
        {{{"scope", "read write:all"}}, "scope=read%20write%3Aall"},
        {{{"keep", "AZaz09-._~"}}, "keep=AZaz09-._~"},
        {{{"mark", "+&=/?"}}, "mark=%2B%26%3D%2F%3F"},
        {{{"word", "한"}}, "word=%ED%95%9C"},
        {{{"bad", "\xff"}, {"x", "y"}}, "bad=&x=y"},
    };
    for (const auto& c : cases) EXPECT_EQ(Form::body(c.fields), c.body);

    const auto request = Form::request("https://api.test/token", {{"grant_type", "device code"}});
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.body, "grant_type=device%20code");
    ASSERT_EQ(request.headers.size(), 1u);
    EXPECT_EQ(request.headers[0].second, "application/x-www-form-urlencoded");
}

}  // namespace
}  // namespace velmoran

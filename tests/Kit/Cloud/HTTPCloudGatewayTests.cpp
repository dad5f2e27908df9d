/*
 * Exercises HTTPCloudGateway against local servers. The static failure mapping is checked without
 * a network. The remaining tests make real round trips for credits, tools, tool calls, models and
 * streamed completions, and cover the bearer, origin checks, size caps, cancellation and TLS
 * trust. FakeGateway replies with a scripted status and body and records every request.
 * CountingBearer mints numbered tokens so a test can count how often a token was fetched, and
 * RawServer sends byte-level replies for broken streams. Each test configures and starts its
 * server before building a gateway from the server's port.
 */
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include "Platform/Foundation/Json.hpp"

#include "Platform/Runtime/Cancelled.hpp"
#include "VelmoranKit/Cloud/HTTPCloudGateway.hpp"
#include "tests/support/RawServer.hpp"
#include "tests/support/TlsServer.hpp"

namespace velmoran {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;
using testing::LocalServer;
using testing::RawConnection;
using testing::RawServer;

// The default credits reply. Its left of 60 is the figure later read back as balance and as left.
const json creditsBody = {{"period", "month"}, {"allowance", 100}, {"used", 40}, {"left", 60}, {"resetsAt", "R"}};

// Returns the CloudFailure that fn throws. If nothing is thrown it records a test failure and
// returns failed("none"), which no case expects, so the caller's comparison fails too.
CloudFailure failureOf(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const CloudFailure& failure) {
        return failure;
    }
    ADD_FAILURE() << "no CloudFailure";
    return CloudFailure::failed("none");
}

// A fake gateway on 127.0.0.1: every request gets the scripted status, body
// and content type, and is recorded.
class FakeGateway {
public:
    // Given certificates, the server speaks TLS, as the TLS test uses it. Otherwise it is plain
    // HTTP.
    explicit FakeGateway(const testing::TlsCertificates* certificates = nullptr) : server(certificates) {
        // One handler serves every GET and POST. The record is made in an inner scope, so the lock
        // is released before the reply is built.
        const auto handle = [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(mutex);
                seen.push_back({req.method, req.path, req.get_header_value("Authorization"),
                                req.get_header_value("Content-Type"), req.body});
            }
            res.status = status;
            res.set_content(body, type);
        };
        // The catch-all paths mean the recorded path shows exactly where the gateway sent each
        // request.
        server.routes().Get(".*", handle);
        server.routes().Post(".*", handle);
    }
    // Routes already exist from the constructor, so a test may set the body before calling start.
    void start() {
        // A kept-alive connection would hold the server's shutdown for seconds.
        server.routes().set_keep_alive_max_count(1);
        server.start();
    }
    std::string origin() const { return "http://127.0.0.1:" + std::to_string(server.port()); }

    struct Seen {
        std::string method, path, authorization, contentType, body;
    };
    std::vector<Seen> requests() {
        std::lock_guard lock(mutex);
        return seen;
    }

    LocalServer server;
    // Atomic because the test thread writes it while server threads read it. Body and type are
    // only changed by tests between requests.
    std::atomic<int> status{200};
    std::string body = creditsBody.dump();
    std::string type = "application/json";
    std::mutex mutex;
    std::vector<Seen> seen;
};

// A bearer that hands out a new token each time and counts how often it was asked.
struct CountingBearer {
    // The counter lives behind a shared_ptr, so every bearer function made by get() and every copy
    // of the struct share one count.
    std::shared_ptr<std::atomic<int>> asked = std::make_shared<std::atomic<int>>(0);
    bool signedIn = true;
    // signedIn is copied into the function when get() is called, so it must be set before then, as
    // the nobody case does.
    HTTPCloudGateway::Bearer get() const {
        return [asked = asked, signedIn = signedIn](std::stop_token) -> std::optional<std::string> {
            // The count rises even when signed out, so tests can prove the bearer was asked.
            // Tokens run t1, t2 and on in the order they are asked for.
            const int n = ++*asked;
            if (!signedIn) return std::nullopt;
            return "t" + std::to_string(n);
        };
    }
};

// Maps status and body without a network. A non-string resetsAt is dropped. A 403 counts as
// refused only for reason "refused". A 503 uses the reason, or "unavailable" when there is none. A
// 500 prefers the reason over the code. Details with an extra array or object make the body
// unreadable, so the status default applies. Unknown statuses such as 302 and 0 become "http N".
TEST(CloudGatewayStatus, EveryStatusAndErrorBodyMapsToItsFailure) {
    // Builds {"error":{"code":…,"details":…}} and leaves details out when they are null.
    const auto error = [](const char* code, json details = nullptr) {
        json inner = {{"code", code}};
        if (!details.is_null()) inner["details"] = details;
        return json{{"error", inner}}.dump();
    };
    const struct {
        int status;
        std::string body;
        CloudFailure failure;
    } cases[] = {
        {401, "", CloudFailure::signedOut()},
        {402, error("no_credits", {{"resetsAt", "2026-12-01T00:00:00Z"}}), CloudFailure::noCredits("2026-12-01T00:00:00Z")},
        {402, error("no_credits", {{"resetsAt", 5}}), CloudFailure::noCredits(std::nullopt)},
        {402, "", CloudFailure::noCredits(std::nullopt)},
        {403, error("nope", {{"reason", "refused"}}), CloudFailure::refused()},
        {403, error("nope", {{"reason", "other"}}), CloudFailure::signedOut()},
        {403, "", CloudFailure::signedOut()},
        {404, error("x"), CloudFailure::notFound()},
        {429, "", CloudFailure::rateLimited()},
        {503, error("busy", {{"reason", "maintenance"}}), CloudFailure::unavailable("maintenance")},
        {503, "", CloudFailure::unavailable("unavailable")},
        {500, error("model_down"), CloudFailure::failed("model_down")},
        {500, error("model_down", {{"reason", "overloaded"}}), CloudFailure::failed("overloaded")},
        {500, "<html>", CloudFailure::failed("http 500")},
        {500, error("model_down", {{"reason", "refused"}, {"list", {1}}}), CloudFailure::failed("http 500")},
        {403, error("nope", {{"reason", "refused"}, {"more", {{"a", 1}}}}), CloudFailure::signedOut()},
        {302, "", CloudFailure::failed("http 302")},
        {0, "", CloudFailure::failed("http 0")},
    };
    for (const auto& c : cases) {
        // Puts the status and body in the message, so a broken row names itself.
        EXPECT_EQ(HTTPCloudGateway::failure(c.status, c.body), c.failure) << c.status << " " << c.body;
    }
}

// 200 and 201 are both read as answers. An empty 204, a body missing fields and a non-JSON body
// all give "unreadable".
TEST(CloudGatewayRequests, StatusesOverTheWire) {
    FakeGateway fake;
    fake.start();
    const HTTPCloudGateway gateway(fake.origin(), CountingBearer{}.get());
    const struct {
        int status;
        std::string body;
        std::optional<CloudFailure> failure;
    } cases[] = {
        {200, creditsBody.dump(), std::nullopt},
        {201, creditsBody.dump(), std::nullopt},
        {204, "", CloudFailure::failed("unreadable")},
        {200, R"({"period":"month"})", CloudFailure::failed("unreadable")},
        {200, "\xff\xfe", CloudFailure::failed("unreadable")},
        {401, "", CloudFailure::signedOut()},
        {402, R"({"error":{"code":"x","details":{"resetsAt":"soon"}}})", CloudFailure::noCredits("soon")},
        {403, R"({"error":{"code":"x","details":{"reason":"refused"}}})", CloudFailure::refused()},
        {404, "", CloudFailure::notFound()},
        {429, "", CloudFailure::rateLimited()},
        {503, "", CloudFailure::unavailable("unavailable")},
        {500, R"({"error":{"code":"boom"}})", CloudFailure::failed("boom")},
    };
    for (const auto& c : cases) {
        fake.status = c.status;
        fake.body = c.body;
        try {
            const auto credits = gateway.credits();
            EXPECT_FALSE(c.failure) << c.status;
            // balance carries the reported left of 60.
            EXPECT_EQ(credits.balance, 60);
        } catch (const CloudFailure& failure) {
            EXPECT_EQ(std::optional(failure), c.failure) << c.status << " " << failure.what();
        }
    }
    const auto seen = fake.requests();
    // Exactly one request per case, failed ones included, so no request is retried.
    ASSERT_EQ(seen.size(), std::size(cases));
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].path, "/v1/credits");
}

TEST(CloudGatewayRequests, TheBearerIsAskedForEveryRequestAndNothingGoesWithoutIt) {
    FakeGateway fake;
    fake.start();
    CountingBearer bearer;
    // A base path with a trailing slash is kept as a prefix without a doubled slash, as the
    // recorded "/base/v1/credits" shows.
    const HTTPCloudGateway gateway(fake.origin() + "/base/", bearer.get());
    gateway.credits();
    gateway.credits();
    const auto seen = fake.requests();
    ASSERT_EQ(seen.size(), 2u);
    // The bearer is asked afresh for each request, giving t1 and then t2.
    EXPECT_EQ(seen[0].authorization, "Bearer t1");
    EXPECT_EQ(seen[1].authorization, "Bearer t2");
    EXPECT_EQ(seen[1].path, "/base/v1/credits");

    CountingBearer nobody;
    nobody.signedIn = false;
    const HTTPCloudGateway signedOut(fake.origin(), nobody.get());
    // All five operations, models() included, must fail as signedOut when the bearer yields
    // nothing.
    const std::vector<std::function<void()>> operations{
        [&] { signedOut.credits(); },
        [&] { signedOut.tools(); },
        [&] { signedOut.call("web_search", {}); },
        [&] { signedOut.complete(CloudWriting::make(std::nullopt, std::nullopt, false, "r", "i", {}, "a", 10), {}); },
        [&] { signedOut.models(); },
    };
    for (const auto& operation : operations) EXPECT_EQ(failureOf(operation), CloudFailure::signedOut());
    // One ask per operation, five in all.
    EXPECT_EQ(nobody.asked->load(), 5);
    // Still only the two requests from the first gateway, so nothing is sent without a token.
    EXPECT_EQ(fake.requests().size(), 2u);
}

TEST(CloudGatewayRequests, ToolCallsCheckTheNameAndTheInputBeforeTheToken) {
    FakeGateway fake;
    fake.body = R"({"tool":"web_search","items":[{"title":"A"}],"source":{"name":"S"}})";
    fake.start();
    CountingBearer bearer;
    const HTTPCloudGateway gateway(fake.origin(), bearer.get());
    // Uppercase, empty, 41 characters, a newline and a slash are all rejected as notFound. The
    // 40-character name below passes, so 40 is the longest name accepted.
    for (const std::string& name : std::vector<std::string>{"Web_search", "", std::string(41, 'a'), "web\n", "a/b"}) {
        EXPECT_EQ(failureOf([&] { gateway.call(name, {}); }), CloudFailure::notFound()) << name;
    }
    // An infinite number has no JSON form, so encoding throws CloudEncodingError rather than a
    // CloudFailure.
    EXPECT_THROW(gateway.call("web_search", {{"n", CloudValueInput::number(HUGE_VAL)}}), CloudEncodingError);
    // Neither check fetched a token or sent a request, so both run before the bearer.
    EXPECT_EQ(bearer.asked->load(), 0);
    EXPECT_TRUE(fake.requests().empty());

    const std::string longest(40, 'z');
    const auto answer = gateway.call(longest, {{"q", CloudValueInput::string("x")}, {"n", CloudValueInput::integer(3)}});
    EXPECT_EQ(answer.items.at(0).title, "A");
    const auto seen = fake.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    // The tool name becomes the last path segment, and the input is sent as a JSON body.
    EXPECT_EQ(seen[0].path, "/v1/tools/" + longest);
    EXPECT_EQ(seen[0].contentType, "application/json");
    EXPECT_EQ(json::parse(seen[0].body), (json{{"q", "x"}, {"n", 3}}));
}

TEST(CloudGatewayRequests, ToolsAndModelsDecodeTheirLists) {
    FakeGateway fake;
    // A tool entry needs all five fields, and id() is its name. The entry with only a name below
    // is unreadable.
    fake.body = R"({"tools":[{"name":"a","group":"g","provider":"p","credits":1,"enabled":true}]})";
    fake.start();
    const HTTPCloudGateway gateway(fake.origin(), CountingBearer{}.get());
    EXPECT_EQ(gateway.tools().at(0).id(), "a");
    fake.body = R"({"tools":[{"name":"a"}]})";
    EXPECT_EQ(failureOf([&] { gateway.tools(); }), CloudFailure::failed("unreadable"));
    // An empty model list decodes here because auto.longText is present. ModelChoiceTests shows
    // that a list without auto is refused.
    fake.body = R"({"models":[],"auto":{"longText":900}})";
    EXPECT_EQ(gateway.models().automatic.longText, 900);
    EXPECT_EQ(fake.requests().back().path, "/v1/ai/models");
}

TEST(CloudGatewayRequests, OnlySecureOriginsAndNoFollowedRedirections) {
    CountingBearer bearer;
    // Plain http to a non-loopback host, another scheme, https with user info and a bare host all
    // fail as "insecure" before the bearer is asked.
    for (const char* origin : {"http://gw.example", "ftp://gw.example", "https://user:pw@gw.example", "gw.example"}) {
        const HTTPCloudGateway gateway(origin, bearer.get());
        EXPECT_EQ(failureOf([&] { gateway.credits(); }), CloudFailure::failed("insecure")) << origin;
    }
    EXPECT_EQ(bearer.asked->load(), 0);
    for (const char* origin : {"https://gw.example", "HTTP://127.0.0.1:9", "http://localhost:8080/api", "http://[::1]:1"}) {
        EXPECT_TRUE(HTTPCloudGateway::isSecureOrigin(origin)) << origin;
    }

    LocalServer server;
    std::atomic<int> targetHits{0};
    server.routes().Get("/v1/credits", [](const httplib::Request&, httplib::Response& res) {
        res.status = 302;
        res.set_header("Location", "/elsewhere");
    });
    server.routes().Get("/elsewhere", [&](const httplib::Request&, httplib::Response& res) {
        ++targetHits;
        res.set_content(creditsBody.dump(), "application/json");
    });
    server.routes().set_keep_alive_max_count(1);
    server.start();
    const HTTPCloudGateway gateway("http://127.0.0.1:" + std::to_string(server.port()), bearer.get());
    // The redirect is not followed: the 302 surfaces as "http 302", and the target's counter stays
    // at zero.
    EXPECT_EQ(failureOf([&] { gateway.credits(); }), CloudFailure::failed("http 302"));
    EXPECT_EQ(targetHits.load(), 0);

    // Nothing listens on a closed port, so the connection is refused and the failure is "offline".
    const HTTPCloudGateway nobodyThere("http://127.0.0.1:" + std::to_string(testing::closedPort()), bearer.get());
    EXPECT_EQ(failureOf([&] { nobodyThere.credits(); }), CloudFailure::failed("offline"));
}

TEST(CloudGatewayRequests, AnswersOverTheirCapsAreRefused) {
    LocalServer server;
    server.routes().Get("/v1/credits", [](const httplib::Request&, httplib::Response& res) {
        // 1,600,000 spaces of padding before valid JSON push the reply past the cap for ordinary
        // answers, so it is refused as unreadable.
        res.set_content(std::string(1'600'000, ' ') + creditsBody.dump(), "application/json");
    });
    server.routes().Post("/v1/ai/complete", [](const httplib::Request&, httplib::Response& res) {
        // Sends about 1 KB lines without end until past 6 MiB. The gateway stops earlier with "cut
        // off".
        res.set_chunked_content_provider("application/x-ndjson", [](size_t offset, httplib::DataSink& sink) {
            if (offset > 6 * 1024 * 1024) return false;
            const std::string line = json{{"t", std::string(1000, 'w')}}.dump() + "\n";
            return sink.write(line.data(), line.size());
        });
    });
    server.routes().set_keep_alive_max_count(1);
    server.start();
    const HTTPCloudGateway gateway("http://127.0.0.1:" + std::to_string(server.port()), CountingBearer{}.get());
    EXPECT_EQ(failureOf([&] { gateway.credits(); }), CloudFailure::failed("unreadable"));
    std::size_t longest = 0;
    EXPECT_EQ(failureOf([&] {
                  gateway.complete(CloudWriting::make(CloudTier::fast, std::nullopt, false, "r", "i", {}, "a", 10),
                                   [&](const std::string& text) { longest = text.size(); });
              }),
              CloudFailure::failed("cut off"));
    // The last partial never exceeds streamCap, and some text did arrive before the cut.
    EXPECT_LE(longest, HTTPCloudGateway::streamCap);
    EXPECT_GT(longest, 0u);
}

// --- the streamed completion ----------------------------------------------------------------------

const CloudWriting writing = CloudWriting::make(CloudTier::fast, std::nullopt, true, "run-1", "Be brief.", {}, "Hi", 200);

TEST(CloudGatewayCompletion, PartialsArriveInOrderWhileTheGatewayStillWrites) {
    LocalServer server;
    std::atomic<bool> sawFirst{false};
    std::string received;
    server.routes().Post("/v1/ai/complete", [&](const httplib::Request& req, httplib::Response& res) {
        received = req.body;
        res.set_chunked_content_provider("application/x-ndjson", [&](size_t offset, httplib::DataSink& sink) {
            std::string out;
            if (offset == 0) {
                out = "{\"t\":\"Hel\"}\n";
            } else {
                // The second piece waits until the first has reached the caller.
                for (int i = 0; i < 500 && !sawFirst; ++i) std::this_thread::sleep_for(5ms);
                // CRLF endings, a non-JSON line and a blank line are skipped. The done line
                // without a trailing newline is still read when the stream ends.
                out = "{\"t\":\"lo\"}\r\nnot json\r\n\r\n{\"done\":true,\"credits\":{\"used\":2,\"left\":58},\"model\":\"m1\"}";
                sink.write(out.data(), out.size());
                sink.done();
                return true;
            }
            return sink.write(out.data(), out.size());
        });
    });
    server.routes().set_keep_alive_max_count(1);
    server.start();
    const HTTPCloudGateway gateway("http://127.0.0.1:" + std::to_string(server.port()), CountingBearer{}.get());
    std::vector<std::string> partials;
    // Partials carry the text so far, so "Hel" is followed by "Hello", not by "lo".
    const auto [text, done] = gateway.complete(writing, [&](const std::string& text) {
        partials.push_back(text);
        sawFirst = true;
    });
    EXPECT_EQ(text, "Hello");
    // In order these are left 58, used 2 and model m1.
    EXPECT_EQ(done, (CloudDone{58, 2, "m1"}));
    EXPECT_EQ(partials, (std::vector<std::string>{"Hel", "Hello"}));
    EXPECT_TRUE(sawFirst);
    const auto sent = json::parse(received);
    // The writing's true flag goes out as usedTools, and its run id as runId.
    EXPECT_EQ(sent["usedTools"], true);
    EXPECT_EQ(sent["runId"], "run-1");
}

TEST(CloudGatewayCompletion, FailuresOfTheStream) {
    // A 9000-character code puts the error body past 8 KiB. It is then not read, so the failure
    // falls back to "http 500".
    const std::string errorCode(9000, 'e');
    const struct {
        const char* name;
        std::function<void(RawConnection&)> script;
        CloudFailure failure;
        std::vector<std::string> partials;
    } cases[] = {
        {"cut after two lines",
         [](RawConnection& c) {
             c.readRequest();
             // Promises 1000 bytes but sends two lines and stops, so A and AB reach the caller
             // before "cut off".
             c.send("HTTP/1.1 200 OK\r\nContent-Type: application/x-ndjson\r\nContent-Length: 1000\r\n\r\n"
                    "{\"t\":\"A\"}\n{\"t\":\"B\"}\n");
         },
         CloudFailure::failed("cut off"), {"A", "AB"}},
        {"ended without a done line",
         [](RawConnection& c) {
             c.readRequest();
             // A length of 10 covers exactly {"t":"A"} plus its newline, 9 + 1 bytes. The stream
             // ends cleanly but without a done line, so the failure is "cut off".
             c.send("HTTP/1.1 200 OK\r\nContent-Length: 10\r\nConnection: close\r\n\r\n{\"t\":\"A\"}\n");
         },
         CloudFailure::failed("cut off"), {"A"}},
        {"an error line",
         [](RawConnection& c) {
             c.readRequest();
             // An error line ends the stream with its code. The B after it is never delivered.
             c.send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n{\"t\":\"A\"}\n{\"error\":{\"code\":\"refused\"}}\n{\"t\":\"B\"}\n");
         },
         CloudFailure::failed("refused"), {"A"}},
        {"201 is not a stream",
         [](RawConnection& c) {
             c.readRequest();
             // Only a 200 is read as a stream. A 201 gives "http 201" with no partials.
             c.send("HTTP/1.1 201 Created\r\nContent-Length: 12\r\nConnection: close\r\n\r\n{\"t\":\"A\"}\n\n\n");
         },
         CloudFailure::failed("http 201"), {}},
        {"an error body with a code",
         [](RawConnection& c) {
             c.readRequest();
             const std::string body = R"({"error":{"code":"too_long"}})";
             c.send("HTTP/1.1 500 Oops\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) +
                    "\r\n\r\n" + body);
         },
         CloudFailure::failed("too_long"), {}},
        {"an error body past 8 KiB",
         [&](RawConnection& c) {
             c.readRequest();
             const std::string body = json{{"error", {{"code", errorCode}}}}.dump();
             c.send("HTTP/1.1 500 Oops\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) +
                    "\r\n\r\n" + body);
         },
         CloudFailure::failed("http 500"), {}},
        {"not HTTP",
         [](RawConnection& c) {
             c.readRequest();
             // The reply is not an HTTP status line and counts as "offline".
             c.send("hello\r\n\r\n");
         },
         CloudFailure::failed("offline"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh RawServer for each case runs that case's script on its connection.
        RawServer server(c.script);
        const HTTPCloudGateway gateway("http://127.0.0.1:" + std::to_string(server.port()), CountingBearer{}.get());
        std::vector<std::string> partials;
        EXPECT_EQ(failureOf([&] {
                      gateway.complete(writing, [&](const std::string& text) { partials.push_back(text); });
                  }),
                  c.failure);
        EXPECT_EQ(partials, c.partials);
    }
}

TEST(CloudGatewayCompletion, CancellingTheCallerCancelsTheRequest) {
    RawServer server([](RawConnection& c) {
        c.readRequest();
        // After the chunked header the server goes silent for 5 s. The canceller waits for the
        // accept plus 100 ms before stopping, and Cancelled must come within 3 s.
        c.send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
        c.pause(5s);
    });
    const HTTPCloudGateway gateway("http://127.0.0.1:" + std::to_string(server.port()), CountingBearer{}.get());
    std::stop_source stop;
    std::thread canceller([&] {
        while (server.accepted() == 0) std::this_thread::sleep_for(1ms);
        std::this_thread::sleep_for(100ms);
        stop.request_stop();
    });
    const auto started = std::chrono::steady_clock::now();
    // An empty partial callback is accepted.
    EXPECT_THROW(gateway.complete(writing, {}, stop.get_token()), platform::Cancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
    canceller.join();
}

TEST(CloudGatewayTls, SpeaksHttpsToATrustedGateway) {
    const testing::TlsCertificates certificates;
    FakeGateway fake(&certificates);
    fake.start();
    platform::Http::Configuration settings;
    // The session trusts the test authority and maps the host gw.test to the fake's loopback port.
    settings.extraAuthorities = certificates.authorityFile();
    settings.loopbackPorts["gw.test"] = fake.server.port();
    const HTTPCloudGateway gateway("https://gw.test", CountingBearer{}.get(),
                                   std::make_shared<platform::Http::Session>(settings));
    EXPECT_EQ(gateway.credits().left, 60);
    EXPECT_EQ(fake.requests().at(0).authorization, "Bearer t1");

    // The same settings without the extra authority fail the handshake. The result is "offline",
    // and the fake records no new request.
    const HTTPCloudGateway untrusting("https://gw.test", CountingBearer{}.get(), [&] {
        auto plain = settings;
        plain.extraAuthorities.clear();
        return std::make_shared<platform::Http::Session>(plain);
    }());
    EXPECT_EQ(failureOf([&] { untrusting.credits(); }), CloudFailure::failed("offline"));
    EXPECT_EQ(fake.requests().size(), 1u);
}

// Overrides everything except models(), so calls to models() reach the CloudGateway base.
class TableOnlyGateway final : public CloudGateway {
public:
    CloudCredits credits(std::stop_token) const override { return {}; }
    std::vector<CloudToolInfo> tools(std::stop_token) const override { return {}; }
    CloudAnswer call(const std::string&, const CloudInput&, std::stop_token) const override { return {}; }
    std::pair<std::string, CloudDone> complete(const CloudWriting&, const Partial&, std::stop_token) const override {
        return {};
    }
};

TEST(CloudGatewayDefaults, AGatewayWithoutModelsHasNoneToOffer) {
    // The base models() throws unavailable("models").
    EXPECT_EQ(failureOf([] { TableOnlyGateway().models(); }), CloudFailure::unavailable("models"));
}

struct FailingTokens final : TokenProvider {
    std::string token(std::stop_token) override { throw std::runtime_error("signed out"); }
};

TEST(CloudGatewayDefaults, ABackendClientWhoseTokensFailCountsAsSignedOut) {
    // Built from an APIClient, the gateway keeps its origin. A throwing token provider surfaces as
    // signedOut, not as the runtime_error.
    const HTTPCloudGateway gateway(APIClient{"https://gw.example", std::make_shared<FailingTokens>()});
    EXPECT_EQ(gateway.origin(), "https://gw.example");
    EXPECT_EQ(failureOf([&] { gateway.credits(); }), CloudFailure::signedOut());
}

}  // namespace
}  // namespace velmoran

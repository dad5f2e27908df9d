// The relay's web socket against a stand-in relay (node's ws, tests/peers/
// relay), over ws and over wss: refusals, normal and abnormal closes, the
// messages as text, both directions at once, certificates, limits and stops.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include "Platform/Foundation/Json.hpp"

#include "Platform/Runtime/Cancelled.hpp"
#include "Platform/Runtime/TaskGroup.hpp"
#include "VelmoranKit/Voice/URLSessionDeepgram.hpp"
#include "tests/support/FakeServices.hpp"
#include "tests/support/NodePeer.hpp"
#include "tests/support/TlsCertificates.hpp"
#include "tests/support/Waiting.hpp"

namespace velmoran {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

const std::string pass = "pass-123";
const std::string results = R"({"type":"Results","is_final":true,"channel":{"alternatives":[{"transcript":"hi"}]}})";

std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// One relay stand-in and a connector that reaches it, plain or over TLS.
class Relay {
public:
    Relay(json script, bool secure, const testing::LeafFiles* leaf = nullptr) : secure_(secure) {
        if (script.is_null()) script = json::object();
        if (secure) {
            script["cert"] = (leaf ? leaf : &leaf_)->certificate();
            script["key"] = (leaf ? leaf : &leaf_)->key();
        }
        peer_ = std::make_unique<testing::NodePeer>("relay", "relay.mjs", std::vector<std::string>{script.dump()});
    }
    int port() const { return peer_->port(); }
    std::optional<std::string> line(std::chrono::milliseconds wait = 5s) { return peer_->line(wait); }

    URLSessionDeepgram connector() const {
        platform::Http::Configuration session;
        if (secure_) {
            session.extraAuthorities = testing::serviceCertificates().authorityFile().string();
            session.loopbackPorts = {{"relay.test", port()}, {"other.test", port()}};
        }
        return URLSessionDeepgram(session);
    }
    platform::Http::Request request(const std::string& host = "relay.test") const {
        platform::Http::Request request;
        request.url = secure_ ? "wss://" + host + "/v1/voice/stream?model=nova-3"
                              : "ws://127.0.0.1:" + std::to_string(port()) + "/v1/voice/stream?model=nova-3";
        request.headers = {{"Authorization", "Bearer " + pass}};
        request.timeout = 10s;
        return request;
    }
    std::shared_ptr<DeepgramSocket> connect() const { return connector().connect(request()); }

private:
    bool secure_;
    testing::LeafFiles leaf_{testing::serviceCertificates()};
    std::unique_ptr<testing::NodePeer> peer_;
};

// What a call gave: the text, "nothing", or the error in words.
template <class Call>
std::string outcome(Call call) {
    try {
        auto got = call();
        if constexpr (std::is_same_v<decltype(got), std::optional<std::string>>) return got ? *got : "nothing";
        return "ok";
    } catch (const DeepgramError& e) {
        switch (e.kind()) {
            case DeepgramError::Case::refused: return "refused " + std::to_string(e.status());
            case DeepgramError::Case::closed: return "closed " + e.reason();
            case DeepgramError::Case::noAccess: return "noAccess";
        }
    } catch (const platform::Cancelled&) {
        return "cancelled";
    }
    return "?";
}

class RelaySocket : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (auto why = testing::NodePeer::missing("relay", "ws")) GTEST_SKIP() << *why;
        baseline = platform::TaskGroup::runningEverywhere();
    }
    // Every socket's I/O thread has ended.
    void expectNoThreadLeft() {
        EXPECT_TRUE(testing::eventually([&] { return platform::TaskGroup::runningEverywhere() == baseline; }));
    }
    std::size_t baseline = 0;
};

INSTANTIATE_TEST_SUITE_P(Schemes, RelaySocket, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "wss" : "ws"; });

TEST_P(RelaySocket, refusalsAreStatusesAndNotRetried) {
    const json cases[] = {
        {{"refuse", 401}}, {{"refuse", 429}}, {{"refuse", 503}, {"bodyBytes", 1 << 20}}, {{"refuse", 200}},
        {{"refuse", 302}}, {{"bearer", "another"}},  // a wrong pass is the relay's 401
    };
    const std::string expected[] = {"refused 401", "refused 429", "refused 503",
                                    "refused 200", "refused 302", "refused 401"};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].dump());
        Relay relay(cases[i], GetParam());
        ASSERT_GT(relay.port(), 0);
        EXPECT_EQ(outcome([&] { return relay.connect(); }), expected[i]);
        EXPECT_EQ(relay.line(), "upgrade /v1/voice/stream?model=nova-3");
        EXPECT_EQ(relay.line(300ms), std::nullopt) << "asked again";
    }
    expectNoThreadLeft();
}

TEST_P(RelaySocket, messagesAndTheWaysTheRelayCloses) {
    struct Case {
        json close;
        std::string last;  // what the receive after the messages gives; "" = any description
    };
    const Case cases[] = {
        {{{"code", 1000}}, "nothing"},
        {{{"code", 1001}, {"reason", "bye"}}, "nothing"},
        {{{"code", 1011}, {"reason", "upstream failed \xc3\xa9"}}, "closed upstream failed \xc3\xa9"},
        {{{"code", 1008}}, ""},
        {{{"code", nullptr}}, ""},
        {{{"drop", true}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.close.dump());
        Relay relay({{"bearer", pass},
                     {"query", "model=nova-3"},
                     {"send", json::array({{{"text", results}},
                                           {{"binary", hex(results)}},
                                           {{"binary", hex("ok \xff!")}},
                                           {{"text", ""}}})},
                     {"close", c.close}},
                    GetParam());
        ASSERT_GT(relay.port(), 0);
        auto socket = relay.connect();
        socket->sendText(R"({"type":"KeepAlive"})");
        EXPECT_EQ(outcome([&] { return socket->receive(); }), results);
        EXPECT_EQ(outcome([&] { return socket->receive(); }), results);  // binary reads as the same text
        EXPECT_EQ(outcome([&] { return socket->receive(); }), "ok \xef\xbf\xbd!");
        EXPECT_EQ(outcome([&] { return socket->receive(); }), "");
        auto last = outcome([&] { return socket->receive(); });
        if (c.last.empty()) {
            EXPECT_TRUE(last.starts_with("closed ") && last.size() > 7) << last;
        } else {
            EXPECT_EQ(last, c.last);
        }
        EXPECT_EQ(outcome([&] { return socket->receive(); }), last) << "an ended socket stays ended";
        EXPECT_TRUE(outcome([&] { socket->send("late"); return 0; }).starts_with("closed "));
        socket.reset();
        expectNoThreadLeft();
    }
}

TEST_P(RelaySocket, closeSendsNormalClosureWithoutReason) {
    Relay relay({}, GetParam());
    auto socket = relay.connect();
    EXPECT_EQ(relay.line(), "upgrade /v1/voice/stream?model=nova-3");
    socket->close();
    EXPECT_EQ(relay.line(), "closed 1000 ");
    EXPECT_EQ(outcome([&] { return socket->receive(); }), "nothing");
    EXPECT_EQ(outcome([&] { socket->sendText("after"); return 0; }), "closed Socket is not connected");
    expectNoThreadLeft();
}

TEST_P(RelaySocket, sendsAndReceivesFromTwoThreadsAtOnce) {
    Relay relay({{"send", json::array({{{"text", results}}})}}, GetParam());
    auto socket = relay.connect();
    std::optional<std::string> heard;
    std::thread listener([&] { heard = socket->receive(); });
    const std::string audio(3200, '\x01');
    for (int i = 0; i < 10; ++i) socket->send(audio);
    listener.join();
    EXPECT_EQ(heard, results);
    EXPECT_EQ(relay.line(), "upgrade /v1/voice/stream?model=nova-3");
    std::string lastCount;
    for (int i = 0; i < 10; ++i) lastCount = relay.line().value_or("");
    EXPECT_EQ(lastCount, "binary 3200 32000");
}

TEST_P(RelaySocket, openingFailuresEndAsClosed) {
    struct Case {
        json script;
        std::chrono::milliseconds limit;
        std::string expected;  // "" = any description
    };
    const Case cases[] = {
        {{{"silent", true}}, 300ms, "closed The request timed out."},
        {{{"noPong", true}}, 300ms, "closed The request timed out."},
        {{{"notHttp", true}}, 10s, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script.dump());
        Relay relay(c.script, GetParam());
        auto request = relay.request();
        request.timeout = c.limit;
        auto got = outcome([&] { return relay.connector().connect(request); });
        if (c.expected.empty()) {
            EXPECT_TRUE(got.starts_with("closed ") && got.size() > 7) << got;
        } else {
            EXPECT_EQ(got, c.expected);
        }
    }
    expectNoThreadLeft();
}

TEST_P(RelaySocket, aStopEndsABlockedReceiveAndAnOpening) {
    Relay relay({}, GetParam());
    auto socket = relay.connect();
    std::stop_source stop;
    std::thread stopper([&] {
        std::this_thread::sleep_for(50ms);
        stop.request_stop();
    });
    EXPECT_EQ(outcome([&] { return socket->receive(stop.get_token()); }), "cancelled");
    stopper.join();
    socket.reset();

    Relay silent({{"silent", true}}, GetParam());
    std::stop_source early;
    std::thread stopper2([&] {
        std::this_thread::sleep_for(50ms);
        early.request_stop();
    });
    EXPECT_EQ(outcome([&] { return silent.connector().connect(silent.request(), early.get_token()); }), "cancelled");
    stopper2.join();
    expectNoThreadLeft();
}

TEST_P(RelaySocket, aMessagePastTheCapEndsTheSocket) {
    Relay relay({{"send", json::array({{{"text", "a"}, {"times", URLSessionDeepgram::messageLimit + 1}}})}},
                GetParam());
    auto socket = relay.connect();
    socket->sendText("go");
    auto got = outcome([&] { return socket->receive(); });
    EXPECT_TRUE(got.starts_with("closed ")) << got.substr(0, 40);
}

TEST(RelaySocketTls, certificatesTheAuthorityDidNotSignOrForAnotherHostAreRefused) {
    if (auto why = testing::NodePeer::missing("relay", "ws")) GTEST_SKIP() << *why;
    auto stranger = testing::TlsCertificates::stranger();
    testing::LeafFiles strangerLeaf(*stranger);
    Relay untrusted({}, true, &strangerLeaf);
    auto got = outcome([&] { return untrusted.connect(); });
    EXPECT_TRUE(got.starts_with("closed ")) << got;

    Relay relay({}, true);
    got = outcome([&] { return relay.connector().connect(relay.request("other.test")); });
    EXPECT_TRUE(got.starts_with("closed ")) << got;
    EXPECT_EQ(outcome([&] { return relay.connect(); }), "ok") << "the relay's own name passes";
}

}  // namespace
}  // namespace velmoran

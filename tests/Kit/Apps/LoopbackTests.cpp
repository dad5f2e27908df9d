// The loopback redirect listener, spoken to over raw sockets.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Runtime/Clock.hpp"
#include "VelmoranKit/Apps/Loopback.hpp"
#include "tests/support/FakeServices.hpp"
#include "tests/support/Waiting.hpp"

namespace velmoran {
namespace {

using namespace std::chrono_literals;

int connectTo(std::uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Everything the listener sends until it closes (or 8 s pass).
std::string readAll(int fd) {
    std::string out;
    char buffer[4096];
    auto deadline = std::chrono::steady_clock::now() + 8s;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        auto n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
}

std::string talk(std::uint16_t port, const std::string& request) {
    int fd = connectTo(port);
    if (fd < 0) return "refused";
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    auto answer = readAll(fd);
    ::close(fd);
    return answer;
}

class LoopbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 5 && !listener; ++i) {
            auto port = Loopback::freePort();
            ASSERT_TRUE(port);
            try {
                listener = std::make_unique<Loopback>(
                    *port, "/signed-in", "app.velmoran.signin:/acme?old=1",
                    [](const std::string& query) { return query.find("state=good") != std::string::npos; }, clock);
            } catch (const Loopback::Problem&) {
                // taken meanwhile: draw again
            }
        }
        ASSERT_TRUE(listener);
        port = listener->port();
    }
    std::string get(const std::string& target, const std::string& host = "") {
        return "GET " + target + " HTTP/1.1\r\nHost: " + (host.empty() ? "127.0.0.1:" + std::to_string(port) : host) +
               "\r\n\r\n";
    }
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    std::unique_ptr<Loopback> listener;
    std::uint16_t port = 0;
};

const std::string notFound(Loopback::notFound);

struct RequestCase {
    std::string name;
    std::function<std::string(const std::string& portText)> request;
};

class LoopbackRefuses : public LoopbackTest, public ::testing::WithParamInterface<RequestCase> {};

TEST_P(LoopbackRefuses, withTheNotFoundAndListensOn) {
    EXPECT_EQ(talk(port, GetParam().request(std::to_string(port))), notFound);
    EXPECT_TRUE(listener->isListening());
    EXPECT_EQ(talk(port, get("/signed-in?code=1&state=good")).substr(0, 22), "HTTP/1.1 302 Found\r\nLo");
}

std::string line(const std::string& target, const std::string& hostLines) {
    return "GET " + target + " HTTP/1.1\r\n" + hostLines + "\r\n";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoopbackRefuses,
    ::testing::Values(
        RequestCase{"otherState", [](auto p) { return line("/signed-in?state=bad", "Host: 127.0.0.1:" + p + "\r\n"); }},
        RequestCase{"post", [](auto p) { return "POST /signed-in?state=good HTTP/1.1\r\nHost: 127.0.0.1:" + p + "\r\n\r\n"; }},
        RequestCase{"http10", [](auto p) { return "GET /signed-in?state=good HTTP/1.0\r\nHost: 127.0.0.1:" + p + "\r\n\r\n"; }},
        RequestCase{"twoSpaces", [](auto p) { return "GET  /signed-in?state=good HTTP/1.1\r\nHost: 127.0.0.1:" + p + "\r\n\r\n"; }},
        RequestCase{"absoluteTarget",
                    [](auto p) { return line("http://127.0.0.1:" + p + "/signed-in?state=good", "Host: 127.0.0.1:" + p + "\r\n"); }},
        RequestCase{"noHost", [](auto) { return line("/signed-in?state=good", ""); }},
        RequestCase{"twoHosts",
                    [](auto p) { return line("/signed-in?state=good", "Host: 127.0.0.1:" + p + "\r\nHost: 127.0.0.1:" + p + "\r\n"); }},
        RequestCase{"hostWithoutPort", [](auto) { return line("/signed-in?state=good", "Host: 127.0.0.1\r\n"); }},
        RequestCase{"otherPort", [](auto) { return line("/signed-in?state=good", "Host: 127.0.0.1:1\r\n"); }},
        RequestCase{"ipv6Host", [](auto p) { return line("/signed-in?state=good", "Host: [::1]:" + p + "\r\n"); }},
        RequestCase{"noQuery", [](auto p) { return line("/signed-in", "Host: 127.0.0.1:" + p + "\r\n"); }},
        RequestCase{"trailingSlash", [](auto p) { return line("/signed-in/?state=good", "Host: 127.0.0.1:" + p + "\r\n"); }},
        RequestCase{"otherCase", [](auto p) { return line("/Signed-in?state=good", "Host: 127.0.0.1:" + p + "\r\n"); }},
        RequestCase{"loneQuestionMark", [](auto p) { return line("/signed-in?", "Host: 127.0.0.1:" + p + "\r\n"); }},
        RequestCase{"hash", [](auto p) { return line("/signed-in?state=good#x", "Host: 127.0.0.1:" + p + "\r\n"); }},
        RequestCase{"quote", [](auto p) { return line("/signed-in?state=good\"", "Host: 127.0.0.1:" + p + "\r\n"); }},
        RequestCase{"lessThan", [](auto p) { return line("/signed-in?state=good<", "Host: 127.0.0.1:" + p + "\r\n"); }},
        RequestCase{"greaterThan", [](auto p) { return line("/signed-in?state=good>", "Host: 127.0.0.1:" + p + "\r\n"); }},
        RequestCase{"nonASCII", [](auto p) { return line("/signed-in?state=good\xc3\xa9", "Host: 127.0.0.1:" + p + "\r\n"); }},
        RequestCase{"strayPercent", [](auto p) { return line("/signed-in?state=good&a=%zz", "Host: 127.0.0.1:" + p + "\r\n"); }},
        RequestCase{"brace", [](auto p) { return line("/signed-in?state=good&a={", "Host: 127.0.0.1:" + p + "\r\n"); }}),
    [](const auto& info) { return info.param.name; });

TEST_F(LoopbackTest, answersOneRedirectAndStops) {
    auto answer = talk(port, "GET /signed-in?code=a%2Fb&state=good HTTP/1.1\r\nhOST:  LOCALHOST:" +
                                     std::to_string(port) + "  \r\nAccept: */*\r\n\r\n");
    EXPECT_EQ(answer, Loopback::redirect("app.velmoran.signin:/acme?code=a%2Fb&state=good"));
    EXPECT_EQ(answer,
              "HTTP/1.1 302 Found\r\nLocation: app.velmoran.signin:/acme?code=a%2Fb&state=good\r\nCache-Control: "
              "no-store\r\nReferrer-Policy: no-referrer\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    EXPECT_FALSE(listener->isListening());
    EXPECT_EQ(talk(port, get("/signed-in?state=good")), "refused");
    listener->restore();
    EXPECT_FALSE(listener->isListening());
}

TEST_F(LoopbackTest, closesWhatItCannotRead) {
    EXPECT_EQ(talk(port, "GET /signed-in?state=good HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                 "\r\nX: \xff\r\n\r\n"),
              "");
    EXPECT_EQ(talk(port, "GET /signed-in?state=good HTTP/1.1\r\nX: " + std::string(16384, 'a')), "");
    int silent = connectTo(port);
    ASSERT_TRUE(testing::eventually([&] { return listener->serving() == 1; }));
    clock->advance(4s);
    pollfd open{silent, POLLIN, 0};
    EXPECT_EQ(::poll(&open, 1, 200), 0);  // still waiting for the head
    // Closed 5 s after it was taken, with nothing sent.
    EXPECT_TRUE(testing::eventually([&] {
        clock->advance(1s);
        return listener->serving() == 0;
    }));
    EXPECT_EQ(readAll(silent), "");
    ::close(silent);
    EXPECT_TRUE(listener->isListening());
}

TEST_F(LoopbackTest, limitsConnections) {
    std::vector<int> held;
    for (int i = 0; i < 4; ++i) held.push_back(connectTo(port));
    // The four are taken for answering before the fifth knocks.
    ASSERT_TRUE(testing::eventually([&] { return listener->serving() == 4; }));
    int fifth = connectTo(port);
    EXPECT_EQ(readAll(fifth), "");  // closed unread, at once
    ::close(fifth);
    for (int fd : held) ::close(fd);
    // Their workers see the ends and let go.
    ASSERT_TRUE(testing::eventually([&] { return listener->serving() == 0; }));
    // 64 taken in the listener's life (the refused fifth does not count):
    // 60 more, then the 65th is closed whatever it sends.
    // Each talk waits for the last one's worker to let go: an answer can
    // arrive before its worker is counted out.
    for (int i = 0; i < 60; ++i) {
        ASSERT_TRUE(testing::eventually([&] { return listener->serving() == 0; }));
        EXPECT_EQ(talk(port, get("/signed-in?state=bad")), notFound);
    }
    EXPECT_EQ(talk(port, get("/signed-in?state=good")), "");
}

TEST(LoopbackPorts, freeAndTaken) {
    auto port = Loopback::freePort();
    ASSERT_TRUE(port);
    EXPECT_GE(*port, 49152);
    Loopback first(*port, "/p", "app.velmoran.signin:/x", [](const std::string&) { return false; });
    EXPECT_EQ(testing::outcome([&] { Loopback second(*port, "/p", "x:/", [](const std::string&) { return false; }); }),
              "Loopback.taken");
    first.stop();
    EXPECT_FALSE(first.isListening());
    first.restore();
    EXPECT_FALSE(first.isListening());
}

}  // namespace
}  // namespace velmoran

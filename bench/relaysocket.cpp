// 120 s of 16 kHz audio (1,200 binary messages of 3,200 bytes, 100 ms each)
// through the relay socket to the local relay stand-in, beside the same
// bytes written over a bare TCP socket to a reader that drops them: the
// difference is what framing, masking and the socket's thread hand-offs cost.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "VelmoranKit/Voice/URLSessionDeepgram.hpp"
#include "tests/support/NodePeer.hpp"

namespace {

using namespace velmoran;

constexpr int messages = 1200;
const std::string audio(3200, '\x11');

void relaySocket(benchmark::State& state) {
    testing::NodePeer relay("relay", "relay.mjs", {"{}"});
    if (relay.port() == 0) {
        state.SkipWithError("the relay stand-in did not start (scripts/setup installs it)");
        return;
    }
    URLSessionDeepgram connector;
    platform::Http::Request request;
    request.url = "ws://127.0.0.1:" + std::to_string(relay.port()) + "/v1/voice/stream";
    long total = 0;
    for (auto _ : state) {
        auto socket = connector.connect(request);
        for (int i = 0; i < messages; ++i) socket->send(audio);
        total += long{messages} * static_cast<long>(audio.size());
        // The relay has read everything once it reports the last byte.
        while (auto line = relay.line()) {
            if (line->ends_with(" " + std::to_string(total))) break;
        }
        socket->close();
    }
    state.SetBytesProcessed(state.iterations() * messages * static_cast<long>(audio.size()));
}
BENCHMARK(relaySocket)->Unit(benchmark::kMillisecond);

void bareTcp(benchmark::State& state) {
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, 4);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    for (auto _ : state) {
        std::thread reader([&] {
            int connection = ::accept(listener, nullptr, nullptr);
            char buffer[65536];
            while (::read(connection, buffer, sizeof buffer) > 0) {
            }
            ::close(connection);
        });
        int out = ::socket(AF_INET, SOCK_STREAM, 0);
        ::connect(out, reinterpret_cast<sockaddr*>(&address), sizeof address);
        for (int i = 0; i < messages; ++i) ::send(out, audio.data(), audio.size(), MSG_NOSIGNAL);
        ::close(out);
        reader.join();
    }
    ::close(listener);
    state.SetBytesProcessed(state.iterations() * messages * static_cast<long>(audio.size()));
}
BENCHMARK(bareTcp)->Unit(benchmark::kMillisecond);

}  // namespace

// Sign-in and MCP: the event-stream early-stop test as the network layer runs
// it (fed all bytes so far at each 4 KiB chunk) against one reading of the
// whole body, and reading and checking an ID token.
#include <string>

#include <benchmark/benchmark.h>
#include "Platform/Foundation/Json.hpp"

#include "VelmoranKit/Apps/IDToken.hpp"
#include "VelmoranKit/Apps/MCPClient.hpp"

namespace velmoran {
namespace {

// About 3 MB of server notifications, then the answer to request 7.
const std::string& stream() {
    // Built once on the first call and held in a static, so building it is never timed.
    static const std::string made = [] {
        std::string out;
        // Each note is one complete event carrying a 400-character message; notes are appended
        // until the body reaches at least 3,000,000 bytes.
        std::string note = "event: message\ndata: {\"jsonrpc\":\"2.0\",\"method\":\"notifications/progress\","
                           "\"params\":{\"progress\":1,\"message\":\"" + std::string(400, 'x') + "\"}}\n\n";
        while (out.size() < 3'000'000) out += note;
        // The answer to id 7 comes last, so a scan must pass every notification before it finds
        // it.
        out += "data: {\"jsonrpc\":\"2.0\",\"id\":7,\"result\":{\"tools\":[]}}\n\n";
        return out;
    }();
    return made;
}

void earlyStopIn4KiBChunks(benchmark::State& state) {
    const auto& bytes = stream();
    for (auto _ : state) {
        // A new scan each iteration keeps state from carrying over between iterations.
        MCPClient::EventScan scan(7);
        std::optional<JSON> found;
        // end grows by 4,096 and is clamped to the body size; each feed gets the whole prefix so
        // far, not just the new chunk, about 733 calls for this body, stopping once something is
        // found or the whole body has been fed.
        for (std::size_t end = 4096;; end += 4096) {
            end = std::min(end, bytes.size());
            found = scan.feed(std::string_view(bytes).substr(0, end));
            if (found || end == bytes.size()) break;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(earlyStopIn4KiBChunks)->Unit(benchmark::kMillisecond);

void oneReadingOfTheWholeBody(benchmark::State& state) {
    const auto& bytes = stream();
    // The whole body in one call, as the comparison for the chunked scan.
    for (auto _ : state) benchmark::DoNotOptimize(MCPClient::event(bytes, 7));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(oneReadingOfTheWholeBody)->Unit(benchmark::kMillisecond);

std::string idToken() {
    nlohmann::json claims{{"iss", "https://login.example/9188040d-6c67-4c5b-b112-36a304b66dad/v2.0"},
                          {"tid", "9188040d-6c67-4c5b-b112-36a304b66dad"}, {"sub", "user-1"}, {"aud", "client"},
                          {"nonce", "n0nce"}, {"exp", 1'800'003'600}, {"iat", 1'800'000'000},
                          {"email", "pat@example.test"}, {"name", "Pat"}};
    // The claims are encoded in standard Base64, then turned into the URL alphabet by mapping + to
    // - and / to _, with trailing = padding removed.
    auto text = Base64URL::standard(claims.dump());
    for (auto& c : text) c = c == '+' ? '-' : c == '/' ? '_' : c;
    while (text.back() == '=') text.pop_back();
    // The fixed header, the claims and a signature part of 342 's' characters are joined by dots.
    return "eyJhbGciOiJSUzI1NiJ9." + text + "." + std::string(342, 's');
}

void idTokenReadAndCheck(benchmark::State& state) {
    Secret token(idToken());
    for (auto _ : state) {
        auto read = IDToken::read(token);
        // The check uses the audience, an issuer pattern containing {tid}, and the nonce from the
        // claims, at a time 100 seconds after iat and before exp.
        bool passes = read && read->isFor("client", {"https://login.example/{tid}/v2.0"}, "n0nce",
                                          platform::Date::fromUnix(1'800'000'100));
        benchmark::DoNotOptimize(passes);
    }
}
BENCHMARK(idTokenReadAndCheck);

}  // namespace
}  // namespace velmoran

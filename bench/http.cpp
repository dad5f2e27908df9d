// One 1 MB body from a local TLS server, through ConnectionNet::once against a
// bare libcurl transfer of the same body in the same run: the difference is
// what the layer's guarantees cost (address check, watchdog, cap, callbacks).
// And the streamed-answer reader over a 4,000-line completion.
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include "Platform/Foundation/Json.hpp"

#include "VelmoranKit/Apps/ConnectionNet.hpp"
#include "VelmoranKit/Cloud/NDJSONAnswer.hpp"
#include "tests/support/TlsServer.hpp"

namespace {

using namespace velmoran;

// The members initialise in declaration order, so the certificates exist before the server takes
// their address, and the body exists before any request can reach the route.
struct Fixture {
    testing::TlsCertificates certificates;
    testing::LocalServer server{&certificates};
    std::string body = std::string(1'000'000, 'b');

    Fixture() {
        // The route captures this, which stays valid because the fixture is a function-local
        // static that lives until the program exits.
        server.routes().Get("/body", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(body, "application/octet-stream");
        });
        // Routes are registered before start, so the first request already finds /body.
        server.start();
    }
    static Fixture& shared() {
        // Built once, on first use, and shared by all three transfer benchmarks, so each reads the
        // same body from the same server and port; C++ makes this initialisation safe under
        // concurrent first calls.
        static Fixture fixture;
        return fixture;
    }
};

void ConnectionNetOnce(benchmark::State& state) {
    auto& fixture = Fixture::shared();
    // The settings point at the test authority file and send api.test to the local server's port,
    // so the request leaves the machine only in name.
    const ConnectionNet net([&](platform::Http::Configuration& settings) {
        settings.extraAuthorities = fixture.certificates.authorityFile();
        settings.loopbackPorts["api.test"] = fixture.server.port();
    });
    platform::Http::Request request;
    request.url = "https://api.test/body";
    for (auto _ : state) {
        // The request goes through ConnectionNet with api.test as the only listed host, ten
        // seconds of Patience and ConnectionNet::cap.
        const auto answer = net.once(request, {"api.test"}, Patience(std::chrono::seconds(10)), ConnectionNet::cap);
        benchmark::DoNotOptimize(answer.body.size());
    }
    // Bytes are counted as the body's 1,000,000 per iteration, the same figure BareCurl reports,
    // so their throughputs compare directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 1'000'000);
}
BENCHMARK(ConnectionNetOnce)->Unit(benchmark::kMillisecond);

// libcurl write callback: appends each chunk to the std::string set through CURLOPT_WRITEDATA;
// returning the full size * count tells libcurl that every byte was taken.
size_t collect(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

void BareCurl(benchmark::State& state) {
    auto& fixture = Fixture::shared();
    const std::string connectTo = "api.test:443:127.0.0.1:" + std::to_string(fixture.server.port());
    curl_slist* mapping = curl_slist_append(nullptr, connectTo.c_str());
    // One easy handle is reused for every iteration, so libcurl can keep its connection between
    // transfers.
    CURL* easy = curl_easy_init();
    for (auto _ : state) {
        std::string received;
        curl_easy_setopt(easy, CURLOPT_URL, "https://api.test/body");
        curl_easy_setopt(easy, CURLOPT_CONNECT_TO, mapping);
        curl_easy_setopt(easy, CURLOPT_CAINFO, fixture.certificates.authorityFile().c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &received);
        curl_easy_perform(easy);
        benchmark::DoNotOptimize(received.size());
    }
    curl_easy_cleanup(easy);
    // The mapping list is freed only after the handle that uses it is cleaned up.
    curl_slist_free_all(mapping);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 1'000'000);
}
BENCHMARK(BareCurl)->Unit(benchmark::kMillisecond);

void NDJSONAnswerRead(benchmark::State& state) {
    std::vector<std::string> lines;
    // Each line is a one-key object such as {"t":"word0 "}; the last line carries done, credits
    // and model.
    for (int i = 0; i < 4000; ++i) lines.push_back(nlohmann::json{{"t", "word" + std::to_string(i) + " "}}.dump());
    lines.push_back(R"({"done":true,"credits":{"used":18,"left":82},"model":"m1"})");
    for (auto _ : state) {
        // A fresh reader per iteration keeps the text it gathered from carrying into the next
        // pass.
        NDJSONAnswer answer;
        for (const auto& line : lines) benchmark::DoNotOptimize(answer.read(line));
        benchmark::DoNotOptimize(answer.finished());
    }
    // 4001 is the 4,000 token lines plus the closing line.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 4001);
}
BENCHMARK(NDJSONAnswerRead)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {
// Sends the same request through the platform Http session directly, with the same settings as
// ConnectionNetOnce; the data handler appends each chunk and returns true.
void HttpSessionSend(benchmark::State& state) {
    auto& fixture = Fixture::shared();
    velmoran::platform::Http::Configuration settings;
    settings.extraAuthorities = fixture.certificates.authorityFile();
    settings.loopbackPorts["api.test"] = fixture.server.port();
    velmoran::platform::Http::Session session(settings);
    velmoran::platform::Http::Request request;
    request.url = "https://api.test/body";
    for (auto _ : state) {
        std::string body;
        velmoran::platform::Http::Handlers handlers;
        handlers.data = [&](std::string_view chunk) {
            body.append(chunk);
            return true;
        };
        session.send(request, handlers);
        benchmark::DoNotOptimize(body.size());
    }
}
BENCHMARK(HttpSessionSend)->Unit(benchmark::kMillisecond);
}  // namespace

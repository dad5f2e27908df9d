// One streamed answer from a local provider speaking Mistral's chat events in
// 20-byte deltas, as much as the line cap lets through (just under 1 MB of
// event lines), through Assistants::ask against a bare libcurl read of the
// same body: the difference is what the reading costs (line splitting, the
// event reader, the growing answer handed to the callback).
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include "Platform/Foundation/Defaults.hpp"
#include "VelmoranKit/Apps/ConnectionNet.hpp"
#include "VelmoranKit/Apps/SecretStore.hpp"
#include "VelmoranKit/Cloud/AssistantNet.hpp"
#include "VelmoranKit/Cloud/Assistants.hpp"
#include "tests/support/TlsServer.hpp"

namespace {

using namespace velmoran;

// The name the fixture's certificate is issued for. Both benchmarks send this host to the local
// server, through loopbackPorts and CONNECT_TO respectively.
constexpr std::string_view host = "api.mistral.ai";

// The event lines are built once. Lines are added while the running total plus one more line stays
// within AssistantNet::linesCap, with the "[DONE]" line counted from the start and newlines not
// counted. answered sums the delta bytes, 20 per line.
struct Fixture {
    testing::TlsCertificates certificates{{std::string(host)}};
    testing::LocalServer server{&certificates};
    std::string body;
    std::size_t answered = 0;

    Fixture() {
        const std::string delta(20, 'w');
        const std::string line = R"(data: {"choices":[{"delta":{"content":")" + delta + R"("}}]})";
        const std::string done = "data: [DONE]";
        std::size_t total = done.size();
        while (total + line.size() <= AssistantNet::linesCap) {
            body += line + "\n";
            total += line.size();
            answered += delta.size();
        }
        body += done + "\n";
        // Every POST gets the whole body at once as an event stream, whatever it asks.
        server.routes().Post("/v1/chat/completions", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(body, "text/event-stream");
        });
        server.start();
    }
    // One server and body are shared by both benchmarks, started on first use.
    static Fixture& shared() {
        static Fixture fixture;
        return fixture;
    }
};

// The key sits in a memory store. Settings live in a temp folder named per process, which is
// removed at the end. The net trusts the fixture's authority and sends the host to the server's
// port.
void AssistantsAsk(benchmark::State& state) {
    auto& fixture = Fixture::shared();
    const auto store = std::make_shared<MemoryStore>();
    store->add(Assistants::keyName("mistral"), "bench-key-0123456789", 1);
    const auto folder = std::filesystem::temp_directory_path() / ("velmoran-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto net = std::make_shared<AssistantNet>([&](platform::Http::Configuration& settings) {
        settings.extraAuthorities = fixture.certificates.authorityFile();
        settings.loopbackPorts[std::string(host)] = fixture.server.port();
    });
    const Assistants assistants(Assistants::Config(true, "", std::nullopt), store,
                                KeyboardSettings(platform::Defaults::atFile(folder / "settings.plist")), net,
                                ConnectionNet());
    const auto mistral = *Assistant::of("mistral");
    std::size_t seen = 0;
    for (auto _ : state) {
        const auto answer = assistants.ask(
            mistral, {"", "Hi", "mistral-small-latest"}, [&](const std::string& soFar) { seen = soFar.size(); }, {});
        benchmark::DoNotOptimize(answer.size());
    }
    benchmark::DoNotOptimize(seen);
    std::filesystem::remove_all(folder);
    // Counts body bytes per iteration, the same as the bare read, so the two throughputs compare.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fixture.body.size()));
}
BENCHMARK(AssistantsAsk)->Unit(benchmark::kMillisecond);

// libcurl write callback. Returning size * count tells libcurl that every byte was taken.
size_t collect(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

void BareCurlRead(benchmark::State& state) {
    auto& fixture = Fixture::shared();
    // The CONNECT_TO entry sends the host's port 443 to the local server on 127.0.0.1.
    const std::string connectTo = std::string(host) + ":443:127.0.0.1:" + std::to_string(fixture.server.port());
    curl_slist* mapping = curl_slist_append(nullptr, connectTo.c_str());
    // One easy handle is reused for every iteration, with its options set again each time.
    CURL* easy = curl_easy_init();
    const std::string url = "https://" + std::string(host) + "/v1/chat/completions";
    for (auto _ : state) {
        std::string received;
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        // Setting POST fields makes the request a POST, matching the server's only route.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, "{}");
        curl_easy_setopt(easy, CURLOPT_CONNECT_TO, mapping);
        curl_easy_setopt(easy, CURLOPT_CAINFO, fixture.certificates.authorityFile().c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &received);
        curl_easy_perform(easy);
        benchmark::DoNotOptimize(received.size());
    }
    curl_easy_cleanup(easy);
    curl_slist_free_all(mapping);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fixture.body.size()));
}
BENCHMARK(BareCurlRead)->Unit(benchmark::kMillisecond);

}  // namespace

// Accounts and tokens: a still-good token (one store read), record edits
// while another process edits the same record, and reading a large tool list.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include "Platform/Foundation/Json.hpp"

#include "VelmoranKit/Apps/JSON.hpp"
#include "VelmoranKit/Apps/TokenKeeper.hpp"

namespace velmoran {
namespace {

using platform::Date;

// A fresh VELMORAN_HOME for the whole run.
const std::filesystem::path& home() {
    // Runs once. mkdtemp fills in the XXXXXX in place through pattern.data(), and the run aborts
    // if it fails. VELMORAN_HOME is overwritten before any store is made, which is why the
    // keychain benchmarks call home() first.
    static const std::filesystem::path made = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmoran-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        setenv("VELMORAN_HOME", pattern.c_str(), 1);
        return std::filesystem::path(pattern);
    }();
    return made;
}

// A provider whose token endpoint and allowed host are both on auth.test.
OAuthProvider provider() {
    OAuthProvider made;
    made.id = "acme";
    made.token = "https://auth.test/token";
    made.hosts = {"auth.test"};
    return made;
}

// The access token is valid from now for 86400 seconds, one day, so it stays good for the whole
// run.
AccountRecord goodRecord() {
    AccountRecord record;
    record.provider = "acme";
    record.subject = "s";
    record.email = "s@example.test";
    record.scopes = {"read"};
    record.refresh = Secret("refresh");
    record.access = Secret("access");
    record.accessFrom = Date::now();
    record.accessUntil = Date::now().adding(86400);
    return record;
}

// The record is removed and then added, so a copy left from an earlier run is replaced. The key
// combines the provider id "acme" with subject "s". Each iteration times token() over a stored
// token that has not expired.
void stillGoodToken(benchmark::State& state, std::shared_ptr<const SecretStore> store) {
    auto record = goodRecord();
    store->remove("account:acme:s");
    store->add("account:acme:s", record.encoded(), 1);
    TokenKeeper keeper(provider(), store, ConnectionNet());
    auto account = record.account();
    Patience patience(std::chrono::hours(1));
    for (auto _ : state) benchmark::DoNotOptimize(keeper.token(account, std::nullopt, patience));
}

void BM_TokenKeeperStillGoodKeychain(benchmark::State& state) {
    home();
    stillGoodToken(state, std::make_shared<KeychainStore>());
}
BENCHMARK(BM_TokenKeeperStillGoodKeychain);

void BM_TokenKeeperStillGoodMemory(benchmark::State& state) { stillGoodToken(state, std::make_shared<MemoryStore>()); }
BENCHMARK(BM_TokenKeeperStillGoodMemory);

// Measures this process's changes while a forked child changes the same record without pause. Real
// time is used because time spent waiting on the other process does not show as CPU time.
void BM_AccountBookChangeContended(benchmark::State& state) {
    home();
    auto store = std::make_shared<KeychainStore>();
    AccountBook book{"acme", store};
    store->remove(book.key("s"));
    store->add(book.key("s"), goodRecord().encoded(), 1);
    // The other process edits the same record as fast as it can.
    pid_t other = ::fork();
    // This branch runs only in the child, where fork returned 0. It loops until the parent sends
    // SIGKILL and reaps it, ignoring VaultError so it keeps competing.
    if (other == 0) {
        AccountBook theirs{"acme", std::make_shared<KeychainStore>()};
        for (long i = 0;; ++i) {
            try {
                theirs.change("s", [i](AccountRecord& record) { record.place = "theirs-" + std::to_string(i); });
            } catch (const VaultError&) {
            }
        }
    }
    long i = 0;
    for (auto _ : state) {
        // Pre-incrementing gives each change a different email.
        book.change("s", [&i](AccountRecord& record) { record.email = "mine-" + std::to_string(++i); });
    }
    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
}
BENCHMARK(BM_AccountBookChangeContended)->UseRealTime();

// Appends tool objects until the text reaches 3,000,000 bytes, so the last one may pass that mark.
// A comma goes before every object but the first.
std::string toolList() {
    std::string out = "{\"tools\":[";
    for (int i = 0; out.size() < 3'000'000; ++i) {
        if (i) out += ',';
        out += R"({"name":"tool_)" + std::to_string(i) +
               R"(","description":"Finds the items of a project by their state and owner, newest first.",)"
               R"("inputSchema":{"type":"object","properties":{"query":{"type":"string"},"limit":{"type":"number"},)"
               R"("states":{"type":"array","items":{"type":"string"}}},"required":["query"]}})";
    }
    // Closes the tools array and the outer object.
    return out + "]}";
}

void BM_JSONReadToolList(benchmark::State& state) {
    auto text = toolList();
    for (auto _ : state) benchmark::DoNotOptimize(JSON::read(text));
    // Reporting the bytes read gives throughput, which can be compared with nlohmann below.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_JSONReadToolList)->Unit(benchmark::kMillisecond);

void BM_NlohmannParseToolList(benchmark::State& state) {
    auto text = toolList();
    // The same text parsed by nlohmann, as a baseline for JSON::read.
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_NlohmannParseToolList)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmoran

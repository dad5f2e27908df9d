// The hub's account questions for an app with five accounts: every call
// reads every record again, so the keychain file's cost is the whole cost.
// The same questions over the store in memory show what the hub adds.
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "VelmoranKit/Apps/Connections.hpp"
#include "VelmoranKit/Apps/GoogleScope.hpp"

namespace velmoran {
namespace {

// A fresh VELMORAN_HOME for the whole run.
const std::filesystem::path& home() {
    static const std::filesystem::path made = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmoran-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        setenv("VELMORAN_HOME", pattern.c_str(), 1);
        return std::filesystem::path(pattern);
    }();
    return made;
}

std::shared_ptr<Connections> hubOver(std::shared_ptr<const SecretStore> store) {
    const Connections::Config config(
        std::map<std::string, std::string>{{"VLGoogleClientID", "1234-abc9.apps.googleusercontent.com"}});
    auto hub = std::make_shared<Connections>(config, store, ConnectionNet());
    const auto& book = hub->google()->book();
    for (int i = 0; i < 5; ++i) {
        const std::string subject = "subject-" + std::to_string(i);
        store->remove(book.key(subject));
        AccountRecord record;
        record.provider = "google";
        record.subject = subject;
        record.email = subject + "@example.test";
        record.scopes = {GoogleScope::events, GoogleScope::calendars};
        record.refresh = Secret("refresh-" + subject);
        record.access = Secret("access-" + subject);
        record.accessFrom = platform::Date::now();
        record.accessUntil = platform::Date::now().adding(86400);
        // The last account lacks a scope, so state() walks every record.
        if (i < 4) record.scopes.erase(GoogleScope::events);
        store->add(book.key(subject), record.encoded(), 1);
    }
    return hub;
}

std::shared_ptr<const SecretStore> keychain() {
    home();
    return std::make_shared<KeychainStore>();
}

void state(benchmark::State& run, std::shared_ptr<const SecretStore> store) {
    auto hub = hubOver(std::move(store));
    for (auto _ : run) benchmark::DoNotOptimize(hub->state("google-calendar"));
}

void readable(benchmark::State& run, std::shared_ptr<const SecretStore> store) {
    auto hub = hubOver(std::move(store));
    for (auto _ : run) benchmark::DoNotOptimize(hub->readable("google-calendar"));
}

BENCHMARK_CAPTURE(state, keychain, keychain());
BENCHMARK_CAPTURE(state, memory, std::make_shared<MemoryStore>());
BENCHMARK_CAPTURE(readable, keychain, keychain());
BENCHMARK_CAPTURE(readable, memory, std::make_shared<MemoryStore>());

}  // namespace
}  // namespace velmoran

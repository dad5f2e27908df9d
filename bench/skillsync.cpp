// The two-way skill sync against the local fake backend: a sync of 500
// skills with nothing to push, and folding a page of 500 pulled skills into
// a file of 500.
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Platform/Foundation/Defaults.hpp"
#include "VelmoranKit/Skills/SyncEngine.hpp"
#include "tests/support/FakeBackend.hpp"
#include "tests/support/TempHome.hpp"

namespace {

using namespace velmoran;

// Every token request gets the same fixed string, whatever the stop token says.
struct Tokens : TokenProvider {
    std::string token(std::stop_token) override { return "bench"; }
};

// Builds skill number i with id "s" plus i and the given stamp; every other field is the same for
// each i, so two calls with the same i differ only in their stamp (i = 7 gives id "s7" and name
// "Skill 7").
Skill skillNumber(int i, std::string stamp) {
    return Skill{"s" + std::to_string(i), "Skill " + std::to_string(i), SkillColor::teal, "star",
                 "Do the thing number " + std::to_string(i) + ".", {}, {}, false, std::move(stamp), false};
}

void syncWithNothingToPush(benchmark::State& state) {
    testing::TempHome home;
    testing::FakeBackend backend;
    SkillStore store(home.path() / "device");
    // The store is filled with 500 skills once, before the timed loop starts.
    store.update([](std::vector<Skill>& list) {
        for (int i = 0; i < 500; ++i) list.push_back(skillNumber(i, "2026-12-01T00:00:00.000Z"));
    });
    auto client = std::make_shared<APIClient>(backend.base(), std::make_shared<Tokens>(),
                                              std::make_shared<platform::Http::Session>());
    SyncEngine engine(store, client, platform::Defaults::atFile(home.path() / "sync.json"), "a1");
    // This sync runs before the first iteration, so only the syncs inside the loop are timed.
    engine.sync();  // everything pushed once
    for (auto _ : state) benchmark::DoNotOptimize(engine.sync());
}
BENCHMARK(syncWithNothingToPush)->Unit(benchmark::kMillisecond);

void applyAPage(benchmark::State& state) {
    testing::TempHome home;
    testing::FakeBackend backend;
    SkillStore store(home.path() / "device");
    // Unlike the sync benchmark, this client is built without a session argument.
    auto client = std::make_shared<APIClient>(backend.base(), std::make_shared<Tokens>());
    SyncEngine engine(store, client, platform::Defaults::atFile(home.path() / "sync.json"), "a1");
    std::vector<Skill> page;
    // The page has the same 500 ids as the store but a different stamp, so each pulled skill meets
    // a stored skill with its id.
    for (int i = 0; i < 500; ++i) page.push_back(skillNumber(i, "2026-12-02T00:00:00.000Z"));
    for (auto _ : state) {
        // The store is reset with timing paused, so each apply starts from the same 500 skills and
        // only apply is measured.
        state.PauseTiming();
        store.update([](std::vector<Skill>& list) {
            list.clear();
            for (int i = 0; i < 500; ++i) list.push_back(skillNumber(i, "2026-12-01T00:00:00.000Z"));
        });
        state.ResumeTiming();
        // The second argument is passed as an empty brace list.
        benchmark::DoNotOptimize(engine.apply(page, {}));
    }
}
BENCHMARK(applyAPage)->Unit(benchmark::kMillisecond);

}  // namespace

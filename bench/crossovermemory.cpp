// The crossover memory: word numbers per reading, cost queries, and the store.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Keyboard/CrossoverStore.hpp"

namespace {

using namespace velmoran;

// Builds one large memory for the English language, shared by the benchmarks below that need one.
// The loop stores 1,500 word counts under keys of n times 2654435761 in 32-bit unsigned
// arithmetic, which wraps; because the factor is odd, the 1,500 keys are all distinct. Counts
// cycle from 1 to 200, so n = 1 gives key 2654435761 with count 2.
CrossoverMemory big() {
    CrossoverMemory memory(platform::Date::now());
    auto& words = memory.words["en"];
    for (std::uint32_t n = 0; n < 1500; ++n) words.counts[n * 2654435761u] = static_cast<std::uint8_t>(1 + n % 200);
    words.seen = 9000;
    auto& letters = memory.letters["en"];
    // Fills 40 × 30 = 1,200 letter pairs; each key packs the first code in the high 32 bits and
    // the second in the low 32, and the value is 1 + a + b, from 1 to 69 (a = 1, b = 2 gives (0x62
    // << 32) | 0x63 with value 4).
    for (std::uint64_t a = 0; a < 40; ++a)
        for (std::uint64_t b = 0; b < 30; ++b) letters.pairs[((0x61 + a) << 32) | (0x61 + b)] = static_cast<std::uint16_t>(1 + a + b);
    return memory;
}

void SecretNumber(benchmark::State& state) {
    // The secret is made once, outside the loop, so only number() is timed.
    const auto secret = CrossoverSecret::fresh();
    for (auto _ : state) benchmark::DoNotOptimize(secret.number("crossover", "en"));
}
BENCHMARK(SecretNumber);

void MemoryCost(benchmark::State& state) {
    const auto memory = big();
    const std::vector<std::string> word{"k", "e", "y", "b", "o", "a", "r", "d"};
    for (auto _ : state) benchmark::DoNotOptimize(memory.cost(word, KeyboardLanguage{"en"}));
}
BENCHMARK(MemoryCost);

void MemoryShare(benchmark::State& state) {
    const auto memory = big();
    // This key is the one stored for n = 1 in big(), so the lookup finds an entry.
    for (auto _ : state) benchmark::DoNotOptimize(memory.share(2654435761u, KeyboardLanguage{"en"}, 3));
}
BENCHMARK(MemoryShare);

struct Folder {
    // The process id in the name keeps benchmark processes that run at once from sharing a folder;
    // the destructor removes the folder and everything in it when the benchmark returns.
    std::filesystem::path path = std::filesystem::temp_directory_path() / ("crossover-bench-" + std::to_string(::getpid()));
    ~Folder() { std::filesystem::remove_all(path); }
};

void StoreSave(benchmark::State& state) {
    Folder folder;
    const CrossoverStore store(folder.path);
    const auto memory = big();
    const auto secret = CrossoverSecret::fresh();
    for (auto _ : state) store.save(memory, secret);
}
BENCHMARK(StoreSave);

void StoreLoad(benchmark::State& state) {
    Folder folder;
    const CrossoverStore store(folder.path);
    const auto secret = CrossoverSecret::fresh();
    for (auto _ : state) {
        // Saving is kept out of the timing, and a fresh save each round means every load reads the
        // memory just written.
        state.PauseTiming();
        store.save(big(), secret);
        state.ResumeTiming();
        benchmark::DoNotOptimize(store.load());
    }
}
BENCHMARK(StoreLoad);

}  // namespace

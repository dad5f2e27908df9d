// Letter packs: loading a 5-gram pack of realistic size and the cost of a
// 10-letter word under it (per reading, per key press).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "VelmoranKit/Keyboard/CrossoverLetterModel.hpp"

namespace {

using namespace velmoran;

// Appends the value as four bytes, lowest byte first, so 0x01020304 becomes the bytes 04 03 02 01.
void put32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// 26 letters, order 5, about 150,000 grams and 40,000 contexts per level.
const std::string& pack() {
    // Built once, on the first call to pack(), and kept for the program run; later calls hand back
    // the same bytes.
    static const std::string bytes = [] {
        std::string out = "VLLM";
        out += static_cast<char>(1);
        out += static_cast<char>(5);
        // The 27 matches the base of the keys below, where each level's keys stay under a power of
        // 27.
        out += static_cast<char>(27);
        out += '\0';
        // One entry per letter: a length byte of 1, then the letter.
        for (char c = 'a'; c <= 'z'; ++c) {
            out += static_cast<char>(1);
            out += c;
        }
        // A fixed seed, so every run builds the same pack.
        std::mt19937 random(7);
        for (int i = 0; i < 256 * 2 + 27; ++i) {
            // Values go 0, -0.1, … down to -9.6 and start again at 0 every 97 entries; the float's
            // raw bits are written.
            const float v = -static_cast<float>(i % 97) / 10;
            std::uint32_t bits;
            std::memcpy(&bits, &v, 4);
            put32(out, bits);
        }
        for (int n = 2; n <= 5; ++n) {
            std::uint64_t span = 1;
            // Keys of level n lie below 27^n: for n = 5, grams below 14,348,907 and contexts below
            // 531,441.
            for (int k = 0; k < n; ++k) span *= 27;
            std::vector<std::uint32_t> grams, contexts;
            for (int i = 0; i < 150000; ++i) grams.push_back(static_cast<std::uint32_t>(random() % span));
            for (int i = 0; i < 40000; ++i) contexts.push_back(static_cast<std::uint32_t>(random() % (span / 27)));
            // Sorted and deduplicated, so each list is ascending and may hold slightly fewer than
            // 150,000 or 40,000 keys after collisions.
            for (auto* keys : {&grams, &contexts}) {
                std::sort(keys->begin(), keys->end());
                keys->erase(std::unique(keys->begin(), keys->end()), keys->end());
            }
            put32(out, static_cast<std::uint32_t>(grams.size()));
            put32(out, static_cast<std::uint32_t>(contexts.size()));
            for (const auto key : grams) put32(out, key);
            // Each key list is followed by one random byte per key.
            for (std::size_t i = 0; i < grams.size(); ++i) out += static_cast<char>(random() % 256);
            for (const auto key : contexts) put32(out, key);
            for (std::size_t i = 0; i < contexts.size(); ++i) out += static_cast<char>(random() % 256);
        }
        return out;
    }();
    return bytes;
}

void Load(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(CrossoverLetterModel::read(pack(), {"en"}));
}
BENCHMARK(Load)->Unit(benchmark::kMillisecond);

void Cost(benchmark::State& state) {
    // Read once outside the timed loop, so only cost() is measured, over a word given as ten
    // one-letter strings.
    const auto model = CrossoverLetterModel::read(pack(), {"en"});
    const std::vector<std::string> word{"c", "r", "o", "s", "s", "o", "v", "e", "r", "s"};
    for (auto _ : state) benchmark::DoNotOptimize(model->cost(word, true));
}
BENCHMARK(Cost);

}  // namespace

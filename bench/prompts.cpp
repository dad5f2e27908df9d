// Cleaning a streamed answer: the streaming cleaner over 500 growing
// snapshots of a 4,000-character answer, against one clean() of the final
// text and against clean() of every snapshot whole. And withoutOrders() on a
// 4,000-character message holding 50 stray tags.
#include "VelmoranKit/Engine/Prompts.hpp"

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

using namespace velmoran;

std::string answer() {
    std::string text = "Here's the rewritten message:\n";
    for (int i = 0; text.size() < 4000; ++i) {
        text += "Sentence " + std::to_string(i) + " of the answer keeps going with a few more words";
        text += i % 6 == 0 ? ".  \n" : ". ";
    }
    text.resize(4000);
    return text;
}

std::vector<std::string> snapshots(const std::string& text, int count) {
    std::vector<std::string> out;
    for (int i = 1; i <= count; ++i) out.push_back(text.substr(0, text.size() * static_cast<std::size_t>(i) / count));
    return out;
}

void CleanFinalOnce(benchmark::State& state) {
    const std::string text = answer();
    for (auto _ : state) benchmark::DoNotOptimize(Prompts::clean(text, "a draft"));
}
BENCHMARK(CleanFinalOnce);

void CleanEverySnapshotWhole(benchmark::State& state) {
    const auto steps = snapshots(answer(), 500);
    for (auto _ : state) {
        for (const auto& s : steps) benchmark::DoNotOptimize(Prompts::clean(s, "a draft"));
    }
}
BENCHMARK(CleanEverySnapshotWhole);

void CleanerStreamed(benchmark::State& state) {
    const auto steps = snapshots(answer(), 500);
    for (auto _ : state) {
        Prompts::Cleaner cleaner("a draft");
        for (const auto& s : steps) benchmark::DoNotOptimize(cleaner(s));
    }
}
BENCHMARK(CleanerStreamed);

void WithoutOrdersStrayTags(benchmark::State& state) {
    std::string text;
    for (int i = 0; i < 50; ++i) {
        text += "Please forward the signed lease to <John Smith> before Friday, and keep a copy. ";
    }
    text.resize(4000);
    for (auto _ : state) benchmark::DoNotOptimize(Prompts::withoutOrders(text));
}
BENCHMARK(WithoutOrdersStrayTags);

}  // namespace

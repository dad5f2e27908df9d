// The shipped word data: decoding the largest packed lists, and the first
// build of the wrong-layout fixer's word sets from the shipped tables (what
// the first polish request of a process pays).
#include <benchmark/benchmark.h>

#include "VelmoranKit/Keyboard/CrossoverTongue.hpp"
#include "VelmoranKit/Keyboard/Data/KeyboardData.hpp"
#include "VelmoranKit/Text/WrongKeys.hpp"

namespace {

using namespace velmoran;

void BM_UnpackKoreanList(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(CrossoverTongue::unpack(KeyboardData::koreanList()));
}
BENCHMARK(BM_UnpackKoreanList);

void BM_UnpackEnglishCrossoverTable(benchmark::State& state) {
    const auto packed = *CrossoverWordTables::packed("en");
    for (auto _ : state) benchmark::DoNotOptimize(CrossoverTongue::unpack(packed));
}
BENCHMARK(BM_UnpackEnglishCrossoverTable);

void BM_WrongKeysFirstListsFromShippedTables(benchmark::State& state) {
    for (auto _ : state) {
        WrongKeys::Lists lists;
        benchmark::DoNotOptimize(lists.english());
        benchmark::DoNotOptimize(lists.syllables());
    }
}
BENCHMARK(BM_WrongKeysFirstListsFromShippedTables);

}  // namespace

// The converter's tables, per call: the time-zone look-up over every
// identifier, written currency amounts and unit words.
#include <string>

#include <benchmark/benchmark.h>

#include "VelmoranKit/Find/Currency.hpp"
#include "VelmoranKit/Find/Measure.hpp"
#include "VelmoranKit/Find/Zone.hpp"

namespace {

using namespace velmoran;

void zoneCity(benchmark::State& state, const std::string& word) {
    (void)Zone::city(word);  // the identifier list is read once
    for (auto _ : state) benchmark::DoNotOptimize(Zone::city(word));
}
BENCHMARK_CAPTURE(zoneCity, no_zone, std::string("marmalade"));
BENCHMARK_CAPTURE(zoneCity, new_york, std::string("new york"));

void currencyWritten(benchmark::State& state) {
    const Currency& dollar = *Currency::ofCode("USD");
    double amount = 1234.5;
    for (auto _ : state) {
        benchmark::DoNotOptimize(dollar.written(amount, "en", false));
        amount += 0.01;
    }
}
BENCHMARK(currencyWritten);

void measureNamed(benchmark::State& state, const std::string& word) {
    for (auto _ : state) benchmark::DoNotOptimize(Measure::named(word));
}
BENCHMARK_CAPTURE(measureNamed, last_row, std::string("litres per 100 km"));
BENCHMARK_CAPTURE(measureNamed, several, std::string("킬로"));
BENCHMARK_CAPTURE(measureNamed, none, std::string("marmalade"));

}  // namespace

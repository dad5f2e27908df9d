// The crossover decoder: re-reading a word's presses on another layout (the
// mid-word weighing runs it for every other language on every key press),
// and the slip weighing of a long word.
#include <benchmark/benchmark.h>

#include <string>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Keyboard/CrossoverDecoder.hpp"
#include "VelmoranKit/Keyboard/CrossoverScorer.hpp"
#include "VelmoranKit/Keyboard/CrossoverTongue.hpp"
#include "VelmoranKit/Keyboard/LanguageKeys.hpp"

namespace {

using namespace velmoran;

// Every language gets its tongue from the first layout it lists, with dollar currency keys and the
// same remaining arguments, so the cases differ only in language and layout.
CrossoverTongue tongueOf(const std::string& code) {
    const auto layout = LanguageCatalog::layout(LanguageCatalog::info(code)->layouts.front(), CurrencyKeys::dollar());
    return CrossoverTongue({code}, layout, 393, false, false, std::nullopt);
}

std::vector<CrossoverPress> typing(const std::string& word, const CrossoverTongue& on) {
    std::vector<CrossoverPress> presses;
    for (const auto c : platform::characters(word))
        for (const auto& place : on.places)
            if (place.id == c) {
                CrossoverPress press;
                press.point = place.middle;
                press.key = press.text = place.id;
                presses.push_back(press);
            }
    return presses;
}

void Read(benchmark::State& state, const char* code, std::size_t length) {
    const auto english = tongueOf("en");
    const auto other = tongueOf(code);
    std::string word;
    while (word.size() < length) word += "qwertyuiopasdfghjkl"[word.size() % 19];
    // The presses come from the English tongue but are read on the other one, which is the
    // crossover case being timed.
    const auto presses = typing(word, english);
    for (auto _ : state) benchmark::DoNotOptimize(CrossoverDecoder::read(presses, other, false));
}
BENCHMARK_CAPTURE(Read, korean10, "ko", 10);
BENCHMARK_CAPTURE(Read, russian10, "ru", 10);
BENCHMARK_CAPTURE(Read, russian40, "ru", 40);

void Slips(benchmark::State& state) {
    const auto russian = tongueOf("ru");
    // The strokes are built once, outside the timed loop, so only the weighing from stroke 0 is
    // measured.
    const auto letters = CrossoverTongue::strokes("достопримечате", russian.language, false);
    for (auto _ : state) benchmark::DoNotOptimize(CrossoverSlips::weigh(letters, 0, russian, true));
}
BENCHMARK(Slips);

}  // namespace

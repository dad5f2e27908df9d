// The suggestion bar's words for each keystroke, the next words, and the
// language key's and letter keys' captions read while keys are drawn.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Runtime/MainQueue.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel+Staging.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"
#include "VelmoranKit/Keyboard/StringTarget.hpp"

namespace {

using namespace velmoran;

// A model with the language's word list loaded.
std::shared_ptr<KeyboardModel> loaded(const char* code) {
    // The second language and the dollar currency keys are the same for every language benchmarked
    // here.
    auto model = KeyboardModel::make(std::make_shared<StringTarget>());
    model->setLanguages({{code}, {"en"}}, {}, CurrencyKeys::dollar());
    model->prepareWordList({code});
    // Drives the main queue until no word list is still loading, for at most 60 seconds. Without
    // this, the first timed keystrokes would pay for loading.
    platform::MainQueue::shared().runUntil([&] { return model->wordListLoading().empty(); },
                                           std::chrono::seconds(60));
    return model;
}

void BarWordsPerKeystroke(benchmark::State& state, const char* code, std::vector<std::string> prefixes) {
    auto model = loaded(code);
    // The Arg(0) and Arg(1) registrations run each language once with crossover learning off and
    // once with it on.
    model->crossover().learns = state.range(0) != 0;
    // The system's suggestions are fixed and cheap: "tho" yields "thos" and "thoed". The timing is
    // then mostly the model's own merging.
    const BarAsk::System host = [](const std::string& word, const KeyboardLanguage&) {
        return std::vector<std::string>{word + "s", word + "ed"};
    };
    std::size_t i = 0;
    for (auto _ : state) {
        // Cycling the prefixes in order mimics typing one word letter by letter, then starting it
        // again.
        const std::string& word = prefixes[i++ % prefixes.size()];
        const BarAsk ask = model->barAsk(word, host);
        benchmark::DoNotOptimize(model->barWords(ask.run(), word));
    }
}
BENCHMARK_CAPTURE(BarWordsPerKeystroke, English, "en", {"t", "th", "tho", "thou", "thoug"})->Arg(0)->Arg(1);
BENCHMARK_CAPTURE(BarWordsPerKeystroke, Spanish, "es", {"m", "ma", "man", "mana", "manan"})->Arg(0)->Arg(1);

void NextWords(benchmark::State& state) {
    auto model = loaded("en");
    bool start = false;
    for (auto _ : state) {
        // Alternates the text before the cursor between empty and "the", so nextAsk is timed both
        // at a sentence start and after a word.
        KeyboardModel::Staging(*model).setBarAfter(start ? std::string() : std::string("the"));
        start = !start;
        const auto ask = model->nextAsk();
        benchmark::DoNotOptimize(ask->run());
    }
}
BENCHMARK(NextWords);

void CaptionsOfAPage(benchmark::State& state) {
    auto model = KeyboardModel::make(std::make_shared<StringTarget>());
    model->setLanguages({{"en"}, {"en-GB"}, {"fr"}}, {}, CurrencyKeys::dollar());
    std::vector<std::string> keys;
    // The character keys of the letters page are collected once, outside timing. Only the two
    // label calls are measured.
    for (const auto& row : model->layout()->letters().rows) {
        for (const auto& key : row.keys) {
            if (key.is(Key::Kind::charKey)) keys.push_back(key.text());
        }
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(model->languageKeyLabel());
        for (const auto& key : keys) benchmark::DoNotOptimize(model->capitalLabel(key));
    }
}
BENCHMARK(CaptionsOfAPage);

}  // namespace

// Wrong-layout fixing of a 600-character request against common-word lists of
// the shipped sizes (30,000 English and 40,000 Korean words). "first" builds
// the word sets inside the measured call, as the first request of a process
// does; "warm" reuses them, as every later request does.
#include "VelmoranKit/Text/WrongKeys.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Platform/Foundation/Strings.hpp"

namespace {

using velmoran::WrongKeys::Lists;

struct Fixture {
    std::vector<std::string> english;
    std::vector<std::string> korean;
    std::string request;
};

std::uint32_t nextRandom(std::uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

const Fixture& fixture() {
    static const Fixture made = [] {
        Fixture f;
        std::uint32_t state = 7;
        for (int i = 0; i < 30000; ++i) {
            std::string word;
            const auto length = 2 + nextRandom(state) % 8;
            for (std::uint32_t k = 0; k < length; ++k) word.push_back(static_cast<char>('a' + nextRandom(state) % 26));
            f.english.push_back(word);
        }
        for (int i = 0; i < 40000; ++i) {
            std::u32string word;
            const auto length = 1 + nextRandom(state) % 4;
            for (std::uint32_t k = 0; k < length; ++k) word.push_back(0xAC00 + nextRandom(state) % 2350);
            f.korean.push_back(velmoran::platform::fromUtf32(word));
        }
        // Korean typed on the Latin layout, English typed on the Korean
        // layout, plain Hangul and numbers, cut to 600 characters.
        const std::vector<std::string> pieces{"dkssudgktpdy", "오늘", "ㅗ디ㅣㅐ", "gkwl", "123", "재깅", "rPtjd", "ㅋㅋㅋ"};
        std::string text;
        for (std::size_t i = 0;; ++i) {
            const auto& piece = pieces[i % pieces.size()];
            if (velmoran::platform::characterCount(text) + piece.size() + 1 > 600) break;
            if (!text.empty()) text.push_back(' ');
            text += piece;
        }
        while (velmoran::platform::characterCount(text) < 600) text.push_back(' ');
        f.request = text;
        return f;
    }();
    return made;
}

void firstCall(benchmark::State& state) {
    const auto& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        auto lists = std::make_unique<Lists>(f.english, f.korean);
        state.ResumeTiming();
        benchmark::DoNotOptimize(velmoran::WrongKeys::fixed(f.request, *lists));
        state.PauseTiming();
        lists.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(firstCall)->Unit(benchmark::kMillisecond);

void warm(benchmark::State& state) {
    const auto& f = fixture();
    Lists lists(f.english, f.korean);
    velmoran::WrongKeys::fixed(f.request, lists);
    for (auto _ : state) benchmark::DoNotOptimize(velmoran::WrongKeys::fixed(f.request, lists));
}
BENCHMARK(warm)->Unit(benchmark::kMicrosecond);

}  // namespace

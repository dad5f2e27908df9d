// The suggestion bar's reading of a long field, a rail touch move and a word
// delete through the word breaker.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "VelmoranKit/Keyboard/KeyboardModel.hpp"
#include "VelmoranKit/Keyboard/RailModel.hpp"
#include "VelmoranKit/Keyboard/ScriptedField.hpp"

namespace velmoran {
namespace {

// The sentence is 32 bytes, so 125 copies make exactly 4,000. Adding "tom" gives 4,003 bytes that
// end in the middle of a word.
std::string longBefore() {
    std::string text;
    while (text.size() < 4000) text += "see you tomorrow at the station ";
    return text + "tom";
}

void ReadForBarOnALongField(benchmark::State& state) {
    auto host = std::make_shared<ScriptedField>();
    host->field().set(longBefore());
    auto model = KeyboardModel::make(host);
    for (auto _ : state) {
        // The field never changes, so each iteration reads the same 4,003 bytes again.
        model->readForBar();
        benchmark::DoNotOptimize(model->barWord());
    }
}
BENCHMARK(ReadForBarOnALongField);

void RailMove(benchmark::State& state) {
    RailModel rail;
    rail.setSlides(true);
    rail.setRows(HoldMenuLayout::rows({"A", "B", "C", "D", "E"}, {{100, 300}, {200, 40}}, 0));
    rail.down(0, platform::Point{200, 320});
    double t = 0.4;
    double y = 320;
    for (auto _ : state) {
        rail.move({200, y}, t);
        // y walks down one point per move from 320 until it drops below 100, then jumps back to
        // 320. t grows by 0.001 per move, so every move arrives later than the one before.
        y = y < 100 ? 320 : y - 1;
        t += 0.001;
        benchmark::DoNotOptimize(rail.lit());
    }
}
BENCHMARK(RailMove);

void DeleteWordWithoutSpaces(benchmark::State& state) {
    // Ten Thai code points with no spaces between them, repeated 20 times. Finding the word to
    // delete needs the word breaker, not a search for spaces.
    const std::string thai = "\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35\u0E04\u0E23\u0E31\u0E1A";
    std::string text;
    for (int i = 0; i < 20; ++i) text += thai;
    auto host = std::make_shared<ScriptedField>();
    auto model = KeyboardModel::make(host);
    model->pickLanguage(KeyboardLanguage{"th"});
    for (auto _ : state) {
        // deleteWord shortens the field, so the text is restored each iteration outside the timed
        // part. That way every timed delete starts from the same 200 code points.
        state.PauseTiming();
        host->field().set(text);
        state.ResumeTiming();
        model->deleteWord();
    }
}
BENCHMARK(DeleteWordWithoutSpaces);

}  // namespace
}  // namespace velmoran

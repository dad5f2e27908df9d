// The space-bar trackpad per finger event, the turn target's paced reads, and
// character widths.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Keyboard/ScriptedField.hpp"
#include "VelmoranKit/Keyboard/SpaceTrackpad.hpp"
#include "VelmoranKit/Keyboard/TurnTarget.hpp"

namespace {

using namespace velmoran;

// Repeats a 26-character phrase until the text reaches at least 4000 characters: 153 copies make
// 3978, so 154 are used, 4004 characters.
std::string context() {
    std::string text;
    while (text.size() < 4000) text += "the quick brown fox jumps ";
    return text;
}

void PadMoveRemote(benchmark::State& state) {
    platform::HostTextField::Habits habits;
    // The remote habit is set before the field is made, and the same text is put both before and
    // after the cursor.
    habits.remote = true;
    auto field = std::make_shared<ScriptedField>(habits);
    field->field().set(context(), "", context());
    CursorPad pad;
    double t = 0;
    pad.start({0, 0}, t, field);
    double x = 0;
    for (auto _ : state) {
        // Each iteration moves the finger half a point right and the clock ahead one sixtieth of a
        // second.
        t += 1.0 / 60;
        x += 0.5;
        pad.move({x, 0}, t);
        // answered is called within the timed part whenever flight reports true.
        if (pad.flight()) pad.answered();
    }
}
BENCHMARK(PadMoveRemote);

void TurnTargetReadWithWaitingSteps(benchmark::State& state) {
    auto field = std::make_shared<ScriptedField>();
    field->field().set(context());
    // Each hook takes its callback and drops it without calling it, and the clock always reads 0.
    auto target = TurnTarget::make(field, [](std::function<void()>) {}, [](std::function<void()>) {},
                                   [](double, std::function<void()>) {});
    target->clock = [] { return 0.0; };
    // Ten insert and delete pairs are made before timing, leaving the text as it was.
    for (int i = 0; i < 10; ++i) {
        target->insertText("a");
        target->deleteBackward();
    }
    for (auto _ : state) benchmark::DoNotOptimize(target->documentContextBeforeInput());
}
BENCHMARK(TurnTargetReadWithWaitingSteps);

void WidthWarm(benchmark::State& state) {
    // One call before the loop, so every timed call repeats the same character.
    TrackpadTravel::width("m");
    for (auto _ : state) benchmark::DoNotOptimize(TrackpadTravel::width("m"));
}
BENCHMARK(WidthWarm);

void WidthCold(benchmark::State& state) {
    // Cycles through U+4E00 to U+9FFF and wraps, so 20,992 distinct characters pass before one
    // repeats.
    char32_t c = 0x4E00;
    for (auto _ : state) {
        benchmark::DoNotOptimize(TrackpadTravel::width(platform::fromScalar(c)));
        c = c == 0x9FFF ? 0x4E00 : c + 1;
    }
}
BENCHMARK(WidthCold);

}  // namespace

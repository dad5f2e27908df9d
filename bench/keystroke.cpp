// One keystroke's road through the keyboard model, against inserting the same
// text straight into the field; and a long-press popup following a finger.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "Platform/Runtime/Clock.hpp"
#include "Platform/Runtime/MainQueue.hpp"
#include "VelmoranKit/Keyboard/KeyHold.hpp"
#include "VelmoranKit/Wiring/KeyboardHost.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"
#include "VelmoranKit/Keyboard/ScriptedField.hpp"

namespace {

using namespace velmoran;

std::shared_ptr<ScriptedField> scripted(bool remote) {
    platform::HostTextField::Habits habits;
    habits.remote = remote;
    habits.window = 400;
    return std::make_shared<ScriptedField>(habits);
}

// keyDown, keyUp, the commit through the pen, auto-shift and the bar read.
void KeystrokeThroughTheModel(benchmark::State& state) {
    auto clock = std::make_shared<platform::ManualClock>();
    platform::MainQueue::shared().setClock(clock);
    auto field = scripted(state.range(0) != 0);
    auto model = KeyboardModel::make(field);
    const Key keys[] = {Key::charKey("a"), Key::charKey("b"), Key::space()};
    std::size_t i = 0;
    for (auto _ : state) {
        const Key& key = keys[i++ % 3];
        model->keyDown(key, 0);
        model->keyUp(key, 0);
        if (i % 300 == 0) field->field().set("");
    }
    model.reset();
    platform::MainQueue::shared().drain();
    platform::MainQueue::shared().setClock(nullptr);
}
BENCHMARK(KeystrokeThroughTheModel)->Arg(0)->Arg(1);

void KeystrokeStraightIntoTheField(benchmark::State& state) {
    auto field = scripted(state.range(0) != 0);
    const char* texts[] = {"a", "b", " "};
    std::size_t i = 0;
    for (auto _ : state) {
        field->insertText(texts[i++ % 3]);
        benchmark::DoNotOptimize(field->documentContextBeforeInput());
        if (i % 300 == 0) field->field().set("");
    }
}
BENCHMARK(KeystrokeStraightIntoTheField)->Arg(0)->Arg(1);

void HoldOptionPerTouchMove(benchmark::State& state) {
    std::vector<KeyHold::Option> options{KeyHold::Option::base("e")};
    std::vector<int> row{0};
    for (int i = 1; i < 8; ++i) {
        options.push_back(KeyHold::Option::text("e" + std::to_string(i)));
        row.push_back(i);
    }
    KeyHold hold("e", {{370, 200}, {30, 42}}, options, {row}, 0, 402, 0);
    hold.start = platform::Point{385, 220};
    double x = 0;
    for (auto _ : state) {
        x = x > 402 ? 0 : x + 3.5;
        benchmark::DoNotOptimize(hold.option({x, 190}));
    }
}
BENCHMARK(HoldOptionPerTouchMove);

// A home of its own, so the settings are a new user's.
void freshHome() {
    static const auto home =
        std::filesystem::temp_directory_path() / ("velmoran-bench-keystroke-" + std::to_string(::getpid()));
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    ::setenv("VELMORAN_HOME", home.c_str(), 1);
}

// One key press through the scripted phone keyboard: the finger down and up
// on the keys view, the model, the bar's words and the screen laid out again.
void BM_HostKeyPress(benchmark::State& state) {
    freshHome();
    KeyboardHost host;
    host.setField("");
    const char* keys[] = {"h", "e", "l", "o"};
    std::size_t i = 0;
    for (auto _ : state) {
        host.type(keys[i++ % 4]);
        if (i % 40 == 0) {
            state.PauseTiming();
            host.setField("");
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_HostKeyPress)->Unit(benchmark::kMillisecond);

// A word of four letters and a space that autocorrection changes.
void BM_HostWordCorrected(benchmark::State& state) {
    freshHome();
    KeyboardHost host;
    host.setField("so ");
    std::size_t i = 0;
    for (auto _ : state) {
        host.type("dont ");
        if (++i % 8 == 0) {
            state.PauseTiming();
            host.setField("so ");
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_HostWordCorrected)->Unit(benchmark::kMillisecond);

}  // namespace

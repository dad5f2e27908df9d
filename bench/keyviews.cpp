// Evaluating the keys view's tree after a model change.
#include <benchmark/benchmark.h>

#include <memory>

#include "Platform/UI/Host.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel+Staging.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"
#include "VelmoranKit/Keyboard/KeyboardView.hpp"
#include "VelmoranKit/Keyboard/ScriptedField.hpp"

namespace velmoran {
namespace {

// The host evaluates the keys view at 402 × 216 and observes the model; the first update happens
// outside the loop, and toggling between once and off makes every pass a real shift change, so
// each timed update evaluates again.
void KeysViewAfterAShift(benchmark::State& state) {
    auto field = std::make_shared<ScriptedField>();
    auto model = KeyboardModel::make(field);
    platform::ui::Host host([model](const platform::ui::Env& env) { return KeyboardView{model}.body(env); },
                            platform::Size{402, 216});
    host.observe(model->observers());
    host.update();
    bool on = false;
    for (auto _ : state) {
        on = !on;
        KeyboardModel::Staging(*model).setShift(on ? KeyboardModel::Shift::once : KeyboardModel::Shift::off);
        benchmark::DoNotOptimize(host.update());
    }
}
BENCHMARK(KeysViewAfterAShift);

}  // namespace
}  // namespace velmoran

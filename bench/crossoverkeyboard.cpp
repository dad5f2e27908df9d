// A word typed on the wrong keyboard language through the keyboard model, as
// the user types it: each key's press handling and mid-word weighing, then
// the word end's decision and the change in a local field; with two and with
// four keyboard languages.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "Platform/Runtime/Clock.hpp"
#include "Platform/Runtime/MainQueue.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel+Staging.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"
#include "VelmoranKit/Keyboard/ScriptedField.hpp"

namespace {

using namespace velmoran;

std::shared_ptr<KeyboardModel> keyboard(const std::shared_ptr<ScriptedField>& field, int languages) {
    auto model = KeyboardModel::make(field);
    std::vector<KeyboardLanguage> on{{"en"}, {"ko"}, {"ru"}, {"de"}};
    on.resize(static_cast<std::size_t>(languages));
    KeyboardModel::Staging(*model).setLanguages(on);
    model->crossover().atOnce = true;
    model->changeSettings([](KeyboardModel::Settings& s) { s.languageSwitching = LanguageSwitching::automatic; });
    model->connect({.knowsWord = [](const std::string& word, const KeyboardLanguage&, bool) {
        return std::optional<bool>(word == "a");
    }});
    model->prepareLanguages(393);
    return model;
}

// Items are key presses: six letters and the space that changes the word.
void WordThroughTheModel(benchmark::State& state) {
    auto clock = std::make_shared<platform::ManualClock>();
    platform::MainQueue::shared().setClock(clock);
    for (auto _ : state) {
        state.PauseTiming();
        auto field = std::make_shared<ScriptedField>();
        auto model = keyboard(field, static_cast<int>(state.range(0)));
        state.ResumeTiming();
        for (const char c : std::string("dkssud")) {
            const auto key = Key::charKey(std::string(1, c));
            model->keyDown(key, 0);
            model->keyUp(key, 0);
        }
        model->tapSpace(0);
        benchmark::DoNotOptimize(field->field().text());
        state.PauseTiming();
        model.reset();
        platform::MainQueue::shared().drain();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 7);
    platform::MainQueue::shared().setClock(nullptr);
}
BENCHMARK(WordThroughTheModel)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace

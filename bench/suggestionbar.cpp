// The suggestion bar's work per keystroke: evaluating the bar after a key
// (slot priority, the free flag, the word task's restart), and the words of a
// typed word computed off the main thread and brought back, against
// computing them on the main thread.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Runtime/MainQueue.hpp"
#include "Platform/UI/Host.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel+Staging.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"
#include "VelmoranKit/Keyboard/PredictionWords.hpp"
#include "VelmoranKit/Keyboard/RunController.hpp"
#include "VelmoranKit/Keyboard/ScriptedField.hpp"
#include "VelmoranKit/Keyboard/SuggestionBar.hpp"

namespace velmoran {
namespace {

namespace ui = platform::ui;

// Ignores the language and appends three fixed endings to the word: "th" gives "the", "there" and
// "then".
std::vector<std::string> hostWords(const std::string& word, const KeyboardLanguage&) {
    return {word + "e", word + "ere", word + "en"};
}

// Searches the node and all its descendants depth first for text equal to the given string. A null
// node gives false, so a slot that is not found yet reads as not showing the word.
bool says(const ui::Node* node, const std::string& text) {
    if (!node) return false;
    if (node->text && node->text->text == text) return true;
    for (const auto& child : node->children)
        if (says(&child, text)) return true;
    return false;
}

// Joins a scripted field, a keyboard model and a run controller under a hosted SuggestionBar 402
// by 42. The host observes both the model and the run, so changes from either reach it.
struct Bar {
    std::shared_ptr<ScriptedField> field = std::make_shared<ScriptedField>();
    std::shared_ptr<KeyboardModel> model = KeyboardModel::make(field);
    std::shared_ptr<RunController> run = RunController::make(nullptr, field, nullptr);
    std::unique_ptr<ui::Host> host;

    Bar() {
        // Word lists are set only when a table for "en" exists; otherwise the model is left
        // without one.
        if (auto list = PredictionWords::table("en")) KeyboardModel::Staging(*model).setWordLists({{"en", list}});
        host = ui::Host::of(SuggestionBar{model, run, true, hostWords, [](bool) {}, [] {}}, {402, 42});
        host->observe(model->observers());
        host->observe(run->observers());
        host->update();
    }
    // The host is reset first and the main queue drained after, so queued work runs before the
    // Bar's members go away.
    ~Bar() {
        host.reset();
        platform::MainQueue::shared().drain();
    }
    // Puts the given text before the cursor with empty text after it, then has the model re-read
    // the field and read for the bar.
    void type(const std::string& before) {
        field->field().set(before, "", "");
        model->syncField();
        model->readForBar();
    }
};

void BarAfterAKey(benchmark::State& state) {
    Bar bar;
    int n = 0;
    for (auto _ : state) {
        // The text alternates between two values one letter apart, so each iteration is a change:
        // n = 1 gives "th", n = 2 gives "tha".
        bar.type(++n % 2 ? "Can we meet th" : "Can we meet tha");
        benchmark::DoNotOptimize(bar.host->update());
        state.PauseTiming();
        // Work queued by the update is run here, uncounted, so it does not pile up across
        // iterations.
        platform::MainQueue::shared().drain();
        state.ResumeTiming();
    }
}
BENCHMARK(BarAfterAKey);

// A key, its words computed off the main thread and shown.
void BarWordsOffTheMainThread(benchmark::State& state) {
    Bar bar;
    int n = 0;
    for (auto _ : state) {
        const std::string word = ++n % 2 ? "th" : "tha";
        bar.type("Can we meet " + word);
        // Runs main-queue work and updates the host until the first word slot shows the word plus
        // "e", the first of hostWords' answers (for "tha", "thae"). The wait is part of the
        // measure, which is why this benchmark uses real time.
        platform::MainQueue::shared().runUntil([&] {
            bar.host->update();
            return says(bar.host->find("bar-word-0"), word + "e");
        });
        benchmark::DoNotOptimize(bar.host->find("bar-word-0"));
    }
}
BENCHMARK(BarWordsOffTheMainThread)->UseRealTime();

// The same words computed where the key is handled.
void BarWordsOnTheMainThread(benchmark::State& state) {
    Bar bar;
    const auto list = PredictionWords::table("en");
    const KeyboardLanguage english = KeyboardLanguage::english();
    int n = 0;
    for (auto _ : state) {
        const std::string word = ++n % 2 ? "th" : "tha";
        bar.type("Can we meet " + word);
        // Does the same gathering inline: the host's three words, then up to 10 completions from
        // the table when there is one.
        std::vector<std::string> words = hostWords(word, english);
        if (list) {
            for (auto& w : list->completions(word, 10)) words.push_back(std::move(w));
        }
        benchmark::DoNotOptimize(bar.model->pendingCorrection(word));
        benchmark::DoNotOptimize(bar.host->update());
        benchmark::DoNotOptimize(words);
    }
}
BENCHMARK(BarWordsOnTheMainThread);

}  // namespace
}  // namespace velmoran

// The crossover engine on the key path: each press of a 10-letter word
// followed by the mid-word weighing against three other languages (the
// keyboard runs both on every key), and the whole-word weighing with its
// decision at the word end.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Keyboard/CrossoverEngine.hpp"
#include "VelmoranKit/Keyboard/CrossoverTongue.hpp"

namespace {

using namespace velmoran;

const std::string word = "dkssudgkse";  // ten letters typed on English for Korean

std::unique_ptr<CrossoverEngine> engine() {
    auto e = std::make_unique<CrossoverEngine>();
    // Switching is set to automatic, and atOnce is on, before the keys are set and the engine is
    // prepared.
    e->atOnce = true;
    e->mode = LanguageSwitching::automatic;
    std::vector<CrossoverEngine::Keys> keys;
    for (const char* code : {"en", "ko", "ru", "de"})
        keys.push_back({{code}, LanguageCatalog::info(code)->layouts.front(), CurrencyKeys::dollar()});
    e->setKeys(keys);
    e->prepare(393, false, false);
    // The dictionary callback knows only "a", so every candidate from the ten letters is unknown,
    // and results do not depend on any real word list.
    e->setKnows([](const std::string& w, const KeyboardLanguage&, bool) { return std::optional<bool>(w == "a"); });
    return e;
}

std::vector<CrossoverPress> presses(const CrossoverEngine& e) {
    const auto* en = e.tongue({"en"});
    std::vector<CrossoverPress> out;
    for (const auto c : platform::characters(word))
        for (const auto& place : en->places)
            if (place.id == c) {
                CrossoverPress p;
                p.point = place.middle;
                p.key = p.text = std::string(c);
                out.push_back(p);
                // The break keeps only the first matching place, so each letter yields at most one
                // press.
                break;
            }
    return out;
}

void PressAndWeigh(benchmark::State& state) {
    auto e = engine();
    const auto typed = presses(*e);
    for (auto _ : state) {
        // Each timed iteration starts with end() and an empty before string, then types the same
        // ten presses.
        e->end();
        std::string before;
        for (const auto& p : typed) {
            // The text before and after each press is passed to the engine: on the third press,
            // was is "dk" and before is "dks".
            const std::string was = before;
            before += p.text;
            e->pressed(p, was, before, "", false);
            // The verdict's meant size is passed to DoNotOptimize so the callback's work is kept.
            e->weigh({"en"}, [](const CrossoverVerdict& v) { benchmark::DoNotOptimize(v.meant.size()); });
        }
    }
    // Items count one per press built: ten iterations of a ten-press word give 100 items.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(typed.size()));
    state.SetLabel("items are key presses");
}
BENCHMARK(PressAndWeigh)->Unit(benchmark::kMillisecond);

void WholeWordAndDecide(benchmark::State& state) {
    auto e = engine();
    const auto typed = presses(*e);
    std::string before;
    // The word is typed once, before timing, so the loop measures only the whole-word weighing and
    // decision on that same state.
    for (const auto& p : typed) {
        const std::string was = before;
        before += p.text;
        e->pressed(p, was, before, "", false);
    }
    for (auto _ : state) {
        const auto verdict = e->wholeWord({"en"});
        // The decision runs only when the whole-word weighing returns a verdict.
        if (verdict) benchmark::DoNotOptimize(e->decide(*verdict, {"en"}));
    }
}
BENCHMARK(WholeWordAndDecide)->Unit(benchmark::kMillisecond);

}  // namespace

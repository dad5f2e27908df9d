// The UI stand-in: evaluating and laying out a keyboard-sized tree, text
// measuring with and without the cache, and drawing a picture.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Platform/UI/Host.hpp"
#include "Platform/UI/Picture.hpp"

namespace {

namespace ui = velmoran::platform::ui;

// About 2,000 nodes: four rows of ten keys, each a face with a label and
// modifiers, under a bar.
ui::Node keyboard(const ui::Env&) {
    // Each key's letter is (r + k) mod 26 counted from 'a': r = 30, k = 5 gives 35 mod 26 = 9,
    // which is 'j'.
    std::vector<ui::Node> rows;
    for (int r = 0; r < 40; ++r) {
        std::vector<ui::Node> keys;
        for (int k = 0; k < 10; ++k) {
            keys.push_back(ui::Text(std::string(1, char('a' + (r + k) % 26)))
                               .padding(4)
                               .background(ui::RoundedRectangle(5).fill(ui::Paint(ui::Color::white())))
                               .identifier("key-" + std::to_string(r) + "-" + std::to_string(k)));
        }
        // Keys sit 6 apart in a row, and rows 4 apart.
        rows.push_back(ui::HStack(std::move(keys), 6));
    }
    return ui::VStack({ui::HStack({ui::Text("suggestion"), ui::Spacer(), ui::Text("bar")}),
                       ui::VStack(std::move(rows), 4)});
}

void EvaluateAndLayOut(benchmark::State& state) {
    ui::Host host(keyboard, {402, 300});
    for (auto _ : state) {
        // The same size is set each iteration before the tree is read.
        host.setSize({402, 300});
        benchmark::DoNotOptimize(host.tree());
    }
}
BENCHMARK(EvaluateAndLayOut);

void MeasureText(benchmark::State& state) {
    // range(0) picks the measurer: 0 uses the standard one alone, 1 wraps it in a cache, and
    // Arg(0) and Arg(1) register both.
    auto measurer = state.range(0) ? ui::TextMeasurer::cached(ui::TextMeasurer::standard()) : ui::TextMeasurer::standard();
    // One line of text at most, truncated at its tail, measured against a width of 200.
    ui::TextContent text{"The quick brown fox jumps over the lazy dog", {}, std::nullopt, 1, ui::Truncation::tail,
                         ui::TextAlignment::leading};
    for (auto _ : state) benchmark::DoNotOptimize(measurer->measure(text, 200.0));
}
BENCHMARK(MeasureText)->Arg(0)->Arg(1);

void DrawPicture(benchmark::State& state) {
    ui::Host host(keyboard, {402, 300});
    // The font measurer is set before the tree is taken. The tree reference is taken once and
    // drawn from on each iteration.
    host.setMeasurer(ui::fontMeasurer());
    const ui::Node& tree = host.tree();
    const auto out = std::filesystem::temp_directory_path() / "velmoran-bench-ui.png";
    // Every iteration writes to the same file, which is removed after the loop.
    for (auto _ : state) benchmark::DoNotOptimize(ui::writePNG(tree, {402, 300}, {}, out));
    std::filesystem::remove(out);
}
BENCHMARK(DrawPicture);

}  // namespace

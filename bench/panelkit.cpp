// Balanced lines placing a 200-character text with the drawing fonts (13
// measurements for the size, 13 for the placement), against one measurement.
#include <benchmark/benchmark.h>

#include <string>

#include "Platform/UI/Picture.hpp"
#include "Platform/UI/TextMeasurer.hpp"
#include "VelmoranKit/Keyboard/PanelKit.hpp"

namespace {

using namespace velmoran;
namespace ui = platform::ui;

const std::string& text200() {
    static const std::string text = [] {
        std::string out;
        while (out.size() < 200) out += "Nothing copied yet. Copy a text or a picture and it shows here. ";
        return out.substr(0, 200);
    }();
    return text;
}

class Drawn final : public ui::Subviews {
public:
    explicit Drawn(std::shared_ptr<ui::TextMeasurer> measurer) : measurer_(std::move(measurer)) {
        text_.text = text200();
        text_.font = ui::Font{15};
    }
    std::size_t size() const override { return 1; }
    platform::Size sizeThatFits(std::size_t, std::optional<double> w, std::optional<double>) override {
        return measurer_->measure(text_, w);
    }
    void place(std::size_t, platform::Point, std::optional<double>, std::optional<double>) override {}

private:
    std::shared_ptr<ui::TextMeasurer> measurer_;
    ui::TextContent text_;
};

void BM_BalancedLinesPlaced(benchmark::State& state) {
    // The drawing measurer remembers widths it has seen: each pass offers a
    // slightly different width, so the searches measure afresh.
    Drawn child(ui::fontMeasurer());
    BalancedLines layout;
    double nudge = 0;
    for (auto _ : state) {
        nudge += 0.001;
        benchmark::DoNotOptimize(layout.sizeThatFits(320 + nudge, std::nullopt, child));
        layout.placeSubviews({{0, 0}, {320 + nudge, 200}}, child);
    }
}
BENCHMARK(BM_BalancedLinesPlaced);

void BM_OneMeasurement(benchmark::State& state) {
    Drawn child(ui::fontMeasurer());
    double nudge = 0;
    for (auto _ : state) {
        nudge += 0.001;
        benchmark::DoNotOptimize(child.sizeThatFits(0, 320 + nudge, std::nullopt));
    }
}
BENCHMARK(BM_OneMeasurement);

}  // namespace

// keyboard-preview fixtures of the voice panels.
#include "Platform/UI/Fixtures.hpp"
#include "VelmoranKit/Design/KeyboardColors.hpp"
#include "VelmoranKit/Keyboard/KeyboardView.hpp"
#include "VelmoranKit/Voice/VoiceWave.hpp"

namespace velmoran {

namespace {

namespace ui = platform::ui;

// The wave as it stands after a second of a steady voice.
ui::Node stillWave(const ui::Env& env) {
    std::vector<ui::Color> colors{env[keyboardColors].label};
    colors.insert(colors.end(), VoiceWave::red().begin() + 1, VoiceWave::red().end());
    VoiceWave wave([] { return 0.6; }, std::move(colors));
    wave.frozenAt = 1;
    ui::FrameSpec high;
    high.height = 132;
    return ui::ZStack({ui::ColorView(KeyboardMetrics::plate()),
                       ui::view(std::move(wave)).framed(high).padding(ui::Insets::horizontal(16))});
}

const ui::FixtureRegistration stillWaveFixture{"voice-wave-still", stillWave};

}  // namespace

}  // namespace velmoran

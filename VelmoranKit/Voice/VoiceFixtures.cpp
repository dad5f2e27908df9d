// keyboard-preview fixtures of the voice panels.
#include "Platform/UI/Fixtures.hpp"
#include "VelmoranKit/Design/KeyboardColors.hpp"
#include "VelmoranKit/Keyboard/KeyboardView.hpp"
#include "VelmoranKit/Voice/VoicePanel.hpp"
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

using Reading = VoicePanel::Reading;
using Phase = VoiceTyping::Phase;

// A panel drawn from what a controller would read, on the keyboard's plate.
ui::Node panel(const Reading& reading, const ui::Env& env) {
    // The wave holds still, so that the picture is the same every time.
    return ui::ZStack({ui::ColorView(KeyboardMetrics::plate()), VoicePanel::layout(reading, {}, env)},
                      ui::Alignment::top())
        .environment(ui::reduceMotion, true)
        .environment(keyboardHeadroom, 42.0);
}

// Listening through the app, translated into Spanish, with two other
// languages to switch to and the words heard so far.
ui::Node listening(const ui::Env& env) {
    Reading r;
    r.phase = Phase::listening();
    r.text = "Let's meet at the station at ten, and bring the tickets";
    r.hearing = VoiceLanguage::english();
    r.choices = {VoiceLanguage::english(), VoiceLanguage("ko-KR"), VoiceLanguage("fr-FR")};
    r.translateTo = "es";
    r.translating = true;
    return panel(r, env);
}

ui::Node waveLayout(const ui::Env& env) {
    Reading r;
    r.phase = Phase::cleaning();
    r.showsWave = true;
    return panel(r, env);
}

ui::Node needLayout(const ui::Env& env) {
    Reading r;
    r.phase = Phase::needs(VoiceTyping::Need::languageOf(VoiceLanguage("ko-KR")));
    r.remedy = VoiceTyping::Remedy::of(VoiceTyping::Remedy::Kind::openApp);
    return panel(r, env);
}

// The need of full access on its own, with its remedy.
ui::Node fullAccess(const ui::Env&) {
    return ui::ZStack({ui::ColorView(KeyboardMetrics::plate()),
                       ui::view(VoiceNeedPanel{VoiceTyping::Need::of(VoiceTyping::Need::Kind::fullAccess),
                                               VoiceTyping::Remedy::of(VoiceTyping::Remedy::Kind::allowAccess),
                                               nullptr})},
                      ui::Alignment::top());
}

const ui::FixtureRegistration listeningFixture{"voice-panel-listening", listening};
const ui::FixtureRegistration waveFixture{"voice-panel-wave", waveLayout};
const ui::FixtureRegistration needFixture{"voice-panel-need", needLayout};
const ui::FixtureRegistration fullAccessFixture{"voice-need-full-access", fullAccess};

}  // namespace

}  // namespace velmoran

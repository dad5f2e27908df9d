// The container itself: its seeds, heights and light, the layers around the
// screens, and the wiring between the keyboard model, the run controller,
// voice typing and the host. The screens are in KeyboardContainer+Screens.cpp.
#include "VelmoranKit/Wiring/KeyboardContainer.hpp"

#include <source_location>
#include <utility>

#include "Platform/Runtime/Failure.hpp"

#include "VelmoranKit/Design/KeyboardColors.hpp"
#include "VelmoranKit/Design/LightRenderer.hpp"
#include "VelmoranKit/Design/ThemeBackdrop.hpp"
#include "VelmoranKit/Keyboard/DoingPanel.hpp"
#include "VelmoranKit/Keyboard/KeyboardGeometry.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"
#include "VelmoranKit/Keyboard/KeyboardView.hpp"
#include "VelmoranKit/Keyboard/PanelKit.hpp"
#include "VelmoranKit/Keyboard/RunController.hpp"
#include "VelmoranKit/Keyboard/SuggestionBar.hpp"
#include "VelmoranKit/Voice/VoiceTyping.hpp"

namespace velmoran {

namespace ui = platform::ui;
using Case = RunController::Phase::Case;
using Mode = KeyboardLight::Mode;

KeyboardContainer::KeyboardContainer(std::shared_ptr<KeyboardModel> model, std::shared_ptr<RunController> run,
                                     Clipboard clipboard, ClipboardPictures pictures, bool suggestLanguage,
                                     Predict predict, OpenApp openApp, OnEvent onEvent, bool startOnClipboard,
                                     std::shared_ptr<VoiceTyping> voice, Snippets snippets, KeyboardShelf startShelf)
    : model(std::move(model)), run(std::move(run)), clipboard(std::move(clipboard)), pictures(std::move(pictures)),
      suggestLanguage(suggestLanguage), predict(std::move(predict)), openApp(std::move(openApp)),
      onEvent(std::move(onEvent)), voice(std::move(voice)), snippets(std::move(snippets)) {
    seeds_.showClipboard = startOnClipboard;
    seeds_.presses = KeyPresses::make();
    seeds_.shelf = startShelf;
    if (startOnClipboard) {
        seeds_.snippetList = readSnippets();
        seeds_.clips = readClipboard();
    }
}

ui::Host::Readers KeyboardContainer::modelReaders() {
    const std::string bar = ui::typeTag(typeid(SuggestionBar));
    // The field's text shows in the bar's words and in a line being typed.
    return {{"barWord", {bar}}, {"barAfter", {bar}}, {"edits", {bar, ui::typeTag(typeid(LineBar))}}};
}

ui::Host::Readers KeyboardContainer::pressReaders() {
    // A press changes the look of its key alone; the others tell the same inputs and are left as they are.
    return {{"keys", {ui::typeTag(typeid(KeyFace)), ui::typeTag(typeid(SpaceKey))}},
            {"callout", {KeyboardView::calloutTag()}}};
}

// ---- the host's closures ------------------------------------------------------------------

namespace {

template <class R, class F>
R guarded(const F& call, R otherwise, std::source_location where = std::source_location::current()) {
    try {
        return call();
    } catch (...) {
        platform::reportFailure(platform::Failure{platform::Failure::Kind::threw, std::current_exception(), where});
        return otherwise;
    }
}

}  // namespace

std::vector<ClipItem> KeyboardContainer::readClipboard() const {
    if (!clipboard) return {};
    return guarded(clipboard, std::vector<ClipItem>{});
}

std::vector<Snippet> KeyboardContainer::readSnippets() const {
    if (!snippets) return {};
    return guarded(snippets, std::vector<Snippet>{});
}

bool KeyboardContainer::copyPicture(const ClipItem& item) const {
    if (!pictures.copy) return false;
    return guarded([&] { return pictures.copy(item); }, false);
}

std::optional<ClipboardWatch::Withheld> KeyboardContainer::withheldNow() const {
    if (!pictures.withheld) return std::nullopt;
    return guarded(pictures.withheld, std::optional<ClipboardWatch::Withheld>{});
}

void KeyboardContainer::open(const std::string& page) const {
    if (openApp) guarded([&] { openApp(page); return true; }, false);
}

void KeyboardContainer::tell(KeyboardEvent event) const {
    if (onEvent) guarded([&] { onEvent(event); return true; }, false);
}

double KeyboardContainer::height(bool globe, bool compact, double width) {
    return KeyboardFit::of(width, globe, compact).height();
}

Mode KeyboardContainer::lightMode(const RunController& run, const VoiceTyping* voice, const KeyboardModel& model) {
    switch (run.phase().kind()) {
        case Case::running:
        case Case::doing: return Mode::running();
        case Case::result: return run.versions() && run.versions()->running() ? Mode::running() : Mode::result();
        case Case::failed:
        case Case::done: return Mode::result();
        case Case::needsAccess:
        case Case::needsPlace:
        case Case::choosing:
        case Case::proposed: return Mode::waitingForAccess();
        case Case::idle: break;
    }
    if (voice && voice->phase().is(VoiceTyping::Phase::Kind::listening)) {
        return voice->look() == VoiceLook::words ? Mode::holding(2) : Mode::off();
    }
    if (model.rail().isOpen()) return Mode::holding(model.rail().lit());
    return Mode::off();
}

KeyboardContainer::Local KeyboardContainer::local(const ui::Env& env) const {
    return Local{
        env.state<bool>("showClipboard", seeds_.showClipboard),
        env.state<std::vector<ClipItem>>("clips", seeds_.clips),
        env.state<KeyboardShelf>("shelf", seeds_.shelf),
        env.state<std::vector<Snippet>>("snippetList", seeds_.snippetList),
        env.state<bool>("barFree", true),
        env.state<std::shared_ptr<KeyPresses>>("presses", seeds_.presses),
    };
}

bool KeyboardContainer::drawsGlobeRow(const ui::Env& env) const { return env[keyboardPlate] && !model->needsGlobe(); }

// ---- the light ----------------------------------------------------------------------------

ui::Node KeyboardContainer::light(const ui::Env& env) const {
    const LightRenderer& renderer = env[lightRenderer];
    ui::Node content = renderer.keyboard ? renderer.keyboard(model->light(), model->lightPalette()) : ui::EmptyView();
    const bool open = model->rail().isOpen();
    const double fade = 28;
    const double below = drawsGlobeRow(env) ? 52 : 0;
    const double w = open ? 28 : 24;
    const double p = open ? 92 : 6.5;
    const double opacity = env[ui::colorScheme] == ui::ColorScheme::dark && !open ? 0.3 : 1.0;
    // Two masks over the measured frame: the light fades out over its lowest
    // points (never under the globe row) and towards both sides.
    ui::Node masked = ui::GeometryReader([content, fade, below, w, p](platform::Size size) {
        const auto at = [](double length, double whole) { return whole > 0 ? std::clamp(length / whole, 0.0, 1.0) : 0; };
        ui::Gradient down;
        down.stops = {{ui::Color::black(), 0},
                      {ui::Color::black(), at(size.height - below - fade, size.height)},
                      {ui::Color::clear(), at(size.height - below, size.height)},
                      {ui::Color::clear(), 1}};
        ui::Gradient across;
        across.start = {0, 0.5};
        across.end = {1, 0.5};
        across.stops = {{ui::Color::clear(), 0},
                        {ui::Color::clear(), at(p, size.width)},
                        {ui::Color::black(), at(p + w, size.width)},
                        {ui::Color::black(), at(size.width - p - w, size.width)},
                        {ui::Color::clear(), at(size.width - p, size.width)},
                        {ui::Color::clear(), 1}};
        ui::FrameSpec fill;
        fill.width = size.width;
        fill.height = size.height;
        return ui::Node(content).framed(fill).gradientMask(down).framed(fill).gradientMask(across).animate("smooth", 0.2);
    });
    return std::move(masked).opacity(opacity).allowsHitTesting(false).identifier("keyboard-light").hidden();
}

// ---- the container ------------------------------------------------------------------------

ui::Node KeyboardContainer::body(const ui::Env& env) const {
    if (!model || !run) return ui::EmptyView();
    const auto self = std::make_shared<const KeyboardContainer>(*this);
    const Local state = local(env);

    const bool drawsPlate = env[keyboardPlate];
    const bool globe = drawsGlobeRow(env);

    ui::Node out = self->screens(self, state, env)
                       .environment(keyboardColors, model->colors())
                       .environment(coached, model->coach().has_value())
                       .padding(ui::Insets{drawsPlate ? model->fit().above : 0, 0, 0, 0});
    if (globe) out = std::move(out).overlay(globeRow().offset(0, 52), ui::Alignment::bottom());
    out = std::move(out).padding(ui::Insets{0, 0, globe ? 52.0 : 0, 0});

    std::vector<ui::Node> behind;
    if (drawsPlate) behind.push_back(ui::ColorView(KeyboardMetrics::plate()).identifier("keyboard-plate").hidden());
    behind.push_back(ui::view(ThemeBackdrop{model->theme(), model->photo(), model->tintFill(), drawsPlate ? 0.0 : 26.0}));
    if (!model->lightDropped()) behind.push_back(light(env));
    out = std::move(out).background(ui::ZStack(std::move(behind)).allowsHitTesting(false));

    const auto m = model;
    const auto r = run;
    const auto event = [self](KeyboardEvent e) { self->tell(e); };
    std::weak_ptr<KeyboardModel> weakModel = model;
    // The setters hand back the node itself: move it into a new one.
    ui::Node wired = std::move(out)
              .onChange<Mode>(lightMode(*run, voice.get(), *model), true,
                              [m](const Mode&, const Mode& now) { m->light().setMode(now); })
              .onChange<bool>(model->rail().isOpen(), false,
                              [event, r](const bool&, const bool& open) {
                                  if (!open) return;
                                  event(KeyboardEvent::railOpened);
                                  r->prewarm();
                              })
              .onChange<std::optional<std::string>>(model->heldKey(), false,
                                                    [r](const std::optional<std::string>&,
                                                        const std::optional<std::string>& now) {
                                                        if (now) r->prewarm();
                                                    })
              // Every appearance puts the notice closure on the run again.
              .onChange<bool>(true, true,
                              [r, weakModel](const bool&, const bool&) {
                                  r->setNotice([weakModel](const std::string& text) {
                                      if (auto live = weakModel.lock()) live->showNotice(text);
                                  });
                              })
              .onChange<RunController::Phase>(run->phase(), false,
                                              [event](const RunController::Phase&, const RunController::Phase& now) {
                                                  if (now.is(Case::result)) event(KeyboardEvent::result);
                                                  if (now.is(Case::failed)) event(KeyboardEvent::failed);
                                              })
              .onChange<bool>(run->undoable().has_value(), false, [event](const bool&, const bool& present) {
                  if (present) event(KeyboardEvent::inserted);
              });
    return std::move(wired).background(ui::view(SpacePressed{model}));
}

}  // namespace velmoran

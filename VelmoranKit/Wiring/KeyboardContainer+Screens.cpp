// What fills the container: the screen for the run's phase, voice typing,
// the shelf or the keys; the corner controls on the bar line; the globe row;
// and what picking from the shelf does.
#include <algorithm>
#include <source_location>
#include <string>
#include <utility>

#include "Platform/Runtime/Failure.hpp"
#include "Platform/UI/Button.hpp"
#include "Platform/UI/Frames.hpp"
#include "VelmoranKit/Keyboard/DoingPanel.hpp"
#include "VelmoranKit/Keyboard/KeyboardGeometry.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"
#include "VelmoranKit/Keyboard/KeyboardView.hpp"
#include "VelmoranKit/Keyboard/PanelKit.hpp"
#include "VelmoranKit/Keyboard/PanelLine.hpp"
#include "VelmoranKit/Keyboard/ProposalPanel.hpp"
#include "VelmoranKit/Keyboard/RefineRow.hpp"
#include "VelmoranKit/Keyboard/RunController.hpp"
#include "VelmoranKit/Keyboard/RunPanels.hpp"
#include "VelmoranKit/Keyboard/RunTraceViews.hpp"
#include "VelmoranKit/Keyboard/SnippetsPanel.hpp"
#include "VelmoranKit/Keyboard/SuggestionBar.hpp"
#include "VelmoranKit/Records/SnippetFill.hpp"
#include "VelmoranKit/Skills/Words.hpp"
#include "VelmoranKit/Voice/VoicePanel.hpp"
#include "VelmoranKit/Voice/VoiceTyping.hpp"
#include "VelmoranKit/Wiring/KeyboardContainer.hpp"

namespace velmoran {

namespace ui = platform::ui;
using Case = RunController::Phase::Case;

namespace {

// How far down the bar's icons sit for a fit.
double iconLift(const KeyboardFit& fit, bool compact) {
    if (compact) return 0;
    const double b = fit.bar > 30 ? fit.bar - 8 : fit.bar;
    return std::max((fit.bar + fit.top) / 2 - 1, 14.7) - b / 2 - 1.4;
}

// A corner layer that shows, takes touches and is read only while `on`.
ui::Node governed(ui::Node layer, bool on) {
    return std::move(layer).opacity(on ? 1 : 0).allowsHitTesting(on).hidden(!on);
}

// Replaces the shown clips by the host's fresher list, when it has one.
platform::MainTask refreshClips(std::function<std::optional<std::vector<ClipItem>>()> kept,
                                KeyboardContainer::Local state) {
    if (kept) {
        std::optional<std::vector<ClipItem>> fresh;
        try {
            fresh = kept();
        } catch (...) {
            platform::reportFailure(platform::Failure{platform::Failure::Kind::threw, std::current_exception(),
                                                      std::source_location::current()});
        }
        if (fresh) state.clips.set(std::move(*fresh));
    }
    co_return;
}

}  // namespace

bool KeyboardContainer::panelUp(const Local& local) const {
    return (!run->phase().is(Case::idle) && !run->line()) || local.showClipboard.get() || (voice && voice->isUp());
}

bool KeyboardContainer::keysBusy() const {
    return model->rail().isOpen() || model->rail().isTrackpad() || model->heldKey() || model->languageMenu();
}

// ---- the screens --------------------------------------------------------------------------

ui::Node KeyboardContainer::screens(const Self& self, const Local& local, const ui::Env& env) const {
    const KeyboardFit fit = model->fit();
    ui::FrameSpec tall;
    tall.height = fit.height();
    tall.alignment = ui::Alignment::topLeading();
    ui::Node stack = ui::ZStack({content(self, local, env), corner(self, local, env)}, ui::Alignment::topLeading())
                         .framed(tall)
                         .environment(keyboardHeadroom, fit.bar)
                         .environment(barIconLift, iconLift(fit, model->compact()));

    // The fit follows the laid-out width, only while the plate is drawn.
    if (env[keyboardPlate]) {
        const auto m = model;
        stack = std::move(stack).background(ui::GeometryReader([m](platform::Size size) {
            return ui::EmptyView().onChange<double>(size.width, true, [m](const double&, const double& width) {
                m->fitScreen(KeyboardFit::of(width, m->needsGlobe(), m->compact()));
            });
        }));
    }

    const auto m = model;
    const auto v = voice;
    const Local state = local;
    std::optional<std::int64_t> insertions;
    if (voice) insertions = voice->insertions();
    const std::shared_ptr<PanelLine> line = run->line();
    return std::move(stack)
        .onChange<bool>(!line, false,
                        [self](const bool&, const bool&) {
                            self->model->write(self->run->line());
                        })
        .onChange<std::optional<std::int64_t>>(insertions, false,
                                               [m](const std::optional<std::int64_t>&,
                                                   const std::optional<std::int64_t>&) { m->fieldEdited(); })
        .onChange<int>(run->edits(), false, [m](const int&, const int&) { m->fieldEdited(); })
        .onChange<int>(model->resets(), false, [state](const int&, const int&) { state.showClipboard.set(false); });
}

ui::Node KeyboardContainer::content(const Self& self, const Local& local, const ui::Env& env) const {
    const RunController::Phase& phase = run->phase();
    const OpenApp opens = [self](const std::string& page) { self->open(page); };
    ui::Node shown;
    std::string name(RunController::name(phase));
    switch (phase.kind()) {
        case Case::proposed:
            if (run->line()) {
                shown = lineEditor(local);
                name = "line";
            } else {
                shown = ui::view(ProposalPanel{run, *phase.proposal(), opens});
            }
            break;
        case Case::running:
            // A new log for every run: each starts on its live trace.
            shown = ui::view(RunLog{run});
            name += "-" + std::to_string(run->runID());
            break;
        case Case::idle:
            if (voice && voice->isUp()) {
                shown = ui::view(VoicePanel(voice));
                name = "voice";
            } else if (local.showClipboard.get() && local.shelf.get() == KeyboardShelf::snippets) {
                const Local state = local;
                shown = ui::view(SnippetsPanel{local.snippetList.get(),
                                               [self, state](const Snippet& s) { self->pick(s, state); }})
                            .animate("smooth", 0.22);
                name = "snippets";
            } else if (local.showClipboard.get()) {
                shown = clipboardList(self, local).animate("smooth", 0.22);
                name = "clipboard";
            } else {
                shown = keys(self, local, env);
                name = "keys";
            }
            break;
        default:
            shown = runPanel(run, opens, hub ? hub() : nullptr).value_or(ui::EmptyView());
            break;
    }
    return std::move(shown).transition("blurReplace", 0.28).id(name).animate("smooth", 0.28);
}

ui::Node KeyboardContainer::keys(const Self& self, const Local& local, const ui::Env&) const {
    const Local state = local;
    SuggestionBar bar;
    bar.model = model;
    bar.run = run;
    bar.suggestLanguage = suggestLanguage;
    bar.predict = predict;
    bar.free = [state](bool free) {
        if (state.barFree.get() != free) state.barFree.set(free);
    };
    bar.allow = [self] { self->open("permissions"); };
    ui::FrameSpec barFrame;
    barFrame.height = model->fit().bar;
    ui::Node top = ui::view(std::move(bar))
                       .framed(barFrame)
                       .environmentDirection(ui::LayoutDirection::leftToRight)
                       .opacity(keysBusy() ? 0 : 1)
                       .animate(model->rail().isTrackpad() ? "easeInOut" : "easeOut",
                                model->rail().isTrackpad() ? 0.15 : 0.12);
    return ui::VStack({ui::view(BarTouches{model, std::move(top)}), ui::view(KeyboardView{model, local.presses.get()})},
                      0, ui::HAlign::leading);
}

ui::Node KeyboardContainer::lineEditor(const Local& local) const {
    ui::FrameSpec barFrame;
    barFrame.height = 42;
    const auto r = run;
    ui::Node bar = ui::view(LineBar{run->line(), [r] { r->endTyping(); }})
                       .framed(barFrame)
                       .environmentDirection(ui::LayoutDirection::leftToRight);
    return ui::VStack({std::move(bar), ui::view(KeyboardView{model, local.presses.get()}).environment(keyboardHeadroom, 42.0)},
                      0, ui::HAlign::leading);
}

ui::Node KeyboardContainer::clipboardList(const Self& self, const Local& local) const {
    const Local state = local;
    ClipboardPanel panel;
    panel.items = local.clips.get();
    panel.thumbnail = pictures.thumbnail;
    panel.withheld = withheldNow();
    panel.allow = [self] { self->open("settings/paste"); };
    panel.pick = [self, state](const ClipItem& item) { self->pick(item, state); };
    // While the list shows, the host may hand a fresher one.
    const auto kept = pictures.kept;
    return ui::view(std::move(panel)).task("clipboard-kept", [kept, state] { return refreshClips(kept, state); });
}

// ---- the corner ---------------------------------------------------------------------------

ui::Node KeyboardContainer::corner(const Self& self, const Local& local, const ui::Env&) const {
    const bool coach = model->coach().has_value();
    const bool up = panelUp(local);
    const bool showCorner = !up && !run->line() && local.barFree.get() && !keysBusy() && !coach;
    const bool showBack = up && !coach && !(voice && voice->showsWave());
    const bool showShelf = local.showClipboard.get() && run->phase().is(Case::idle) && !(voice && voice->isUp()) && !coach;
    const Local state = local;

    BarIconButton back{"chevron.backward", Words::shown("Back to keys"), "run-close", HorizontalEdge::leading,
                       std::nullopt, 8, std::nullopt, [self, state] { self->back(state); }};
    BarIconButton clip{"doc.on.clipboard", Words::shown("Clipboard"), "bar-clipboard", HorizontalEdge::trailing,
                       std::nullopt, 4, std::nullopt, [self, state] { self->openShelf(state); }};
    std::vector<ui::Node> trailing{ui::view(std::move(clip))};
    if (voice && voice->enabled()) {
        const auto v = voice;
        BarIconButton mic{"mic", Words::shown("Voice"), "bar-voice", HorizontalEdge::trailing, std::nullopt, 4,
                          BarIconButton::Hold{[v] { v->hold(); }, [v] { v->letGoOfButton(); }}, [v] { v->tap(); }};
        trailing.push_back(ui::view(std::move(mic)));
    }
    ui::Node buttons = ui::HStack(std::move(trailing), 0)
                           .framed(ui::wide(ui::Alignment::trailing()))
                           .environmentDirection(ui::LayoutDirection::leftToRight);
    // It comes in with an ease, and goes at once.
    if (showCorner) buttons.animation = ui::Animation{"easeOut", 0.12};

    ShelfSwitch shelfSwitch{local.shelf.get(), [state](KeyboardShelf to) {
                                if (state.shelf.get() != to) state.shelf.set(to);
                            }};
    ui::FrameSpec line;
    line.height = 37;
    return ui::ZStack({governed(ui::view(std::move(back)).framed(ui::wide(ui::Alignment::leading())), showBack),
                       ui::view(VersionArrows{run}), governed(ui::view(std::move(shelfSwitch)), showShelf),
                       governed(std::move(buttons), showCorner)})
        .framed(line);
}

void KeyboardContainer::back(const Local& local) const {
    if (run->editing()) return run->setEditing(std::nullopt);
    if (run->phase().is(Case::idle)) {
        if (voice && voice->isUp()) return voice->cancel();
        return local.showClipboard.set(false);
    }
    run->back();
}

void KeyboardContainer::openShelf(const Local& local) const {
    local.clips.set(readClipboard());
    local.snippetList.set(readSnippets());
    local.showClipboard.set(true);
}

// ---- picking from the shelf ---------------------------------------------------------------

void KeyboardContainer::pick(const Snippet& snippet, const Local& local) const {
    std::optional<std::string> copied = newestText(local.clips.get());
    if (!copied && clipboard) copied = newestText(readClipboard());
    model->insertSnippet(snippet, copied);
    local.showClipboard.set(false);
}

void KeyboardContainer::pick(const ClipItem& item, const Local& local) const {
    if (item.picture) {
        if (item.picture->digest.empty()) return;
        if (copyPicture(item)) model->showNotice(Words::shown("Image copied. Hold to paste."));
    } else {
        model->paste(item.text);
    }
    local.showClipboard.set(false);
}

// ---- the globe row ------------------------------------------------------------------------

ui::Node KeyboardContainer::globeRow() const {
    const ui::Color color = model->colors().label;
    ui::Node globe = ui::Symbol("globe", 23)
                         .font(ui::Font{23, ui::FontWeight::regular})
                         .foregroundColor(color)
                         .framed(ui::FrameSpec{44, std::nullopt, {}, {}, {}, {}, {}, {}, {}})
                         .padding(ui::Insets{0, 20, 0, 0});
    ui::Node mic = ui::Symbol("mic", 22)
                       .font(ui::Font{22, ui::FontWeight::regular})
                       .foregroundColor(color)
                       .framed(ui::FrameSpec{44, std::nullopt, {}, {}, {}, {}, {}, {}, {}})
                       .padding(ui::Insets{0, 0, 0, 20});
    ui::FrameSpec row;
    row.height = 52;
    return ui::HStack({std::move(globe), ui::Spacer(), std::move(mic)})
        .framed(row)
        .environmentDirection(ui::LayoutDirection::leftToRight)
        .identifier("keyboard-globe-row")
        .hidden();
}

}  // namespace velmoran

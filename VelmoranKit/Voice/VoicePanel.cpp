/*
 * Draws the voice typing panel from a VoiceTyping. body takes a Reading, a snapshot of what the
 * panel shows, and layout picks one of three screens from it. These are the need panel with its
 * one remedy pill, the wave with the clock row, or the heard words with language and translation
 * pills. Every tap reaches VoiceTyping through a weak reference, so a panel outliving it does
 * nothing. signLine gives the status text from the phase, used by the top row, by the clock row
 * outside listening and by the spoken announcement.
 */
#include "VelmoranKit/Voice/VoicePanel.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <utility>

#include "Platform/UI/Button.hpp"
#include "Platform/UI/Frames.hpp"
#include "VelmoranKit/Design/KeyboardColors.hpp"
#include "VelmoranKit/Keyboard/KeyboardView.hpp"
#include "VelmoranKit/Keyboard/PanelKit.hpp"
#include "VelmoranKit/Keyboard/PanelLine.hpp"
#include "VelmoranKit/Skills/Words.hpp"
#include "VelmoranKit/Voice/VoiceExtras.hpp"
#include "VelmoranKit/Voice/VoiceWave.hpp"

namespace velmoran {

namespace ui = platform::ui;
using Need = VoiceTyping::Need;
using Remedy = VoiceTyping::Remedy;
using Phase = VoiceTyping::Phase;
using PK = Phase::Kind;

namespace {

// Words::filled with a single value for the key's one placeholder, as in "Listening in %@".
std::string filled(std::string_view key, const std::string& name) { return Words::filled(key, {name}); }

// The layouts come and go with the blur-replace transition, upwards.
constexpr const char* blurReplace = "blurReplace.downUp";
// The duration of every transition and animation in the panel.
constexpr double smooth = 0.28;

// A pill whose element carries its own label, selection and opacity (the
// button's element is the one that bears the identifier).
struct PillLook {
    // Set only to replace the element's accessibility label; left empty, the label is not touched.
    std::optional<std::string> label;
    bool selected = false;
    double opacity = 1;
};
// The dress closure runs on the button's element, so the label, the button trait, the selected
// state and the opacity all land on the element that carries the identifier. look is copied into
// the closure.
ui::Node voicePill(std::string caption, PillStyle::Kind kind, std::string id, std::function<void()> action,
                   PillLook look = {}) {
    auto dress = [look](ui::Node element, const ui::Env&) {
        // The setting modifiers change the node in place.
        if (look.label) element.a11y->label = *look.label;
        element.a11y->isButton = true;
        element.a11y->isSelected = look.selected;
        return std::move(element).opacity(look.opacity);
    };
    return ui::view(ui::Button{ui::Text(std::move(caption)), PillStyle{kind}, std::move(action), std::move(id), dress});
}

// The clock row's schedule: a tick at every whole second after listening
// began, each one drawing the row again.
platform::MainTask everySecond(ui::StateRef<std::int64_t> tick, platform::Date at) {
    // Sleeps until the next whole second counted from at. At 3.4 s in, next is 4 and the wait 0.6
    // s; before at, with a negative elapsed, it waits until at itself. A wait that is not finite
    // falls back to one second. The loop has no exit of its own.
    for (;;) {
        const double elapsed = platform::Date::now().since(at);
        const double next = elapsed < 0 ? 0 : std::floor(elapsed) + 1;
        const auto wait = std::chrono::duration_cast<platform::Clock::Duration>(
            std::chrono::duration<double>(std::isfinite(next - elapsed) ? next - elapsed : 1.0));
        co_await platform::MainTask::sleep(wait);
        // Only the bump matters: the row reads the time from the clock, and a changed tick draws
        // it again.
        tick.set(tick.get() + 1);
    }
}

}  // namespace

// ---- the need panel and the heard words ----------------------------------------------

std::string VoiceNeedPanel::identifier(const Remedy& remedy) {
    // The identifiers of the remedy pill; a value outside the four kinds reads as voice-again.
    switch (remedy.kind) {
        case Remedy::Kind::get:
            return "voice-get";
        case Remedy::Kind::openApp:
            return "voice-open";
        case Remedy::Kind::tryAgain:
            return "voice-again";
        case Remedy::Kind::allowAccess:
            return "voice-allow";
    }
    return "voice-again";
}

ui::Node VoiceNeedPanel::body(const ui::Env&) const {
    // A full-access need shows the access tile; every other need shows the voice tile.
    const auto kind = need.kind == Need::Kind::fullAccess ? PanelTileKind::access : PanelTileKind::voice;
    ui::Node card = ui::view(PanelCard{"voice-need", need.title(), need.detail(remedy), ui::view(PanelTile{kind})});
    std::optional<ui::Node> actions;
    // No remedy means no pill row. The closure copies take and the remedy, so the tap does not
    // reach back into this panel, and an empty take makes the tap do nothing.
    if (remedy) {
        auto chosen = *remedy;
        auto handed = take;
        actions = ui::view(PillRow{pill(chosen.label(), PillStyle::Kind::primary, identifier(chosen),
                                        [handed, chosen] {
                                            if (handed) handed(chosen);
                                        }),
                                   {}});
    }
    return ui::view(Panel{std::move(card), std::move(actions)});
}

ui::Node VoiceHeard::body(const ui::Env& env) const {
    const KeyboardColors& colors = env[keyboardColors];
    // Built twice because ViewThatFits needs two separate nodes. It shows the plain text when it
    // fits the height, and otherwise the same text inside a scroll view with its edges faded over
    // 30.
    const auto label = [&] {
        return ui::Text(text, ui::Font{17})
            .lineSpacing(4)
            .foregroundColor(colors.label)
            .framed(ui::wide(ui::Alignment::leading()))
            .padding(ui::Insets{14, 16, 14, 16})
            .identifier("voice-text");
    };
    // Opens at the end of the words: the newest are the ones being watched.
    ui::Node scroll = ui::ScrollView(ui::VStack({label(), ui::EmptyView().id("voice-text-end")}, 0))
                          .scrollPosition(std::string("voice-text-end"));
    return ui::ViewThatFits({label(), fadedEdges(std::move(scroll), 30, 30)}, ui::FitAxes::vertical);
}

// ---- the panel -------------------------------------------------------------------------------

VoicePanel::Reading VoicePanel::Reading::of(const VoiceTyping& voice) {
    // The remedy is read only in the needs phase; in every other phase it keeps its default.
    Reading r;
    r.phase = voice.phase();
    r.showsWave = voice.showsWave();
    r.text = voice.text();
    r.hearing = voice.hearing();
    r.choices = voice.choices();
    r.translateTo = voice.translateTo();
    r.translating = voice.translating();
    r.isTranslating = voice.isTranslating();
    r.listeningAt = voice.listeningAt();
    if (r.phase.is(PK::needs)) r.remedy = voice.remedy(r.phase.need);
    return r;
}

std::string VoicePanel::clock(double seconds) {
    // What is not a finite number reads as the time before the start; so
    // does a count beyond what whole seconds hold exactly.
    if (!std::isfinite(seconds) || seconds < 0 || seconds > 9.0e15) seconds = 0;
    // Truncated, not rounded: 125.7 s gives whole 125, that is 2 minutes and rest 5, shown as
    // "2:05". Minutes are not capped, so an hour reads "60:00".
    const auto whole = static_cast<std::int64_t>(std::trunc(seconds));
    const auto rest = whole % 60;
    return std::to_string(whole / 60) + ":" + (rest < 10 ? "0" : "") + std::to_string(rest);
}

std::string VoicePanel::targetName(const std::string& identifier) { return VoiceTranslation::name(identifier); }

// Done works while stopped, listening or cleaning, and is disabled while off, starting, in needs,
// getting or finishing.
bool VoicePanel::doneEnabled(const Phase& phase) {
    return phase.is(PK::stopped) || phase.is(PK::listening) || phase.is(PK::cleaning);
}

std::string VoicePanel::signLine(const Reading& r) {
    using P = VoiceProblem::Case;
    // Stopped names its problem for interrupted, tooLong, failed and left; any other problem reads
    // as voice going off. Off, starting and needs all read "Starting". While listening,
    // translating with a target shows both languages, a non-empty list of choices shows the heard
    // language, and otherwise it reads plain "Listening".
    switch (r.phase.kind) {
        case PK::stopped:
            switch (r.phase.problem) {
                case P::interrupted:
                    return Words::shown("Stopped: something else took the microphone");
                case P::tooLong:
                    return Words::shown("Stopped: that was a long one");
                case P::failed:
                    return Words::shown("Stopped: try again in a moment");
                case P::left:
                    return Words::shown("Stopped when the keyboard closed");
                default:
                    return Words::shown("Stopped: voice went off");
            }
        case PK::getting:
            return filled("Getting %@", r.phase.language.name());
        case PK::off:
        case PK::starting:
        case PK::needs:
            return Words::shown("Starting");
        case PK::listening:
            if (r.translating && r.translateTo)
                return Words::filled("Listening: %1$@ to %2$@", {r.hearing.name(), targetName(*r.translateTo)});
            if (!r.choices.empty()) return filled("Listening in %@", r.hearing.name());
            return Words::shown("Listening");
        case PK::finishing:
            return Words::shown("Finishing");
        case PK::cleaning:
            return Words::shown(r.isTranslating ? "Translating" : "Cleaning up");
    }
    // Reached only by a phase outside the switch.
    return Words::shown("Starting");
}

namespace {

// Holds references to the reading, the environment and the colours, so it lives only for one
// layout call. Every closure it hands out copies what it needs, such as the weak voice, a language
// or a tick, and none captures the struct.
struct Layouts {
    const VoicePanel::Reading& r;
    const ui::Env& env;
    const KeyboardColors& colors;
    double bar;
    std::weak_ptr<VoiceTyping> voice;

    template <class F>
    std::function<void()> call(F fn) const {
        return [voice = voice, fn] {
            if (auto live = voice.lock()) fn(*live);
        };
    }

    // In the words layout a disabled Done is also dimmed to half opacity. In the wave layout,
    // where fades is false, it keeps full opacity and is only disabled. While cleaning it reads
    // "Use as said".
    ui::Node donePill(bool fades) const {
        const bool enabled = VoicePanel::doneEnabled(r.phase);
        PillLook look;
        if (fades) look.opacity = enabled ? 1 : 0.5;
        return voicePill(Words::shown(r.phase.is(PK::cleaning) ? "Use as said" : "Done"), PillStyle::Kind::primary,
                         "voice-done", call([](VoiceTyping& v) { v.done(); }), look)
            .disabled(!enabled);
    }

    ui::Node sign() const {
        // Listening draws the filled microphone in the bar text colour; every other phase draws
        // the crossed one in the note colour.
        const bool listening = r.phase.is(PK::listening);
        const ui::Color ink = listening ? colors.barText : colors.note;
        ui::Node row =
            ui::HStack({ui::Symbol(listening ? "mic.fill" : "mic.slash", 15).font(ui::Font{15, ui::FontWeight::semibold}),
                        ui::Text(VoicePanel::signLine(r),
                                 ui::Font{15, listening ? ui::FontWeight::semibold : ui::FontWeight::regular})
                            .lineLimit(2)
                            .multilineTextAlignment(ui::TextAlignment::center)
                            .minimumScaleFactor(0.75)},
                       6)
                .foregroundColor(ink)
                .padding(ui::Insets::horizontal(56))
                .framed(ui::wide());
        // Combined into one accessibility element under "voice-sign", the identifier the clock row
        // also uses; each layout holds only one of the two.
        return onBarLine(std::move(row), env).element(ui::ElementMode::combine).identifier("voice-sign");
    }

    ui::Node getting() const {
        // The progress bar: a track and its filled part, read as a percentage.
        const double progress = std::clamp(std::isfinite(r.phase.progress) ? r.phase.progress : 0.0, 0.0, 1.0);
        ui::FrameSpec track;
        track.maxWidth = 200;
        track.height = 4;
        ui::Node bar = ui::GeometryReader([progress, tint = colors.label](platform::Size size) {
                           ui::FrameSpec part;
                           // A negative width counts as zero, so the filled part never has a
                           // negative width.
                           part.width = std::max(0.0, size.width) * progress;
                           part.height = 4;
                           return ui::ZStack({ui::Capsule().fill(tint.opacity(0.2)),
                                              ui::Capsule().fill(tint).framed(part).identifier("voice-progress-done")},
                                             ui::Alignment::leading());
                       })
                           .framed(track)
                           .value(std::to_string(static_cast<int>(std::round(progress * 100))) + "%")
                           .identifier("voice-progress");
        return ui::VStack({ui::Text(Words::shown("A one-time download from Apple. After this, voice needs no network."),
                                    ui::Font{15})
                               .foregroundColor(colors.note)
                               .multilineTextAlignment(ui::TextAlignment::center),
                           std::move(bar)},
                          14)
            .padding(ui::Insets::horizontal(16))
            .framed(ui::filling())
            .element(ui::ElementMode::contain)
            .identifier("voice-getting");
    }

    ui::Node listening() const {
        ui::Node content;
        // Download progress takes precedence over heard text. With neither, a prompt fills the
        // space, reading "Starting…" while starting.
        if (r.phase.is(PK::getting)) {
            content = getting();
        } else if (!r.text.empty()) {
            content = ui::view(VoiceHeard{r.text});
        } else {
            content = ui::Text(Words::shown(r.phase.is(PK::starting) ? "Starting…" : "Go ahead, I'm listening."),
                               ui::Font{15})
                          .foregroundColor(colors.note)
                          .multilineTextAlignment(ui::TextAlignment::center)
                          .framed(ui::filling());
        }
        std::vector<ui::Node> more;
        // The translation pill shows only with a target, and only while starting or listening. A
        // tap flips translating. Its caption names the target ("Into …") or reads "As said", while
        // its spoken label always names the target and its selected state follows translating.
        if (r.translateTo && (r.phase.is(PK::starting) || r.phase.is(PK::listening))) {
            const std::string target = VoicePanel::targetName(*r.translateTo);
            more.push_back(voicePill(r.translating ? filled("Into %@", target) : Words::shown("As said"),
                                     PillStyle::Kind::plain, "voice-translate",
                                     call([](VoiceTyping& v) { v.setTranslating(!v.translating()); }),
                                     PillLook{filled("Translate into %@", target), r.translating, 1}));
        }
        // One pill per other choice; the language being heard is skipped, and a tap turns
        // listening to that language.
        for (const auto& language : r.choices) {
            if (language == r.hearing) continue;
            more.push_back(voicePill(language.name(), PillStyle::Kind::plain, "voice-language-" + language.rawValue,
                                     call([language](VoiceTyping& v) { v.turn(language); }),
                                     PillLook{filled("Listen in %@", language.name()), false, 1}));
        }
        ui::Node panel = ui::view(Panel{std::move(content), ui::view(PillRow{donePill(true), std::move(more)})});
        // The sign row is laid over the top of the panel.
        return ui::ZStack({std::move(panel), sign()}, ui::Alignment::top());
    }

    ui::Node clockRow() const {
        ui::Node shown;
        // The clock needs both the listening phase and a start time; without the time, this row
        // falls through to the sign line.
        if (r.phase.is(PK::listening) && r.listeningAt) {
            const platform::Date at = *r.listeningAt;
            const auto tick = env.state<std::int64_t>("clock", 0);
            // Ticks fall on whole seconds; a hair of rounding must not show
            // the second before.
            const double since = std::floor(platform::Date::now().since(at) + 1e-6);
            // The task's key carries the start time, so a listening that began at another time
            // gets a different key.
            shown = ui::Text(VoicePanel::clock(since))
                        .task("voice-clock@" + std::to_string(at.secondsSince2001),
                              [tick, at] { return everySecond(tick, at); });
        } else if (r.phase.is(PK::starting)) {
            shown = ui::Text(VoicePanel::clock(0));
        } else {
            // Any other phase shows the sign line in the clock's place, in the clock's monospaced
            // font.
            shown = ui::Text(VoicePanel::signLine(r))
                        .lineLimit(2)
                        .multilineTextAlignment(ui::TextAlignment::center)
                        .minimumScaleFactor(0.75);
        }
        ui::Node row = std::move(shown)
                           .font(ui::Font{15, ui::FontWeight::regular, ui::FontDesign::monospaced})
                           .foregroundColor(colors.barText)
                           .padding(ui::Insets::horizontal(56))
                           .framed(ui::wide());
        return onBarLine(std::move(row), env).element(ui::ElementMode::combine).identifier("voice-sign");
    }

    ui::Node wave() const {
        // The label colour comes first, then every colour of VoiceWave's red palette except its
        // first.
        std::vector<ui::Color> palette{colors.label};
        const auto& red = VoiceWave::red();
        palette.insert(palette.end(), red.begin() + 1, red.end());
        // The level is read each time the wave draws: a new level never
        // rebuilds the panel.
        auto level = [voice = voice] {
            // Zero once the VoiceTyping is gone.
            auto live = voice.lock();
            return live ? live->loudness().level() : 0.0;
        };
        ui::FrameSpec high;
        high.height = 132;
        const bool listening = r.phase.is(PK::listening);
        // Full opacity only while listening and 0.4 otherwise, with the change animated under a
        // key that flips with listening.
        ui::Node waving = ui::view(VoiceWave(level, std::move(palette)))
                              .framed(high)
                              .padding(ui::Insets::horizontal(16))
                              .opacity(listening ? 1 : 0.4)
                              .animate(listening ? "smooth[listening]" : "smooth[not listening]", smooth)
                              .hidden();
        // The cross cancels the dictation and is labelled "Back to keys" for accessibility.
        ui::Node cross = ui::view(ui::Button{ui::Symbol("xmark", 15)
                                                 .font(ui::Font{15, ui::FontWeight::semibold})
                                                 .foregroundColor(colors.label)
                                                 .framed(46, 46)
                                                 .background(ui::Circle().fill(colors.pill).glassEffect(
                                                     ui::Glass::interactive)),
                                             nullptr, call([](VoiceTyping& v) { v.cancel(); }), "voice-cancel",
                                             [](ui::Node element, const ui::Env&) {
                                                 return std::move(element).label(Words::shown("Back to keys"));
                                             }});
        ui::FrameSpec wide;
        wide.minWidth = 106;
        // Done in the wave layout keeps a minimum width of 106 and never fades.
        ui::Node done = donePill(false).framed(wide);
        ui::Node column =
            ui::VStack({ui::Spacer(0), std::move(waving), ui::Spacer(0),
                        ui::HStack({std::move(cross), std::move(done)}, 10).padding(ui::Insets{0, 0, 8, 0})},
                       0)
                .padding(ui::Insets{bar, 0, 0, 0});
        return ui::ZStack({std::move(column), clockRow()}, ui::Alignment::top());
    }
};

}  // namespace

// Each screen has its own id, so moving between them replaces the view and runs the blur
// transition instead of updating in place.
ui::Node VoicePanel::layout(const Reading& r, std::weak_ptr<VoiceTyping> voice, const ui::Env& env) {
    const Layouts layouts{r, env, env[keyboardColors], env[keyboardHeadroom], voice};
    const bool isNeed = r.phase.is(PK::needs);
    ui::Node shown;
    if (isNeed) {
        // The need panel's remedy goes through the same weak reference; a tap after the
        // VoiceTyping is gone does nothing.
        shown = ui::view(VoiceNeedPanel{r.phase.need, r.remedy, [voice](const Remedy& chosen) {
                                            if (auto v = voice.lock()) v->take(chosen);
                                        }})
                    .id("voice-need-panel");
    } else if (r.showsWave) {
        shown = layouts.wave().id("voice-wave-layout");
    } else {
        shown = layouts.listening().id("voice-listening-layout");
    }
    ui::Node entering = std::move(shown).transition(blurReplace, smooth);
    // Only entering or leaving the need panel animates the stack: the key is
    // whether the need panel shows, so a change between the wave and the
    // words is not animated by it.
    const std::string phase = isNeed ? "smooth[need]" : "smooth[no need]";
    return ui::ZStack({std::move(entering)}, ui::Alignment::top()).animate(phase, smooth);
}

ui::Node VoicePanel::body(const ui::Env& env) const {
    // Without a VoiceTyping there is nothing to read, so an empty view is drawn.
    if (!voice) return ui::EmptyView();
    const Reading r = Reading::of(*voice);
    // Announced on a change into listening or a stop, never when the panel
    // first shows.
    const std::string line = signLine(r);
    // line comes from this render's reading and is copied into the closure together with the
    // announcer.
    const auto announcer = env.announcer();
    return layout(r, voice, env).onChange<Phase>(r.phase, false, [announcer, line](const Phase&, const Phase& now) {
        // Only the new phase is checked, and a missing announcer means nothing is spoken.
        if ((now.is(PK::listening) || now.is(PK::stopped)) && announcer) announcer(line);
    });
}

}  // namespace velmoran

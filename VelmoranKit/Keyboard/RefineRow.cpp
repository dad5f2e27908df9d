/*
 * Draws the refinement pills, the refined result text, the version arrows and a static picture of
 * the result buttons. Each reads the run controller and its ResultVersions. A pill starts its
 * refinement through the controller, or stops it while that refinement is the one running.
 * WhileRefining disables its content while any refinement runs. RefinedText dims until a running
 * refinement writes something and announces each new version and note. VersionArrows steps through
 * versions beside a counter in the locale's digits, and a note takes the arrows' place.
 */
#include "VelmoranKit/Keyboard/RefineRow.hpp"

#include <map>
#include <string>
#include <utility>

#include <unicode/numberformatter.h>

#include "Platform/UI/Button.hpp"
#include "VelmoranKit/Design/KeyboardColors.hpp"
#include "VelmoranKit/Keyboard/KeyboardView.hpp"
#include "VelmoranKit/Keyboard/PanelKit.hpp"
#include "VelmoranKit/Keyboard/RunController.hpp"
#include "VelmoranKit/Skills/RefinementNames.hpp"
#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran {

namespace ui = platform::ui;

namespace {

// The pill's caption while its refinement is written: pulsing slowly, or
// still when the system asks for less motion.
struct Breathing {
    std::string name;
    ui::Node body(const ui::Env& env) const {
        // With reduced motion the caption stays at a steady 0.6 and the pulsing branch below is
        // skipped.
        const bool still = env[ui::reduceMotion];
        const auto on = env.state<bool>("on", false);
        ui::Node text = ui::Text(name, ui::Font{17}).lineLimit(1).opacity(still ? 0.6 : on.get() ? 0.9 : 0.4);
        if (still) return text;
        return std::move(text)
            .animate("easeInOut-repeat-autoreverse", 0.7)
            .onChange<bool>(true, true, [on](const bool&, const bool&) {
                if (!on.get()) on.set(true);
            });
    }
};

struct RefinePill {
    std::shared_ptr<RunController> run;
    Refinement refinement;
    bool hidden = false;
    ui::Node body(const ui::Env& env) const {
        const std::shared_ptr<ResultVersions> versions = run->versions();
        // The pill is working only when the running refinement equals this pill's own, not when
        // any refinement runs.
        const bool working = versions->running() == refinement;
        const std::string caption = RefinementNames::name(refinement, run->skills());
        std::function<void()> action;
        if (working) {
            action = [versions] { versions->stop(); };
        } else {
            // The revealPill environment hook, when it exists and has a show callback, is told
            // before the refinement starts.
            action = [run = run, refinement = refinement, reveal = env[revealPill]] {
                if (reveal && reveal->show) reveal->show(refinement);
                run->refine(refinement);
            };
        }
        // The loader is hidden but still takes its 14 points plus 6 of spacing beside the pulsing
        // caption.
        ui::Node label = working ? ui::HStack({ui::view(MarkLoader{14}).hidden(), ui::view(Breathing{caption})}, 6)
                                       .transition("opacity")
                                 : ui::Text(caption).transition("opacity");
        const std::string value = working ? Words::shown("Working") : "";
        const std::string hint = working ? Words::shown("Stops it") : "";
        // The element itself is hidden: a wrapper's flags would leave the
        // button reachable by its identifier.
        const auto said = [value, hint, hide = hidden](ui::Node element, const ui::Env&) {
            // The value and hint are empty while the pill is idle, so only a working pill says
            // "Working" and "Stops it".
            ui::Node said = std::move(element).value(value).hint(hint);
            if (!hide) return said;
            return ui::Node(std::move(said).opacity(0).allowsHitTesting(false).hidden());
        };
        // Each pill's identifier is "run-followup-" followed by the refinement id, and the same id
        // keeps its identity across redraws.
        return ui::view(ui::Button{std::move(label), PillStyle{PillStyle::Kind::plain}, std::move(action),
                                   "run-followup-" + refinement.id(), said})
            .animate("spring", 0.3)
            .id(refinement.id());
    }
};

// "%lld" in a looked-up text, each in turn, by the numbers.
std::string counted(std::string_view key, std::initializer_list<long long> numbers) {
    // Example: "Version %lld of %lld" with {2, 5} gives "Version 2 of 5". Searching resumes after
    // each inserted number. Extra numbers are dropped, and extra placeholders are left as they
    // are.
    std::string text = Words::shown(key);
    std::size_t from = 0;
    for (const long long n : numbers) {
        const auto at = text.find("%lld", from);
        if (at == std::string::npos) break;
        const std::string number = std::to_string(n);
        text.replace(at, 4, number);
        from = at + number.size();
    }
    return text;
}

// A whole number in the interface locale's digits. The bar shows the same
// few counts at every frame and a formatter is costly to make, so each
// thread keeps what it has written, per locale, for the small numbers.
std::string wholeNumber(long long n) {
    // The cache key is the locale together with the number. Only 0 to 999 are kept, so each
    // thread's map stays bounded per locale.
    thread_local std::map<std::pair<std::string, long long>, std::string> written;
    std::pair<std::string, long long> key{Words::locale(), n};
    const bool keep = n >= 0 && n < 1000;
    if (keep) {
        if (auto found = written.find(key); found != written.end()) return found->second;
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString formatted = icu::number::NumberFormatter::withLocale(icu::Locale(key.first.c_str()))
                                             .formatInt(n, status)
                                             .toString(status);
    // If ICU fails, the number falls back to std::to_string and nothing is cached.
    if (U_FAILURE(status)) return std::to_string(n);
    std::string out;
    formatted.toUTF8String(out);
    if (keep) written.emplace(std::move(key), out);
    return out;
}

}  // namespace

// ---- refine pills -----------------------------------------------------------

std::vector<ui::Node> RefinePills::pills() const {
    std::vector<ui::Node> out;
    if (!run) return out;
    // One pill is made per refinement, in the controller's order, and all share the hidden flag.
    for (const Refinement& refinement : run->refinements()) out.push_back(ui::view(RefinePill{run, refinement, hidden}));
    return out;
}

ui::Node WhileRefining::body(const ui::Env&) const {
    // The content is disabled while any refinement runs, and it is enabled when there is no
    // controller.
    const bool refining = run && run->versions()->running().has_value();
    return ui::Node(content).disabled(refining).animate("easeOut", 0.15);
}

// ---- the result and its versions ----------------------------------------------

std::string RefinedText::shown(const RunController& run) { return run.shown(); }

ui::Node RefinedText::body(const ui::Env& env) const {
    if (!run) return ui::EmptyView();
    const std::shared_ptr<ResultVersions> versions = run->versions();
    // The text dims only while a refinement runs and has written nothing. Once text streams in, it
    // returns to full opacity.
    const bool dim = versions->running() && versions->writing().empty();
    const auto announce = env.announcer();
    std::weak_ptr<RunController> weak = run;
    return ui::view(PanelText{shown(*run), "run-result"})
        .opacity(dim ? dimmed : 1)
        .animate("easeOut", 0.2)
        .onChange<int>(versions->made(), false,
                       [announce, weak](const int&, const int&) {
                           // When the count of versions made changes, the current version's text
                           // is announced, or the run's text if there is no current version.
                           const auto live = weak.lock();
                           if (!live || !announce) return;
                           const auto current = live->versions()->current();
                           announce(current ? current->text : live->text());
                       })
        .onChange<std::optional<std::string>>(versions->note(), false,
                                              [announce](const std::optional<std::string>&,
                                                         const std::optional<std::string>& now) {
                                                  // Only a newly set note is announced; clearing the
                                                  // note says nothing.
                                                  if (now && announce) announce(Words::shown(*now, *now));
                                              });
}

std::string VersionArrows::counter(int index, std::size_t count) {
    // The index starts at 0, so index 1 of 3 shows "2/3".
    return wholeNumber(static_cast<long long>(index) + 1) + "/" + wholeNumber(static_cast<long long>(count));
}

ui::Node VersionArrows::body(const ui::Env& env) const {
    if (!run) return ui::EmptyView();
    const KeyboardColors& colors = env[keyboardColors];
    const double lift = env[barIconLift];
    const std::shared_ptr<ResultVersions> versions = run->versions();
    const bool result = run->phase().is(RunController::Phase::Case::result);
    const std::optional<std::string> note = result ? versions->note() : std::nullopt;
    const int index = versions->index();
    const std::size_t count = versions->list().size();
    // The arrows show only in the result phase, with more than one version and no note.
    const bool up = result && count > 1 && !note;

    std::weak_ptr<RunController> weak = run;
    // The arrow lambda captures by reference and is called right away. step is a member function
    // called on the locked controller.
    const auto arrow = [&](const char* symbol, const char* label, const char* id, bool on, void (RunController::*step)()) {
        const std::string text = Words::shown(label);
        ui::Node icon = ui::Symbol(symbol, 16)
                            .font(ui::Font{16, ui::FontWeight::medium, ui::FontDesign::standard})
                            .foregroundColor(colors.barText.opacity(on ? 1 : 0.28))
                            .offset(0, lift)
                            .framed(44, 37);
        icon = reach(std::move(icon), ui::Insets{5, 0, 8, 0});
        const auto said = [text](ui::Node element, const ui::Env&) { return std::move(element).label(text); };
        return ui::view(ui::Button{std::move(icon), BarIconStyle{},
                                   [weak, step] {
                                       if (auto live = weak.lock()) ((*live).*step)();
                                   },
                                   id, said})
            .disabled(!on);
    };
    // Monospaced digits keep the counter's width steady, and the spoken label spells out the
    // version.
    ui::Node shown = ui::Text(counter(index, count), ui::Font{15, ui::FontWeight::regular, ui::FontDesign::monospaced})
                         .foregroundColor(colors.note)
                         .offset(0, lift)
                         .label(counted("Version %lld of %lld", {index + 1, static_cast<long long>(count)}))
                         .identifier("run-version");
    ui::FrameSpec wideEnough;
    wideEnough.minWidth = 30;
    ui::Node arrows = ui::HStack({arrow("arrow.uturn.backward", "Previous version", "run-version-back",
                                        versions->canGoBack(), &RunController::versionBack),
                                  std::move(shown).framed(wideEnough),
                                  arrow("arrow.uturn.forward", "Next version", "run-version-forward",
                                        versions->canGoForward(), &RunController::versionForward)},
                                 0)
                          .opacity(up ? 1 : 0)
                          .allowsHitTesting(up)
                          .hidden(!up)
                          .animate("easeOut", 0.12);
    std::vector<ui::Node> layers{std::move(arrows)};
    if (note) {
        ui::Node said = ui::Text(Words::shown(*note, *note), ui::Font{15})
                            .foregroundColor(colors.note)
                            .lineLimit(2)
                            .multilineTextAlignment(ui::TextAlignment::center)
                            .minimumScaleFactor(0.75)
                            .padding(ui::Insets::horizontal(64));
        // The note is drawn on the bar line above the hidden arrows, with at most two lines scaled
        // down to 0.75.
        layers.push_back(onBarLine(std::move(said), env).transition("opacity").identifier("run-note"));
    }
    return ui::ZStack(std::move(layers)).animate("easeOut", 0.15);
}

std::string ResultButtonsPicture::insert() { return Words::shown("Insert"); }

// The picture cannot be used: its buttons do nothing and have no identifiers, hit testing is off
// and the type size is fixed at large. Its height is set to 164, with a top padding of -38.
ui::Node ResultButtonsPicture::body(const ui::Env&) const {
    std::vector<ui::Node> more;
    for (const Refinement& button : buttons) {
        more.push_back(pill(RefinementNames::name(button, skills), PillStyle::Kind::plain, "", [] {}).id(button.id()));
    }
    ui::Node panel = ui::view(Panel{ui::view(PanelText{text, "picture-result"}),
                                    ui::view(PillRow{pill(insert(), PillStyle::Kind::primary, "", [] {}), std::move(more)})});
    ui::FrameSpec high;
    high.height = 164;
    return std::move(panel)
        .padding(ui::Insets{-38, 0, 4, 0})
        .padding(ui::Insets::horizontal(6))
        .framed(high)
        .background(ui::ColorView(KeyboardMetrics::plate()))
        .environment(ui::dynamicTypeSize, ui::DynamicTypeSize::large)
        .allowsHitTesting(false);
}

}  // namespace velmoran

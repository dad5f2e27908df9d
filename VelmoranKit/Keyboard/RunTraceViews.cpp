/*
 * Builds the keyboard's views of a run's trace as platform UI nodes. StepRow, FoldedRow and
 * StackedTiles each draw one row. TraceList stacks every row of a RunTrace under its thinking
 * text, while LiveTrace measures its height and shows only the rows that fit. TraceLine is the
 * tappable header. TraceAbove and RunLog each keep an "open" flag in view state and switch between
 * their closed content and the header with the full list. RunLog reads the trace and skill from a
 * shared RunController on every build.
 */
#include "VelmoranKit/Keyboard/RunTraceViews.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Platform/UI/Button.hpp"
#include "Platform/UI/Frames.hpp"
#include "VelmoranKit/Apps/AppCatalog.hpp"
#include "VelmoranKit/Design/Design.hpp"
#include "VelmoranKit/Design/KeyboardColors.hpp"
#include "VelmoranKit/Keyboard/PanelKit.hpp"
#include "VelmoranKit/Keyboard/RunController.hpp"
#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran {

namespace ui = platform::ui;

namespace {

ui::Font font(double size, ui::FontWeight weight = ui::FontWeight::regular) {
    return ui::Font{size, weight, ui::FontDesign::standard};
}

// Sets only the height and the alignment; every other field of the spec keeps its default.
ui::FrameSpec high(double height, ui::Alignment alignment = {}) {
    ui::FrameSpec spec;
    spec.height = height;
    spec.alignment = alignment;
    return spec;
}

ui::Node mark(const char* symbol, double size, ui::Color color) {
    return ui::Symbol(symbol, size).font(font(size, ui::FontWeight::semibold)).foregroundColor(std::move(color));
}

// Takes whatever Words::shown returns for the pattern and puts the count in place of the first
// "%lld" it finds. For example, 7 gives "7 steps" when the returned text still has the
// placeholder. If the text has no placeholder, it is returned unchanged.
std::string stepsText(long long count) {
    std::string text = Words::shown("%lld steps");
    if (const auto at = text.find("%lld"); at != std::string::npos) text.replace(at, 4, std::to_string(count));
    return text;
}

// Every trace row gets the same traceRowHeight frame, which is the height LiveTrace::room divides
// by when it counts rows. Each row also gets an id (the step id or "run-folded").
ui::Node row(ui::Node content, const std::string& id) { return std::move(content).framed(high(traceRowHeight)).id(id); }

}  // namespace

// ---- rows -------------------------------------------------------------------

ui::Node StepRow::body(const ui::Env& env) const {
    const KeyboardColors& colors = env[keyboardColors];
    const bool works = step.state == RunStep::State::working;
    const bool failedStep = step.state == RunStep::State::failed;
    std::vector<ui::Node> parts;
    // A working step shows MarkLoader at size 14. A finished step shows a cross in the note colour
    // if it failed, or a check in the done colour otherwise.
    ui::Node icon = works ? ui::view(MarkLoader{14})
                          : mark(failedStep ? "xmark" : "checkmark", 15, failedStep ? colors.note : colors.done).hidden();
    // The icon sits in a fixed 20 by 20 leading-aligned box, so titles line up whether the icon is
    // a loader or a mark.
    parts.push_back(ui::ZStack({std::move(icon)}).framed(20, 20, ui::Alignment::leading()));
    // A step whose id is an app shows that app's tile alone; any tiles passed in are used only for
    // steps that are not apps.
    if (AppCatalog::isApp(step.id)) {
        parts.push_back(ui::view(AppTile{step.id, 22}));
    } else if (!tiles.empty()) {
        parts.push_back(ui::view(StackedTiles{tiles}));
    }
    // Top-level rows (depth below 1) use 17-point titles and nested rows use 15-point titles. Only
    // a working step's title takes the label colour; every other state uses the note colour.
    parts.push_back(ui::Text(Words::shown(step.title, step.title), font(depth < 1 ? 17 : 15))
                        .foregroundColor(works ? colors.label : colors.note)
                        .lineLimit(1)
                        .minimumScaleFactor(0.8)
                        .truncationMode(ui::Truncation::tail)
                        // The stand-in's stacks share room with spacers evenly; the title goes first.
                        .layoutPriority(1));
    // The detail is added only when it is present and non-empty. Its negative layout priority
    // makes it the first part to give up room.
    if (step.detail && !step.detail->empty()) {
        parts.push_back(ui::Text(*step.detail, font(15))
                            .foregroundColor(failedStep ? colors.note : colors.note.opacity(0.8))
                            .lineLimit(1)
                            .layoutPriority(-1));
    }
    // Only TraceList fills took, from trace.span; the live rows and the placeholder row pass
    // nullopt, so durations appear only in the full list. fixedSize keeps the time from being cut.
    if (took) {
        parts.push_back(ui::Spacer(6));
        parts.push_back(ui::Text(RunTrace::seconds(*took), font(15)).foregroundColor(colors.note).fixedSize());
    }
    // Indents by 32 points per depth level, with a negative depth clamped to 0; for example, depth
    // 2 gives a 64-point inset.
    return ui::HStack(std::move(parts), 12)
        .padding(ui::Insets{0, std::max(depth, 0) * 32.0, 0, 0})
        .transition("opacity+move", 0.3)
        .element(ui::ElementMode::combine)
        .identifier("run-step-" + step.id);
}

// Drawn by LiveTrace for the steps it folds: a check mark, the apps of those steps, and the count
// through stepsText (for example, 12 gives "12 steps"), followed by the same chevron TraceLine
// uses.
ui::Node FoldedRow::body(const ui::Env& env) const {
    const KeyboardColors& colors = env[keyboardColors];
    std::vector<ui::Node> parts{mark("checkmark", 15, colors.done).framed(20, 20).hidden()};
    if (!apps.empty()) parts.push_back(ui::view(StackedTiles{apps}));
    parts.push_back(ui::Text(stepsText(count), font(17)).foregroundColor(colors.note).lineLimit(1).layoutPriority(1));
    parts.push_back(mark("chevron.down", 13, colors.note).hidden());
    return ui::HStack(std::move(parts), 12).element(ui::ElementMode::combine).identifier("run-folded");
}

ui::Node StackedTiles::body(const ui::Env&) const {
    std::vector<ui::Node> tiles;
    // The -7 spacing makes each tile overlap the one before it. Each tile's id is its app string.
    for (std::size_t i = 0; i < apps.size() && i < 4; ++i) tiles.push_back(ui::view(AppTile{apps[i], 22}).id(apps[i]));
    return ui::HStack(std::move(tiles), -7).hidden();
}

// ---- the header, the list and the modifier --------------------------------------

ui::Node TraceLine::body(const ui::Env& env) const {
    const KeyboardColors& colors = env[keyboardColors];
    const bool failedTrace = trace.failed();
    std::vector<ui::Node> parts{
        mark(failedTrace ? "xmark" : "checkmark", 15, failedTrace ? colors.note : colors.done)
            .framed(20, 20, ui::Alignment::leading())
            .hidden()};
    if (const auto read = trace.apps(); !read.empty()) parts.push_back(ui::view(StackedTiles{read}));
    // An explicit title replaces the trace summary; RunLog passes the total step count as the
    // title when its list is open.
    parts.push_back(ui::Text(title ? *title : trace.summary(), font(15))
                        .foregroundColor(colors.note)
                        .lineLimit(1)
                        .minimumScaleFactor(0.85)
                        .padding(ui::Insets{0, 0, 0, -4})
                        .layoutPriority(1));
    parts.push_back(mark("chevron.down", 13, colors.note).rotationEffect(open ? 180 : 0).hidden());
    parts.push_back(ui::Spacer(0));
    ui::Node label = ui::HStack(std::move(parts), 8).framed(high(36)).padding(ui::Insets::horizontal(16));
    // The button's value names what a tap does next: "Hide steps" while open, "Show all steps"
    // while closed.
    const std::string value = Words::shown(open ? "Hide steps" : "Show all steps");
    return ui::view(ui::Button{std::move(label), nullptr, toggle, "run-trace-line",
                               [value](ui::Node element, const ui::Env&) { return std::move(element).value(value); }})
        .padding(ui::Insets{4, 0, 0, 0});
}

ui::Node TraceList::body(const ui::Env& env) const {
    const KeyboardColors& colors = env[keyboardColors];
    std::vector<ui::Node> lines;
    // Thinking text, when present, comes before every step row.
    if (!trace.thinking.empty()) {
        lines.push_back(ui::Text(trace.thinking, font(15))
                            .lineSpacing(3)
                            .foregroundColor(colors.note)
                            .framed(ui::wide(ui::Alignment::leading()))
                            .padding(ui::Insets::vertical(6))
                            .identifier("run-thinking"));
    }
    // Every row of the trace is listed, each with its depth, the apps of its step and its span
    // passed as the duration.
    for (const RunTrace::Row& r : trace.rows()) {
        lines.push_back(row(ui::view(StepRow{r.step, r.depth, trace.apps(r.step.id), trace.span(r.step)}), r.step.id));
    }
    ui::Node list = ui::VStack(std::move(lines), 0, ui::HAlign::leading)
                        .padding(ui::Insets::horizontal(16))
                        .padding(ui::Insets{0, 0, 8, 0});
    return fadedEdges(ui::ScrollView(std::move(list)).identifier("run-trace"), 30, 30);
}

ui::Node TraceAbove::body(const ui::Env& env) const {
    // A trace with no steps returns the panel content untouched, with no header.
    if (trace.steps.empty()) return content;
    const KeyboardColors& colors = env[keyboardColors];
    // The flag is read from the env state under "open" and defaults to false. Both the header's
    // toggle and the peek button write to it through show.
    const auto open = env.state<bool>("open", false);
    const auto show = [open](bool value) { open.set(value); };
    std::vector<ui::Node> stack{ui::view(TraceLine{trace, std::nullopt, open.get(), [show, open] { show(!open.get()); }})};
    if (open.get()) {
        stack.push_back(ui::view(TraceList{trace}).transition("opacity", animation));
        // Newlines become spaces so that the peek fits on one 40-point line. Tapping the peek
        // closes the list again.
        std::string oneLine = peek;
        std::replace(oneLine.begin(), oneLine.end(), '\n', ' ');
        ui::Node label = ui::Text(std::move(oneLine), font(17))
                             .foregroundColor(colors.label)
                             .lineLimit(1)
                             .framed(ui::wide(ui::Alignment::leading()))
                             .padding(ui::Insets::horizontal(16))
                             .framed(high(40));
        stack.push_back(ui::view(ui::Button{std::move(label), nullptr, [show] { show(false); }, "run-trace-peek", nullptr}));
    } else {
        // While closed, the original content shows with a fade.
        stack.push_back(ui::Node(content).transition("opacity", animation));
    }
    return ui::VStack(std::move(stack), 0, ui::HAlign::leading).animate("smooth", animation);
}

// ---- the live trace -------------------------------------------------------------

ui::Node ThinkingLines::body(const ui::Env& env) const {
    // Head truncation drops the start of the text, so its newest end stays visible. lines is
    // raised to at least 1.
    return ui::Text(text, font(15))
        .foregroundColor(env[keyboardColors].note)
        .lineLimit(std::max(lines, 1))
        .truncationMode(ui::Truncation::head)
        .framed(ui::wide(ui::Alignment::leading()))
        .animate("easeOut", 0.18)
        .identifier("run-thinking");
}

int LiveTrace::room(double height) {
    // A non-finite, zero or negative height still gives one row.
    if (!std::isfinite(height) || height <= 0) return 1;
    // Floors the number of whole rows and caps it at a million before the int cast, so a huge
    // height cannot overflow. For example, 100 / 38 = 2.63 gives 2, and a height of 20 gives 0,
    // which is raised to 1.
    return std::max(1, static_cast<int>(std::min(std::floor(height / traceRowHeight), 1e6)));
}

ui::Node LiveTrace::body(const ui::Env& env) const {
    std::vector<ui::Node> stack;
    if (!trace.thinking.empty()) {
        const bool compact = env[ui::verticalSizeClass] == ui::SizeClass::compact;
        // In a compact vertical size class the thinking text gets one line. Otherwise it gets two
        // lines while the trace has fewer than four rows, and one line after that.
        const int lines = compact ? 1 : trace.rows().size() < 4 ? 2 : 1;
        stack.push_back(ui::view(ThinkingLines{trace.thinking, lines}).padding(ui::Insets{6, 0, 4, 0}));
    }
    // The reader captures its own copies of trace and skill, then builds the rows from the height
    // it is given at layout.
    stack.push_back(ui::GeometryReader([trace = trace, skill = skill](platform::Size size) {
        const RunTrace::Live live = trace.live(LiveTrace::room(size.height));
        std::vector<ui::Node> rows;
        // Before any step exists, a working row for the skill at depth 0 keeps the screen from
        // being blank.
        if (trace.isEmpty() && skill) {
            const RunStep first(skill->id, skill->shownName(), RunStep::State::working);
            rows.push_back(row(ui::view(StepRow{first, 0, {}, std::nullopt}), first.id));
        }
        // The folded row appears only when the live view folds at least one step.
        if (live.folded >= 1) rows.push_back(row(ui::view(FoldedRow{live.folded, live.apps}), "run-folded"));
        for (const RunTrace::Row& r : live.rows) {
            rows.push_back(row(ui::view(StepRow{r.step, r.depth, trace.apps(r.step.id), std::nullopt}), r.step.id));
        }
        return ui::VStack(std::move(rows), 0, ui::HAlign::leading).framed(ui::filling(ui::Alignment::topLeading()));
    }));
    return ui::VStack(std::move(stack), 0, ui::HAlign::leading)
        .padding(ui::Insets::horizontal(16))
        .padding(ui::Insets{8, 0, 0, 0})
        .animate("easeOut", 0.3);
}

// ---- the running screen ----------------------------------------------------------

ui::Node RunLog::body(const ui::Env& env) const {
    // Without a controller nothing is drawn.
    if (!run) return ui::EmptyView();
    const auto open = env.state<bool>("open", false);
    const auto show = [open](bool value) { open.set(value); };
    const RunTrace& trace = run->trace();
    ui::Node face;
    // While open, the header shows the total step count (nine steps give "9 steps") and closes the
    // list when tapped; the full list sits below it.
    if (open.get()) {
        face = ui::VStack({ui::view(TraceLine{trace, stepsText(static_cast<long long>(trace.steps.size())), true,
                                              [show] { show(false); }}),
                           ui::view(TraceList{trace})},
                          0, ui::HAlign::leading)
                   .transition("opacity", animation);
    } else {
        // While closed, the live trace opens on a tap and also through a named action.
        // ElementMode::contain keeps its rows as separate elements.
        face = ui::view(LiveTrace{trace, run->skill()})
                   .onTap([show] { show(true); })
                   .element(ui::ElementMode::contain)
                   .action(Words::shown("Show all steps"), [show] { show(true); })
                   .identifier("run-live")
                   .transition("opacity", animation);
    }
    return ui::view(Panel{std::move(face).animate("smooth", animation), std::nullopt});
}

}  // namespace velmoran

// keyboard-preview fixtures of the refine row, the trace views, the snippets
// shelf and the result buttons picture.
#include <string>
#include <vector>

#include "Platform/UI/Fixtures.hpp"
#include "VelmoranKit/Design/KeyboardColors.hpp"
#include "VelmoranKit/Keyboard/KeyboardView.hpp"
#include "VelmoranKit/Keyboard/PanelKit.hpp"
#include "VelmoranKit/Keyboard/RefineRow.hpp"
#include "VelmoranKit/Keyboard/RunController.hpp"
#include "VelmoranKit/Keyboard/RunTraceViews.hpp"
#include "VelmoranKit/Keyboard/SnippetsPanel.hpp"

namespace velmoran {

namespace {

namespace ui = platform::ui;
using State = RunStep::State;

// Fixture times are seconds added to a fixed base, so the steps keep their relative spacing.
platform::Date at(double seconds) { return platform::Date{800000000 + seconds}; }

// Six steps over three apps: two apps read, the model writing the answer.
RunTrace finishedTrace() {
    RunTrace trace;
    trace.thinking = "The user asks for dinner plans; check the calendar for Saturday, then the mail thread with Mina.";
    // The fourth argument is either another step's id ("calendar", "gmail") or empty, and the last
    // two arguments are the start and end times.
    trace.steps = {
        RunStep("calendar", "Reading your calendar", State::done, std::nullopt, "Saturday", at(0), at(0.8)),
        RunStep("events", "Events on Saturday", State::done, "calendar", "2 events", at(0.1), at(0.7)),
        RunStep("gmail", "Looking in your mail", State::done, std::nullopt, std::nullopt, at(0.9), at(2.4)),
        RunStep("thread", "Thread with Mina", State::done, "gmail", "3 messages", at(1.0), at(2.2)),
        RunStep("maps", "Finding the restaurant", State::done, std::nullopt, "Luma, 1.2 km", at(2.5), at(3.1)),
        RunStep("model", "Writing the answer", State::done, std::nullopt, std::nullopt, at(3.2), at(5.0)),
    };
    trace.began = at(0);
    // The end at 5 seconds matches the end of the model step.
    trace.ended = at(5);
    return trace;
}

RunTrace runningTrace() {
    // Starts from the finished trace, drops the model step, and leaves maps working with no end
    // time.
    RunTrace trace = finishedTrace();
    trace.steps.pop_back();
    trace.steps.back().state = State::working;
    trace.steps.back().ended.reset();
    // Three more done steps are inserted ahead of maps at index 4, making eight steps, more than
    // the four rows runLog gives room for.
    trace.steps.insert(trace.steps.begin() + 4,
                       {RunStep("contacts", "Finding Mina", State::done, std::nullopt, std::nullopt, at(2.3), at(2.4)),
                        RunStep("weather", "Checking the weather", State::done, std::nullopt, "Clear, 18°", at(2.4),
                                at(2.45)),
                        RunStep("notes", "Reading your notes", State::done, std::nullopt, std::nullopt, at(2.45),
                                at(2.5))});
    // Clearing ended leaves the whole run still going.
    trace.ended.reset();
    return trace;
}

ui::Node onPlate(ui::Node content) {
    // A headroom of 42 here matches the 42 counted first in runLog's room height.
    return ui::ZStack({ui::ColorView(KeyboardMetrics::plate()), std::move(content)}).environment(keyboardHeadroom, 42.0);
}

ui::Node traceList(const ui::Env&) {
    const RunTrace trace = finishedTrace();
    // The line and the list stack with no spacing and leading alignment; the empty closure gives
    // the line an action that does nothing.
    return onPlate(ui::view(Panel{ui::VStack({ui::view(TraceLine{trace, std::nullopt, true, [] {}}), ui::view(TraceList{trace})},
                                             0, ui::HAlign::leading),
                                  std::nullopt}));
}

// A run controller that shows `text` as its finished result. The preview
// draws once: no engine is ever asked.
std::shared_ptr<RunController> resultRun(const std::string& text) {
    auto run = RunController::make(nullptr, nullptr, nullptr);
    run->setText(text);
    // The text is both shown and recorded as the start of the versions before the phase becomes
    // result.
    run->versions()->start(text);
    run->setPhase(RunController::Phase::result());
    return run;
}

ui::Node runLog(const ui::Env&) {
    // A running trace whose rows get a room of four: the panel's headroom,
    // padding and the thinking line come on top.
    auto run = RunController::make(nullptr, nullptr, nullptr);
    run->setTrace(runningTrace());
    run->setPhase(RunController::Phase::running());
    ui::FrameSpec room;
    // 42 of headroom, two 8-point paddings, 28 for the thinking line, four rows and another 8 add
    // up to 94 plus four row heights.
    room.height = 42 + 8 + 8 + 28 + 4 * traceRowHeight + 8;
    return onPlate(ui::view(RunLog{run}).framed(room));
}

ui::Node refinePills(const ui::Env&) {
    // The six standard refinements, the second one being written.
    auto run = resultRun("Sounds great, see you at seven! I'll bring the lemon cake.");
    // A begin without a finish leaves this refinement in progress while the pills are drawn.
    run->versions()->begin(Refinement::kind(Refinement::Kind::longer), platform::MainTask{});
    ui::Node insert = ui::view(WhileRefining{run, pill(ResultButtonsPicture::insert(), PillStyle::Kind::primary,
                                                        "run-insert", [] {})});
    return onPlate(ui::view(Panel{ui::view(RefinedText{run}), ui::view(PillRow{std::move(insert), RefinePills{run}.pills()})}));
}

ui::Node versions(const ui::Env&) {
    // The second of three versions.
    auto run = resultRun("Sounds great, see you at seven!");
    // Two finishes after the start make three versions, and versionBack then steps from the third
    // to the second.
    run->versions()->finish("Sounds great, see you at seven! I'll bring the lemon cake, and Mina says hi.",
                            Refinement::kind(Refinement::Kind::longer));
    run->versions()->finish("Great, see you at seven!", Refinement::kind(Refinement::Kind::shorter));
    run->versionBack();
    ui::FrameSpec corner;
    corner.maxWidth = ui::infinity;
    // The arrows fill the width at the trailing edge, padded by 4 and 8, over the panel with top
    // alignment.
    corner.alignment = ui::Alignment::trailing();
    return onPlate(ui::ZStack({ui::view(Panel{ui::view(RefinedText{run}), std::nullopt}),
                               ui::view(VersionArrows{run}).padding(ui::Insets{4, 0, 0, 8}).framed(corner)},
                              ui::Alignment::top()));
}

std::vector<Snippet> threeSnippets() {
    // One snippet of each kind (reply, template, prompt); two of them have an empty fourth field,
    // and the template also has an empty second field.
    return {
        Snippet{"7F3A9C2E-0000-4000-8000-000000000001", "Running late", "Running about {time} late, sorry!  See you soon.",
                "rlate", Snippet::Kind::reply},
        Snippet{"1B2C3D4E-0000-4000-8000-000000000002", "", "Meeting notes for {date}\nAttendees: {cursor}",
                "", Snippet::Kind::template_},
        Snippet{"9E8D7C6B-0000-4000-8000-000000000003", "Make it friendlier", "Rewrite this to sound warmer: {clipboard}",
                "", Snippet::Kind::prompt},
    };
}

ui::Node snippets(const ui::Env&) {
    // The switch is inset 60 on each side, and the panel's headroom is set to 0 inside the 42 that
    // onPlate sets.
    return onPlate(ui::VStack({ui::view(ShelfSwitch{KeyboardShelf::snippets, nullptr}).padding(ui::Insets::horizontal(60)),
                               ui::view(SnippetsPanel{threeSnippets(), nullptr}).environment(keyboardHeadroom, 0.0)},
                              0));
}

// An empty snippet list with no handler, to show the panel's empty state.
ui::Node snippetsEmpty(const ui::Env&) { return onPlate(ui::view(SnippetsPanel{{}, nullptr})); }

ui::Node resultButtons(const ui::Env&) {
    // Drawn without onPlate, with three refinements and an empty second list.
    return ui::view(ResultButtonsPicture{{Refinement::kind(Refinement::Kind::shorter),
                                          Refinement::kind(Refinement::Kind::formal),
                                          Refinement::kind(Refinement::Kind::translate)},
                                         {},
                                         "Sounds great, see you at seven! I'll bring the lemon cake."});
}

// Each static registration binds a fixture name to the function that builds it.
const ui::FixtureRegistration traceListFixture{"trace-list", traceList};
const ui::FixtureRegistration runLogFixture{"run-log", runLog};
const ui::FixtureRegistration refinePillsFixture{"refine-pills", refinePills};
const ui::FixtureRegistration versionsFixture{"versions", versions};
const ui::FixtureRegistration snippetsFixture{"snippets", snippets};
const ui::FixtureRegistration snippetsEmptyFixture{"snippets-empty", snippetsEmpty};
const ui::FixtureRegistration resultButtonsFixture{"result-buttons", resultButtons};

}  // namespace

}  // namespace velmoran

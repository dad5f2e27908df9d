// keyboard-preview fixtures of the whole keyboard container: the keys under
// the bar, and a run's result in place of the keys.
#include <memory>
#include <string>
#include <vector>

#include "Platform/UI/Fixtures.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"
#include "VelmoranKit/Keyboard/RunController.hpp"
#include "VelmoranKit/Skills/BuiltInSkills.hpp"
#include "VelmoranKit/Wiring/KeyboardContainer.hpp"

namespace velmoran {

namespace {

namespace ui = platform::ui;

// The container over an English keyboard with the built-in skills and a
// run that only shows: no engine, no field.
KeyboardContainer container(std::shared_ptr<RunController> run) {
    auto model = KeyboardModel::make(nullptr);
    std::vector<Skill> skills(BuiltInSkills::all().begin(), BuiltInSkills::all().end());
    model->load(skills);
    return KeyboardContainer(
        model, std::move(run), [] { return std::vector<ClipItem>{}; }, ClipboardPictures::none(), true, nullptr,
        [](const std::string&) {}, [](KeyboardEvent) {}, false, nullptr, [] { return std::vector<Snippet>{}; },
        KeyboardShelf::clipboard);
}

std::shared_ptr<RunController> shownRun() {
    auto run = RunController::make(nullptr, nullptr, nullptr);
    run->setReports({[](const std::string&) {}, [](const std::string&, Analytics::Properties) {}});
    run->setSkill(BuiltInSkills::seed(Skill::autoID));
    return run;
}

ui::Node keyboardEn(const ui::Env& env) { return container(shownRun()).body(env); }

ui::Node keyboardResult(const ui::Env& env) {
    auto run = shownRun();
    const platform::Date began{800000000};
    RunTrace trace;
    trace.apply(RunEvent::step("calendar", "Calendar", RunStep::State::done), began);
    trace.end(began.adding(2.4));
    run->setTrace(trace);
    run->setText("Thanks for having us on Saturday! We'll bring the lemon cake and be there by seven.");
    run->setPhase(RunController::Phase::result());
    return container(run).body(env);
}

const ui::FixtureRegistration keyboardEnFixture{"keyboard-en", keyboardEn};
const ui::FixtureRegistration keyboardResultFixture{"keyboard-result", keyboardResult};

}  // namespace

}  // namespace velmoran

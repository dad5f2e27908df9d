// keyboard-preview fixtures of the panels of a finished run: the result,
// access, failure, choosing, doing, done and the line bar.
#include <memory>
#include <string>
#include <vector>

#include "Platform/UI/Fixtures.hpp"
#include "VelmoranKit/Design/Design.hpp"
#include "VelmoranKit/Doing/ActionDesk.hpp"
#include "VelmoranKit/Doing/ActionLedger.hpp"
#include "VelmoranKit/Doing/EventAction.hpp"
#include "VelmoranKit/Keyboard/AccessPanel.hpp"
#include "VelmoranKit/Keyboard/ChoosingPanel.hpp"
#include "VelmoranKit/Keyboard/DoingPanel.hpp"
#include "VelmoranKit/Keyboard/KeyboardView.hpp"
#include "VelmoranKit/Keyboard/PanelLine.hpp"
#include "VelmoranKit/Keyboard/ResultPanel.hpp"
#include "VelmoranKit/Keyboard/RunController.hpp"
#include "VelmoranKit/Skills/BuiltInSkills.hpp"

namespace velmoran {

namespace {

namespace ui = platform::ui;

const platform::Date when{800000000};

// A run that only shows: no engine, no field; the desk knows calendar events.
std::shared_ptr<RunController> shownRun() {
    auto desk = std::make_shared<ActionDesk>(
        std::vector<std::shared_ptr<ActionPerformer>>{
            std::make_shared<EventAction>(std::vector<std::shared_ptr<EventHome>>{})},
        ActionLedger::shared());
    auto run = RunController::make(nullptr, nullptr, std::move(desk));
    run->setOpener([](const OpenRequest&) {});
    run->setSkill(BuiltInSkills::seed(Skill::autoID));
    return run;
}

ui::Node onPlate(ui::Node panel) {
    return ui::ZStack({ui::ColorView(KeyboardMetrics::plate()), std::move(panel)}).environment(keyboardHeadroom, 42.0);
}

// An auto run asked about lunch: the found place opens, two of its forms
// differ from the text, and the words name a time, so an event can be made.
ui::Node resultPanel(const ui::Env&) {
    auto run = shownRun();
    const std::string asked = "lunch tomorrow at noon?";
    run->setLastInput(asked);
    FoundItem onion("onion", "maps", "Onion", "Achasan-ro 9-gil 8, Seongsu", "0.4 km", "https://maps.apple.com/?q=onion",
                    std::nullopt, std::nullopt, std::nullopt, {}, false);
    const std::string text = "Lunch tomorrow at noon at Onion, 0.4 km from you?";
    onion.forms = {FoundItem::Form(FoundItem::Form::Kind::whole, text),
                   FoundItem::Form(FoundItem::Form::Kind::title, "Onion"),
                   FoundItem::Form(FoundItem::Form::Kind::address, "Achasan-ro 9-gil 8, Seongsu-dong, Seoul")};
    run->setText(text);
    run->setFound(onion);
    run->setNamesATime(RunController::namesATime(asked, when));
    run->setPhase(RunController::Phase::result());
    return onPlate(ui::view(ResultPanel{run}));
}

// A reply written to a copied message of two lines, shown on one.
ui::Node resultCopied(const ui::Env&) {
    auto run = shownRun();
    run->setSkill(BuiltInSkills::seed("reply"));
    CopiedMessage copied;
    copied.text = "Are we still on for tonight?\nI can bring the cake.";
    run->setCopiedUsed(copied);
    run->setText("Yes, still on! Bring the cake, I'll get the drinks.");
    run->setPhase(RunController::Phase::result());
    return onPlate(ui::view(ResultPanel{run}));
}

ui::Node accessCalendar(const ui::Env&) {
    auto run = shownRun();
    run->setPhase(RunController::Phase::needsAccess("calendar"));
    return onPlate(ui::view(AccessPanel{run, "calendar", [](const std::string&) {}, nullptr}));
}

ui::Node failedPanel(const ui::Env&) {
    auto run = shownRun();
    const std::string message = "Nothing came back. Try again.";
    run->setPhase(RunController::Phase::failed(message));
    return onPlate(ui::view(FailedPanel{run, message}));
}

ui::Node choosing(const ui::Env&) {
    auto run = shownRun();
    const auto place = [](std::string id, std::string title, std::string subtitle, std::string detail) {
        return FoundItem(std::move(id), "maps", title, subtitle, detail,
                         "https://maps.apple.com/?q=" + std::string(title == "Onion" ? "onion" : "cafe"), std::nullopt,
                         std::nullopt, std::nullopt, {}, false);
    };
    const Choosing list("place:cafe", "Which café?",
                        {place("onion", "Onion", "Achasan-ro 9-gil 8, Seongsu", "0.4 km"),
                         place("layered", "Layered", "Yeonmujang-gil 47", "0.9 km"),
                         place("daelim", "Daelim Changgo", "", "1.3 km")},
                        "https://maps.apple.com/?q=cafe");
    run->setPhase(RunController::Phase::choosing(list));
    return onPlate(ui::view(ChoosingPanel{run, list}));
}

Proposal lunch() {
    Proposal p;
    p.id = "0F8FAD5B-D9CB-469F-A165-70867728950E";
    p.kind = std::string(EventAction::id);
    p.app = "calendar";
    p.draft = "lunch with Ana tomorrow at noon";
    p.madeAt = when;
    return p;
}

ui::Node doingPanel(const ui::Env&) {
    auto run = shownRun();
    run->setPhase(RunController::Phase::doing(lunch()));
    return onPlate(ui::view(DoingPanel{run, lunch()}));
}

ui::Node donePanel(const ui::Env&) {
    auto run = shownRun();
    const ActionReceipt receipt("0F8FAD5B-D9CB-469F-A165-70867728950E", std::string(EventAction::id), "google-calendar", "e1",
                                "Lunch with Ana", "https://calendar.google.com/calendar/event?eid=1", when);
    run->setPhase(RunController::Phase::done(receipt));
    run->setSentence("I've put lunch with Ana in my calendar for tomorrow at noon.");
    return onPlate(ui::view(DonePanel{run, receipt}));
}

ui::Node lineBar(const ui::Env&) {
    auto line = std::make_shared<PanelLine>("title", "Lunch with Ana");
    line->moveCursor(-9);
    ui::FrameSpec top;
    top.maxWidth = ui::infinity;
    top.maxHeight = ui::infinity;
    top.alignment = ui::Alignment::top();
    return ui::ZStack({ui::ColorView(KeyboardMetrics::plate()), ui::view(LineBar{line, [] {}}).framed(top)});
}

const ui::FixtureRegistration resultFixture{"result-panel", resultPanel};
const ui::FixtureRegistration copiedFixture{"result-copied", resultCopied};
const ui::FixtureRegistration accessFixture{"access-calendar", accessCalendar};
const ui::FixtureRegistration failedFixture{"failed-panel", failedPanel};
const ui::FixtureRegistration choosingFixture{"choosing", choosing};
const ui::FixtureRegistration doingFixture{"doing-panel", doingPanel};
const ui::FixtureRegistration doneFixture{"done-panel", donePanel};
const ui::FixtureRegistration lineBarFixture{"line-bar", lineBar};

}  // namespace

}  // namespace velmoran

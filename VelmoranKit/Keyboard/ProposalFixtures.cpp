// keyboard-preview fixtures of the proposal panel and its field editors.
#include <memory>
#include <string>

#include "Platform/UI/Fixtures.hpp"
#include "VelmoranKit/Keyboard/KeyboardView.hpp"
#include "VelmoranKit/Keyboard/ProposalPanel.hpp"
#include "VelmoranKit/Keyboard/RunController.hpp"
#include "VelmoranKit/Keyboard/SpanEdits.hpp"

namespace velmoran {

namespace {

namespace ui = platform::ui;
using Field = Proposal::Field;
using Option = Proposal::Choice::Option;

// Every fixture date is placed in this zone. The span and due values also carry it, so their times
// are read in the same zone.
const std::string zone = "America/New_York";

// For example, at(14, 19) is 14 March 2026 at 19:00 in the zone above. If the calendar cannot set
// the time, the result is a default-constructed Date rather than an error.
platform::Date at(int day, int hour, int minute = 0) {
    const auto calendar = SpanEdits::calendar(zone);
    return calendar.settingTime(hour, minute, *calendar.date(2026, 3, day)).value_or(platform::Date{});
}

Field field(std::string_view id, Proposal::Value value, bool guessed = false) {
    // Only the title field gets true as the third argument of Field::of. The guessed flag is set
    // after construction and is false unless asked for.
    Field out = Field::of(id, std::move(value), id == Field::title);
    out.guessed = guessed;
    return out;
}

Proposal proposal(std::string kind, std::string app, std::vector<Field> fields) {
    Proposal p;
    // Every fixture proposal shares this fixed id and the English language tag. Only the kind, app
    // and fields tell them apart.
    p.id = "0F8FAD5B-D9CB-469F-A165-70867728950E";
    p.kind = std::move(kind);
    p.app = std::move(app);
    p.language = "en";
    p.fields = std::move(fields);
    return p;
}

// The title is empty, and the span from 19:00 to 21:00 on the 14th is marked as guessed. The empty
// title is what the proposal-event fixture's trouble points at.
Proposal dinner() {
    return proposal("calendar.event", "calendar",
                    {field(Field::title, Proposal::Text{""}),
                     field(Field::when, Proposal::Span{at(14, 19), at(14, 21), false, zone}, true),
                     field(Field::place, Proposal::PlaceValue{Place{"Luma", "12 Bleecker St, New York"}}),
                     field(Field::notes, Proposal::Long{"Bring the lemon cake.\nMina brings candles."})});
}

// The panel of a proposal in a run that shows it, with this field's editor open.
ui::Node shown(Proposal p, std::optional<std::string> editing,
               std::optional<RunController::Trouble> trouble = std::nullopt) {
    // Each fixture gets a fresh controller, put into the proposed phase with this proposal. The
    // panel reads the editing id and the trouble back from the controller, so they are set on it
    // rather than passed to the panel.
    auto run = RunController::make(nullptr, nullptr, nullptr);
    run->setPhase(RunController::Phase::proposed(p));
    run->setEditing(std::move(editing));
    run->setTrouble(std::move(trouble));
    // The plate colour fills the space behind the panel, and keyboardHeadroom is fixed at 42 for
    // every fixture.
    return ui::ZStack({ui::ColorView(KeyboardMetrics::plate()), ui::view(ProposalPanel{run, std::move(p), nullptr})})
        .environment(keyboardHeadroom, 42.0);
}

ui::Node proposalEvent(const ui::Env&) {
    // No editor is open, and the trouble names the title field, so the card shows the strong
    // trouble note and marks the title row.
    return shown(dinner(), std::nullopt, RunController::Trouble{"title", "Fill this in first."});
}

ui::Node spanEditor(const ui::Env&) { return shown(dinner(), std::string(Field::when)); }

ui::Node dueEditor(const ui::Env&) {
    return shown(proposal("reminders.add", "reminders",
                          {field(Field::title, Proposal::Text{"Call the bakery"}),
                           field(Field::due, Proposal::DueValue{Proposal::Due{at(13, 10, 30), true, zone}})}),
                 std::string(Field::due));
}

ui::Node choiceEditor(const ui::Env&) {
    // The choice starts on "work", one of the three option ids. The options differ in which of the
    // optional arguments they fill.
    const Proposal::Choice lists{"work", {Option("home", "Home", "", std::nullopt, std::string("#FF9500")),
                                          Option("work", "Work", "Google", std::string("gmail")),
                                          Option("later", "Someday", "")}};
    return shown(proposal("reminders.add", "reminders",
                          {field(Field::title, Proposal::Text{"Call the bakery"}), field(Field::container, lists)}),
                 std::string(Field::container));
}

// Each builder is registered under its name during static initialisation, and each ignores the
// environment it is given.
const ui::FixtureRegistration proposalEventFixture{"proposal-event", proposalEvent};
const ui::FixtureRegistration spanEditorFixture{"span-editor", spanEditor};
const ui::FixtureRegistration dueEditorFixture{"due-editor", dueEditor};
const ui::FixtureRegistration choiceEditorFixture{"choice-editor", choiceEditor};

}  // namespace

}  // namespace velmoran

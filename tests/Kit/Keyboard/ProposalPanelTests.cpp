// The proposal panel, its field rows and the field editors over a real run
// controller in its proposed phase, with an action desk of scripted
// performers; hosted as the container hosts it, drawn anew from the phase.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Runtime/Clock.hpp"
#include "Platform/Runtime/MainQueue.hpp"
#include "Platform/UI/Host.hpp"
#include "VelmoranKit/Design/KeyboardColors.hpp"
#include "VelmoranKit/Doing/ActionDesk.hpp"
#include "VelmoranKit/Doing/ActionLedger.hpp"
#include "VelmoranKit/Keyboard/FieldEditor.hpp"
#include "VelmoranKit/Keyboard/FieldNames.hpp"
#include "VelmoranKit/Keyboard/FieldRow.hpp"
#include "VelmoranKit/Keyboard/PanelLine.hpp"
#include "VelmoranKit/Keyboard/ProposalPanel.hpp"
#include "VelmoranKit/Keyboard/RunController.hpp"
#include "VelmoranKit/Keyboard/SpanEdits.hpp"
#include "VelmoranKit/Skills/Words.hpp"
#include "tests/support/HandEngine.hpp"
#include "tests/support/TempHome.hpp"
#include "tests/support/ToolDoubles.hpp"

namespace velmoran {
namespace {

namespace ui = platform::ui;
using platform::Date;
using Field = Proposal::Field;
using Option = Proposal::Choice::Option;

// Every span and due in these tests uses this zone.
const std::string ny = "America/New_York";

// Builds a date on day d of a fixed month in this zone's calendar. With no hour or minute it
// returns the start of that day without setting a time, so wall(12) is midnight.
Date wall(int d, int h = 0, int mi = 0) {
    const auto cal = SpanEdits::calendar(ny);
    const Date day = *cal.date(2026, 3, d);
    return h == 0 && mi == 0 ? day : *cal.settingTime(h, mi, day);
}

// Field::of takes no guessed flag, so the flag is set after construction.
Field field(std::string id, Proposal::Value value, bool guessed = false, bool fixed = false) {
    Field f = Field::of(id, std::move(value), false, fixed);
    f.guessed = guessed;
    return f;
}

// A calendar event with one field of each kind the rows draw: text, a guessed timed span, a choice
// of three options, a place, long text, a flag and a fixed text. In the choice, one option carries
// a colour and one an app. Tests reach the fields by index, so this order matters.
Proposal event() {
    Proposal p;
    p.id = "0f8fad5b-d9cb-469f-a165-70867728950e";
    p.kind = "calendar.event";
    p.app = "calendar";
    p.language = "en";
    p.fields = {
        field("title", Proposal::Text{"Dinner with Mina"}),
        field("when", Proposal::Span{wall(12, 19), wall(12, 21), false, ny}, true),
        field("container", Proposal::Choice{"home", {Option("home", "Home", "", std::nullopt, std::string("#FF9500")),
                                                     Option("work", "Work", "Google", std::string("gmail")),
                                                     Option("other", "Other", "")}}),
        field("place", Proposal::PlaceValue{Place{"Luma", "12 Main St", 40.7, -74.0}}),
        field("notes", Proposal::Long{"Bring the cake\nand candles"}),
        field("busy", Proposal::Flag{true}),
        field("kind", Proposal::Text{"event"}, false, true),
    };
    return p;
}

// Each test starts with a run controller in its proposed phase, a main queue on a manual clock and
// English texts; show() hosts the panel the way the container does.
class ProposalViews : public ::testing::Test {
protected:
    // Sets a fixed locale so the compared texts come out in English, and gives the main queue a
    // manual clock so that repeats fire only when a test advances it.
    void SetUp() override {
        saved = Words::locale();
        Words::setLocale("en_US");
        platform::MainQueue::shared().setClock(clock);
        // The desk holds the two scripted performers, and the run controller starts in its
        // proposed phase holding the sample event.
        desk = std::make_shared<ActionDesk>(std::vector<std::shared_ptr<ActionPerformer>>{events, mail},
                                            ActionLedger::shared());
        run = RunController::make(engine, nullptr, desk);
        run->setPhase(RunController::Phase::proposed(event()));
    }
    // Releases the panel before the run controller it observes. It then finishes the engine's open
    // feeds and drains the queue while the manual clock is still set, and finally restores the
    // locale.
    void TearDown() override {
        panel.reset();
        run.reset();
        for (auto& feed : engine->feeds) feed.finish();
        platform::MainQueue::shared().drain();
        platform::MainQueue::shared().setClock(nullptr);
        Words::setLocale(saved);
    }
    // The panel of the proposal the phase holds, as the container shows it.
    ui::Host& show() {
        // Shown reads the proposal from the phase at every draw, so a new phase or a change
        // redraws the panel; with no proposal it draws an empty view. Paths the panel asks to open
        // are recorded in opened.
        struct Shown {
            std::shared_ptr<RunController> run;
            std::vector<std::string>* opened;
            ui::Node body(const ui::Env&) const {
                const Proposal* proposal = run->phase().proposal();
                if (!proposal) return ui::EmptyView();
                return ui::view(ProposalPanel{run, *proposal, [opened = opened](const std::string& path) {
                                                  opened->push_back(path);
                                              }});
            }
        };
        panel = ui::Host::of(Shown{run, &opened}, {402, 700});
        // Observing the run's observers is what makes the host redraw when the phase changes.
        panel->observe(run->observers());
        return *panel;
    }
    // Valid only while the phase holds a proposal.
    const Proposal& shown() const { return *run->phase().proposal(); }
    // Collects text depth first in reading order. Children are pushed in reverse so the first pops
    // first, and each text is followed by |, so a button reading Send gives Send|.
    std::string textOf(const ui::Node* node) {
        std::string out;
        std::vector<const ui::Node*> pending{node};
        while (!pending.empty()) {
            const ui::Node* n = pending.back();
            pending.pop_back();
            if (n->text) out += n->text->text + "|";
            for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) pending.push_back(&*it);
        }
        return out;
    }

    std::string saved;
    testing::TempHome home;
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    std::shared_ptr<testing::HandEngine> engine = std::make_shared<testing::HandEngine>();
    std::shared_ptr<testing::ScriptedPerformer> events = std::make_shared<testing::ScriptedPerformer>(
        ActionKind{"calendar.event", "calendar", ActionWords{"Add event", "Adding", "Added", "Taken out", "?"}, 600});
    // Tests switch the proposal kind to mail.send to reach this performer and its Send label.
    std::shared_ptr<testing::ScriptedPerformer> mail = std::make_shared<testing::ScriptedPerformer>(
        ActionKind{"mail.send", "gmail", ActionWords{"Send", "Sending", "Sent", "", "?"}, std::nullopt});
    std::shared_ptr<ActionDesk> desk;
    std::shared_ptr<RunController> run;
    // Set by show() and reset first in TearDown.
    std::unique_ptr<ui::Host> panel;
    std::vector<std::string> opened;
};

// ---- rows ---------------------------------------------------------------------------

TEST_F(ProposalViews, RowTexts) {
    // For each sample field the case gives the main text, the second line or nullopt, whether the
    // row counts as empty, its trailing glyph and whether it offers removal.
    struct Case {
        const char* name;
        Field field;
        std::string shown;
        std::optional<std::string> more;
        bool empty;
        std::string glyph;
        bool removable;
    };
    const Proposal::Span oneDay{wall(12), wall(13), true, ny};
    const Proposal::Span evening{wall(12, 19), wall(12, 21), false, ny};
    const Proposal::Due timed{wall(12, 15, 30), true, ny};
    // A timed span shows its day and hours with the zone below, while an all-day span says All
    // day. A place with both coordinates and no address has no second line, and one missing a
    // coordinate reads no address. A fixed place cannot be removed, and a choice naming no option
    // shows Where it goes. Line breaks become spaces, blank spaces are not empty, and an empty
    // field shows its label, or its id when it has none.
    const std::vector<Case> cases{
        {"timed span", field("when", evening), FieldNames::day(evening) + " " + FieldNames::hours(evening),
         FieldNames::zone(ny, evening.start), false, "chevron.up.chevron.down", false},
        {"all-day span", field("when", oneDay), FieldNames::day(oneDay), "All day", false, "chevron.up.chevron.down", false},
        {"due with time", field("due", Proposal::DueValue{timed}), FieldNames::due(timed), FieldNames::zone(ny, timed.date),
         false, "chevron.up.chevron.down", false},
        {"due without time", field("due", Proposal::DueValue{Proposal::Due{wall(12), false, ny}}),
         FieldNames::day(wall(12), ny), std::nullopt, false, "chevron.up.chevron.down", false},
        {"no due", field("due", Proposal::DueValue{}), "No date", std::nullopt, true, "chevron.up.chevron.down", false},
        {"place with address", field("place", Proposal::PlaceValue{Place{"Luma", "12 Main St", 1.0, 2.0}}),
         "Luma", "12 Main St", false, "arrow.up.forward.app", true},
        {"place at coordinates", field("place", Proposal::PlaceValue{Place{"Luma", "", 1.0, 2.0}}), "Luma",
         std::nullopt, false, "arrow.up.forward.app", true},
        {"place without a coordinate", field("place", Proposal::PlaceValue{Place{"Luma", "", 1.0, std::nullopt}}),
         "Luma", "no address", false, "arrow.up.forward.app", true},
        {"fixed place", field("place", Proposal::PlaceValue{Place{"Luma", "", 1.0, 2.0}}, false, true), "Luma",
         std::nullopt, false, "arrow.up.forward.app", false},
        {"no place", field("place", Proposal::PlaceValue{}), "No place", std::nullopt, true, "arrow.up.forward.app", false},
        {"unmatched choice", field("container", Proposal::Choice{"gone", {Option("a", "A", "sub")}}), "Where it goes",
         std::nullopt, false, "chevron.up.chevron.down", false},
        {"choice with subtitle", field("container", Proposal::Choice{"a", {Option("a", "A", "sub")}}), "A", "sub", false,
         "chevron.up.chevron.down", false},
        {"lines of text", field("title", Proposal::Text{"one\ntwo\nthree"}), "one two three", std::nullopt, false, "pencil",
         false},
        {"spaces are not empty", field("title", Proposal::Text{"  "}), "  ", std::nullopt, false, "pencil", false},
        {"empty with a label", Field::of("x", Proposal::Text{}, false, false, std::string("Subject")), "Subject",
         std::nullopt, true, "pencil", false},
        {"empty long of an unknown id", field("agenda", Proposal::Long{}), "agenda", std::nullopt, true,
         "arrow.up.forward.app", false},
        {"flag on", field("busy", Proposal::Flag{true}), "busy", std::nullopt, false, "checkmark.circle.fill", false},
        {"flag off", field("busy", Proposal::Flag{false}), "busy", std::nullopt, false, "circle", false},
        {"link", field("link", Proposal::Link{"https://example.com/a"}), "https://example.com/a", std::nullopt, false,
         "arrow.up.forward.app", false},
        {"no link", field("link", Proposal::Link{}), "Link", std::nullopt, true, "arrow.up.forward.app", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FieldRow::shown(c.field), c.shown) << c.name;
        EXPECT_EQ(FieldRow::more(c.field), c.more) << c.name;
        EXPECT_EQ(FieldRow::isEmpty(c.field), c.empty) << c.name;
        EXPECT_EQ(FieldRow::glyph(c.field), c.glyph) << c.name;
        EXPECT_EQ(FieldRow::removable(c.field), c.removable) << c.name;
    }
}

TEST_F(ProposalViews, RowLooks) {
    const KeyboardColors& colors = KeyboardColors::system();
    const Proposal p = event();
    // Hosts one row alone, with or without the trouble flag, at a single row's size.
    const auto row = [&](const Field& f, bool trouble = false) {
        return ui::Host::of(FieldRow{p, f, trouble, [] {}, [] {}}, {402, 40});
    };
    auto title = row(p.fields[0]);
    // The title row carries the app tile.
    EXPECT_TRUE(title->findTag("AppTile"));
    EXPECT_EQ(title->find("proposal-title")->a11y->value, "Dinner with Mina");

    auto when = row(p.fields[1], true);
    // The row with trouble shows Check this and at least one rounded shape filled with the soft
    // colour; its accessibility value joins the main text and the second line with a comma.
    EXPECT_NE(textOf(&when->tree()).find("Check this"), std::string::npos);
    EXPECT_EQ(when->find("proposal-when")->a11y->value,
              FieldRow::shown(p.fields[1]) + ", " + *FieldRow::more(p.fields[1]));
    bool marked = false;
    for (const ui::Node* shape : when->findAll("RoundedRectangle")) marked |= shape->fillPaint && shape->fillPaint->color == colors.soft;
    EXPECT_TRUE(marked);
    // The notes row, drawn without trouble, has no soft fill anywhere.
    auto calm = row(p.fields[4]);
    for (const ui::Node* shape : calm->findAll("RoundedRectangle")) {
        EXPECT_FALSE(shape->fillPaint && shape->fillPaint->color == colors.soft);
    }

    auto colored = row(p.fields[2]);  // the chosen option has a colour
    EXPECT_TRUE(colored->findTag("Circle"));
    // A removable place shows its remove button in place of the open glyph that glyph() names.
    auto place = row(p.fields[3]);
    EXPECT_TRUE(place->find("proposal-remove-place"));
    for (const ui::Node* s : place->findAll("Image")) EXPECT_NE(s->symbol, "arrow.up.forward.app");
    // A fixed row does not respond to a tap and shows no pencil.
    auto fixed = row(p.fields[6]);
    EXPECT_FALSE(fixed->tap("proposal-kind"));
    for (const ui::Node* s : fixed->findAll("Image")) EXPECT_NE(s->symbol, "pencil");
}

// ---- the panel ------------------------------------------------------------------------

TEST_F(ProposalViews, NotesInOrderAndTheMarkedRow) {
    // The proposal comes from a copy and has a kind whose action stays done, and the trouble names
    // the title field, so all three notes show.
    Proposal p = event();
    p.fromCopied = true;
    p.kind = "mail.send";  // stays done
    run->setPhase(RunController::Phase::proposed(p));
    run->setTrouble(RunController::Trouble{"title", "Nobody said this before."});
    ui::Host& h = show();
    const ui::Node* trouble = h.find("proposal-trouble");
    const ui::Node* copied = h.find("proposal-from-copied");
    const ui::Node* stays = h.find("proposal-stays");
    ASSERT_TRUE(trouble && copied && stays);
    // Notes stack trouble, then copied, then stays, from top to bottom.
    EXPECT_LT(trouble->frame.minY(), copied->frame.minY());
    EXPECT_LT(copied->frame.minY(), stays->frame.minY());
    EXPECT_NE(textOf(trouble).find("Nobody said this before."), std::string::npos);
    EXPECT_EQ(textOf(h.find("proposal-confirm")), "Send|");

    // Rows stand in the proposal's order.
    double last = -1;
    // Each row's top must lie below the one before, in the order of p.fields.
    for (const Field& f : p.fields) {
        const ui::Node* row = h.find("proposal-" + f.id);
        ASSERT_TRUE(row) << f.id;
        EXPECT_GT(row->frame.minY(), last) << f.id;
        last = row->frame.minY();
    }
    // A change of the named field clears the note; the title row keeps its place.
    run->change("title", Proposal::Text{"Dinner"});
    EXPECT_FALSE(h.find("proposal-trouble"));
    run->setTrouble(RunController::Trouble{std::nullopt, "It couldn't be opened in the app. Turn on Full Access, then try again."});
    EXPECT_TRUE(h.find("proposal-trouble"));

    // Nothing to say and no fields: an empty card, the usual actions.
    Proposal bare = event();
    bare.fields.clear();
    run->setTrouble(std::nullopt);
    run->setPhase(RunController::Phase::proposed(bare));
    EXPECT_TRUE(h.find("proposal-card"));
    EXPECT_FALSE(h.find("proposal-trouble"));
    EXPECT_TRUE(h.find("proposal-confirm"));
}

TEST_F(ProposalViews, ActionRow) {
    ui::Host& h = show();
    // The confirm label is the performer's first word; more is offered, while write and stays are
    // not.
    EXPECT_EQ(textOf(h.find("proposal-confirm")), "Add event|");
    EXPECT_TRUE(h.find("proposal-more"));
    EXPECT_FALSE(h.find("proposal-write"));
    EXPECT_FALSE(h.find("proposal-stays"));

    // With the built-in automatic skill and a kind no performer knows, the confirm falls back to
    // Add and a write button appears; tapping it starts a new run in write mode.
    Skill automatic;
    automatic.id = std::string(Skill::autoID);
    automatic.name = "Auto";
    automatic.builtIn = true;
    automatic.updatedAt = "2026-11-23T00:00:00.000Z";
    run->setSkill(automatic);
    Proposal unknown = event();
    unknown.kind = "nobody.knows";
    run->setPhase(RunController::Phase::proposed(unknown));
    EXPECT_EQ(textOf(h.find("proposal-confirm")), "Add|");
    ASSERT_TRUE(h.tap("proposal-write"));
    EXPECT_TRUE(run->phase().is(RunController::Phase::Case::running));
    EXPECT_EQ(engine->requests.back().mode, RunRequest::Mode::write);
}

TEST_F(ProposalViews, RowTapsByKind) {
    ui::Host& h = show();
    // The fixed kind row ignores the tap; the flag row toggles in place without leaving the card.
    EXPECT_FALSE(h.tap("proposal-kind"));  // fixed
    ASSERT_TRUE(h.tap("proposal-busy"));
    EXPECT_EQ(std::get<Proposal::Flag>(*shown().value("busy")).on, false);
    EXPECT_TRUE(h.find("proposal-card"));

    // Tapping a text row opens a panel line for that field with the whole text before the caret;
    // endTyping closes it before the next tap.
    ASSERT_TRUE(h.tap("proposal-title"));
    ASSERT_TRUE(run->line());
    EXPECT_EQ(run->line()->field(), "title");
    EXPECT_EQ(run->line()->before(), "Dinner with Mina");
    EXPECT_EQ(run->line()->after(), "");
    run->endTyping();

    // Long text opens elsewhere, at a path made of do/ and the proposal id in upper case.
    ASSERT_TRUE(h.tap("proposal-notes"));
    EXPECT_EQ(opened, std::vector<std::string>{"do/0F8FAD5B-D9CB-469F-A165-70867728950E"});

    // Removing the place empties the field, so the remove button goes and the row shows No place.
    ASSERT_TRUE(h.tap("proposal-remove-place"));
    EXPECT_FALSE(h.find("proposal-remove-place"));
    EXPECT_EQ(h.find("proposal-place")->a11y->value, "No place");
}

TEST_F(ProposalViews, EditorsOpenChangeAndClose) {
    ui::Host& h = show();
    // Opening the span editor replaces the card and its action row with the editor and a single
    // Done.
    ASSERT_TRUE(h.tap("proposal-when"));
    EXPECT_EQ(run->editing(), "when");
    EXPECT_FALSE(h.find("proposal-card"));
    EXPECT_TRUE(h.find("span-day-value"));
    EXPECT_TRUE(h.find("proposal-edit-done"));
    EXPECT_FALSE(h.find("proposal-confirm"));
    // One step on the start moves it 15 minutes, from 19:00 to 19:15, and the shown value follows.
    ASSERT_TRUE(h.tap("span-start-more"));
    const auto& span = std::get<Proposal::Span>(*shown().value("when"));
    EXPECT_EQ(span.start, wall(12, 19, 15));
    EXPECT_EQ(textOf(h.find("span-start-value")), FieldNames::time(wall(12, 19, 15), ny) + "|");
    // Done closes the editor; the edited field is no longer a guess, so Check this is gone.
    ASSERT_TRUE(h.tap("proposal-edit-done"));
    EXPECT_FALSE(run->editing());
    EXPECT_EQ(textOf(h.find("proposal-when")).find("Check this"), std::string::npos) << "a change is no guess";

    // A choice names an app: the title row's tile follows it.
    ASSERT_TRUE(h.tap("proposal-container"));
    // Picking an option closes the editor at once and gives the proposal the option's app.
    ASSERT_TRUE(h.tap("option-Work"));
    EXPECT_FALSE(run->editing());
    EXPECT_EQ(shown().app, "gmail");
    // The row reads the option's title and subtitle.
    EXPECT_EQ(h.find("proposal-container")->a11y->value, "Work, Google");

    // An editing id that names no field: the card, with the single Done.
    run->setEditing(std::string("nothing"));
    EXPECT_TRUE(h.find("proposal-card"));
    EXPECT_TRUE(h.find("proposal-edit-done"));
    EXPECT_FALSE(h.find("proposal-confirm"));
    // Done clears the editing id, and the action row returns.
    ASSERT_TRUE(h.tap("proposal-edit-done"));
    EXPECT_TRUE(h.find("proposal-confirm"));
}

// ---- the editors ------------------------------------------------------------------------

TEST_F(ProposalViews, ChoiceList) {
    // changes collects each value the editor sends, and done counts each time it closes.
    std::vector<Proposal::Value> changes;
    int done = 0;
    const auto editor = [&](Proposal::Value value) {
        return ui::Host::of(FieldEditor{field("container", std::move(value)),
                                        [&](Proposal::Value v) { changes.push_back(std::move(v)); }, [&] { ++done; }},
                            {402, 400});
    };
    // Two options share the title Same: the first has both an app and a colour, the second only an
    // app.
    const std::vector<Option> options{Option("a", "Same", "", std::string("gmail"), std::string("#FF0000")),
                                      Option("b", "Same", "Other one", std::string("gmail")), Option("c", "Plain", "")};
    // A selected id that matches no option leaves every row without a checkmark.
    auto none = editor(Proposal::Choice{"gone", options});
    for (const ui::Node* s : none->findAll("Image")) EXPECT_NE(s->symbol, "checkmark");
    EXPECT_EQ(none->findAll("OptionRow").size(), 3u);
    EXPECT_TRUE(none->findTag("Circle"));
    EXPECT_EQ(none->findAll("AppTile").size(), 1u) << "the colour wins over the app";
    // A tap sends the choice with that option's id and the full option list, then closes; of the
    // two rows titled Same, the tap reaches the first.
    ASSERT_TRUE(none->tap("option-Plain"));
    ASSERT_TRUE(none->tap("option-Same"));  // the first of the two
    EXPECT_EQ(changes, (std::vector<Proposal::Value>{Proposal::Choice{"c", options}, Proposal::Choice{"a", options}}));
    EXPECT_EQ(done, 2);

    auto picked = editor(Proposal::Choice{"c", options});
    const ui::Node* plain = picked->find("option-Plain");
    ASSERT_TRUE(plain);
    EXPECT_NE(textOf(plain).find("Plain"), std::string::npos);
    // Tapping the option already chosen still sends it and closes.
    ASSERT_TRUE(picked->tap("option-Plain"));
    EXPECT_EQ(changes.back(), Proposal::Value(Proposal::Choice{"c", options}));
    EXPECT_EQ(done, 3);

    // An empty option list draws an empty scroll view.
    auto empty = editor(Proposal::Choice{"", {}});
    EXPECT_TRUE(empty->findTag("ScrollView"));
    EXPECT_FALSE(empty->findTag("OptionRow"));

    // For any other kind of value the choice list draws nothing and never closes.
    for (const Proposal::Value& other :
         {Proposal::Value(Proposal::Text{"x"}), Proposal::Value(Proposal::Long{"x"}), Proposal::Value(Proposal::PlaceValue{}),
          Proposal::Value(Proposal::Flag{true}), Proposal::Value(Proposal::Link{})}) {
        auto nothing = editor(other);
        EXPECT_FALSE(nothing->findTag("ScrollView"));
    }
    EXPECT_EQ(done, 3);
}

TEST_F(ProposalViews, SpanAndDueEditors) {
    std::vector<Proposal::Span> spans;
    const Proposal::Span evening{wall(12, 19, 7), wall(12, 20, 7), false, ny};
    // Each step sends one new span built from the original evening, the same span the matching
    // SpanEdits call returns.
    auto span = ui::Host::of(SpanEditor{evening, [&](Proposal::Span s) { spans.push_back(s); }}, {402, 400});
    EXPECT_EQ(textOf(span->find("span-day-value")), FieldNames::day(evening.start, ny) + "|");
    EXPECT_EQ(textOf(span->find("span-length-value")), FieldNames::length(3600) + "|");
    ASSERT_TRUE(span->tap("span-start-less"));
    ASSERT_TRUE(span->tap("span-day-more"));
    ASSERT_TRUE(span->tap("span-length-less"));
    ASSERT_TRUE(span->tap("span-all-day"));
    EXPECT_EQ(spans, (std::vector<Proposal::Span>{SpanEdits::move(evening, SpanEdits::Minutes{-15}),
                                                  SpanEdits::move(evening, SpanEdits::Days{1}),
                                                  SpanEdits::lengthen(evening, -15), SpanEdits::allDay(true, evening)}));
    // An all-day span shows only the day stepper.
    auto whole = ui::Host::of(SpanEditor{SpanEdits::allDay(true, evening), [](Proposal::Span) {}}, {402, 400});
    EXPECT_TRUE(whole->find("span-day-value"));
    EXPECT_FALSE(whole->find("span-start-value"));
    EXPECT_FALSE(whole->find("span-length-value"));

    std::vector<std::optional<Proposal::Due>> dues;
    const auto dueEditor = [&](std::optional<Proposal::Due> due) {
        return ui::Host::of(DueEditor{due, [&](std::optional<Proposal::Due> d) { dues.push_back(d); }}, {402, 400});
    };
    // With no due there is no day row. Turning the date on gives today from the now provider,
    // which is reset right after so later code uses the real clock.
    auto off = dueEditor(std::nullopt);
    EXPECT_FALSE(off->find("due-day-value"));
    Date::setNowProvider([] { return wall(12, 15, 0); });
    ASSERT_TRUE(off->tap("due-date"));
    Date::setNowProvider(nullptr);
    ASSERT_EQ(dues.size(), 1u);
    EXPECT_EQ(dues[0], SpanEdits::today(wall(12, 15, 0)));

    const Proposal::Due ten{wall(12, 10, 0), true, ny};
    // The editor keeps the due it was given, so each step starts from ten: a quarter hour earlier
    // gives 9:45, and a day later gives the 13th at 10:00.
    auto timed = dueEditor(ten);
    EXPECT_TRUE(timed->find("due-at-value"));
    ASSERT_TRUE(timed->tap("due-at-less"));
    EXPECT_EQ(dues.back(), (Proposal::Due{wall(12, 9, 45), true, ny}));
    ASSERT_TRUE(timed->tap("due-day-more"));
    EXPECT_EQ(dues.back(), (Proposal::Due{wall(13, 10, 0), true, ny}));
    // Turning the time off keeps the day at midnight, untimed; turning the date off clears the
    // due.
    ASSERT_TRUE(timed->tap("due-time"));
    EXPECT_EQ(dues.back(), (Proposal::Due{wall(12), false, ny}));
    ASSERT_TRUE(timed->tap("due-date"));
    EXPECT_EQ(dues.back(), std::nullopt);
    // An untimed due offers the time switch but no time stepper.
    auto untimed = dueEditor(Proposal::Due{wall(12), false, ny});
    EXPECT_TRUE(untimed->find("due-time"));
    EXPECT_FALSE(untimed->find("due-at-value"));
}

TEST_F(ProposalViews, StepperRowsRepeatAndReach) {
    int less = 0, more = 0;
    // The long value checks how the row copes with text wider than its slot.
    auto row = ui::Host::of(StepperRow{"How long", "1 hour and a very long value that cannot fit", "span-length",
                                       [&] { ++less; }, [&] { ++more; }},
                            {402, 40});
    const ui::Node* plus = row->find("span-length-more");
    ASSERT_TRUE(plus);
    EXPECT_EQ(plus->a11y->label, "How long, More");
    // The steps reach past their capsules without moving anything; a long value shrinks before it is cut.
    for (const char* id : {"span-length-less", "span-length-more"}) {
        const ui::Node* button = row->find(id);
        ASSERT_TRUE(button) << id;
        // Each step button is 44 points wide, and its hit area reaches 3 points above and below
        // and 4 to each side.
        EXPECT_EQ(button->frame.width(), 44) << id;
        EXPECT_EQ(button->hitOutset->top, 3) << id;
        EXPECT_EQ(button->hitOutset->bottom, 3) << id;
        EXPECT_EQ(button->hitOutset->leading, 4) << id;
        EXPECT_EQ(button->hitOutset->trailing, 4) << id;
    }
    const ui::Node* value = row->find("span-length-value");
    ASSERT_TRUE(value);
    // The value keeps a fixed width; its text may shrink to 70 percent on one line before it is
    // cut.
    EXPECT_EQ(value->frame.width(), StepperRow::valueWidth);
    const ui::Node* valueText = nullptr;
    for (const ui::Node* text : row->findAll("Text")) {
        if (text->text->text == "1 hour and a very long value that cannot fit") valueText = text;
    }
    ASSERT_TRUE(valueText);
    EXPECT_EQ(valueText->text->minimumScale, 0.7);
    EXPECT_EQ(valueText->text->lineLimit, 1);

    // Holding plus repeats it: 1000 ticks of 100 ms, each drained, must give more than 900 steps.
    ASSERT_TRUE(row->press("span-length-more"));
    for (int i = 0; i < 1000; ++i) {
        clock->advance(std::chrono::milliseconds(100));
        platform::MainQueue::shared().drain();
    }
    ASSERT_TRUE(row->release("span-length-more"));
    EXPECT_GT(more, 900);
    const int held = more;
    // After release, a further second adds no steps, and minus never fired.
    clock->advance(std::chrono::seconds(1));
    platform::MainQueue::shared().drain();
    EXPECT_EQ(more, held);
    EXPECT_EQ(less, 0);

    std::vector<bool> flips;
    // A switch's accessibility state follows the value it was given.
    auto line = ui::Host::of(SwitchLine{"All day", "span-all-day", false, [&](bool on) { flips.push_back(on); }}, {402, 40});
    EXPECT_FALSE(line->find("span-all-day")->a11y->isSelected);
    EXPECT_TRUE(ui::Host::of(SwitchLine{"All day", "span-all-day", true, nullptr}, {402, 40})->find("span-all-day")->a11y->isSelected)
        << "a switch that is on reads as selected";
    // A tap sends the opposite of the given value; the host is not redrawn with it, so both taps
    // send true.
    ASSERT_TRUE(line->tap("span-all-day"));
    ASSERT_TRUE(line->tap("span-all-day"));
    EXPECT_EQ(flips, (std::vector<bool>{true, true})) << "the switch shows what it is given";
}

}  // namespace
}  // namespace velmoran

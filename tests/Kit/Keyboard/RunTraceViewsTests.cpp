/*
 * Checks the views that draw a run's trace and the trace queries they rest on: tree rows, spans,
 * summaries, the folded live view, step rows, the header, list and overlay, the live trace's fit
 * to its height, faded scroll edges and the result buttons picture. Each view is hosted in a
 * ui::Host at a fixed size and then queried by identifier, tag or text. Taps and scrolls go
 * through the host, and the test reads the tree again after each one. The times from at() are
 * offset by 1000 seconds, and spans are worked out from those dates.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Platform/UI/Host.hpp"
#include "VelmoranKit/Apps/AppCatalog.hpp"
#include "VelmoranKit/Design/KeyboardColors.hpp"
#include "VelmoranKit/Keyboard/PanelKit.hpp"
#include "VelmoranKit/Keyboard/RefineRow.hpp"
#include "VelmoranKit/Keyboard/RunTraceViews.hpp"

namespace velmoran {
namespace {

namespace ui = platform::ui;
using State = RunStep::State;

// Turns a second count into a date 1000 seconds in, so that spans such as from 5 to 3 stay
// positive dates while their difference can still go backwards.
platform::Date at(double s) { return platform::Date{1000 + s}; }

// Builds a timed step titled "Title " plus its id, with an optional parent id; by default it
// starts at second 0 and ends at second 1.
RunStep step(std::string id, State state, std::optional<std::string> parent = std::nullopt, double from = 0,
             double to = 1) {
    return RunStep(id, "Title " + id, state, std::move(parent), std::nullopt, at(from), at(to));
}

// Rows put a part right after its parent even when the part came first, and "self", which names
// itself as parent, is treated as a root. The chain a, b, c, d, e yields depths 0 to 3 and no "e",
// so the rows stop below depth 3.
TEST(RunTrace, TreeRowsSpansAndSummary) {
    RunTrace trace;
    // "late" is reported after its part "early"; a chain runs five deep.
    trace.steps = {step("early", State::done, "late"), step("a", State::done), step("late", State::done),
                   step("b", State::done, "a"),        step("c", State::done, "b"), step("d", State::done, "c"),
                   step("e", State::done, "d"),        step("self", State::done, "self")};
    std::vector<std::pair<std::string, int>> rows;
    for (const auto& row : trace.rows()) rows.emplace_back(row.step.id, row.depth);
    EXPECT_EQ(rows, (std::vector<std::pair<std::string, int>>{
                        {"late", 0}, {"early", 1}, {"a", 0}, {"b", 1}, {"c", 2}, {"d", 3}, {"self", 0}}));
    EXPECT_FALSE(trace.failed());

    // A span runs from the step's start to the latest end among it and its parts: y starts at 0
    // and y1 ends at 4, so the span is 4.
    RunTrace timed;
    timed.steps = {step("x", State::done, std::nullopt, 5, 3), step("y", State::done, std::nullopt, 0, 2),
                   step("y1", State::done, "y", 1, 4), step("z", State::done), step("z1", State::working, "z")};
    EXPECT_EQ(timed.span(timed.steps[0]), 0);  // an end before its start
    EXPECT_EQ(timed.span(timed.steps[1]), 4);  // the parts count
    EXPECT_EQ(timed.span(timed.steps[3]), std::nullopt);  // a part still works
    RunStep untimed("u", "U", State::done);
    EXPECT_EQ(timed.span(untimed), std::nullopt);

    // apps() lists app root steps in order, skipping the part calendar2 and the model step; a
    // failed app still counts as read, and the summary uses catalog names joined by " and ".
    RunTrace read;
    read.steps = {step("calendar", State::done), step("gmail", State::failed), step("calendar2", State::done, "calendar"),
                  RunStep("model", "Writing", State::done)};
    EXPECT_TRUE(read.failed());
    EXPECT_EQ(read.apps(), (std::vector<std::string>{"calendar", "gmail"}));
    const std::string names = AppCatalog::info("calendar").name + " and " + AppCatalog::info("gmail").name;
    EXPECT_EQ(read.summary(), "Read " + names + " \u00B7 Writing");
    // Ids that are not apps give a step count instead, and the model step is left out of it: two
    // steps plus the model give "2 steps", followed by the model's title.
    RunTrace counted;
    counted.steps = {step("one", State::done), step("two", State::done), RunStep("model", "Writing", State::working)};
    EXPECT_EQ(counted.summary(), "2 steps \u00B7 Writing");
    EXPECT_EQ(RunTrace{}.summary(), "0 steps");
    // seconds() rounds to one decimal, so 1.26 shows as "1.3s" and zero as "0.0s".
    EXPECT_EQ(RunTrace::seconds(1.26), "1.3s");
    EXPECT_EQ(RunTrace::seconds(0), "0.0s");
}

// With 20 rows of room every step but the model fits. With 4 rows the finished groups maps, g2 and
// g3 fold into one line, calendar shows as its root alone, and the working group stays open in
// full.
TEST(RunTrace, LiveViewFoldsOldWork) {
    RunTrace trace;
    // Three finished groups of two, then a working group of two, and the model.
    for (const char* root : {"maps", "g2", "g3"}) {
        trace.steps.push_back(step(root, State::done));
        trace.steps.push_back(step(std::string(root) + "-part", State::done, root));
    }
    trace.steps.push_back(step("calendar", State::done));
    trace.steps.push_back(step("gmail", State::done, "calendar"));
    trace.steps.push_back(step("now", State::working));
    trace.steps.push_back(step("now-part", State::working, "now"));
    trace.steps.push_back(RunStep("model", "Writing", State::working));
    const auto ids = [](const RunTrace::Live& live) {
        std::vector<std::string> out;
        for (const auto& row : live.rows) out.push_back(row.step.id);
        return out;
    };
    const auto roomy = trace.live(20);
    EXPECT_EQ(roomy.folded, 0);
    EXPECT_EQ(roomy.rows.size(), 10u);  // everything but the model
    const auto four = trace.live(4);
    // Collapsed to roots the six groups need 6 rows: folding three of them
    // leaves the folded line and three rows.
    EXPECT_EQ(four.folded, 6);  // every folded group counted in full
    // Only the folded ids that are apps are offered for tiles, so g2 and g3 add nothing here.
    EXPECT_EQ(four.apps, (std::vector<std::string>{"maps"}));
    EXPECT_EQ(ids(four), (std::vector<std::string>{"calendar", "now", "now-part"}));
    // One row is too little for a folded line plus work, so only the working root stays; a room of
    // 0 gives the same result as a room of 1.
    const auto one = trace.live(1);
    EXPECT_EQ(one.folded, 0);  // no room for a folded line
    EXPECT_EQ(ids(one), (std::vector<std::string>{"now"}));
    EXPECT_EQ(trace.live(0), one);
    EXPECT_TRUE(RunTrace{}.live(3).rows.empty());
}

// Each case fixes the depth, tiles and time taken, then checks the row's indent, icon, title size
// and colour, tiles, detail and duration. Depth 2 indents 64 points and shrinks the title from 17
// to 15, while depth -3 gets no indent at all.
TEST(StepRow, IconsTitlesTilesAndDurations) {
    const KeyboardColors& colors = KeyboardColors::system();
    struct Case {
        const char* name;
        RunStep step;
        int depth;
        std::vector<std::string> tiles;
        std::optional<double> took;
        const char* icon;  // the symbol, or "" for the working mark
        double titleSize, indent;
        bool appTile, stacked, detail, duration;
    };
    RunStep failed = step("x", State::failed);
    failed.detail = "Not allowed";
    RunStep emptyDetail = step("y", State::done);
    emptyDetail.detail = "";
    // A time of 0.0 still shows "0.0s" with a spacer; a missing time shows nothing. An empty
    // detail string draws no text.
    const Case cases[] = {
        {"done", step("s", State::done), 0, {}, std::nullopt, "checkmark", 17, 0, false, false, false, false},
        {"deep", step("s", State::done), 2, {}, 0.0, "checkmark", 15, 64, false, false, false, true},
        {"working", step("s", State::working), 0, {"gmail"}, std::nullopt, "", 17, 0, false, true, false, false},
        {"failed", failed, 0, {}, 100000.0, "xmark", 17, 0, false, false, true, true},
        {"app", step("calendar", State::done), 0, {"gmail", "maps"}, std::nullopt, "checkmark", 17, 0, true, false, false, false},
        {"empty detail", emptyDetail, -3, {}, std::nullopt, "checkmark", 17, 0, false, false, false, false},
    };
    for (const Case& c : cases) {
        auto host = ui::Host::of(StepRow{c.step, c.depth, c.tiles, c.took}, {402, 38});
        const ui::Node* row = host->find("run-step-" + c.step.id);
        ASSERT_TRUE(row) << c.name;
        EXPECT_EQ(row->insets->leading, c.indent) << c.name;
        // A working step shows the loader mark, which stays visible to accessibility, instead of a
        // symbol image; a failed step's symbol uses the note colour and all others use the done
        // colour.
        if (std::string(c.icon).empty()) {
            const ui::Node* mark = host->find("mark-loader");
            ASSERT_TRUE(mark) << c.name;
            EXPECT_FALSE(mark->a11y->hidden);
        } else {
            const ui::Node* icon = host->findTag("Image");
            EXPECT_EQ(icon->symbol, c.icon) << c.name;
            EXPECT_EQ(icon->foreground, c.step.state == State::failed ? colors.note : colors.done) << c.name;
        }
        const ui::Node* title = nullptr;
        for (const ui::Node* text : host->findAll("Text")) {
            if (text->text->text == c.step.title) title = text;
        }
        ASSERT_TRUE(title) << c.name;
        EXPECT_EQ(title->text->font.size, c.titleSize) << c.name;
        // Only a working step's title uses the label colour; done and failed titles use the note
        // colour.
        EXPECT_EQ(title->foreground, c.step.state == State::working ? colors.label : colors.note) << c.name;
        // Exactly one app tile and no stack counts as a lone app tile; the "app" case gets its own
        // tile even though tiles were passed, and the working case stacks its one tile.
        EXPECT_EQ(host->findAll("AppTile").size() == 1 && !host->findTag("StackedTiles"), c.appTile) << c.name;
        EXPECT_EQ(host->findTag("StackedTiles") != nullptr, c.stacked) << c.name;
        bool detail = false, duration = false;
        for (const ui::Node* text : host->findAll("Text")) {
            if (c.step.detail && text->text->text == *c.step.detail) {
                detail = true;
                EXPECT_EQ(text->foreground, colors.note);  // a failure's detail at full strength
            }
            if (c.took && text->text->text == RunTrace::seconds(*c.took)) duration = true;
        }
        EXPECT_EQ(detail, c.detail) << c.name;
        EXPECT_EQ(duration, c.duration) << c.name;
        EXPECT_EQ(host->findTag("Spacer") != nullptr, c.duration) << c.name;
    }
}

// Stacked tiles draw at most 4 of 6 apps and hide the stack from accessibility; an empty list
// draws no tile. A folded row with no apps shows its count as "3 steps" and no stack.
TEST(StepRow, StackedAndFoldedRows) {
    auto six = ui::Host::of(StackedTiles{{"calendar", "gmail", "maps", "weather", "contacts", "reminders"}});
    EXPECT_EQ(six->findAll("AppTile").size(), 4u);
    EXPECT_TRUE(six->tree().a11y->hidden);
    auto none = ui::Host::of(StackedTiles{{}});
    EXPECT_TRUE(none->findAll("AppTile").empty());
    auto folded = ui::Host::of(FoldedRow{3, {}});
    ASSERT_TRUE(folded->find("run-folded"));
    EXPECT_FALSE(folded->findTag("StackedTiles"));
    EXPECT_TRUE(folded->findTag("Text")->text->text == "3 steps");
}

// The failed gmail step makes the closed header show an xmark in the note colour. The header's
// accessibility value names the action a tap would take, and a tap calls the toggle once.
TEST(TraceViews, HeaderListAndOpening) {
    const KeyboardColors& colors = KeyboardColors::system();
    RunTrace trace;
    trace.thinking = "Check the calendar first.";
    trace.steps = {step("calendar", State::done, std::nullopt, 0, 1.5), step("events", State::done, "calendar", 0.2, 1.2),
                   step("gmail", State::failed, std::nullopt, 2, 3), RunStep("model", "Writing", State::done, std::nullopt,
                                                                               std::nullopt, at(3), at(4))};
    int toggles = 0;
    auto line = ui::Host::of(TraceLine{trace, std::nullopt, false, [&] { ++toggles; }});
    const ui::Node* header = line->find("run-trace-line");
    ASSERT_TRUE(header);
    EXPECT_EQ(header->a11y->value, "Show all steps");
    EXPECT_EQ(line->findTag("Image")->symbol, "xmark");
    EXPECT_EQ(line->findTag("Image")->foreground, colors.note);
    line->tap("run-trace-line");
    EXPECT_EQ(toggles, 1);
    // When open, the header reads "Hide steps" and its chevron turns 180 degrees.
    auto openLine = ui::Host::of(TraceLine{trace, std::string("4 steps"), true, [] {}});
    EXPECT_EQ(openLine->find("run-trace-line")->a11y->value, "Hide steps");
    bool turned = false;
    for (const ui::Node* symbol : openLine->findAll("Image")) turned |= symbol->symbol == "chevron.down" && symbol->rotation == 180;
    EXPECT_TRUE(turned);

    // The list shows the model step and each step's duration: calendar runs from 0 to 1.5 and its
    // part ends at 1.2, so it shows "1.5s". The thinking block appears only when thinking text is
    // present.
    auto list = ui::Host::of(TraceList{trace}, {402, 600});
    ASSERT_TRUE(list->find("run-trace"));
    ASSERT_TRUE(list->find("run-thinking"));
    EXPECT_TRUE(list->find("run-step-model"));  // the list shows the model step
    bool timed = false;
    for (const ui::Node* text : list->findAll("Text")) timed |= text->text->text == RunTrace::seconds(1.5);
    EXPECT_TRUE(timed);
    RunTrace quiet = trace;
    quiet.thinking.clear();
    EXPECT_FALSE(ui::Host::of(TraceList{quiet}, {402, 600})->find("run-thinking"));

    // The modifier over a panel.
    auto above = std::make_unique<ui::Host>(
        [&](const ui::Env& env) {
            return TraceAbove{trace, "First line\nsecond line", ui::Text("panel").identifier("panel")}.body(env);
        },
        platform::Size{402, 300});
    // Closed, the overlay shows the panel and no list. Tapping the header swaps the panel for the
    // list, and the peek shows the given text with its line break turned into a space.
    EXPECT_TRUE(above->find("panel"));
    EXPECT_FALSE(above->find("run-trace"));
    above->tap("run-trace-line");
    EXPECT_TRUE(above->find("run-trace"));
    EXPECT_FALSE(above->find("panel"));
    const ui::Node* peek = above->find("run-trace-peek");
    ASSERT_TRUE(peek);
    bool oneLine = false;
    for (const ui::Node* text : above->findAll("Text")) oneLine |= text->text->text == "First line second line";
    EXPECT_TRUE(oneLine);
    // Tapping the peek closes the list and brings the panel back.
    above->tap("run-trace-peek");
    EXPECT_TRUE(above->find("panel"));
    // A trace with thinking but no steps gets no header at all.
    RunTrace thinkingOnly;
    thinkingOnly.thinking = "hmm";
    auto bare = std::make_unique<ui::Host>([&](const ui::Env& env) {
        return TraceAbove{thinkingOnly, "", ui::Text("panel").identifier("panel")}.body(env);
    });
    EXPECT_FALSE(bare->find("run-trace-line"));
}

// room() gives the whole number of 38-point rows that fit, at least 1: 100 gives 2, 152 gives 4,
// and 30, 0, -5 and NaN all give 1.
TEST(TraceViews, LiveTraceFitsItsRoom) {
    struct Room {
        double height;
        int rows;
    };
    for (const Room& r : {Room{100, 2}, Room{30, 1}, Room{0, 1}, Room{-5, 1},
                          Room{std::numeric_limits<double>::quiet_NaN(), 1}, Room{38 * 4, 4}}) {
        EXPECT_EQ(LiveTrace::room(r.height), r.rows) << r.height;
    }
    Skill skill;
    skill.id = "polish";
    skill.name = "Polish";
    // Before any step arrives, the chosen skill stands in as a row under its own id; with no skill
    // there is no row.
    auto starting = ui::Host::of(LiveTrace{RunTrace{}, skill}, {402, 200});
    EXPECT_TRUE(starting->find("run-step-polish"));
    auto nothing = ui::Host::of(LiveTrace{RunTrace{}, std::nullopt}, {402, 200});
    EXPECT_FALSE(nothing->findTag("StepRow"));

    RunTrace trace;
    trace.thinking = "Reading first.";
    trace.steps = {step("calendar", State::done), RunStep("model", "Writing", State::working)};
    // Once steps exist the skill row goes and the model step stays hidden. The thinking text keeps
    // its last two lines, cut at the head, and a compact vertical size class keeps one line.
    auto live = ui::Host::of(LiveTrace{trace, skill}, {402, 200});
    EXPECT_FALSE(live->find("run-step-polish"));  // steps came: the skill row goes
    EXPECT_FALSE(live->find("run-step-model"));
    EXPECT_TRUE(live->find("run-step-calendar"));
    const auto thinkingText = [](ui::Host& h) {
        for (const ui::Node* text : h.findAll("Text")) {
            if (text->text->text == "Reading first.") return text;
        }
        return static_cast<const ui::Node*>(nullptr);
    };
    ASSERT_TRUE(live->find("run-thinking"));
    const ui::Node* thinking = thinkingText(*live);
    ASSERT_TRUE(thinking);
    EXPECT_EQ(thinking->text->lineLimit, 2);
    EXPECT_EQ(thinking->text->truncation, ui::Truncation::head);
    for (const ui::Node* text : live->findAll("Text")) EXPECT_NE(text->text->text, RunTrace::seconds(1));  // no durations
    auto compact = ui::Host::of(LiveTrace{trace, skill}, {402, 200},
                                ui::Env().with(ui::verticalSizeClass, ui::SizeClass::compact));
    EXPECT_EQ(thinkingText(*compact)->text->lineLimit, 1);
}

// The scroll view's mask fades an edge only where more content lies beyond it. The third value is
// the first inner stop in points across the 200-point width: 18 for left to right and 30 for right
// to left.
TEST(FadedSides, FadesWhereContentLies) {
    const auto host = [](ui::LayoutDirection direction) {
        return std::make_unique<ui::Host>(
            [](const ui::Env&) {
                std::vector<ui::Node> items;
                for (int i = 0; i < 20; ++i) items.push_back(ui::Text("item").fixedSize().identifier("i" + std::to_string(i)));
                return fadedSides(ui::ScrollView(ui::HStack(std::move(items), 8), false));
            },
            platform::Size{200, 46}, ui::Env().with(ui::layoutDirection, direction));
    };
    const auto fades = [](ui::Host& h) {
        const auto& stops = h.findTag("ScrollView")->maskGradient->stops;
        return std::tuple{stops.front().color.resolve(ui::Appearance::aqua).opacity == 0,
                          stops.back().color.resolve(ui::Appearance::aqua).opacity == 0, stops[1].location * 200};
    };
    auto ltr = host(ui::LayoutDirection::leftToRight);
    ltr->update();
    EXPECT_EQ(fades(*ltr), std::tuple(false, true, 18.0));
    ltr->scrollTo("i19");
    EXPECT_EQ(fades(*ltr), std::tuple(true, false, 18.0));
    auto rtl = host(ui::LayoutDirection::rightToLeft);
    rtl->update();
    EXPECT_EQ(fades(*rtl), std::tuple(true, false, 30.0));  // more follows on the left
    // Content that fits the width fades neither edge.
    auto narrow = std::make_unique<ui::Host>(
        [](const ui::Env&) { return fadedSides(ui::ScrollView(ui::Text("x"), false)); }, platform::Size{200, 46});
    narrow->update();
    EXPECT_EQ(fades(*narrow), std::tuple(false, false, 18.0));
}

// Draws one capsule plus one for each refinement at the full 164-point height. Nothing answers a
// hit test, so the picture takes no touches.
TEST(ResultButtonsPicture, DrawsThePanelAndTakesNoTouch) {
    EXPECT_EQ(ResultButtonsPicture::insert(), "Insert");
    auto bare = ui::Host::of(ResultButtonsPicture{{}, {}, "Hello"}, {402, 164});
    EXPECT_EQ(bare->findAll("Capsule").size(), 1u);
    EXPECT_TRUE(bare->find("picture-result"));
    EXPECT_EQ(bare->hitTest({200, 100}), nullptr);
    auto three = ui::Host::of(ResultButtonsPicture{{Refinement::kind(Refinement::Kind::shorter),
                                                    Refinement::kind(Refinement::Kind::formal)},
                                                   {},
                                                   "Hello"},
                              {402, 164});
    EXPECT_EQ(three->findAll("Capsule").size(), 3u);
    EXPECT_EQ(three->tree().frame.height(), 164);
}

}  // namespace
}  // namespace velmoran

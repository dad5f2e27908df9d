// The refine pills, the result text and the version arrows over a real run
// controller in its result phase, fed by a hand engine on a manual clock.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Runtime/Clock.hpp"
#include "Platform/Runtime/MainQueue.hpp"
#include "Platform/UI/Host.hpp"
#include "VelmoranKit/Keyboard/PanelKit.hpp"
#include "VelmoranKit/Keyboard/RefineRow.hpp"
#include "VelmoranKit/Keyboard/RunController.hpp"
#include "VelmoranKit/Skills/RefinementNames.hpp"
#include "tests/support/HandEngine.hpp"

namespace velmoran {
namespace {

namespace ui = platform::ui;

// Holds a controller in its result phase, with "First answer" as its only version, on a manual
// clock. Views are hosted so that they redraw when the controller or its versions change.
class RefineViews : public ::testing::Test {
protected:
    void SetUp() override {
        platform::MainQueue::shared().setClock(clock);
        run = RunController::make(engine, nullptr, nullptr);
        shown("First answer");
    }
    // Hosts are dropped first because they observe the controller. Any unfinished feeds are then
    // ended, and the queue is drained before the clock is removed.
    void TearDown() override {
        hosts.clear();
        run.reset();
        for (auto& feed : engine->feeds) feed.finish();
        platform::MainQueue::shared().drain();
        platform::MainQueue::shared().setClock(nullptr);
    }
    // A finished result with this text as its only version.
    void shown(const std::string& text) {
        // Sets the text, then the version list, then the result phase, so the text and its single
        // version are in place by the time the phase is result.
        run->setText(text);
        run->versions()->start(text);
        run->setPhase(RunController::Phase::result());
    }
    // A host that follows the controller and its versions, as the container does.
    template <class V>
    ui::Host& host(V view, ui::Env env = {}) {
        // A 402 by 120 host, kept alive in hosts until TearDown.
        hosts.push_back(ui::Host::of(std::move(view), {402, 120}, std::move(env)));
        hosts.back()->observe(run->observers());
        hosts.back()->observe(run->versions()->observers());
        return *hosts.back();
    }
    ui::Host& pills(ui::Env env = {}) {
        // Lays the pills out in a row 8 pt apart, as a view a host can draw.
        struct Row {
            std::shared_ptr<RunController> run;
            ui::Node body(const ui::Env&) const { return ui::HStack(RefinePills{run}.pills(), 8); }
        };
        return host(Row{run}, std::move(env));
    }
    // Serves the queue up to 200 times and moves the manual clock 10 ms after each miss, so at
    // most 2 seconds of clock time pass before the last check.
    bool settle(const std::function<bool()>& done) {
        for (int i = 0; i < 200; ++i) {
            if (platform::MainQueue::shared().runUntil(done, std::chrono::milliseconds(5))) return true;
            clock->advance(std::chrono::milliseconds(10));
        }
        return done();
    }
    const Refinement shorter = Refinement::kind(Refinement::Kind::shorter);
    const Refinement longer = Refinement::kind(Refinement::Kind::longer);

    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    std::shared_ptr<testing::HandEngine> engine = std::make_shared<testing::HandEngine>();
    std::shared_ptr<RunController> run;
    std::vector<std::unique_ptr<ui::Host>> hosts;
};

// Depth-first search for the first text node at or under node; returns null when there is none.
const ui::Node* textIn(const ui::Node& node) {
    if (node.kind == ui::Kind::text) return &node;
    for (const ui::Node& child : node.children) {
        if (const ui::Node* found = textIn(child)) return found;
    }
    return nullptr;
}

// A skill refinement gets a pill only while its skill exists. "gone" names no skill and is left
// out; the other pills keep the order in which they were set.
TEST_F(RefineViews, PillsByRefinement) {
    Skill tone;
    tone.id = "tone";
    tone.name = "Tone";
    tone.updatedAt = "2026-11-23T00:00:00.000Z";
    run->setSkills({tone});
    run->setResultButtons({shorter, Refinement::skill("tone"), Refinement::skill("gone"), longer});
    ui::Host& row = pills();
    std::vector<std::string> ids;
    // Each button's identifier sits on its first child.
    for (const ui::Node* button : row.findAll("Button")) ids.push_back(button->children.at(0).a11y->identifier);
    EXPECT_EQ(ids, (std::vector<std::string>{"run-followup-shorter", "run-followup-" + Refinement::skill("tone").id(),
                                             "run-followup-longer"}));
    const ui::Node* idle = row.find("run-followup-" + Refinement::skill("tone").id());
    ASSERT_TRUE(idle);
    // The pill's caption is the name RefinementNames gives the skill refinement.
    EXPECT_EQ(textIn(*idle)->text->text, RefinementNames::name(Refinement::skill("tone"), {tone}));
    // An idle pill carries no accessibility value or hint.
    EXPECT_EQ(idle->a11y->value, "");
    EXPECT_EQ(idle->a11y->hint, "");

    // A result of fewer than two letters offers nothing.
    shown("4");
    EXPECT_TRUE(RefinePills{run}.pills().empty());
    // A null controller offers nothing either.
    EXPECT_TRUE(RefinePills{nullptr}.pills().empty());
}

// Inside the hook, the test checks that revealing happens before the refinement starts running.
TEST_F(RefineViews, TapRevealsThenRefinesAndTheWorkingPillStops) {
    std::vector<std::string> revealed;
    const RevealPill hook = RevealPill::make([&](const Refinement& r) {
        revealed.push_back(r.id());
        EXPECT_FALSE(run->versions()->running()) << "the pill shows before its refinement starts";
    });
    // The hook reaches the pills through the environment, under revealPill.
    ui::Host& row = pills(ui::Env().with(revealPill, std::optional<RevealPill>(hook)));
    ASSERT_TRUE(row.tap("run-followup-longer"));
    EXPECT_EQ(revealed, std::vector<std::string>{"longer"});
    EXPECT_EQ(run->versions()->running(), longer);
    // The refinement reaches the engine asynchronously, so the test serves the queue until it
    // does.
    ASSERT_TRUE(settle([&] { return engine->requests.size() == 1; }));

    // Only the running pill reads as working, with a stop hint and a loader; the other pill stays
    // plain.
    const ui::Node* working = row.find("run-followup-longer");
    ASSERT_TRUE(working);
    EXPECT_EQ(working->a11y->value, "Working");
    EXPECT_EQ(working->a11y->hint, "Stops it");
    EXPECT_TRUE(row.find("mark-loader"));
    EXPECT_TRUE(row.findTag("Breathing"));
    const ui::Node* other = row.find("run-followup-shorter");
    EXPECT_EQ(other->a11y->value, "");
    EXPECT_EQ(other->a11y->hint, "");

    // Tapping the working pill again stops it: nothing runs any longer and nothing is revealed.
    ASSERT_TRUE(row.tap("run-followup-longer"));
    EXPECT_FALSE(run->versions()->running());
    EXPECT_EQ(revealed.size(), 1u) << "stopping reveals nothing";
    // Draining shows that the stop does not start a request later on.
    platform::MainQueue::shared().drain();
    EXPECT_EQ(engine->requests.size(), 1u) << "stopping starts nothing again";
    EXPECT_FALSE(row.findTag("Breathing"));

    // Without a hook a tap only refines.
    ui::Host& bare = pills();
    ASSERT_TRUE(bare.tap("run-followup-shorter"));
    EXPECT_EQ(run->versions()->running(), shorter);
    EXPECT_EQ(revealed.size(), 1u);
}

// begin with an empty task puts the versions into a running "shorter" refinement without involving
// the engine.
TEST_F(RefineViews, WorkingCaptionBreathesUnlessMotionIsReduced) {
    run->versions()->begin(shorter, platform::MainTask{});
    struct Look {
        bool still;
        double opacity;
        bool animated;
    };
    // With reduced motion the caption rests at 0.6 opacity with no animation; otherwise it sits at
    // 0.9 and animates.
    for (const Look c : {Look{true, 0.6, false}, Look{false, 0.9, true}}) {
        ui::Host& row = pills(ui::Env().with(ui::reduceMotion, c.still));
        row.update();
        const ui::Node* breathing = row.findTag("Breathing");
        ASSERT_TRUE(breathing);
        const ui::Node& caption = breathing->children.at(0);
        EXPECT_EQ(caption.opacityValue, c.opacity) << c.still;
        EXPECT_EQ(caption.animation.has_value(), c.animated) << c.still;
    }
}

// WhileRefining passes taps to its content only while no refinement runs, and shows the content
// disabled in the meantime. The three counted inserts are the taps made before refining, after a
// finished refinement and after a stopped one.
TEST_F(RefineViews, WhileRefiningHoldsItsContentStill) {
    int inserts = 0;
    ui::Host& guard = host(WhileRefining{run, pill("Insert", PillStyle::Kind::primary, "run-insert", [&] { ++inserts; })});
    EXPECT_TRUE(guard.tap("run-insert"));
    run->refine(shorter);
    EXPECT_FALSE(guard.tap("run-insert"));
    EXPECT_TRUE(guard.find("run-insert")->disabledFlag);
    ASSERT_TRUE(settle([&] { return engine->requests.size() == 1; }));
    engine->feeds.back().yield(RunEvent::result("Short"));
    engine->feeds.back().finish();
    ASSERT_TRUE(settle([&] { return !run->versions()->running(); }));
    EXPECT_TRUE(guard.tap("run-insert"));
    run->refine(shorter);
    run->versions()->stop();
    EXPECT_TRUE(guard.tap("run-insert"));
    EXPECT_EQ(inserts, 3);
}

// While a refinement has no text yet, the earlier result stays on screen, dimmed. The first
// partial brings full opacity back and shows what is being written.
TEST_F(RefineViews, ResultTextDimsStreamsAndAnnounces) {
    ui::Host& text = host(RefinedText{run});
    const auto result = [&] { return text.find("run-result"); };
    const auto opacity = [&] { return text.findTag("PanelText")->opacityValue; };
    ASSERT_TRUE(result());
    EXPECT_EQ(opacity(), 1);
    run->refine(shorter);
    EXPECT_EQ(opacity(), RefinedText::dimmed);
    EXPECT_EQ(RefinedText::shown(*run), "First answer");
    ASSERT_TRUE(settle([&] { return engine->requests.size() == 1; }));
    engine->feeds.back().yield(RunEvent::partial("Fir"));
    ASSERT_TRUE(settle([&] { return run->versions()->writing() == "Fir"; }));
    EXPECT_EQ(opacity(), 1);
    EXPECT_EQ(RefinedText::shown(*run), "Fir");
    text.update();
    // Partial text is never announced.
    EXPECT_TRUE(text.announcements().empty());

    engine->feeds.back().yield(RunEvent::result("First"));
    engine->feeds.back().finish();
    ASSERT_TRUE(settle([&] { return !run->versions()->running(); }));
    text.update();
    // The finished version is announced once, and paging back announces nothing.
    EXPECT_EQ(text.announcements(), std::vector<std::string>{"First"});
    run->versionBack();  // paging makes nothing
    text.update();
    EXPECT_EQ(text.announcements().size(), 1u);
    // A note is announced; when stop clears it, nothing new is said.
    run->versions()->say("Nothing changed.");
    text.update();
    run->versions()->stop();  // the note clears: nothing to say
    text.update();
    EXPECT_EQ(text.announcements(), (std::vector<std::string>{"First", "Nothing changed."}));
}

// The rows run in order on one host, each starting from the state the last one left. up says
// whether the back arrow takes a touch at its center, back and forward whether each arrow is
// enabled, and note whether the note is shown.
TEST_F(RefineViews, VersionArrowsByState) {
    ResultVersions& versions = *run->versions();
    // After these two, three versions exist and the last one is shown.
    versions.finish("Second", shorter);
    versions.finish("Third", longer);
    struct Corner {
        const char* name;
        std::function<void()> setUp;
        bool up;
        std::string counter;
        bool back, forward;
        bool note;
    };
    // Refining disables both arrows but leaves them up. A note, leaving the result phase and
    // having a single version each put the arrows down, as up false shows.
    const std::vector<Corner> cases{
        {"last", [] {}, true, "3/3", true, false, false},
        {"middle", [&] { run->versionBack(); }, true, "2/3", true, true, false},
        {"first", [&] { run->versionBack(); }, true, "1/3", false, true, false},
        {"refining", [&] { versions.begin(shorter, platform::MainTask{}); }, true, "1/3", false, false, false},
        {"a note", [&] { versions.stop(); versions.say("Nothing changed."); }, false, "1/3", false, true, true},
        {"not result", [&] { run->setPhase(RunController::Phase::running()); }, false, "1/3", false, true, false},
        {"one version", [&] { shown("Only"); }, false, "1/1", false, false, false},
    };
    ui::Host& corner = host(VersionArrows{run});
    for (const Corner& c : cases) {
        c.setUp();
        corner.update();
        const ui::Node* counter = corner.find("run-version");
        ASSERT_TRUE(counter) << c.name;
        EXPECT_EQ(textIn(*counter)->text->text, c.counter) << c.name;
        const ui::Node* back = corner.find("run-version-back");
        const ui::Node* forward = corner.find("run-version-forward");
        EXPECT_EQ(!back->disabledFlag, c.back) << c.name;
        EXPECT_EQ(!forward->disabledFlag, c.forward) << c.name;
        EXPECT_EQ(corner.find("run-note") != nullptr, c.note) << c.name;
        // Hidden arrows keep their place but take no touch, even under the note.
        const ui::Node* hit = corner.hitTest({back->frame.midX(), back->frame.midY()});
        EXPECT_EQ(hit && hit->a11y->identifier == "run-version-back", c.up) << c.name;
    }
}

// Labels count versions from 1. Back shows the second text, forward shows the third, and forward
// at the last version is refused.
TEST_F(RefineViews, ArrowsPageAndSpeak) {
    run->versions()->finish("Second", shorter);
    run->versions()->finish("Third", longer);
    ui::Host& corner = host(VersionArrows{run});
    EXPECT_EQ(corner.find("run-version")->a11y->label, "Version 3 of 3");
    EXPECT_EQ(corner.find("run-version-back")->a11y->label, "Previous version");
    ASSERT_TRUE(corner.tap("run-version-back"));
    EXPECT_EQ(run->text(), "Second");
    EXPECT_EQ(corner.find("run-version")->a11y->label, "Version 2 of 3");
    ASSERT_TRUE(corner.tap("run-version-forward"));
    EXPECT_EQ(run->text(), "Third");
    EXPECT_FALSE(corner.tap("run-version-forward"));
    // counter takes a zero-based index: index 1 of 3 reads "2/3".
    EXPECT_EQ(VersionArrows::counter(1, 3), "2/3");
}

}  // namespace
}  // namespace velmoran

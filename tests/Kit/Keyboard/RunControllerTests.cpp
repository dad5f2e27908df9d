// The run controller over scripted fields and a hand-fed engine whose streams
// the tests write into, on a manual clock.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Runtime/Cancelled.hpp"
#include "Platform/Runtime/Clock.hpp"
#include "Platform/Runtime/MainQueue.hpp"
#include "VelmoranKit/Cloud/CloudFailure.hpp"
#include "VelmoranKit/Cloud/CloudTextModel.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Engine/Tools.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"
#include "VelmoranKit/Keyboard/RunController.hpp"
#include "VelmoranKit/Keyboard/ScriptedField.hpp"
#include "VelmoranKit/Skills/Words.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran {
namespace {

using namespace std::chrono_literals;
using Case = RunController::Phase::Case;
using Habits = platform::HostTextField::Habits;
using platform::Date;

// An engine whose every run is a stream the test writes into.
class HandEngine : public SkillEngine {
public:
    // Every run is allowed, so no availability check stops a test.
    EngineAvailability availability() const override { return EngineAvailability::available(); }
    // Each run makes a new stream. The request and the writing end of the stream are kept, so the
    // test can read what was asked and feed, finish or fail the run.
    platform::Stream<RunEvent> run(const RunRequest& request) override {
        auto [stream, feed] = platform::makeStream<RunEvent>();
        requests.push_back(request);
        feeds.push_back(feed);
        return std::move(stream);
    }
    // Counts prewarms atomically; the prewarm test reads the count with load.
    void prewarm() override { ++warmed; }
    std::vector<RunRequest> requests;
    std::vector<platform::Continuation<RunEvent>> feeds;
    std::atomic<int> warmed{0};
};

// Builds a skill with a fixed update time. builtIn marks the app's own skills, which several
// checks below treat differently.
Skill skill(std::string id, std::string name, bool builtIn = false) {
    Skill s;
    s.id = std::move(id);
    s.name = std::move(name);
    s.builtIn = builtIn;
    s.updatedAt = "2026-11-23T00:00:00.000Z";
    return s;
}

// One controller per test, with its clock, wall time, reports and history pointed at fields the
// tests read.
class RunControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::MainQueue::shared().setClock(clock);
        run = RunController::make(engine, nullptr, nullptr);
        // Wall time comes from wall, so a test moves it by assigning a new value.
        run->setNow([this] { return wall; });
        // Reports go two ways: names into notes, and analytics events with their properties into
        // captured.
        run->setReports({[this](const std::string& name) { notes.push_back(name); },
                         [this](const std::string& name, Analytics::Properties p) { captured.emplace_back(name, p); }});
        // Every history record that is written lands in records.
        run->setHistory([this](const RunRecord& r) { records.push_back(r); });
    }
    void TearDown() override {
        // The controller is dropped first; then any stream still open is finished and the queue is
        // drained.
        run.reset();
        for (auto& feed : engine->feeds) feed.finish();
        platform::MainQueue::shared().drain();
        platform::MainQueue::shared().setClock(nullptr);
    }
    // Serves the main queue (moving the clock in field-polling steps) until `done`.
    bool settle(const std::function<bool()>& done) {
        // 400 rounds of 10 ms allow up to 4 seconds of clock time.
        for (int i = 0; i < 400; ++i) {
            if (platform::MainQueue::shared().runUntil(done, std::chrono::milliseconds(5))) return true;
            clock->advance(10ms);
        }
        return done();
    }
    // Serves the queue for twenty short rounds without moving the clock, so queued work runs but
    // no timer comes due.
    void serve() {
        for (int i = 0; i < 20; ++i) {
            platform::MainQueue::shared().runUntil([] { return false; }, std::chrono::milliseconds(2));
        }
    }
    // A scripted field with text before the caret and an optional selection.
    std::shared_ptr<ScriptedField> field(Habits habits, std::string_view before, std::string_view selected = {}) {
        auto f = std::make_shared<ScriptedField>(std::move(habits));
        f->field().set(before, selected);
        return f;
    }
    // The stream of the newest run.
    platform::Continuation<RunEvent>& feed() { return engine->feeds.back(); }
    // Waits until the phase is the given case.
    bool at(Case c) { return settle([&] { return run->phase().is(c); }); }

    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    std::shared_ptr<HandEngine> engine = std::make_shared<HandEngine>();
    std::shared_ptr<RunController> run;
    Date wall{800000000};
    std::vector<std::string> notes;
    std::vector<std::pair<std::string, Analytics::Properties>> captured;
    std::vector<RunRecord> records;
    Skill mine = skill("standup", "Standup");
};

// Only a change of case is noted: two failures with different lines give one note, and two
// runnings give one note. Two of the six changes capture analytics; the first, with no skill set,
// names the skill "none", and needsAccess reports 0 seconds.
TEST_F(RunControllerTest, PhaseChangesReportByCaseOnly) {
    run->setPhase(RunController::Phase::failed("one"));
    run->setPhase(RunController::Phase::failed("two"));
    run->setPhase(RunController::Phase::running());
    run->setPhase(RunController::Phase::running());
    run->setPhase(RunController::Phase::choosing(Choosing("Which?", "Pick", {})));
    run->setPhase(RunController::Phase::needsAccess("notion"));
    EXPECT_EQ(notes, (std::vector<std::string>{"run.failed", "run.running", "run.choosing", "run.needsAccess"}));
    ASSERT_EQ(captured.size(), 2u);
    EXPECT_EQ(*captured[0].second.at("skill").text(), "none");
    EXPECT_EQ(*captured[1].second.at("outcome").text(), "needsAccess");
    EXPECT_EQ(*captured[1].second.at("seconds").number(), 0);

    // A trace running from 100 to 102.36 reports 2.4 seconds, rounded to tenths, and one app. A
    // skill that is not built in reports as "own".
    RunTrace trace;
    trace.apply(RunEvent::step("calendar", "Calendar", RunStep::State::done), Date{100});
    trace.end(Date{102.36});
    run->setTrace(trace);
    run->setSkill(mine);
    run->setPhase(RunController::Phase::result());
    EXPECT_EQ(*captured.back().second.at("skill").text(), "own");
    EXPECT_DOUBLE_EQ(*captured.back().second.at("seconds").number(), 2.4);
    EXPECT_EQ(*captured.back().second.at("apps").number(), 1);
    // A built-in skill is named by its id rather than by its display name.
    run->setSkill(skill("polish", "Polish", true));
    EXPECT_EQ(run->skillName(), "polish");
}

// Without a target there is nothing to read, so the request goes out at once with empty text and
// the phase is running straight away.
TEST_F(RunControllerTest, StartWithoutFieldFollowsTheStream) {
    run->start(mine);
    ASSERT_EQ(engine->requests.size(), 1u);
    EXPECT_EQ(engine->requests[0].text, "");
    EXPECT_FALSE(run->readFrom());
    EXPECT_EQ(run->original(), "");
    EXPECT_TRUE(run->phase().is(Case::running));

    // Two events for the same step id fold into one step, which ends done.
    feed().yield(RunEvent::step("calendar", "Calendar", RunStep::State::working));
    feed().yield(RunEvent::step("calendar", "Calendar", RunStep::State::done));
    feed().yield(RunEvent::partial("Hel"));
    ASSERT_TRUE(settle([&] { return run->text() == "Hel"; }));
    EXPECT_EQ(run->steps().size(), 1u);
    EXPECT_EQ(run->steps()[0].state, RunStep::State::done);
    feed().yield(RunEvent::result("Hello"));
    ASSERT_TRUE(at(Case::result));
    EXPECT_EQ(run->versions()->list().size(), 1u);
    // Steps that arrive after the result are still kept, and the phase stays result.
    feed().yield(RunEvent::step("notion", "Notion", RunStep::State::done));
    ASSERT_TRUE(settle([&] { return run->steps().size() == 2; }));
    EXPECT_TRUE(run->phase().is(Case::result));
    // Finishing the stream after a result leaves exactly one history record, holding the result
    // text.
    feed().finish();
    serve();
    EXPECT_TRUE(run->phase().is(Case::result));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].outcome, RunRecord::Outcome::result);
    EXPECT_EQ(records[0].output, "Hello");
}

// Shows how each way a stream can end sets the phase, its line and whether a record is written. An
// empty finish fails, and a partial alone becomes the result. A cancel leaves the run as it was
// with no record. Engine errors show their own line, and any other error shows a general one.
// Asking for a place writes no record.
TEST_F(RunControllerTest, StreamEndings) {
    struct Ending {
        std::vector<RunEvent> events;
        std::exception_ptr error;
        Case phase;
        std::string line;
        std::size_t records;
    };
    const std::vector<Ending> cases{
        {{}, nullptr, Case::failed, "Nothing came back. Try again.", 1},
        {{RunEvent::partial("Half")}, nullptr, Case::result, "", 1},
        {{}, std::make_exception_ptr(platform::Cancelled()), Case::running, "", 0},
        {{}, std::make_exception_ptr(EngineError::refused("No.")), Case::failed, "No.", 1},
        {{}, std::make_exception_ptr(EngineError::failed("Broke.")), Case::failed, "Broke.", 1},
        {{}, std::make_exception_ptr(EngineError::nothingToWorkOn()), Case::failed,
         "Type something first, then hold the space bar.", 1},
        {{}, std::make_exception_ptr(std::runtime_error("x")), Case::failed, "The run didn't finish.", 1},
        {{RunEvent::needsPlace("home")}, nullptr, Case::needsPlace, "home", 0},
    };
    for (const Ending& c : cases) {
        records.clear();
        // Closing first clears the previous case's run.
        run->close();
        run->start(mine);
        // A working step is open before every ending, so failing endings can be seen to mark that
        // step failed and to end the trace.
        feed().yield(RunEvent::step("calendar", "Calendar", RunStep::State::working));
        for (const RunEvent& e : c.events) feed().yield(e);
        if (c.error) {
            feed().fail(c.error);
        } else {
            feed().finish();
        }
        serve();
        EXPECT_EQ(run->phase().kind(), c.phase) << c.line;
        // Lines are compared only when the phase has a text.
        if (!c.line.empty() && run->phase().text()) {
            EXPECT_EQ(*run->phase().text(), c.line);
        }
        if (c.phase == Case::result) {
            EXPECT_EQ(run->text(), "Half");
        }
        EXPECT_EQ(records.size(), c.records) << c.line;
        if (c.error && c.phase == Case::failed) {
            EXPECT_EQ(run->trace().steps[0].state, RunStep::State::failed);
            EXPECT_TRUE(run->trace().ended);
        }
    }
}

// A second start drops the first stream: its later result is not applied, the stream is cancelled,
// and only the new stream's partial shows.
TEST_F(RunControllerTest, StaleStreamsAreNeitherAppliedNorRead) {
    run->start(mine);
    auto old = feed();
    run->start(mine);
    old.yield(RunEvent::result("old"));
    feed().yield(RunEvent::partial("new"));
    ASSERT_TRUE(settle([&] { return run->text() == "new"; }));
    serve();
    EXPECT_TRUE(old.isCancelled());
    EXPECT_TRUE(run->phase().is(Case::running));

    // After a close the current stream is ignored too, though the text already shown stays.
    run->close();
    feed().yield(RunEvent::result("late"));
    feed().finish();
    serve();
    EXPECT_TRUE(run->phase().is(Case::idle));
    EXPECT_EQ(run->text(), "new") << "the text survives a close";
}

// All three fields are local. A field read whole goes to the engine as it is, with readFrom empty.
// For "  word  ", original drops the leading spaces, and both trailing and head hold two spaces.
// With a selection, only the selected text is sent and selection is set.
TEST_F(RunControllerTest, ReadingsOfLocalAndRemoteFields) {
    struct Reading {
        bool remote;
        std::string before;
        std::string selected;
        std::string input;
        std::optional<std::string> readFrom;
        std::string original, trailing, head;
        bool selection;
    };
    const std::string nine = "one two, three four five six seven eight nine";
    const std::vector<Reading> cases{
        {false, nine, "", nine, std::nullopt, nine, "", "", false},
        {false, "  word  ", "", "  word  ", std::nullopt, "word  ", "  ", "  ", false},
        {false, "Hi there", "there", "there", std::nullopt, "there", "", "Hi there", true},
    };
    for (const Reading& c : cases) {
        Habits habits;
        habits.remote = c.remote;
        auto f = field(habits, c.before, c.selected);
        run->setTarget(f);
        run->start(mine);
        // Waits for the read to end and for the request to go out.
        ASSERT_TRUE(settle([&] { return !run->busy() && !engine->requests.empty(); }));
        EXPECT_EQ(engine->requests.back().text, c.input);
        EXPECT_EQ(run->readFrom(), c.readFrom) << c.before;
        EXPECT_EQ(run->original(), c.original) << c.before;
        EXPECT_EQ(run->trailing(), c.trailing) << c.before;
        EXPECT_EQ(run->head(), c.head) << c.before;
        EXPECT_EQ(run->selection(), c.selection) << c.before;
        engine->requests.clear();
    }
}

// A remote field of 2100 * 3 + 2 = 6302 characters is read asynchronously: start sets busy and the
// running phase but asks the engine nothing until the read ends.
TEST_F(RunControllerTest, RemoteReadingSetsBusyAndReadsFromItsFirstWords) {
    std::string longText;
    for (int i = 0; i < 2100; ++i) longText += "ab ";
    longText += "cd";
    Habits habits;
    habits.remote = true;
    auto f = field(habits, longText);
    run->setTarget(f);
    run->start(mine);
    EXPECT_TRUE(run->busy());
    EXPECT_TRUE(run->phase().is(Case::running));
    EXPECT_TRUE(engine->requests.empty());
    run->start(mine);  // ignored while the read is under way
    ASSERT_TRUE(settle([&] { return !engine->requests.empty(); }));
    EXPECT_EQ(engine->requests.size(), 1u);
    EXPECT_FALSE(run->busy());
    // The read stops short of the whole text, so readFrom names the first words where it began.
    EXPECT_EQ(run->readFrom(), "ab ab ab ab") << "a reading that stops short names where it began";

    // A read that comes back after a close only clears busy.
    run->close();
    f->field().set("Hello there");
    run->start(mine);
    run->close();
    ASSERT_TRUE(settle([&] { return !run->busy(); }));
    serve();
    EXPECT_EQ(engine->requests.size(), 1u);
    EXPECT_TRUE(run->phase().is(Case::idle));
}

// Stop 2 runs the built-in "auto" skill even though no skill claims it, and stop 3 runs the skill
// set to it. Key "s" finds the skill keyed "S". Stop 1, held only by a deleted skill, and key "x"
// run nothing, which leaves three requests.
TEST_F(RunControllerTest, StartsFromRailStopsAndKeys) {
    Skill keyed = mine;
    keyed.runsFrom.key = "S";
    Skill railed = skill("r", "R");
    railed.runsFrom.railStop = 3;
    Skill gone = skill("g", "G");
    gone.runsFrom.railStop = 1;
    gone.deleted = true;
    run->setSkills({keyed, railed, gone});
    run->start(2);
    ASSERT_EQ(engine->requests.size(), 1u);
    EXPECT_EQ(engine->requests[0].skill.id, "auto");
    // Each start is followed by a close, so the next start begins from idle.
    run->close();
    run->start(3);
    EXPECT_EQ(engine->requests.back().skill.id, "r");
    run->close();
    run->start(std::string_view("s"));
    EXPECT_EQ(engine->requests.back().skill.id, "standup");
    run->close();
    run->start(1);
    run->start(std::string_view("x"));
    EXPECT_EQ(engine->requests.size(), 3u);

    // The keyboard's own hooks reach the controller.
    auto model = KeyboardModel::make(nullptr);
    // serve connects the model's run and run-key callbacks to this controller.
    run->serve(*model);
    run->close();
    model->onRun()(3);
    EXPECT_EQ(engine->requests.size(), 4u);
    run->close();
    model->onRunKey()("S");
    EXPECT_EQ(engine->requests.back().skill.id, "standup");
}

// A run that waits for access and is then left becomes paused for its field. A later word from the
// field resumes it only when a field id is present and within the time limit: 300 seconds later is
// too late, 299 seconds is not.
TEST_F(RunControllerTest, PausedRunGoesOnOnlyInTime) {
    std::optional<std::string> id = "field-1";
    // The field id is read through this callback, so resetting id hides it from the controller.
    run->setFieldID([&] { return id; });
    // Every app is allowed, so the paused run is free to go on.
    run->setAllowed([](const std::string&) { return true; });
    run->start(mine);
    feed().yield(RunEvent::needsAccess("notion"));
    ASSERT_TRUE(at(Case::needsAccess));
    run->leave();
    EXPECT_TRUE(run->phase().is(Case::idle));
    ASSERT_TRUE(run->paused());
    id.reset();
    run->fieldSaid();
    EXPECT_TRUE(run->paused()) << "no field id now keeps the pause";
    id = "field-1";
    // 300 seconds of wall time end the pause without a new run.
    wall = Date{wall.secondsSince2001 + 300};
    run->fieldSaid();
    EXPECT_FALSE(run->paused());
    EXPECT_EQ(engine->requests.size(), 1u) << "too late to go on";

    run->start(mine);
    feed().yield(RunEvent::needsAccess("notion"));
    ASSERT_TRUE(at(Case::needsAccess));
    run->leave();
    wall = Date{wall.secondsSince2001 + 299};
    run->fieldSaid();
    // The first request, this start and the resumed run make three.
    EXPECT_EQ(engine->requests.size(), 3u);
    EXPECT_TRUE(run->phase().is(Case::running));
}

// Skipping an app restarts the run with that app in skippedApps. back closes to idle, and retry
// still knows the skill afterwards.
TEST_F(RunControllerTest, NeedsAccessSkipAndAgain) {
    run->start(mine);
    feed().yield(RunEvent::needsAccess("notion"));
    ASSERT_TRUE(at(Case::needsAccess));
    run->skip("notion");
    ASSERT_EQ(engine->requests.size(), 2u);
    EXPECT_EQ(engine->requests[1].skippedApps, (std::set<std::string>{"notion"}));
    run->back();
    EXPECT_TRUE(run->phase().is(Case::idle));
    run->retry();
    EXPECT_EQ(engine->requests.size(), 3u) << "retry keeps the skill after a close";
}

// Prewarm is noted at once and reaches the engine later, hence the wait.
TEST_F(RunControllerTest, PrewarmAndStaticCleanUps) {
    run->prewarm();
    EXPECT_EQ(notes.back(), "run.prewarm");
    ASSERT_TRUE(settle([&] { return engine->warmed.load() == 1; }));
    // A pattern search fills Find's cache, so dropPatterns can be seen to empty it.
    Find::has("a+b", "aab");
    RunController::dropPatterns();
    EXPECT_EQ(Find::cacheCount(), 0u);
    RunController::letGoOfWarmModel();
}

// The password in the input must not reach the record. Each done step's app is listed, and in the
// kept trace the step's own title is replaced by a general line about mail.
TEST_F(RunControllerTest, RecordMasksAndKeepsTheInput) {
    auto f = field(Habits{}, "Notes: my password: hunter22");
    run->setTarget(f);
    run->start(mine);
    feed().yield(RunEvent::step("gmail", "Reading Gmail", RunStep::State::done));
    feed().yield(RunEvent::result("done"));
    ASSERT_TRUE(at(Case::result));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].skillID, "standup");
    EXPECT_EQ(records[0].input.find("hunter22"), std::string::npos);
    EXPECT_EQ(records[0].apps, (std::vector<std::string>{"gmail"}));
    ASSERT_TRUE(records[0].trace);
    EXPECT_EQ(records[0].trace->steps[0].title, "Looking in your mail");
}

// What a finished run leaves in the history, read in the interface language.
TEST_F(RunControllerTest, RecordKeepsWhatTheRunEndedIn) {
    // Switches the words to Korean for this test and back to English on scope exit, so an ASSERT
    // that returns early still restores the language.
    struct Korean {
        Korean() { Words::use("ko"); }
        ~Korean() { Words::use("en"); }
    } korean;
    // A result reached through a mail step is not kept; the record holds this translated line
    // instead.
    const std::string mailLine = Words::shown("Found in your mail, so it isn't kept.");
    // Guards the checks below: without a translation they could not tell the two languages apart.
    ASSERT_NE(mailLine, "Found in your mail, so it isn't kept.") << "the sentence has a Korean translation";
    const auto item = [](std::string title) {
        FoundItem found;
        found.id = title;
        found.app = "maps";
        found.title = std::move(title);
        return found;
    };
    // A list ending records the translated question followed by each item's title on its own line.
    const Choosing choice("place", "Which one?", {item("Blue Bottle"), item("Nobu"), item("Tartine")});
    // A card records the proposal's title field. The untitled copy, which has only notes, records
    // an empty output.
    Proposal titled;
    titled.kind = "calendar.event";
    titled.draft = "Lunch with Mina tomorrow";
    titled.fields = {Proposal::Field::of("title", Proposal::Text{"Lunch with Mina"}, true)};
    Proposal untitled = titled;
    untitled.fields = {Proposal::Field::of("notes", Proposal::Long{"bring cake"}, false)};

    struct Case {
        const char* name;
        std::vector<RunEvent> events;
        RunRecord::Outcome outcome;
        std::string output;
        bool trace;
    };
    // Here only the endings that ran a step keep a trace.
    const std::vector<Case> cases{
        {"mail step, result", {RunEvent::step("mail", "Mail", RunStep::State::done), RunEvent::result("At 9")},
         RunRecord::Outcome::result, mailLine, true},
        {"gmail step, list",
         {RunEvent::step("gmail", "Gmail", RunStep::State::done), RunEvent::choose(choice)},
         RunRecord::Outcome::list, Words::shown("Which one?") + "\nBlue Bottle\nNobu\nTartine", true},
        {"titled proposal", {RunEvent::propose(titled)}, RunRecord::Outcome::card, "Lunch with Mina", false},
        {"untitled proposal", {RunEvent::propose(untitled)}, RunRecord::Outcome::card, "", false},
        {"nothing came back", {}, RunRecord::Outcome::failed, Words::shown("Nothing came back. Try again."), false},
    };
    const Skill polish = skill("polish", "Polish", true);
    for (const Case& c : cases) {
        records.clear();
        run->close();
        run->start(polish);
        for (const RunEvent& e : c.events) feed().yield(e);
        feed().finish();
        serve();
        ASSERT_EQ(records.size(), 1u) << c.name;
        EXPECT_EQ(records[0].outcome, c.outcome) << c.name;
        EXPECT_EQ(records[0].output, c.output) << c.name;
        EXPECT_EQ(records[0].trace.has_value(), c.trace) << c.name;
        // The built-in skill's record carries its name in the Korean words.
        EXPECT_EQ(records[0].skillName, "다듬기") << c.name;
    }
    // The failure line is translated too.
    EXPECT_NE(Words::shown("Nothing came back. Try again."), "Nothing came back. Try again.");
}

// The cloud gateway's "no credits left" shows in a failed model step (the run
// then writes on the device) or ends a look-up with the gateway's sentence.
TEST_F(RunControllerTest, SkillRanSaysWhetherCreditsRanOut) {
    // out_of_credits is true when a model step failed with the no-credits line, or when a run was
    // refused with the gateway's no-credits sentence. Another model failure, a plain result and
    // another refusal leave it false.
    struct Case {
        const char* name;
        std::vector<RunEvent> events;
        std::exception_ptr error;
        bool outOfCredits;
    };
    const std::vector<Case> cases{
        {"written here after no credits",
         {RunEvent::step("model", CloudTextModel::noCreditsLine(), RunStep::State::failed), RunEvent::result("Hi")},
         nullptr, true},
        {"look-up ended by no credits",
         {RunEvent::step("cloud", "Asking", RunStep::State::working)},
         std::make_exception_ptr(EngineError::refused(CloudFailure::noCredits(std::nullopt).line())), true},
        {"model step failed otherwise",
         {RunEvent::step("model", CloudTextModel::why(CloudFailure::signedOut()), RunStep::State::failed),
          RunEvent::result("Hi")},
         nullptr, false},
        {"plain result", {RunEvent::result("Hi")}, nullptr, false},
        {"other refusal", {}, std::make_exception_ptr(EngineError::refused("No.")), false},
    };
    for (const Case& c : cases) {
        run->close();
        captured.clear();
        run->start(mine);
        for (const RunEvent& e : c.events) feed().yield(e);
        if (c.error) {
            feed().fail(c.error);
        } else {
            feed().finish();
        }
        serve();
        // Every ending captures skill_ran, and each event carries the flag.
        ASSERT_FALSE(captured.empty()) << c.name;
        EXPECT_EQ(captured.back().first, "skill_ran") << c.name;
        const auto flag = captured.back().second.find("out_of_credits");
        ASSERT_NE(flag, captured.back().second.end()) << c.name;
        EXPECT_EQ(flag->second, Analytics::Value::flag(c.outOfCredits)) << c.name;
    }
}

// ---- refining -------------------------------------------------------------------

class RefineTest : public RunControllerTest {
protected:
    // Each refine test starts from the result "First answer", the first version, made by engine
    // run 1.
    void SetUp() override {
        RunControllerTest::SetUp();
        run->start(mine);
        feed().yield(RunEvent::result("First answer"));
        ASSERT_TRUE(at(Case::result));
    }
    // Answers the refinement that makes the engine's run number `n` (from 1).
    void answer(std::size_t n, std::string text) {
        // Refinements reach the engine asynchronously, so the nth feed is awaited before it is
        // answered.
        ASSERT_TRUE(settle([&] { return engine->feeds.size() == n; }));
        feed().yield(RunEvent::result(std::move(text)));
        feed().finish();
        // Waits until the versions show no running refinement.
        ASSERT_TRUE(settle([&] { return !run->versions()->running(); }));
    }
    const Refinement shorter = Refinement::kind(Refinement::Kind::shorter);
};

// Each refinement adds a version and shows it; its request lists the earlier versions in order.
TEST_F(RefineTest, VersionsGrowAndStep) {
    run->refine(shorter);
    answer(2, "Second");
    run->refine(shorter);
    answer(3, "Third");
    EXPECT_EQ(run->versions()->list().size(), 3u);
    EXPECT_EQ(run->text(), "Third");
    ASSERT_TRUE(engine->requests.back().refine);
    EXPECT_EQ(engine->requests.back().refine->earlier,
              (std::vector<std::string>{"First answer", "Second"}));
    // Refining from an earlier version replaces the versions after it: refining from version 2 of
    // three puts Fourth in third place, and the list stays at three.
    run->versionBack();
    EXPECT_EQ(run->text(), "Second");
    run->refine(shorter);
    answer(4, "Fourth");
    EXPECT_EQ(run->versions()->list().size(), 3u);
    EXPECT_EQ(run->versions()->list()[2].text, "Fourth");
    run->versionForward();
    EXPECT_EQ(run->versions()->index(), 2);
    EXPECT_EQ(run->versions()->made(), 3);

    // A refinement whose text matches the shown version adds nothing and leaves the note "Nothing
    // changed.". The note lasts four seconds: it is still there at 3.9 and gone at 4.0.
    run->refine(shorter);
    answer(5, "Fourth");
    EXPECT_EQ(run->versions()->made(), 3);
    EXPECT_EQ(run->versions()->note(), "Nothing changed.");
    serve();
    clock->advance(3900ms);
    serve();
    EXPECT_TRUE(run->versions()->note());
    clock->advance(100ms);
    serve();
    EXPECT_FALSE(run->versions()->note());
}

// Each failing refinement leaves the result, its text and its single version untouched, and says
// why in the note. Engine refusals keep their own line; other engine failures and unusable output
// share one line; any other error gets a general line.
TEST_F(RefineTest, FailuresLeaveTheResult) {
    struct Failing {
        std::vector<RunEvent> events;
        std::exception_ptr error;
        std::string note;
    };
    const std::vector<Failing> cases{
        {{RunEvent::partial("Par")}, nullptr, "That didn't come out right, so it's as it was."},
        {{RunEvent::result("")}, nullptr, "That didn't come out right, so it's as it was."},
        {{}, std::make_exception_ptr(EngineError::failed("That didn't come out right, so there's nothing to insert. Try again.")),
         "That didn't come out right, so it's as it was."},
        {{}, std::make_exception_ptr(EngineError::refused("Not that.")), "Not that."},
        {{}, std::make_exception_ptr(std::runtime_error("x")), "The run didn't finish."},
    };
    for (const Failing& c : cases) {
        // Counts feeds before refining, so the wait below is for this case's own feed.
        const auto n = engine->feeds.size();
        run->refine(shorter);
        ASSERT_TRUE(settle([&] { return engine->feeds.size() == n + 1; }));
        for (const RunEvent& e : c.events) feed().yield(e);
        if (c.error) {
            feed().fail(c.error);
        } else {
            feed().finish();
        }
        ASSERT_TRUE(settle([&] { return !run->versions()->running(); }));
        EXPECT_EQ(run->versions()->note(), c.note);
        EXPECT_TRUE(run->phase().is(Case::result));
        EXPECT_EQ(run->text(), "First answer");
        EXPECT_EQ(run->versions()->list().size(), 1u);
    }
}

// A second refinement drops the first: the first stream's later result is ignored, and the list
// grows by only one. A new start during a refinement wins over it: the stale result is ignored,
// and the fresh run leaves one version.
TEST_F(RefineTest, SecondRefinementReplacesTheFirstAndNewRunsWinOverBoth) {
    run->refine(shorter);
    ASSERT_TRUE(settle([&] { return engine->feeds.size() == 2; }));
    auto first = feed();
    run->refine(Refinement::kind(Refinement::Kind::formal));
    answer(3, "Formal");
    first.yield(RunEvent::result("Short"));
    serve();
    EXPECT_EQ(run->versions()->list().size(), 2u);
    EXPECT_EQ(run->text(), "Formal");

    run->refine(shorter);
    ASSERT_TRUE(settle([&] { return engine->feeds.size() == 4; }));
    auto writing = feed();
    run->start(mine);
    writing.yield(RunEvent::result("stale"));
    writing.finish();
    feed().yield(RunEvent::result("Fresh"));
    ASSERT_TRUE(settle([&] { return run->text() == "Fresh"; }));
    serve();
    EXPECT_EQ(run->versions()->list().size(), 1u);
}

// A refinement that needs access is kept waiting. again returns to the result and reruns it as run
// 3; back returns to the result and forgets the waiting refinement.
TEST_F(RefineTest, NeedsAccessThenAgainAndBack) {
    run->refine(shorter);
    ASSERT_TRUE(settle([&] { return engine->feeds.size() == 2; }));
    feed().yield(RunEvent::needsAccess("notion"));
    ASSERT_TRUE(at(Case::needsAccess));
    EXPECT_EQ(run->versions()->waiting(), shorter);
    run->again();
    EXPECT_TRUE(run->phase().is(Case::result));
    answer(3, "Short");
    EXPECT_EQ(run->text(), "Short");

    run->refine(shorter);
    ASSERT_TRUE(settle([&] { return engine->feeds.size() == 4; }));
    feed().yield(RunEvent::needsAccess("notion"));
    ASSERT_TRUE(at(Case::needsAccess));
    run->back();
    EXPECT_TRUE(run->phase().is(Case::result));
    EXPECT_FALSE(run->versions()->waiting());
}

// Result buttons whose skill is missing are not offered, and refining with a skill that is gone
// sends nothing. A found item, or a digits-only result such as "42", offers no refinements.
TEST_F(RefineTest, OfferedRefinements) {
    Skill user = skill("tone", "Tone");
    run->setSkills({user});
    run->setResultButtons({shorter, Refinement::skill("tone"), Refinement::skill("gone")});
    EXPECT_EQ(run->refinements(), (std::vector<Refinement>{shorter, Refinement::skill("tone")}));
    run->setSkills({});
    run->refine(Refinement::skill("tone"));
    EXPECT_EQ(engine->requests.size(), 1u) << "a deleted skill's refinement does nothing";
    run->setFound(FoundItem{});
    EXPECT_TRUE(run->refinements().empty());
    run->setFound(std::nullopt);
    run->versions()->start("42");
    EXPECT_TRUE(run->refinements().empty());
}

}  // namespace
}  // namespace velmoran

// ---- putting the result in --------------------------------------------------------

namespace velmoran {
namespace {

// Each result comes from one more engine run; runs counts them, so resultIn waits for its own
// feed.
class InsertTest : public RunControllerTest {
protected:
    // A run over `f` that ended in `result`.
    void resultIn(const std::shared_ptr<ScriptedField>& f, std::string result) {
        run->setTarget(f);
        run->start(mine);
        ASSERT_TRUE(settle([&] { return engine->feeds.size() == runs + 1; }));
        ++runs;
        feed().yield(RunEvent::result(std::move(result)));
        ASSERT_TRUE(at(Case::result));
    }
    std::size_t runs = 0;
};

// Each case inserts "you". after is the field text right after inserting, undone is the text after
// undo, and undoable is the pair of inserted and replaced text. A selection is replaced; without
// one, the text that was read is replaced and its trailing newline is kept.
TEST_F(InsertTest, ResultTakesThePlaceOfWhatWasRead) {
    struct Insert {
        std::string before, selected;
        bool ignoresDeletions;
        std::string after, undone;
        RunController::Undoable undoable;
    };
    const std::vector<Insert> cases{
        {"Hi ", "there", false, "Hi you", "Hi there", {"you", "there"}},
        {"make it formal\n", "", false, "you\n", "make it formal\n", {"you\n", "make it formal\n"}},
        // A field whose deletions do nothing: the result goes to the caret.
        {"formal 👍🏽", "", true, "formal 👍🏽you", "formal 👍🏽", {"you", ""}},
    };
    for (const Insert& c : cases) {
        Habits habits;
        habits.ignoresDeletions = c.ignoresDeletions;
        auto f = field(habits, c.before, c.selected);
        resultIn(f, "you");
        // Inserting closes the panel and returns to idle.
        run->insert();
        EXPECT_EQ(f->field().text(), c.after);
        EXPECT_EQ(run->undoable(), c.undoable);
        EXPECT_TRUE(run->phase().is(Case::idle));
        // undo counts as one more edit.
        const int edits = run->edits();
        run->undo();
        if (!c.ignoresDeletions) {
            EXPECT_EQ(f->field().text(), c.undone) << c.before;
            EXPECT_FALSE(run->undoable());
            EXPECT_EQ(run->edits(), edits + 1);
        }
    }
    // The last insert captured result_inserted.
    EXPECT_EQ(captured.back().first, "result_inserted");
}

// Once the user has typed, undo leaves the text alone and offers undo again.
TEST_F(InsertTest, UndoAfterTypingOnlyRenewsTheOffer) {
    auto f = field(Habits{}, "fix this");
    resultIn(f, "Fixed.");
    run->insert();
    f->field().insertText("x");
    run->undo();
    EXPECT_EQ(f->field().text(), "Fixed.x");
    EXPECT_TRUE(run->undoable());
}

// The undo offer lasts 6 seconds after replacing a short request and about 7.1 seconds after
// replacing 2000 characters; each case checks just before and just after that time.
TEST_F(InsertTest, UndoWindowGrowsWithWhatWasReplaced) {
    struct Window {
        std::string request;
        platform::Clock::Duration stays, gone;
    };
    const std::vector<Window> cases{
        {"fix", 5990ms, 6010ms},
        {std::string(2000, 'a'), 7090ms, 7110ms},
    };
    for (const Window& c : cases) {
        auto f = field(Habits{}, c.request);
        resultIn(f, "Done.");
        run->insert();
        serve();
        clock->advance(c.stays);
        serve();
        EXPECT_TRUE(run->undoable()) << c.request.size();
        clock->advance(c.gone - c.stays);
        serve();
        EXPECT_FALSE(run->undoable()) << c.request.size();
    }
}

// Insert does nothing while a refinement runs, and without a target it keeps the result phase.
// Once the refinement is stopped and the target is set, insert replaces the whole field. dropUndo
// withdraws the offer.
TEST_F(InsertTest, RefusedWhileRefiningOrWithoutAField) {
    auto f = field(Habits{}, "fix this");
    resultIn(f, "Fixed.");
    run->refine(Refinement::kind(Refinement::Kind::shorter));
    run->insert();
    EXPECT_EQ(f->field().text(), "fix this");
    run->versions()->stop();
    run->setTarget(nullptr);
    run->insert();
    EXPECT_TRUE(run->phase().is(Case::result));
    run->setTarget(f);
    run->insert();
    EXPECT_EQ(f->field().text(), "Fixed.");
    run->dropUndo();
    EXPECT_FALSE(run->undoable());
}

// A remote field with a window of 6 is changed step by step. The controller stays busy until the
// change is done, the text is then replaced whole, emoji included, and undo restores it the same
// way.
TEST_F(InsertTest, RemoteFieldIsSteppedThrough) {
    Habits habits;
    habits.remote = true;
    habits.window = 6;
    auto f = field(habits, "please fix 👍🏽");
    resultIn(f, "Fixed.");
    run->insert();
    EXPECT_TRUE(run->busy());
    ASSERT_TRUE(settle([&] { return !run->busy(); }));
    EXPECT_EQ(f->field().text(), "Fixed.");
    ASSERT_TRUE(settle([&] { return run->undoable().has_value(); }));
    run->undo();
    ASSERT_TRUE(settle([&] { return !run->busy(); }));
    EXPECT_EQ(f->field().text(), "please fix 👍🏽");
}

// Leaving the panel or the field partway through a stepped change puts the text back, so the
// result is never left in the field; leaving the panel restores the exact original.
TEST_F(InsertTest, LeavingMidTakeBackPutsTheTextBack) {
    for (const bool leftField : {false, true}) {
        Habits habits;
        habits.remote = true;
        habits.window = 4;
        auto f = field(habits, "please fix this 👍🏽");
        resultIn(f, "Fixed.");
        run->insert();
        ASSERT_TRUE(run->taking());
        // 30 ms lets the step-through get partway before leaving.
        clock->advance(30ms);
        platform::MainQueue::shared().runUntil([] { return false; }, std::chrono::milliseconds(5));
        if (leftField) {
            run->leftField();
        } else {
            run->leave();
        }
        ASSERT_TRUE(settle([&] { return !run->busy(); }));
        EXPECT_EQ(f->field().text().find("Fixed."), std::string::npos);
        if (!leftField) {
            EXPECT_EQ(f->field().text(), "please fix this 👍🏽");
        }
    }
}

}  // namespace
}  // namespace velmoran

// ---- proposals and actions ------------------------------------------------------

#include "VelmoranKit/Doing/ActionDesk.hpp"
#include "VelmoranKit/Keyboard/PanelLine.hpp"
#include "tests/support/Failures.hpp"
#include "tests/support/TempHome.hpp"
#include "tests/support/ToolDoubles.hpp"

namespace velmoran {
namespace {

// A fixed proposal id; the draft path checked below shows it in capitals.
constexpr const char* proposalID = "0f8fad5b-d9cb-469f-a165-70867728950e";

// The calendar event kind with its words; the fourth is the notice shown after a take-back.
ActionKind eventKind() {
    return ActionKind{"calendar.event", "calendar",
                      ActionWords{"Add event", "Adding", "In your calendar", "Taken out of your calendar", "Look first."},
                      600};
}

// A calendar proposal with a required title and an optional notes field.
Proposal lunch(std::string title) {
    Proposal p;
    p.id = proposalID;
    p.kind = "calendar.event";
    p.app = "calendar";
    p.draft = "Lunch with Mina";
    p.language = "en";
    p.fields = {{"title", Proposal::Text{std::move(title)}, true, false, false, std::nullopt},
                {"notes", Proposal::Long{""}, false, false, false, std::nullopt}};
    p.madeAt = Date{800000000};
    return p;
}

// Replaces the base controller with one that has an action desk over the scripted performer. Its
// reports go nowhere, and its notices are collected.
class ActionsTest : public RunControllerTest {
protected:
    void SetUp() override {
        RunControllerTest::SetUp();
        desk = std::make_shared<ActionDesk>(std::vector<std::shared_ptr<ActionPerformer>>{performer},
                                            ActionLedger::shared());
        run = RunController::make(engine, nullptr, desk);
        run->setReports({[](const std::string&) {}, [](const std::string&, Analytics::Properties) {}});
        run->setNotice([this](const std::string& text) { notices.push_back(text); });
    }
    // Starts a run and feeds it one proposal; the request must go out at once.
    void proposed(Proposal p, const Skill& by) {
        const auto n = engine->feeds.size();
        run->start(by);
        ASSERT_EQ(engine->feeds.size(), n + 1);
        feed().yield(RunEvent::propose(std::move(p)));
        ASSERT_TRUE(at(Case::proposed));
    }
    testing::TempHome home;
    std::shared_ptr<testing::ScriptedPerformer> performer = std::make_shared<testing::ScriptedPerformer>(eventKind());
    std::shared_ptr<ActionDesk> desk;
    std::vector<std::string> notices;
};

// Confirming with an empty required title names that field as the trouble, and a change to notes
// leaves it. While a line is being typed, confirm does nothing; finishing the line stores its
// trimmed text and clears the trouble.
TEST_F(ActionsTest, TroubleTypingConfirmingAndTakingBack) {
    proposed(lunch(""), mine);
    run->confirm();
    EXPECT_EQ(run->trouble(), (RunController::Trouble{"title", "Fill this in first."}));
    EXPECT_TRUE(run->phase().is(Case::proposed));
    run->change("notes", Proposal::Long{"bring cake"});
    EXPECT_TRUE(run->trouble()) << "a note about another field stays";

    auto line = std::make_shared<PanelLine>("title", "  Lunch\t");
    run->type(line);
    run->confirm();
    EXPECT_TRUE(run->phase().is(Case::proposed)) << "no confirming while a line is typed";
    line->onDone();
    EXPECT_FALSE(run->line());
    EXPECT_FALSE(run->trouble());
    EXPECT_EQ(run->phase().proposal()->text("title"), "Lunch");

    // Confirming goes through doing to done. The performer runs once, and the receipt can be taken
    // back, which posts the kind's take-back notice and ends idle.
    run->confirm();
    EXPECT_TRUE(run->phase().is(Case::doing));
    ASSERT_TRUE(at(Case::done));
    EXPECT_EQ(performer->performed(), 1);
    EXPECT_TRUE(run->takeBack());
    EXPECT_TRUE(run->canTakeBack(*run->phase().receipt()));
    run->undoAction();
    EXPECT_FALSE(run->takeBack());
    ASSERT_TRUE(at(Case::idle));
    EXPECT_EQ(notices, (std::vector<std::string>{"Taken out of your calendar"}));
}

// Closing during doing does not stop the action: the take-back offer still arrives with the phase
// idle, and its timer ends the offer within 60 seconds.
TEST_F(ActionsTest, AnswersAfterThePanelClosed) {
    proposed(lunch("Lunch"), mine);
    run->confirm();
    run->close();
    ASSERT_TRUE(settle([&] { return run->takeBack().has_value(); }));
    EXPECT_TRUE(run->phase().is(Case::idle));
    ASSERT_TRUE(run->takeBackTimer());
    serve();
    clock->advance(60s);
    serve();
    EXPECT_FALSE(run->takeBack());

    // A refusal that arrives after closing becomes a notice. With the panel open, the same refusal
    // returns to the proposal with trouble that names no field.
    performer->performError = std::make_exception_ptr(ActionError::refused("Not today."));
    Proposal other = lunch("Tea");
    other.id = "1f8fad5b-d9cb-469f-a165-70867728950e";
    proposed(other, mine);
    run->confirm();
    run->close();
    ASSERT_TRUE(settle([&] { return !notices.empty(); }));
    EXPECT_EQ(notices.back(), "Not today.");

    proposed(other, mine);
    run->confirm();
    ASSERT_TRUE(at(Case::proposed));
    EXPECT_EQ(run->trouble(), (RunController::Trouble{std::nullopt, "Not today."}));
}

// An error the desk has no line for shows the fallback line and is reported to the failure
// observer with its message.
TEST_F(ActionsTest, AFailureTheDeskDoesNotNameReachesTheObserverAndIsToldPlainly) {
    testing::CapturedFailures failures;
    performer->performError = std::make_exception_ptr(std::runtime_error("the calendar broke"));
    proposed(lunch("Lunch"), mine);
    run->confirm();
    ASSERT_TRUE(at(Case::proposed));
    EXPECT_EQ(run->trouble(), (RunController::Trouble{std::nullopt, std::string(ActionError::fallbackLine)}));
    ASSERT_EQ(failures.all().size(), 1u);
    EXPECT_NE(failures.all()[0].describe().find("the calendar broke"), std::string::npos);
}

// The draft opens at do/ followed by the proposal id in capitals. Writing instead stays a decide
// request unless the skill is the automatic one.
TEST_F(ActionsTest, HandingOverAndWritingInstead) {
    proposed(lunch("Lunch"), mine);
    std::vector<std::string> opened;
    run->openDraft([&](const std::string& path) { opened.push_back(path); });
    EXPECT_EQ(opened, (std::vector<std::string>{"do/0F8FAD5B-D9CB-469F-A165-70867728950E"}));
    run->writeInstead();
    EXPECT_EQ(engine->requests.back().mode, RunRequest::Mode::decide) << "only the automatic skill writes instead";
    run->close();
    const Skill automatic = skill("auto", "Auto", true);
    proposed(lunch("Lunch"), automatic);
    run->writeInstead();
    EXPECT_EQ(engine->requests.back().mode, RunRequest::Mode::write);
}

// After confirming over a field, the draft that asked for the event can be cleared, which leaves
// its trailing space, or replaced with a sentence, which needs a sentence to be set. Either way
// the panel closes with a take-back timer, and undo restores the field.
TEST_F(ActionsTest, SentenceAndClearingTheDraft) {
    for (const bool clear : {false, true}) {
        auto f = field(Habits{}, "lunch with Mina at noon ");
        run->setTarget(f);
        proposed(lunch("Lunch"), mine);
        run->confirm();
        ASSERT_TRUE(at(Case::done));
        EXPECT_TRUE(run->hasDraft());
        if (clear) {
            run->clearDraft();
            EXPECT_EQ(f->field().text(), " ");
        } else {
            run->setSentence(std::nullopt);
            run->insertSentence();
            EXPECT_TRUE(run->phase().is(Case::done)) << "no sentence, nothing to insert";
            run->setSentence("Lunch is in your calendar.");
            run->insertSentence();
            EXPECT_EQ(f->field().text(), "Lunch is in your calendar. ");
        }
        EXPECT_TRUE(run->phase().is(Case::idle));
        EXPECT_TRUE(run->takeBackTimer());
        run->undo();
        EXPECT_EQ(f->field().text(), "lunch with Mina at noon ");
    }
}

}  // namespace
}  // namespace velmoran

#include "VelmoranKit/Find/PlaceFinder.hpp"

namespace velmoran {
namespace {

// A found place in the maps app, built with the forms given.
FoundItem cafe(std::vector<FoundItem::Form> forms = {}) {
    return FoundItem("cafe-1", "maps", "Cafe Onion", "Seongsu", "0.4 km", "https://maps.apple.com/?q=cafe",
                     std::nullopt, std::nullopt, std::nullopt, std::move(forms), true);
}

// Reports go to captured again, so open events can be read.
class PanelServicesTest : public ActionsTest {
protected:
    void SetUp() override {
        ActionsTest::SetUp();
        run->setReports({[](const std::string&) {}, [this](const std::string& name, Analytics::Properties p) {
                             captured.emplace_back(name, p);
                         }});
    }
    // A result of `by` on `input`, with `item` found on the way.
    void result(const Skill& by, std::string input, std::optional<FoundItem> item, std::string text) {
        shown = field(Habits{}, input);
        run->setTarget(shown);
        run->start(by);
        ASSERT_TRUE(settle([&] { return engine->feeds.size() > fed; }));
        // fed records how many feeds exist, so the next result waits for a new one.
        fed = engine->feeds.size();
        if (item) feed().yield(RunEvent::found(*item));
        feed().yield(RunEvent::result(std::move(text)));
        ASSERT_TRUE(at(Case::result));
    }
    void withOpener() {
        run->setOpener([this](const OpenRequest& r) { opened.push_back(r); });
    }
    std::size_t fed = 0;
    std::shared_ptr<ScriptedField> shown;
    std::vector<OpenRequest> opened;
    const Skill automatic = skill("auto", "Auto", true);
};

// openable needs an opener. The automatic skill opens first when the input asks to open, and then
// labels its insert "Insert link". Opening captures result_opened with the skill.
TEST_F(PanelServicesTest, OpeningFoundItemsAndTheFirstButton) {
    result(automatic, "open the cafe", cafe({{FoundItem::Form::Kind::link, "https://maps.apple.com/?q=cafe"}}),
           "https://maps.apple.com/?q=cafe");
    EXPECT_FALSE(run->openable()) << "no opener, nothing opens";
    EXPECT_FALSE(run->opensFirst());
    EXPECT_EQ(run->insertLabel(), "Insert");

    withOpener();
    ASSERT_TRUE(run->openable());
    EXPECT_EQ(run->openable()->app, "maps");
    EXPECT_TRUE(run->opensFirst()) << "the input asked to open";
    EXPECT_EQ(run->insertLabel(), "Insert link");
    run->open(*run->openable());
    ASSERT_EQ(opened.size(), 1u);
    ASSERT_FALSE(captured.empty());
    EXPECT_EQ(captured.back().first, "result_opened");
    EXPECT_EQ(*captured.back().second.at("skill").text(), "auto");

    // A request whose link its app may not open: nothing opens, nothing is told.
    const auto told = captured.size();
    run->open(OpenRequest{"0F8FAD5B-D9CB-469F-A165-70867728950E", "maps", "x", "https://evil.example/"});
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(captured.size(), told);

    // Another skill inserts first; the input not asking to open does too.
    result(mine, "open the cafe", cafe(), "Cafe Onion");
    EXPECT_FALSE(run->opensFirst());
    result(automatic, "where was that cafe", cafe(), "Cafe Onion");
    EXPECT_TRUE(run->openable());
    EXPECT_FALSE(run->opensFirst());

    // A web search opens first with any skill and inserts its link.
    const FoundItem search("search", "google", "cafe", "", "", "https://www.google.com/search?q=cafe", std::nullopt,
                           std::nullopt, std::nullopt, {}, false);
    result(mine, "cafe", search, "https://www.google.com/search?q=cafe");
    EXPECT_TRUE(run->opensFirst());
    EXPECT_EQ(run->insertLabel(), "Insert search link");

    // Done actions and found items answer by the opener alone.
    EXPECT_TRUE(run->openable(cafe()));
    run->setOpener(nullptr);
    EXPECT_FALSE(run->openable(cafe()));
    EXPECT_FALSE(run->openable(ActionReceipt{}));
}

// Using a form the found item holds replaces the text with it; a form the item does not hold is
// ignored.
TEST_F(PanelServicesTest, FormsAndEvents) {
    const FoundItem::Form name{FoundItem::Form::Kind::title, "Cafe Onion"};
    const FoundItem::Form address{FoundItem::Form::Kind::address, "Achasan-ro 9-gil 8"};
    result(automatic, "lunch tomorrow at 3 pm at the cafe", cafe({name, address}), "Cafe Onion");
    run->use(address);
    EXPECT_EQ(run->text(), "Achasan-ro 9-gil 8");
    run->use(FoundItem::Form{FoundItem::Form::Kind::phone, "02-000"});
    EXPECT_EQ(run->text(), "Achasan-ro 9-gil 8") << "a form the item does not hold";

    // An automatic result whose input names a time can make an event. makeOfIt sends a make
    // request that carries nothing picked and is not copied, even though picks were set.
    EXPECT_TRUE(run->namesATime());
    EXPECT_TRUE(run->canMake());
    run->setPicked({{"Which cafe?", cafe()}});
    run->makeOfIt();
    EXPECT_EQ(engine->requests.back().mode, RunRequest::Mode::make);
    EXPECT_TRUE(engine->requests.back().picked.empty());
    EXPECT_FALSE(engine->requests.back().copied);

    result(mine, "lunch tomorrow at 3 pm", std::nullopt, "Sure");
    EXPECT_FALSE(run->canMake()) << "only the automatic skill makes events";
    // 23 + 178 = 201 characters, one past the 200 limit shown in NamesATime, so no time is named
    // and makeOfIt sends nothing.
    result(automatic, "lunch tomorrow at 3 pm " + std::string(178, 'x'), std::nullopt, "Sure");
    EXPECT_FALSE(run->canMake()) << "201 characters name no time";
    const auto asked = engine->requests.size();
    run->makeOfIt();
    EXPECT_EQ(engine->requests.size(), asked);

    // A controller without a desk cannot make events, even with every other condition met.
    auto bare = RunController::make(engine, nullptr, nullptr);
    bare->setSkill(automatic);
    bare->setNamesATime(true);
    bare->setPhase(RunController::Phase::result());
    EXPECT_FALSE(bare->canMake()) << "no desk knows calendar events";
}

// Picking is limited to the choices offered. A pick reruns the run with the chosen item under the
// list's title and with the original input. pickNone sends PlaceFinder's none and needs choices to
// exist.
TEST_F(PanelServicesTest, ChoosingAPickNoneOrElsewhere) {
    const FoundItem first = cafe();
    FoundItem second = cafe();
    second.id = "cafe-2";
    const Choosing list("Which cafe?", "Which one?", {first, second}, "https://maps.apple.com/search?query=cafe");
    auto f = field(Habits{}, "coffee at the cafe");
    run->setTarget(f);
    run->start(mine);
    feed().yield(RunEvent::choose(list));
    ASSERT_TRUE(at(Case::choosing));

    const auto asked = engine->requests.size();
    FoundItem stranger = cafe();
    stranger.id = "cafe-9";
    run->pick(stranger);
    EXPECT_EQ(engine->requests.size(), asked) << "not among the choices";
    run->pick(second);
    ASSERT_EQ(engine->requests.size(), asked + 1);
    EXPECT_EQ(engine->requests.back().picked.at("Which cafe?"), second);
    EXPECT_EQ(engine->requests.back().text, "coffee at the cafe");

    run->setPhase(RunController::Phase::choosing(list));
    run->pickNone();
    EXPECT_EQ(engine->requests.back().picked.at("Which cafe?"), PlaceFinder::none());
    run->setPhase(RunController::Phase::choosing(Choosing("Which cafe?", "None found", {})));
    const auto before = engine->requests.size();
    run->pickNone();
    EXPECT_EQ(engine->requests.size(), before) << "nothing to pick none of";
    // useElsewhere needs a link to move anywhere.
    run->useElsewhere();
    EXPECT_TRUE(run->phase().is(Case::choosing)) << "no link to use";

    // Elsewhere: map words for a map link, the title for another app's link.
    EXPECT_FALSE(run->openable(list)) << "no opener";
    withOpener();
    ASSERT_TRUE(run->openable(list));
    EXPECT_EQ(run->openable(list)->app, "maps");
    EXPECT_EQ(run->openable(list)->title, "cafe");
    const Choosing notes("notion", "Pick a page", {}, "https://acme.notion.site/page");
    ASSERT_TRUE(run->openable(notes));
    EXPECT_EQ(run->openable(notes)->app, "notion");
    EXPECT_EQ(run->openable(notes)->title, "Pick a page");
    EXPECT_FALSE(run->openable(Choosing("nothing-app", "x", {}, "https://acme.notion.site/page")));
    // Each call makes a request with a new id.
    EXPECT_NE(run->openable(list)->id, run->openable(list)->id) << "a new request each time";

    run->setPhase(RunController::Phase::choosing(list));
    // With a link, using it elsewhere moves to the result phase with the link as the text.
    run->useElsewhere();
    EXPECT_TRUE(run->phase().is(Case::result));
    EXPECT_EQ(run->text(), "https://maps.apple.com/search?query=cafe");
}

// leftOut mentions skipped apps by their display names.
TEST_F(PanelServicesTest, ShownTextAndLeftOut) {
    result(mine, "hi", std::nullopt, "Hello");
    EXPECT_EQ(run->shown(), "Hello");
    EXPECT_FALSE(run->leftOut());
    run->setSkipped({"notion"});
    ASSERT_TRUE(run->leftOut());
    EXPECT_NE(run->leftOut()->find("Notion"), std::string::npos);
}

// A time counts only together with a day, or as a relative time such as "in two hours"; a day
// alone, a week or no time at all does not. Korean, Japanese and Chinese are read too. pad is 23
// characters, so the last two rows are exactly 200 and 201 long, and only the first names a time.
TEST(NamesATime, ReadsOneDayWithATime) {
    const Date now{800000000};
    struct Case {
        std::string text;
        bool names;
    };
    const std::string pad = "lunch tomorrow at 3 pm ";
    const std::vector<Case> cases{
        {"lunch tomorrow at noon?", true},
        {"dinner tomorrow at 7pm with Ana", true},
        {"call me in two hours", true},
        {"tomorrow", false},
        {"next week at 3pm", false},
        {"hello there", false},
        {"", false},
        {"내일 오후 3시에 점심", true},
        {"내일", false},
        {"明日の15時", true},
        {"明天下午3点", true},
        {pad + std::string(200 - pad.size(), 'x'), true},
        {pad + std::string(201 - pad.size(), 'x'), false},
    };
    for (const Case& c : cases) EXPECT_EQ(RunController::namesATime(c.text, now), c.names) << c.text;
}

}  // namespace
}  // namespace velmoran

/*
 * Checks how a keyboard-writer journal turns controller lifecycle calls into session records and
 * events. KeyboardJournal configures the journal and settles it, then exposes the held sessions
 * and events and the sessions file on disk. Each test makes calls, settles, and compares fields.
 * The fields cover timings derived from the milestones, how a session ends, leaving facts, traits,
 * sizes, memory warnings, the main-thread probe, and when memory samples force a write. Memory and
 * CPU figures come from the fixture's process stub, which a test can change with setMemory and
 * setUse.
 */
#include <string>

#include <gtest/gtest.h>
#include "Platform/Foundation/Json.hpp"

#include "VelmoranKit/Records/Diagnostics.hpp"
#include "tests/Kit/Records/JournalFixture.hpp"

namespace velmoran {
namespace {

using nlohmann::json;
using testing::jsonLines;
using testing::JournalFixture;
using Writer = Diagnostics::Writer;

struct KeyboardJournal : JournalFixture {
    KeyboardJournal() {
        journal->configure(true, Writer::keyboard);
        settle();
    }
    std::vector<json> sessionsOnDisk() { return jsonLines(file("keyboard-sessions.jsonl")); }
    std::vector<DiagnosticSession> sessions() { return journal->held().sessions; }
    std::vector<DiagnosticEvent> events() { return journal->held().events; }
};

// Controller 1 loads at 10.0004 s with full access, and the figures are rounded (10.0, 12.3, 3.2).
// Only the first frame, at 10.5, counts. From it: 10.5 − 10.2 = 300 ms from appear, 10.5 − 10.0 =
// 500 ms from load, and 10.5 − 0.5 = 10,000 ms from the stubbed process start, because the session
// is cold.
TEST(DiagnosticSessions, loadingAndAppearingMakeOneSession) {
    KeyboardJournal k;
    k.journal->loading(1, 10.0004, true);
    k.journal->loaded(12.34);
    k.journal->willAppear(1, 10.2, std::string("email address!"), false);
    k.journal->willAppeared(3.21);
    k.journal->firstFrame(10.5);
    k.journal->firstFrame(11.0);
    k.journal->didAppear(10.6);
    k.settle();
    auto disk = k.sessionsOnDisk();
    ASSERT_EQ(disk.size(), 1u) << "written at once by the milestones";
    const auto s = k.sessions().at(0);
    EXPECT_EQ(s.n, 1);
    EXPECT_TRUE(s.cold);
    EXPECT_EQ(s.fullAccess, true);
    EXPECT_EQ(s.loaded, 10.0);
    EXPECT_EQ(s.loadMs, 12.3);
    EXPECT_EQ(s.willAppear, 10.2);
    EXPECT_EQ(s.willAppearMs, 3.2);
    EXPECT_EQ(s.field, "emailaddress");
    EXPECT_EQ(s.web, false);
    EXPECT_EQ(s.frame, 10.5) << "only the first frame counts";
    EXPECT_EQ(s.frameFromAppearMs, 300);
    EXPECT_EQ(s.frameFromLoadMs, 500);
    EXPECT_EQ(s.frameFromStartMs, 10000) << "a cold session measures from the process start";
    EXPECT_EQ(s.processStart, 0.5);
    EXPECT_EQ(s.last, "didAppear");
    EXPECT_EQ(s.memory, (DiagnosticMemory{100, 100, 100, 120, std::nullopt}));
    EXPECT_EQ(s.cpuS, 0);
    EXPECT_FALSE(s.end);
}

// A second willAppear by the same controller opens no new session and changes no fields, even with
// a new field and a new web flag. It adds an "appear.again" event tied to session 1 and moves only
// last and lastAt.
TEST(DiagnosticSessions, aRepeatedAppearanceIsOnlyAnEvent) {
    KeyboardJournal k;
    k.journal->loading(1, 1, false);
    k.journal->willAppear(1, 2, std::nullopt, std::nullopt);
    k.settle();
    auto before = k.sessions().at(0);
    k.journal->willAppear(1, 3, std::string("other"), true);
    k.settle();
    auto after = k.sessions().at(0);
    ASSERT_EQ(k.sessions().size(), 1u);
    EXPECT_EQ(k.events().back().e, "appear.again");
    EXPECT_EQ(k.events().back().s, 1);
    EXPECT_EQ(after.last, "appear.again");
    EXPECT_EQ(after.lastAt, 3);
    after.last = before.last;
    after.lastAt = before.lastAt;
    EXPECT_EQ(after, before);
}

// Every case starts with controller 1 loaded and appearing. A willAppear from controller 2 ends
// the session "without notice" in the same process, with no ended time. willDisappear ends it
// cleanly, and the next appearance opens session 2, which is not cold. didDisappear and released
// end it with an ended time.
TEST(DiagnosticSessions, howSessionsEnd) {
    struct Case {
        const char* name;
        std::function<void(Diagnostics&)> steps;
        const char* end;
        bool sameProcess;
        bool ended;
    };
    const Case cases[] = {
        {"a new owner before leaving", [](Diagnostics& d) { d.willAppear(2, 5, std::nullopt, std::nullopt); },
         "without notice", true, false},
        {"leaving then appearing again",
         [](Diagnostics& d) {
             d.willDisappear(4, std::nullopt);
             d.willAppear(1, 5, std::nullopt, std::nullopt);
         },
         "clean", false, false},
        {"disappearing", [](Diagnostics& d) { d.didDisappear(4); }, "clean", false, true},
        {"released after appearing", [](Diagnostics& d) { d.released(1); }, "released", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeyboardJournal k;
        k.journal->loading(1, 1, true);
        k.journal->willAppear(1, 2, std::nullopt, std::nullopt);
        c.steps(*k.journal);
        k.settle();
        auto first = k.sessions().at(0);
        EXPECT_EQ(first.end, c.end);
        EXPECT_EQ(first.sameProcess.value_or(false), c.sameProcess);
        EXPECT_EQ(first.ended.has_value(), c.ended);
        if (k.sessions().size() == 2) {
            EXPECT_FALSE(k.sessions()[1].cold);
            EXPECT_EQ(k.sessions()[1].n, 2);
        }
        EXPECT_EQ(k.sessionsOnDisk().front()["end"], c.end);
    }

    // A release from controller 9 is ignored. Controller 1's own release before it ever appeared
    // ends the session "never up" and stops the ticking.
    KeyboardJournal k;
    k.journal->loading(1, 1, true);
    k.journal->released(9);
    k.settle();
    EXPECT_FALSE(k.sessions().at(0).end) << "a release from another controller";
    k.journal->released(1);
    k.settle();
    EXPECT_EQ(k.sessions().at(0).end, "never up");
    EXPECT_FALSE(k.journal->held().ticking);
}

TEST(DiagnosticSessions, leavingFactsTraitsSizesAndWarnings) {
    KeyboardJournal k;
    k.journal->loading(1, 1, true);
    k.journal->traitsChanged({}, true);
    k.journal->traitsChanged({"dark", "compact width"}, true);
    k.journal->traitsChanged({"dark"}, false);
    k.journal->sizeChanged(320.04, 216.06, true);
    k.process->setMemory(Diagnostics::Memory{130, 140, 900});
    k.journal->memoryWarning();
    k.journal->willDisappear(9, DiagnosticLeaving{2.25, true, std::nullopt, false, std::string("url"), std::string("fast pace")});
    k.settle();
    auto s = k.sessions().at(0);
    EXPECT_EQ(s.traitChanges, 2);
    EXPECT_EQ(s.traits, "compactwidth,dark");
    EXPECT_EQ(s.sizeChanges, 1);
    EXPECT_EQ(s.width, 320.0);
    EXPECT_EQ(s.height, 216.1);
    EXPECT_EQ(s.memoryWarnings, 1);
    EXPECT_EQ(s.memory->peak, 130);
    EXPECT_EQ(s.memory->limit, 900);
    EXPECT_EQ(s.sinceTouchS, 2.3);
    EXPECT_EQ(s.touched, true);
    EXPECT_FALSE(s.sinceFieldS);
    EXPECT_EQ(s.endField, "url");
    EXPECT_EQ(s.pace, "fastpace");
    std::vector<std::string> names;
    for (const auto& e : k.events()) names.push_back(e.e);
    EXPECT_EQ(names, (std::vector<std::string>{"traits", "size", "memory.warning"}));
    EXPECT_EQ(k.events()[0].tag, (std::map<std::string, std::string>{{"names", "dark,compactwidth"}}));
    EXPECT_EQ(k.events()[2].v, (std::map<std::string, double>{{"mb", 130}, {"limit", 900}}));

    // An app-writer journal ignores session calls but still records the memory warning as an
    // event.
    JournalFixture app;
    app.journal->configure(true, Writer::app);
    app.journal->loading(1, 1, true);
    app.journal->memoryWarning();
    app.settle();
    EXPECT_TRUE(app.journal->held().sessions.empty()) << "the app keeps no sessions";
    EXPECT_EQ(jsonLines(app.file("app-events.jsonl")).at(0)["e"], "memory.warning");
}

// The probe pings the main thread at t = 1 and then waits. A 200 ms answer records nothing. A 300
// ms answer records mainLateMs 300 and a "main.late" event stamped at the ping, so the threshold
// lies between the two.
TEST(DiagnosticSessions, theProbeRecordsMainThreadLateness) {
    for (double delay : {0.2, 0.3}) {
        KeyboardJournal k;
        k.journal->loading(1, 0, true);
        k.advance(1);
        k.clock->advance(std::chrono::milliseconds(static_cast<int>(delay * 1000)));
        k.main->drain();
        k.settle();
        auto s = k.sessions().at(0);
        EXPECT_FALSE(s.waitingMs);
        if (delay < 0.25) {
            EXPECT_FALSE(s.mainLateMs);
            EXPECT_TRUE(k.events().empty());
        } else {
            EXPECT_EQ(s.mainLateMs, 300);
            ASSERT_EQ(k.events().size(), 1u);
            EXPECT_EQ(k.events()[0].e, "main.late");
            EXPECT_EQ(k.events()[0].t, 1) << "recorded when the ping was sent";
            EXPECT_EQ(k.events()[0].v, (std::map<std::string, double>{{"ms", 300}}));
        }
    }

    // With no drain, a second tick finds the ping still unanswered and writes waitingMs 1000
    // straight to disk. A later beat reporting 0.5 s clears the wait, records 500 ms, and stamps
    // the event at 1.5.
    KeyboardJournal hung;
    hung.journal->loading(1, 0, true);
    hung.advance(1);
    hung.advance(1);
    auto disk = hung.sessionsOnDisk();
    EXPECT_EQ(disk.at(0)["waitingMs"], 1000) << "a hang leaves its trace on disk at once";
    hung.journal->beat(0.5, 1);
    hung.settle();
    auto s = hung.sessions().at(0);
    EXPECT_FALSE(s.waitingMs);
    EXPECT_EQ(s.mainLateMs, 500);
    EXPECT_EQ(hung.events().back().v, (std::map<std::string, double>{{"ms", 500}, {"beat", 1}}));
    EXPECT_EQ(hung.events().back().t, 1.5);
    hung.advance(2.1);
    hung.main->drain();
    hung.settle();
    EXPECT_FALSE(hung.sessions().at(0).waitingMs) << "the beat pushed the probe out by 2.2 s";
}

// The stub starts at 100 MB, so a 100.5 MB sample stays below the 1 MB growth needed to schedule a
// write, while 101.5 MB schedules one. At 108.5 MB the peak is 8 MB over the peak last written,
// which forces an immediate write, visible on disk without settle.
TEST(DiagnosticSessions, samplesWriteOnGrowthOnly) {
    KeyboardJournal k;
    k.journal->loading(1, 0, true);
    k.settle();
    const auto noted = [&](double footprint) {
        k.process->setMemory(Diagnostics::Memory{footprint, footprint, 0});
        k.journal->beat(0, 1);
        return k.journal->held();
    };
    EXPECT_FALSE(noted(100.5).writePending) << "less than 1 MB from the last write";
    EXPECT_TRUE(noted(101.5).writePending);
    k.process->setUse(Diagnostics::Use{2.5, 14, 0});
    noted(108.5);
    auto disk = k.sessionsOnDisk();
    EXPECT_EQ(disk.at(0)["memory"]["peak"], 108.5) << "8 MB over the peak at the last write writes at once";
    EXPECT_EQ(disk.at(0)["cpuS"], 0.5);
    EXPECT_EQ(disk.at(0)["wakeups"], 4);
}

}  // namespace
}  // namespace velmoran

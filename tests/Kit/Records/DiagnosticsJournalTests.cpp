/*
 * Drives a Diagnostics journal through a JournalFixture and checks the JSON-lines files it leaves
 * in the fixture's folder. Nothing is recorded before configure. Each test configures the journal,
 * feeds it notes or session milestones, then calls settle, flush or advance so that pending work
 * reaches disk before jsonLines reads it back. The cases cover repair of a sessions file left by
 * other processes, which configuration wins, cleaning of names, tags and measures, the per-writer
 * count and byte limits, the four-second deferred write, teardown with a write pending, the
 * "cleared" stamp, and the static stamp and process-fact helpers.
 */
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>
#include "Platform/Foundation/Json.hpp"

#include "Platform/Foundation/Date.hpp"
#include "Platform/Runtime/TaskGroup.hpp"
#include "VelmoranKit/Records/Diagnostics.hpp"
#include "VelmoranKit/Records/DiagnosticsReport.hpp"
#include "tests/Kit/Records/JournalFixture.hpp"

namespace velmoran {
namespace {

using nlohmann::json;
using testing::fileText;
using testing::jsonLines;
using testing::JournalFixture;
using testing::putFile;
using Writer = Diagnostics::Writer;

// Builds one session record in the shape the journal reads: n, a stamp of now, build, os, pid and
// cold. "end" is present only when ended is true, and "host" only when extra is non-empty. The
// trailing newline lets several records be concatenated into one file.
std::string sessionLine(int n, int pid, bool ended, const std::string& extra = "") {
    json line = {{"n", n},         {"at", Diagnostics::stamp(platform::Date::now())},
                 {"build", "7"},   {"os", "6.1.0"},
                 {"pid", pid},     {"cold", true}};
    if (ended) line["end"] = "clean";
    if (!extra.empty()) line["host"] = extra;
    return line.dump() + "\n";
}

// Session 1 (pid 77, open) and session 3 (pid 78, ended) belong to other processes, and session 2
// carries the fixture's own pid 4242. Set-up should mark only the foreign open session "without
// notice" and drop every broken line, leaving exactly three records.
TEST(DiagnosticsJournal, setUpClosesSessionsOfDeadProcessesAndSkipsBrokenLines) {
    JournalFixture fixture(4242);
    // Three malformed records: text that is not JSON, a record missing every field but "n", and
    // one whose "n" is a string.
    std::string bad = "not json\n{\"n\":9}\n{\"n\":\"x\",\"at\":\"\",\"build\":\"\",\"os\":\"\",\"pid\":1,\"cold\":true}\n";
    bad += std::string("{\"e\":\"\xff\xfe\"}\n");
    // A single 1,048,576-character line of unclosed brackets (1 << 20), which must be skipped like
    // the other broken lines.
    bad += std::string(1 << 20, '[') + "\n";
    putFile(fixture.file("keyboard-sessions.jsonl"),
            sessionLine(1, 77, false) + bad + sessionLine(2, 4242, false) + sessionLine(3, 78, true));
    fixture.journal->configure(true, Writer::keyboard);
    fixture.settle();

    auto lines = jsonLines(fixture.file("keyboard-sessions.jsonl"));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["end"], "without notice");
    EXPECT_FALSE(lines[1].contains("end")) << "this process's own open session stays open";
    EXPECT_EQ(lines[2]["end"], "clean");
    // The session was closed for a different process, so no sameProcess flag is added.
    EXPECT_FALSE(lines[0].contains("sameProcess"));
}

// The first configure that finds a folder fixes both the folder and the writer, so the keyboard
// configure that follows is ignored. A note made before any configure is dropped.
TEST(DiagnosticsJournal, theFirstConfigurationWithAFolderStands) {
    JournalFixture fixture;
    fixture.journal->note("before");
    fixture.journal->configure(true, Writer::app);
    fixture.journal->configure(true, Writer::keyboard);
    // The trailing true makes settle write this note. Notes without it wait for the deferred
    // write, as the four-second test and the pending-write test show.
    fixture.journal->note("one", {}, {}, true);
    fixture.settle();
    auto app = jsonLines(fixture.file("app-events.jsonl"));
    ASSERT_EQ(app.size(), 1u) << "a note before set-up records nothing";
    EXPECT_EQ(app[0]["e"], "one");
    EXPECT_EQ(app[0]["p"], "app") << "the second configuration changed nothing, not even the writer";
    EXPECT_FALSE(std::filesystem::exists(fixture.file("keyboard-events.jsonl")));

    // Turning recording off empties the held events and ignores notes. Turning it back on reloads
    // the file, which holds only "one".
    fixture.journal->configure(false, Writer::keyboard);
    fixture.journal->note("while off", {}, {}, true);
    EXPECT_TRUE(fixture.journal->held().events.empty());
    fixture.journal->configure(true, Writer::app);
    EXPECT_EQ(fixture.journal->held().events.size(), 1u) << "turning it on again loads the file";
}

TEST(DiagnosticsJournal, cleansNamesTagsAndMeasures) {
    JournalFixture fixture;
    fixture.journal->configure(true, Writer::keyboard);
    std::map<std::string, std::string> tags;
    for (int i = 0; i < 7; ++i) tags["k" + std::to_string(i)] = std::string(70, 'v');
    // The name mixes a space, a slash, a non-ASCII letter, a control byte and further non-ASCII
    // bytes. Cleaning keeps only the ASCII letters and the ":1". Measures are rounded to one
    // decimal (1.26 becomes 1.3), and NaN and infinity are dropped.
    fixture.journal->note("voice here/ré tap\x01\xF0\x9F\x98\x80:1", {{"ok", 1.26}, {"nan", std::nan("")},
                          {"inf", std::numeric_limits<double>::infinity()}}, tags, true);
    // A 100,004-character name is cut to its first 64 characters, so "tail" is lost. The only
    // measure is NaN, so the whole "v" object is left out. The tag's space is removed from both
    // the key and the value.
    fixture.journal->note(std::string(100'000, 'x') + "tail", {{"only", std::nan("")}}, {{"typed secret", "a b"}}, true);
    fixture.settle();

    auto lines = jsonLines(fixture.file("keyboard-events.jsonl"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["e"], "voiceherertap:1");
    EXPECT_EQ(lines[0]["v"], json({{"ok", 1.3}})) << "measures that are not finite are left out";
    // Seven tags of 70 characters go in, and six come out, each cut to 64 characters.
    ASSERT_EQ(lines[0]["tag"].size(), 6u);
    for (const auto& [key, value] : lines[0]["tag"].items()) EXPECT_EQ(value.get<std::string>().size(), 64u);
    EXPECT_EQ(lines[1]["e"].get<std::string>(), std::string(64, 'x'));
    EXPECT_FALSE(lines[1].contains("v"));
    EXPECT_EQ(lines[1]["tag"], json({{"typedsecret", "ab"}}));
    // Keyboard events carry no "p" field; app events carry "p":"app".
    EXPECT_FALSE(lines[1].contains("p"));
    EXPECT_FALSE(lines[1].contains("s")) << "no session was open";
}

// Each writer writes one event more than it keeps (201 keyboard events, 101 app events), so only
// e0 is pushed out. The file then runs from e1 to e<kept>.
TEST(DiagnosticsJournal, keepsTheNewestEventsOfEachWriter) {
    for (auto [writer, file, kept] : {std::tuple{Writer::keyboard, "keyboard-events.jsonl", 200},
                                      std::tuple{Writer::app, "app-events.jsonl", 100}}) {
        JournalFixture fixture;
        fixture.journal->configure(true, writer);
        for (int i = 0; i <= kept; ++i) fixture.journal->note("e" + std::to_string(i));
        fixture.journal->flush();
        auto lines = jsonLines(fixture.file(file));
        ASSERT_EQ(static_cast<int>(lines.size()), kept);
        EXPECT_EQ(lines.front()["e"], "e1");
        EXPECT_EQ(lines.back()["e"], "e" + std::to_string(kept));
    }
}

// The deferred write is timed from the first change and is not restarted by the second. Note "a"
// at 0 s and note "b" at 2 s therefore both land in one write at 4.0 s, not at 3.9 s.
TEST(DiagnosticsJournal, deferredWritesCoalesceWithinFourSeconds) {
    JournalFixture fixture;
    fixture.journal->configure(true, Writer::app);
    fixture.journal->note("a");
    fixture.advance(2);
    fixture.journal->note("b");
    fixture.advance(1.9);
    EXPECT_FALSE(std::filesystem::exists(fixture.file("app-events.jsonl")));
    fixture.advance(0.1);
    EXPECT_EQ(jsonLines(fixture.file("app-events.jsonl")).size(), 2u) << "one write, four seconds after the first change";
    EXPECT_FALSE(fixture.journal->held().writePending);

    // holdTile records the event hold.tile.drawn with the stop number as a measure and skill, top
    // and drawn as tags. The expected tags keep the empty drawn value, while the other two empty
    // arguments leave no tag.
    fixture.journal->holdTile(3, "auto", "", "Top", "", std::string());
    fixture.journal->flush();
    auto lines = jsonLines(fixture.file("app-events.jsonl"));
    EXPECT_EQ(lines.back()["e"], "hold.tile.drawn");
    EXPECT_EQ(lines.back()["tag"], json({{"skill", "auto"}, {"top", "Top"}, {"drawn", ""}}));
    EXPECT_EQ(lines.back()["v"], json({{"stop", 3}}));
    EXPECT_FALSE(fixture.journal->held().writePending) << "flush cancels the deferred write";
}

// Destroying the journal while a deferred write is pending must cancel the write, its timer and
// the journal's thread. Ten seconds of fake time then produce no file, no timers remain, and the
// count of running task groups is no higher than before.
TEST(DiagnosticsJournal, aJournalGoneWithAWritePendingWritesNothingAfterwards) {
    JournalFixture fixture;
    const auto before = platform::TaskGroup::runningEverywhere();
    fixture.journal->configure(true, Writer::app);
    fixture.journal->note("pending");
    fixture.settle();
    EXPECT_TRUE(fixture.journal->held().writePending);
    fixture.journal.reset();
    fixture.clock->advance(std::chrono::seconds(10));
    EXPECT_FALSE(std::filesystem::exists(fixture.file("app-events.jsonl")));
    EXPECT_EQ(fixture.clock->timers(), 0);
    // EXPECT_LT against before + 1 asserts a count no greater than before.
    EXPECT_LT(platform::TaskGroup::runningEverywhere(), before + 1) << "the journal's thread is gone";
}

// The clock is pinned to 1,800,000,000 s while the session opens and "old" is written. It then
// moves 100 s later, so the stamp that DiagnosticsReport::clear leaves is newer than "old" and
// older than "new".
TEST(DiagnosticsJournal, aClearDropsWhatCameBeforeItAtTheNextWrite) {
    JournalFixture fixture;
    platform::Date::setNowProvider([] { return platform::Date::fromUnix(1'800'000'000); });
    fixture.journal->configure(true, Writer::keyboard);
    fixture.journal->loading(1, 1.0, true);
    fixture.journal->note("old", {}, {}, true);
    fixture.settle();
    platform::Date::setNowProvider([] { return platform::Date::fromUnix(1'800'000'100); });
    DiagnosticsReport::clear(fixture.folder());
    fixture.journal->loaded(12);
    fixture.journal->note("new", {}, {}, true);
    fixture.settle();
    auto events = jsonLines(fixture.file("keyboard-events.jsonl"));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["e"], "new");
    auto sessions = jsonLines(fixture.file("keyboard-sessions.jsonl"));
    ASSERT_EQ(sessions.size(), 1u) << "the open session survives the clear";
    EXPECT_EQ(sessions[0]["loadMs"], 12);
    // The open session still sits at index 0 of the held sessions after the clear.
    EXPECT_EQ(fixture.journal->held().open, std::optional<std::size_t>(0));

    // A stamp that does not parse, or lies ahead, does no harm.
    putFile(fixture.file("cleared"), "garbage\xff");
    fixture.journal->note("after garbage", {}, {}, true);
    fixture.settle();
    // The unparseable stamp is ignored, so "new" and "after garbage" both stay.
    EXPECT_EQ(jsonLines(fixture.file("keyboard-events.jsonl")).size(), 2u);
    // The stamp lies 100,000,000 s ahead, so it predates nothing. The write triggered by "ahead"
    // drops every held event, including "ahead". "next" survives although it is also older than
    // the stamp, because the stamp takes effect only once.
    putFile(fixture.file("cleared"), Diagnostics::stamp(platform::Date::fromUnix(1'900'000'000)));
    fixture.journal->note("ahead", {}, {}, true);
    fixture.journal->note("next", {}, {}, true);
    fixture.settle();
    auto kept = jsonLines(fixture.file("keyboard-events.jsonl"));
    ASSERT_EQ(kept.size(), 1u) << "a stamp is applied once";
    EXPECT_EQ(kept[0]["e"], "next");
    // Restores the real clock so later tests do not see the pinned time.
    platform::Date::setNowProvider({});
}

// Three ended sessions, each with a 130,000-character host, exceed the sessions byte budget. Only
// the newest (n 3) is kept, and the event written alongside it is dropped entirely.
TEST(DiagnosticsJournal, byteBudgetsDropOldEventsFirstAndKeepOneSession) {
    JournalFixture fixture;
    const std::string big(130'000, 'h');
    putFile(fixture.file("keyboard-sessions.jsonl"),
            sessionLine(1, 1, true, big) + sessionLine(2, 1, true, big) + sessionLine(3, 1, true, big));
    fixture.journal->configure(true, Writer::keyboard);
    fixture.journal->note("pushed out", {}, {}, true);
    fixture.settle();
    auto sessions = jsonLines(fixture.file("keyboard-sessions.jsonl"));
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0]["n"], 3);
    EXPECT_TRUE(jsonLines(fixture.file("keyboard-events.jsonl")).empty());

    // A hundred app notes, each with six 64-character tags, exceed appBytesKept. Oldest events are
    // dropped until the file fits, leaving under 1000 bytes of headroom, and e99 is still last.
    JournalFixture app;
    app.journal->configure(true, Writer::app);
    std::map<std::string, std::string> tags;
    for (int i = 0; i < 6; ++i) tags["tag" + std::to_string(i)] = std::string(64, 'v');
    for (int i = 0; i < 100; ++i) app.journal->note("e" + std::to_string(i), {{"n", i}}, tags);
    app.journal->flush();
    const auto size = std::filesystem::file_size(app.file("app-events.jsonl"));
    EXPECT_LE(size, Diagnostics::appBytesKept);
    EXPECT_GT(size, Diagnostics::appBytesKept - 1000);
    EXPECT_EQ(jsonLines(app.file("app-events.jsonl")).back()["e"], "e99");
}

TEST(DiagnosticsJournal, stampsAndProcessFacts) {
    const auto date = platform::Date::fromUnix(1'767'225'600.25);
    const auto stamp = Diagnostics::stamp(date);
    // The stamp keeps sub-second precision: the .25 s survives the round trip through wall to
    // within 0.5 ms.
    EXPECT_NEAR(Diagnostics::wall(stamp), date.unixSeconds(), 0.0005) << stamp;
    // wall returns 0 for any text that does not parse as a stamp.
    EXPECT_EQ(Diagnostics::wall("yesterday"), 0);
    // clean keeps ASCII letters, digits and the characters - _ . : , and drops spaces, slashes,
    // non-ASCII bytes and "!".
    EXPECT_EQ(Diagnostics::clean("a b/c\xC3\xA9-_.:,!"), "abc-_.:,");

    auto memory = Diagnostics::memory();
    ASSERT_TRUE(memory);
    EXPECT_GT(memory->footprint, 1);
    EXPECT_GE(memory->peak, memory->footprint);
    auto use = Diagnostics::use();
    ASSERT_TRUE(use);
    EXPECT_GT(use->cpu, 0);
    auto start = Diagnostics::processStart();
    ASSERT_TRUE(start);
    EXPECT_LE(*start, Diagnostics::now());
    EXPECT_GT(*start, Diagnostics::now() - 3600);
    const auto& system = Diagnostics::system();
    // The system version must have three dot-separated parts, like the "6.1.0" used in
    // sessionLine.
    EXPECT_EQ(std::count(system.begin(), system.end(), '.'), 2) << system;
    EXPECT_FALSE(Diagnostics::build().empty());
}

}  // namespace
}  // namespace velmoran

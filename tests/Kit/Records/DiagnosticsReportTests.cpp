/*
 * Checks DiagnosticsReport, which reads a journal folder into sorted events and shown sessions,
 * counts sessions ended without notice and voice failures, renders a plain-text report, and clears
 * the folder by removing the records and leaving a "cleared" stamp. Records are planted with
 * putFile in a TempHome folder, so the report is tested without a live journal. One case pins the
 * clock so that the report's "made" line can be compared exactly.
 */
#include <string>

#include <gtest/gtest.h>
#include "Platform/Foundation/Json.hpp"

#include "VelmoranKit/Records/Diagnostics.hpp"
#include "VelmoranKit/Records/DiagnosticsReport.hpp"
#include "tests/Kit/Records/JournalFixture.hpp"
#include "tests/support/TempHome.hpp"

namespace velmoran {
namespace {

using nlohmann::json;
using testing::fileText;
using testing::putFile;

// Builds one event record with a fixed t of 1.5 and pid 3. "p" is added only when a writer is
// named, as the journal does for app events.
std::string eventLine(const std::string& name, const std::string& at, const char* writer = nullptr) {
    json line = {{"t", 1.5}, {"at", at}, {"pid", 3}, {"e", name}};
    if (writer) line["p"] = writer;
    return line.dump() + "\n";
}

// With no folder, read yields no events and clear does nothing. With an empty folder, the text is
// still a full header followed by zero counts and empty "sessions" and "events" sections.
TEST(DiagnosticsReports, withoutAFolderOrRecords) {
    EXPECT_TRUE(DiagnosticsReport::read(std::nullopt).events.empty());
    DiagnosticsReport::clear(std::nullopt);

    testing::TempHome home;
    const auto now = platform::Date::fromUnix(1'790'000'000.5);
    platform::Date::setNowProvider([now] { return now; });
    const auto text = DiagnosticsReport::read(Diagnostics::folder()).text("12", "iPhone", "on");
    platform::Date::setNowProvider({});
    const std::string made = "# Velmoran diagnostics\n# made " + Diagnostics::stamp(now) + ", app build 12, iOS " +
                             Diagnostics::system() + ", iPhone, Full Access on\n";
    ASSERT_EQ(text.substr(0, made.size()), made);
    EXPECT_EQ(text.substr(made.size()),
              "# 0 sessions, 0 ended without notice, 0 voice failures\n"
              "# times are system uptime in seconds, memory in MB (phys_footprint); nothing typed, copied or said is in it\n"
              "\n# sessions\n\n# events\n");
}

TEST(DiagnosticsReports, readsSortsCountsAndClears) {
    testing::TempHome home;
    const auto folder = *Diagnostics::folder();
    // The early stamp carries a +01:00 offset and is half an hour before the late Z stamp,
    // although its clock text reads later. The sort therefore has to compare instants, not
    // strings.
    const std::string early = "2026-03-01T10:00:00.000+01:00", late = "2026-03-01T09:30:00.000Z";
    putFile(folder / "keyboard-events.jsonl",
            eventLine("voice.need.mic", late) + eventLine("voice.stop.left", early) + eventLine("voice.stopped", "nope") +
                eventLine("voice.stop.error", early));
    // The app file ends with a broken line, which read skips.
    putFile(folder / "app-events.jsonl", eventLine("voice.need.", early, "app") + "broken\n");
    json session = {{"n", 1}, {"at", early}, {"build", "1"}, {"os", "6.1.0"}, {"pid", 3}, {"cold", true},
                    {"end", "without notice"}, {"host", "a/b"}};
    json noCold = session;
    noCold.erase("cold");
    putFile(folder / "keyboard-sessions.jsonl", session.dump() + "\n" + noCold.dump() + "\n" + session.dump() + "\n");

    const auto report = DiagnosticsReport::read(folder);
    std::vector<std::string> names;
    for (const auto& e : report.events) names.push_back(e.e);
    // "nope" does not parse and sorts first. The two keyboard events at the early stamp keep their
    // file order and come before the app's event at the same stamp. The late event comes last.
    EXPECT_EQ(names, (std::vector<std::string>{"voice.stopped", "voice.stop.left", "voice.stop.error", "voice.need.",
                                               "voice.need.mic"}))
        << "unparsed stamps first; the keyboard's before the app's at one stamp";
    // Three sessions are written, and the one without "cold" is left out, so two are shown.
    EXPECT_EQ(report.sessions.size(), 2u) << "a session without \"cold\" is not shown";
    EXPECT_EQ(report.endedWithoutNotice(), 2);
    EXPECT_EQ(report.voiceFailures(), 3);
    const auto text = report.text("1", "d", "off");
    EXPECT_NE(text.find("# 2 sessions, 2 ended without notice, 3 voice failures\n"), std::string::npos);
    EXPECT_NE(text.find("\"host\":\"a/b\""), std::string::npos) << "slashes are not escaped";
    // Events are rendered as compact JSON with keys in sorted order: at, e, pid, t.
    EXPECT_NE(text.find("\n# events\n{\"at\":\"nope\",\"e\":\"voice.stopped\",\"pid\":3,\"t\":1.5}\n"),
              std::string::npos)
        << "keys sorted";

    // After a clear, read finds no events and no sessions. The "cleared" stamp is a single
    // parseable line later than 1.7e9 s.
    DiagnosticsReport::clear(folder);
    const auto after = DiagnosticsReport::read(folder);
    EXPECT_TRUE(after.events.empty());
    EXPECT_TRUE(after.sessions.empty());
    const auto stamp = fileText(folder / "cleared");
    EXPECT_GT(Diagnostics::wall(stamp), 1.7e9);
    EXPECT_EQ(stamp.find('\n'), std::string::npos);
}

}  // namespace
}  // namespace velmoran

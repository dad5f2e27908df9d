// The keyboard and the app as two real processes writing one journal folder:
// the second and third are this test executable again, running one of the
// *Child cases below.
#include <memory>
#include <set>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>
#include "Platform/Foundation/Json.hpp"

#include "VelmoranKit/Records/Diagnostics.hpp"
#include "VelmoranKit/Records/DiagnosticsReport.hpp"
#include "tests/Kit/Records/JournalFixture.hpp"
#include "tests/support/SelfProcess.hpp"
#include "tests/support/TempHome.hpp"
#include "tests/support/Waiting.hpp"

namespace velmoran {
namespace {

using nlohmann::json;
using testing::childSetting;
using testing::jsonLines;
using testing::SelfProcess;
using Writer = Diagnostics::Writer;

// An environment variable that tells a re-launched copy of this executable which child role to
// play. In a normal run it is unset, so every JournalChild case skips itself.
constexpr const char* roleVariable = "VELMORAN_TEST_JOURNAL_ROLE";

// Counts newline bytes instead of parsing. A half-written last line still counts, so this can poll
// files while the children are writing them.
std::size_t lineCount(const std::filesystem::path& file) {
    const auto text = testing::fileText(file);
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Writes urgently until the parent leaves "go" in the folder, then once more.
void writeUntilTold(Writer writer) {
    // Each child journal takes its own pid, so the keyboard and app processes are told apart in
    // the shared folder.
    Diagnostics journal(static_cast<std::int32_t>(::getpid()));
    journal.configure(true, writer);
    // Opens a session, so that the keyboard child also writes keyboard-sessions.jsonl.
    journal.loading(1, Diagnostics::now(), true);
    const auto go = *Diagnostics::folder() / "go";
    // The 20,000 cap ends the loop even if "go" never appears, so a child cannot spin forever.
    for (int i = 0; !std::filesystem::exists(go) && i < 20000; ++i) {
        journal.note("before." + std::to_string(i), {{"i", i}}, {{"who", "w"}}, true);
        journal.flush();
    }
    journal.note("after", {}, {}, true);
    journal.flush();
}

TEST(JournalChild, writesAsTheKeyboard) {
    if (childSetting(roleVariable) != "keyboard") GTEST_SKIP() << "run by JournalProcesses";
    writeUntilTold(Writer::keyboard);
}

TEST(JournalChild, writesAsTheApp) {
    if (childSetting(roleVariable) != "app") GTEST_SKIP() << "run by JournalProcesses";
    writeUntilTold(Writer::app);
}

// TempHome gives both children and the parent a fresh folder. The parent waits until each writer
// has at least 30 lines, then reads all three files twenty times while the children keep writing,
// so the reads overlap the writes.
TEST(JournalProcesses, twoWritersAndAClearNeverLeaveABrokenFile) {
    testing::TempHome home;
    const auto folder = *Diagnostics::folder();
    SelfProcess keyboard("JournalChild.writesAsTheKeyboard", {{roleVariable, "keyboard"}});
    SelfProcess app("JournalChild.writesAsTheApp", {{roleVariable, "app"}});
    ASSERT_TRUE(testing::eventually([&] {
        return lineCount(folder / "keyboard-events.jsonl") >= 30 && lineCount(folder / "app-events.jsonl") >= 30;
    }, std::chrono::seconds(20)));
    for (int i = 0; i < 20; ++i) {
        jsonLines(folder / "keyboard-events.jsonl");
        jsonLines(folder / "app-events.jsonl");
        jsonLines(folder / "keyboard-sessions.jsonl");
    }
    // The clear runs while both children are still writing. The cut is the cleared stamp minus 1
    // ms, which allows for stamps being kept only to about a millisecond.
    DiagnosticsReport::clear(folder);
    const double cut = Diagnostics::wall(testing::fileText(folder / "cleared")) - 0.001;
    // Creating "go" ends both children's loops. Each then writes its final "after" event, which
    // must be the last line of its file.
    testing::putFile(folder / "go", "");
    ASSERT_EQ(keyboard.wait(), 0);
    ASSERT_EQ(app.wait(), 0);

    for (const char* name : {"keyboard-events.jsonl", "app-events.jsonl"}) {
        SCOPED_TRACE(name);
        auto lines = jsonLines(folder / name);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back()["e"], "after");
        // No event from before the clear may survive, even though writers were mid-flight when it
        // happened.
        for (const auto& line : lines) EXPECT_GE(Diagnostics::wall(line["at"].get<std::string>()), cut) << line;
    }
    // Only the keyboard child's open session remains after the clear.
    EXPECT_EQ(DiagnosticsReport::read(folder).sessions.size(), 1u) << "only the open session outlives the clear";
}

// Writes up to a million urgent, flushed, padded notes, so that the parent's SIGKILL most likely
// lands in the middle of a write.
TEST(JournalChild, writesUntilKilled) {
    if (childSetting(roleVariable) != "killed") GTEST_SKIP() << "run by JournalProcesses";
    Diagnostics journal(static_cast<std::int32_t>(::getpid()));
    journal.configure(true, Writer::keyboard);
    journal.loading(1, Diagnostics::now(), true);
    for (int i = 0; i < 1'000'000; ++i) {
        journal.note("busy", {{"i", i}}, {{"pad", std::string(60, 'p')}}, true);
        journal.flush();
    }
}

// After the child is killed, every file must still parse line by line. A fresh journal in the
// parent, under a different pid, then closes the dead child's session.
TEST(JournalProcesses, aKeyboardKilledMidWriteLeavesWholeFiles) {
    testing::TempHome home;
    const auto folder = *Diagnostics::folder();
    auto child = std::make_unique<SelfProcess>("JournalChild.writesUntilKilled", std::map<std::string, std::string>{
                                                                                     {roleVariable, "killed"}});
    ASSERT_TRUE(testing::eventually([&] { return lineCount(folder / "keyboard-events.jsonl") >= 150; },
                                    std::chrono::seconds(20)));
    child.reset();  // SIGKILL, wherever it was

    // Parsing both files right after the kill checks that no partial line was left behind.
    for (const char* name : {"keyboard-events.jsonl", "keyboard-sessions.jsonl"}) jsonLines(folder / name);
    ASSERT_EQ(jsonLines(folder / "keyboard-sessions.jsonl").size(), 1u);

    Diagnostics next(static_cast<std::int32_t>(::getpid()));
    next.configure(true, Writer::keyboard);
    next.flush();
    auto sessions = jsonLines(folder / "keyboard-sessions.jsonl");
    ASSERT_EQ(sessions.size(), 1u);
    // The session belonged to the killed child's pid, so it is closed "without notice" with no
    // sameProcess flag.
    EXPECT_EQ(sessions[0]["end"], "without notice");
    EXPECT_FALSE(sessions[0].contains("sameProcess"));
    next.note("next", {}, {}, true);
    next.flush();
    // Apart from the two keyboard files, only dot-named .lock files may remain. No leftover file
    // from the interrupted write may linger in the folder.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const auto name = entry.path().filename().string();
        const bool lock = name.starts_with(".") && name.ends_with(".lock");
        EXPECT_TRUE(lock || name == "keyboard-events.jsonl" || name == "keyboard-sessions.jsonl") << name;
    }
}

}  // namespace
}  // namespace velmoran

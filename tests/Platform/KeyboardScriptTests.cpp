// keyboard-preview --script over its real binary: a user's steps on the
// whole phone keyboard, what came of them, a drawn screen, and scripts it
// refuses with the line that is wrong; and the container's fixtures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "Platform/Foundation/Json.hpp"

#include "tests/support/TempHome.hpp"

namespace velmoran {
namespace {

namespace fs = std::filesystem;

// The tool is looked up beside the helper binary whose path the build passes in as
// VELMORAN_HELPER_PATH, so both must be built into the same directory.
const fs::path tool = fs::path(VELMORAN_HELPER_PATH).parent_path() / "keyboard-preview";

// Reads a whole file as raw bytes; a file the tool never wrote reads as an empty string, which the
// check that refused scripts print nothing relies on.
std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

class KeyboardScript : public ::testing::Test {
protected:
    // Writes each line plus a newline into script.jsonl in this test's home, replacing any earlier
    // script, then runs the tool on it with any extra options appended. The refusal test looks for
    // that file name in the error.
    ToolRun play(const std::vector<std::string>& lines, const std::string& options = "") {
        const fs::path file = home.path() / "script.jsonl";
        {
            std::ofstream out(file);
            for (const auto& line : lines) out << line << "\n";
        }
        return run("--script " + file.string() + " " + options);
    }
    // Redirects stdout and stderr into files in the home and reads them back after the tool exits.
    // The status is -1 when the process did not exit normally, so it never matches the expected 0
    // or 2.
    ToolRun run(const std::string& args) {
        const fs::path out = home.path() / "stdout", err = home.path() / "stderr";
        const std::string command = tool.string() + " " + args + " >" + out.string() + " 2>" + err.string();
        const int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
    }
    testing::TempHome home;
};

// Types "See you", scripts the engine's reply, holds space for a second to open the rail, taps
// run-insert, then switches theme before the picture is drawn to --out.
TEST_F(KeyboardScript, TypesRunsFromTheRailInsertsAndUndoes) {
    const fs::path png = home.path() / "keyboard.png";
    const ToolRun r = play(
        {
            R"({"op":"field","before":"","capitals":"none"})",
            R"({"op":"type","text":"See you"})",
            R"({"op":"engine","reply":"See you at 7!","steps":["Reading"]})",
            R"({"op":"wait","seconds":1})",
            R"({"op":"hold","key":"space","seconds":1})",
            R"({"op":"wait","seconds":0.5})",
            R"({"op":"tap","id":"run-insert"})",
            R"({"op":"theme","id":"teal"})",
        },
        "--out " + png.string());
    ASSERT_EQ(r.status, 0) << r.err;
    // Stdout is one JSON object describing the field and keyboard after the last step.
    const auto said = nlohmann::json::parse(r.out);
    // The insert replaces the typed text with the whole reply, so before holds all of it and after
    // is empty.
    EXPECT_EQ(said["field"], "See you at 7!");
    EXPECT_EQ(said["before"], "See you at 7!");
    EXPECT_EQ(said["after"], "");
    EXPECT_EQ(said["phase"], "idle");
    EXPECT_EQ(said["events"], nlohmann::json::array({"railOpened", "result", "inserted"}));
    EXPECT_TRUE(said["opened"].empty());
    EXPECT_TRUE(said["announcements"].is_array());
    // Only the first eight bytes are compared with the PNG signature, which proves a PNG file was
    // written, not what it shows.
    EXPECT_EQ(slurp(png).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));

    // A second script, in the same home, shows that bar-undo after an insert brings back exactly
    // the typed "hi".
    const ToolRun undone = play({
        R"({"op":"field","before":"","capitals":"none"})",
        R"({"op":"type","text":"hi"})",
        R"({"op":"engine","reply":"Hello!"})",
        R"({"op":"hold","key":"space","seconds":1})",
        R"({"op":"tap","id":"run-insert"})",
        R"({"op":"tap","id":"bar-undo"})",
    });
    ASSERT_EQ(undone.status, 0) << undone.err;
    EXPECT_EQ(nlohmann::json::parse(undone.out)["field"], "hi");
}

TEST_F(KeyboardScript, RefusesABadLineNamingIt) {
    struct Case {
        const char* name;
        std::string line;
        const char* says;
    };
    const std::vector<Case> cases{
        {"not JSON", "{op", "not a JSON line"},
        {"unknown op", R"({"op":"dance"})", "unknown op"},
        {"hidden id", R"({"op":"tap","id":"run-close"})", "run-close"},
        {"wait of a day", R"({"op":"wait","seconds":86400})", "seconds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun r = play({R"({"op":"field","before":"hi"})", c.line});
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("script.jsonl:2:"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
    // A script file that does not exist is refused with the same status 2.
    EXPECT_EQ(run("--script " + (home.path() / "missing.jsonl").string()).status, 2);
}

TEST_F(KeyboardScript, TheContainerFixturesDraw) {
    struct Case {
        const char* name;
        std::vector<const char*> holds;
    };
    // The expected parts keep their JSON quotes, so each matches a whole string value in the tree
    // and not a longer id that starts the same way.
    for (const Case& c : {Case{"keyboard-en", {"\"keyboard-keys\"", "\"bar-clipboard\"", "\"keyboard-globe-row\""}},
                          Case{"keyboard-result", {"\"run-result\"", "\"run-insert\"", "\"run-close\""}}}) {
        SCOPED_TRACE(c.name);
        const fs::path png = home.path() / "out.png";
        // A fixture is named instead of a script; --tree prints the view tree to stdout, where the
        // ids are looked for.
        const ToolRun r = run(std::string(c.name) + " --out " + png.string() + " --tree --height 330");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(slurp(png).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
        for (const char* part : c.holds) EXPECT_NE(r.out.find(part), std::string::npos) << part;
    }
}

}  // namespace
}  // namespace velmoran

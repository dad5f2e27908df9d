// A user's roads through the phone keyboard's runs, end to end: the real
// keyboard-preview binary plays a script from tests/Platform/scripts over the
// product's engine, the phone's tool box and a scripted world, with the
// outside services it reaches served on 127.0.0.1 by the test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/TempHome.hpp"

namespace velmoran {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path tool = fs::path(VELMORAN_HELPER_PATH).parent_path() / "keyboard-preview";
const fs::path scripts = fs::path(VELMORAN_SOURCE_DIR) / "tests" / "Platform" / "scripts";

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Played {
    int status = -1;
    json said;
    std::string err;
};

class KeyboardRoads : public ::testing::Test {
protected:
    // Plays the script, with each "@NAME@" replaced, then the further lines.
    Played play(const std::string& name, const std::map<std::string, std::string>& fill = {},
                const std::vector<std::string>& more = {}) {
        std::string script = slurp(scripts / name);
        EXPECT_FALSE(script.empty()) << name;
        for (const auto& [key, value] : fill) {
            const std::string mark = "@" + key + "@";
            for (auto at = script.find(mark); at != std::string::npos; at = script.find(mark, at + value.size()))
                script.replace(at, mark.size(), value);
        }
        for (const auto& line : more) script += line + "\n";
        const fs::path file = home.path() / "script.jsonl";
        std::ofstream(file) << script;
        const fs::path out = home.path() / "stdout", err = home.path() / "stderr";
        const std::string command =
            tool.string() + " --script " + file.string() + " >" + out.string() + " 2>" + err.string();
        const int raw = std::system(command.c_str());
        Played played;
        played.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        played.err = slurp(err);
        if (played.status == 0) played.said = json::parse(slurp(out));
        return played;
    }

    testing::TempHome home;
};

TEST_F(KeyboardRoads, TomorrowsCalendarFromTheRail) {
    const Played r = play("calendar-tomorrow.jsonl");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.said["phase"], "result");
    EXPECT_EQ(r.said["result"], "Tomorrow (Dec 16)\n10:00–11:00 Design review\n12:30–13:30 Lunch with Mina");
    // Read from the phone's calendar: the model was asked nothing.
    EXPECT_EQ(r.said["asked"], json::array());
}

TEST_F(KeyboardRoads, AReminderIsProposedConfirmedOnceAndUndone) {
    const Played proposed = play("remind-form.jsonl");
    ASSERT_EQ(proposed.status, 0) << proposed.err;
    EXPECT_EQ(proposed.said["phase"], "proposed");
    EXPECT_EQ(proposed.said["proposal"]["title"], "Send the form");
    // As the locale writes it (a narrow space before "PM").
    const std::string time = proposed.said["proposal"]["time"];
    EXPECT_TRUE(time.starts_with("Tue, Dec 15 3:00") && time.find("PM") != std::string::npos) << time;
    EXPECT_EQ(proposed.said["store"]["reminders"], json::array());

    // Pressed twice, it is done once.
    const json one = json::array({{{"title", "Send the form"}, {"due", "2026-12-15T15:00:00"}}});
    const Played done = play("remind-form.jsonl", {}, {R"({"op":"confirm"})", R"({"op":"confirm"})"});
    ASSERT_EQ(done.status, 0) << done.err;
    EXPECT_EQ(done.said["phase"], "done");
    EXPECT_EQ(done.said["store"]["reminders"], one);

    // Taken back, the bar says so; the earlier host's reminder stays.
    const Played undone = play("remind-form.jsonl", {}, {R"({"op":"confirm"})", R"({"op":"undo"})"});
    ASSERT_EQ(undone.status, 0) << undone.err;
    EXPECT_EQ(undone.said["notice"], "Taken out of your reminders");
    EXPECT_EQ(undone.said["store"]["reminders"], one);
}

TEST_F(KeyboardRoads, ARefusedReminderEndsInTheAccessPanel) {
    // Refused before the run: the run asks for access, it does not propose.
    const Played refused = play("remind-denied.jsonl");
    ASSERT_EQ(refused.status, 0) << refused.err;
    EXPECT_EQ(refused.said["phase"], "needsAccess");
    EXPECT_TRUE(refused.said["panel"].get<std::string>().starts_with("Reminders access is off"));
    EXPECT_EQ(refused.said["store"]["reminders"], json::array());
}

TEST_F(KeyboardRoads, LookUpsAnsweredOnTheDevice) {
    struct Case {
        std::string ask, result;
    };
    for (const Case& c : std::vector<Case>{
             {"5 miles in km", "5 mi ≈ 8.05 km"},
             {"what time is it in Tokyo", "9 AM, Tuesday (Dec 15) in Tokyo"},
         }) {
        const Played r = play("lookups.jsonl", {{"ASK", c.ask}});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.said["result"], c.result) << c.ask;
    }
}

}  // namespace
}  // namespace velmoran

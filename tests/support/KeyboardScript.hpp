// The fixture of a user's roads through the phone keyboard's runs: the real
// keyboard-preview binary plays a script from tests/Platform/scripts in a
// fresh home, and the printed object is read back. Included only by test
// files compiled with VELMORAN_SOURCE_DIR and VELMORAN_HELPER_PATH.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "Platform/Foundation/Json.hpp"
#include "tests/support/TempHome.hpp"

namespace velmoran::testing {

namespace roads {
namespace fs = std::filesystem;
using nlohmann::json;

inline const fs::path tool = fs::path(VELMORAN_HELPER_PATH).parent_path() / "keyboard-preview";
inline const fs::path scripts = fs::path(VELMORAN_SOURCE_DIR) / "tests" / "Platform" / "scripts";

inline std::string slurp(const fs::path& path) {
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

    TempHome home;
};

}  // namespace roads

using roads::Played;
using KeyboardRoads = roads::KeyboardRoads;

}  // namespace velmoran::testing

// keyboard-preview over its real binary.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

#include "Platform/Foundation/Json.hpp"

#include "tests/support/TempHome.hpp"

namespace velmoran {
namespace {

namespace fs = std::filesystem;

const fs::path tool = fs::path(VELMORAN_HELPER_PATH).parent_path() / "keyboard-preview";

struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class PreviewTool : public ::testing::Test {
protected:
    ToolRun run(const std::string& args) {
        const fs::path out = home.path() / "stdout", err = home.path() / "stderr";
        const std::string command = tool.string() + " " + args + " >" + out.string() + " 2>" + err.string();
        const int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
    }
    // The width and height in a PNG's header.
    static std::pair<std::uint32_t, std::uint32_t> pngSize(const std::string& bytes) {
        auto word = [&](std::size_t at) {
            return (std::uint32_t(std::uint8_t(bytes[at])) << 24) | (std::uint32_t(std::uint8_t(bytes[at + 1])) << 16) |
                   (std::uint32_t(std::uint8_t(bytes[at + 2])) << 8) | std::uint32_t(std::uint8_t(bytes[at + 3]));
        };
        return {word(16), word(20)};
    }
    testing::TempHome home;
};

TEST_F(PreviewTool, ListsItsFixtures) {
    const ToolRun r = run("--list");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("stand-in-sample\n"), std::string::npos);
}

TEST_F(PreviewTool, DrawsAPictureOfTheAskedSize) {
    struct Case {
        std::string options;
        std::uint32_t width, height;
    };
    for (const Case& c : {Case{"", 804, 600}, Case{"--width 200 --height 100 --scale 3 --dark", 600, 300}}) {
        const fs::path png = home.path() / "sample.png";
        const ToolRun r = run("stand-in-sample --out " + png.string() + " " + c.options);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string bytes = slurp(png);
        ASSERT_GT(bytes.size(), 24u);
        EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
        EXPECT_EQ(pngSize(bytes), std::make_pair(c.width, c.height)) << c.options;
    }
}

TEST_F(PreviewTool, PrintsTheLaidOutTree) {
    const ToolRun r = run("stand-in-sample --tree");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto tree = nlohmann::json::parse(r.out);
    nlohmann::json button;
    std::vector<nlohmann::json> pending{tree};
    while (!pending.empty()) {
        auto node = pending.back();
        pending.pop_back();
        if (node.value("id", "") == "sample-button") button = node;
        for (const auto& child : node.value("children", nlohmann::json::array())) pending.push_back(child);
    }
    ASSERT_TRUE(button.is_object());
    EXPECT_EQ(button["label"], "Tap me");
    ASSERT_EQ(button["frame"].size(), 4u);
    EXPECT_GT(button["frame"][2].get<double>(), 0);
    EXPECT_FALSE(button.contains("hidden")) << "empty members are left out";
}

TEST_F(PreviewTool, RefusesWhatItCannotDo) {
    EXPECT_EQ(run("no-such-fixture --tree").status, 2);
    EXPECT_EQ(run("stand-in-sample --tree --width 0").status, 2);
    EXPECT_EQ(run("stand-in-sample --tree --scale nan").status, 2);
    EXPECT_EQ(run("stand-in-sample").status, 2);
    const fs::path blocked = home.path() / "missing-dir" / "x.png";
    const ToolRun r = run("stand-in-sample --out " + blocked.string());
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(r.err.empty());
    EXPECT_FALSE(fs::exists(blocked));
    EXPECT_FALSE(fs::exists(home.path() / "missing-dir"));
}

}  // namespace
}  // namespace velmoran

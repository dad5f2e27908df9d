// The theme and light fixtures draw through keyboard-preview's real binary.
#include <gtest/gtest.h>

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

int countNodes(const nlohmann::json& node) {
    int n = 1;
    for (const auto& child : node.value("children", nlohmann::json::array())) n += countNodes(child);
    return n;
}

TEST(LookFixtures, DrawThroughThePreviewTool) {
    testing::TempHome home;
    const fs::path tool = fs::path(VELMORAN_HELPER_PATH).parent_path() / "keyboard-preview";
    for (const char* name : {"palettes", "light-holding-3"}) {
        for (const char* look : {"", " --dark"}) {
            const fs::path png = home.path() / "out.png";
            const fs::path tree = home.path() / "tree.json";
            const std::string command = tool.string() + " " + name + look + " --out " + png.string() + " --tree >" +
                                        tree.string() + " 2>/dev/null";
            const int raw = std::system(command.c_str());
            ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << name << look;
            std::ifstream in(png, std::ios::binary);
            std::string magic(8, '\0');
            in.read(magic.data(), 8);
            EXPECT_EQ(magic, std::string("\x89PNG\r\n\x1a\n", 8)) << name;
            std::ifstream treeIn(tree);
            std::stringstream text;
            text << treeIn.rdbuf();
            // The palettes' 10 rows of 20 swatches; the light's band drawn by
            // the preview's own renderer over the glass.
            const std::string drawn = text.str();
            if (std::string(name) == "palettes") {
                EXPECT_GT(countNodes(nlohmann::json::parse(drawn)), 200);
            } else {
                EXPECT_NE(drawn.find("\"Capsule\""), std::string::npos);
            }
        }
    }
}

}  // namespace
}  // namespace velmoran

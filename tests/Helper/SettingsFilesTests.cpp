// The helper over the settings files it reads at start and writes on
// "config", when those files are hostile: the real binary must still answer.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include "Platform/Foundation/Json.hpp"

#include "tests/support/HelperProcess.hpp"
#include "tests/support/TempHome.hpp"

namespace velmoran::helper {
namespace {

using nlohmann::json;
using testing::HelperProcess;

std::string nested(std::size_t depth) {
    return R"({"AppleFnUsageType": 2, "deep": )" + std::string(depth, '[') + std::string(depth, ']') + "}";
}

void overwrite(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

std::string contentsOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(SettingsFiles, DeeplyNestedSuitesAreUnreadableAndTheHelperStillAnswers) {
    testing::TempHome home;
    const auto defaults = home.path() / "defaults";
    const std::string keyboard = nested(20000);
    const std::string own = nested(100000);
    overwrite(defaults / "com.apple.HIToolbox.json", keyboard);
    overwrite(defaults / "app.velmoran.mac.helper.json", own);

    HelperProcess helper({{"VELMORAN_HOME", home.path().string()}, {"VELMORAN_SIMULATION", ""}});
    auto ready = helper.readMessage();
    ASSERT_TRUE(ready);
    EXPECT_EQ((*ready)["type"], "ready");
    EXPECT_EQ((*ready)["fnUsage"], -1);  // the file is unreadable, so the key is absent

    helper.send({{"type", "config"}, {"cloud", {{"model", "standard"}, {"agreedAt", 1.7e12}}}});
    ready = helper.readMessage();
    ASSERT_TRUE(ready);
    EXPECT_EQ((*ready)["type"], "ready");
    helper.send({{"type", "quit"}});
    EXPECT_EQ(helper.waitExit(), std::optional(0));

    // The helper's suite was set aside whole and started afresh with the config.
    std::optional<std::string> aside;
    for (const auto& entry : std::filesystem::directory_iterator(defaults)) {
        const std::string name = entry.path().filename();
        if (name.starts_with("app.velmoran.mac.helper-unread-")) aside = contentsOf(entry.path());
    }
    ASSERT_TRUE(aside);
    EXPECT_EQ(*aside, own);
    const json suite = json::parse(contentsOf(defaults / "app.velmoran.mac.helper.json"));
    EXPECT_EQ(suite["modelChoice"], "standard");
    EXPECT_FALSE(suite.contains("deep"));
    // A suite the helper only reads is left as it was.
    EXPECT_EQ(contentsOf(defaults / "com.apple.HIToolbox.json"), keyboard);
}

}  // namespace
}  // namespace velmoran::helper

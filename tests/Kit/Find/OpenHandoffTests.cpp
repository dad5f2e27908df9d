// The open-in-app hand-off file in a real temporary home: keep, take and
// tidy, the time window, and a second process taking what the first kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Platform/Foundation/Json.hpp"

#include "Platform/Foundation/AppGroup.hpp"
#include "VelmoranKit/Find/OpenHandoff.hpp"
#include "tests/support/SelfProcess.hpp"
#include "tests/support/TempHome.hpp"

namespace velmoran {
namespace {

using platform::Date;

// The environment variable that tells a child run of this binary which role to play.
constexpr const char* roleVariable = "VELMORAN_TEST_ROLE";
// A fixed time in seconds since 2001, the form the file stores under "at".
const Date now{800000000};

// make returns an optional, and it is dereferenced, so the default GitHub link must be one it
// accepts.
OpenRequest request(std::string id = "9A1C5A3E-3B7B-4C4E-9E57-2D6B0A1F0C11",
                    std::string url = "https://github.com/a/b/issues/1") {
    return *OpenRequest::make("github", "Fix login", url, std::move(id));
}

void write(const std::filesystem::path& file, const std::string& bytes) {
    // Replaces the whole file with the given bytes, exactly as written.
    std::ofstream(file, std::ios::binary) << bytes;
}

TEST(OpenHandoff, keepThenTakeOnceWithinTheWindow) {
    testing::TempHome home;
    const auto handoff = OpenHandoff::shared();
    ASSERT_TRUE(handoff);
    // The hand-off lives as open.json in the app group container, readable and writable only by
    // the owner.
    EXPECT_EQ(handoff->file(), *platform::AppGroup::container() / "open.json");
    EXPECT_EQ(OpenHandoff::page(request()), "open/9A1C5A3E-3B7B-4C4E-9E57-2D6B0A1F0C11");

    const OpenRequest kept = request();
    ASSERT_TRUE(handoff->keep(kept, now));
    EXPECT_EQ(std::filesystem::status(handoff->file()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const auto json = nlohmann::json::parse(std::ifstream(handoff->file()));
    EXPECT_EQ(json["at"], now.secondsSince2001);
    EXPECT_EQ(json["request"], nlohmann::json(kept));

    // Five seconds later is within the window; the take removes the file, so a second take finds
    // nothing.
    EXPECT_EQ(handoff->take(kept.id, now.adding(5)), kept);
    EXPECT_FALSE(std::filesystem::exists(handoff->file()));
    EXPECT_EQ(handoff->take(kept.id, now.adding(5)), std::nullopt);

    // Another id discards the hand-off.
    ASSERT_TRUE(handoff->keep(kept, now));
    // A take with another id returns nothing and still removes the file.
    EXPECT_EQ(handoff->take("00000000-0000-4000-8000-000000000000", now), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(handoff->file()));

    // Keeping twice leaves the second; a refused link leaves the earlier one.
    const OpenRequest second = request("00000000-0000-4000-8000-000000000001", "https://github.com/a/b/issues/2");
    ASSERT_TRUE(handoff->keep(kept, now));
    ASSERT_TRUE(handoff->keep(second, now));
    OpenRequest refused = second;
    refused.id = "00000000-0000-4000-8000-000000000002";
    refused.url = "https://gitlab.com/a/b";
    EXPECT_FALSE(handoff->keep(refused, now));
    // The second keep replaced the first, so this take finds another id and removes the file,
    // which is why the second is kept again.
    EXPECT_EQ(handoff->take(kept.id, now), std::nullopt);
    ASSERT_TRUE(handoff->keep(second, now));
    EXPECT_EQ(handoff->take(second.id, now), second);

    // A folder that cannot be written keeps nothing.
    EXPECT_FALSE(OpenHandoff(home.path() / "missing").keep(kept, now));
}

// Age is the take time less the keep time: from -30 to just under 120 seconds is fresh, -31 and
// 120 are not, and each take removes the file either way.
TEST(OpenHandoff, theWindowIsFromThirtySecondsAheadToTwoMinutesOld) {
    testing::TempHome home;
    const auto handoff = OpenHandoff::shared();
    ASSERT_TRUE(handoff);
    const std::vector<std::pair<double, bool>> ages{{-31, false}, {-30, true}, {0, true}, {119, true}, {119.9, true},
                                                    {120, false}, {3600, false}};
    for (const auto& [age, fresh] : ages) {
        ASSERT_TRUE(handoff->keep(request(), now));
        EXPECT_EQ(handoff->take(request().id, now.adding(age)).has_value(), fresh) << age;
        EXPECT_FALSE(std::filesystem::exists(handoff->file())) << age;
    }
}

TEST(OpenHandoff, takeAndTidyNeverActOnWhatTheyCannotRead) {
    testing::TempHome home;
    const auto handoff = OpenHandoff::shared();
    ASSERT_TRUE(handoff);
    const auto file = handoff->file();
    // The same JSON keep would write, built by hand so each case can alter one part.
    const nlohmann::json good{{"at", now.secondsSince2001}, {"request", request()}};

    // Tidy removes only what is stale or unreadable; take always removes the file and returns a
    // request only when it is fresh and allowed.
    handoff->tidy(now);  // no file: nothing happens
    EXPECT_FALSE(std::filesystem::exists(file));

    struct Case {
        std::string name;
        std::string bytes;
        bool tidyKeeps;
    };
    nlohmann::json noAt = good;
    noAt.erase("at");
    nlohmann::json textAt = good;
    textAt["at"] = "now";
    nlohmann::json noLonger = good;
    noLonger["request"]["url"] = "https://gitlab.com/a/b";
    nlohmann::json stale = good;
    // Exactly 120 seconds old, the first age outside the window.
    stale["at"] = now.secondsSince2001 - 120;
    std::string big = good.dump();
    // A padding field inserted before the closing brace pushes the file past one megabyte, and it
    // is then treated as unreadable.
    big.insert(big.size() - 1, ",\"pad\":\"" + std::string(1 << 20, 'x') + "\"");
    const std::vector<Case> cases{
        {"fresh", good.dump(), true},
        {"notJson", "{\"at\":", false},
        {"noAt", noAt.dump(), false},
        {"textAt", textAt.dump(), false},
        {"list", "[1,2]", false},
        {"stale", stale.dump(), false},
        {"oneMegabyte", big, false},
        // Still fresh, so tidy leaves it; take refuses it.
        {"noLongerAllowed", noLonger.dump(), true},
    };
    for (const auto& c : cases) {
        write(file, c.bytes);
        handoff->tidy(now);
        EXPECT_EQ(std::filesystem::exists(file), c.tidyKeeps) << c.name;
        write(file, c.bytes);
        EXPECT_EQ(handoff->take(request().id, now).has_value(), c.name == "fresh") << c.name;
        EXPECT_FALSE(std::filesystem::exists(file)) << c.name;
    }

    // A folder in the file's place is neither read nor removed.
    std::filesystem::create_directory(file);
    std::filesystem::create_directory(file / "inside");
    EXPECT_EQ(handoff->take(request().id, now), std::nullopt);
    handoff->tidy(now);
    EXPECT_TRUE(std::filesystem::is_directory(file / "inside"));
    EXPECT_FALSE(handoff->keep(request(), now));
}

TEST(OpenHandoffChild, takesTheKeptRequest) {
    // Skipped in normal runs; only the child started with the take role runs it, on the real
    // clock.
    if (testing::childSetting(roleVariable) != "take") GTEST_SKIP() << "run by OpenHandoff.anotherProcessTakes";
    const auto handoff = OpenHandoff::shared();
    ASSERT_TRUE(handoff);
    const auto taken = handoff->take(request().id, Date::now());
    ASSERT_TRUE(taken);
    EXPECT_EQ(*taken, request());
}

TEST(OpenHandoff, anotherProcessTakesWhatThisOneKept) {
    testing::TempHome home;
    const auto handoff = OpenHandoff::shared();
    ASSERT_TRUE(handoff);
    // Kept on the real clock so the child's take, made moments later, falls within the window.
    ASSERT_TRUE(handoff->keep(request(), Date::now()));
    // Runs this binary again with only the child test and the role variable; exit code 0 means the
    // child's take passed, and the missing file shows the take removed it.
    testing::SelfProcess child("OpenHandoffChild.takesTheKeptRequest", {{roleVariable, "take"}});
    ASSERT_EQ(child.wait(), 0);
    EXPECT_FALSE(std::filesystem::exists(handoff->file()));
}

}  // namespace
}  // namespace velmoran

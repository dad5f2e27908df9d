/*
 * Tests how the home directory is chosen from the environment and how the app-group container is
 * made inside it: a private folder that is reused on later calls, refused when it cannot be made
 * or its name leaves the home, and created with any missing parents. Each test starts from a
 * temporary home and restores every variable it changes.
 */
#include "Platform/Foundation/AppGroup.hpp"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/TempHome.hpp"

namespace velmoran::platform {
namespace {

// Sets or clears an environment variable for one test and puts it back.
class ScopedEnv {
public:
    // Saves the old value before changing it so the destructor can put it back; a null value
    // unsets the variable.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) previous_ = old;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (previous_) ::setenv(name_, previous_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    // Keeps the caller's pointer, not a copy, so the name must outlive the guard; the literals
    // used here do.
    const char* name_;
    // Empty when the variable was unset at construction, which makes the destructor unset it
    // again.
    std::optional<std::string> previous_;
};

TEST(AppGroupTest, HomeFollowsTheEnvironmentInOrder) {
    testing::TempHome temp;
    EXPECT_EQ(homeDirectory(), temp.path());
    {
        ScopedEnv home("VELMORAN_HOME", nullptr);
        ScopedEnv xdg("XDG_DATA_HOME", "/srv/data");
        EXPECT_EQ(homeDirectory(), std::filesystem::path("/srv/data/velmoran"));
        // Guards unwind in reverse, so this one restores "/srv/data" before xdg restores the
        // original. A relative XDG_DATA_HOME is passed over, which leaves HOME to decide.
        ScopedEnv relative("XDG_DATA_HOME", "relative/data");
        ScopedEnv user("HOME", "/home/someone");
        EXPECT_EQ(homeDirectory(), std::filesystem::path("/home/someone/.local/share/velmoran"));
    }
}

TEST(AppGroupTest, ContainerIsAPrivateFolderInTheHome) {
    testing::TempHome temp;
    auto container = AppGroup::container();
    ASSERT_TRUE(container);
    EXPECT_EQ(*container, temp.path() / "group.app.velmoran");
    struct stat info {};
    ASSERT_EQ(::stat(container->c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(AppGroup::container(), container);  // asked again, same place
}

TEST(AppGroupTest, ContainerIsAbsentWhenItCannotBeMade) {
    testing::TempHome temp;
    std::ofstream(temp.path() / "group.app.velmoran") << "a file in the way";
    EXPECT_FALSE(AppGroup::container());
    EXPECT_FALSE(AppGroup::container("../escape"));
    EXPECT_FALSE(AppGroup::container(""));
}

TEST(AppGroupTest, MissingHomeIsCreatedWithItsParents) {
    testing::TempHome temp;
    ScopedEnv home("VELMORAN_HOME", (temp.path() / "deep" / "er").c_str());
    auto container = AppGroup::container();
    ASSERT_TRUE(container);
    EXPECT_TRUE(std::filesystem::is_directory(temp.path() / "deep" / "er" / "group.app.velmoran"));
}

}  // namespace
}  // namespace velmoran::platform

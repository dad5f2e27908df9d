// Grants shared by the processes of the app group, and the one-shot flag.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Platform/Foundation/AppGroup.hpp"
#include "Platform/Foundation/Defaults.hpp"
#include "VelmoranKit/Apps/Grants.hpp"
#include "tests/support/TempHome.hpp"

namespace velmoran {
namespace {

// Reads the grant list straight from the app group's defaults suite, without going through Grants,
// so tests see exactly what was written; when stringArray yields no value the result is an empty
// vector.
std::vector<std::string> stored() {
    return platform::Defaults::suite(AppGroup::id)->stringArray(Grants::key).value_or(std::vector<std::string>{});
}

// The predicate keeps nothing, so reconcile removes every grant, stored and remembered alike.
void forgetAll() {
    Grants::reconcile([](const std::string&) { return false; });
}

// The TempHome member is constructed before SetUp and destroyed after TearDown, so both forgetAll
// calls act on the temporary home.
class GrantsTest : public ::testing::Test {
protected:
    void SetUp() override { forgetAll(); }
    void TearDown() override { forgetAll(); }
    testing::TempHome home;
};

// The second "reminders" is not stored again, and "calendar" comes first even though it was noted
// later, because the list is kept sorted.
TEST_F(GrantsTest, noteKeepsASortedListWithoutDuplicates) {
    Grants::note("reminders");
    Grants::note("calendar");
    Grants::note("reminders");
    EXPECT_EQ(stored(), (std::vector<std::string>{"calendar", "reminders"}));
    EXPECT_TRUE(Grants::contains("reminders"));
    EXPECT_FALSE(Grants::contains("contacts"));
}

// Nothing is noted before the first check, so contains answers from the stored list alone; once
// the value is the number 7, note starts over from an empty list instead of keeping "contacts".
TEST_F(GrantsTest, theStoredListCountsWithoutMemory) {
    platform::Defaults::suite(AppGroup::id)->set(Grants::key, platform::DefaultsValue::strings({"contacts"}));
    EXPECT_TRUE(Grants::contains("contacts"));
    // A stored value that is not a list of texts reads as no grants.
    platform::Defaults::suite(AppGroup::id)->set(Grants::key, 7);
    EXPECT_FALSE(Grants::contains("contacts"));
    Grants::note("calendar");
    EXPECT_EQ(stored(), (std::vector<std::string>{"calendar"}));
}

TEST_F(GrantsTest, forgetDeniedAndReconcileKeepStoredOrder) {
    platform::Defaults::suite(AppGroup::id)
        ->set(Grants::key, platform::DefaultsValue::strings({"reminders", "calendar", "contacts"}));
    // note writes back the whole list sorted, so the next set puts back an unsorted list to show
    // that the removals below keep the order they find.
    Grants::note("music");  // written back sorted
    platform::Defaults::suite(AppGroup::id)
        ->set(Grants::key, platform::DefaultsValue::strings({"reminders", "calendar", "music", "contacts"}));
    Grants::forgetDenied([](const std::string& app) { return app == "calendar"; });
    EXPECT_EQ(stored(), (std::vector<std::string>{"reminders", "music", "contacts"}));
    EXPECT_FALSE(Grants::contains("calendar"));
    Grants::reconcile([](const std::string& app) { return app != "reminders"; });
    EXPECT_EQ(stored(), (std::vector<std::string>{"music", "contacts"}));
    EXPECT_TRUE(Grants::contains("music"));
    Grants::reconcile([](const std::string&) { return false; });
    EXPECT_TRUE(stored().empty());
    EXPECT_FALSE(Grants::contains("music"));
}

TEST_F(GrantsTest, withoutAHomeOnlyMemoryChanges) {
    const char* saved = std::getenv("VELMORAN_HOME");
    const std::string previous = saved ? saved : "";
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const std::string previousXdg = xdg ? xdg : "";
    const char* user = std::getenv("HOME");
    const std::string previousUser = user ? user : "";
    ::unsetenv("VELMORAN_HOME");
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("HOME");
    Grants::note("calendar");
    EXPECT_TRUE(Grants::contains("calendar"));
    ::setenv("VELMORAN_HOME", previous.c_str(), 1);
    if (!previousXdg.empty()) ::setenv("XDG_DATA_HOME", previousXdg.c_str(), 1);
    if (!previousUser.empty()) ::setenv("HOME", previousUser.c_str(), 1);
    EXPECT_TRUE(stored().empty());
}

// --- two processes -----------------------------------------------------------

constexpr const char* childVariable = "VELMORAN_GRANTS_CHILD";
// Each child notes 30 names, so the parent expects 2 × 30 = 60 entries.
constexpr int notesPerProcess = 30;

// Run only as the child of the test below: notes "<tag>-<n>" one by one.
TEST(GrantsProcessChild, NotesApps) {
    const char* tag = std::getenv(childVariable);
    // In an ordinary test run the variable is unset and this test is skipped.
    if (!tag) GTEST_SKIP() << "runs only as a child process";
    for (int i = 0; i < notesPerProcess; ++i) Grants::note(std::string(tag) + "-" + std::to_string(i));
}

TEST(GrantsProcesses, twoProcessesNotingAtOnceKeepBoth) {
    testing::TempHome home;
    std::vector<pid_t> children;
    for (const char* tag : {"left", "right"}) {
        // Each child execs the same binary, filtered to the child test, with its own tag in the
        // environment, so both processes note into the same store at the same time.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::setenv(childVariable, tag, 1);
            const char* argv[] = {"/proc/self/exe", "--gtest_filter=GrantsProcessChild.NotesApps", nullptr};
            ::execv("/proc/self/exe", const_cast<char* const*>(argv));
            ::_exit(127);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    const auto apps = stored();
    // All 60 names present and the list still sorted means no process overwrote the other's notes.
    EXPECT_EQ(apps.size(), 2u * notesPerProcess);
    EXPECT_TRUE(std::is_sorted(apps.begin(), apps.end()));
    for (int i = 0; i < notesPerProcess; ++i) {
        EXPECT_TRUE(Grants::contains("left-" + std::to_string(i)));
        EXPECT_TRUE(Grants::contains("right-" + std::to_string(i)));
    }
}

// --- one-shot flag -------------------------------------------------------------

TEST(UsedFlag, exactlyOneOfManyThreadsIsFirst) {
    // Twenty rounds of 8 threads that spin until go is set, so the first() calls land close
    // together; exactly one must win, and a later call must report false.
    for (int round = 0; round < 20; ++round) {
        Used used;
        std::atomic<int> firsts{0};
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int i = 0; i < 8; ++i) {
            threads.emplace_back([&] {
                while (!go) std::this_thread::yield();
                if (used.first()) ++firsts;
            });
        }
        go = true;
        for (auto& thread : threads) thread.join();
        EXPECT_EQ(firsts, 1);
        EXPECT_FALSE(used.first());
    }
}

}  // namespace
}  // namespace velmoran

// A value read and written back under the suite's lock, from threads and processes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Platform/Foundation/Defaults.hpp"
#include "tests/support/TempHome.hpp"

namespace velmoran::platform {
namespace {

constexpr const char* suiteName = "app.velmoran.update-tests";
constexpr int addsPerWorker = 25;

// Adds one to the counter; an absent key counts as 0.
bool increment() {
    return Defaults::suite(suiteName)->update("count", [](std::optional<DefaultsValue> value) {
        const std::int64_t now = value && value->integer() ? *value->integer() : 0;
        return std::optional<DefaultsValue>(DefaultsValue(static_cast<long long>(now + 1)));
    });
}

TEST(DefaultsUpdate, seesTheStoredValueAndCanRemoveIt) {
    testing::TempHome home;
    auto suite = Defaults::suite(suiteName);
    ASSERT_TRUE(increment());
    ASSERT_TRUE(increment());
    EXPECT_EQ(suite->integer("count"), 2);
    ASSERT_TRUE(suite->update("count", [](std::optional<DefaultsValue> value) {
        EXPECT_TRUE(value);
        return std::optional<DefaultsValue>();
    }));
    EXPECT_FALSE(suite->object("count"));
}

TEST(DefaultsUpdate, aThrowingOrUnstorableChangeWritesNothing) {
    testing::TempHome home;
    auto suite = Defaults::suite(suiteName);
    ASSERT_TRUE(suite->set("count", 5));
    EXPECT_THROW(suite->update("count",
                               [](std::optional<DefaultsValue>) -> std::optional<DefaultsValue> {
                                   throw std::runtime_error("no");
                               }),
                 std::runtime_error);
    EXPECT_FALSE(suite->update("count", [](std::optional<DefaultsValue>) {
        return std::optional<DefaultsValue>(DefaultsValue(std::string("\xff\xfe")));
    }));
    EXPECT_EQ(suite->integer("count"), 5);
}

TEST(DefaultsUpdate, threadsLoseNoIncrement) {
    testing::TempHome home;
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([] {
            for (int i = 0; i < addsPerWorker; ++i) increment();
        });
    for (auto& worker : workers) worker.join();
    EXPECT_EQ(Defaults::suite(suiteName)->integer("count"), 4 * addsPerWorker);
}

constexpr const char* childVariable = "VELMORAN_DEFAULTS_UPDATE_CHILD";

TEST(DefaultsUpdateChild, Increments) {
    if (!std::getenv(childVariable)) GTEST_SKIP() << "runs only as a child process";
    for (int i = 0; i < addsPerWorker; ++i) ASSERT_TRUE(increment());
}

TEST(DefaultsUpdate, processesLoseNoIncrement) {
    testing::TempHome home;
    std::vector<pid_t> children;
    for (int c = 0; c < 2; ++c) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::setenv(childVariable, "1", 1);
            const char* argv[] = {"/proc/self/exe", "--gtest_filter=DefaultsUpdateChild.Increments", nullptr};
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
    EXPECT_EQ(Defaults::suite(suiteName)->integer("count"), 2 * addsPerWorker);
}

}  // namespace
}  // namespace velmoran::platform

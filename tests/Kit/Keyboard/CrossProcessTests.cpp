// Name-only signals between processes sharing the app group.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include <filesystem>
#include <thread>

#include "Platform/Foundation/NotifyCenter.hpp"
#include "Platform/Runtime/MainQueue.hpp"
#include "VelmoranKit/Keyboard/CrossProcess.hpp"
#include "tests/support/Failures.hpp"
#include "tests/support/SelfProcess.hpp"
#include "tests/support/TempHome.hpp"

namespace velmoran {
namespace {

// Environment variable that tells a second run of the test binary which child role to play;
// AnotherProcessPosts sets it to "post".
constexpr const char* roleVariable = "VELMORAN_CROSS_PROCESS_ROLE";
constexpr const char* name = "app.velmoran.voice.report";

// Serves the shared main queue until the predicate holds and hands back runUntil's result, which
// every caller wraps in ASSERT_TRUE.
bool serveUntil(const std::function<bool()>& pred) { return platform::MainQueue::shared().runUntil(pred); }

TEST(CrossProcess, ListenersHearEachPostOnceOnTheMainQueue) {
    testing::TempHome home;
    // `released` counts calls to the listener destroyed before any post and to the one on another
    // name, so it must stay at zero.
    int first = 0, second = 0, released = 0;
    // Starts true and is ANDed on every call of `a`, so a single delivery off the main queue
    // leaves it false.
    bool onMain = true;
    CrossProcessListener a(name, [&] {
        ++first;
        onMain = onMain && platform::MainQueue::shared().isCurrent();
    });
    CrossProcessListener b(name, [&] { ++second; });
    // Created and destroyed at once: its callback must never run and its socket must be gone from
    // the directory.
    auto gone = std::make_unique<CrossProcessListener>(name, [&] { ++released; });
    gone.reset();
    CrossProcessListener other("app.velmoran.voice.status", [&] { ++released; });

    // The worker thread is joined before serving, so the post comes from another thread but must
    // still be delivered on the main queue.
    std::thread([] { CrossProcess::post(name); }).join();  // from another thread
    ASSERT_TRUE(serveUntil([&] { return first == 1 && second == 1; }));
    CrossProcess::post(name);
    ASSERT_TRUE(serveUntil([&] { return first == 2 && second == 2; }));
    // Runs whatever is still queued, so a second delivery of either post would show up in the
    // counts below.
    platform::MainQueue::shared().drain();
    EXPECT_EQ(first, 2);
    EXPECT_EQ(released, 0);
    EXPECT_TRUE(onMain);

    // Sockets are private, and the released listener's is gone.
    const auto dir = platform::NotifyCenter::directory(name);
    ASSERT_TRUE(dir);
    int sockets = 0;
    for (const auto& entry : std::filesystem::directory_iterator(*dir)) {
        struct stat info {};
        ASSERT_EQ(::stat(entry.path().c_str(), &info), 0);
        // Masking with 0777 drops the file-type bits of st_mode, leaving only read and write for
        // the owner.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        ++sockets;
    }
    // Only `a` and `b` remain here; `other` listens on a different name and therefore in a
    // different directory.
    EXPECT_EQ(sockets, 2);
}

TEST(CrossProcess, NamesStayInsideAndStaleSocketsGo) {
    testing::TempHome home;
    // The folder holding every name's directory, taken as the parent of one name's directory.
    const auto names = platform::NotifyCenter::directory("x")->parent_path();
    // Path-like and empty names must still map to a direct child of that folder, never above it.
    for (const char* odd : {"../..", "a/b", "..", ""}) {
        const auto dir = platform::NotifyCenter::directory(odd);
        ASSERT_TRUE(dir);
        EXPECT_EQ(dir->parent_path(), names) << odd;
    }
    int heard = 0;
    // A name with ".." still works end to end, because listener and poster map it to the same
    // directory.
    CrossProcessListener odd("../../escape", [&] { ++heard; });
    CrossProcess::post("../../escape");
    ASSERT_TRUE(serveUntil([&] { return heard == 1; }));

    // A socket left by a process that died is dropped at the next post.
    const auto dir = *platform::NotifyCenter::directory(name);
    {
        auto dead = std::make_unique<platform::NotifyCenter::Observer>(name, [] {});
        ASSERT_TRUE(dead->listening());
    }
    std::filesystem::create_directories(dir);
    // A socket file that is bound and then closed, so it stays on disk with nothing receiving on
    // it.
    const auto stale = dir / "99999999-0";
    {
        int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
        sockaddr_un at{};
        at.sun_family = AF_UNIX;
        // Copying at most size - 1 bytes keeps the final NUL that the zero-initialised sockaddr_un
        // already holds.
        std::strncpy(at.sun_path, stale.c_str(), sizeof at.sun_path - 1);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
        ::close(fd);
    }
    CrossProcess::post(name);
    EXPECT_FALSE(std::filesystem::exists(stale));

    // A container whose names folder cannot be made: no listening, no crash.
    std::filesystem::remove_all(names);
    std::filesystem::create_directories(names.parent_path());
    { std::ofstream(names) << "a file in the folder's place"; }
    // Collects reported failures so that exactly one, from the blocked Observer, can be counted.
    testing::CapturedFailures failures;
    platform::NotifyCenter::Observer blocked(name, [] {});
    EXPECT_FALSE(blocked.listening());
    EXPECT_EQ(failures.all().size(), 1u);
    CrossProcess::post(name);
}

TEST(CrossProcessChild, posts) {
    // Skipped in ordinary runs; only the child started with the role variable set to "post" posts.
    if (testing::childSetting(roleVariable) != "post") GTEST_SKIP() << "run by CrossProcess.anotherProcessPosts";
    CrossProcess::post(name);
}

TEST(CrossProcess, AnotherProcessPosts) {
    testing::TempHome home;
    int heard = 0;
    CrossProcessListener listener(name, [&] { ++heard; });
    // A second process runs the CrossProcessChild.posts test with the role variable set, so the
    // post crosses a process boundary.
    testing::SelfProcess child("CrossProcessChild.posts", {{roleVariable, "post"}});
    ASSERT_EQ(child.wait(), 0);
    // The child has exited before serving starts, so the post is already sent; the listener hears
    // it only once the main queue is served.
    ASSERT_TRUE(serveUntil([&] { return heard == 1; }));
}

}  // namespace
}  // namespace velmoran

/*
 * Tests whole-file writes that leave no temporary behind and keep a 0600 mode, reads that tell a
 * missing file from one that cannot be read, and setting a file aside without overwriting another.
 * It also tests the per-file lock that coordinates readers and writers. The lock is reentrant
 * within one call stack but refuses a read-to-write upgrade, and it makes writers on different
 * threads take turns. It is released by a process that dies, and the next writer then clears that
 * process's leftover temporary.
 */
#include "Platform/Foundation/AtomicFile.hpp"

#include <algorithm>
#include <fstream>
#include <thread>
#include <vector>
#include <gtest/gtest.h>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Platform/Foundation/FileCoordination.hpp"
#include "tests/support/TempHome.hpp"

namespace velmoran::platform {
namespace {

std::string contentsOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> namesIn(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(AtomicFileTest, WritesWholeFilesWithPrivateMode) {
    testing::TempHome home;
    const auto file = home.path() / "notes.json";
    AtomicFile::write(file, "first");
    // Seven bytes with a NUL in the middle: the write takes the string's full length, and the new
    // contents replace the old ones whole.
    AtomicFile::write(file, std::string("sec\0ond", 7));
    EXPECT_EQ(contentsOf(file), std::string("sec\0ond", 7));
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // A sorted listing with exactly one name proves that the temporary used for the swap did not
    // survive.
    EXPECT_EQ(namesIn(home.path()), std::vector<std::string>{"notes.json"});  // no temporary left
}

TEST(AtomicFileTest, FailedWriteLeavesTheOldFileAndReportsIt) {
    testing::TempHome home;
    // A directory in the file's place: the rename must fail.
    const auto blocked = home.path() / "blocked";
    std::filesystem::create_directory(blocked);
    std::ofstream(blocked / "inside") << "kept";
    // The directory and its contents survive the failed swap, and the thrown FileError is what
    // tells the caller.
    EXPECT_THROW(AtomicFile::write(blocked, "new"), FileError);
    EXPECT_EQ(contentsOf(blocked / "inside"), "kept");
    // A directory that does not exist: nothing can be created.
    EXPECT_THROW(AtomicFile::write(home.path() / "missing" / "file", "x"), FileError);
    // Neither failed write left a temporary or a new directory beside "blocked".
    EXPECT_EQ(namesIn(home.path()), std::vector<std::string>{"blocked"});
}

TEST(AtomicFileTest, ReadTellsMissingFromUnavailable) {
    testing::TempHome home;
    EXPECT_EQ(AtomicFile::read(home.path() / "none").status, AtomicFile::ReadResult::Status::missing);
    auto dir = AtomicFile::read(home.path());
    EXPECT_EQ(dir.status, AtomicFile::ReadResult::Status::unavailable);
    // An unavailable result keeps the errno of the failure, here EISDIR from reading a directory.
    EXPECT_EQ(dir.code, EISDIR);
    AtomicFile::write(home.path() / "f", "bytes");
    auto ok = AtomicFile::read(home.path() / "f");
    EXPECT_EQ(ok.status, AtomicFile::ReadResult::Status::ok);
    EXPECT_EQ(ok.bytes, "bytes");
}

TEST(AtomicFileTest, SettingAsideNeverReplacesATakenName) {
    testing::TempHome home;
    const auto file = home.path() / "a.json";
    const auto taken = home.path() / "b.json";
    AtomicFile::write(file, "original");
    AtomicFile::write(taken, "someone else");
    // Both calls refuse because the target already exists, and neither file changes.
    EXPECT_FALSE(AtomicFile::moveAside(file, taken));
    EXPECT_FALSE(AtomicFile::copyAside(file, taken));
    EXPECT_EQ(contentsOf(taken), "someone else");
    EXPECT_EQ(contentsOf(file), "original");

    const auto copy = home.path() / "copy.json";
    EXPECT_TRUE(AtomicFile::copyAside(file, copy));
    EXPECT_EQ(contentsOf(copy), "original");
    EXPECT_EQ(contentsOf(file), "original");

    const auto aside = AtomicFile::asideName(file);
    EXPECT_EQ(aside.parent_path(), home.path());
    // The aside name stays in the same directory and keeps the stem followed by "-unread-" and the
    // extension, so "a.json" becomes a-unread-<suffix>.json.
    EXPECT_TRUE(aside.filename().string().starts_with("a-unread-"));
    EXPECT_EQ(aside.extension(), ".json");
    EXPECT_TRUE(AtomicFile::moveAside(file, aside));
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(contentsOf(aside), "original");
}

TEST(FileCoordinationTest, NestedAccessesRunWithoutDeadlock) {
    testing::TempHome home;
    const auto file = home.path() / "shared.json";
    int ran = 0;
    // Reading and writing again on the same thread inside a write run at once instead of waiting
    // on the lock this call already holds, so all three bodies count.
    EXPECT_TRUE(FileCoordination::coordinate(file, FileCoordination::Access::writing, [&] {
        ++ran;
        EXPECT_TRUE(FileCoordination::coordinate(file, FileCoordination::Access::reading, [&] { ++ran; }));
        EXPECT_TRUE(FileCoordination::coordinate(file, FileCoordination::Access::writing, [&] { ++ran; }));
    }));
    EXPECT_EQ(ran, 3);
    std::string error;
    EXPECT_TRUE(FileCoordination::coordinate(file, FileCoordination::Access::reading, [&] {
        // Upgrading would wait for itself; it is refused instead.
        EXPECT_FALSE(FileCoordination::coordinate(
            file, FileCoordination::Access::writing, [&] { ++ran; }, &error));
    }));
    EXPECT_EQ(ran, 3);
    // The refused upgrade fills the optional error text.
    EXPECT_FALSE(error.empty());
    // The lock is a separate file beside the data file, and it is left in place after use.
    EXPECT_TRUE(std::filesystem::exists(FileCoordination::lockFile(file)));
}

TEST(FileCoordinationTest, WritersOfOneFileTakeTurnsAcrossThreads) {
    testing::TempHome home;
    const auto file = home.path() / "counter";
    AtomicFile::write(file, "0");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 25; ++i) {
                FileCoordination::coordinate(file, FileCoordination::Access::writing, [&] {
                    // The read, the increment and the write all happen inside one writing access.
                    // Four threads of 25 rounds each reach 100 only if no two rounds overlap and
                    // lose an update.
                    const int n = std::stoi(AtomicFile::read(file).bytes);
                    AtomicFile::write(file, std::to_string(n + 1));
                });
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(contentsOf(file), "100");
}

// A writer killed between creating its temporary file and renaming it leaves
// the temporary behind; the next write of the file, holding the lock the dead
// writer no longer holds, clears it and nothing else.
TEST(FileCoordinationTest, AWriteClearsTheTemporaryFilesOfAWriterThatDied) {
    testing::TempHome home;
    const auto file = home.path() / "notes.json";
    AtomicFile::write(file, "old");
    const auto leftover = home.path() / ".notes.json.tmp-0123456789ab";
    // The child takes the write lock and creates a temporary named like a writer's: a dot, the
    // file name, ".tmp-" and a twelve-character suffix. It then kills itself before any rename.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        FileCoordination::coordinate(file, FileCoordination::Access::writing, [&] {
            const int fd = ::open(leftover.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            // The negation and cast discard write's result without a warning; the half-written
            // bytes only need to exist.
            if (fd >= 0) (void)!::write(fd, "half", 4);
            ::raise(SIGKILL);
        });
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // SIGKILL ends the child, so it never reaches _exit(1); a normal exit would fail here.
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_TRUE(std::filesystem::exists(leftover));
    // Near-miss names: another file's temporary, a suffix of another form, and a name without the
    // leading dot. The expected listing shows that all three survive.
    for (const char* other : {".other.json.tmp-0123456789ab", ".notes.json.tmp-mine", "notes.json.tmp-0123456789ab"}) {
        std::ofstream(home.path() / other) << "x";
    }

    // Reading leaves everything where it is.
    FileCoordination::coordinate(file, FileCoordination::Access::reading, [] {});
    EXPECT_TRUE(std::filesystem::exists(leftover));

    // Succeeds because the dead child's lock went with its process. This write, under the lock,
    // clears only the dead writer's temporary.
    ASSERT_TRUE(FileCoordination::coordinate(file, FileCoordination::Access::writing,
                                             [&] { AtomicFile::write(file, "new"); }));
    EXPECT_EQ(contentsOf(file), "new");
    // The listing also shows the lock file ".notes.json.lock", named after the data file.
    EXPECT_EQ(namesIn(home.path()),
              (std::vector<std::string>{".notes.json.lock", ".notes.json.tmp-mine", ".other.json.tmp-0123456789ab",
                                        "notes.json", "notes.json.tmp-0123456789ab"}));
}

TEST(FileCoordinationTest, ReadingWhereNoDirectoryExistsJustLooks) {
    testing::TempHome home;
    bool ran = false;
    // When the directory is missing, a read runs its body without creating that directory or a
    // lock file in it.
    EXPECT_TRUE(FileCoordination::coordinate(home.path() / "no" / "file", FileCoordination::Access::reading,
                                             [&] { ran = true; }));
    EXPECT_TRUE(ran);
    EXPECT_FALSE(std::filesystem::exists(home.path() / "no"));
}

}  // namespace
}  // namespace velmoran::platform

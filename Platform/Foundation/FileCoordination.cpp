/*
 * Serialises access to a shared file in two steps: first within the process, through a per-file
 * shared_mutex kept in a registry, and then across processes, through flock on a sidecar lock
 * file. coordinate() normalises the path into one key, which both the registry and a thread-local
 * map of held accesses use. A thread already in that map runs nested accesses directly. Registry
 * entries count their users and are erased when the last one leaves.
 */
#include "Platform/Foundation/FileCoordination.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <sys/file.h>
#include <unistd.h>

#include "Platform/Foundation/AppGroup.hpp"
#include "Platform/Foundation/AtomicFile.hpp"

namespace velmoran::platform {

namespace {

// One lock of the process per coordinated file, kept while anyone uses it.
struct ProcessLock {
    std::shared_mutex mutex;
    // Counts the coordinate() calls now using this entry; registryMutex guards it, not the entry's
    // own mutex.
    int users = 0;
};

std::mutex registryMutex;
std::map<std::string, std::shared_ptr<ProcessLock>>& registry() {
    static std::map<std::string, std::shared_ptr<ProcessLock>> locks;
    return locks;
}

// The accesses this thread holds now, by file, so nested accesses do not
// wait for themselves.
thread_local std::map<std::string, FileCoordination::Access> held;

std::shared_ptr<ProcessLock> acquireEntry(const std::string& key) {
    std::lock_guard guard(registryMutex);
    // operator[] makes an empty slot for a new key, and that slot is filled here, so two threads
    // asking for one file get the same entry.
    auto& slot = registry()[key];
    if (!slot) slot = std::make_shared<ProcessLock>();
    ++slot->users;
    return slot;
}

void releaseEntry(const std::string& key, const std::shared_ptr<ProcessLock>& entry) {
    std::lock_guard guard(registryMutex);
    // At zero no other call holds the entry, so the next acquire for that key makes a fresh one.
    if (--entry->users == 0) registry().erase(key);
}

std::string describe(const char* what, int code) {
    return std::string(what) + ": " + std::strerror(code);
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

std::filesystem::path FileCoordination::lockFile(const std::filesystem::path& file) {
    return file.parent_path() / ("." + file.filename().string() + ".lock");
}

bool FileCoordination::coordinate(const std::filesystem::path& file, Access access,
                                  const std::function<void()>& accessor, std::string* error) {
    std::error_code ignored;
    // The key is the absolute, lexically normalised path, so "a/../b" and "b" share one lock, but
    // links are not resolved; when absolute() fails the path is used as given.
    std::filesystem::path absolute = std::filesystem::absolute(file, ignored).lexically_normal();
    if (absolute.empty()) absolute = file;
    const std::string key = absolute.string();

    if (auto it = held.find(key); it != held.end()) {
        // Writing inside a reading access is refused, because the shared lock this thread holds
        // could never be upgraded; any other nesting runs at once.
        if (it->second == Access::reading && access == Access::writing) {
            if (error) *error = "cannot write inside a reading access of the same file";
            return false;
        }
        accessor();
        return true;
    }

    const std::filesystem::path directory = absolute.parent_path();
    const std::filesystem::path lockPath = lockFile(absolute);
    // Only a writer creates the directory; a reader that finds none takes the ENOENT path below.
    if (access == Access::writing && !makePrivateDirectory(directory)) {
        if (error) *error = "cannot create " + directory.string();
        return false;
    }

    std::shared_ptr<ProcessLock> entry = acquireEntry(key);
    // Locals unwind in reverse order, even when accessor throws: first the flock and held entry,
    // then the descriptor, then the process lock, and the registry entry last.
    struct Release {
        const std::string& key;
        const std::shared_ptr<ProcessLock>& entry;
        ~Release() { releaseEntry(key, entry); }
    } release{key, entry};

    std::unique_lock<std::shared_mutex> exclusive;
    std::shared_lock<std::shared_mutex> shared;
    // Threads of this process queue on the shared_mutex before they reach flock, so flock only
    // decides between processes.
    if (access == Access::writing) exclusive = std::unique_lock(entry->mutex);
    else shared = std::shared_lock(entry->mutex);

    FileDescriptor fd(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (fd.get() < 0) {
        const int code = errno;
        // Reading where the directory does not exist yet: there is no file to
        // read and nobody to coordinate with, so the reader just looks.
        if (access == Access::reading && code == ENOENT) {
            held[key] = access;
            struct Unhold {
                const std::string& key;
                ~Unhold() { held.erase(key); }
            } unhold{key};
            accessor();
            return true;
        }
        if (error) *error = describe("cannot open the lock file", code);
        return false;
    }
    const int operation = access == Access::writing ? LOCK_EX : LOCK_SH;
    // flock is retried when a signal interrupts it, and any other failure is reported with errno.
    while (::flock(fd.get(), operation) != 0) {
        if (errno == EINTR) continue;
        if (error) *error = describe("cannot lock", errno);
        return false;
    }

    // Holding the file exclusively, no write of it is under way anywhere: any
    // temporary file of a write is what a writer that died left behind.
    if (access == Access::writing) AtomicFile::removeLeftovers(absolute);

    // The access is marked as held before accessor runs, so nested accesses of this file skip both
    // locks.
    held[key] = access;
    struct Unlock {
        const std::string& key;
        int fd;
        ~Unlock() {
            held.erase(key);
            ::flock(fd, LOCK_UN);
        }
    } unlock{key, fd.get()};
    accessor();
    return true;
}

}  // namespace velmoran::platform

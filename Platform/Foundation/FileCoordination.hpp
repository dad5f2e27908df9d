#pragma once
// Coordinated access to a file shared between processes (the keyboard and its
// app on a phone; the helper and the desktop app here). A writing access holds
// an exclusive flock on a sidecar lock file, a reading access a shared one.
// Within one process the same accesses go through a lock of the process first,
// so threads serialise without fighting over flock, and a thread that already
// holds an access to a file runs a nested access of the same or weaker kind
// directly instead of deadlocking on itself. A writing access first removes
// the temporary files that writes of the file which never finished left.
#include <filesystem>
#include <functional>
#include <string>

namespace velmoran::platform {

class FileCoordination {
public:
    enum class Access { reading, writing };

    // Runs `accessor` synchronously on the calling thread while holding the
    // access. Returns false, without running it, when the access cannot be had
    // (the lock file cannot be made or locked, or a thread that holds a reading
    // access asks to write, which could only deadlock); `error` then says why.
    static bool coordinate(const std::filesystem::path& file, Access access,
                           const std::function<void()>& accessor, std::string* error = nullptr);

    // The sidecar lock file of `file`: ".<name>.lock" in the same directory.
    static std::filesystem::path lockFile(const std::filesystem::path& file);
};

}  // namespace velmoran::platform

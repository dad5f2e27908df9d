/*
 * A write replaces a file through a hidden temporary beside it. writeTemporary creates, fills,
 * fsyncs and closes the temporary; write then renames it over the target and fsyncs the directory.
 * removeLeftovers finds those temporaries only by their exact name shape, so the two must agree on
 * prefix and suffix length. Every raw descriptor is owned by FileDescriptor, which closes it on
 * each return path. moveAside and copyAside both refuse to replace an existing name.
 */
#include "Platform/Foundation/AtomicFile.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include "Platform/Foundation/Random.hpp"
#include <sys/stat.h>
#include <unistd.h>

namespace velmoran::platform::AtomicFile {

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // Closes now and reports whether closing succeeded (a late write error
    // can surface only here).
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        // The descriptor is cleared before closing, so the destructor cannot close it a second
        // time even when close fails.
        return fd < 0 || ::close(fd) == 0;
    }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path, int code) {
    throw FileError(what + " " + path.string() + ": " + std::strerror(code), code);
}


bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

void syncDirectory(const std::filesystem::path& dir) {
    // An empty parent means the file was named relative to the working directory, so "." is
    // synced. A failure to open or sync is ignored.
    FileDescriptor fd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0) ::fsync(fd.get());
}

constexpr std::string_view temporaryMark = ".tmp-";
constexpr std::size_t temporaryHexDigits = 12;

std::string temporaryPrefix(const std::filesystem::path& file) {
    // For "/d/state.json" the prefix is ".state.json.tmp-", a hidden name in the same directory.
    return "." + file.filename().string() + std::string(temporaryMark);
}

bool isTemporaryOf(std::string_view name, std::string_view prefix) {
    // A name matches only with exactly 12 lowercase hex digits after the prefix, so a file that
    // merely starts with the prefix is left alone.
    if (name.size() != prefix.size() + temporaryHexDigits || !name.starts_with(prefix)) return false;
    for (const char c : name.substr(prefix.size())) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// Writes `bytes` to a fresh temporary file beside `file` and returns its path.
std::filesystem::path writeTemporary(const std::filesystem::path& file, std::string_view bytes, mode_t mode) {
    const std::filesystem::path dir = file.parent_path();
    std::filesystem::path temp;
    FileDescriptor fd;
    for (int attempt = 0; attempt < 8 && fd.get() < 0; ++attempt) {
        // removeLeftovers accepts only a 12-digit lowercase hex suffix, so the random part made
        // here must come out in that shape.
        temp = dir / (temporaryPrefix(file) + platform::randomHex(temporaryHexDigits / 2));
        // O_EXCL makes a taken name fail with EEXIST, which moves on to the next of 8 attempts;
        // any other error throws at once.
        fd.reset(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
        if (fd.get() < 0 && errno != EEXIST) fail("cannot create a temporary file for", file, errno);
    }
    if (fd.get() < 0) fail("cannot create a temporary file for", file, EEXIST);
    int code = 0;
    // open's mode is narrowed by the umask, so fchmod sets the requested mode exactly.
    if (::fchmod(fd.get(), mode) != 0) code = errno;
    else if (!writeAll(fd.get(), bytes)) code = errno;
    else if (::fsync(fd.get()) != 0) code = errno;
    else if (!fd.close()) code = errno;
    if (code != 0) {
        fd.reset();
        ::unlink(temp.c_str());
        fail("cannot write", file, code);
    }
    return temp;
}

}  // namespace

void write(const std::filesystem::path& file, std::string_view bytes, mode_t mode) {
    const std::filesystem::path temp = writeTemporary(file, bytes, mode);
    // The temporary sits in the target's directory, so rename stays on one file system and swaps
    // the name in one step.
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        const int code = errno;
        ::unlink(temp.c_str());
        fail("cannot replace", file, code);
    }
    // Only once the directory is synced is the new name sure to survive a crash.
    syncDirectory(file.parent_path());
}

std::size_t removeLeftovers(const std::filesystem::path& file) {
    const std::string prefix = temporaryPrefix(file);
    std::size_t removed = 0;
    std::error_code error;
    const std::filesystem::path dir = file.parent_path().empty() ? "." : file.parent_path();
    // Errors go into `error` instead of throwing: an unreadable directory gives 0, and an error
    // partway through stops the scan with the count so far.
    for (std::filesystem::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
        const std::filesystem::path& entry = it->path();
        if (isTemporaryOf(entry.filename().string(), prefix) && ::unlink(entry.c_str()) == 0) ++removed;
    }
    return removed;
}

bool append(const std::filesystem::path& file, std::string_view bytes, mode_t mode) {
    FileDescriptor fd(::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, mode));
    return fd.get() >= 0 && writeAll(fd.get(), bytes);
}

bool appendLine(const std::filesystem::path& file, std::string_view line, mode_t mode) {
    // The file is opened for reading too, since pread must fetch the current last byte.
    FileDescriptor fd(::open(file.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, mode));
    if (fd.get() < 0) return false;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return false;
    // An empty file counts as ending in a line feed. For a file holding "a\nb", the last byte is
    // 'b', so "\n" goes before the line.
    char last = '\n';
    if (info.st_size > 0) {
        ssize_t n;
        do {
            n = ::pread(fd.get(), &last, 1, info.st_size - 1);
        } while (n < 0 && errno == EINTR);
        if (n != 1) return false;
    }
    if (last == '\n') return writeAll(fd.get(), line);
    // A torn last line (a crash or a full disk cut it short) is closed first,
    // in the same write, so the new line never joins it.
    std::string closed;
    closed.reserve(line.size() + 1);
    closed += '\n';
    closed += line;
    return writeAll(fd.get(), closed);
}

ReadResult read(const std::filesystem::path& file) {
    ReadResult result;
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        result.code = errno;
        // Only ENOENT is `missing`; any other open error is `unavailable`, with its errno kept.
        result.status = result.code == ENOENT ? ReadResult::Status::missing : ReadResult::Status::unavailable;
        return result;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            result.code = errno;
            result.status = ReadResult::Status::unavailable;
            // A failed read drops the bytes gathered so far, so a caller never gets part of a file
            // marked ok.
            result.bytes.clear();
            return result;
        }
        if (n == 0) break;
        result.bytes.append(buffer, static_cast<std::size_t>(n));
    }
    result.status = ReadResult::Status::ok;
    return result;
}

bool moveAside(const std::filesystem::path& file, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        syncDirectory(to.parent_path());
        return true;
    }
    // EINVAL or ENOSYS means the flag is unsupported here; any other error, EEXIST among them, is
    // a failure.
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without RENAME_NOREPLACE: a hard link refuses a taken
    // name too. Directories cannot be linked, so they stay where they are.
    if (::link(file.c_str(), to.c_str()) != 0) return false;
    if (::unlink(file.c_str()) != 0) {
        ::unlink(to.c_str());
        return false;
    }
    syncDirectory(to.parent_path());
    return true;
}

bool copyAside(const std::filesystem::path& file, const std::filesystem::path& to) {
    const ReadResult original = read(file);
    if (original.status != ReadResult::Status::ok) return false;
    std::filesystem::path temp;
    try {
        temp = writeTemporary(to, original.bytes, 0600);
    } catch (const FileError&) {
        return false;
    }
    // link() never replaces an existing name, so a taken name is a failure.
    const bool linked = ::link(temp.c_str(), to.c_str()) == 0;
    ::unlink(temp.c_str());
    if (linked) syncDirectory(to.parent_path());
    return linked;
}

std::filesystem::path asideName(const std::filesystem::path& file) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%S", &utc);
    // For "data/log.txt" this gives "data/log-unread-<stamp>-<hex>.txt", with the stamp written as
    // YYYYMMDDTHHMMSS in UTC; stem and extension split at the last dot.
    return file.parent_path() /
           (file.stem().string() + "-unread-" + stamp + "-" + platform::randomHex(2) + file.extension().string());
}

}  // namespace velmoran::platform::AtomicFile

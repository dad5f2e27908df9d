#pragma once
// Small files written whole: the new bytes go to a temporary file in the same
// directory, are flushed to disk and renamed over the old file, so a reader
// (or a crash) sees either the old file or the new one, never a mixture. A
// failed write leaves the old file as it was.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace velmoran::platform {

// A failed file operation; `code` is the errno value behind it.
class FileError : public std::runtime_error {
public:
    FileError(const std::string& message, int code) : std::runtime_error(message), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

namespace AtomicFile {

// Replaces `file` with `bytes` (mode 0600 by default). Throws FileError; the
// old file is then untouched and no temporary file is left behind.
void write(const std::filesystem::path& file, std::string_view bytes, mode_t mode = 0600);

// Removes the temporary files of writes of `file` that never finished (their
// writer died between creating one and renaming it over `file`). Only for a
// caller holding the file's writing coordination, when no other write of it
// can be under way. Gives how many were removed.
std::size_t removeLeftovers(const std::filesystem::path& file);

// Adds `bytes` at the end of `file`, creating it (with `mode`) when missing;
// a symbolic link is never followed. False when the file cannot be opened or
// written. Readers that share the file coordinate with the appender.
bool append(const std::filesystem::path& file, std::string_view bytes, mode_t mode = 0600);
// The same for one line (`line` ends in a line feed) that must start a line
// of its own: when the file ends without a line feed, one goes first.
// Appenders that share the file coordinate, so the last byte stays the last.
bool appendLine(const std::filesystem::path& file, std::string_view line, mode_t mode = 0600);

// The outcome of reading a whole file.
struct ReadResult {
    enum class Status { ok, missing, unavailable };
    Status status = Status::missing;
    std::string bytes;  // when ok
    int code = 0;       // errno when unavailable (EISDIR for a directory)
};
ReadResult read(const std::filesystem::path& file);

// Renames `file` to `to` without ever replacing what is there: false when the
// name is taken or the rename fails. Works for directories too.
bool moveAside(const std::filesystem::path& file, const std::filesystem::path& to);

// Copies `file` to `to` (mode 0600), which must not exist yet; the copy
// appears whole or not at all. False on any failure.
bool copyAside(const std::filesystem::path& file, const std::filesystem::path& to);

// A name beside `file` for setting it aside: "<stem>-unread-<UTC stamp>-<4 hex>"
// followed by the file's extension. Unique enough that a clash is a failure.
std::filesystem::path asideName(const std::filesystem::path& file);

}  // namespace AtomicFile

}  // namespace velmoran::platform

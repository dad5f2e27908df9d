/*
 * Resolves the home directory from the environment on each call and creates group containers
 * inside it with owner-only permissions. container checks the group id, finds the home, then
 * builds the folder through makePrivateDirectory. That function recurses up to the nearest
 * existing ancestor and creates each missing level on the way back down.
 */
#include "Platform/Foundation/AppGroup.hpp"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace velmoran::platform {

namespace {

std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    // An empty variable counts as unset, so an empty VELMORAN_HOME falls through to the next
    // source.
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

bool isDirectory(const std::filesystem::path& path) {
    struct stat info {};
    // stat follows symbolic links, so a link to a directory counts as a directory.
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A group id becomes one folder name: nothing that could climb out of the home.
bool isSafeName(std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.size() > 200) return false;
    for (char c : name) {
        if (c == '/' || c == '\0') return false;
    }
    return true;
}

}  // namespace

std::optional<std::filesystem::path> homeDirectory() {
    if (auto home = environment("VELMORAN_HOME")) return std::filesystem::path(*home);
    // The XDG rules ignore a relative XDG_DATA_HOME.
    if (auto data = environment("XDG_DATA_HOME"); data && data->front() == '/') {
        return std::filesystem::path(*data) / "velmoran";
    }
    std::optional<std::string> user = environment("HOME");
    if (!user) {
        // With HOME unset, the password database entry for the real user id supplies the home; an
        // empty pw_dir counts as none.
        if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir && *entry->pw_dir) {
            user = entry->pw_dir;
        }
    }
    if (!user) return std::nullopt;
    return std::filesystem::path(*user) / ".local" / "share" / "velmoran";
}

bool makePrivateDirectory(const std::filesystem::path& dir) {
    if (dir.empty()) return false;
    if (isDirectory(dir)) return true;
    std::filesystem::path parent = dir.parent_path();
    // The parent != dir test stops the recursion at the root, whose parent path is itself.
    if (!parent.empty() && parent != dir && !isDirectory(parent)) {
        if (!makePrivateDirectory(parent)) return false;
    }
    // EEXIST alone proves nothing: another process may have made the directory, or a file may hold
    // the name, so the result is checked again.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return isDirectory(dir);
}

namespace AppGroup {

std::optional<std::filesystem::path> container(std::string_view groupID) {
    if (!isSafeName(groupID)) return std::nullopt;
    auto home = homeDirectory();
    if (!home) return std::nullopt;
    std::filesystem::path dir = *home / std::string(groupID);
    if (!makePrivateDirectory(dir)) return std::nullopt;
    return dir;
}

std::optional<std::filesystem::path> container() { return container(id); }

}  // namespace AppGroup

}  // namespace velmoran::platform

#pragma once
// Where every stored file lives. The home directory is VELMORAN_HOME, else
// $XDG_DATA_HOME/velmoran, else ~/.local/share/velmoran. The app group's
// shared container, which the keyboard and its app would share on a phone, is
// a folder named for the group inside the home directory.
#include <filesystem>
#include <optional>
#include <string_view>

namespace velmoran::platform {

// The home directory of stored files, as the environment names it now (asked
// anew on every call, so tests can point it elsewhere). Not created here.
// Absent only when neither VELMORAN_HOME, XDG_DATA_HOME nor a user home is known.
std::optional<std::filesystem::path> homeDirectory();

// Creates `dir` and any missing parents with mode 0700. True when `dir` is a
// directory afterwards.
bool makePrivateDirectory(const std::filesystem::path& dir);

namespace AppGroup {

// The security application group the keyboard and its app share.
inline constexpr std::string_view id = "group.app.velmoran";

// The container of a group inside the home directory, created (mode 0700) on
// first use. Asked anew on every call; absent when there is no home directory
// or the folder cannot be made (for example a file already holds its name).
std::optional<std::filesystem::path> container(std::string_view groupID);
// The container of `id`.
std::optional<std::filesystem::path> container();

}  // namespace AppGroup

}  // namespace velmoran::platform

namespace velmoran {
// The kit's stores speak of `AppGroup` directly.
namespace AppGroup = platform::AppGroup;
}  // namespace velmoran

#pragma once
// The folder of downloaded letter packs: where it is, what its files are
// called, which packs exist and which the user's languages want, which are
// installed, installing and removing one, and the state of a language's pack.
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "VelmoranKit/Keyboard/LanguageCatalog.hpp"
#include "VelmoranKit/Skills/KeyboardSettings.hpp"

namespace velmoran {

class LetterPackSync;

namespace LetterPacks {

struct Failure : std::exception {
    enum class Kind { noFolder, notAModel, notAsListed };
    explicit Failure(Kind kind) : kind(kind) {}
    const char* what() const noexcept override;
    Kind kind;
};

enum class Status { off, none, here, downloading, waiting };

// The environment as the packs and the letter models read it: a variable's
// value or nothing.
using Environment = std::function<std::optional<std::string>(std::string_view)>;

// The store `want` writes and the letter models read their switch from: the
// shared keyboard settings until assigned.
KeyboardSettings settings();
void setSettings(KeyboardSettings settings);

// The pack folder, worked out on first use from the environment ("LETTERS_FOLDER"
// as is, else "VL_STORE_DIR" + "LetterModels", else the app-group container's
// "Library/LetterModels"); absent when none of these exists.
std::optional<std::filesystem::path> folder();
void setFolder(std::optional<std::filesystem::path> folder);
std::optional<std::filesystem::path> folderFrom(const Environment& environment);

// Every pack that exists.
const std::set<std::string, std::less<>>& published();
// The pack names to try for a language, in order.
std::vector<std::string> names(const KeyboardLanguage& language);
std::optional<std::string> pack(const KeyboardLanguage& language);
std::string fileName(std::string_view name);
std::optional<std::filesystem::path> url(std::string_view name);
// `url` when a file is there.
std::optional<std::filesystem::path> file(std::string_view name);
// Size, file number and modification time of a file; absent when its
// attributes cannot be read.
std::optional<std::vector<std::int64_t>> stamp(const std::filesystem::path& file);

// Records that the keyboard asked for a pack ("chatLettersWanted").
void want(std::string_view name);
std::set<std::string> requests(const KeyboardSettings& settings);
// The packs the store's typing languages call for: with `everyLanguage` also
// those of languages whose letter models were not measured.
std::set<std::string> wanted(const KeyboardSettings& settings, bool everyLanguage);
// The languages whose letter model has given a cost in this process.
std::set<std::string> used();
std::set<std::string> installed();
// Installs the bytes as a pack, replacing an older file in one step. Throws
// Failure (no folder, not a pack), std::invalid_argument for a name that is
// not a plain file name, or the file system's error.
void install(std::string_view bytes, std::string_view name);
void remove(std::string_view name);
// The state of a language's pack; a sync, when given, tells a download in
// progress from one still waiting.
Status status(std::string_view code, const KeyboardSettings& settings, const LetterPackSync* sync);

}  // namespace LetterPacks

}  // namespace velmoran

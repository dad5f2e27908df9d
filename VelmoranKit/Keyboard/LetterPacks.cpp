/*
 * Keeps the pack folder and the settings store in one process-wide record behind a mutex, each
 * worked out on first read unless a setter assigned it first. A language code maps to a pack name
 * by trying the full code, then (for some two-part codes) the first part, against a fixed
 * published list. A pack name maps to a file "crossover-letters-<name>.bin" in the folder.
 * Installing writes a hidden temporary file, syncs it and renames it over the target, while
 * listing scans the folder for that file pattern. wanted and status combine the store's switch and
 * languages with CrossoverLetterModel's measured languages.
 */
#include "VelmoranKit/Keyboard/LetterPacks.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "Platform/Foundation/AppGroup.hpp"
#include "Platform/Foundation/Random.hpp"
#include "VelmoranKit/Keyboard/CrossoverLetterModel.hpp"
#include "VelmoranKit/Keyboard/LetterPackSync.hpp"

namespace velmoran::LetterPacks {

namespace {

// installed strips exactly these two pieces, so "crossover-letters-pt-PT.bin" lists as "pt-PT".
constexpr std::string_view prefix = "crossover-letters-";
constexpr std::string_view suffix = ".bin";

// published splits this on spaces and newlines alike, so the line break carries no meaning.
constexpr std::string_view publishedText =
    "af am ar as az be bg bn ca ckb cs cy da de el en eo es et eu fa fi fil fr gl ha he hi hr hu hy id is it ka\n"
    "kab kk kn ko ku lt lv mk ml mn mr ms nb nl pl pt-PT pt ro ru sk sl sq sr-Latn sr sv sw ta te tk tr ug uk ur vi yi";

// folderKnown tells "not worked out yet" from "worked out as absent", so a folder that resolved to
// nothing is not looked up again.
struct Place {
    std::mutex lock;
    std::optional<KeyboardSettings> settings;
    bool folderKnown = false;
    std::optional<std::filesystem::path> folder;
};

// A function-local static, built on the first call; both settings and folder go through it under
// its one lock.
Place& place() {
    static Place state;
    return state;
}

// A pack name becomes part of a file name: nothing that leaves the folder.
bool plainName(std::string_view name) {
    return name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos &&
           name != "." && name != "..";
}

// Reads the whole file as binary; nothing only when it cannot be opened.
std::optional<std::string> readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Reads errno when it throws, so it must run straight after the failing system call, before
// anything else can change errno.
[[noreturn]] void failed(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

}  // namespace

const char* Failure::what() const noexcept {
    switch (kind) {
        case Kind::noFolder: return "the letter-pack folder is absent";
        case Kind::notAModel: return "not a letter pack";
        case Kind::notAsListed: return "the letter pack does not match its listing";
    }
    return "letter pack failure";
}

// Without an earlier setSettings, the first call stores KeyboardSettings::shared() and later calls
// return that stored value.
KeyboardSettings settings() {
    auto& state = place();
    std::lock_guard guard(state.lock);
    if (!state.settings) state.settings = KeyboardSettings::shared();
    return *state.settings;
}

void setSettings(KeyboardSettings settings) {
    auto& state = place();
    std::lock_guard guard(state.lock);
    state.settings = std::move(settings);
}

// Only presence is checked, so a variable set to an empty string still wins over the later
// choices.
std::optional<std::filesystem::path> folderFrom(const Environment& environment) {
    if (auto set = environment("LETTERS_FOLDER")) return std::filesystem::path(*set);
    if (auto store = environment("VL_STORE_DIR")) return std::filesystem::path(*store) / "LetterModels";
    if (auto container = AppGroup::container()) return *container / "Library" / "LetterModels";
    return std::nullopt;
}

// Read from the process environment once and kept even when absent; setFolder marks it known, so
// an assigned folder is never replaced by the environment's.
std::optional<std::filesystem::path> folder() {
    auto& state = place();
    std::lock_guard guard(state.lock);
    if (!state.folderKnown) {
        state.folder = folderFrom([](std::string_view name) -> std::optional<std::string> {
            const char* value = std::getenv(std::string(name).c_str());
            return value ? std::optional<std::string>(value) : std::nullopt;
        });
        state.folderKnown = true;
    }
    return state.folder;
}

void setFolder(std::optional<std::filesystem::path> folder) {
    auto& state = place();
    std::lock_guard guard(state.lock);
    state.folder = std::move(folder);
    state.folderKnown = true;
}

// Built once on first call; the transparent comparator lets lookups take a string_view without
// making a string.
const std::set<std::string, std::less<>>& published() {
    static const std::set<std::string, std::less<>> names = [] {
        std::set<std::string, std::less<>> made;
        std::string piece;
        for (const char c : publishedText) {
            if (c == ' ' || c == '\n') {
                if (!piece.empty()) made.insert(piece);
                piece.clear();
            } else {
                piece += c;
            }
        }
        if (!piece.empty()) made.insert(piece);
        return made;
    }();
    return names;
}

// Appending "-" makes the loop flush the last piece, and empty pieces are skipped. "pt-BR" gives
// ["pt-BR", "pt"], "sr-Latn" gives only ["sr-Latn"], and a three-part code gives only itself.
std::vector<std::string> names(const KeyboardLanguage& language) {
    std::vector<std::string> out{language.code};
    std::vector<std::string> pieces;
    std::string piece;
    for (const char c : language.code + "-") {
        if (c == '-') {
            if (!piece.empty()) pieces.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    // The fallback is added only for exactly two parts whose second part is not four characters
    // long, so a four-character second part such as "Latn" keeps the full code alone.
    if (pieces.size() == 2 && pieces[1].size() != 4) out.push_back(pieces[0]);
    return out;
}

// The first name in names' order that is published wins: "pt-PT" matches itself, while "pt-BR"
// falls back to "pt".
std::optional<std::string> pack(const KeyboardLanguage& language) {
    for (auto& name : names(language))
        if (published().contains(name)) return name;
    return std::nullopt;
}

std::string fileName(std::string_view name) { return std::string(prefix) + std::string(name) + std::string(suffix); }

// Gives the path in the folder whether or not a file is there; nothing when there is no folder or
// the name is not plain.
std::optional<std::filesystem::path> url(std::string_view name) {
    const auto where = folder();
    if (!where || !plainName(name)) return std::nullopt;
    return *where / fileName(name);
}

// The error_code form of is_regular_file does not throw. It follows symlinks, so a link to a
// regular file counts.
std::optional<std::filesystem::path> file(std::string_view name) {
    auto path = url(name);
    std::error_code error;
    if (!path || !std::filesystem::is_regular_file(*path, error)) return std::nullopt;
    return path;
}

// The time is in nanoseconds: tv_sec 10 and tv_nsec 5 give 10000000005. Equal stamps mean equal
// size, file number and modification time.
std::optional<std::vector<std::int64_t>> stamp(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return std::nullopt;
    return std::vector<std::int64_t>{static_cast<std::int64_t>(info.st_size), static_cast<std::int64_t>(info.st_ino),
                                     static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 +
                                         info.st_mtim.tv_nsec};
}

// Does nothing when the store has no defaults or the name is already listed; otherwise it appends
// the name and writes the whole list back.
void want(std::string_view name) {
    const auto store = settings();
    const auto& defaults = store.defaults();
    if (!defaults) return;
    auto list = defaults->stringArray("chatLettersWanted").value_or(std::vector<std::string>{});
    if (std::find(list.begin(), list.end(), name) != list.end()) return;
    list.emplace_back(name);
    defaults->set("chatLettersWanted", platform::DefaultsValue::strings(list));
}

// Empty when the store has no defaults or the key is missing; repeated names collapse into one.
std::set<std::string> requests(const KeyboardSettings& settings) {
    if (!settings.defaults()) return {};
    const auto list = settings.defaults()->stringArray("chatLettersWanted").value_or(std::vector<std::string>{});
    return {list.begin(), list.end()};
}

// An unreadable or missing folder gives an empty set. install's temporaries begin with ".", so
// they never match the prefix and never list.
std::set<std::string> installed() {
    const auto where = folder();
    if (!where) return {};
    std::set<std::string> out;
    std::error_code error;
    std::filesystem::directory_iterator entries(*where, error);
    if (error) return {};
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (name.size() >= prefix.size() + suffix.size() && name.starts_with(prefix) && name.ends_with(suffix))
            out.insert(name.substr(prefix.size(), name.size() - prefix.size() - suffix.size()));
    }
    return out;
}

// Checks run in order: folder, name, then contents. A pack already holding the same bytes is left
// untouched, so nothing is rewritten.
void install(std::string_view bytes, std::string_view name) {
    const auto where = folder();
    if (!where) throw Failure(Failure::Kind::noFolder);
    if (!plainName(name)) throw std::invalid_argument("not a letter-pack name");
    const auto target = *where / fileName(name);
    // The bytes must be longer than 16 and start with "VLLM": 16 bytes are rejected, 17 pass.
    if (bytes.size() <= 16 || bytes.substr(0, 4) != "VLLM") throw Failure(Failure::Kind::notAModel);
    std::error_code error;
    if (std::filesystem::is_regular_file(target, error))
        if (const auto current = readAll(target); current && *current == bytes) return;
    std::filesystem::create_directories(*where);
    // The leading dot keeps the temporary out of installed. The random part, together with O_EXCL,
    // keeps two writers from sharing one file.
    const auto temporary = *where / ("." + fileName(name) + "." + platform::uuidString(true));
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) failed("cannot create the letter pack");
    const auto gone = [&] {
        ::close(fd);
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
    };
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        // An interrupted write is retried. A zero-byte write counts as failure, so the loop cannot
        // spin.
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            // errno is saved before gone(), whose close and remove may overwrite it.
            const int saved = errno;
            gone();
            throw std::system_error(saved, std::generic_category(), "cannot write the letter pack");
        }
        done += static_cast<std::size_t>(wrote);
    }
    // Syncing before the rename makes sure the data is on disk before the file takes the pack's
    // name.
    if (::fsync(fd) != 0) {
        const int saved = errno;
        gone();
        throw std::system_error(saved, std::generic_category(), "cannot write the letter pack");
    }
    ::close(fd);
    // One rename: a reader sees the whole old pack or the whole new one.
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        // When the rename fails, the temporary is removed and any existing pack stays as it was.
        const int saved = errno;
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw std::system_error(saved, std::generic_category(), "cannot put the letter pack in place");
    }
}

// Errors and a missing file are ignored; nothing happens without a folder or for a name that is
// not plain.
void remove(std::string_view name) {
    const auto path = url(name);
    if (!path) return;
    std::error_code ignored;
    std::filesystem::remove(*path, ignored);
}

// Empty when the switch is off. Languages without a published pack add nothing, and codes sharing
// a pack (e.g. "pt-BR" and "pt") add it once.
std::set<std::string> wanted(const KeyboardSettings& settings, bool everyLanguage) {
    if (!settings.chatLetters()) return {};
    std::set<std::string> out;
    for (const auto& code : settings.languages()) {
        const KeyboardLanguage language{code};
        if (!everyLanguage && !CrossoverLetterModel::measuredLanguages().contains(language.base())) continue;
        if (auto name = pack(language)) out.insert(*name);
    }
    return out;
}

// The checks run in order: switch off, then no pack or an unmeasured language, then file present,
// then downloading or waiting. Unlike wanted, an unmeasured language always gives none.
Status status(std::string_view code, const KeyboardSettings& settings, const LetterPackSync* sync) {
    if (!settings.chatLetters()) return Status::off;
    const KeyboardLanguage language{std::string(code)};
    const auto name = pack(language);
    if (!name) return Status::none;
    if (!CrossoverLetterModel::measuredLanguages().contains(language.base())) return Status::none;
    if (file(*name)) return Status::here;
    if (sync && sync->downloading().contains(*name)) return Status::downloading;
    return Status::waiting;
}

std::set<std::string> used() { return CrossoverLetterModel::used(); }

}  // namespace velmoran::LetterPacks

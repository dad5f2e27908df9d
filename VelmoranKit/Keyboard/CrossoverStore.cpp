/*
 * Keeps the crossover memory and its secret key as two files in one private folder. encode packs
 * each language's word counts into 5-byte records and its letter-pair counts into 10-byte records
 * inside a binary property list. decode reads them back, throwing CrossoverMemoryError on a wrong
 * type or a bad word table and clamping tallies into fixed ranges. load reads both files under
 * size limits and, on any failure, resets the folder and hands out a new memory and key. save
 * writes the key before the memory, removing the old memory first when the key changes.
 */
#include "VelmoranKit/Keyboard/CrossoverStore.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Platform/Foundation/AppGroup.hpp"
#include "Platform/Foundation/AtomicFile.hpp"
#include "Platform/Foundation/PropertyList.hpp"
#include "Platform/Runtime/Failure.hpp"

namespace velmoran {

namespace {

using platform::PropertyList;
namespace fs = std::filesystem;

constexpr const char* secretName = "secret";
constexpr const char* memoryName = "learnt.plist";
// A word record is a 4-byte number then a 1-byte count; a letter record is an 8-byte pair key then
// a 2-byte count, all little-endian.
constexpr std::size_t wordRecord = 5;
constexpr std::size_t letterRecord = 10;
// Per-language record limits: decode throws when a word table exceeds mostWords, but a letter
// table over mostLetters is only emptied.
constexpr std::size_t mostWords = 3000;
constexpr std::size_t mostLetters = 2400;

// Every missing or mistyped key ends decoding by throwing CrossoverMemoryError.
[[noreturn]] void wrongType(const char* key) {
    throw CrossoverMemoryError(std::string("learnt memory: \"") + key + "\" missing or of the wrong type");
}

template <class T>
const T& required(const PropertyList& parent, const char* key) {
    const PropertyList* member = parent.member(key);
    const T* value = member != nullptr ? member->as<T>() : nullptr;
    if (value == nullptr) wrongType(key);
    return *value;
}

double real(const PropertyList& parent, const char* key) { return required<PropertyList::Real>(parent, key).value; }

// Not finite reads as 0; then into [0, top]. Clamped before narrowing, so a
// huge 64-bit value reads as the top, not as an infinite float.
float clamped(double value, float top) {
    if (!std::isfinite(value) || value < 0) return 0;
    return static_cast<float>(std::min(value, static_cast<double>(top)));
}

// Each item must be an integer from 0 to 4294967295 so it fits a uint32 exactly; any other item
// throws for the whole list.
std::vector<std::uint32_t> numbers(const PropertyList::Array& list, const char* key) {
    std::vector<std::uint32_t> out;
    out.reserve(list.size());
    for (const auto& item : list) {
        const auto* n = item.as<std::int64_t>();
        if (n == nullptr || *n < 0 || *n > 0xFFFFFFFFLL) wrongType(key);
        out.push_back(static_cast<std::uint32_t>(*n));
    }
    return out;
}

// Reads size bytes starting at at, last byte first, so the first byte ends up lowest: bytes 01 02
// give 0x0201. The caller keeps at + size within bytes.
std::uint64_t littleEndian(std::string_view bytes, std::size_t at, std::size_t size) {
    std::uint64_t value = 0;
    for (std::size_t i = size; i-- > 0;) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

void putLittleEndian(std::string& out, std::uint64_t value, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

PropertyList::Array numberList(const std::vector<std::uint32_t>& list) {
    PropertyList::Array out;
    out.reserve(list.size());
    for (auto n : list) out.emplace_back(n);
    return out;
}

PropertyList single(float value) { return PropertyList::Real{value, true}; }

// At most `most` bytes of a regular file, read from the open file itself (no
// earlier look at its size to trust); nothing when it is larger or unreadable.
std::optional<std::string> readAtMost(const fs::path& file, std::size_t most) {
    // O_NOFOLLOW refuses a symbolic link at the final name and O_NONBLOCK keeps opening a fifo
    // from blocking; fstat then rejects anything not a regular file.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    std::optional<std::string> out;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        // One spare byte of room: filling it means the file is over the limit. With most 10, an
        // 11-byte file brings have to 11 and is refused.
        std::string bytes(most + 1, '\0');
        std::size_t have = 0;
        bool failed = false;
        while (have < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + have, bytes.size() - have);
            // An interrupted read is retried; any other error or end of file stops the loop, and
            // only an error discards what was read.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) failed = true;
            if (n <= 0) break;
            have += static_cast<std::size_t>(n);
        }
        if (!failed && have <= most) {
            bytes.resize(have);
            out = std::move(bytes);
        }
    }
    ::close(fd);
    return out;
}

}  // namespace

// Empty when the platform gives no home directory; an empty folder makes load start fresh every
// time and makes save and reset do nothing.
fs::path CrossoverStore::defaultFolder() {
    const auto home = platform::homeDirectory();
    if (!home) return {};
    return *home / "Application Support" / "Crossover";
}

CrossoverStore::CrossoverStore(std::optional<fs::path> given) : folder(given ? *given : defaultFolder()) {}

std::string CrossoverStore::encode(const CrossoverMemory& memory) {
    PropertyList::Dictionary words;
    for (const auto& [code, table] : memory.words) {
        // Sorted by number so the packed bytes come out in number order, whatever order the table
        // iterates in.
        std::vector<std::pair<std::uint32_t, std::uint8_t>> sorted(table.counts.begin(), table.counts.end());
        std::sort(sorted.begin(), sorted.end());
        std::string packed;
        packed.reserve(sorted.size() * wordRecord);
        for (const auto& [number, count] : sorted) {
            putLittleEndian(packed, number, 4);
            putLittleEndian(packed, count, 1);
        }
        words[code] = PropertyList::Dictionary{{"seen", single(table.seen)},
                                               {"words", PropertyList::Data{std::move(packed)}}};
    }
    PropertyList::Dictionary letters;
    for (const auto& [code, table] : memory.letters) {
        std::vector<std::pair<std::uint64_t, std::uint16_t>> sorted(table.pairs.begin(), table.pairs.end());
        std::sort(sorted.begin(), sorted.end());
        std::string packed;
        packed.reserve(sorted.size() * letterRecord);
        for (const auto& [key, count] : sorted) {
            putLittleEndian(packed, key, 8);
            putLittleEndian(packed, count, 2);
        }
        letters[code] = PropertyList::Dictionary{{"pairs", PropertyList::Data{std::move(packed)}}};
    }
    PropertyList::Dictionary uses;
    for (const auto& [field, byLanguage] : memory.uses) {
        PropertyList::Dictionary each;
        for (const auto& [code, value] : byLanguage) each[code] = single(value);
        uses[field] = std::move(each);
    }
    PropertyList::Dictionary pairs;
    for (const auto& [key, pair] : memory.pairs) {
        pairs[key] = PropertyList::Dictionary{{"right", single(pair.right)},
                                              {"wrong", single(pair.wrong)},
                                              {"surer", single(pair.surer)},
                                              {"mixed", single(pair.mixed)}};
    }
    // The once list of kept goes under "kept" and its firm list under "firm"; decode treats only
    // "firm" as optional.
    const PropertyList root = PropertyList::Dictionary{
        {"version", memory.version},
        {"since", memory.since},
        {"words", std::move(words)},
        {"letters", std::move(letters)},
        {"uses", std::move(uses)},
        {"pairs", std::move(pairs)},
        {"kept", numberList(memory.kept.once)},
        {"firm", numberList(memory.kept.firm)},
    };
    return platform::BinaryPropertyList::write(root);
}

CrossoverMemory CrossoverStore::decode(std::string_view bytes) {
    const PropertyList root = platform::BinaryPropertyList::read(bytes);
    const auto version = required<std::int64_t>(root, "version");
    const auto since = required<platform::Date>(root, "since");
    // A since that is not finite throws here rather than reaching the date comparisons in load.
    if (!std::isfinite(since.secondsSince2001)) wrongType("since");
    CrossoverMemory memory(since);
    // A version outside 0 to 1,000,000 becomes -1 instead of being narrowed to an int.
    memory.version = version < 0 || version > 1'000'000 ? -1 : static_cast<int>(version);

    for (const auto& [code, table] : required<PropertyList::Dictionary>(root, "words")) {
        const double seen = real(table, "seen");
        const std::string& packed = required<PropertyList::Data>(table, "words").bytes;
        // The word table must be whole records, at most mostWords of them, with seen a finite
        // non-negative float; anything else throws and loses the whole memory.
        if (packed.size() % wordRecord != 0 || packed.size() / wordRecord > mostWords || !std::isfinite(seen) ||
            seen < 0 || seen > std::numeric_limits<float>::max()) {
            throw CrossoverMemoryError("words: not words");
        }
        CrossoverMemory::Words words;
        words.seen = static_cast<float>(seen);
        for (std::size_t at = 0; at < packed.size(); at += wordRecord) {
            // A number repeated in the data keeps its last count.
            words.counts[static_cast<std::uint32_t>(littleEndian(packed, at, 4))] =
                static_cast<std::uint8_t>(littleEndian(packed, at + 4, 1));
        }
        memory.words[code] = std::move(words);
    }
    for (const auto& [code, table] : required<PropertyList::Dictionary>(root, "letters")) {
        const std::string& packed = required<PropertyList::Data>(table, "pairs").bytes;
        CrossoverMemory::Letters letters;
        // A bad letter table costs only that language's letters.
        if (packed.size() % letterRecord == 0 && packed.size() / letterRecord <= mostLetters) {
            for (std::size_t at = 0; at < packed.size(); at += letterRecord) {
                letters.pairs[littleEndian(packed, at, 8)] = static_cast<std::uint16_t>(littleEndian(packed, at + 8, 2));
            }
        }
        // Even an emptied table leaves an entry for its language code.
        memory.letters[code] = std::move(letters);
    }
    for (const auto& [field, byLanguage] : required<PropertyList::Dictionary>(root, "uses")) {
        const auto* each = byLanguage.as<PropertyList::Dictionary>();
        if (each == nullptr) wrongType("uses");
        auto& into = memory.uses[field];
        for (const auto& [code, value] : *each) {
            const auto* r = value.as<PropertyList::Real>();
            if (r == nullptr) wrongType("uses");
            // Each use value is capped at 10000; a value that is not a Real throws for the whole
            // memory.
            into[code] = clamped(r->value, 10000);
        }
    }
    for (const auto& [key, tallies] : required<PropertyList::Dictionary>(root, "pairs")) {
        CrossoverMemory::Pair pair;
        // Each tally has its own ceiling: right and wrong 100, surer 3, mixed 200. A stored mixed
        // of 350 reads as 200.
        pair.right = clamped(real(tallies, "right"), 100);
        pair.wrong = clamped(real(tallies, "wrong"), 100);
        pair.surer = clamped(real(tallies, "surer"), 3);
        pair.mixed = clamped(real(tallies, "mixed"), 200);
        memory.pairs[key] = pair;
    }
    const auto once = numbers(required<PropertyList::Array>(root, "kept"), "kept");
    std::vector<std::uint32_t> firm;
    // A missing firm list reads as empty; a present one of the wrong type still throws.
    if (const PropertyList* stored = root.member("firm")) {
        const auto* list = stored->as<PropertyList::Array>();
        if (list == nullptr) wrongType("firm");
        firm = numbers(*list, "firm");
    }
    memory.kept = CrossoverKept(once, firm);
    return memory;
}

CrossoverStore::Loaded CrossoverStore::load(std::optional<platform::Date> resetAfter) const {
    // Every failed load wipes the folder and starts over with a memory dated now and a new key, so
    // a memory is never paired with a key it was not made with.
    auto fresh = [this] {
        reset();
        return Loaded{CrossoverMemory(platform::Date::now()), CrossoverSecret::fresh()};
    };
    if (folder.empty()) return fresh();
    const auto key = readAtMost(folder / secretName, secretLimit);
    // The key file must be exactly secretLimit bytes; readAtMost already refuses a longer one.
    if (!key || key->size() != secretLimit) return fresh();
    const auto data = readAtMost(folder / memoryName, memoryLimit);
    if (!data) return fresh();
    std::optional<CrossoverMemory> memory;
    try {
        memory = decode(*data);
    } catch (const std::exception&) {
        // A broken or hostile file: the memory and its key go together.
        return fresh();
    }
    // A memory of another version is not converted; it is dropped along with its key.
    if (memory->version != CrossoverMemory::currentVersion) return fresh();
    // Only when resetAfter is given: a memory begun before it is dropped, and so is one dated
    // after now.adding(60).
    if (resetAfter) {
        if (*resetAfter > memory->since) return fresh();
        if (memory->since > platform::Date::now().adding(60)) return fresh();
    }
    CrossoverSecret secret;
    std::copy(key->begin(), key->end(), secret.key.begin());
    return Loaded{std::move(*memory), secret};
}

void CrossoverStore::save(const CrossoverMemory& memory, const CrossoverSecret& secret) const {
    if (folder.empty()) return;
    const std::string encoded = encode(memory);
    // The key turns the numbers back into words: only the user may read it.
    if (!platform::makePrivateDirectory(folder)) return;
    std::error_code ignored;
    // Forced to owner-only even when the directory already existed; a failure here is ignored.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ignored);
    const std::string_view key(reinterpret_cast<const char*>(secret.key.data()), secret.key.size());
    // The key on disk is compared first, so an unchanged key is not rewritten.
    const auto current = readAtMost(folder / secretName, secretLimit);
    try {
        if (!current || *current != key) {
            // A new key never stands beside an old memory: if this stops
            // half-way, the next load finds no memory and starts afresh.
            // When the old memory cannot be removed, nothing is written: the
            // pair on disk stays whole and the next save tries again.
            std::error_code removing;
            fs::remove(folder / memoryName, removing);
            if (removing) {
                platform::reportFailure({platform::Failure::Kind::threw,
                                         std::make_exception_ptr(platform::FileError(
                                             "cannot remove " + (folder / memoryName).string() + ": " + removing.message(),
                                             removing.value())),
                                         std::source_location::current()});
                return;
            }
            platform::AtomicFile::write(folder / secretName, key, 0600);
        }
        // With an unchanged key, only the memory file is replaced, atomically and owner-only.
        platform::AtomicFile::write(folder / memoryName, encoded, 0600);
    } catch (const platform::FileError&) {
        // Left for the next save; the pair on disk stays consistent.
    }
}

void CrossoverStore::reset() const {
    if (folder.empty()) return;
    std::error_code ignored;
    // Only our folder goes: a file or link that holds its name is left alone.
    if (fs::is_directory(fs::symlink_status(folder, ignored))) fs::remove_all(folder, ignored);
}

}  // namespace velmoran

#pragma once
// The crossover memory on disk: "learnt.plist" (a binary property list) and
// "secret" (the 32-byte key that made its word numbers), loaded and reset
// together so that numbers never outlive the key that made them.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Keyboard/CrossoverMemory.hpp"
#include "VelmoranKit/Keyboard/CrossoverSecret.hpp"

namespace velmoran {

class CrossoverMemoryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct CrossoverStore {
    static constexpr std::size_t secretLimit = 32;
    static constexpr std::size_t memoryLimit = 4'000'000;

    std::filesystem::path folder;

    // "Application Support/Crossover" in the home directory of stored files.
    static std::filesystem::path defaultFolder();
    explicit CrossoverStore(std::optional<std::filesystem::path> folder = std::nullopt);

    struct Loaded {
        CrossoverMemory memory;
        CrossoverSecret secret;
    };
    // The stored memory and key, or a fresh pair after deleting the folder.
    // A memory begun before `resetAfter`, or more than a minute in the
    // future, is thrown away.
    Loaded load(std::optional<platform::Date> resetAfter = std::nullopt) const;
    // Never throws: a file that cannot be written is left for the next save.
    // An old memory that cannot be removed before a new key is written goes
    // to the failure observer, and nothing is written.
    void save(const CrossoverMemory& memory, const CrossoverSecret& secret) const;
    void reset() const;

    // The file's coding, apart for tests. `decode` throws
    // CrossoverMemoryError or platform::PropertyListError.
    static std::string encode(const CrossoverMemory& memory);
    static CrossoverMemory decode(std::string_view bytes);
};

}  // namespace velmoran

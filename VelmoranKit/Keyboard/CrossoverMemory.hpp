/*
 * Declares the stores the switcher keeps per user and the methods that read and update them. Maps
 * keyed by language code hold the word and letter tables. uses is keyed by field and then by
 * language, and pairs by pairKey of two languages. The nested types compare member-wise through
 * defaulted ==.
 */
#pragma once
// What the crossover engine learns about one user: words by keyed number,
// letter pairs, field uses and per-pair tallies. Never the words themselves.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Keyboard/CrossoverField.hpp"
#include "VelmoranKit/Keyboard/CrossoverKept.hpp"
#include "VelmoranKit/Keyboard/LanguageCatalog.hpp"

namespace velmoran {

struct CrossoverMemory {
    static constexpr int currentVersion = 1;

    struct Words {
        // Keyed number to a count that saturates at 250; seen is a float because aging halves it.
        std::unordered_map<std::uint32_t, std::uint8_t> counts;
        float seen = 0;
        void add(std::uint32_t number);
        friend bool operator==(const Words&, const Words&) = default;
    };
    struct Letters {
        // Each key packs the preceding scalar in the high 32 bits and the following one in the low
        // 32.
        std::unordered_map<std::uint64_t, std::uint16_t> pairs;
        void add(const std::vector<std::string>& characters);
        friend bool operator==(const Letters&, const Letters&) = default;
    };
    struct Pair {
        // right and wrong are decayed tallies from began; surer is a 0 to 3 confidence moved by
        // unwanted and stood; mixed is a decayed count from followed.
        float right = 0;
        float wrong = 0;
        float surer = 0;
        float mixed = 0;
        friend bool operator==(const Pair&, const Pair&) = default;
    };

    // New memories are stamped with currentVersion through this default.
    int version = currentVersion;
    platform::Date since;
    std::map<std::string, Words> words;
    std::map<std::string, Letters> letters;
    // Field raw value, then language code, to a decayed use count.
    std::map<std::string, std::map<std::string, float>> uses;
    std::map<std::string, Pair> pairs;
    CrossoverKept kept;

    explicit CrossoverMemory(platform::Date since) : since(since) {}

    // Direction matters: pairKey(a, b) and pairKey(b, a) name different entries.
    static std::string pairKey(const KeyboardLanguage& a, const KeyboardLanguage& b) { return a.code + ">" + b.code; }

    void trim(const std::vector<KeyboardLanguage>& keeping);
    int counted() const;

    int times(std::uint32_t number, const KeyboardLanguage& in) const;
    struct Share {
        // share is count over seen, or 0 below the least asked for; seen lets callers judge how
        // much data stood behind it.
        float share = 0;
        float seen = 0;
    };
    Share share(std::uint32_t number, const KeyboardLanguage& in, std::uint8_t least) const;
    std::optional<float> cost(const std::vector<std::string>& characters, const KeyboardLanguage& in) const;
    float startsWrong(const KeyboardLanguage& on, const KeyboardLanguage& meaning) const;
    float leans(const KeyboardLanguage& to, const KeyboardLanguage& from, CrossoverField in) const;

    void wrote(std::uint32_t number, const std::optional<std::vector<std::string>>& letters,
               const KeyboardLanguage& in, CrossoverField field);
    void followed(const KeyboardLanguage& language, const KeyboardLanguage& after);
    void began(const KeyboardLanguage& on, const KeyboardLanguage& meaning, const std::vector<KeyboardLanguage>& among);
    void unbegan(const KeyboardLanguage& on, const KeyboardLanguage& meaning,
                 const std::vector<KeyboardLanguage>& among);
    void unwanted(const KeyboardLanguage& from, const KeyboardLanguage& to, float by);
    void stood(const KeyboardLanguage& from, const KeyboardLanguage& to);
};

}  // namespace velmoran

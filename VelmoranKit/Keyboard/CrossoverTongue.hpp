#pragma once
// One keyboard language as the crossover engine reads key presses on it: its
// key places on the current keyboard geometry, its letters, its word and
// letter tables; with the text forms every table is counted in and the
// packed form the common-word tables travel in.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Geometry.hpp"
#include "VelmoranKit/Keyboard/CrossoverWords.hpp"
#include "VelmoranKit/Keyboard/LanguageCatalog.hpp"
#include "VelmoranKit/Keyboard/TouchCalibration.hpp"

namespace velmoran {

class LanguageLayout;

namespace CrossoverWordTables {
// The packed text of a table, or nothing for a name it does not hold.
std::optional<std::string_view> packed(std::string_view name);
}  // namespace CrossoverWordTables

// Script classes: two scalars are of one script when their classes are equal.
namespace CrossoverScript {
std::uint32_t of(char32_t scalar);
// The first non-zero class among the text's scalars, or nothing.
std::optional<std::uint32_t> of(std::string_view text);
}  // namespace CrossoverScript

// Extra letter material for languages with short word lists: region,
// language, month and weekday names in the language, lower-cased, split
// into words of more than one character, without repeats. Empty when the
// locale data has no names in that language.
namespace CrossoverNames {
std::vector<std::string> words(const KeyboardLanguage& language);
}  // namespace CrossoverNames

class CrossoverTongue {
public:
    struct Place {
        // `delete` is a C++ keyword.
        enum class Kind { letter, shift, deleteKey };

        Kind kind = Kind::letter;
        std::string id;  // the key text, or "key-shift" / "key-delete"
        platform::Rect rect;
        platform::Point middle;  // where a press on the key is expected
        std::vector<std::int16_t> plain;
        std::vector<std::int16_t> shifted;
        bool shiftMatters = false;
        bool isMark = false;
    };

    // What the strokes of one key depend on.
    struct Context {
        KeyboardLanguage language;
        std::shared_ptr<const LanguageLayout> layout;
        bool hasSigns = false;
    };

    // Never fails: missing material leaves tables absent. `width` is the
    // keyboard's width in points; `globe` whether the bottom row shows the
    // globe key; `learned` the user's touch calibration, if any.
    CrossoverTongue(KeyboardLanguage language, std::shared_ptr<const LanguageLayout> layout, double width,
                    bool compact, bool globe, const std::optional<TouchCalibration>& learned);

    // Whether presses read the same way on both, as far as keys go.
    bool sameKeys(const CrossoverTongue& other) const;
    // Whether every letter of the text is one the tongue writes.
    bool writes(std::string_view text) const;
    // The writing system of the tongue's letters, if it has one.
    std::optional<std::uint32_t> script() const;

    const KeyboardLanguage language;
    const LanguageInfo info;
    const std::shared_ptr<const LanguageLayout> layout;
    const LanguageInfo::Composing composing;
    const bool hasSigns;
    const std::vector<Place> places;
    const std::optional<CrossoverLetters> letters;
    const std::optional<CrossoverWords> words;
    const std::optional<CrossoverWords> endings;  // Korean particles and endings
    const float covers;                            // the share of running text the words stand for
    const float any;                               // the cost of a press that could be any letter
    const std::set<std::string, std::less<>> alphabet;
    const bool shiftMatters;

    // ---- text forms --------------------------------------------------------
    // The key-sized units a word is typed with.
    static std::vector<std::string> strokes(std::string_view text, const KeyboardLanguage& language, bool hasSigns);
    // The strokes one key's text gives.
    static std::vector<std::string> pressed(std::string_view text, const Context& context);
    // The form words are stored and looked up in.
    static std::string canonical(std::string_view text, const KeyboardLanguage& language, bool hasSigns);
    // The same for a word still being typed.
    static std::string canonicalStart(std::string_view text, const KeyboardLanguage& language, bool hasSigns);
    // A Vietnamese text spelt in Telex keys, with its tone key last when `tone`.
    static std::string telex(std::string_view text, bool tone);
    // One character without diacritics and width; nothing unless that is
    // exactly one character.
    static std::optional<std::string> folded(std::string_view character);
    // Lower-cased under the language's case rules.
    static std::string lowered(std::string_view text, const KeyboardLanguage& language);

    // ---- packed word tables -------------------------------------------------
    // The words of a packed text, or nothing when it is not Base64, not raw
    // DEFLATE or not UTF-8. An empty list is a valid answer.
    static std::optional<std::vector<std::string>> unpack(std::string_view packed);
    // The common words of a keyboard language code in weight order; empty
    // when the language has no readable table.
    static std::vector<std::string> list(std::string_view language);
    // The same over other packed tables (name in, packed text or nothing out).
    using Tables = std::function<std::optional<std::string_view>(std::string_view)>;
    static std::vector<std::string> list(std::string_view language, const Tables& tables);

private:
    struct Made;
    CrossoverTongue(KeyboardLanguage language, std::shared_ptr<const LanguageLayout> layout, Made made);
};

}  // namespace velmoran

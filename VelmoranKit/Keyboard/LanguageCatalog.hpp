#pragma once
// The languages the keyboard can type, and which of them an installed system
// keyboard stands for.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmoran {

struct LanguageInfo {
    // How keystrokes of a language combine into letters.
    enum class Composing { none, hangul, telex, vni, viqr };

    std::string code;                // the catalogue's code: "en", "pt-PT", "fil", ...
    std::vector<std::string> modes;  // the system input modes that belong to it ("en_US", "sr_Cyrl")
    std::vector<std::string> layouts;  // layout ids; the first is the language's default
    bool hasCapitals = true;           // the script has capital letters
    bool spaces = true;                // words are separated by spaces
    std::string period = ". ";         // what the double-space shortcut types
    std::string wordMarks = "'\u2019";  // characters that belong inside a word
};

// One keyboard language, named by its catalogue code. Equal and hashed by code.
struct KeyboardLanguage {
    std::string code = "en";

    static KeyboardLanguage english() { return {"en"}; }
    static KeyboardLanguage korean() { return {"ko"}; }
    // The catalogue's entry, or the entry of "en" for a code it does not hold.
    LanguageInfo info() const;

    friend bool operator==(const KeyboardLanguage&, const KeyboardLanguage&) = default;
};

namespace LanguageCatalog {

// The catalogue's code for a system keyboard identifier (language and region,
// optionally followed by "@" and options, e.g. "ko_KR@sw=QWERTY-Korean"): the
// language one of whose modes it names ("en_GB" gives "en-GB", "tl_PH"
// "fil"), else the catalogue's entry for the identifier or its language
// ("vi_VN@sw=Telex" gives "vi", "tl" "fil"). Nothing for Chinese and Japanese
// keyboards and for what the catalogue does not know. Never fails.
std::optional<std::string> keyboard(std::string_view identifier);
// The catalogue's entry for a code, or nothing.
std::optional<LanguageInfo> info(std::string_view code);

}  // namespace LanguageCatalog

}  // namespace velmoran

template <>
struct std::hash<velmoran::KeyboardLanguage> {
    std::size_t operator()(const velmoran::KeyboardLanguage& language) const noexcept {
        return std::hash<std::string>{}(language.code);
    }
};

#pragma once
// The keyboard's languages: the catalogue of 196 languages with their input
// modes, layouts, captions and script facts; built layouts, cached; and the
// system keyboards each language stands for.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace velmoran {

class LanguageLayout;
struct CurrencyKeys;

struct LanguageInfo {
    // How keystrokes of a layout combine into letters.
    enum class Composing { none, hangul, telex, vni, viqr };

    std::string code;                  // the catalogue's code: "en", "pt-PT", "fil", ...
    std::vector<std::string> modes;    // system input modes ("en_US", "sr_Cyrl")
    std::vector<std::string> layouts;  // layout ids; the first is the default
    std::string shortLabel;            // the short label ("EN", "한"); `short` is a C++ keyword
    std::string abc = "ABC";           // caption of the key back to the letters page
    std::string digits = "123";        // caption of the key to the numbers page
    bool rightToLeft = false;
    bool hasCapitals = true;
    bool spaces = true;                // words are separated by spaces
    std::set<std::string> enders{".", "!", "?"};  // characters that end a sentence
    std::string period = ". ";         // what the double-space shortcut types
    std::set<std::string> wordMarks{"'", "\u2019"};  // punctuation inside a word

    Composing composing(std::string_view layout) const;
    // The locale for upper-casing the language's letters where its case rules differ.
    std::optional<std::string> capitalLocale() const;
    // The user's choice when it is one of the layouts, else the default layout.
    std::string layout(const std::optional<std::string>& choice) const;
    // The language's name in the interface language, else in itself.
    std::string name() const;
    // The language's name in itself with a capital first letter, else the code.
    std::string nativeName() const;
    // Whether the language answers a search of the language list (case and
    // accents ignored; a blank search matches every language).
    bool matches(std::string_view search) const;

    // Whether a word typed right after `text` begins a sentence.
    bool startsSentence(std::string_view after) const;
    // The word with its first character a capital ("IJ" in Dutch).
    std::string capitalised(std::string_view word) const;
    // The text between the quotation marks of the language's locale ("“" and
    // "”" where it has none).
    std::string quoted(std::string_view text) const;
    // The word being typed at the end of `text`: letters, word marks,
    // combining marks and joiners; empty when the text ends otherwise.
    std::string currentWord(std::string_view text) const;
    // The Korean word at the end of `text`: the trailing run of characters
    // that are each one Hangul syllable or compatibility jamo.
    static std::string koreanWord(std::string_view text);
};

std::string_view rawValue(LanguageInfo::Composing composing);

// One keyboard language, named by its catalogue code. Equal and hashed by code.
struct KeyboardLanguage {
    std::string code = "en";

    static KeyboardLanguage english() { return {"en"}; }
    static KeyboardLanguage korean() { return {"ko"}; }
    const std::string& id() const { return code; }
    // The code up to its first "-".
    std::string base() const { return code.substr(0, code.find('-')); }
    // The catalogue's entry, or the entry of "en" for a code it does not hold.
    LanguageInfo info() const;

    friend bool operator==(const KeyboardLanguage&, const KeyboardLanguage&) = default;
};

namespace LanguageCatalog {

// The entry of a code (exact, case-sensitive), or nothing.
std::optional<LanguageInfo> info(std::string_view code);
// Every code in table order.
std::vector<std::string> codes();
// The built layout of a layout id with the currency keys, shared and cached.
std::shared_ptr<const LanguageLayout> layout(std::string_view id, const CurrencyKeys& currency);
// Forgets built layouts whose ids are not kept.
void trim(const std::set<std::string>& keeping);
// The catalogue's code for a system keyboard identifier ("en_GB@sw=QWERTY"
// gives "en-GB", "tl" "fil"); nothing for Chinese and Japanese keyboards and
// what the catalogue does not know. Never fails.
std::optional<std::string> keyboard(std::string_view identifier);

}  // namespace LanguageCatalog

namespace LanguageTables {
struct Pages {
    std::string letters, numbers, symbols;
    friend bool operator==(const Pages&, const Pages&) = default;
};
// The page ids of a layout id, or nothing.
std::optional<Pages> pages(std::string_view id);
// The text of a page id "p0" ... "p473", or nothing.
std::optional<std::string> page(std::string_view id);
}  // namespace LanguageTables

// A source of words the typing engine asks.
class Lexicon {
public:
    virtual ~Lexicon() = default;
    virtual std::vector<std::string> completions(const std::string& prefix) = 0;
    virtual bool isWord(const std::string& word) = 0;
    virtual std::vector<std::string> guesses(const std::string& word) = 0;
    // Whether a caller would take a word (its letters in lower case).
    using Takes = std::function<bool(std::string_view letters)>;
    // The guesses, where a costly search may be left out when nothing it
    // could find would be taken.
    virtual std::vector<std::string> guessesFor(const std::string& word, const Takes& takes) {
        (void)takes;
        return guesses(word);
    }
};

// No completions, every word known, no guesses.
class NoLexicon final : public Lexicon {
public:
    std::vector<std::string> completions(const std::string&) override { return {}; }
    bool isWord(const std::string&) override { return true; }
    std::vector<std::string> guesses(const std::string&) override { return {}; }
};

namespace Dictionaries {
// The dictionary identifier to use for a catalogue or locale code, among the
// available ones ("en_US", "ko").
std::optional<std::string> pick(std::string_view code, const std::vector<std::string>& available);
}  // namespace Dictionaries

}  // namespace velmoran

template <>
struct std::hash<velmoran::KeyboardLanguage> {
    std::size_t operator()(const velmoran::KeyboardLanguage& language) const noexcept {
        return std::hash<std::string>{}(language.code);
    }
};

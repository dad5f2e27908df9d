#pragma once
// The kit's interface language for the whole process: the strings table every
// shown text is looked up in (keyed by its English text) and the locale that
// values and lists inside texts are formatted with.
//
// The kit's resource bundle is the folder "VelmoranKit_VelmoranKit.bundle"
// with one "<language>.lproj/Localizable.strings" per interface language.
// Those files use the platform's strings-table syntax, read by our own parser:
//     /* comment */  // comment
//     "key" = "value";
// with the escapes \" \\ \n \t \r \0 and \Uxxxx (a UTF-16 unit; surrogate
// pairs join). A malformed entry is skipped up to the next ';' and the rest of
// the file still reads. The bundle is found, in this order, at
// $VELMORAN_RESOURCES (the bundle itself or the folder holding it), next to
// the executable (<exe dir>/VelmoranKit_VelmoranKit.bundle, then
// <exe dir>/../share/velmoran/VelmoranKit_VelmoranKit.bundle), and in the
// source tree's VelmoranKit/Resources.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velmoran {

// One localization's strings table. An empty one (no path) finds nothing.
class WordsBundle {
public:
    WordsBundle() = default;
    WordsBundle(std::string language, std::filesystem::path path,
                std::unordered_map<std::string, std::string> table);

    // Reads "<lproj>/Localizable.strings"; nothing when the folder is missing.
    // A folder without a table, or a table that does not read, finds nothing.
    static std::shared_ptr<const WordsBundle> open(const std::filesystem::path& lproj);
    static std::unordered_map<std::string, std::string> parse(std::string_view text);

    const std::string& language() const { return language_; }
    const std::filesystem::path& path() const { return path_; }
    const std::string* find(std::string_view key) const;

private:
    std::string language_;
    std::filesystem::path path_;
    std::unordered_map<std::string, std::string> table_;
};

namespace Words {

// The folder of the kit's resource bundle, found once; empty when there is none.
const std::filesystem::path& kit();

// The bundle every text is looked up in, and the locale (an ICU locale
// identifier such as "ko_KR") that formats values in texts and lists. Both are
// swapped atomically, so readers on other threads see one or the other whole.
std::shared_ptr<const WordsBundle> bundle();
void setBundle(std::shared_ptr<const WordsBundle> bundle);
std::string locale();
void setLocale(std::string_view identifier);

// The text for a key; the key itself when the table lacks it.
std::string shown(std::string_view key);
// The text for a key; `fallback` when the table lacks it.
std::string shown(std::string_view key, std::string_view fallback);
// A text with inserted values: its key holds "%@" (or "%1$@", "%2$@", ...)
// where the values go, in order; "%%" is a percent sign.
std::string filled(std::string_view key, const std::vector<std::string>& values);

// The items as an and-list of the interface locale ("a, b, and c").
std::string list(const std::vector<std::string>& items);

// The interface languages the kit bundle offers ("Base" never among them).
const std::vector<std::string>& languages();
// The bundle of the offered language that best matches a language code, or
// nothing: no fallback to another language.
std::shared_ptr<const WordsBundle> wordsIn(std::string_view code);
// Switches the interface language; does nothing for a language the kit
// cannot show (or an empty code).
void use(std::string_view code);
bool runRightToLeft();
// The user's preferred languages as this machine states them (LANGUAGE,
// then the first of LC_ALL, LC_MESSAGES and LANG), most preferred first.
std::vector<std::string> preferredLanguages();

}  // namespace Words

}  // namespace velmoran

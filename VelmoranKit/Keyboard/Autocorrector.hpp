#pragma once
// Autocorrection at word ends: known words, names, capitals, jargon, chat
// shorthand and kept words stay; a lexicon guess replaces the typed word only
// when a keyboard-aware edit cost says it was a likely mistyping.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace velmoran {

class Lexicon;

class Autocorrector {
public:
    Autocorrector(std::shared_ptr<Lexicon> lexicon, std::string language);

    const std::shared_ptr<Lexicon>& lexicon() const { return lexicon_; }
    const std::string& language() const { return language_; }
    // Fixed replacements by lower-cased typed word, set by the owner.
    std::map<std::string, std::string> replacements;
    // Lower-cased words the user chose to keep as typed.
    std::set<std::string> keep;

    // The replacement of a finished word, or nothing to leave it. `named`: the
    // word's first capital was typed by the user, not put there by the keyboard.
    std::optional<std::string> correction(std::string_view word, bool named);

    // The candidate with its first character upper-cased when the typed word
    // begins with a capital (unless `keepFirst`).
    static std::string matchCase(std::string_view candidate, std::string_view typed, bool keepFirst);
    // English contractions typed without their apostrophes, by lower-cased form.
    static const std::map<std::string, std::string>& fixed();

private:
    std::shared_ptr<Lexicon> lexicon_;
    std::string language_;
};

namespace Slip {
// The QWERTY keys beside each letter key.
const std::map<char, std::set<char>>& beside();
// The English words a three-letter English word may be corrected to.
const std::set<std::string>& commonThree();
// Lower-cased words never corrected: jargon, chat shorthand, the product's
// own name and every word of the names the app catalogue shows.
const std::set<std::string>& leftAlone();
// The keyboard-aware edit cost of a typed word against a candidate; 99 when
// they cannot be compared.
int cost(std::string_view typed, std::string_view candidate, std::string_view language);
}  // namespace Slip

namespace MeasureWords {
// Lower-cased ISO currency codes and units.
const std::set<std::string>& codes();
// Words a unit may follow ("per kg").
const std::set<std::string>& leads();
// Whether a token is a unit or currency code standing after a number or a
// lead word in the text before it.
bool stands(std::string_view token, std::string_view before);
}  // namespace MeasureWords

}  // namespace velmoran

#pragma once
// The user's clean-up rules for dictated text and the pure functions that
// apply them: filler sounds dropped, stuttered repeats collapsed, spoken
// punctuation, small numbers and dates written out, the user's own word
// replacements, and tidy spacing and capitals. Nothing keeps state between
// calls; every pattern comes from Find's shared cache.
#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/Locale.hpp"

namespace velmoran {

struct DictationRules {
    // The form dates take in dictated text. (`short` is a C++ keyword, hence
    // the trailing underscore; its raw value is "short".)
    enum class DateStyle { asSaid, short_, numeric, iso };
    static constexpr std::array<DateStyle, 4> allDateStyles = {DateStyle::asSaid, DateStyle::short_,
                                                               DateStyle::numeric, DateStyle::iso};

    // One replacement of the user's own: `heard` as the recogniser writes it,
    // `written` in its place (empty deletes the phrase). `id` is a UUID in
    // its canonical hyphenated form.
    struct Word {
        std::string id;
        std::string heard;
        std::string written;

        Word() = default;
        Word(std::string id, std::string heard, std::string written)
            : id(std::move(id)), heard(std::move(heard)), written(std::move(written)) {}
        friend bool operator==(const Word&, const Word&) = default;
    };

    bool dropFillers = true;
    bool dropRepeats = true;
    bool spokenPunctuation = false;
    bool smallNumbersAsWords = false;
    DateStyle dates = DateStyle::asSaid;
    std::vector<Word> words;

    friend bool operator==(const DictationRules&, const DictationRules&) = default;

    // Every flag off, dates as said and no words: nothing to apply.
    bool isEmpty() const;

    // The cleaned text of one finished dictation in `language` (such as
    // "en-US" or "ko"), with dates written relative to `now` in `locale`.
    std::string apply(std::string_view text, std::string_view language, platform::Date now,
                      const platform::Locale& locale) const;

    // "pt-BR" -> "pt", "EN" -> "en".
    static std::string base(std::string_view language);
    static std::string withoutFillers(std::string_view text, std::string_view base);
    static std::string withoutRepeats(std::string_view text);
    static std::string replace(std::string_view heard, std::string_view written, std::string_view text);
    static std::string tidy(std::string_view text, bool capitalize);
    static bool dropsFillers(const std::vector<std::string>& languages);
    static bool spellsSmallNumbers(const std::vector<std::string>& languages);

    // Base code -> filler fragments ("um+": the letter may repeat).
    static const std::map<std::string, std::vector<std::string>>& fillers();
    static const std::set<std::string>& fillerLanguages();

    // Spoken punctuation ("comma", "new line", "open quote") as marks.
    static std::string marks(std::string_view text);
    // A lone digit 1 to 9 as a word, for the languages of `smallNumberLanguages`.
    static std::string smallNumbers(std::string_view text, std::string_view base);
    static const std::set<std::string>& smallNumberLanguages();

    // Every plain calendar date of the text in `style`. Years are compared and
    // dates formatted in the current time zone; the overload takes the
    // calendar whose time zone to use. (Named apart from the `dates` field,
    // which C++ does not let a member function share.)
    static std::string rewriteDates(std::string_view text, DateStyle style, platform::Date now,
                             const platform::Locale& locale);
    static std::string rewriteDates(std::string_view text, DateStyle style, platform::Date now,
                                    const platform::Locale& locale, const platform::Calendar& calendar);
};

std::string_view rawValue(DictationRules::DateStyle style);
std::optional<DictationRules::DateStyle> fromDateStyleRaw(std::string_view raw);

// Reading throws nlohmann::json exceptions on any missing key, wrong type,
// unknown date style or id that is not a UUID.
void to_json(nlohmann::json& json, const DictationRules::Word& word);
void from_json(const nlohmann::json& json, DictationRules::Word& word);
void to_json(nlohmann::json& json, const DictationRules& rules);
void from_json(const nlohmann::json& json, DictationRules& rules);

}  // namespace velmoran

template <>
struct std::hash<velmoran::DictationRules::Word> {
    std::size_t operator()(const velmoran::DictationRules::Word& word) const noexcept {
        const std::hash<std::string> text;
        std::size_t h = text(word.id);
        h = h * 31 + text(word.heard);
        return h * 31 + text(word.written);
    }
};

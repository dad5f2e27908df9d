#pragma once
// The prediction word lists of the keyboard languages and their compact,
// immutable index: completions, accented forms, next words, the word being
// typed at the end of a text and single-edit corrections.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmoran {

namespace PredictionWordTables {
// The list a keyboard language code reads ("pt-PT" and "pt-BR" read "pt",
// "de-CH" reads "de"), or nothing.
std::optional<std::string> name(std::string_view code);
// The packed word list of a list name ("hr" and "sr-Latn" one text).
std::optional<std::string_view> packed(std::string_view name);
// The packed phrase list of a list name (phrases separated by " | "), or
// nothing: nineteen lists have phrases.
std::optional<std::string_view> phrases(std::string_view name);
}  // namespace PredictionWordTables

class PredictionWords {
public:
    // The index of a language code's list, or nothing when the language has
    // no usable list.
    static std::shared_ptr<const PredictionWords> table(std::string_view code);

    // Words commonest first; phrases strongest first, words separated by spaces.
    PredictionWords(std::string code, const std::vector<std::string>& words, const std::vector<std::string>& phrases = {});

    // The key form of a text: lower case (the locale's rules when given, as a
    // BCP 47 code), marks and points dropped, apostrophes as "'".
    static std::string fold(std::string_view text, const std::optional<std::string>& locale = std::nullopt);

    std::vector<std::string> completions(std::string_view typed, std::size_t first) const;
    std::optional<std::string> accented(std::string_view typed) const;
    std::vector<std::string> next(std::optional<std::string_view> after, std::size_t first) const;
    std::vector<std::string> commonest(std::size_t n) const;
    std::optional<std::string> typedEnd(std::string_view text, std::size_t least) const;
    std::optional<std::uint32_t> rank(std::string_view word) const;
    std::optional<std::string> correction(std::string_view typed) const;

    const std::string& code() const { return code_; }
    std::size_t count() const { return ranks_.size(); }
    std::size_t memory() const;

private:
    static std::string small(std::string_view text, const std::optional<std::string>& locale);
    std::size_t lower(std::string_view key, bool past) const;
    std::string_view entry(std::size_t i) const;
    std::string word(std::uint32_t rank) const;
    std::optional<std::uint32_t> exact(std::string_view key) const;

    std::string code_;
    std::string keys_;
    std::vector<std::uint32_t> keyStarts_;
    std::vector<std::uint32_t> ranks_;
    std::string text_;
    std::vector<std::uint32_t> textStarts_;
    std::map<std::uint32_t, std::vector<std::uint32_t>> following_;
    std::vector<std::uint32_t> starters_;
    std::optional<std::string> locale_;
    std::vector<char32_t> alphabet_;
};

}  // namespace velmoran

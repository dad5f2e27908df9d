#pragma once
// How the date and time readers run their patterns: a text is converted to
// UTF-16 once and read by many patterns, each through a matcher kept per
// thread and reset to the new text, instead of a conversion, a cache lookup
// and a new matcher per search. Results are those of the same search through
// `Find` (a time-out of the engine ends a search as "no more matches"); like
// `Find::first`, `all` and `ranges`, every search is case-insensitive unless
// the pattern is registered as exact.
//
// `Cues` answers cheaply whether a pattern can possibly match, so that a pass
// whose words are all missing costs a few plain searches instead of a run of
// the pattern engine.
#include <array>
#include <bitset>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <unicode/unistr.h>

#include "VelmoranKit/Text/Find.hpp"

namespace velmoran::DateScan {

// A text in UTF-8 and UTF-16. The UTF-16 form is made on the first search:
// most texts are turned away by the cues and never searched at all.
class Text {
public:
    explicit Text(std::string_view utf8) : utf8_(utf8) {}
    explicit Text(std::string&& utf8) : utf8_(std::move(utf8)) {}
    const std::string& utf8() const { return utf8_; }
    const icu::UnicodeString& units() const;

private:
    std::string utf8_;
    mutable icu::UnicodeString units_;
    mutable bool converted_ = false;
};

// At most the last `n` characters of a text: the platform's cut, without
// walking the text's characters when it has no more bytes than that.
std::string_view lastCharacters(std::string_view text, std::size_t n);

bool has(const Find::Pattern& pattern, const Text& text);
std::optional<Find::Groups> first(const Find::Pattern& pattern, const Text& text);
std::vector<Find::Groups> all(const Find::Pattern& pattern, const Text& text);
std::vector<Find::Match> ranges(const Find::Pattern& pattern, const Text& text);
// The same for a pattern every match of which begins with one of the
// '|'-separated lower-case ASCII `words` where no ASCII letter, digit or
// underscore comes before it ("\b" then a word): the engine is tried only at
// those places instead of at every position. Only for texts that hold no
// character that case-folds into ASCII letters.
std::vector<Find::Match> rangesAt(const Find::Pattern& pattern, const Text& text, std::string_view words);
// `has` and `first` the same way, for the same patterns and texts.
bool hasAt(const Find::Pattern& pattern, const Text& text, std::string_view words);
std::optional<Find::Groups> firstAt(const Find::Pattern& pattern, const Text& text, std::string_view words);
// Every match replaced by the ICU template; the text itself when nothing
// matches or the template is broken.
std::string replace(const Find::Pattern& pattern, const Text& text, std::string_view templ);

// The same on a text used once.
bool has(const Find::Pattern& pattern, std::string_view text);
std::optional<Find::Groups> first(const Find::Pattern& pattern, std::string_view text);
std::vector<Find::Groups> all(const Find::Pattern& pattern, std::string_view text);
std::string replace(const Find::Pattern& pattern, std::string_view text, std::string_view templ);

// One registered pattern per entry of a table: `make(i)` gives the i-th
// pattern's text. For namespace-scope tables of patterns.
template <std::size_t N, class Make, std::size_t... I>
std::array<Find::Pattern, N> patternsOf(Make make, std::index_sequence<I...>) {
    return {{Find::Pattern(make(I))...}};
}
template <std::size_t N, class Make>
std::array<Find::Pattern, N> patternsOf(Make make) {
    return patternsOf<N>(make, std::make_index_sequence<N>{});
}

// What a text holds, for gates that must never say no where a pattern could
// match: the scripts it holds and its ASCII letters folded to lower case.
class Cues {
public:
    explicit Cues(std::string_view text) { reset(text); }
    void reset(std::string_view text);

    bool hangul() const { return hangul_; }
    bool latin() const { return latin_; }
    bool digit() const { return digit_; }
    // Kana or CJK ideographs.
    bool japanese() const { return japanese_; }
    // Whether the text may hold a match of a case-insensitive pattern every
    // match of which holds one of the '|'-separated literal words of `need`
    // (ASCII, Hangul or any other UTF-8). True for every need once the text
    // holds a character that case-folds into ASCII letters (ſ, ß, K, ﬀ, ...):
    // a plain search can no longer stand in for the engine.
    bool may(std::string_view need) const;
    // The same for a pattern every match of which holds one of the words
    // right after a "\b": only places not preceded by an ASCII letter, digit
    // or underscore count.
    bool mayWord(std::string_view need) const;
    bool foldsToAscii() const { return foldsToAscii_; }

private:
    // Whether the folded text may hold `word`: every byte and every pair of
    // bytes of it must be there. Never false where the word is there.
    bool mayHold(std::string_view word) const;

    std::string folded_;
    // The bytes of the folded text, and its pairs of bytes hashed into a few
    // hundred bits: most words of a gate are turned away by these without a
    // search.
    std::bitset<256> bytes_;
    std::bitset<4096> pairs_;
    bool hangul_ = false;
    bool latin_ = false;
    bool digit_ = false;
    bool japanese_ = false;
    bool foldsToAscii_ = false;
};

}  // namespace velmoran::DateScan

#pragma once
// The word list of a dictionary, kept sorted by lower-case form so that a
// prefix is one binary search: completions, the spellings of a word in other
// letter cases, and the words one typing slip away. Hunspell has no prefix
// search, so its dictionaries get one of these; scripted dictionaries use it
// too. Immutable once built; safe to share between threads.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Intelligence/SpellChecker.hpp"
#include "Platform/Intelligence/WordList.hpp"

namespace velmoran::platform {

class WordIndex {
public:
    // Words of more than this many characters are not indexed (and cannot
    // be near anything).
    static constexpr std::size_t longest = 60;

    WordIndex() = default;
    // `words` as they are spelled; duplicates are dropped, words that are
    // not valid UTF-8, empty or too long are left out. `rank` orders words
    // that share a prefix (unranked words after ranked ones, shorter first).
    // Throws Cancelled when `stop` fires while building.
    WordIndex(const WordList& words, const SpellChecker::Rank& rank, std::stop_token stop = {});
    WordIndex(const std::vector<std::string>& words, const SpellChecker::Rank& rank, std::stop_token stop = {})
        : WordIndex(WordList(words), rank, stop) {}

    std::size_t size() const { return entries_.size(); }

    // Up to `limit` words whose lower-case form begins with the prefix's and
    // is longer, commonest first.
    std::vector<std::string> completions(std::string_view prefix, std::size_t limit) const;
    // Whether the word is in the list exactly as written.
    bool contains(std::string_view word) const;
    // The listed words whose lower-case form is the word's, commonest first.
    std::vector<std::string> spellings(std::string_view word) const;
    // Up to `limit` listed words the word may have been meant as: its
    // spellings in other letter cases, and the words one slip away in lower
    // case (a letter dropped, added, doubled, swapped with the next or
    // replaced), one spelling each, in lower case when there is one. A name
    // of the same letters ("Paris" for "paris") comes first; then ranked
    // words, then the others, each by slip (another case, a swap, a doubled,
    // a replaced, a dropped, an added letter) and then by rank or length.
    // `known`, when given, is asked about each lower-case candidate the list
    // lacks (a list of stems only lacks most forms).
    using Known = std::function<bool(std::string_view word)>;
    std::vector<std::string> near(std::string_view word, std::size_t limit, const Known& known = {}) const;

    // The lower-case form words are compared in.
    static std::string key(std::string_view word);

private:
    struct Entry {
        std::uint32_t key = 0;
        std::uint32_t word = 0;
        std::uint32_t score = 0;
        std::uint16_t keyLength = 0;
        std::uint16_t wordLength = 0;
    };
    std::string_view keyOf(const Entry& entry) const { return {keys_.data() + entry.key, entry.keyLength}; }
    std::string_view wordOf(const Entry& entry) const { return {words_.data() + entry.word, entry.wordLength}; }
    // The entries whose key begins with `prefix` (all of them when `whole`
    // is false) or equals it (when true), as [first, last).
    std::pair<std::size_t, std::size_t> block(std::string_view prefix, bool whole) const;

    std::string keys_;
    std::string words_;
    std::vector<Entry> entries_;
    std::u32string alphabet_;  // the letters of the keys, commonest first
    SpellChecker::Rank rank_;
};

}  // namespace velmoran::platform

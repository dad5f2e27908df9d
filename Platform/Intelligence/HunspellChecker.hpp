#pragma once
// The spell checker of this machine: the Hunspell dictionaries of a folder
// (Debian's hunspell-* packages put them in /usr/share/hunspell), each an
// .aff and a .dic file named by its identifier. The environment variable
// VELMORAN_DICTIONARIES, or the constructor, moves the folder.
//
// A dictionary's word list is read once when it is opened and kept as a
// WordIndex: completions come from it, and so do the guesses one typing slip
// away, checked by Hunspell (for a dictionary whose forms were too many to
// index, every slip is asked of Hunspell); only a longer word with none of
// those asks Hunspell's own, much slower, suggestion search (for a caller
// that tells which words it takes, only when the index holds such a word
// within two slips: Hunspell could suggest no other it would take). A
// Hunspell handle is not thread-safe,
// so each is used under its own mutex, held for one call.
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Intelligence/SpellChecker.hpp"
#include "Platform/Intelligence/WordIndex.hpp"

class Hunspell;

namespace velmoran::platform {

class HunspellDictionary final : public SpellDictionary {
public:
    // Words longer than this (in characters) are never words and have no
    // guesses; Hunspell itself stops at 100 bytes of its encoding.
    static constexpr std::size_t longest = 60;
    // Guesses given for a word.
    static constexpr std::size_t guessCount = 12;
    // A word of this many characters with no guess in the index asks
    // Hunspell's own suggestions.
    static constexpr std::size_t searchFrom = 6;
    // ... and up to this many. Hunspell's search grows with the word: for a
    // long run of letters that is no word (a link, a name run together, a
    // key held down) it took tens of milliseconds at every key typed, and
    // nobody means such a run as a word two slips away.
    static constexpr std::size_t searchUpTo = 24;
    // Words indexed at most; past it a dictionary's forms are left out and
    // only its stems are indexed.
    static constexpr std::size_t wordBudget = 600'000;

    // Reads and checks the files. Throws SpellCheckerError or Cancelled.
    HunspellDictionary(std::string id, const std::filesystem::path& aff, const std::filesystem::path& dic,
                       const SpellChecker::Rank& rank, std::stop_token stop);
    ~HunspellDictionary() override;

    const std::string& id() const override { return id_; }
    bool isWord(std::string_view word) override;
    std::vector<std::string> guesses(std::string_view word) override;
    std::vector<std::string> guessesFor(std::string_view word, const Takes& takes) override;
    std::vector<std::string> completions(std::string_view prefix, std::size_t limit) override;
    std::size_t wordCount() const override { return index_.size(); }

    // Hunspell's own suggestions for a word, in its order.
    std::vector<std::string> suggestions(std::string_view word);
    // The encoding the dictionary declares.
    const std::string& encoding() const { return encoding_; }
    // False when the forms of its affix rules were too many to index.
    bool expanded() const { return expanded_; }
    // False when the index lacks words for the budget: guesses are then
    // checked against Hunspell itself.
    bool complete() const { return complete_; }

private:
    // The word in NFC and in the dictionary's encoding, or nothing when it
    // cannot be checked.
    std::optional<std::string> encoded(std::string_view word) const;
    bool spells(const std::string& encodedWord);
    // Whether the index holds a word within two slips of the typed one that
    // `takes` accepts; true when the index cannot tell (it lacks words
    // Hunspell knows, or the dictionary makes compounds).
    bool anyTakenWithinTwoSlips(std::string_view typed, const Takes& takes);

    // The index's words by length, for that question; made on first need.
    struct Slips;
    std::once_flag slipsMade_;
    std::unique_ptr<const Slips> slips_;

    std::string id_;
    std::string encoding_;
    bool expanded_ = true;
    bool complete_ = true;
    WordIndex index_;
    std::mutex lock_;  // guards handle_
    std::unique_ptr<Hunspell> handle_;
};

class HunspellChecker final : public SpellChecker {
public:
    static constexpr const char* folderVariable = "VELMORAN_DICTIONARIES";
    // $VELMORAN_DICTIONARIES when set and not empty, else /usr/share/hunspell.
    static std::filesystem::path defaultFolder();

    explicit HunspellChecker(std::filesystem::path folder = defaultFolder());

    std::vector<std::string> dictionaries() override;
    std::shared_ptr<SpellDictionary> open(const std::string& id, const Rank& rank, std::stop_token stop) override;
    // The same, as the Hunspell dictionary it is.
    std::shared_ptr<HunspellDictionary> openHunspell(const std::string& id, const Rank& rank, std::stop_token stop);

    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path folder_;
};

}  // namespace velmoran::platform

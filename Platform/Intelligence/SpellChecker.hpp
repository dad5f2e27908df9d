#pragma once
// The platform's spell checker, as the keyboard's lexicons ask it: which
// dictionaries are installed, and per dictionary whether a word is known,
// spelling guesses for a word and the words that complete a prefix.
//
// HunspellChecker (beside this file) reads Hunspell dictionaries from a
// folder; ScriptedSpellChecker (Platform/Simulation) answers from word lists
// a test gives it. Opening a dictionary parses files and builds its indexes,
// so it blocks: callers open off the main thread. An open dictionary is safe
// to ask from any thread.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace velmoran::platform {

// A dictionary that cannot be used: its files are missing, empty or damaged.
class SpellCheckerError : public std::runtime_error {
public:
    enum class Kind { missing, empty, damaged };
    SpellCheckerError(Kind kind, std::string dictionary, const std::string& detail);
    Kind kind() const { return kind_; }
    const std::string& dictionary() const { return dictionary_; }

private:
    Kind kind_;
    std::string dictionary_;
};

std::string_view rawValue(SpellCheckerError::Kind kind);

class SpellDictionary {
public:
    virtual ~SpellDictionary() = default;
    virtual const std::string& id() const = 0;
    // Whether the word is spelled right, in the case it is written in.
    virtual bool isWord(std::string_view word) = 0;
    // Words the misspelled word probably meant, likeliest first; empty for
    // a word that cannot be checked (too long, not writable in the
    // dictionary's encoding).
    virtual std::vector<std::string> guesses(std::string_view word) = 0;
    // Whether a caller would take a word (its letters in lower case) as the
    // one meant.
    using Takes = std::function<bool(std::string_view letters)>;
    // The guesses for a caller that takes only what `takes` accepts: the same
    // as guesses(word), except that a costly search may be left out when no
    // word it could find would be taken.
    virtual std::vector<std::string> guessesFor(std::string_view word, const Takes& takes) {
        (void)takes;
        return guesses(word);
    }
    // Up to `limit` words longer than the prefix that begin with it
    // (compared in lower case), commonest first.
    virtual std::vector<std::string> completions(std::string_view prefix, std::size_t limit) = 0;
    // How many words the completions come from.
    virtual std::size_t wordCount() const = 0;
};

class SpellChecker {
public:
    // How common a word is: 0 the commonest, nothing when unknown. Given by
    // the opener, so completions and guesses can put common words first.
    using Rank = std::function<std::optional<std::uint32_t>(std::string_view word)>;

    virtual ~SpellChecker() = default;
    // The identifiers of the installed dictionaries in underscore form
    // ("en_US", "ko", "sr_Latn_RS"), sorted.
    virtual std::vector<std::string> dictionaries() = 0;
    // Opens one installed dictionary. Blocking; throws SpellCheckerError
    // when it cannot be used and Cancelled when `stop` fires first.
    virtual std::shared_ptr<SpellDictionary> open(const std::string& id, const Rank& rank, std::stop_token stop) = 0;
};

}  // namespace velmoran::platform

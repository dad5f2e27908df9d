#pragma once
// A spell checker whose dictionaries are word lists a test installs: a word
// is known when it is listed as written, or in lower case when listed so;
// guesses are those scripted for the word, else the listed words one slip
// away; completions come from the list. A dictionary can be made to fail to
// open, and opening can be held until the test lets it go, so that a test
// sees the state before a load ends.
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Intelligence/SpellChecker.hpp"

namespace velmoran::platform {

class ScriptedSpellChecker final : public SpellChecker {
public:
    void install(std::string id, std::vector<std::string> words,
                 std::map<std::string, std::vector<std::string>> guesses = {});
    // Opening the dictionary throws this kind of error.
    void fail(std::string id, SpellCheckerError::Kind kind);
    // While held, open() waits (until released or stopped).
    void hold();
    void release();

    std::vector<std::string> dictionaries() override;
    std::shared_ptr<SpellDictionary> open(const std::string& id, const Rank& rank, std::stop_token stop) override;
    // The identifiers opened so far, in order.
    std::vector<std::string> opened() const;

private:
    struct Entry {
        std::vector<std::string> words;
        std::map<std::string, std::vector<std::string>> guesses;
        std::optional<SpellCheckerError::Kind> failure;
    };
    mutable std::mutex lock_;
    std::condition_variable_any released_;
    bool held_ = false;
    std::map<std::string, Entry> entries_;
    std::vector<std::string> opened_;
};

}  // namespace velmoran::platform

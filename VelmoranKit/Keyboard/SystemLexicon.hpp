#pragma once
// The lexicon of a keyboard language over the platform's spell checker.
//
// Lexicons::forLanguage(code) picks the installed dictionary for a keyboard
// language (Dictionaries::pick over the checker's dictionaries) and gives its
// SystemLexicon, one per dictionary, kept until trim() lets it go, so that a
// language switched away from and back is not loaded again; a language with
// no dictionary gets a NoLexicon. A SystemLexicon loads its dictionary in a
// background task of its own: until the load ends, and for good when the
// dictionary cannot be used, it answers as a NoLexicon does (no completions,
// every word known, no guesses), so typing goes on and nothing is corrected
// by a checker that is not there. A failed load is recorded as a diagnostics
// event ("lexicon.failed") with the dictionary and the kind of problem.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Intelligence/SpellChecker.hpp"
#include "Platform/Runtime/TaskGroup.hpp"
#include "VelmoranKit/Keyboard/LanguageCatalog.hpp"

namespace velmoran {

class SystemLexicon final : public Lexicon {
public:
    enum class State { loading, ready, noChecker };
    // Completions given for a prefix, commonest first.
    static constexpr std::size_t completionCount = 48;

    using Note = std::function<void(std::string_view event, const std::map<std::string, double>& measures,
                                    const std::map<std::string, std::string>& tags)>;

    // Starts loading `dictionary` from `checker`; `language` names the
    // prediction list whose ranks put common words first.
    SystemLexicon(std::shared_ptr<platform::SpellChecker> checker, std::string dictionary, std::string language,
                  Note note);
    // Stops a load still running and waits for it.
    ~SystemLexicon() override;
    SystemLexicon(const SystemLexicon&) = delete;
    SystemLexicon& operator=(const SystemLexicon&) = delete;

    std::vector<std::string> completions(const std::string& prefix) override;
    bool isWord(const std::string& word) override;
    std::vector<std::string> guesses(const std::string& word) override;
    std::vector<std::string> guessesFor(const std::string& word, const Takes& takes) override;

    const std::string& dictionary() const { return dictionary_; }
    State state() const;
    // Why there is no checker, once the load failed.
    std::optional<std::string> problem() const;
    // Waits until the load ends or `limit` passes; true when the dictionary
    // is ready.
    bool wait(std::chrono::milliseconds limit) const;

    struct Shared;

private:
    std::shared_ptr<platform::SpellDictionary> ready() const;

    std::string dictionary_;
    std::shared_ptr<Shared> shared_;
    platform::TaskGroup loads_;  // last: stopped and waited for before the rest goes
};

class Lexicons {
public:
    using Note = SystemLexicon::Note;

    // `note` records diagnostics events (the shared journal when empty).
    explicit Lexicons(std::shared_ptr<platform::SpellChecker> checker, Note note = {});

    // The lexicons over this machine's spell checker (HunspellChecker).
    static Lexicons& shared();
    // The lexicon of a keyboard language code over the shared checker: the
    // host makes each language's TypingPredictor and Autocorrector with it.
    static std::shared_ptr<Lexicon> forLanguage(std::string_view code);

    std::shared_ptr<Lexicon> lexicon(std::string_view code);
    // Lets go of the lexicons that none of these keyboard language codes
    // uses (a lexicon still held elsewhere lives on with its holder).
    void trim(const std::set<std::string>& keeping);
    // The dictionary a keyboard language code uses, or nothing when none
    // of the installed ones fits it: Dictionaries::pick of the code, then
    // of each of the language's input modes and their language parts,
    // among the dictionaries written in the language's script.
    std::optional<std::string> dictionary(std::string_view code);
    // The same choice among given identifiers.
    static std::optional<std::string> dictionary(std::string_view code, const std::vector<std::string>& available);

private:
    std::shared_ptr<platform::SpellChecker> checker_;
    Note note_;
    std::mutex lock_;
    std::map<std::string, std::shared_ptr<SystemLexicon>> lexicons_;  // by dictionary
};

}  // namespace velmoran

#pragma once
// The crossover engine: it notices words typed on the wrong keyboard
// language and offers or makes the word meant. The keyboard model owns one.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Keyboard/CrossoverField.hpp"
#include "VelmoranKit/Keyboard/CrossoverMemory.hpp"
#include "VelmoranKit/Keyboard/CrossoverSecret.hpp"
#include "VelmoranKit/Keyboard/LanguageCatalog.hpp"

namespace velmoran {

// A wrong-language reading offered in the bar (`done` false) or made in the
// field (`done` true) for the current word.
struct Crossing {
    std::string typed;
    std::string meant;
    KeyboardLanguage from;
    KeyboardLanguage to;
    bool done = false;
    std::string after;  // what was typed after the word

    friend bool operator==(const Crossing&, const Crossing&) = default;
};

class CrossoverEngine {
public:
    // A word and a language to the autocorrection of the word, or none.
    using Fixes = std::function<std::optional<std::string>(const std::string& word, const KeyboardLanguage&)>;
    // A word, a language and whether it must be whole: whether the language's list holds it.
    using Listed = std::function<bool(const std::string& word, const KeyboardLanguage&, bool whole)>;

    CrossoverEngine() = default;
    CrossoverEngine(const CrossoverEngine&) = delete;
    CrossoverEngine& operator=(const CrossoverEngine&) = delete;

    // Set by the keyboard model.
    Fixes fixes;
    Listed listed;
    std::function<bool()> fixesAtOnce;
    bool learns = true;
    // What was learnt of this user, and the key of its word numbers; the
    // keyboard replaces both together when it loads the stored memory.
    CrossoverMemory memory{platform::Date::now()};
    CrossoverSecret secret = CrossoverSecret::fresh();
    // The date given to the last `forget`.
    std::optional<platform::Date> forgotten;
    CrossoverField field = CrossoverField::text;
    bool keepsAsTyped = false;

    // Presses in the current word run.
    std::size_t run() const { return run_; }

    // Ends the current word run.
    void end();
    // Ends the run and goes back to the starting belief.
    void reset();
    // Forgets the kept word and the earlier words of the run, so that delete
    // cannot reach an older change.
    void forgetBack();
    // Clears what was learnt.
    void forget(std::optional<platform::Date> date);
    // The keyboard corrected a word to `text` in `language`.
    void corrected(const std::string& text, const KeyboardLanguage& language);

private:
    std::size_t run_ = 0;
};

}  // namespace velmoran

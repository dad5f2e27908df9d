#pragma once
// The crossover engine: it notices words typed on the wrong keyboard
// language and offers or makes the word meant. The keyboard model owns one.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "VelmoranKit/Keyboard/LanguageCatalog.hpp"

namespace velmoran {

// The kind of field the engine works in; stored as its raw value.
enum class CrossoverField { text, chat, search, social, form, closed };
inline constexpr CrossoverField allCrossoverFields[] = {CrossoverField::text,   CrossoverField::chat,
                                                        CrossoverField::search, CrossoverField::social,
                                                        CrossoverField::form,   CrossoverField::closed};
std::string_view rawValue(CrossoverField field);
std::optional<CrossoverField> fromCrossoverFieldRaw(std::string_view raw);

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
    // The keyboard corrected a word to `text` in `language`.
    void corrected(const std::string& text, const KeyboardLanguage& language);

private:
    std::size_t run_ = 0;
};

}  // namespace velmoran

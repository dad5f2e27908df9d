#pragma once
// The crossover scorer: how likely the typed word is what the user meant in
// the keyboard's language, against every reading of the same presses on the
// user's other languages. Scores are natural logs in 32-bit floats; every
// comparison with not-a-number is false, so one never leads to a change.
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "VelmoranKit/Keyboard/CrossoverDecoder.hpp"
#include "VelmoranKit/Keyboard/LanguageCatalog.hpp"

namespace velmoran {

class CrossoverTongue;

// How well one text fits one language.
struct CrossoverWeight {
    float known = -INFINITY;  // ln share among known words, less 3 per extra step
    float novel = -INFINITY;  // ln mass as an unlisted word
    float cost = 0;           // touch distance
    int keys = 1;             // keystroke letters, at least 1
    float chance = 0;         // ln mass as random keys
    std::optional<bool> dictionary;
    bool whole = false;
    float own = 0;  // the learnt memory's bonus for another language's reading, 0 to 5
    float letters = 0;  // the letter cost the novel mass was taken with

    // The novel mass adjusted by the dictionary's answer.
    float adjusted() const;
    float total() const;
    bool isWord() const;
    friend bool operator==(const CrossoverWeight&, const CrossoverWeight&) = default;
};

// What the scorer may ask of outside knowledge; every callback may be empty
// (its default) and must be callable from any thread.
struct CrossoverKnowing {
    struct Seen {
        float share = 0;
        float seen = 0;
    };
    using Share = std::function<Seen(const std::string& canonical, const KeyboardLanguage&, bool here)>;
    using IsName = std::function<bool(const std::string& lowered)>;
    using Letters = std::function<std::optional<float>(const std::vector<std::string>&, const KeyboardLanguage&)>;
    using Model =
        std::function<std::optional<float>(const std::vector<std::string>&, const KeyboardLanguage&, bool whole)>;
    using ModelWeighs = std::function<bool(const KeyboardLanguage&, const KeyboardLanguage&)>;

    Share share;
    IsName isName;
    Letters letters;
    Model model;  // the letter-pack model when empty
    ModelWeighs modelWeighs;  // the letter-pack pairing when empty

    // The knowing for comparing two languages: without the letter-pack model
    // when it may not weigh them.
    CrossoverKnowing pair(const KeyboardLanguage& a, const KeyboardLanguage& b) const;
    CrossoverKnowing on(const KeyboardLanguage& language, const std::vector<KeyboardLanguage>& against) const;

    Seen shareOf(const std::string& canonical, const KeyboardLanguage& language, bool here) const;
    bool names(const std::string& lowered) const;
    std::optional<float> lettersOf(const std::vector<std::string>& letters, const KeyboardLanguage& language) const;
    std::optional<float> modelOf(const std::vector<std::string>& letters, const KeyboardLanguage& language,
                                 bool whole) const;
    bool weighs(const KeyboardLanguage& a, const KeyboardLanguage& b) const;
};

struct CrossoverVerdict {
    struct Meant {
        KeyboardLanguage language;
        std::string text;
        CrossoverReading reading;
        CrossoverWeight weight;
        float prior = 0;
        float odds = 0;
        float own = 0;
        int slips = 0;  // spelling slips of a mended reading; 0 for a decoded one
    };
    struct Same {
        KeyboardLanguage language;
        CrossoverWeight weight;
    };
    struct Question {
        std::string word;
        std::optional<KeyboardLanguage> language;  // none: the typed word in the current language
        friend bool operator==(const Question&, const Question&) = default;
    };

    std::string typed;
    CrossoverWeight here;
    float slip = -INFINITY;
    float odd = -INFINITY;
    std::vector<Same> same;
    std::vector<Meant> meant;
    int letters = 0;
    bool whole = false;

    const Meant* first() const { return meant.empty() ? nullptr : &meant.front(); }
    float margin() const;
    // The `same` language the typed text weighs most in, and by how much more than here.
    std::optional<std::pair<KeyboardLanguage, float>> written() const;

    // The words worth asking the dictionary about, at most six.
    std::vector<Question> questions(float near) const;
    void answered(bool isWord, const std::string& word, const std::optional<KeyboardLanguage>& language);
    // Adds the nearest correct spellings of readings no list knows; true when any was added.
    using Tongues = std::function<const CrossoverTongue*(const KeyboardLanguage&)>;
    using Fix = std::function<std::optional<std::string>(const std::string&, const KeyboardLanguage&)>;
    bool mend(const CrossoverTongue& current, const Tongues& tongues, const CrossoverKnowing& knowing, const Fix& fix);

    // Computes every meant's odds and sorts them, highest first.
    void settle();
};

namespace CrossoverScorer {

struct Other {
    const CrossoverTongue* tongue = nullptr;
    float prior = 0;
};

// ln(e^a + e^b); minus infinity when both are (a not-a-number counts as minus infinity).
float logSum(float a, float b);

CrossoverVerdict weigh(const std::vector<CrossoverPress>& presses, const std::string& standing,
                       const CrossoverTongue& current, const std::vector<Other>& others, bool capital, bool whole,
                       const CrossoverKnowing& knowing);
CrossoverWeight weight(const CrossoverReading& reading, const CrossoverTongue& tongue, bool whole,
                       const CrossoverKnowing& knowing, bool here);
// The ln share of a text as a listed word (or short form or name) of the tongue.
std::optional<float> listed(const std::string& text, const CrossoverTongue& tongue, const CrossoverKnowing& knowing);
bool differs(const CrossoverReading& reading, const std::string& typed, const std::string& plain);

// A cost for letters where the language's script does not put them.
float misplacedCost(const std::string& text, const CrossoverTongue& tongue, bool whole);
// The ln mass of the typed text being a name, a code or random letters.
float oddity(const CrossoverReading& reading, const std::vector<std::string>& letters, const CrossoverTongue& tongue);

}  // namespace CrossoverScorer

// How easily a typed word is a plain slip of a word of its own language: a
// letter left out, two neighbours swapped, or a letter too many. The scorer
// counts it against every other language's reading.
namespace CrossoverSlips {

// The ln mass of the slips that explain the keystroke letters on the tongue,
// less the typed touch distance; minus infinity when the word cannot be
// weighed (no letter table, fewer than 3 or more than 14 letters, a letter
// the table does not hold).
float weigh(const std::vector<std::string>& letters, float distance, const CrossoverTongue& tongue, bool whole);

}  // namespace CrossoverSlips

}  // namespace velmoran

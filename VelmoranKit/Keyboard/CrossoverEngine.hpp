#pragma once
// The crossover engine: it notices words typed on the wrong keyboard
// language and offers or makes the word meant. The keyboard model owns one
// and feeds it every key press of the word in progress; everything runs on
// the main queue, except the building of tongues, which may run off it.
//
// Its operations are kept, by side, in CrossoverEngine.cpp (state, word
// flow, tongues), +Weigh.cpp, +Decide.cpp, +React.cpp and +Learn.cpp.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Date.hpp"
#include "Platform/Runtime/MainTask.hpp"
#include "VelmoranKit/Keyboard/CrossoverBelief.hpp"
#include "VelmoranKit/Keyboard/CrossoverField.hpp"
#include "VelmoranKit/Keyboard/CrossoverMemory.hpp"
#include "VelmoranKit/Keyboard/CrossoverPolicy.hpp"
#include "VelmoranKit/Keyboard/CrossoverScorer.hpp"
#include "VelmoranKit/Keyboard/CrossoverSecret.hpp"
#include "VelmoranKit/Keyboard/LanguageCatalog.hpp"
#include "VelmoranKit/Keyboard/LanguageKeys.hpp"
#include "VelmoranKit/Keyboard/LanguageSwitching.hpp"
#include "VelmoranKit/Keyboard/TouchCalibration.hpp"

namespace velmoran {

class CrossoverTongue;

// A wrong-language reading offered in the bar (`done` false) or made in the
// field (`done` true) for the current word.
struct Crossing {
    std::string typed;
    std::string meant;
    KeyboardLanguage from;
    KeyboardLanguage to;
    bool done = false;
    std::string after;  // what was typed after the word
    bool fresh = false;  // a change with nothing typed after it but `after`
    std::string lastTyped;
    std::string lastMeant;
    std::string crossedAt;  // the typed text when a word in progress was changed
    std::string most;       // the longest typed text the word reached after that
    bool sure = false;
    std::vector<CrossoverReading::Step> steps;
    bool split = false;  // covers only part of a word
    // An offer of a reading the engine would have made, held back because the
    // typed word is also a slip of a word of its own language.
    bool slip = false;

    friend bool operator==(const Crossing&, const Crossing&) = default;
};

// The word in progress.
struct CrossoverRun {
    struct Crossed {
        KeyboardLanguage from;
        std::string typed;
        int presses = 0;
        friend bool operator==(const Crossed&, const Crossed&) = default;
    };

    std::vector<CrossoverPress> presses;
    std::string text;  // the word as it stands in the field
    bool alone = true;
    bool capital = false;
    std::optional<std::uint32_t> before;  // the script of the nearest letter before the word
    bool left = false;                    // given up on: not judged
    std::optional<std::string> tookBack;  // pair key of a crossing taken back by hand
    bool doubted = false;
    bool asTyped = false;
    bool afterNumber = false;
    bool glued = false;
    std::optional<Crossed> crossed;  // changed while still being typed

    friend bool operator==(const CrossoverRun&, const CrossoverRun&) = default;
};

// A finished word kept for a later change reaching back over it.
struct CrossoverWord {
    CrossoverRun run;
    std::string after;
    std::optional<CrossoverVerdict> verdict;
};

// A change the engine asks the keyboard to make.
struct CrossoverChange {
    std::string typed;
    std::string meant;
    std::string lastTyped;
    std::string lastMeant;
    KeyboardLanguage from;
    KeyboardLanguage to;
    std::vector<CrossoverReading::Step> steps;
    bool whole = false;
    int back = 0;
    float evidence = 0;
};

// One question put to the word tests, and the key of their answers.
struct CrossoverAsk {
    std::string language;
    bool whole = false;
    std::string text;
    friend auto operator<=>(const CrossoverAsk&, const CrossoverAsk&) = default;
};

// A word cut at a language seam: one side kept as typed, the other read
// again on the other language's layout.
struct CrossoverSplit {
    std::string typed;
    std::string meant;
    KeyboardLanguage from;
    KeyboardLanguage to;
    int at = 0;  // letters in the head
    bool headIsOther = false;
    std::string stands;  // the side kept as typed
    float evidence = 0;
    bool strong = false;
    friend bool operator==(const CrossoverSplit&, const CrossoverSplit&) = default;
};

class CrossoverEngine {
public:
    // One keyboard language as handed to the engine.
    struct Keys {
        KeyboardLanguage language;
        std::string layout;
        CurrencyKeys currency;
        friend bool operator==(const Keys&, const Keys&) = default;
    };
    struct Shape {
        double width = 0;
        bool compact = false;
        bool globe = false;
        friend bool operator==(const Shape&, const Shape&) = default;
    };
    struct Learnt {
        std::string word;
        KeyboardLanguage language;
        friend bool operator==(const Learnt&, const Learnt&) = default;
    };
    struct Began {
        KeyboardLanguage keys;
        KeyboardLanguage meant;
        friend bool operator==(const Began&, const Began&) = default;
    };
    struct Again {
        bool meant = false;
        bool word = false;
    };
    using Tongue = std::shared_ptr<const CrossoverTongue>;
    using Tongues = std::map<std::string, Tongue>;
    // The host's dictionary: true known, false unknown, nothing when it cannot tell.
    using Knows = std::function<std::optional<bool>(const std::string& word, const KeyboardLanguage&, bool whole)>;
    // A word, a language and whether it must be whole: whether the language's list holds it.
    using Listed = std::function<bool(const std::string& word, const KeyboardLanguage&, bool whole)>;
    // A word and a language to the autocorrection of the word, or none.
    using Fixes = std::function<std::optional<std::string>(const std::string& word, const KeyboardLanguage&)>;

    CrossoverEngine();
    ~CrossoverEngine();
    CrossoverEngine(const CrossoverEngine&) = delete;
    CrossoverEngine& operator=(const CrossoverEngine&) = delete;

    // ---- set by the keyboard ------------------------------------------------
    LanguageSwitching mode = LanguageSwitching::off;
    CrossoverField field = CrossoverField::text;
    bool keepsAsTyped = false;
    bool learns = true;
    // What was learnt of this user, and the key of its word numbers; the
    // keyboard replaces both together when it loads the stored memory.
    CrossoverMemory memory{platform::Date::now()};
    CrossoverSecret secret = CrossoverSecret::fresh();
    std::function<void()> onLearnt;
    Listed listed;
    Fixes fixes;
    std::function<bool()> fixesAtOnce;
    std::set<std::string> names;  // lower case
    bool atOnce = false;          // build tongues inside `prepare`
    std::optional<TouchCalibration> touches;

    const Knows& knows() const { return knows_; }
    // A new dictionary is tested again before it is trusted.
    void setKnows(Knows knows);
    const std::vector<Keys>& keys() const { return keys_; }
    // Other keys drop the tongues.
    void setKeys(std::vector<Keys> keys);

    // ---- read by the keyboard -----------------------------------------------
    CrossoverRun run;
    std::vector<CrossoverWord> earlier;  // oldest first, at most 4
    CrossoverBelief belief;
    std::optional<platform::Date> forgotten;  // the date given to the last `forget`
    const Tongues& tongues() const { return tongues_; }
    const CrossoverTongue* tongue(const KeyboardLanguage& language) const;
    const Shape& shape() const { return shape_; }
    bool building() const { return making_.has_value(); }

    // ---- state and word flow ----------------------------------------------------
    // Whether the keyboard should feed the engine at all.
    bool isOn(int languages) const;
    void prepare(double width, bool compact, bool globe);
    void drop();
    // One press of the word in progress, after its edit: the text before the
    // caret before and after it, the text after the caret, and whether the
    // word starts capitalised.
    void pressed(const CrossoverPress& press, const std::string& was, const std::string& now,
                 const std::string& after, bool capital);
    void leave();
    void end();
    void reset();
    void switched(bool byHand);
    // The delete key reached text before the word in progress.
    void forgetBack();
    // The keyboard corrected the last word to `word` in `language`.
    void corrected(const std::string& word, const KeyboardLanguage& language);
    // The script of the nearest letter among the last 24 scalars of the text.
    static std::optional<std::uint32_t> writing(std::string_view before);

    // ---- weighing --------------------------------------------------------------
    CrossoverKnowing knowing() const;
    void weigh(const KeyboardLanguage& on, const std::function<void(const CrossoverVerdict&)>& then);
    std::optional<CrossoverVerdict> wholeWord(const KeyboardLanguage& on);
    std::optional<Again> weighAgain(const std::string& typed, const KeyboardLanguage& on);
    std::optional<float> evidence(const std::string& typed, const KeyboardLanguage& on);
    bool trusts(const KeyboardLanguage& language);
    bool isCold() const;
    bool warmNext();
    bool isWord(const CrossoverVerdict::Meant& meant, bool whole);
    bool word(const std::string& text, const CrossoverTongue& tongue, bool whole);

    // ---- deciding --------------------------------------------------------------
    CrossoverPolicy::Decision decide(const CrossoverVerdict& verdict, const KeyboardLanguage& on) const;
    std::optional<CrossoverChange> gluedEnd(const KeyboardLanguage& on);
    bool isPutBack(std::uint32_t number) const;
    // Whether the correction of the language a word was typed in spells it
    // as another word of that language, other than a name: a slip of that word.
    bool slipOf(const std::string& typed, const KeyboardLanguage& on) const;

    // ---- changes and reactions ---------------------------------------------------
    CrossoverChange change(const CrossoverVerdict::Meant& meant, const KeyboardLanguage& on, bool whole, bool back);
    void crossed(const CrossoverChange& change);
    void tookBack(const Crossing& crossing, bool whole, bool byHand);
    void wasNoWord(const Crossing& crossing);
    void stands(const Crossing& crossing);
    void goneAgain(const Crossing& crossing);
    void turnedByHand(const KeyboardLanguage& to);
    void taken(const Crossing& crossing);
    void refused(const Crossing& crossing);
    void letGo(const Crossing& crossing);
    void unwanted(const Crossing& crossing);

    // ---- splits at a language seam ---------------------------------------------
    std::optional<CrossoverSplit> split(const KeyboardLanguage& on, bool whole);
    std::optional<CrossoverSplit> splitBack(const std::string& typed, const KeyboardLanguage& from,
                                            const KeyboardLanguage& to);
    // Whether the word is a word the host's dictionary knows with one letter
    // of the tongue's keys left out (ausing: causing).
    bool lacksALetter(const std::string& typed, const CrossoverTongue& tongue);
    // Whether a Korean text begins with the keystrokes of a glued particle.
    static bool startsParticle(const std::string& text);
    // Whether the tongue's common words hold the text.
    static bool inList(const std::string& text, const CrossoverTongue& tongue);

    // ---- learning ----------------------------------------------------------------
    void stood(const std::optional<CrossoverVerdict>& verdict, const std::string& after, const KeyboardLanguage& on,
               bool learnable);
    static bool learnable(std::string_view word);
    int times(const std::string& word, const KeyboardLanguage& in) const;
    std::optional<KeyboardLanguage> best(float over) const;
    std::optional<KeyboardLanguage> assists(const std::function<bool(const KeyboardLanguage&)>& test) const;
    void forget(std::optional<platform::Date> date);
    void unkeep();

    // The tongues of keys at a shape, off the main queue when asked to.
    static Tongues make(const std::vector<Keys>& keys, Shape shape, const std::optional<TouchCalibration>& touches);

    // Learning state, read by tests and the keyboard's diagnostics.
    const std::optional<Learnt>& kept() const { return kept_; }
    const std::optional<Learnt>& maybe() const { return maybe_; }
    int row() const { return row_; }
    int words() const { return words_; }
    const std::map<std::string, float>& written() const { return written_; }
    const std::optional<Crossing>& deleted() const { return deleted_; }
    const CrossoverKept& putBack() const { return putBack_; }
    const std::optional<Began>& began() const { return began_; }
    const std::map<std::string, bool>& trusted() const { return trusted_; }

private:
    struct Question {
        CrossoverRun run;
        const CrossoverTongue* current = nullptr;
        std::vector<CrossoverScorer::Other> others;
        CrossoverKnowing knowing;
    };

    bool follow(const std::string& was, const std::string& now);
    void count();
    void build();
    void makeNow();
    std::vector<KeyboardLanguage> languages() const;
    std::optional<Question> question(const KeyboardLanguage& on);
    std::optional<Question> questionAgain(const std::string& typed, const KeyboardLanguage& on);
    CrossoverVerdict answered(CrossoverVerdict verdict, const KeyboardLanguage& on, const CrossoverKnowing& knowledge);
    // A question weighed by the scorer and answered from the dictionaries.
    CrossoverVerdict weighed(const Question& question, bool whole, const KeyboardLanguage& on);
    // The run weighed again after a change made inside it, as `typed` on the
    // language it was typed in against `on`; none without that question.
    std::optional<CrossoverVerdict> weighedAgain(const std::string& typed, const KeyboardLanguage& on);
    void ask(CrossoverVerdict& verdict, const KeyboardLanguage& on);
    // What the host's dictionary says of a word, when it is trusted and can
    // tell; for another language's reading, else whether its word list has it.
    std::optional<bool> dictionaryAnswer(const std::string& word, const KeyboardLanguage& language, bool whole,
                                         bool reading);
    bool tryDictionary(const KeyboardLanguage& language);
    // The single letters the tongue's letter keys type unshifted.
    static std::vector<std::string> keyLetters(const CrossoverTongue& tongue);
    std::uint32_t refusal(const std::string& typed, const KeyboardLanguage& from, const KeyboardLanguage& to) const;
    CrossoverPolicy::Decision gluedWord(const CrossoverVerdict& verdict, const CrossoverTongue& current,
                                        const KeyboardLanguage& on) const;
    void reject(const Crossing& crossing, float surer);
    void keep(std::uint32_t number);
    bool learnsHere() const;
    void note(const CrossoverVerdict& verdict);
    void add(const Learnt& word);
    void changed();
    CrossoverPolicy::Tongues lookup() const;
    struct Part {
        std::string text;
        float evidence = 0;
        bool strong = false;
    };
    std::optional<CrossoverSplit> splitOf(const CrossoverRun& run, const KeyboardLanguage& on, bool whole);
    std::optional<Part> part(const std::string& kept, bool keptWhole, const std::string& theirs, bool theirsWhole,
                             const std::vector<CrossoverPress>& presses, const CrossoverTongue& on,
                             const CrossoverTongue& other, const CrossoverKnowing& knowing);

    Knows knows_;
    std::vector<Keys> keys_;
    std::optional<Learnt> kept_;
    std::optional<Learnt> maybe_;
    std::optional<KeyboardLanguage> keptBefore_;
    int row_ = 0;
    std::set<std::uint32_t> counted_;
    std::optional<Began> began_;
    int words_ = 0;
    int unsaved_ = 0;
    CrossoverKept putBack_;
    std::optional<Crossing> deleted_;
    std::map<std::string, bool> trusted_;
    int warmed_ = 0;
    std::map<std::string, float> written_;
    std::map<CrossoverAsk, bool> splitAnswers_;
    Tongues tongues_;
    Shape shape_;
    std::optional<platform::MainTask> making_;
    std::map<std::uint32_t, int> passedBy_;
    // Held only by the engine: the background build's task is owned by it
    // and ends at its next wait once the engine is gone.
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace velmoran

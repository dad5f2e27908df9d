// The keyboard model's words: the suggestion bar's requests and re-ranking,
// Korean suggestions, the previous word that next words follow, the word
// lists and the Korean table loaded in the background, and the letter
// weights of the next key.
#include <algorithm>
#include <set>

#include <unicode/uchar.h>

#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Keyboard/Autocorrector.hpp"
#include "VelmoranKit/Keyboard/FieldPen.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"
#include "VelmoranKit/Keyboard/KoreanWords.hpp"
#include "VelmoranKit/Keyboard/PredictionWords.hpp"
#include "VelmoranKit/Keyboard/TypingPredictor.hpp"

namespace velmoran {
namespace {

// How many candidates a request asks for: ten when the crossover engine learns, so that re-ranking
// by use has a pool to pick the two shown from; otherwise two, which is already the shown count.
constexpr std::size_t wantedLearning = 10;
constexpr std::size_t wantedPlain = 2;
constexpr std::size_t shown = 2;

// A linear search that relies on KeyboardLanguage equality; the lists are the user's few
// languages.
bool isOn(const std::vector<KeyboardLanguage>& languages, const KeyboardLanguage& language) {
    return std::find(languages.begin(), languages.end(), language) != languages.end();
}

// Compares one whole character, so "\r\n" counts as one line break, as do the line, paragraph and
// next-line separators.
bool isNewline(std::string_view c) {
    return c == "\n" || c == "\r" || c == "\r\n" || c == "\u2028" || c == "\u2029" || c == "\u0085";
}

// The table builds run in the model's own group, so that the model joins
// them when it goes. The streams are made outside the coroutines so that no
// temporary with a destructor crosses a suspension.
platform::Stream<std::shared_ptr<const PredictionWords>> building(platform::TaskGroup& group, std::string code) {
    return platform::Stream<std::shared_ptr<const PredictionWords>>::spawn(
        group, [code = std::move(code)](const platform::Continuation<std::shared_ptr<const PredictionWords>>& out) {
            out.yield(PredictionWords::table(code));
        });
}

platform::Stream<std::shared_ptr<const KoreanWords>> buildingKorean(platform::TaskGroup& group) {
    return platform::Stream<std::shared_ptr<const KoreanWords>>::spawn(
        group, [](const platform::Continuation<std::shared_ptr<const KoreanWords>>& out) {
            out.yield(KoreanWords::table());
        });
}

// Reads at most 16 bytes of the first character and returns its first scalar, or U'\0' for empty
// input; readAfter tests this scalar's letter category.
char32_t firstScalar(std::string_view c) {
    const auto scalars = platform::toUtf32(platform::prefixCharacters(c, 1).substr(0, 16));
    return scalars.empty() ? U'\0' : scalars.front();
}

}  // namespace

// ---- the bar's words ---------------------------------------------------------

bool KeyboardModel::offersWords() const {
    // With an assist language, words come from the autocorrector when it serves that language's
    // base, or else from a loaded list for its code; the keyboard's own language is not consulted.
    if (cross_.assistLanguage) {
        const auto fix = fixer();
        if (fix && fix->language() == cross_.assistLanguage->base()) return true;
        return words_.wordLists.contains(cross_.assistLanguage->code);
    }
    // Hangul offers words only once the Korean table has finished loading.
    if (lang_.letters.hangul()) return words_.koreanWords != nullptr;
    if (lang_.letters.englishWords()) return true;
    if (words_.wordLists.contains(lang_.language.code)) return true;
    // Scripts without spaces between words get words only from a list, never from the
    // autocorrector.
    if (!lang_.info.spaces) return false;
    return lang_.autocorrector && lang_.autocorrector->language() == lang_.language.base();
}

std::vector<std::string> KeyboardModel::barWords(const std::string& word, const Predict& predict) {
    // Korean is answered at once from its own table; every other language runs a BarAsk and then
    // filters it.
    if (wordLanguage().code == "ko") return koreanSuggestions(word);
    return barWords(barAsk(word, predict).run(), word);
}

BarAsk KeyboardModel::barAsk(const std::string& word, Predict system) {
    const KeyboardLanguage language = wordLanguage();
    auto found = words_.wordLists.find(language.code);
    // This request goes without the list; a later one finds it loaded.
    if (found == words_.wordLists.end()) prepareWordList(language);
    // Looked up again because prepareWordList may have replaced the map through setWordLists,
    // leaving the first iterator stale.
    found = words_.wordLists.find(language.code);
    // A null list means the request runs without one; the wanted count follows the engine's
    // learning.
    return BarAsk{word, language, found == words_.wordLists.end() ? nullptr : found->second, std::move(system),
                  cross_.crossover->learns ? wantedLearning : wantedPlain};
}

std::vector<std::string> KeyboardModel::barWords(const std::vector<std::string>& words, const std::string& word) const {
    // The typed word is dropped case-blind: typing "The" with words "the", "then" and "they"
    // leaves "then" and "they".
    const std::string typed = platform::lowercased(word);
    std::vector<std::string> candidates;
    for (const auto& w : words) {
        if (platform::lowercased(w) != typed) candidates.push_back(w);
    }
    // With three or more candidates, ranking by use can change which two are shown; with two or
    // fewer it could only reorder them.
    if (cross_.crossover->learns && candidates.size() >= 3) {
        const KeyboardLanguage in = wordLanguage();
        candidates = BarWords::byUse(candidates, [&](const std::string& w) { return cross_.crossover->times(w, in); });
    }
    if (candidates.size() > shown) candidates.resize(shown);
    return candidates;
}

std::vector<std::string> KeyboardModel::koreanSuggestions(const std::string& word) const {
    if (!words_.koreanWords) return {};
    // Same pipeline as the other languages: ask for the wanted count, re-rank by use from three
    // up, then cut to two.
    auto top = words_.koreanWords->completions(word, cross_.crossover->learns ? wantedLearning : wantedPlain);
    if (cross_.crossover->learns && top.size() >= 3) {
        const KeyboardLanguage korean = KeyboardLanguage::korean();
        top = BarWords::byUse(top, [&](const std::string& w) { return cross_.crossover->times(w, korean); });
    }
    if (top.size() > shown) top.resize(shown);
    // Free slots are filled with slip fixes that aren't already present: one completion asks for
    // one slip.
    if (top.size() < shown) {
        for (auto& slip : words_.koreanWords->slips(word, shown - top.size())) {
            if (std::find(top.begin(), top.end(), slip) == top.end()) top.push_back(std::move(slip));
        }
    }
    return top;
}

std::optional<NextAsk> KeyboardModel::nextAsk() const {
    // No previous word has been read, so no next-word request goes out.
    if (!bar_.barAfter) return std::nullopt;
    const KeyboardLanguage language = wordLanguage();
    if (language.code == "ko") return std::nullopt;
    const auto found = words_.wordLists.find(language.code);
    // A missing list is not loaded here; the request waits until some other path has loaded it.
    if (found == words_.wordLists.end()) return std::nullopt;
    // An empty previous word, which readAfter returns at the start of a text, after a line break
    // or after a sentence end, goes as no word; the request asks for two.
    return NextAsk{bar_.barAfter->empty() ? std::nullopt : bar_.barAfter, found->second, language.info(), 2};
}

// Returns none for no usable context, an empty string for a sentence start, or the previous word
// in lower case.
std::optional<std::string> KeyboardModel::readAfter(const std::string& text) const {
    if (wordLanguage().code == "ko") return std::nullopt;
    if (field_.pen && field_.pen->hasSelection()) return std::nullopt;
    // Without spaces there is no word boundary to read, so the previous word is the bar's last
    // pick, and only when the text still ends with it.
    if (!lang_.info.spaces) {
        if (bar_.barPicked && !bar_.barPicked->empty() && text.ends_with(*bar_.barPicked))
            return platform::lowercased(*bar_.barPicked);
        return std::nullopt;
    }
    if (text.empty() || isNewline(platform::suffixCharacters(text, 1))) return std::string();
    // Exactly one trailing space is required: "hi" and "hi  " both give none.
    if (!text.ends_with(' ') || text.ends_with("  ")) return std::nullopt;
    std::string_view s(text);
    s.remove_suffix(1);
    // A text of a lone space has no word before it.
    if (s.empty()) return std::nullopt;
    const std::string_view c = platform::suffixCharacters(s, 1);
    if (isNewline(c)) return std::nullopt;
    static const std::set<std::string> stops{".", "!", "?"};
    // A language's own enders and ".", "!" and "?" all mark a sentence start.
    if (lang_.info.enders.contains(std::string(c)) || stops.contains(std::string(c))) return std::string();
    // A comma after the word is stepped over, so "hello, " reads "hello".
    if (c == ",") s.remove_suffix(1);
    // Only the end of the text is read.
    std::size_t start = s.size();
    // Walks back one character at a time over letters and the language's word marks, so "don't "
    // gives "don't" when the apostrophe is a word mark.
    while (start > 0) {
        const std::string_view last = platform::suffixCharacters(s.substr(0, start), 1);
        if (last.empty()) break;
        const bool letter = U_GET_GC_MASK(static_cast<UChar32>(firstScalar(last))) & U_GC_L_MASK;
        if (!letter && !lang_.info.wordMarks.contains(std::string(last))) break;
        start -= last.size();
    }
    const std::string_view word = s.substr(start);
    if (word.empty()) return std::nullopt;
    // The word must stand after white space or an opener: "(hello " gives "hello", while "a.hello
    // " gives none.
    if (start > 0) {
        static const std::set<std::string> openers{"\"",     "\u201C", "\u201E", "\u00AB",
                                                   "\u2039", "(",      "\u00BF", "\u00A1"};
        const std::string_view before = platform::suffixCharacters(s.substr(0, start), 1);
        const char32_t b = firstScalar(before);
        if (!platform::isWhitespaceOrNewline(b) && !openers.contains(std::string(before))) return std::nullopt;
    }
    // Lowercases in the language's capital locale when it has one, else with the default rules.
    if (const auto locale = lang_.info.capitalLocale()) return platform::Locale{*locale}.lowercased(word);
    return platform::lowercased(word);
}

std::optional<std::string> KeyboardModel::typedEnd(const std::string& before) {
    // Reads the keyboard's language, not wordLanguage, unlike the bar's requests.
    const auto found = words_.wordLists.find(lang_.language.code);
    if (found == words_.wordLists.end()) {
        prepareWordList(lang_.language);
        // The first call starts the load and returns none; later calls find the list.
        return std::nullopt;
    }
    return found->second->typedEnd(before, 2);
}

// ---- word lists and the Korean table -------------------------------------------

void KeyboardModel::prepareWordList(const KeyboardLanguage& language) {
    // Lists of languages that are no longer on are pruned in one copy and a single set, and only
    // when there is something to drop.
    if (std::any_of(words_.wordLists.begin(), words_.wordLists.end(),
                    [&](const auto& entry) { return !isOn(lang_.languages, KeyboardLanguage{entry.first}); })) {
        auto kept = words_.wordLists;
        std::erase_if(kept, [&](const auto& entry) { return !isOn(lang_.languages, KeyboardLanguage{entry.first}); });
        setWordLists(std::move(kept));
    }
    // Korean uses its own table, not a word list.
    if (language.code == "ko") return;
    // A code that is already loaded or loading starts no second load.
    if (words_.wordLists.contains(language.code) || words_.wordListLoading.contains(language.code)) return;
    // Only languages with a named table are loaded.
    if (!PredictionWordTables::name(language.code)) return;
    // The running task is kept under its code; the task itself removes that entry when it
    // finishes.
    words_.wordListLoading.insert_or_assign(language.code, loadWordList(language));
}

// The list is built off the main queue; the task ends at that wait, storing
// nothing, when the model goes or the load is cancelled.
platform::MainTask KeyboardModel::loadWordList(KeyboardLanguage language) {
    auto built = building(builds_, language.code);
    auto waiting = platform::MainTask::next(built);
    std::optional<std::shared_ptr<const PredictionWords>> table = co_await waiting;
    const std::string& code = language.code;
    // The loading entry is dropped before any check, so a failed or unwanted load leaves the code
    // free to be asked for again.
    words_.wordListLoading.erase(code);
    // Nothing is stored when the build yields nothing, yields null, or the language was turned off
    // while it ran.
    if (!table || !*table || !isOn(lang_.languages, language)) co_return;
    // Copied and set whole so the observers are told of the new list.
    auto lists = words_.wordLists;
    lists[code] = std::move(*table);
    setWordLists(std::move(lists));
}

void KeyboardModel::dropWordLists() {
    // Each running load is cancelled, so none finishes later to store a list.
    for (auto& [code, load] : words_.wordListLoading) load.cancel();
    words_.wordListLoading.clear();
    // Observers are told only when there were lists to drop.
    if (!words_.wordLists.empty()) setWordLists({});
}

void KeyboardModel::prepareKoreanWords() {
    // One table, one load at a time.
    if (words_.koreanWords || words_.koreanLoading) return;
    // The table is loaded only while Korean is one of the enabled languages.
    if (!isOn(lang_.languages, KeyboardLanguage::korean())) return;
    words_.koreanLoading = loadKoreanWords();
}

platform::MainTask KeyboardModel::loadKoreanWords() {
    auto built = buildingKorean(builds_);
    auto waiting = platform::MainTask::next(built);
    std::optional<std::shared_ptr<const KoreanWords>> table = co_await waiting;
    // A failed build stores null, and the observers are still told; clearing the loading task lets
    // a later prepare try again.
    setKoreanWords(table ? std::move(*table) : nullptr);
    words_.koreanLoading.reset();
}

// Unlike prepareKoreanWords, this answers now. If the table isn't loaded and Korean is on, it
// calls KoreanWords::table() on the caller's thread and keeps nothing.
std::shared_ptr<const KoreanWords> KeyboardModel::koreanWordsNow() {
    if (words_.koreanWords) return words_.koreanWords;
    if (isOn(lang_.languages, KeyboardLanguage::korean())) return KoreanWords::table();
    return nullptr;
}

// ---- letter weights -------------------------------------------------------------

KeyboardModel::Weights KeyboardModel::typingPrior() {
    // Off the letters page or without a predictor, every key gets no weight.
    if (keys_.page != KeyPage::letters || !lang_.predictor) {
        return [](const std::string&) -> std::optional<double> { return std::nullopt; };
    }
    // The text before the input, or empty when there is no pen or no context.
    const std::string before = field_.pen ? field_.pen->documentContextBeforeInput().value_or("") : std::string();
    if (lang_.letters.hangul()) {
        // Hangul weighs keys by the composer's syllable shape and by whether shift is on, using
        // the table if it is loaded.
        return TypingPredictor::korean(before, typing_.composer.shape(), shift_.shift != Shift::off,
                                       words_.koreanWords.get());
    }
    // Under an assist language, the keys are weighed by that language's facts, with no composing.
    if (cross_.assistLanguage) {
        return lang_.predictor->letters(before, lang_.layout, cross_.assistLanguage->info(),
                                        LanguageInfo::Composing::none, false);
    }
    if (!lang_.letters.englishWords())
        return lang_.predictor->letters(before, lang_.layout, lang_.info, lang_.composing, false);
    return lang_.predictor->english(before);
}

}  // namespace velmoran

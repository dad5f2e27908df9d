#include "VelmoranKit/Keyboard/Autocorrector.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/ucurr.h>
#include <unicode/uenum.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Apps/AppCatalog.hpp"
#include "VelmoranKit/Keyboard/LanguageCatalog.hpp"

namespace velmoran {

namespace {

std::set<std::string> wordsOf(std::string_view text) {
    std::set<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find(' ', start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) out.emplace(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

char32_t firstScalar(std::string_view character) {
    const auto scalars = platform::toUtf32(character);
    return scalars.empty() ? 0 : scalars[0];
}

bool isLetter(std::string_view character) { return u_isalpha(static_cast<UChar32>(firstScalar(character))); }
bool isUpper(std::string_view character) { return u_isupper(static_cast<UChar32>(firstScalar(character))); }

std::string base(std::string_view language) { return std::string(language.substr(0, language.find('-'))); }

// The ASCII letter of a one-letter character, or 0.
char asciiLetter(std::string_view character) {
    return character.size() == 1 && character[0] >= 'a' && character[0] <= 'z' ? character[0] : 0;
}

bool neighbours(std::string_view a, std::string_view b) {
    const char x = asciiLetter(a), y = asciiLetter(b);
    if (!x || !y) return false;
    const auto found = Slip::beside().find(x);
    return found != Slip::beside().end() && found->second.contains(y);
}

bool bothVowels(std::string_view a, std::string_view b) {
    constexpr std::string_view vowels = "aeiouy";
    const char x = asciiLetter(a), y = asciiLetter(b);
    return x && y && vowels.find(x) != std::string_view::npos && vowels.find(y) != std::string_view::npos;
}

// A lower-case word without its apostrophes, as a lexicon offers the words
// it could guess; nothing when it has marks of its own.
std::optional<std::string> withoutMarks(std::string_view lower) {
    std::u32string out;
    for (const char32_t c : platform::toUtf32(lower)) {
        if (c == U'\'' || c == U'\u2019') continue;
        if (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_M_MASK) return std::nullopt;
        out.push_back(c);
    }
    return platform::fromUtf32(out);
}

// How many slips a correction may be from the typed word, by its length: a
// three-letter word only one, a longer one two from six letters on.
bool withinReach(int cost, std::size_t letters) {
    return letters == 3 ? cost < 2 : cost <= 1 || (cost <= 2 && letters >= 6);
}

}  // namespace

// --- Autocorrector --------------------------------------------------------------------------

Autocorrector::Autocorrector(std::shared_ptr<Lexicon> lexicon, std::string language)
    : lexicon_(std::move(lexicon)), language_(std::move(language)) {}

const std::map<std::string, std::string>& Autocorrector::fixed() {
    static const std::map<std::string, std::string> table{
        {"i", "I"},           {"im", "I'm"},         {"ive", "I've"},         {"dont", "don't"},
        {"cant", "can't"},    {"wont", "won't"},     {"didnt", "didn't"},     {"doesnt", "doesn't"},
        {"isnt", "isn't"},    {"arent", "aren't"},   {"wasnt", "wasn't"},     {"werent", "weren't"},
        {"couldnt", "couldn't"}, {"shouldnt", "shouldn't"}, {"havent", "haven't"}, {"hasnt", "hasn't"},
        {"thats", "that's"},  {"whats", "what's"},   {"theyre", "they're"},   {"youre", "you're"},
        {"youve", "you've"},  {"theyve", "they've"}, {"weve", "we've"},       {"itll", "it'll"},
        {"youll", "you'll"},  {"hes", "he's"},       {"shes", "she's"},       {"wouldnt", "wouldn't"},
    };
    return table;
}

std::string Autocorrector::matchCase(std::string_view candidate, std::string_view typed, bool keepFirst) {
    const auto typedCharacters = platform::characters(typed);
    const auto characters = platform::characters(candidate);
    if (keepFirst || typedCharacters.empty() || characters.empty() || !isUpper(typedCharacters.front()))
        return std::string(candidate);
    return platform::uppercased(characters.front()) + std::string(candidate.substr(characters.front().size()));
}

std::optional<std::string> Autocorrector::correction(std::string_view word, bool named) {
    if (word.empty()) return std::nullopt;
    const auto characters = platform::characters(word);
    for (const auto character : characters)
        if (!isLetter(character) && character != "'") return std::nullopt;
    if (characters.front() == "'") return std::nullopt;
    const auto lower = platform::lowercased(word);
    if (keep.contains(lower)) return std::nullopt;
    if (const auto found = replacements.find(lower); found != replacements.end()) {
        if (found->second == word) return std::nullopt;
        return found->second;
    }
    if (characters.size() >= 2 && platform::uppercased(word) == word) return std::nullopt;
    for (std::size_t i = 1; i < characters.size(); ++i)
        if (isUpper(characters[i])) return std::nullopt;
    const bool english = base(language_) == "en";
    if (english) {
        if (const auto found = fixed().find(lower); found != fixed().end()) {
            if (found->second == word) return std::nullopt;
            const bool keepFirst = lower == "i" || found->second.starts_with("I'");
            return matchCase(found->second, word, keepFirst);
        }
    }
    if (characters.size() < 3) return std::nullopt;
    if (Slip::leftAlone().contains(lower)) return std::nullopt;
    if (!lexicon_) return std::nullopt;
    const std::string typed(word);
    if (lexicon_->isWord(lower) || lexicon_->isWord(typed)) return std::nullopt;
    const auto lowerCount = platform::characterCount(lower);
    // What the loop below could take, so that a search whose every word it
    // would turn down is not made.
    const auto plain = withoutMarks(lower);
    const auto guesses = lexicon_->guessesFor(typed, [&](std::string_view letters) {
        if (!plain || letters == *plain) return true;
        if (named) return false;
        return withinReach(Slip::cost(lower, letters, base(language_)), lowerCount);
    });
    for (std::size_t g = 0; g < guesses.size() && g < 4; ++g) {
        const auto& guess = guesses[g];
        bool usable = guess.find(' ') == std::string::npos;
        for (const auto character : platform::characters(guess))
            usable = usable && (isLetter(character) || character == "'" || character == "’");
        if (!usable) continue;
        const auto guessLower = platform::lowercased(guess);
        if (guessLower == lower) {
            if (guess != word) return guess;
            return std::nullopt;
        }
        if (named) continue;
        if (lowerCount == 3 && english) {
            if (!Slip::commonThree().contains(guessLower)) continue;
        } else if (lowerCount == 3) {
            auto sortedTyped = platform::characters(lower);
            auto sortedGuess = platform::characters(guessLower);
            std::sort(sortedTyped.begin(), sortedTyped.end());
            std::sort(sortedGuess.begin(), sortedGuess.end());
            if (sortedTyped != sortedGuess) continue;
        }
        if (withinReach(Slip::cost(lower, guessLower, base(language_)), lowerCount))
            return matchCase(guess, word, false);
    }
    return std::nullopt;
}

// --- Slip -------------------------------------------------------------------------------------

namespace Slip {

const std::map<char, std::set<char>>& beside() {
    static const std::map<char, std::set<char>> table = [] {
        const std::vector<std::pair<std::string_view, double>> rows{{"qwertyuiop", 0.0}, {"asdfghjkl", 0.5}, {"zxcvbnm", 1.5}};
        std::map<char, std::set<char>> out;
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (std::size_t k = 0; k < rows[r].first.size(); ++k)
                for (std::size_t s = 0; s < rows.size(); ++s)
                    for (std::size_t m = 0; m < rows[s].first.size(); ++m) {
                        const double dx = (rows[r].second + static_cast<double>(k)) - (rows[s].second + static_cast<double>(m));
                        const double dy = static_cast<double>(r) - static_cast<double>(s);
                        const char a = rows[r].first[k], b = rows[s].first[m];
                        if (a != b && std::abs(dx) <= 1.01 && std::abs(dy) <= 1.01) out[a].insert(b);
                    }
        return out;
    }();
    return table;
}

const std::set<std::string>& commonThree() {
    static const auto words = wordsOf(
        "the and you for was are his one had but not all can use she how her him has two see way who its now day did get "
        "may out our any new say too got let man old big put ask try why off run yes bad end few far lot own set job from");
    return words;
}

const std::set<std::string>& leftAlone() {
    static const auto words = [] {
        auto out = wordsOf(
            "npm pnpm gpt llm ceo cto cfo coo cmo sdk api url css sql aws gcp env repo config admin tmux kubectl ngl "
            "ama nvm okk hmm hmmm lol lmao lmk tbh idk imo imho brb btw fyi asap eod ooo wfh wyd hbu ily thx pls plz "
            "tmr tmrw sry omg rofl smh fwiw iirc afaik tldr ootd velmoran figma vercel naver kakao oppa unnie hyung "
            "noona sunbae hoobae");
        // A request names the apps it reaches as the catalogue shows them, and
        // a dictionary that lacks a name ("jira") would turn it into a word it
        // has ("jura"): every word of every name stays as typed.
        for (const auto& name : AppCatalog::names())
            for (const auto& word : wordsOf(name)) out.insert(platform::lowercased(word));
        return out;
    }();
    return words;
}

int cost(std::string_view typed, std::string_view candidate, std::string_view language) {
    const auto a = platform::characters(typed);
    std::vector<std::string_view> b;
    for (const auto character : platform::characters(candidate))
        if (character != "'" && character != "’") b.push_back(character);
    const auto n = a.size(), m = b.size();
    if (n < 2 || m == 0 || (n > m ? n - m : m - n) > 2) return 99;
    const bool english = language == "en";
    std::vector<std::vector<int>> d(n + 1, std::vector<int>(m + 1, 0));
    for (std::size_t i = 0; i <= n; ++i) d[i][0] = 3 * static_cast<int>(i);
    for (std::size_t j = 0; j <= m; ++j) d[0][j] = 3 * static_cast<int>(j);
    for (std::size_t i = 1; i <= n; ++i)
        for (std::size_t j = 1; j <= m; ++j) {
            int substitution = 0;
            if (a[i - 1] != b[j - 1]) {
                if (bothVowels(a[i - 1], b[j - 1]) || !english) substitution = 1;
                else substitution = neighbours(a[i - 1], b[j - 1]) ? 1 : 3;
            }
            int extra;
            if (i >= 2 && a[i - 1] == a[i - 2]) extra = 1;
            else if (!english) extra = 1;
            else if ((i >= 2 && neighbours(a[i - 1], a[i - 2])) || (i < n && neighbours(a[i - 1], a[i]))) extra = 1;
            else extra = 3;
            int best = std::min({d[i - 1][j - 1] + substitution, d[i - 1][j] + extra, d[i][j - 1] + (j == 1 ? 3 : 1)});
            if (i >= 2 && j >= 2 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                best = std::min(best, d[i - 2][j - 2] + (a[i - 1] == b[j - 1] ? 0 : 1));
            d[i][j] = best;
        }
    return d[n][m];
}

}  // namespace Slip

// --- MeasureWords -----------------------------------------------------------------------------

namespace MeasureWords {

const std::set<std::string>& codes() {
    static const std::set<std::string> table = [] {
        std::set<std::string> out{"km", "mi", "lb", "lbs", "kg", "oz", "ft", "ml", "mph", "kph"};
        UErrorCode error = U_ZERO_ERROR;
        UEnumeration* currencies = ucurr_openISOCurrencies(UCURR_ALL, &error);
        if (U_SUCCESS(error)) {
            int32_t length = 0;
            while (const char* code = uenum_next(currencies, &length, &error)) {
                if (U_FAILURE(error)) break;
                out.insert(platform::lowercased(std::string_view(code, static_cast<std::size_t>(length))));
            }
        }
        uenum_close(currencies);
        return out;
    }();
    return table;
}

const std::set<std::string>& leads() {
    static const std::set<std::string> words{"to", "in", "into", "from", "per"};
    return words;
}

bool stands(std::string_view token, std::string_view before) {
    if (!codes().contains(platform::lowercased(token))) return false;
    std::string_view text = before;
    if (!token.empty() && text.ends_with(token)) text.remove_suffix(token.size());
    while (true) {
        if (text.ends_with(" ")) text.remove_suffix(1);
        else if (text.ends_with("\u00A0")) text.remove_suffix(std::string_view("\u00A0").size());
        else break;
    }
    const auto characters = platform::characters(text);
    if (characters.empty()) return false;
    if (U_MASK(u_charType(static_cast<UChar32>(firstScalar(characters.back())))) & U_GC_N_MASK) return true;
    std::size_t start = characters.size();
    while (start > 0 && isLetter(characters[start - 1])) --start;
    std::string run;
    for (std::size_t i = start; i < characters.size(); ++i) run.append(characters[i]);
    return leads().contains(platform::lowercased(run));
}

}  // namespace MeasureWords

}  // namespace velmoran

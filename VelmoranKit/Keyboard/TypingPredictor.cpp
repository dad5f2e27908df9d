/*
 * Turns the text before the cursor into a function that weighs the next key. prepare builds a
 * table for the lowercased current word: it counts which letter follows that word among the
 * lexicon's completions, and it rebuilds the table only when the word changes. looked hands the
 * table out only for that same word, so prepare must run on the current text before english or
 * letters can blend completion counts in. english and letters score a key with a per-language
 * letter model, conditioned on the last two characters. korean scores jamo by a jamo model, the
 * composer's shape and, optionally, a Korean word list. The returned closures capture their
 * context by value.
 */
#include "VelmoranKit/Keyboard/TypingPredictor.hpp"

#include <algorithm>
#include <numeric>

#include <unicode/uchar.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Keyboard/EnglishLetterModel.hpp"
#include "VelmoranKit/Keyboard/Hangul.hpp"
#include "VelmoranKit/Keyboard/KoreanWords.hpp"
#include "VelmoranKit/Keyboard/LanguageKeys.hpp"
#include "VelmoranKit/Keyboard/LetterModel.hpp"
#include "VelmoranKit/Keyboard/Vietnamese.hpp"

namespace velmoran {

namespace {

char32_t firstScalar(std::string_view character) {
    // Only the first 16 bytes are decoded, which is enough for any first scalar. The result is 0
    // when decoding yields nothing, and isLetter treats 0 as no letter.
    const auto scalars = platform::toUtf32(character.substr(0, std::min<std::size_t>(character.size(), 16)));
    return scalars.empty() ? 0 : scalars[0];
}

bool isLetter(std::string_view character) {
    const char32_t c = firstScalar(character);
    return c != 0 && u_isalpha(static_cast<UChar32>(c));
}

// The last two characters of a text (fewer when it is shorter), as texts.
std::pair<std::optional<std::string>, std::optional<std::string>> lastTwo(std::string_view text) {
    const auto tail = platform::characters(platform::suffixCharacters(text, 2));
    std::pair<std::optional<std::string>, std::optional<std::string>> out;
    // first is the last character and second is the one before it, so "cat" gives ("t", "a"). A
    // one-character text leaves second empty.
    if (!tail.empty()) out.first = std::string(tail.back());
    if (tail.size() >= 2) out.second = std::string(tail[tail.size() - 2]);
    return out;
}

// Averages the model probability with the letter's share of the completion table, and a letter
// missing from the table counts as 0. For example, p 0.1 with weight 9 of total 30 gives (0.1 +
// 0.3) / 2 = 0.2. Without a table, p passes through unchanged.
double blended(double p, const std::optional<TypingPredictor::Looked>& words, const std::string& letter) {
    if (!words) return p;
    const auto found = words->weights.find(letter);
    const double w = found == words->weights.end() ? 0 : found->second;
    return (p + w / words->total) * 0.5;
}

double sum(const std::map<char32_t, double>& shares) {
    return std::accumulate(shares.begin(), shares.end(), 0.0, [](double s, const auto& e) { return s + e.second; });
}

double share(const std::map<char32_t, double>& shares, char32_t jamo) {
    const auto found = shares.find(jamo);
    return found == shares.end() ? 0 : found->second;
}

}  // namespace

TypingPredictor::TypingPredictor(std::shared_ptr<Lexicon> lexicon) : lexicon(std::move(lexicon)) {}

std::string TypingPredictor::currentWord(std::string_view text) {
    // Walks back scalar by scalar: only the word itself is read.
    std::size_t start = text.size();
    while (start > 0) {
        std::size_t at = start - 1;
        // Steps back over at most three UTF-8 continuation bytes (10xxxxxx), so at lands on the
        // lead byte of a scalar of up to four bytes.
        for (int back = 0; back < 3 && at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80; ++back) --at;
        const auto scalars = platform::toUtf32(text.substr(at, start - at));
        // A slice that does not decode to exactly one scalar becomes U+FFFD, which is not
        // alphabetic and ends the word. Straight and curly apostrophes are kept, so "say don't"
        // yields "don't".
        const char32_t c = scalars.size() == 1 ? scalars[0] : 0xFFFD;
        if (c != U'\'' && c != U'\u2019' && !u_isalpha(static_cast<UChar32>(c))) break;
        start = at;
    }
    return std::string(text.substr(start));
}

// Korean gets no table here. Calling prepare on every keystroke with an unchanged word costs only
// the comparison below.
void TypingPredictor::prepare(const std::string& before, const KeyboardLanguage& language) {
    if (language.code == "ko") return;
    std::string word;
    if (language.code == "en") {
        word = currentWord(before);
    } else {
        word = language.info().currentWord(before);
    }
    word = platform::lowercased(word);
    // An empty word keeps the old table. looked() still will not match it, because callers ask
    // with the new, empty word.
    if (word.empty() || (table_ && table_->word == word)) return;
    const std::size_t length = platform::characterCount(word);
    Table made;
    made.word = word;
    for (const auto& completion : lexicon ? lexicon->completions(word) : std::vector<std::string>{}) {
        const std::string lower = platform::lowercased(completion);
        // Completions are lowercased before the prefix test, so capitalized entries count. Entries
        // that do not extend the word by at least one character are skipped.
        if (!lower.starts_with(word)) continue;
        const std::size_t count = platform::characterCount(lower);
        if (count <= length) continue;
        // The next character is cut from the bytes after the prefix. This works because lower
        // begins with word byte for byte.
        const std::string next(platform::prefixCharacters(std::string_view(lower).substr(word.size()), 1));
        if (!isLetter(next)) continue;
        // English keeps only ASCII letters, which matches english(), where non-ASCII keys get no
        // weight.
        if (language.code == "en" && firstScalar(next) >= 0x80) continue;
        auto found = made.weights.find(next);
        // Each completion adds 1 to its next letter, capped at 40 before the bonus, and a
        // completion exactly one character longer adds 8 more. For "th" with "the", "this", "they"
        // in that order: e gets 1+8=9, then i gets 1, then e gets 10, for a total of 11.
        double weight = found == made.weights.end() ? 1 : std::min(found->second + 1, 40.0);
        if (count == length + 1) weight += 8;
        made.weights[next] = weight;
    }
    for (const auto& [letter, weight] : made.weights) made.total += weight;
    table_ = std::move(made);
}

std::optional<TypingPredictor::Looked> TypingPredictor::looked(const std::string& word) const {
    // The negated comparison also refuses a NaN total. A table whose total is 0 gives nothing, so
    // the caller falls back to the model alone.
    if (!table_ || table_->word != word || !(table_->total > 0)) return std::nullopt;
    return Looked{table_->weights, table_->total};
}

TypingPredictor::Weight TypingPredictor::english(std::string_view before) const {
    const std::string word = platform::lowercased(currentWord(before));
    const auto [after, previous] = lastTwo(word);
    auto words = looked(word);
    // clang before 16 captures no structured binding: by name.
    return [after = after, previous = previous, words](const std::string& key) -> std::optional<double> {
        // Only the key's first character counts, lowercased. A key that is not an ASCII letter
        // gets nullopt rather than zero.
        const std::string letter(platform::prefixCharacters(platform::lowercased(key), 1));
        if (letter.empty() || !isLetter(letter) || firstScalar(letter) >= 0x80) return std::nullopt;
        const double p = EnglishLetterModel::probability(
            letter, after ? std::optional<std::string_view>(*after) : std::nullopt,
            previous ? std::optional<std::string_view>(*previous) : std::nullopt);
        return blended(p, words, letter);
    };
}

TypingPredictor::Weight TypingPredictor::letters(std::string_view before,
                                                 const std::shared_ptr<const LanguageLayout>& layout,
                                                 const LanguageInfo& info, LanguageInfo::Composing composing,
                                                 bool shifted) const {
    auto model = LetterModel::of(info.code);
    // letterOf reads what a key cap types in the current shift state, lowercased and cut to one
    // character. A missing layout, an unknown key or an empty cap gives nothing.
    auto letterOf = [layout, shifted](const std::string& key) -> std::optional<std::string> {
        if (!layout) return std::nullopt;
        const KeyCap* cap = layout->letters().cap(key);
        if (!cap) return std::nullopt;
        const std::string text = platform::lowercased(shifted ? cap->shifted : cap->plain);
        if (text.empty()) return std::nullopt;
        return std::string(platform::prefixCharacters(text, 1));
    };
    // When keys compose letters, only the model scores. The two context letters are first reduced
    // to their base through Vietnamese::parts, so "ế" is seen as "e". No completion table is
    // blended in.
    if (composing != LanguageInfo::Composing::none) {
        if (!model) return [](const std::string&) -> std::optional<double> { return std::nullopt; };
        auto [after, previous] = lastTwo(info.currentWord(before));
        const auto& parts = Vietnamese::parts();
        for (auto* letter : {&after, &previous}) {
            if (!*letter) continue;
            if (auto found = parts.find(**letter); found != parts.end()) **letter = std::string(1, found->second.base);
        }
        return [model, letterOf, after = after, previous = previous](const std::string& key) -> std::optional<double> {
            const auto letter = letterOf(key);
            if (!letter) return std::nullopt;
            return model->probability(*letter, after ? std::optional<std::string_view>(*after) : std::nullopt,
                                      previous ? std::optional<std::string_view>(*previous) : std::nullopt);
        };
    }
    // Languages written without spaces have no word to bound, so the last two characters of the
    // text serve as context. Those characters are not lowercased.
    const std::string word = info.spaces ? platform::lowercased(info.currentWord(before))
                                         : std::string(platform::suffixCharacters(before, 2));
    std::optional<std::string> after, previous;
    if (info.hasCapitals) {
        std::tie(after, previous) = lastTwo(word);
    } else {
        // Scripts without capitals list scalars in their alphabets.
        const std::u32string scalars = platform::toUtf32(word);
        if (!scalars.empty()) after = platform::fromScalar(scalars.back());
        if (scalars.size() >= 2) previous = platform::fromScalar(scalars[scalars.size() - 2]);
    }
    // The completion table is consulted only for spaced languages, since only they have a current
    // word to match it against.
    auto words = info.spaces ? looked(word) : std::nullopt;
    if (!model && !words) return [](const std::string&) -> std::optional<double> { return std::nullopt; };
    return [model, words, letterOf, after, previous](const std::string& key) -> std::optional<double> {
        const auto letter = letterOf(key);
        if (!letter) return std::nullopt;
        if (model) {
            const double p = model->probability(*letter, after ? std::optional<std::string_view>(*after) : std::nullopt,
                                                previous ? std::optional<std::string_view>(*previous) : std::nullopt);
            return blended(p, words, *letter);
        }
        // With no letter model, the table's share alone decides. It is floored at 0.004, so a
        // letter absent from the completions still keeps a small weight.
        const auto found = words->weights.find(*letter);
        const double w = found == words->weights.end() ? 0 : found->second;
        return std::max(w / words->total, 0.004);
    };
}

TypingPredictor::Weight TypingPredictor::korean(std::string_view before, const HangulComposer::Shape& shape,
                                                bool shifted, const KoreanWords* words) {
    // Collects keystroke jamo from the end of the text, character by character, until at least two
    // are gathered. A character that yields no keystrokes stops the walk. One character may add
    // several keystrokes, but only the last two are used as context.
    std::u32string collected;
    std::string_view rest = before;
    while (!rest.empty() && collected.size() < 2) {
        const std::string_view character = platform::suffixCharacters(rest, 1);
        rest.remove_suffix(character.size());
        const auto keys = Hangul::keystrokes(character);
        if (!keys || keys->empty()) break;
        collected.insert(0, *keys);
    }
    std::optional<char32_t> after, previous;
    if (!collected.empty()) after = collected.back();
    if (collected.size() >= 2) previous = collected[collected.size() - 2];
    std::optional<std::map<char32_t, double>> nextKeys;
    if (words) {
        if (auto found = words->nextKeys(LanguageInfo::koreanWord(before))) {
            nextKeys.emplace();
            // Only entries whose key text is a single scalar are kept, so each can be matched
            // against one jamo.
            for (const auto& [jamo, weight] : *found) {
                const std::u32string scalars = platform::toUtf32(jamo);
                if (scalars.size() == 1) (*nextKeys)[scalars.front()] = weight;
            }
        }
    }
    // Only the key's first character is mapped to a jamo, in the given shift state. A key that
    // maps to none gets no weight.
    return [after, previous, shape, shifted, nextKeys](const std::string& key) -> std::optional<double> {
        if (key.empty()) return std::nullopt;
        const auto jamo = Hangul::jamo(platform::prefixCharacters(key, 1), shifted);
        if (!jamo) return std::nullopt;
        // The jamo model gets 70% and the shape weight 30%. A word list, when present, then takes
        // half of the result, with its weight used as stored, not normalized.
        const double m = KoreanJamoModel::probability(*jamo, after, previous);
        const double r = 0.7 * m + (1 - 0.7) * koreanWeight(*jamo, shape);
        if (!nextKeys) return r;
        return 0.5 * r + 0.5 * share(*nextKeys, *jamo);
    };
}

double TypingPredictor::koreanWeight(char32_t jamo, const HangulComposer::Shape& shape) {
    const double V = share(vowelShare(), jamo) / vowelTotal();
    const double I = share(initialShare(), jamo) / initialTotal();
    const double F = share(finalShare(), jamo) / finalTotal();
    const bool vowel = Hangul::isVowel(jamo);
    if (const auto* initial = std::get_if<HangulComposer::ShapeInitial>(&shape)) {
        if (vowel) return V * 0.94;
        return jamo == initial->jamo ? 0.04 : I * 0.02;
    }
    if (const auto* alone = std::get_if<HangulComposer::ShapeVowel>(&shape)) {
        if (vowel) return jamo == alone->jamo ? 0.3 : V * 0.1;
        return I * 0.6;
    }
    if (const auto* open = std::get_if<HangulComposer::ShapeOpen>(&shape)) {
        if (vowel) {
            const auto& compounds = compoundShare();
            // After an open syllable, a vowel scores its compound entry for the held medial
            // directly, not scaled by V. A vowel with no compound entry gets V × 0.01.
            if (auto after = compounds.find(open->medial); after != compounds.end())
                if (auto found = after->second.find(jamo); found != after->second.end()) return found->second;
            return V * 0.01;
        }
        return (I + F) * 0.85 * 0.5;
    }
    if (const auto* closed = std::get_if<HangulComposer::ShapeClosed>(&shape)) {
        // A final with a raw share of at least 5 (ㄴ, ㄹ, ㅇ, ㄱ, ㅁ, ㅆ) leaves vowels 45% and
        // consonants 55%, while a rarer final gives vowels 70%. After final ㄴ, ㅏ scores 20/92.8 ×
        // 0.45 ≈ 0.097.
        const double s = share(finalShare(), closed->final) >= 5 ? 0.45 : 0.7;
        return vowel ? V * s : I * (1 - s);
    }
    // Any other shape favors consonants: a vowel gets V × 0.06 and a consonant I × 0.94.
    return vowel ? V * 0.06 : I * 0.94;
}

// These are relative frequencies, not probabilities. koreanWeight divides them by the matching
// total to get a share.
const std::map<char32_t, double>& TypingPredictor::initialShare() {
    static const std::map<char32_t, double> shares{
        {U'ㅇ', 20}, {U'ㄱ', 12}, {U'ㅅ', 9}, {U'ㄴ', 8}, {U'ㄷ', 8}, {U'ㅈ', 8}, {U'ㅎ', 7},
        {U'ㄹ', 6},  {U'ㅁ', 6},  {U'ㅂ', 5}, {U'ㅊ', 3}, {U'ㅌ', 2}, {U'ㅍ', 2}, {U'ㅋ', 1.5},
        {U'ㄲ', 1},  {U'ㄸ', 1},  {U'ㅆ', 1}, {U'ㅃ', 0.4}, {U'ㅉ', 0.4}};
    return shares;
}

const std::map<char32_t, double>& TypingPredictor::finalShare() {
    static const std::map<char32_t, double> shares{
        {U'ㄴ', 30}, {U'ㄹ', 18}, {U'ㅇ', 16}, {U'ㄱ', 10}, {U'ㅁ', 8},   {U'ㅆ', 5},   {U'ㅅ', 4},   {U'ㅂ', 4},
        {U'ㅎ', 1.5}, {U'ㄷ', 1}, {U'ㅌ', 0.8}, {U'ㅈ', 0.7}, {U'ㅊ', 0.5}, {U'ㅍ', 0.5}, {U'ㄲ', 0.3}, {U'ㅋ', 0.1}};
    return shares;
}

const std::map<char32_t, double>& TypingPredictor::vowelShare() {
    static const std::map<char32_t, double> shares{{U'ㅏ', 20}, {U'ㅣ', 14}, {U'ㅡ', 10}, {U'ㅓ', 10}, {U'ㅗ', 10},
                                                   {U'ㅜ', 7},  {U'ㅕ', 6},  {U'ㅔ', 5},  {U'ㅐ', 5},  {U'ㅛ', 2},
                                                   {U'ㅠ', 1.5}, {U'ㅑ', 1.5}, {U'ㅖ', 0.6}, {U'ㅒ', 0.2}};
    return shares;
}

// Keyed by the first vowel, then the second. koreanWeight uses the values directly as weights.
const std::map<char32_t, std::map<char32_t, double>>& TypingPredictor::compoundShare() {
    static const std::map<char32_t, std::map<char32_t, double>> shares{
        {U'ㅗ', {{U'ㅏ', 0.1}, {U'ㅣ', 0.05}, {U'ㅐ', 0.015}}},
        {U'ㅜ', {{U'ㅓ', 0.06}, {U'ㅣ', 0.04}, {U'ㅔ', 0.004}}},
        {U'ㅡ', {{U'ㅣ', 0.06}}}};
    return shares;
}

double TypingPredictor::initialTotal() {
    static const double total = sum(initialShare());
    return total;
}

double TypingPredictor::finalTotal() {
    static const double total = sum(finalShare());
    return total;
}

double TypingPredictor::vowelTotal() {
    static const double total = sum(vowelShare());
    return total;
}

}  // namespace velmoran

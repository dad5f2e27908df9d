#include "VelmoranKit/Text/WrongKeys.hpp"

#include <algorithm>
#include <utility>

#include <unicode/uchar.h>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/Foundation/Utf8.hpp"
#include "VelmoranKit/Keyboard/CrossoverTongue.hpp"
#include "VelmoranKit/Keyboard/Hangul.hpp"
#include "VelmoranKit/Keyboard/HangulComposer.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Shorthand.hpp"

namespace velmoran::WrongKeys {
namespace {

const Find::Pattern koreanEnding{"(?:은|는|이|가|을|를|에|에서|도|만|요|야|어|아|지|고|서)$"};
const Find::Pattern unpronounceable{"[^aeiouy']{5,}|(.)\\1\\1"};
const Find::Pattern laughter{
    "^(?:l+o+l+|l+m+a+o+|(?:h+a+){2,}h?|(?:h+e+){2,}|o+m+g+|u+g+h+|h+m+)$"};
const Find::Pattern vowel{"[aeiouy]"};

constexpr std::size_t longestText = 600;
constexpr std::size_t englishWords = 30000;
constexpr std::size_t koreanWords = 40000;
constexpr std::string_view trimmedMarks = ".,!?~";
constexpr std::u32string_view chatVowels = U"ㅠㅜㅡ";

constexpr bool isJamo(char32_t c) { return c >= 0x3131 && c <= 0x318E; }
constexpr bool isAsciiLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool isApostrophe(char32_t c) { return c == U'\'' || c == U'\u2019'; }

char32_t firstScalarOf(std::string_view character) {
    std::size_t i = 0;
    return platform::Utf8::next(character, i);
}

// A character that is one precomposed syllable once composed.
std::optional<char32_t> syllableOf(std::string_view character) {
    auto scalars = platform::toUtf32(character);
    if (scalars.size() != 1) scalars = platform::toUtf32(platform::nfc(character));
    if (scalars.size() == 1 && Hangul::isSyllable(scalars[0])) return scalars[0];
    return std::nullopt;
}

bool isAsciiCharacter(std::string_view character) {
    return character == "\r\n" || (character.size() == 1 && static_cast<unsigned char>(character[0]) < 0x80);
}

bool hasSyllable(std::string_view text) {
    for (char32_t c : platform::toUtf32(platform::nfc(text)))
        if (Hangul::isSyllable(c)) return true;
    return false;
}

bool isLetter(char32_t c) { return u_isalpha(static_cast<UChar32>(c)); }

std::string_view trimMarks(std::string_view word) {
    const auto start = word.find_first_not_of(trimmedMarks);
    if (start == std::string_view::npos) return {};
    return word.substr(start, word.find_last_not_of(trimmedMarks) - start + 1);
}

std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        auto end = text.find(' ', start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) out.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// The characters before the first letter or apostrophe, the core, and those
// after the last one, so punctuation around a word survives conversion.
struct Parts {
    std::string_view leading, core, trailing;
};
Parts parts(std::string_view word) {
    std::size_t first = std::string_view::npos, last = 0;
    for (std::size_t i = 0; i < word.size();) {
        const auto at = i;
        const char32_t c = platform::Utf8::next(word, i);
        if (isLetter(c) || isApostrophe(c)) {
            if (first == std::string_view::npos) first = at;
            last = i;
        }
    }
    if (first == std::string_view::npos) return {word, {}, {}};
    return {word.substr(0, first), word.substr(first, last - first), word.substr(last)};
}

void dropLastScalars(std::string& text, std::size_t count) {
    for (std::size_t n = 0; n < count && !text.empty(); ++n) {
        std::size_t i = text.size();
        platform::Utf8::previous(text, i);
        text.resize(i);
    }
}

std::size_t characterCount(std::string_view text) { return platform::characterCount(text); }

}  // namespace

Lists::Lists(std::vector<std::string> english, std::vector<std::string> korean)
    : givenEnglish_(std::move(english)), givenKorean_(std::move(korean)) {}

std::shared_ptr<const Lists::Words> Lists::english() {
    std::lock_guard hold(lock_);
    if (!en_) {
        const auto source = givenEnglish_ ? *givenEnglish_ : CrossoverTongue::list("en");
        auto set = std::make_shared<Words>();
        const auto count = std::min(source.size(), englishWords);
        set->reserve(count);
        for (std::size_t i = 0; i < count; ++i) set->insert(platform::lowercased(source[i]));
        en_ = std::move(set);
    }
    return en_;
}

std::shared_ptr<const Lists::Words> Lists::korean() {
    std::lock_guard hold(lock_);
    if (!ko_) {
        const auto source = givenKorean_ ? *givenKorean_ : CrossoverTongue::list("ko");
        const auto count = std::min(source.size(), koreanWords);
        ko_ = std::make_shared<Words>(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(count));
    }
    return ko_;
}

std::shared_ptr<const Lists::Syllables> Lists::syllables() {
    // The Korean set is fetched before the lock is taken: the lock is not
    // recursive and is held for one set at a time.
    const auto ko = korean();
    std::lock_guard hold(lock_);
    if (!syl_) {
        auto set = std::make_shared<Syllables>();
        for (const auto& word : *ko)
            for (char32_t c : platform::toUtf32(word))
                if (Hangul::isSyllable(c)) set->insert(c);
        syl_ = std::move(set);
    }
    return syl_;
}

Lists& lists() {
    static Lists shared;
    return shared;
}

std::string plain(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto at = i;
        const char32_t c = platform::Utf8::next(text, i);
        if (isLetter(c) || isApostrophe(c)) out.append(text.substr(at, i - at));
    }
    return out;
}

bool isNumber(std::string_view word) {
    if (word.empty()) return false;
    for (std::size_t i = 0; i < word.size();) {
        const char32_t c = platform::Utf8::next(word, i);
        if (c == U'.' || c == U',' || c == U':') continue;
        const auto type = u_charType(static_cast<UChar32>(c));
        if (type != U_DECIMAL_DIGIT_NUMBER && type != U_LETTER_NUMBER && type != U_OTHER_NUMBER) return false;
    }
    return true;
}

std::optional<std::string> hangul(std::string_view word) {
    std::string out;
    HangulComposer composer;
    for (const auto character : platform::characters(word)) {
        std::optional<char32_t> jamo;
        if (isAsciiCharacter(character)) {
            const bool upper = character.size() == 1 && character[0] >= 'A' && character[0] <= 'Z';
            jamo = Hangul::jamo(character, upper);
        }
        if (!jamo) {
            composer = HangulComposer{};
            out.append(character);
            continue;
        }
        const auto edit = composer.input(*jamo);
        dropLastScalars(out, edit.deleteCount);
        out += edit.insert;
    }
    bool anySyllable = false;
    for (char32_t c : platform::toUtf32(out)) {
        if (isJamo(c)) return std::nullopt;
        if (Hangul::isSyllable(c)) anySyllable = true;
    }
    if (!anySyllable) return std::nullopt;
    return out;
}

std::string latin(std::string_view word) {
    std::string out;
    for (const auto character : platform::characters(word)) {
        const bool typed = syllableOf(character) || isJamo(firstScalarOf(character));
        const auto jamo = typed ? Hangul::keystrokes(character) : std::nullopt;
        if (!jamo) {
            out.append(character);
            continue;
        }
        for (char32_t j : *jamo)
            if (const auto key = Hangul::key(j)) out.push_back(key->key);
    }
    return platform::lowercased(out);
}

std::optional<Kind> candidate(std::string_view word) {
    const auto trimmed = trimMarks(word);
    const auto characters = platform::characters(trimmed);
    if (characters.size() < 2) return std::nullopt;

    bool latinKeys = true, lower = false;
    for (const auto character : characters) {
        const char32_t c = character.size() == 1 ? static_cast<unsigned char>(character[0]) : 0;
        if (!(isAsciiLetter(c) || c == U'\'')) {
            latinKeys = false;
            break;
        }
        if (c >= 'a' && c <= 'z') lower = true;
    }
    if (latinKeys && lower && hangul(trimmed)) return Kind::hangul;

    // A lone vowel jamo is what English leaves on the Korean layout; lone
    // consonants and the chat vowels ㅠ ㅜ ㅡ are Korean chat of their own.
    bool typingVowel = false;
    for (const auto character : characters) {
        const char32_t c = firstScalarOf(character);
        if (isJamo(c)) {
            if (Hangul::isVowel(c) && chatVowels.find(c) == std::u32string_view::npos) typingVowel = true;
        } else if (!syllableOf(character) && !(character.size() == 1 && c == U'\'')) {
            return std::nullopt;
        }
    }
    if (typingVowel) return Kind::latin;
    return std::nullopt;
}

bool korean(std::string_view word, bool strict, Lists& lists) {
    const auto ko = lists.korean();
    if (ko->contains(std::string(word))) return true;
    if (const auto ending = Find::first(koreanEnding, word); ending && (*ending)[0]) {
        const auto removed = (*ending)[0]->size();
        if (removed > 0 && removed < word.size()) {
            if (ko->contains(std::string(word.substr(0, word.size() - removed)))) return true;
            if (strict) return false;
        } else if (strict) {
            return false;
        }
    } else if (strict) {
        return false;
    }
    const auto characters = platform::characters(word);
    if (characters.size() < 2) return false;
    const auto syl = lists.syllables();
    return std::all_of(characters.begin(), characters.end(), [&](std::string_view character) {
        const auto s = syllableOf(character);
        return s && syl->contains(*s);
    });
}

std::optional<std::vector<std::string>> decide(const std::vector<std::string>& run, Kind kind,
                                               bool strict, Lists& lists) {
    std::size_t words = 0;
    for (const auto& word : run)
        if (!isNumber(word)) ++words;
    if (words == 0) return std::nullopt;

    std::vector<std::string> converted;
    converted.reserve(run.size());
    const auto en = lists.english();

    if (kind == Kind::latin) {
        for (const auto& word : run) {
            if (isNumber(word)) {
                converted.push_back(word);
                continue;
            }
            const auto [leading, core, trailing] = parts(word);
            converted.push_back(std::string(leading) + latin(core) + std::string(trailing));
        }
        bool trusted = false;
        for (const auto& word : converted) {
            if (isNumber(word)) continue;
            const auto p = platform::lowercased(plain(word));
            const bool known = en->contains(p);
            if (!known && !(Find::has(vowel, p) && !Find::has(unpronounceable, p))) return std::nullopt;
            if (known || characterCount(p) > 2) trusted = true;
        }
        if (!trusted) return std::nullopt;
        return converted;
    }

    for (const auto& word : run) {
        if (isNumber(word)) continue;
        const auto p = platform::lowercased(plain(word));
        if (en->contains(p) || Shorthand::en().contains(p)) return std::nullopt;
        const auto key = Shorthand::key(parts(word).core);
        if (Shorthand::voice().contains(key) || Find::has(laughter, key)) return std::nullopt;
        if (words == 1 && characterCount(plain(word)) < 3) return std::nullopt;
    }
    std::size_t hits = 0;
    for (const auto& word : run) {
        if (isNumber(word)) {
            converted.push_back(word);
            continue;
        }
        const auto [leading, core, trailing] = parts(word);
        const auto typed = hangul(core);
        converted.push_back(std::string(leading) + (typed ? *typed : std::string(core)) + std::string(trailing));
        if (korean(plain(converted.back()), strict, lists)) ++hits;
    }
    const bool trusted = strict ? hits == words : hits >= 1 && 2 * hits >= words;
    if (!trusted) return std::nullopt;
    return converted;
}

std::string fixed(std::string_view text) { return fixed(text, lists()); }

std::string fixed(std::string_view text, Lists& lists) {
    if (text.find("```") != std::string_view::npos || text.find("://") != std::string_view::npos ||
        characterCount(text) > longestText)
        return std::string(text);

    auto all = words(text);
    const bool syllables = hasSyllable(text);
    bool open = syllables;
    std::vector<std::optional<Kind>> kinds(all.size());
    for (std::size_t i = 0; i < all.size(); ++i) kinds[i] = candidate(all[i]);
    if (!open) {
        open = true;
        for (std::size_t i = 0; i < all.size() && open; ++i) {
            const auto characters = platform::characters(all[i]);
            const bool ascii = std::all_of(characters.begin(), characters.end(), isAsciiCharacter);
            const bool letter = std::any_of(all[i].begin(), all[i].end(),
                                            [](char c) { return isAsciiLetter(static_cast<unsigned char>(c)); });
            if (ascii && letter && !isNumber(all[i]) && kinds[i] != Kind::hangul) open = false;
        }
    }
    const bool strict = !syllables;

    for (std::size_t j = 0; j < all.size();) {
        if (!kinds[j]) {
            ++j;
            continue;
        }
        const Kind kind = *kinds[j];
        std::size_t k = j + 1;
        while (k < all.size() && (kinds[k] == kind || isNumber(all[k]))) ++k;
        if (kind == Kind::latin || open) {
            const std::vector<std::string> run(all.begin() + static_cast<std::ptrdiff_t>(j),
                                               all.begin() + static_cast<std::ptrdiff_t>(k));
            if (auto converted = decide(run, kind, strict, lists))
                std::move(converted->begin(), converted->end(), all.begin() + static_cast<std::ptrdiff_t>(j));
        }
        j = k;
    }

    std::string out;
    for (const auto& word : all) {
        if (!out.empty()) out.push_back(' ');
        out += word;
    }
    return out;
}

}  // namespace velmoran::WrongKeys

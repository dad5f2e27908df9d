/*
 * Recognises chat strings that no word list holds but that are meant as typed: alternating laughs,
 * letters held down, a Korean syllable group said again, and a trailing run of one repeated jamo
 * split from its head. known turns these shapes into the best ln likelihood of the text by asking
 * the caller's Chance about each shortened, doubled or split candidate. unwritable reuses the jamo
 * split to judge whether jamo stand where Hangul typing would have joined them. Every result
 * depends only on the arguments.
 */
#include "VelmoranKit/Keyboard/CrossoverRuns.hpp"

#include <algorithm>
#include <cmath>

#include <unicode/uchar.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Keyboard/CrossoverLists.hpp"
#include "VelmoranKit/Keyboard/Hangul.hpp"

namespace velmoran::CrossoverRuns {

namespace {

// Latin, Russian, Ukrainian and Greek vowels.
constexpr std::u32string_view vowels = U"aeiouyаеёиоуыэюяіїєαεηιουω";

bool isMark(char32_t c) { return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_M_MASK) != 0; }

bool isLetter(std::string_view character) {
    const auto scalars = platform::toUtf32(character);
    return !scalars.empty() && u_isalpha(static_cast<UChar32>(scalars.front()));
}

bool hasMark(std::string_view character) {
    const auto scalars = platform::toUtf32(character);
    return std::any_of(scalars.begin(), scalars.end(), isMark);
}

// Jamo mixed in one run: laughs and cries typed with either.
std::optional<std::string> mixOf(std::string_view jamo) {
    // The pairs work both ways, so a run ending in one jamo may also hold its partner; any other
    // jamo has no partner.
    if (jamo == "ㅋ") return "ㅎ";
    if (jamo == "ㅎ") return "ㅋ";
    if (jamo == "ㅠ") return "ㅜ";
    if (jamo == "ㅜ") return "ㅠ";
    return std::nullopt;
}

std::vector<std::string> charactersOf(std::string_view text) {
    std::vector<std::string> out;
    for (const auto c : platform::characters(text)) out.emplace_back(c);
    return out;
}

bool isSyllable(std::string_view character) { return Hangul::syllableIndex(character).has_value(); }

std::optional<Hangul::SyllableParts> partsOf(std::string_view character) {
    if (!isSyllable(character)) return std::nullopt;
    return Hangul::decompose(character);
}

std::size_t keystrokeCount(std::string_view character) {
    const auto keys = Hangul::keystrokes(character);
    return keys ? keys->size() : 0;
}

}  // namespace

// Needs four or more characters that alternate strictly between two different ones, one of the
// first two being a listed vowel or carrying a mark: "haha" and "hahah" pass, while "hhhh" fails
// on c[0] == c[1]. A non-letter is allowed only when it is made wholly of marks.
bool laughs(std::string_view text) {
    const std::string plain = platform::folded(text);
    const auto c = charactersOf(plain);
    if (c.size() < 4) return false;
    for (const auto& character : c) {
        if (isLetter(character)) continue;
        for (const char32_t s : platform::toUtf32(character))
            if (!isMark(s)) return false;
    }
    if (c[0] == c[1]) return false;
    const auto vowel = [](const std::string& x) {
        const auto s = platform::toUtf32(x);
        return (s.size() == 1 && vowels.find(s.front()) != std::u32string_view::npos) || hasMark(x);
    };
    if (!vowel(c[0]) && !vowel(c[1])) return false;
    for (std::size_t k = 0; k < c.size(); ++k)
        if (c[k] != c[k % 2]) return false;
    return true;
}

std::optional<Run> run(std::string_view text) {
    auto c = charactersOf(platform::nfc(text));
    if (c.empty()) return std::nullopt;
    const std::string last = c.back();
    // A run must end in a lone jamo that takes one keystroke; a syllable or a two-key jamo at the
    // end means there is no run.
    if (isSyllable(last) || keystrokeCount(last) != 1) return std::nullopt;
    const auto mix = mixOf(last);
    Run result;
    std::size_t cut = c.size();
    while (cut > 0 && (c[cut - 1] == last || (mix && c[cut - 1] == *mix))) --cut;
    result.letters.assign(c.begin() + static_cast<std::ptrdiff_t>(cut), c.end());
    c.resize(cut);
    bool moved = false;
    if (!c.empty()) {
        // When the head's last syllable has a final consonant that also occurs in the run, that
        // final moves to the front of the run and the syllable is reopened without it. A run that
        // borrowed a final needs three letters after the move.
        if (const auto parts = partsOf(c.back()); parts && parts->final) {
            const std::string final = platform::fromScalar(*parts->final);
            if (std::find(result.letters.begin(), result.letters.end(), final) != result.letters.end()) {
                if (const auto open = Hangul::syllable(parts->initial, parts->medial)) {
                    c.back() = platform::fromScalar(*open);
                    result.letters.insert(result.letters.begin(), final);
                    result.borrowed = moved = true;
                    if (result.letters.size() < 3) return std::nullopt;
                }
            }
        }
    }
    if (!moved && result.letters.size() < 2) return std::nullopt;
    for (const auto& character : c) result.head += character;
    // A run of the same vowel that the head's last open syllable ends in draws that vowel out, and
    // it skips the short-list test below.
    if (Hangul::isVowel(last) && !c.empty()) {
        const auto parts = partsOf(c.back());
        if (parts && !parts->final && platform::fromScalar(parts->medial) == last) {
            result.drawn = true;
            return result;
        }
    }
    // Each run letter, written twice, must be in the Korean short list.
    for (const auto& t : result.letters)
        if (!CrossoverShort::korean().contains(t + t)) return std::nullopt;
    return result;
}

// Groups equal neighbours after lowercasing. A letter group counts as held when it has more than
// three copies, or exactly three at the very end: "sooooo" gives "so" and "soo", "yesss" gives
// "yes" and "yess", and "baaad" gives nothing at all.
std::vector<std::string> unheld(std::string_view text) {
    const std::string lower = platform::lowercased(text);
    std::vector<std::pair<std::string, std::size_t>> runs;
    for (const auto c : platform::characters(lower)) {
        if (!runs.empty() && runs.back().first == c) ++runs.back().second;
        else runs.emplace_back(std::string(c), 1);
    }
    const auto held = [&](std::size_t i) {
        const auto& [c, count] = runs[i];
        return isLetter(c) && (count > 3 || (count == 3 && i + 1 == runs.size()));
    };
    bool any = false;
    for (std::size_t i = 0; i < runs.size(); ++i) any = any || held(i);
    if (!any) return {};
    std::vector<std::string> candidates{""};
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const auto& [c, count] = runs[i];
        std::vector<std::string> next;
        for (const auto& x : candidates) {
            // Each held group may stand for one or two copies, which doubles the forms; the cap
            // keeps the first eight. Forms of a single character are dropped at the end.
            if (held(i)) {
                next.push_back(x + c);
                next.push_back(x + c + c);
            } else {
                std::string longer = x;
                for (std::size_t k = 0; k < count; ++k) longer += c;
                next.push_back(std::move(longer));
            }
        }
        if (next.size() > 8) next.resize(8);
        candidates = std::move(next);
    }
    std::vector<std::string> out;
    for (auto& x : candidates)
        if (platform::characterCount(x) > 1) out.push_back(std::move(x));
    return out;
}

std::optional<std::string> said(std::string_view text) {
    const auto c = charactersOf(platform::nfc(text));
    if (c.size() < 2) return std::nullopt;
    for (const auto& character : c)
        if (!isSyllable(character)) return std::nullopt;
    // The shortest group length that divides the text and repeats exactly wins: "하하하" gives "하"
    // and "안녕안녕" gives "안녕".
    for (std::size_t j = 1; j <= c.size() / 2; ++j) {
        if (c.size() % j != 0) continue;
        bool repeats = true;
        for (std::size_t k = j; k < c.size() && repeats; ++k) repeats = c[k] == c[k % j];
        if (!repeats) continue;
        std::string group;
        for (std::size_t k = 0; k < j; ++k) group += c[k];
        return group;
    }
    return std::nullopt;
}

std::optional<float> known(std::string_view text, bool korean, bool laughing, const Chance& chance) {
    std::optional<float> answer;
    const auto offer = [&](float v) {
        if (std::isnan(v)) return;
        if (!answer || *answer < v) answer = v;
    };
    const auto ask = [&](const std::string& t) -> std::optional<float> { return chance ? chance(t) : std::nullopt; };
    const auto usable = [](float v) { return !std::isnan(v) && v != -INFINITY; };
    // Outside Korean, a held form scores 3 below its chance, and a laugh scores −8, but only when
    // laughing is asked.
    if (!korean) {
        for (const auto& u : unheld(text)) {
            if (u.empty()) continue;
            if (const auto c = ask(u)) offer(*c - 3.0f);
        }
        if (laughing && laughs(text)) offer(-8);
        return answer;
    }
    if (const auto r = run(text)) {
        // b is at most 0 and docks the head when the run is weak; d scores the run on its own. If
        // the best doubled run letter has chance −9, then d = −9 and b = −1.8; if no doubled
        // letter is known, b = −3 and d = −10.2.
        float b = 0, d = -7.2f;
        if (!r->drawn) {
            std::optional<float> best;
            for (const auto& t : r->letters)
                if (const auto c = ask(t + t); c && (!best || *c > *best)) best = c;
            if (!best) {
                b = -3;
                d = -10.2f;
            } else {
                d = *best;
                b = std::min(0.0f, d + 7.2f);
            }
        }
        // The head's chance plus b − 2.5 (or −3 when the run is drawn) sets the answer. The head
        // with the first run letter added, and a one-syllable head at b − 12, may raise it.
        if (r->head.empty()) {
            if (usable(d)) answer = d;
        } else {
            if (const auto h = ask(r->head)) {
                const float sum = *h + (r->drawn ? -3.0f : b - 2.5f);
                if (usable(sum)) answer = sum;
            }
            if (!r->drawn)
                if (const auto more = ask(r->head + r->letters.front())) offer(b + *more - 2.5f);
            if (platform::characterCount(r->head) == 1 && isSyllable(r->head) && (b > -1 || r->borrowed)) offer(b - 12);
        }
    }
    // A repeated syllable group is weighed whether or not a run was found.
    if (const auto s = said(text))
        if (const auto c = ask(*s)) offer(*c - 3.5f);
    return answer;
}

bool unwritable(std::string_view text, bool whole) {
    const std::string composed = platform::nfc(text);
    const auto all = charactersOf(composed);
    // Fully syllabic text, which includes empty text, is writable, and so are short-list entries.
    // For a jamo run only the head is judged.
    if (std::all_of(all.begin(), all.end(), [](const std::string& x) { return isSyllable(x); })) return false;
    if (CrossoverShort::korean().contains(composed)) return false;
    std::vector<std::string> c;
    if (const auto r = run(composed)) {
        if (r->head.empty()) return false;
        c = charactersOf(r->head);
    } else {
        c = all;
    }
    const bool anySyllable = std::any_of(c.begin(), c.end(), [](const std::string& x) { return isSyllable(x); });
    if (!anySyllable) {
        const bool anyVowel = std::any_of(c.begin(), c.end(), [](const std::string& x) { return Hangul::isVowel(x); });
        // With no syllable present, a vowel jamo is unwritable when it stands beside another
        // character, ends a finished word, or takes two keys; bare consonants are unwritable only
        // when there are more than three.
        if (anyVowel) return c.size() >= 2 || whole || keystrokeCount(c.front()) >= 2;
        return c.size() > 3;
    }
    // Among syllables, the text cannot be plain typing if it has a vowel jamo, a consonant jamo
    // before a syllable, or, in a finished word, a consonant jamo after a syllable.
    for (std::size_t i = 0; i < c.size(); ++i) {
        if (isSyllable(c[i])) continue;
        if (Hangul::isVowel(c[i])) return true;
        if (i + 1 < c.size() && isSyllable(c[i + 1])) return true;
        if (whole && i > 0 && isSyllable(c[i - 1])) return true;
    }
    return false;
}

}  // namespace velmoran::CrossoverRuns

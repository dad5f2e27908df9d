/*
 * Detects the language of a text in stages. `letters` reduces the text, cutting long texts to
 * their head and tail and blanking code, links, addresses, handles and digits, and caches the
 * result per thread. `detect` counts scalars by script and settles non-Latin scripts by majority
 * with fixed ratios. It uses the user's preferred codes to choose within the Cyrillic, Arabic and
 * Han families. Latin text passes through `unwritten` for the less common Latin languages, then a
 * word list for unaccented Vietnamese, and finally the platform recognizer limited to
 * `latinScript` and hinted by the preferences.
 */
#include "VelmoranKit/Text/Lang.hpp"

#include <algorithm>
#include <bitset>
#include <map>
#include <memory>

#include <unicode/uchar.h>

#include "Platform/Intelligence/LanguageRecognizer.hpp"
#include "Platform/Foundation/RecentResults.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/TextScan.hpp"

namespace velmoran::Lang {

namespace {

// Fenced code spans are matched lazily up to 1000 characters, and inline spans up to 300
// characters without a newline. The bounds keep every match short.
const Find::Pattern codePattern{R"(```[\s\S]{0,1000}?```|`[^`\n]{0,300}`)"};
const Find::Pattern linkPattern{R"(https?://\S{1,300})"};
// The lookbehind stops a match from starting in the middle of a longer local part.
const Find::Pattern mailPattern{R"((?<![\w.+-])[\w.+-]{1,64}@[\w-]{1,64}\.[\w.]{1,24})"};
// An optional trailing colon lets a short name written between colons be blanked in one piece.
const Find::Pattern handlePattern{R"([@#:][\w-]{1,40}:?)"};
const Find::Pattern digitsPattern{R"([0-9]+)"};
// A Latin letter directly followed by a Korean particle and a space shows Korean written around an
// English word, as in "iPhone을 ".
const Find::Pattern particlePattern{
    R"([A-Za-z](?:에서|에게|으로|이랑|하고|해서|은|는|이|가|을|를|에|로|도|랑) )"};
// A Hangul syllable at the very end, allowing up to 12 trailing spaces or punctuation marks.
const Find::Pattern hangulEndPattern{R"([가-힣][ .?!~…]{0,12}$)"};
// Tested on lowercased text. Any hit lowers the thresholds in `unwritten` and makes it run the
// recognizer even on short text.
const Find::Pattern marksPattern{R"([ąćęłńśźżčďěňřšťůžőűășțţ])"};

// A text of this many UTF-16 units or more is judged on its two ends.
constexpr std::size_t longText = 1201;
// The head and tail sizes are counted in characters, not bytes.
constexpr std::size_t headCharacters = 800;
constexpr std::size_t tailCharacters = 300;
// Bytes one character may take on average in the cut. Real text stays far
// below it; a text made of a few enormous characters (a letter under
// thousands of combining marks) is cut by bytes instead, so that the cut
// stays small whatever the text.
constexpr std::size_t bytesPerCharacter = 64;

// The other scripts, by the code they count for, in ascending code order so
// that a tie goes to the code that sorts first.
enum Script : std::size_t { ar, bn, el, he, hi, hy, ka, km, lo, my, ru, ta, te, th, scriptCount };
// Indexed by `Script`. `detect` replaces its strict `>` comparison across these entries with
// nothing else, so on a tie the earlier enumerator wins.
constexpr std::array<std::string_view, scriptCount> scriptCodes = {
    "ar", "bn", "el", "he", "hi", "hy", "ka", "km", "lo", "my", "ru", "ta", "te", "th"};

struct Counts {
    std::size_t hangul = 0;
    std::size_t kana = 0;
    std::size_t han = 0;
    std::size_t latin = 0;
    // Counts scripts other than Hangul, kana, Han and Latin, indexed by `Script`.
    std::array<std::size_t, scriptCount> other{};
};

// Alphabetic scalars below U+2000, looked up once.
const std::bitset<0x2000>& alphabeticBelow2000() {
    // Asks ICU once for each of the 8192 scalars, on first use, so the later counting does no
    // property lookups.
    static const std::bitset<0x2000> table = [] {
        std::bitset<0x2000> bits;
        for (UChar32 c = 0; c < 0x2000; ++c) bits[static_cast<std::size_t>(c)] = u_hasBinaryProperty(c, UCHAR_ALPHABETIC) != 0;
        return bits;
    }();
    return table;
}

// The branches are tried in order. Hangul covers jamo, syllables and compatibility jamo. Greek
// includes the extended block. Anything alphabetic below U+2000 that no earlier branch took counts
// as latin. Scalars at or above U+2000 that fall outside the listed ranges, such as emoji, count
// nowhere.
Counts countScripts(std::string_view text) {
    Counts counts;
    const auto& alphabetic = alphabeticBelow2000();
    std::size_t i = 0;
    while (i < text.size()) {
        const char32_t c = TextScan::nextScalar(text, i);
        if ((c >= 0x1100 && c <= 0x11FF) || TextScan::isSyllable(c) || (c >= 0x3131 && c <= 0x318E)) {
            ++counts.hangul;
        } else if (c >= 0x3040 && c <= 0x30FF) {
            ++counts.kana;
        } else if (c >= 0x4E00 && c <= 0x9FFF) {
            ++counts.han;
        } else if (c >= 0x0400 && c <= 0x04FF) {
            ++counts.other[ru];
        } else if (c >= 0x0590 && c <= 0x05FF) {
            ++counts.other[he];
        } else if ((c >= 0x0370 && c <= 0x03FF) || (c >= 0x1F00 && c <= 0x1FFF)) {
            ++counts.other[el];
        } else if (c >= 0x0E00 && c <= 0x0E7F) {
            ++counts.other[th];
        } else if (c >= 0x0600 && c <= 0x06FF) {
            ++counts.other[ar];
        } else if (c >= 0x0900 && c <= 0x097F) {
            ++counts.other[hi];
        } else if (c >= 0x0980 && c <= 0x09FF) {
            ++counts.other[bn];
        } else if (c >= 0x0B80 && c <= 0x0BFF) {
            ++counts.other[ta];
        } else if (c >= 0x0C00 && c <= 0x0C7F) {
            ++counts.other[te];
        } else if (c >= 0x10A0 && c <= 0x10FF) {
            ++counts.other[ka];
        } else if (c >= 0x0530 && c <= 0x058F) {
            ++counts.other[hy];
        } else if (c >= 0x0E80 && c <= 0x0EFF) {
            ++counts.other[lo];
        } else if (c >= 0x1780 && c <= 0x17FF) {
            ++counts.other[km];
        } else if (c >= 0x1000 && c <= 0x109F) {
            ++counts.other[my];
        } else if (c < 0x2000 && alphabetic[c]) {
            ++counts.latin;
        }
    }
    return counts;
}

// The first / last characters of a long text. Only a window of its bytes is
// segmented, widened while it holds too few characters and never past the
// cap: most texts need one small window.
std::string_view head(std::string_view text) {
    // Windows grow from 3200 to 12800 bytes and are capped at 51200 (800 × 64). The loop stops
    // once the window holds more than 800 characters, once it covers the whole text, or once the
    // cap is reached, and the cap guarantees that it ends.
    for (std::size_t bytes = headCharacters * 4;; bytes *= 4) {
        const std::size_t limit = std::min(bytes, headCharacters * bytesPerCharacter);
        const std::string_view window = TextScan::cutAtScalar(text, limit);
        const std::string_view found = platform::prefixCharacters(window, headCharacters);
        if (found.size() < window.size() || window.size() == text.size() || limit == headCharacters * bytesPerCharacter) {
            return found;
        }
    }
}

std::string_view tail(std::string_view text) {
    // Works like `head` from the end: windows of 1200 and 4800 bytes, capped at 19200 (300 × 64).
    for (std::size_t bytes = tailCharacters * 4;; bytes *= 4) {
        const std::size_t limit = std::min(bytes, tailCharacters * bytesPerCharacter);
        const std::string_view window = TextScan::lastAtScalar(text, limit);
        const std::string_view found = platform::suffixCharacters(window, tailCharacters);
        if (found.size() < window.size() || window.size() == text.size() || limit == tailCharacters * bytesPerCharacter) {
            return found;
        }
    }
}

// Exact string comparison, so the codes must already be in base form.
bool contains(const std::vector<std::string>& list, std::string_view code) {
    return std::find(list.begin(), list.end(), code) != list.end();
}

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& list, std::string_view code) {
    return std::find(list.begin(), list.end(), code) != list.end();
}

// Letters that only some languages of a script family use.
struct Split {
    // A lowercase letter that points to one language of the family.
    std::u32string_view letters;
    std::string_view code;
};
constexpr std::array<Split, 2> cyrillicSplits = {{{U"іїєґ", "uk"}, {U"ўјљњћђџѓќ", "sr"}}};
constexpr std::array<Split, 2> arabicSplits = {{{U"پچژگ", "fa"}, {U"ٹڈڑےں", "ur"}}};
constexpr std::array<std::string_view, 4> cyrillicFamily = {"uk", "bg", "sr", "mk"};
constexpr std::array<std::string_view, 2> arabicFamily = {"fa", "ur"};

template <std::size_t S, std::size_t F>
std::string chooseInFamily(std::string_view reduced, const std::vector<std::string>& codes,
                           const std::array<Split, S>& splits, const std::array<std::string_view, F>& family,
                           std::string_view top) {
    // A split letter decides the language first: it returns that split's code whether or not the
    // user lists it, except that Serbian-only letters without "sr" among the preferences return
    // "ru". Otherwise the first preferred family member wins, and failing that, `top`. For
    // example, Cyrillic text containing "і" gives "uk".
    const std::u32string lower = platform::toUtf32(platform::lowercased(reduced));
    for (const Split& split : splits) {
        if (lower.find_first_of(split.letters) == std::u32string::npos) continue;
        if (contains(codes, split.code)) return std::string(split.code);
        if (split.code == "sr") return "ru";
        return std::string(split.code);
    }
    for (const std::string& code : codes) {
        if (contains(family, code)) return code;
    }
    return std::string(top);
}

constexpr std::array<std::string_view, 36> vietnameseWords = {
    "ko",  "khong", "dc",  "duoc", "oi",  "nha", "nhe",   "anh", "chi", "em",  "luc",  "phong",
    "cua", "nay",   "gio", "mai",  "gui", "giup", "roi",  "voi", "cho", "toi", "ban",  "lam",
    "di",  "nhung", "mot", "cac",  "thi", "minh", "chua", "vay", "xem", "den", "hop",  "hen"};

bool unaccentedVietnamese(std::string_view reduced) {
    // Any non-ASCII byte rules out the unaccented check.
    for (const char c : reduced) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    std::size_t words = 0;
    std::size_t listed = 0;
    std::size_t i = 0;
    while (i < reduced.size()) {
        while (i < reduced.size() && !TextScan::isAsciiLetter(reduced[i])) ++i;
        const std::size_t start = i;
        while (i < reduced.size() && TextScan::isAsciiLetter(reduced[i])) ++i;
        if (i == start) break;
        ++words;
        std::string word(reduced.substr(start, i - start));
        for (char& c : word) c = TextScan::asciiLower(c);
        if (contains(vietnameseWords, word)) ++listed;
    }
    // Needs at least three listed words, making up at least a quarter of all words. With 3 listed,
    // 12 words pass (12 ≤ 12) and 13 do not.
    return listed >= 3 && words <= 4 * listed;
}

// The strict `>` keeps the first hypothesis met on a tie, in the container's iteration order.
std::optional<std::pair<std::string, double>> mostProbable(const platform::LanguageHypotheses& hypotheses) {
    std::optional<std::pair<std::string, double>> best;
    for (const auto& [code, p] : hypotheses) {
        if (!best || p > best->second) best = std::make_pair(code, p);
    }
    return best;
}

// One of the other Latin-script languages, when the text or the user gives it away.
std::optional<std::string> unwritten(std::string_view reduced, const std::vector<std::string>& codes) {
    // `mine` holds the user's preferred codes from `otherLatin`, in preference order. The
    // recognizer is skipped when there are no marked letters, no such preference and fewer than 30
    // characters.
    std::vector<std::string> mine;
    for (const std::string& code : codes) {
        if (contains(otherLatin, code)) mine.push_back(code);
    }
    const bool marks = Find::has(marksPattern, platform::lowercased(reduced));
    if (!marks && mine.empty() && platform::characterCount(reduced) < 30) return std::nullopt;

    auto recognizer = platform::LanguageRecognizer::make();
    recognizer->processString(reduced);
    const platform::LanguageHypotheses hypotheses = recognizer->languageHypotheses(3);
    for (const std::string_view code : otherLatin) {
        const auto found = hypotheses.find(std::string(code));
        if (found == hypotheses.end()) continue;
        // A preferred language needs a probability above 0.3, text with marked letters 0.85, and
        // anything else 0.95. The first code in `otherLatin` order that clears its threshold wins.
        const double threshold = contains(mine, code) ? 0.3 : (marks ? 0.85 : 0.95);
        if (found->second > threshold) return std::string(code);
    }
    if (mine.empty()) return std::nullopt;
    const auto best = mostProbable(hypotheses);
    if (!best) return std::nullopt;
    if (contains(codes, best->first)) return std::nullopt;
    // A user with such a preference gets their first one when the recognizer's best guess is
    // neither preferred nor convincingly a main Latin language. For codes {"pl"} and a best guess
    // of "en" at 0.4, the result is "pl".
    if (!contains(latinScript, best->first) || best->second < 0.5) return mine.front();
    return std::nullopt;
}

// `latin` is the Latin letter count from `countScripts`. `fallback` is returned whenever the
// recognizer's answer is not trusted.
std::string recognize(std::string_view reduced, const std::vector<std::string>& codes, std::size_t latin,
                      const std::string& fallback) {
    auto recognizer = platform::LanguageRecognizer::make();
    std::vector<std::string> constraints;
    for (const std::string_view code : latinScript) {
        // Indonesian is left out of the constraints unless the user lists it.
        if (code != "id" || contains(codes, "id")) constraints.emplace_back(code);
    }
    recognizer->setLanguageConstraints(std::move(constraints));

    // English starts with a hint of 0.25. The first preference adds 0.5 and each later Latin
    // preference adds 0.4, so "en" listed first reaches 0.75. `try_emplace` then gives 0.02 only
    // to codes that have no hint yet.
    platform::LanguageHints hints{{"en", 0.25}};
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (contains(latinScript, codes[i])) hints[codes[i]] += i == 0 ? 0.5 : 0.4;
    }
    for (const std::string_view code : latinScript) hints.try_emplace(std::string(code), 0.02);
    recognizer->setLanguageHints(std::move(hints));

    recognizer->processString(reduced);
    const auto best = mostProbable(recognizer->languageHypotheses(2));
    if (!best) return fallback;
    if (contains(codes, best->first)) return best->first;
    if (best->first == "en") return "en";
    // A guess that is neither preferred nor English must beat 0.5 when there are at least 30 Latin
    // letters, and 0.8 otherwise. For example, "fr" at 0.7 with 20 letters falls back.
    if (best->second > (latin >= 30 ? 0.5 : 0.8)) return best->first;
    return fallback;
}

}  // namespace

// Cuts at the first '-' or '_'. An ASCII head is lowercased byte by byte. Any other head is
// repaired as UTF-8 first, so invalid bytes cannot reach the lowercasing. An empty identifier
// gives "".
std::string base(std::string_view identifier) {
    const std::size_t end = identifier.find_first_of("-_");
    const std::string_view head = identifier.substr(0, end);
    if (std::all_of(head.begin(), head.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::string code(head);
        for (char& c : code) c = TextScan::asciiLower(c);
        return code;
    }
    return platform::lowercased(platform::repairUtf8(head));
}

namespace {

std::string lettersOf(std::string_view input) {
    const TextScan::Valid valid(input);
    std::string_view text = valid.view();

    std::string reduced;
    // UTF-16 units never outnumber UTF-8 bytes, and UTF-8 takes at most 3 bytes per unit. So fewer
    // than 1201 bytes means a short text, 3603 bytes or more means a long one, and only the range
    // between needs the length count.
    if (text.size() >= longText &&
        (text.size() >= 3 * longText || platform::utf16Length(text) >= longText)) {
        reduced.append(head(text));
        // The space keeps the last word of the head from fusing with the first word of the tail.
        reduced.push_back(' ');
        reduced.append(tail(text));
    } else {
        reduced.assign(text);
    }

    // Each replacement runs only when its trigger character is present. Code is removed before
    // links, and mail addresses before handles, so the '@' in an address is not taken for a
    // handle.
    if (reduced.find('`') != std::string::npos) reduced = Find::replace(codePattern, reduced, " ");
    if (reduced.find("://") != std::string::npos) reduced = Find::replace(linkPattern, reduced, " ");
    if (reduced.find('@') != std::string::npos) reduced = Find::replace(mailPattern, reduced, " ");
    if (reduced.find_first_of("@#:") != std::string::npos) reduced = Find::replace(handlePattern, reduced, " ");
    if (TextScan::hasNumeric(reduced)) reduced = Find::replace(digitsPattern, reduced, " ");
    return reduced;
}

}  // namespace

// Detection asks for the letters of the same draft and candidates again and
// again, once for every check that needs their language.
std::string letters(std::string_view input) {
    // The cache is per thread and keyed by the input, so repeated checks on the same draft reuse
    // one reduction without locking.
    thread_local platform::RecentResults<std::string> recent;
    return recent.get(input, [&] { return lettersOf(input); });
}

std::string detect(std::string_view text, const std::vector<std::string>& languages) {
    std::vector<std::string> codes;
    codes.reserve(languages.size());
    // The preferred codes keep their order, and duplicates are kept.
    for (const std::string& language : languages) codes.push_back(base(language));

    const std::string reduced = letters(text);
    const Counts counts = countScripts(reduced);

    std::optional<Script> top;
    for (std::size_t s = 0; s < scriptCount; ++s) {
        if (counts.other[s] > 0 && (!top || counts.other[s] > counts.other[*top])) top = static_cast<Script>(s);
    }
    const auto H = static_cast<double>(counts.hangul);
    const auto K = static_cast<double>(counts.kana);
    const auto C = static_cast<double>(counts.han);
    const std::size_t latin = counts.latin;
    const auto L = static_cast<double>(latin);

    // Another script wins only when it outnumbers both the Latin and the Hangul counts. Kana and
    // Han are not compared here.
    if (top && counts.other[*top] > counts.latin && counts.other[*top] > counts.hangul) {
        const std::string_view code = scriptCodes[*top];
        if (*top == ru) return chooseInFamily(reduced, codes, cyrillicSplits, cyrillicFamily, code);
        if (*top == ar) return chooseInFamily(reduced, codes, arabicSplits, arabicFamily, code);
        return std::string(code);
    }
    // Any kana makes the text Japanese when kana plus Han at least match Hangul and, multiplied by
    // 2.5, reach the Latin count. For example, 2 kana and 4 Han against 15 Latin letters gives 15
    // ≥ 15, so "ja".
    if (K >= 1 && K + C >= H && 2.5 * (K + C) >= L) return "ja";
    if (H >= 1) {
        // With 4 Hangul and 9 Latin letters, 10 > 9, so "ko". Below that ratio, a Korean particle
        // after a Latin word plus a Hangul ending still means Korean.
        if (2.5 * H > L) return "ko";
        if (Find::has(particlePattern, reduced) &&
            Find::has(hangulEndPattern, platform::trimWhitespaceAndNewlines(reduced))) {
            return "ko";
        }
    }
    // Han without enough kana is read as Chinese, unless the user lists Japanese and not Chinese.
    if (C >= 1 && 2.5 * C > L) {
        if (contains(codes, "zh")) return "zh";
        if (contains(codes, "ja")) return "ja";
        return "zh";
    }

    // The fallback is the first preferred main Latin language, or "en" if there is none.
    std::string fallback = "en";
    for (const std::string& code : codes) {
        if (contains(latinScript, code)) {
            fallback = code;
            break;
        }
    }
    // Text with no Latin letters left, such as emoji or digits only, gets the user's first code.
    if (latin == 0) return codes.empty() ? std::string("en") : codes.front();
    // Fewer than 8 letters are too few to send to the recognizer.
    if (latin < 8) return fallback;
    if (auto other = unwritten(reduced, codes)) return *other;
    if (contains(codes, "vi") && unaccentedVietnamese(reduced)) return "vi";
    return recognize(reduced, codes, latin, fallback);
}

}  // namespace velmoran::Lang

/*
 * Holds a ranked Korean word list keyed by the jamo keystrokes that type each word, and answers
 * exact, prefix, completion, slip, correction and next-key queries over it. The constructor turns
 * each word into a string of one-byte jamo codes. It keeps the words' text in one buffer indexed
 * by rank, which is list order, and sorts the code strings so SortedKeys can binary-search them.
 * Every query prefers lower ranks. One shared table is built lazily under a mutex by table() and
 * dropped by release(); anyone still holding the old pointer keeps a working table.
 */
#include "VelmoranKit/Keyboard/KoreanWords.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <mutex>
#include <utility>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Keyboard/CrossoverTongue.hpp"
#include "VelmoranKit/Keyboard/Data/KeyboardData.hpp"
#include "VelmoranKit/Keyboard/Hangul.hpp"
#include "VelmoranKit/Keyboard/LanguageCatalog.hpp"
#include "VelmoranKit/Keyboard/SortedKeys.hpp"

namespace velmoran {

namespace {

// A code is a jamo scalar minus codeBase, small enough to be stored as one char in the key
// strings.
constexpr char32_t codeBase = 0x3130;
// Ranks are 16-bit, so at most this many words are kept; later words are dropped.
constexpr std::size_t mostWords = 65535;
constexpr std::u32string_view jamoKeys = U"ㄱㄲㄴㄷㄸㄹㅁㅂㅃㅅㅆㅇㅈㅉㅊㅋㅌㅍㅎㅏㅐㅑㅒㅓㅔㅕㅖㅗㅛㅜㅠㅡㅣ";
// The Latin key rows the jamo sit on, each with its horizontal shift in key widths. beside
// measures distances in these units.
constexpr std::array<std::string_view, 3> rows{"qwertyuiop", "asdfghjkl", "zxcvbnm"};
constexpr std::array<double, 3> offsets{0.0, 0.5, 1.5};

std::mutex madeLock;
std::shared_ptr<const KoreanWords> made;

std::string jamoOf(std::uint8_t code) { return platform::fromScalar(code + codeBase); }

std::optional<std::uint8_t> codeOf(char32_t jamo) {
    // Only scalars from 0x3131 through 0x3163 map, giving codes 1 through 0x33.
    if (jamo < 0x3131 || jamo > 0x3163) return std::nullopt;
    return static_cast<std::uint8_t>(jamo - codeBase);
}

// Maps a letter key, plain or shifted, to its jamo's code. This is none if the layout has no jamo
// there.
std::optional<std::uint8_t> keyCode(char letter, bool shifted) {
    const auto jamo = Hangul::jamo(std::string(1, letter), shifted);
    if (!jamo) return std::nullopt;
    return codeOf(*jamo);
}

}  // namespace

// --- building --------------------------------------------------------------------------

std::shared_ptr<const KoreanWords> KoreanWords::table() {
    std::lock_guard hold(madeLock);
    if (!made) {
        // A list that fails to unpack yields an empty table, which answers every query with
        // nothing rather than failing.
        auto words = CrossoverTongue::unpack(KeyboardData::koreanList());
        made = std::make_shared<const KoreanWords>(words.value_or(std::vector<std::string>{}));
    }
    return made;
}

void KoreanWords::release() {
    std::lock_guard hold(madeLock);
    made.reset();
}

KoreanWords::KoreanWords(const std::vector<std::string>& words) {
    std::vector<std::pair<std::string, std::uint16_t>> pairs;
    textStarts_.push_back(0);
    for (const auto& word : words) {
        if (pairs.size() == mostWords) break;
        auto codes = keys(word);
        // Words with no typable form, or no keystrokes, are skipped and get no rank. Ranks
        // therefore count kept words only and match the slots of textStarts_.
        if (!codes || codes->empty()) continue;
        text_ += word;
        assert(text_.size() <= UINT32_MAX);
        // textStarts_ holds one more offset than there are words: word r spans from textStarts_[r]
        // to textStarts_[r + 1].
        textStarts_.push_back(static_cast<std::uint32_t>(text_.size()));
        pairs.emplace_back(std::move(*codes), static_cast<std::uint16_t>(pairs.size()));
    }
    // A stable sort keeps words with identical keystrokes in rank order, so the first match found
    // for a code string is its lowest rank.
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    keyStarts_.push_back(0);
    // keys_, keyStarts_ and ranks_ run in parallel: sorted entry i spans keyStarts_[i] to
    // keyStarts_[i + 1] of keys_ and has rank ranks_[i].
    for (const auto& [codes, rank] : pairs) {
        keys_ += codes;
        keyStarts_.push_back(static_cast<std::uint32_t>(keys_.size()));
        ranks_.push_back(rank);
    }
}

std::optional<std::string> KoreanWords::keys(std::string_view word) {
    std::string out;
    // Composing first lets decomposed input match the same keys as composed text. Any character
    // without keystrokes, or a jamo outside the code range, makes the whole word none.
    const auto composed = platform::nfc(word);
    for (const auto character : platform::characters(composed)) {
        const auto strokes = Hangul::keystrokes(character);
        if (!strokes) return std::nullopt;
        for (char32_t jamo : *strokes) {
            const auto code = codeOf(jamo);
            if (!code) return std::nullopt;
            out.push_back(static_cast<char>(*code));
        }
    }
    return out;
}

// --- neighbours ------------------------------------------------------------------------

std::vector<std::uint8_t> KoreanWords::beside(std::uint8_t code) {
    // Finds the key's position in key widths. For example, a key on the second row at index 2 sits
    // at 2 + 0.5 = 2.5.
    const auto key = Hangul::key(code + codeBase);
    if (!key) return {};
    std::size_t row = rows.size();
    double x = 0;
    for (std::size_t r = 0; r < rows.size(); ++r)
        if (const auto at = rows[r].find(key->key); at != std::string_view::npos) {
            row = r;
            x = static_cast<double>(at) + offsets[r];
        }
    // A jamo whose key is not on these rows has no neighbours.
    if (row == rows.size()) return {};
    std::vector<std::uint8_t> out;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if ((r > row ? r - row : row - r) > 1) continue;
        for (std::size_t k = 0; k < rows[r].size(); ++k) {
            const double distance = std::abs(static_cast<double>(k) + offsets[r] - x);
            // On its own row a neighbour must be exactly one key away, which excludes the key
            // itself. On the rows above and below, anything within one width counts. For the key
            // at 2.5, that means indexes 2 and 3 of the top row, and indexes 0 to 2 of the bottom
            // row (at 1.5 to 3.5).
            const bool near = r == row ? distance == 1.0 : distance <= 1.0;
            if (!near) continue;
            if (const auto neighbour = keyCode(rows[r][k], false)) out.push_back(*neighbour);
        }
    }
    return out;
}

std::vector<std::uint8_t> KoreanWords::struck(std::uint8_t code) {
    auto out = beside(code);
    if (const auto key = Hangul::key(code + codeBase)) {
        // Adds the same key's other shift state, unless shifting gives the same jamo.
        const auto twin = keyCode(key->key, !key->shifted);
        if (twin && *twin != code) out.push_back(*twin);
    }
    return out;
}

// --- lookups ---------------------------------------------------------------------------

std::string_view KoreanWords::entry(std::size_t i) const {
    return std::string_view(keys_).substr(keyStarts_[i], keyStarts_[i + 1] - keyStarts_[i]);
}

std::string KoreanWords::word(std::uint16_t rank) const {
    return text_.substr(textStarts_[rank], textStarts_[rank + 1] - textStarts_[rank]);
}

// As used here, [lower(c, false), lower(c, true)) is the run of sorted entries that begin with c.
std::size_t KoreanWords::lower(std::string_view codes, bool past) const {
    return SortedKeys::lower(ranks_.size(), [this](std::size_t i) { return entry(i); }, codes, past);
}

std::optional<std::uint16_t> KoreanWords::exact(std::string_view codes) const {
    const auto at = lower(codes, false);
    // Equal keystrokes sit in rank order, so this returns the lowest rank typed this way.
    if (at < ranks_.size() && entry(at) == codes) return ranks_[at];
    return std::nullopt;
}

std::optional<std::uint16_t> KoreanWords::rank(std::string_view word) const {
    const auto codes = keys(word);
    if (!codes) return std::nullopt;
    return exact(*codes);
}

bool KoreanWords::has(std::string_view word, bool whole) const {
    const auto codes = keys(word);
    if (!codes) return false;
    if (whole) return exact(*codes).has_value();
    // Without whole, it is enough that some entry begins with the keystrokes.
    return lower(*codes, false) < lower(*codes, true);
}

std::vector<std::string> KoreanWords::completions(std::string_view typed, std::size_t first) const {
    const auto codes = keys(typed);
    if (first == 0 || !codes) return {};
    std::vector<std::uint16_t> kept;
    for (auto at = lower(*codes, false), to = lower(*codes, true); at < to; ++at) {
        // Entries no longer than the typed keys are skipped, so the typed word itself is never
        // offered.
        if (entry(at).size() <= codes->size()) continue;
        // kept stays sorted by rank and capped at first by dropping its highest. For first 2 and
        // ranks 9, 3, 5 it goes [9], [3, 9], [3, 5, 9] and ends as [3, 5].
        kept.insert(std::upper_bound(kept.begin(), kept.end(), ranks_[at]), ranks_[at]);
        if (kept.size() > first) kept.pop_back();
    }
    std::vector<std::string> out;
    for (auto r : kept) out.push_back(word(r));
    return out;
}

std::vector<std::string> KoreanWords::slips(std::string_view typed, std::size_t first) const {
    const auto codes = keys(typed);
    if (first == 0 || !codes || codes->size() < 3) return {};
    std::vector<std::uint16_t> result;
    // Tries a neighbouring key at the last position, then at the one before it. Everything found
    // at the last position comes first, whatever its rank, and later matches already in result are
    // skipped.
    for (std::size_t back = 1; back <= 2 && result.size() < first; ++back) {
        const auto position = codes->size() - back;
        std::vector<std::uint16_t> here;
        for (auto neighbour : beside(static_cast<std::uint8_t>((*codes)[position]))) {
            auto slipped = *codes;
            slipped[position] = static_cast<char>(neighbour);
            for (auto at = lower(slipped, false), to = lower(slipped, true); at < to; ++at) {
                const auto r = ranks_[at];
                if (std::find(result.begin(), result.end(), r) != result.end() ||
                    std::binary_search(here.begin(), here.end(), r))
                    continue;
                here.insert(std::upper_bound(here.begin(), here.end(), r), r);
                if (here.size() > first) here.pop_back();
            }
        }
        for (auto r : here) {
            if (result.size() == first) break;
            result.push_back(r);
        }
    }
    std::vector<std::string> out;
    for (auto r : result) out.push_back(word(r));
    return out;
}

std::optional<std::string> KoreanWords::correction(std::string_view typed) const {
    const auto codes = keys(typed);
    // Only 3 to 30 keystrokes are corrected, and a word already listed needs no correction.
    if (!codes || codes->size() < 3 || codes->size() > 30) return std::nullopt;
    if (exact(*codes)) return std::nullopt;
    // Edits are tried only where some listed word still agrees with the keys.
    std::size_t d = 0;
    // d counts the leading keystrokes that some entry still starts with. For example, if two
    // keystrokes still start an entry but three do not, d is 2. An edit after position d would
    // leave that mismatching prefix unchanged.
    while (d < codes->size()) {
        const auto start = std::string_view(*codes).substr(0, d + 1);
        if (lower(start, false) >= lower(start, true)) break;
        ++d;
    }
    std::optional<std::uint16_t> best;
    auto look = [&](const std::string& candidate) {
        // Among all candidate edits, the lowest-ranked listed word wins.
        if (const auto r = exact(candidate); r && (!best || *r < *best)) best = r;
    };
    std::string candidate;
    for (std::size_t j = 0; j <= d && j < codes->size(); ++j) {
        candidate = *codes;
        candidate.erase(j, 1);
        look(candidate);
        // Swapping two equal keystrokes changes nothing, so that case is not tried.
        if (j + 1 < codes->size() && (*codes)[j] != (*codes)[j + 1]) {
            candidate = *codes;
            std::swap(candidate[j], candidate[j + 1]);
            look(candidate);
        }
        const auto code = static_cast<std::uint8_t>((*codes)[j]);
        std::vector<std::uint8_t> replacements;
        // Inputs longer than 7 keystrokes try every jamo at a position. Shorter ones try only that
        // key's neighbours and its shift twin.
        if (codes->size() > 7) {
            for (char32_t jamo : jamoKeys) replacements.push_back(*codeOf(jamo));
        } else {
            replacements = struck(code);
        }
        for (auto replacement : replacements) {
            if (replacement == code) continue;
            candidate = *codes;
            candidate[j] = static_cast<char>(replacement);
            look(candidate);
        }
    }
    // Insertion covers every position up to d, including just past the last keystroke when d
    // reaches the end.
    for (std::size_t j = 0; j <= std::min(d, codes->size()); ++j)
        for (char32_t jamo : jamoKeys) {
            candidate = *codes;
            candidate.insert(candidate.begin() + static_cast<std::ptrdiff_t>(j), static_cast<char>(*codeOf(jamo)));
            look(candidate);
        }
    if (!best) return std::nullopt;
    return word(*best);
}

std::optional<std::map<std::string, double>> KoreanWords::nextKeys(std::string_view typed) const {
    const auto codes = keys(typed);
    if (!codes || codes->size() < 2) return std::nullopt;
    std::map<std::uint8_t, double> weights;
    double total = 0;
    for (auto at = lower(*codes, false), to = lower(*codes, true); at < to; ++at) {
        const auto e = entry(at);
        if (e.size() <= codes->size()) continue;
        // Shorter-than-typed entries are skipped. The rest are weighted by rank: rank 0 weighs 1,
        // rank 500 weighs 0.5, rank 1500 weighs 0.25. Weights are summed by the following
        // keystroke.
        const double weight = 1.0 / (static_cast<double>(ranks_[at]) / 500.0 + 1.0);
        weights[static_cast<std::uint8_t>(e[codes->size()])] += weight;
        total += weight;
    }
    // With no longer entry there is nothing to predict, so the result is none rather than an empty
    // map.
    if (!(total > 0)) return std::nullopt;
    std::map<std::string, double> out;
    // Shares are normalised to sum to 1 and keyed by the jamo text.
    for (const auto& [code, weight] : weights) out[jamoOf(code)] = weight / total;
    return out;
}

std::size_t KoreanWords::memory() const {
    // Counts bytes by element: 4 per 32-bit offset, 2 per rank and 1 per character, ignoring
    // container capacity and overhead.
    return keys_.size() + 4 * keyStarts_.size() + 2 * ranks_.size() + text_.size() + 4 * textStarts_.size();
}

}  // namespace velmoran

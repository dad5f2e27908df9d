#include "VelmoranKit/Keyboard/PredictionWords.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <numeric>
#include <unordered_map>
#include <utility>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Keyboard/CrossoverTongue.hpp"
#include "VelmoranKit/Keyboard/Data/KeyboardData.hpp"
#include "VelmoranKit/Keyboard/SortedKeys.hpp"

namespace velmoran {

namespace {

// Codes without a list of their own and the list they borrow.
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> near{{
    {"ars", "ar"}, {"doi", "hi"}, {"eu-FR", "eu"}, {"kok", "mr"}, {"ks", "ur"}, {"mai", "hi"}, {"nn", "nb"}, {"pt-PT", "pt"},
}};

std::string lowered(std::string_view text, const std::optional<std::string>& locale) {
    return locale ? platform::Locale{*locale}.lowercased(text) : platform::lowercased(text);
}

bool isMark(char32_t c) { return U_MASK(u_charType(static_cast<UChar32>(c))) & U_GC_M_MASK; }

}  // namespace

// --- the tables --------------------------------------------------------------------

namespace PredictionWordTables {

std::optional<std::string_view> packed(std::string_view name) { return KeyboardData::predictionList(name); }

std::optional<std::string_view> phrases(std::string_view name) { return KeyboardData::phraseList(name); }

std::optional<std::string> name(std::string_view code) {
    for (const auto& [from, to] : near)
        if (from == code) return std::string(to);
    if (packed(code)) return std::string(code);
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (start <= code.size()) {
        auto end = code.find('-', start);
        if (end == std::string_view::npos) end = code.size();
        if (end > start) pieces.push_back(code.substr(start, end - start));
        start = end + 1;
    }
    if (pieces.size() == 2 && platform::characterCount(pieces[1]) != 4 && packed(pieces[0])) return std::string(pieces[0]);
    return std::nullopt;
}

}  // namespace PredictionWordTables

// --- building ------------------------------------------------------------------------

std::shared_ptr<const PredictionWords> PredictionWords::table(std::string_view code) {
    const auto name = PredictionWordTables::name(code);
    if (!name) return nullptr;
    const auto packed = PredictionWordTables::packed(*name);
    if (!packed) return nullptr;
    auto words = CrossoverTongue::unpack(*packed);
    if (!words || words->empty()) return nullptr;
    std::vector<std::string> phrases;
    if (const auto text = PredictionWordTables::phrases(*name)) {
        if (const auto pieces = CrossoverTongue::unpack(*text)) {
            const auto joined = platform::joined(*pieces, " ");
            std::size_t start = 0;
            while (start <= joined.size()) {
                auto end = joined.find('|', start);
                if (end == std::string::npos) end = joined.size();
                auto phrase = std::string_view(joined).substr(start, end - start);
                while (!phrase.empty() && (phrase.front() == ' ' || phrase.front() == '\t')) phrase.remove_prefix(1);
                while (!phrase.empty() && (phrase.back() == ' ' || phrase.back() == '\t')) phrase.remove_suffix(1);
                if (!phrase.empty()) phrases.emplace_back(phrase);
                start = end + 1;
            }
        }
    }
    return std::make_shared<const PredictionWords>(std::string(code), *words, phrases);
}

PredictionWords::PredictionWords(std::string code, const std::vector<std::string>& words,
                                 const std::vector<std::string>& phrases)
    : code_(std::move(code)) {
    const auto language = code_.substr(0, code_.find('-'));
    if (language == "tr" || language == "az" || language == "lt" || language == "el") locale_ = code_;
    const bool swiss = code_ == "de-CH";
    auto composed = [&](std::string_view text) {
        auto out = platform::nfc(text);
        return swiss ? platform::replacedAll(out, "ß", "ss") : out;
    };

    std::vector<std::string> list;
    std::unordered_map<std::string, std::uint32_t> rankOf;
    // The commonest word of each spelling, case aside: the one a typed word
    // finds (`rank`). A phrase may write a listed word capitalised ("Alles
    // Gute" beside "gute"), which adds a second word; what follows it in a
    // phrase must still hang on the word the user's typing finds.
    std::unordered_map<std::string, std::uint32_t> spelled;
    auto add = [&](std::string word) {
        const auto rank = static_cast<std::uint32_t>(list.size());
        rankOf.emplace(word, rank);
        spelled.emplace(small(word, locale_), rank);
        list.push_back(std::move(word));
        return rank;
    };
    auto typedAs = [&](std::uint32_t rank) { return spelled.at(small(list[rank], locale_)); };
    for (const auto& given : words) {
        auto word = composed(given);
        if (word.empty() || rankOf.contains(word)) continue;
        add(std::move(word));
    }

    std::map<std::uint32_t, std::map<std::uint32_t, float>> links;
    std::map<std::uint32_t, float> starterWeights;
    for (std::size_t i = 0; i < phrases.size(); ++i) {
        const float weight = 1.0f / std::sqrt(static_cast<float>(i) + 4.0f);
        std::vector<std::string> pieces;
        const auto& phrase = phrases[i];
        std::size_t start = 0;
        while (start <= phrase.size()) {
            auto end = phrase.find(' ', start);
            if (end == std::string::npos) end = phrase.size();
            if (end > start) pieces.push_back(phrase.substr(start, end - start));
            start = end + 1;
        }
        if (pieces.empty()) continue;
        const auto firstScalar = platform::toUtf32(pieces[0]);
        const bool capital = !firstScalar.empty() && u_isupper(static_cast<UChar32>(firstScalar[0]));
        std::uint32_t previous = 0;
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            const auto piece = composed(pieces[k]);
            std::uint32_t rank;
            if (k == 0) {
                if (const auto found = rankOf.find(piece); found != rankOf.end()) {
                    rank = found->second;
                } else {
                    const auto low = lowered(piece, locale_);
                    const auto known = rankOf.find(low);
                    rank = known != rankOf.end() ? known->second : add(low);
                }
                if (capital) starterWeights[typedAs(rank)] += weight;
            } else {
                const auto known = rankOf.find(piece);
                rank = known != rankOf.end() ? known->second : add(piece);
                links[previous][rank] += weight;
            }
            previous = typedAs(rank);
        }
    }
    auto best = [](const std::map<std::uint32_t, float>& weights) {
        std::vector<std::pair<std::uint32_t, float>> pairs(weights.begin(), weights.end());
        std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
            return a.second != b.second ? a.second > b.second : a.first < b.first;
        });
        std::vector<std::uint32_t> out;
        for (std::size_t i = 0; i < pairs.size() && i < 6; ++i) out.push_back(pairs[i].first);
        return out;
    };
    for (const auto& [rank, weights] : links) following_[rank] = best(weights);
    starters_ = best(starterWeights);

    std::vector<std::pair<std::string, std::uint32_t>> pairs;
    pairs.reserve(list.size());
    std::vector<bool> seen;
    textStarts_.push_back(0);
    for (std::uint32_t r = 0; r < list.size(); ++r) {
        auto key = fold(list[r], locale_);
        for (char32_t c : platform::toUtf32(key))
            if (u_isalpha(static_cast<UChar32>(c)) || isMark(c)) alphabet_.push_back(c);
        text_ += list[r];
        assert(text_.size() <= UINT32_MAX);
        textStarts_.push_back(static_cast<std::uint32_t>(text_.size()));
        pairs.emplace_back(std::move(key), r);
    }
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    keyStarts_.push_back(0);
    for (const auto& [key, rank] : pairs) {
        keys_ += key;
        keyStarts_.push_back(static_cast<std::uint32_t>(keys_.size()));
        ranks_.push_back(rank);
    }
    std::sort(alphabet_.begin(), alphabet_.end());
    alphabet_.erase(std::unique(alphabet_.begin(), alphabet_.end()), alphabet_.end());
}

// --- forms of text -------------------------------------------------------------------

std::string PredictionWords::fold(std::string_view text, const std::optional<std::string>& locale) {
    const auto composed = platform::nfc(lowered(text, locale));
    std::string out;
    out.reserve(composed.size());
    for (const auto character : platform::characters(composed)) {
        if (character == "й" || character == "ў" || character == "Й" || character == "Ў") {
            out.append(character);
            continue;
        }
        for (char32_t c : platform::toUtf32(platform::nfd(character))) {
            if ((c >= 0x0300 && c <= 0x036F) || (c >= 0x05B0 && c <= 0x05C7) || (c >= 0x064B && c <= 0x065F) ||
                c == 0x0670)
                continue;
            if (c == 0x02BC || c == 0x2018 || c == 0x2019) {
                out.push_back('\'');
                continue;
            }
            out += platform::fromScalar(c);
        }
    }
    return out;
}

std::string PredictionWords::small(std::string_view text, const std::optional<std::string>& locale) {
    return platform::replacedAll(platform::nfc(lowered(text, locale)), "’", "'");
}

// --- lookups -----------------------------------------------------------------------------

std::string_view PredictionWords::entry(std::size_t i) const {
    return std::string_view(keys_).substr(keyStarts_[i], keyStarts_[i + 1] - keyStarts_[i]);
}

std::string PredictionWords::word(std::uint32_t rank) const {
    return platform::repairUtf8(std::string_view(text_).substr(textStarts_[rank], textStarts_[rank + 1] - textStarts_[rank]));
}

std::size_t PredictionWords::lower(std::string_view key, bool past) const {
    return SortedKeys::lower(ranks_.size(), [this](std::size_t i) { return entry(i); }, key, past);
}

std::optional<std::uint32_t> PredictionWords::exact(std::string_view key) const {
    const auto at = lower(key, false);
    if (at < ranks_.size() && entry(at) == key) return ranks_[at];
    return std::nullopt;
}

std::optional<std::uint32_t> PredictionWords::rank(std::string_view typed) const {
    const auto key = fold(typed, locale_);
    const auto wanted = small(typed, locale_);
    for (auto at = lower(key, false); at < ranks_.size() && entry(at) == key; ++at)
        if (small(word(ranks_[at]), locale_) == wanted) return ranks_[at];
    return std::nullopt;
}

std::vector<std::string> PredictionWords::completions(std::string_view typed, std::size_t first) const {
    if (first == 0 || typed.empty()) return {};
    const auto key = fold(typed, locale_);
    const auto from = lower(key, false), to = lower(key, true);
    if (from >= to) return {};
    const auto typedSmall = small(typed, locale_);
    std::vector<std::pair<int, std::uint32_t>> kept;  // (class, rank), best first
    for (auto at = from; at < to; ++at) {
        if (entry(at).size() <= key.size()) continue;
        const auto r = ranks_[at];
        // A full list whose last pair is of the first class and commoner
        // cannot take this word: skip decoding it.
        if (kept.size() == first && kept.back().first == 0 && kept.back().second <= r) continue;
        const int kind = small(word(r), locale_).starts_with(typedSmall) ? 0 : 1;
        const std::pair<int, std::uint32_t> pair{kind, r};
        if (kept.size() == first && !(pair < kept.back())) continue;
        kept.insert(std::upper_bound(kept.begin(), kept.end(), pair), pair);
        if (kept.size() > first) kept.pop_back();
    }
    std::vector<std::string> out;
    for (const auto& [kind, r] : kept) out.push_back(word(r));
    return out;
}

std::optional<std::string> PredictionWords::accented(std::string_view typed) const {
    const auto found = exact(fold(typed, locale_));
    if (!found) return std::nullopt;
    auto listed = word(*found);
    if (small(listed, locale_) == small(typed, locale_)) return std::nullopt;
    return listed;
}

std::vector<std::string> PredictionWords::next(std::optional<std::string_view> after, std::size_t first) const {
    const std::vector<std::uint32_t>* ranks = &starters_;
    if (after) {
        const auto r = rank(*after);
        if (!r) return {};
        const auto found = following_.find(*r);
        if (found == following_.end()) return {};
        ranks = &found->second;
    }
    std::vector<std::string> out;
    for (std::size_t i = 0; i < ranks->size() && i < first; ++i) out.push_back(word((*ranks)[i]));
    return out;
}

std::vector<std::string> PredictionWords::commonest(std::size_t n) const {
    std::vector<std::string> out;
    for (std::uint32_t r = 0; r < std::min(n, count()); ++r) out.push_back(word(r));
    return out;
}

std::optional<std::string> PredictionWords::typedEnd(std::string_view text, std::size_t least) const {
    const auto characters = platform::characters(text);
    const std::size_t tail = std::min<std::size_t>(characters.size(), 14);
    if (tail < least || tail == 0) return std::nullopt;
    for (std::size_t length = tail; length >= std::max<std::size_t>(least, 1); --length) {
        const auto start = characters.size() - length;
        bool plain = true;
        for (std::size_t i = start; i < characters.size() && plain; ++i) {
            const char32_t c = platform::toUtf32(characters[i])[0];
            const auto mask = U_MASK(u_charType(static_cast<UChar32>(c)));
            plain = !u_isUWhiteSpace(static_cast<UChar32>(c)) && !(mask & (U_GC_P_MASK | U_GC_N_MASK));
        }
        if (!plain) continue;
        const auto begin = static_cast<std::size_t>(characters[start].data() - text.data());
        const auto candidate = text.substr(begin);
        const auto key = fold(candidate, locale_);
        for (auto at = lower(key, false), to = lower(key, true); at < to; ++at)
            if (entry(at).size() > key.size()) return std::string(candidate);
    }
    return std::nullopt;
}

std::optional<std::string> PredictionWords::correction(std::string_view typed) const {
    const auto scalars = platform::toUtf32(fold(typed, locale_));
    if (scalars.size() < 3 || scalars.size() > 24) return std::nullopt;
    if (rank(typed)) return std::nullopt;
    std::optional<std::uint32_t> best;
    auto look = [&](const std::u32string& candidate) {
        if (const auto r = exact(platform::fromUtf32(candidate)); r && (!best || *r < *best)) best = r;
    };
    std::u32string candidate;
    for (std::size_t i = 0; i < scalars.size(); ++i) {
        candidate = scalars;
        candidate.erase(i, 1);
        look(candidate);
        if (i + 1 < scalars.size() && scalars[i] != scalars[i + 1]) {
            candidate = scalars;
            std::swap(candidate[i], candidate[i + 1]);
            look(candidate);
        }
        for (char32_t c : alphabet_) {
            if (c == scalars[i]) continue;
            candidate = scalars;
            candidate[i] = c;
            look(candidate);
        }
    }
    for (std::size_t i = 0; i <= scalars.size(); ++i)
        for (char32_t c : alphabet_) {
            candidate = scalars;
            candidate.insert(candidate.begin() + static_cast<std::ptrdiff_t>(i), c);
            look(candidate);
        }
    if (!best) return std::nullopt;
    return word(*best);
}

std::size_t PredictionWords::memory() const {
    return keys_.size() + 4 * keyStarts_.size() + 4 * ranks_.size() + text_.size() + 4 * textStarts_.size() +
           64 * following_.size() + 4 * starters_.size();
}

}  // namespace velmoran

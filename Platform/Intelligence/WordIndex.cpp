#include "Platform/Intelligence/WordIndex.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <numeric>
#include <unordered_map>
#include <utility>

#include <unicode/uchar.h>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/Runtime/Cancelled.hpp"

namespace velmoran::platform {

namespace {

// Unranked words come after every ranked one, shorter words first.
constexpr std::uint32_t unranked = 0x0100'0000;
constexpr std::size_t letters = 64;  // replacement and insertion letters tried by near()

bool asciiOnly(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::string WordIndex::key(std::string_view word) {
    if (asciiOnly(word)) {
        std::string out(word);
        for (auto& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return out;
    }
    return lowercased(word);
}

WordIndex::WordIndex(const WordList& words, const SpellChecker::Rank& rank, std::stop_token stop) : rank_(rank) {
    // Keys go into one buffer rather than a string each: a dictionary has
    // hundreds of thousands of words, and the sort then moves small records.
    struct Pending {
        // The key's first bytes, most significant first and zero past its
        // end: most comparisons of the sort end here, without reaching the
        // buffer.
        std::uint64_t head;
        std::uint32_t key;
        std::uint32_t word;
        std::uint16_t keyLength;
        std::uint16_t wordLength;
        std::uint32_t score;
    };
    std::string folds;
    folds.reserve(words.bytes());
    words_.reserve(words.bytes());
    std::vector<Pending> pending;
    pending.reserve(words.size());
    // Letters below 128 are counted in place; the map takes the others.
    std::array<std::size_t, 128> asciiCounts{};
    std::unordered_map<char32_t, std::size_t> letterCounts;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if ((i & 0x3fff) == 0) checkCancelled(stop);
        const auto word = words[i];
        if (word.empty() || word.size() > std::numeric_limits<std::uint16_t>::max() || !isValidUtf8(word)) continue;
        const auto length = characterCount(word);
        if (length > longest) continue;
        // Offsets are 32 bits; a lower-case form may take more bytes than
        // its word ("İ" has three), never four times as many.
        if (words_.size() + word.size() > std::numeric_limits<std::uint32_t>::max() ||
            folds.size() + 4 * word.size() > std::numeric_limits<std::uint32_t>::max())
            break;
        const auto start = folds.size();
        if (asciiOnly(word)) {
            folds.append(word);
            for (auto c = folds.begin() + static_cast<std::ptrdiff_t>(start); c != folds.end(); ++c) {
                if (*c >= 'A' && *c <= 'Z') *c = static_cast<char>(*c - 'A' + 'a');
                if ((*c >= 'a' && *c <= 'z')) ++asciiCounts[static_cast<unsigned char>(*c)];
            }
        } else {
            const auto folded = lowercased(word);
            if (folded.size() > std::numeric_limits<std::uint16_t>::max()) continue;
            for (const char32_t c : toUtf32(folded)) {
                if (!u_isalpha(static_cast<UChar32>(c))) continue;
                if (c < asciiCounts.size()) ++asciiCounts[c];
                else ++letterCounts[c];
            }
            folds.append(folded);
        }
        std::uint32_t score = unranked + static_cast<std::uint32_t>(length);
        if (rank)
            if (const auto r = rank(word); r && *r < unranked) score = *r;
        std::uint64_t head = 0;
        const auto keyLength = folds.size() - start;
        for (std::size_t b = 0; b < 8; ++b)
            head = (head << 8) | (b < keyLength ? static_cast<unsigned char>(folds[start + b]) : 0u);
        pending.push_back({head, static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(words_.size()),
                           static_cast<std::uint16_t>(keyLength), static_cast<std::uint16_t>(word.size()), score});
        words_.append(word);
    }
    checkCancelled(stop);
    for (std::size_t c = 0; c < asciiCounts.size(); ++c)
        if (asciiCounts[c] > 0) letterCounts[static_cast<char32_t>(c)] += asciiCounts[c];
    const auto foldOf = [&folds](const Pending& p) { return std::string_view(folds.data() + p.key, p.keyLength); };
    const auto spellingOf = [this](const Pending& p) { return std::string_view(words_.data() + p.word, p.wordLength); };
    // By key, then commonest first, then by spelling, so equal words sit
    // together and the first of them is kept. Keys whose first bytes differ
    // are in the order of those bytes (a key that ends sorts before one that
    // goes on, as a zero does before any other byte).
    std::sort(pending.begin(), pending.end(), [&](const Pending& a, const Pending& b) {
        if (a.head != b.head) return a.head < b.head;
        if (const auto order = foldOf(a).compare(foldOf(b)); order != 0) return order < 0;
        if (a.score != b.score) return a.score < b.score;
        return spellingOf(a) < spellingOf(b);
    });
    checkCancelled(stop);
    entries_.reserve(pending.size());
    keys_.reserve(folds.size());
    for (const auto& p : pending) {
        const auto folded = foldOf(p);
        const auto spelled = spellingOf(p);
        if (!entries_.empty() && keyOf(entries_.back()) == folded && wordOf(entries_.back()) == spelled) continue;
        Entry entry;
        // Entries with the same key share its text.
        if (!entries_.empty() && keyOf(entries_.back()) == folded) {
            entry.key = entries_.back().key;
        } else {
            entry.key = static_cast<std::uint32_t>(keys_.size());
            keys_.append(folded);
        }
        entry.keyLength = p.keyLength;
        entry.word = p.word;
        entry.wordLength = p.wordLength;
        entry.score = p.score;
        entries_.push_back(entry);
    }
    std::vector<std::pair<std::size_t, char32_t>> byCount;
    for (const auto& [c, n] : letterCounts) byCount.emplace_back(n, c);
    std::sort(byCount.begin(), byCount.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    for (std::size_t i = 0; i < byCount.size() && i < letters; ++i) alphabet_.push_back(byCount[i].second);
}

std::pair<std::size_t, std::size_t> WordIndex::block(std::string_view prefix, bool whole) const {
    const auto first = std::lower_bound(entries_.begin(), entries_.end(), prefix,
                                        [this](const Entry& e, std::string_view p) { return keyOf(e) < p; });
    auto last = first;
    if (whole) {
        while (last != entries_.end() && keyOf(*last) == prefix) ++last;
    } else {
        last = std::upper_bound(first, entries_.end(), prefix, [this](std::string_view p, const Entry& e) {
            return keyOf(e).substr(0, p.size()) > p;
        });
    }
    return {static_cast<std::size_t>(first - entries_.begin()), static_cast<std::size_t>(last - entries_.begin())};
}

std::vector<std::string> WordIndex::completions(std::string_view prefix, std::size_t limit) const {
    if (prefix.empty() || limit == 0 || !isValidUtf8(prefix)) return {};
    const auto folded = key(prefix);
    const auto [first, last] = block(folded, false);
    std::vector<std::size_t> chosen;
    for (std::size_t i = first; i < last; ++i)
        if (entries_[i].keyLength > folded.size()) chosen.push_back(i);
    const auto better = [this](std::size_t a, std::size_t b) {
        return entries_[a].score != entries_[b].score ? entries_[a].score < entries_[b].score : a < b;
    };
    if (chosen.size() > limit) {
        std::partial_sort(chosen.begin(), chosen.begin() + static_cast<std::ptrdiff_t>(limit), chosen.end(), better);
        chosen.resize(limit);
    } else {
        std::sort(chosen.begin(), chosen.end(), better);
    }
    std::vector<std::string> out;
    out.reserve(chosen.size());
    for (const auto i : chosen) out.emplace_back(wordOf(entries_[i]));
    return out;
}

bool WordIndex::contains(std::string_view word) const {
    if (word.empty() || !isValidUtf8(word)) return false;
    const auto [first, last] = block(key(word), true);
    for (auto i = first; i < last; ++i)
        if (wordOf(entries_[i]) == word) return true;
    return false;
}

std::vector<std::string> WordIndex::spellings(std::string_view word) const {
    if (word.empty() || !isValidUtf8(word)) return {};
    const auto [first, last] = block(key(word), true);
    std::vector<std::string> out;
    for (auto i = first; i < last; ++i) out.emplace_back(wordOf(entries_[i]));
    return out;
}

std::vector<std::string> WordIndex::near(std::string_view word, std::size_t limit, const Known& known) const {
    if (word.empty() || limit == 0 || !isValidUtf8(word)) return {};
    const auto typedKey = key(word);
    const auto folded = toUtf32(typedKey);
    if (folded.size() > longest) return {};
    // How a candidate was reached, likeliest first.
    enum Slip : int { named, cased, swapped, doubled, replaced, dropped, added };
    struct Candidate {
        std::string word;
        std::uint32_t score;
        int slip;
        std::size_t order;  // index order for listed words; after them, the others
    };
    std::map<std::string, Candidate> found;  // by spelling
    const auto add = [&](std::string spelled, std::uint32_t score, int slip, std::size_t order) {
        const auto [at, fresh] = found.try_emplace(spelled, Candidate{spelled, score, slip, order});
        if (!fresh) at->second.slip = std::min(at->second.slip, slip);
    };
    const auto look = [&](const std::u32string& candidate, int slip) {
        if (candidate.empty()) return;
        const auto text = fromUtf32(candidate);
        const auto [first, last] = block(text, true);
        for (auto i = first; i < last; ++i) add(std::string(wordOf(entries_[i])), entries_[i].score, slip, i);
        if (first == last && known && known(text)) {
            std::uint32_t score = unranked + static_cast<std::uint32_t>(candidate.size());
            if (rank_)
                if (const auto r = rank_(text); r && *r < unranked) score = *r;
            add(text, score, slip, entries_.size() + found.size());
        }
    };
    {
        const auto [first, last] = block(typedKey, true);
        for (auto i = first; i < last; ++i) {
            const auto spelled = wordOf(entries_[i]);
            if (spelled == word) continue;
            // A name ("Paris" for "paris") before anything else; an
            // abbreviation in capitals ("NAD" for "nad") among the rest.
            const auto letters = characters(spelled);
            bool name = !letters.empty() && lowercased(letters.front()) != letters.front();
            for (std::size_t c = 1; name && c < letters.size(); ++c) name = lowercased(letters[c]) == letters[c];
            add(std::string(spelled), entries_[i].score, name ? named : cased, i);
        }
    }
    const auto n = folded.size();
    for (std::size_t i = 0; i + 1 < n; ++i) {
        if (folded[i] == folded[i + 1]) continue;
        auto candidate = folded;
        std::swap(candidate[i], candidate[i + 1]);
        look(candidate, swapped);
    }
    for (std::size_t i = 0; i < n; ++i) {
        auto candidate = folded;
        candidate.erase(i, 1);
        look(candidate, i > 0 && folded[i - 1] == folded[i] ? doubled : added);
    }
    for (std::size_t i = 0; i < n; ++i)
        for (const char32_t c : alphabet_) {
            if (c == folded[i]) continue;
            auto candidate = folded;
            candidate[i] = c;
            look(candidate, replaced);
        }
    for (std::size_t i = 0; i <= n; ++i)
        for (const char32_t c : alphabet_) {
            // Inserting a letter beside its twin gives the same word twice.
            if (i > 0 && folded[i - 1] == c) continue;
            auto candidate = folded;
            candidate.insert(candidate.begin() + static_cast<std::ptrdiff_t>(i), c);
            look(candidate, dropped);
        }
    std::vector<const Candidate*> ordered;
    for (const auto& [spelled, candidate] : found) ordered.push_back(&candidate);
    // Names of the same letters first; then ranked words, then the others,
    // each by slip (likeliest first), then by rank or length; of the
    // spellings of one word, the one in lower case.
    std::sort(ordered.begin(), ordered.end(), [](const Candidate* a, const Candidate* b) {
        const bool rka = a->score < unranked, rkb = b->score < unranked;
        const auto ra = a->slip == named ? 0 : rka ? 1 : 2;
        const auto rb = b->slip == named ? 0 : rkb ? 1 : 2;
        if (ra != rb) return ra < rb;
        if (a->slip != b->slip) return a->slip < b->slip;
        if (a->score != b->score) return a->score < b->score;
        const bool la = key(a->word) == a->word, lb = key(b->word) == b->word;
        if (la != lb) return la;
        return a->order < b->order;
    });
    std::vector<std::string> out;
    std::vector<std::string> keys;
    for (const auto* candidate : ordered) {
        if (out.size() >= limit) break;
        auto k = key(candidate->word);
        if (candidate->slip > cased && std::find(keys.begin(), keys.end(), k) != keys.end()) continue;
        keys.push_back(std::move(k));
        out.push_back(candidate->word);
    }
    return out;
}

}  // namespace velmoran::platform

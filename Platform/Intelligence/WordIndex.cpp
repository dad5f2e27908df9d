#include "Platform/Intelligence/WordIndex.hpp"

#include <algorithm>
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

WordIndex::WordIndex(const std::vector<std::string>& words, const SpellChecker::Rank& rank, std::stop_token stop) {
    struct Pending {
        std::string key;
        std::uint32_t word;
        std::uint16_t wordLength;
        std::uint32_t score;
    };
    std::vector<Pending> pending;
    pending.reserve(words.size());
    std::unordered_map<char32_t, std::size_t> letterCounts;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if ((i & 0x3fff) == 0) checkCancelled(stop);
        const auto& word = words[i];
        if (word.empty() || word.size() > std::numeric_limits<std::uint16_t>::max() || !isValidUtf8(word)) continue;
        const auto length = characterCount(word);
        if (length > longest) continue;
        auto folded = key(word);
        if (folded.size() > std::numeric_limits<std::uint16_t>::max()) continue;
        std::uint32_t score = unranked + static_cast<std::uint32_t>(length);
        if (rank)
            if (const auto r = rank(word); r && *r < unranked) score = *r;
        if (words_.size() + word.size() > std::numeric_limits<std::uint32_t>::max()) break;
        for (const char32_t c : toUtf32(folded))
            if (u_isalpha(static_cast<UChar32>(c))) ++letterCounts[c];
        pending.push_back({std::move(folded), static_cast<std::uint32_t>(words_.size()),
                           static_cast<std::uint16_t>(word.size()), score});
        words_.append(word);
    }
    checkCancelled(stop);
    // By key, then commonest first, then by spelling, so equal words sit
    // together and the first of them is kept.
    std::sort(pending.begin(), pending.end(), [this](const Pending& a, const Pending& b) {
        if (a.key != b.key) return a.key < b.key;
        if (a.score != b.score) return a.score < b.score;
        return std::string_view(words_.data() + a.word, a.wordLength) <
               std::string_view(words_.data() + b.word, b.wordLength);
    });
    checkCancelled(stop);
    entries_.reserve(pending.size());
    for (std::size_t i = 0; i < pending.size(); ++i) {
        const auto& p = pending[i];
        const std::string_view spelled(words_.data() + p.word, p.wordLength);
        if (!entries_.empty() && keyOf(entries_.back()) == p.key && wordOf(entries_.back()) == spelled) continue;
        Entry entry;
        // Entries with the same key share its text.
        if (!entries_.empty() && keyOf(entries_.back()) == p.key) {
            entry.key = entries_.back().key;
        } else {
            entry.key = static_cast<std::uint32_t>(keys_.size());
            keys_.append(p.key);
        }
        entry.keyLength = static_cast<std::uint16_t>(p.key.size());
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

std::vector<std::string> WordIndex::near(std::string_view word, std::size_t limit) const {
    if (word.empty() || limit == 0 || !isValidUtf8(word)) return {};
    const auto folded = toUtf32(key(word));
    if (folded.size() > longest) return {};
    // How a candidate was reached, likeliest slip first.
    enum Slip : int { swapped, doubled, replaced, dropped, added };
    std::map<std::size_t, int> found;  // entry index to its likeliest slip
    const auto look = [&](const std::u32string& candidate, int slip) {
        if (candidate.empty()) return;
        const auto [first, last] = block(fromUtf32(candidate), true);
        for (auto i = first; i < last; ++i) {
            const auto [at, fresh] = found.emplace(i, slip);
            if (!fresh) at->second = std::min(at->second, slip);
        }
    };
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
    std::vector<std::pair<std::size_t, int>> ordered(found.begin(), found.end());
    // Ranked words by rank; then by slip, shorter words first.
    std::sort(ordered.begin(), ordered.end(), [this](const auto& a, const auto& b) {
        const auto sa = entries_[a.first].score, sb = entries_[b.first].score;
        const auto ra = std::min(sa, unranked), rb = std::min(sb, unranked);
        if (ra != rb) return ra < rb;
        if (a.second != b.second) return a.second < b.second;
        if (sa != sb) return sa < sb;
        return a.first < b.first;
    });
    std::vector<std::string> out;
    for (const auto& [i, slip] : ordered) {
        if (out.size() >= limit) break;
        out.emplace_back(wordOf(entries_[i]));
    }
    return out;
}

}  // namespace velmoran::platform

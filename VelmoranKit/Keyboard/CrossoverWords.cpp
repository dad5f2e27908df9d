#include "VelmoranKit/Keyboard/CrossoverWords.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "Platform/Foundation/Strings.hpp"

namespace velmoran {

CrossoverWords::CrossoverWords(const std::vector<std::string>& words, const std::function<double(std::size_t)>& share) {
    std::unordered_map<std::string, double> weights;
    double sum = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i].empty()) continue;
        const double w = share ? share(i) : 0;
        const double weight = std::isfinite(w) && w > 0 ? w : 0;
        weights[words[i]] += weight;
        sum += weight;
    }
    std::vector<const std::pair<const std::string, double>*> sorted;
    sorted.reserve(weights.size());
    for (const auto& entry : weights) sorted.push_back(&entry);
    // std::string compares as unsigned bytes, a word before every longer word it begins.
    std::sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    starts.reserve(sorted.size() + 1);
    before.reserve(sorted.size() + 1);
    double total = 0;
    const double norm = std::max(sum, 1e-9);
    for (const auto* entry : sorted) {
        starts.push_back(static_cast<std::uint32_t>(bytes.size()));
        before.push_back(static_cast<float>(total));
        bytes.insert(bytes.end(), entry->first.begin(), entry->first.end());
        total += entry->second / norm;
    }
    starts.push_back(static_cast<std::uint32_t>(bytes.size()));
    before.push_back(static_cast<float>(total));
}

std::string_view CrossoverWords::word(std::size_t k) const {
    if (k >= count()) return {};
    return {reinterpret_cast<const char*>(bytes.data()) + starts[k], starts[k + 1] - starts[k]};
}

std::size_t CrossoverWords::lowerBound(std::string_view key, bool past) const {
    const auto isBefore = [&](std::size_t k) {
        const std::string_view stored = word(k);
        const std::size_t common = std::min(stored.size(), key.size());
        for (std::size_t i = 0; i < common; ++i) {
            const auto s = static_cast<unsigned char>(stored[i]), q = static_cast<unsigned char>(key[i]);
            if (s != q) return s < q;
        }
        if (stored.size() < key.size()) return true;
        return past;
    };
    std::size_t low = 0, high = count();
    while (low < high) {
        const std::size_t middle = (low + high) / 2;
        if (isBefore(middle)) low = middle + 1;
        else high = middle;
    }
    return low;
}

float CrossoverWords::share(std::string_view text) const {
    const std::size_t k = lowerBound(text, false);
    if (k < count() && word(k) == text) return before[k + 1] - before[k];
    return 0;
}

float CrossoverWords::shareStartingWith(std::string_view prefix) const {
    if (before.empty()) return 0;
    const float result = before[lowerBound(prefix, true)] - before[lowerBound(prefix, false)];
    return result > 0 ? result : 0;
}

CrossoverLetters::CrossoverLetters(Index index, int order, std::vector<std::uint8_t> table,
                                   const std::vector<std::vector<int>>& words)
    : index(std::move(index)), order(order), table(std::move(table)) {
    count = static_cast<int>(this->index.size());
    settle(words);
}

std::optional<int> CrossoverLetters::number(std::string_view letter) const {
    const auto found = index.find(letter);
    if (found == index.end()) return std::nullopt;
    return found->second;
}

std::uint8_t CrossoverLetters::byte(int a, int b, int x) const {
    const auto n = static_cast<std::size_t>(count);
    if (x < 0 || x >= count || b < 0 || b > count) return 255;
    std::size_t at = 0;
    if (order == 3) {
        if (a < 0 || a > count) return 255;
        at = (static_cast<std::size_t>(a) * (n + 1) + static_cast<std::size_t>(b)) * n + static_cast<std::size_t>(x);
    } else {
        at = static_cast<std::size_t>(b) * n + static_cast<std::size_t>(x);
    }
    return at < table.size() ? table[at] : 255;
}

void CrossoverLetters::settle(const std::vector<std::vector<int>>& words) {
    const auto slots = static_cast<std::size_t>(count) + 1;
    std::vector<double> seen(slots, 0), ends(slots, 0);
    double total = 0, ended = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const double w = 1 / std::sqrt(static_cast<double>(i) + 3);
        const auto& word = words[i];
        for (std::size_t j = 0; j < word.size(); ++j) {
            const int x = word[j];
            if (x < 0 || x > count) continue;
            seen[static_cast<std::size_t>(x)] += w;
            total += w;
            if (j + 1 == word.size()) {
                ends[static_cast<std::size_t>(x)] += w;
                ended += w;
            }
        }
    }
    const double prior = total > 0 ? ended / total : 0.2;
    goOn.assign(slots, 0);
    stop.assign(slots, 0);
    for (std::size_t x = 0; x < slots; ++x) {
        const double b = std::max(0.01, std::min(0.85, (prior + ends[x]) / (seen[x] + 1)));
        goOn[x] = static_cast<float>(-std::log(1 - b));
        stop[x] = static_cast<float>(-std::log(b));
    }
    goOn[slots - 1] = 0;
}

namespace {

std::uint8_t costByte(double p) {
    if (!(p > 0)) return 255;
    return static_cast<std::uint8_t>(std::clamp(std::round(-32 * std::log(p)), 0.0, 255.0));
}

}  // namespace

std::optional<CrossoverLetters> CrossoverLetters::counting(const std::vector<std::vector<std::string>>& words,
                                                           const std::vector<std::vector<std::string>>& names) {
    // Weights: common words a little more than rare ones, averaging 1; names
    // never more than a fraction of the words.
    std::vector<double> wordWeights(words.size());
    double sum = 0;
    for (std::size_t k = 0; k < words.size(); ++k) sum += wordWeights[k] = std::pow(static_cast<double>(k) + 3, -0.3);
    for (auto& w : wordWeights) w /= sum / static_cast<double>(words.size());
    const double nameWeight =
        words.empty() ? 1.0
                      : std::min(0.6, 0.6 * static_cast<double>(words.size()) /
                                          static_cast<double>(std::max<std::size_t>(names.size(), 1)));

    std::map<std::u32string, std::string> letters;  // ordered by scalar values
    for (const auto* items : {&words, &names})
        for (const auto& item : *items)
            for (const auto& stroke : item) letters.emplace(platform::toUtf32(stroke), stroke);
    const std::size_t n = letters.size();
    if (n < 8 || n > 120) return std::nullopt;
    CrossoverLetters made;
    int next = 0;
    for (const auto& [scalars, stroke] : letters) made.index.emplace(stroke, next++);
    made.count = static_cast<int>(n);
    made.order = n < 46 ? 3 : 2;

    const std::size_t none = n;
    std::vector<double> counts(n, 0), pairs((n + 1) * n, 0), triples(made.order == 3 ? (n + 1) * (n + 1) * n : 0, 0);
    double total = 0;
    const auto count = [&](const std::vector<std::string>& item, double weight) {
        std::size_t a = none, b = none;
        for (const auto& stroke : item) {
            const auto x = static_cast<std::size_t>(made.index.find(stroke)->second);
            counts[x] += weight;
            total += weight;
            if (made.order == 3) triples[(a * (n + 1) + b) * n + x] += weight;
            pairs[b * n + x] += weight;
            a = b;
            b = x;
        }
    };
    for (std::size_t k = 0; k < words.size(); ++k) count(words[k], wordWeights[k]);
    for (const auto& name : names) count(name, nameWeight);
    if (!(total > 60)) return std::nullopt;

    const double floor = 0.005 * total;
    std::vector<double> single(n);
    for (std::size_t x = 0; x < n; ++x) single[x] = (floor + counts[x]) / (total + floor * static_cast<double>(n));
    std::vector<double> p2((n + 1) * n);
    for (std::size_t b = 0; b <= n; ++b) {
        double row = 0;
        for (std::size_t x = 0; x < n; ++x) row += pairs[b * n + x];
        for (std::size_t x = 0; x < n; ++x) p2[b * n + x] = (pairs[b * n + x] + 25 * single[x]) / (row + 25);
    }
    if (made.order == 3) {
        made.table.resize((n + 1) * (n + 1) * n);
        for (std::size_t a = 0; a <= n; ++a)
            for (std::size_t b = 0; b <= n; ++b) {
                const std::size_t at = (a * (n + 1) + b) * n;
                double row = 0;
                for (std::size_t x = 0; x < n; ++x) row += triples[at + x];
                for (std::size_t x = 0; x < n; ++x)
                    made.table[at + x] = row != 0 ? costByte((triples[at + x] + 16 * p2[b * n + x]) / (row + 16))
                                                  : costByte(p2[b * n + x]);
            }
    } else {
        made.table.resize((n + 1) * n);
        for (std::size_t i = 0; i < p2.size(); ++i) made.table[i] = costByte(p2[i]);
    }

    std::vector<std::vector<int>> numbered;
    numbered.reserve(words.size());
    for (const auto& word : words) {
        auto& item = numbered.emplace_back();
        for (const auto& stroke : word) item.push_back(made.index.find(stroke)->second);
    }
    made.settle(numbered);
    return made;
}

}  // namespace velmoran

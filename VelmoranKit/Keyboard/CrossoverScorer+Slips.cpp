// The slip weighing of the crossover scorer.
#include <cmath>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Keyboard/CrossoverScorer.hpp"
#include "VelmoranKit/Keyboard/CrossoverTongue.hpp"

namespace velmoran::CrossoverSlips {

namespace {

// The most variants kept for the dictionary check below; every variant still adds to the
// letter-table mass.
constexpr std::size_t bestKept = 10;

struct Variant {
    float score;
    std::vector<int> codes;
    float prior;
};

// Letter-table cost of a code sequence. Each letter pays its byte given the two letters before it,
// divided by 32, with count standing for the start. Each letter after the first also pays goOn of
// the letter before it, and a finished word pays stop of its last letter.
float cost(const std::vector<int>& codes, const CrossoverLetters& table, bool whole) {
    const int n = table.count;
    int last = n, before = n;
    float total = 0;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const int x = codes[i];
        if (i > 0) total += table.goOn[static_cast<std::size_t>(last)];
        total += static_cast<float>(table.byte(before, last, x)) / 32;
        before = last;
        last = x;
    }
    if (whole) total += table.stop[static_cast<std::size_t>(last)];
    return total;
}

// Keeps best sorted by falling score, with ties placed after earlier entries. When the list is
// full, a variant must beat the last entry to get in, and the overflow is dropped.
void offer(std::vector<Variant>& best, Variant variant) {
    if (best.size() >= bestKept && !(variant.score > best.back().score)) return;
    auto at = best.begin();
    while (at != best.end() && !(at->score < variant.score)) ++at;
    best.insert(at, std::move(variant));
    if (best.size() > bestKept) best.pop_back();
}

}  // namespace

float weigh(const std::vector<std::string>& letters, float distance, const CrossoverTongue& tongue, bool whole) {
    if (!tongue.letters) return -INFINITY;
    const auto& table = *tongue.letters;
    const std::size_t n = letters.size();
    // Only words of 3 to 14 letters are weighed. Any letter the table cannot number, even after
    // folding, gives −∞.
    if (n < 3 || n > 14) return -INFINITY;
    std::vector<int> codes;
    codes.reserve(n);
    for (const auto& letter : letters) {
        auto number = table.number(letter);
        if (!number)
            if (const auto plain = CrossoverTongue::folded(letter)) number = table.number(*plain);
        if (!number) return -INFINITY;
        codes.push_back(*number);
    }
    const int count = table.count;
    const auto lnN = static_cast<float>(std::log(static_cast<double>(n)));
    // The ln of the share the list leaves uncovered, halved when an endings list takes the other
    // half.
    const float unlisted = static_cast<float>(std::log((tongue.endings ? 0.5 : 1.0) * (1.0 - tongue.covers)));
    float mass = -INFINITY;
    std::vector<Variant> best;
    const auto consider = [&](std::vector<int> variant, float prior) {
        const float score = prior - cost(variant, table, whole);
        mass = CrossoverScorer::logSum(mass, unlisted + score);
        offer(best, {score, std::move(variant), prior});
    };
    // A letter left out: the missing letter at every position (after the
    // last only when the word is finished).
    const std::size_t lastGap = whole ? n : n - 1;
    for (std::size_t at = 0; at <= lastGap; ++at)
        for (int x = 0; x < count; ++x) {
            auto variant = codes;
            variant.insert(variant.begin() + static_cast<std::ptrdiff_t>(at), x);
            // Priors: a letter missing at the front costs −4.9, and one missing elsewhere costs
            // −4.7 − ln n; for n = 5 that is about −6.31 for each inserted letter and position.
            consider(std::move(variant), at == 0 ? -4.9f : -4.7f - lnN);
        }
    for (std::size_t i = 0; i + 1 < n; ++i) {
        // Swapping two equal letters changes nothing, so only distinct neighbours are tried, at −5
        // − ln(n − 1).
        if (codes[i] == codes[i + 1]) continue;
        auto variant = codes;
        std::swap(variant[i], variant[i + 1]);
        consider(std::move(variant), -5.0f - static_cast<float>(std::log(static_cast<double>(n - 1))));
    }
    const auto lnL = static_cast<float>(std::log(static_cast<double>(std::max(count, 1))));
    for (std::size_t i = 0; i < n; ++i) {
        // Dropping one copy of a doubled letter costs −5.2 − ln n. Dropping a lone letter costs
        // −5.5 − ln L − ln n, where L is the table's letter count.
        const bool doubled = (i > 0 && codes[i - 1] == codes[i]) || (i + 1 < n && codes[i + 1] == codes[i]);
        auto variant = codes;
        variant.erase(variant.begin() + static_cast<std::ptrdiff_t>(i));
        consider(std::move(variant), doubled ? -5.2f - lnN : -5.5f - lnL - lnN);
    }

    if (tongue.words) {
        std::vector<std::string> letterOf(static_cast<std::size_t>(count), " ");
        for (const auto& [letter, number] : table.index)
            if (number >= 0 && number < count) letterOf[static_cast<std::size_t>(number)] = letter;
        const auto& words = *tongue.words;
        // Only the ten best variants are spelt out and looked up. A listed form adds its prior
        // plus ln of its share, and skips the letter cost. An unlisted finished form of four or
        // more letters may instead count as a listed stem of two or more letters followed by a
        // listed ending of two or more.
        for (const auto& variant : best) {
            std::vector<std::string> spelt;
            std::string text;
            for (const int x : variant.codes) {
                spelt.push_back(x >= 0 && x < count ? letterOf[static_cast<std::size_t>(x)] : " ");
                text += spelt.back();
            }
            double share = 0;
            if (whole) {
                share = tongue.covers * words.share(text);
                if (share == 0 && tongue.endings && variant.codes.size() >= 4) {
                    for (std::size_t p = 2; p + 2 <= spelt.size(); ++p) {
                        std::string prefix, suffix;
                        for (std::size_t k = 0; k < spelt.size(); ++k) (k < p ? prefix : suffix) += spelt[k];
                        const double d = words.share(prefix);
                        if (d > 0) share += d * (1 - tongue.covers) * 0.5 * tongue.endings->share(suffix);
                    }
                }
            } else {
                share = tongue.covers * words.shareStartingWith(text);
            }
            if (share > 0)
                mass = CrossoverScorer::logSum(mass, variant.prior + static_cast<float>(std::log(share)));
        }
    }
    // The ln slip mass of all variants, less the key distance of the typed reading.
    return mass - distance;
}

}  // namespace velmoran::CrossoverSlips

#pragma once
// The two compact tables every crossover tongue reads for each reading of a
// press: common words with their shares, kept as one sorted byte string so a
// word or a prefix is found by halving; and a letter table of one-byte
// n-gram costs with the cost of a word going on or stopping after a letter.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmoran {

class CrossoverWords {
public:
    // Words in canonical form, and the weight of a list position (0 first).
    // An empty word is skipped but uses up its position; a word given twice
    // weighs both positions.
    CrossoverWords(const std::vector<std::string>& words, const std::function<double(std::size_t)>& share);

    // The word's normalised share; 0 when it is not held.
    float share(std::string_view word) const;
    // The total share of the words beginning with the prefix (itself
    // included); the whole total for an empty prefix.
    float shareStartingWith(std::string_view prefix) const;

    std::size_t count() const { return starts.empty() ? 0 : starts.size() - 1; }
    std::string_view word(std::size_t k) const;

    std::vector<std::uint8_t> bytes;     // every word once, in byte order, no separator
    std::vector<std::uint32_t> starts;   // where each word begins, then the end of `bytes`
    std::vector<float> before;           // the share of the words before each, then the total

private:
    std::size_t lowerBound(std::string_view key, bool past) const;
};

class CrossoverLetters {
public:
    using Index = std::map<std::string, int, std::less<>>;

    // A ready table with its order; the words (letter numbers, most common
    // first) give the go-on and stop costs.
    CrossoverLetters(Index index, int order, std::vector<std::uint8_t> table,
                     const std::vector<std::vector<int>>& words);
    // A table counted from the strokes of words (most common first) and of
    // names; nothing when the material is too thin.
    static std::optional<CrossoverLetters> counting(const std::vector<std::vector<std::string>>& words,
                                                    const std::vector<std::vector<std::string>>& names);

    // The number of a letter, or nothing.
    std::optional<int> number(std::string_view letter) const;
    // The cost byte of letter x after a (two back) and b (one back); `count`
    // stands for no letter. An order-2 table ignores a.
    std::uint8_t byte(int a, int b, int x) const;

    Index index;
    int count = 0;
    int order = 3;
    std::vector<std::uint8_t> table;
    std::vector<float> goOn;  // count + 1 entries, the last 0
    std::vector<float> stop;  // count + 1 entries, the last the prior alone

private:
    CrossoverLetters() = default;
    void settle(const std::vector<std::vector<int>>& words);
};

}  // namespace velmoran

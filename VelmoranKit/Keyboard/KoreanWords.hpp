#pragma once
// The Korean word table: common Korean words indexed by the keys of the
// two-set layout that type them, for completions, key slips, corrections and
// next-key weights. One table is shared by the whole keyboard.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmoran {

class KoreanWords {
public:
    // The shared table, built from the shipped list on first use (callers that
    // arrive during the build wait and get the same table).
    static std::shared_ptr<const KoreanWords> table();
    // Drops the shared table; holders of it keep theirs.
    static void release();

    // Words commonest first; words without key codes are left out, and at most
    // 65,535 words are taken.
    explicit KoreanWords(const std::vector<std::string>& words);

    // The key codes of a word (a key's compatibility jamo minus U+3130), or
    // nothing when a character is not Hangul.
    static std::optional<std::string> keys(std::string_view word);
    // The codes of the keys beside a code's key on the keyboard.
    static std::vector<std::uint8_t> beside(std::uint8_t code);
    // The neighbours, then the key's shift twin where it has one.
    static std::vector<std::uint8_t> struck(std::uint8_t code);

    // Whether the table holds the word, as a whole word or else as the
    // beginning of one.
    bool has(std::string_view word, bool whole) const;
    std::vector<std::string> completions(std::string_view typed, std::size_t first) const;
    std::vector<std::string> slips(std::string_view typed, std::size_t first) const;
    std::optional<std::string> correction(std::string_view typed) const;
    // The likelihood of each jamo as the next key, summing to 1.
    std::optional<std::map<std::string, double>> nextKeys(std::string_view typed) const;
    std::optional<std::uint16_t> rank(std::string_view word) const;

    std::size_t count() const { return ranks_.size(); }
    std::size_t memory() const;

private:
    std::size_t lower(std::string_view codes, bool past) const;
    std::string_view entry(std::size_t i) const;
    std::string word(std::uint16_t rank) const;
    std::optional<std::uint16_t> exact(std::string_view codes) const;

    std::string keys_;
    std::vector<std::uint32_t> keyStarts_;
    std::vector<std::uint16_t> ranks_;
    std::string text_;
    std::vector<std::uint32_t> textStarts_;
};

}  // namespace velmoran

#pragma once
// The countable limits a user's skill instructions set (lines, sentences,
// words, characters, hashtags, emoji), and the instruction lines for an
// answer that breaks them.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmoran {

struct SkillFormat {
    // A closed range of counts, lower <= upper.
    struct Range {
        int lower = 0;
        int upper = 0;
        friend bool operator==(const Range&, const Range&) = default;
    };

    std::optional<Range> lines;
    std::optional<Range> sentences;
    std::optional<Range> words;
    std::optional<Range> characters;
    std::optional<Range> hashtags;
    std::optional<Range> emoji;

    SkillFormat() = default;
    // The limits the instructions set ("3줄로 요약", "under 280 characters",
    // "no hashtags"); none where they set none.
    explicit SkillFormat(std::string_view instructions);

    // One line per broken limit, in field order, in Korean when `korean`;
    // empty when the answer keeps every limit.
    std::vector<std::string> missing(std::string_view answer, bool korean) const;

    // Sentences as the limits count them: decimal points, links and title
    // abbreviations end none, and a piece needs three characters and a letter.
    static int sentenceCount(std::string_view text);

    friend bool operator==(const SkillFormat&, const SkillFormat&) = default;
};

}  // namespace velmoran

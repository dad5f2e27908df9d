#pragma once
// Chat strings that are no dictionary word yet meant as typed: laughs,
// letters held down, syllables said again, Korean jamo typed on their own.
// Pure and total.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmoran::CrossoverRuns {

// A Korean text split into a head and a trailing run of one jamo.
struct Run {
    std::string head;
    std::vector<std::string> letters;
    bool borrowed = false;  // the head's last final consonant was moved into the run
    bool drawn = false;     // the run draws out the vowel of the head's last syllable
    friend bool operator==(const Run&, const Run&) = default;
};

// The ln share of a text as a word, when it has one.
using Chance = std::function<std::optional<float>(const std::string&)>;

// An alternating laugh such as "haha".
bool laughs(std::string_view text);
std::optional<Run> run(std::string_view text);
// The text with held-down letters shortened (at most eight forms).
std::vector<std::string> unheld(std::string_view text);
// The syllable group a Korean text repeats.
std::optional<std::string> said(std::string_view text);
// The ln likelihood of the text as a stretched or repeated known word.
std::optional<float> known(std::string_view text, bool korean, bool laughing, const Chance& chance);
// Whether the text could not have been typed as normal Hangul.
bool unwritable(std::string_view text, bool whole);

}  // namespace velmoran::CrossoverRuns

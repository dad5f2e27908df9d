#pragma once
// Amounts in text: plain numbers with any common separators, scale words,
// suffixes, Korean and Chinese units and numerals, English number phrases;
// and their comparison across a rewrite. Pure functions over constant tables
// built once; every pattern goes through Find.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VelmoranKit/Text/Find.hpp"

namespace velmoran::Amounts {

struct Amount {
    // Every reading of the value (a "1.234" reads both 1234 and 1.234).
    std::vector<double> values;
    // UTF-16 range in the lowercased first 2000 characters of the text read.
    Find::Range range;
    // Read with a scale (units, scale word, suffix, "mil", number words).
    bool scaled = false;
    // The matched text in the lowercased text, untrimmed.
    std::string text;
    friend bool operator==(const Amount&, const Amount&) = default;
};

// Every amount of a text, by range location.
std::vector<Amount> all(std::string_view in);
// A Korean amount written with digits and units ("3억 5천만").
std::optional<double> korean(std::string_view text);
// An amount written with digits and Chinese units ("3億").
std::optional<double> han(std::string_view text);
// A lowercased English number phrase ("two hundred thousand").
std::optional<double> english(std::string_view text);

// An amount written the way a language writes it.
std::string say(double value, std::string_view in);
// The text with every scaled amount of at least 100 rewritten for `to`.
std::string ready(std::string_view text, std::string_view to);
// Texts of the significant amounts of `from` that `in` lacks, in source order.
std::vector<std::string> missing(std::string_view from, std::string_view in);
// Texts of the scaled amounts of `in` that no source supports, in result order.
std::vector<std::string> invented(std::string_view in, const std::vector<std::string>& from);

}  // namespace velmoran::Amounts

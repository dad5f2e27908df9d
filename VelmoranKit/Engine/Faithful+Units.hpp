#pragma once
// What the mending levels ask of a single character (an extended grapheme
// cluster): whether it is a letter, a number or white space (by its first
// scalar), its case, and texts cut into characters as owned strings.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "VelmoranKit/Engine/Faithful.hpp"

namespace velmoran::Faithful::units {

char32_t firstScalar(std::string_view character);
// The character is exactly one scalar.
bool single(std::string_view character, char32_t& scalar);
bool isLetter(std::string_view character);
bool isNumber(std::string_view character);
bool isWhitespace(std::string_view character);
// Changes under lower-casing but not under upper-casing, and the reverse.
bool isUppercase(std::string_view character);
bool isLowercase(std::string_view character);
// The text with its first character upper-cased, the rest as it is.
std::string capitalizedFirst(std::string_view text);
std::vector<std::string_view> characters(std::string_view text);
std::size_t count(std::string_view text);

// The two key lists as numbers, equal keys getting equal numbers, so that
// the comparison table compares integers instead of strings.
template <class Key>
std::pair<std::vector<std::uint32_t>, std::vector<std::uint32_t>> numbered(const std::vector<Key>& a,
                                                                           const std::vector<Key>& b) {
    std::unordered_map<std::string_view, std::uint32_t> ids;
    const auto number = [&](const std::vector<Key>& keys) {
        std::vector<std::uint32_t> out;
        out.reserve(keys.size());
        for (const Key& key : keys) {
            out.push_back(ids.try_emplace(std::string_view(key), static_cast<std::uint32_t>(ids.size())).first->second);
        }
        return out;
    };
    auto first = number(a);
    return {std::move(first), number(b)};
}

// Which differences the level accepts, and how large each refused one is:
// the refused sizes decide whether there are few enough to mend.
struct Judged {
    std::vector<bool> keep;
    std::vector<std::size_t> refusedSizes;
};

template <class Accepted, class Size>
Judged judged(const std::vector<Difference>& all, Accepted accepted, Size size) {
    Judged out;
    out.keep.reserve(all.size());
    for (const Difference& diff : all) {
        out.keep.push_back(accepted(diff));
        if (!out.keep.back()) out.refusedSizes.push_back(size(diff));
    }
    return out;
}

// The result rebuilt unit by unit: each accepted difference keeps what the
// result wrote, the others get the draft's side back through `putBack(k, out)`,
// which answers where the result resumes. `shown(i)` is the result's unit i
// with the gap before it.
template <class Shown, class PutBack>
std::string rewoven(std::size_t resultUnits, const std::vector<Difference>& all, const std::vector<bool>& keep,
                    Shown shown, PutBack putBack) {
    std::string out;
    std::size_t next = 0;
    const auto copy = [&](std::size_t upto) {
        for (; next < upto; ++next) out += shown(next);
    };
    for (std::size_t k = 0; k < all.size(); ++k) {
        copy(all[k].b.lower);
        if (keep[k]) {
            copy(all[k].b.upper);
            continue;
        }
        next = putBack(k, out);
    }
    copy(resultUnits);
    return out;
}

}  // namespace velmoran::Faithful::units

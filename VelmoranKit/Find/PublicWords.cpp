/*
 * Cleans place words in a fixed order: trim spaces, commas and full stops at the ends, drop one
 * leading word, then refuse short or unnamed words and turn own-position words into an empty
 * string.
 */
#include "VelmoranKit/Find/PublicWords.hpp"

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran::PublicWords {

namespace {

const Find::Pattern leadingWord{"^(?:the |in |at |for )"};
const Find::Pattern unnamed{
    R"(^(?:there|it|that|this|you|your\b.*|their\b.*|his\b.*|her\b.*|거기|저기|그쪽|너네.*|니네.*)$)"};
const Find::Pattern ownPosition{"^(?:here|my place|where i am|여기|이곳|내 ?위치)$"};

}  // namespace

std::optional<std::string> place(const std::optional<std::string>& words) {
    if (!words) return std::nullopt;
    std::string_view t = *words;
    const auto trimmable = [](char c) { return c == ' ' || c == ',' || c == '.'; };
    while (!t.empty() && trimmable(t.front())) t.remove_prefix(1);
    while (!t.empty() && trimmable(t.back())) t.remove_suffix(1);
    if (t.empty()) return std::nullopt;
    // Only one word goes: "in the park" becomes "the park".
    const std::string rest = Find::replace(leadingWord, t, "");
    // Counted in characters, not bytes, so a single Hangul syllable is refused too.
    if (platform::characterCount(rest) <= 1) return std::nullopt;
    if (Find::has(unnamed, rest)) return std::nullopt;
    if (Find::has(ownPosition, rest)) return std::string();
    return rest;
}

}  // namespace velmoran::PublicWords

/*
 * Text helpers over UTF-8 strings: trimming a chosen set of code points, stripping invisible
 * formatting marks, collapsing runs of space, and taking, counting or capitalising characters.
 */
#include "VelmoranKit/Doing/ReaderText.hpp"

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/TextScan.hpp"

namespace velmoran::ReaderText {
namespace {

// Zero-width and direction marks, bidi embeddings, overrides and isolates. They are removed with
// no replacement.
const Find::Pattern invisible{R"([\u200B\u200C\u200E\u200F\u202A-\u202E\u2066-\u2069])"};
const Find::Pattern spaceRun{R"([\s\u2028\u2029]+)"};

}  // namespace

// The front is walked forward by whole scalars. At the back, the loop steps over continuation
// bytes to the start of the last scalar before testing it. Example: trimmed(" ¦a¦", U" ¦") gives
// "a".
std::string trimmed(std::string_view text, std::u32string_view set) {
    auto in = [&](char32_t c) { return set.find(c) != std::u32string_view::npos; };
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t next = begin;
        if (!in(TextScan::nextScalar(text, next))) break;
        begin = next;
    }
    std::size_t end = text.size();
    while (end > begin) {
        std::size_t start = end - 1;
        while (start > begin && TextScan::isContinuation(text[start])) --start;
        std::size_t probe = start;
        if (!in(TextScan::nextScalar(text, probe))) break;
        end = start;
    }
    return std::string(text.substr(begin, end - begin));
}

std::string trimmedSpace(std::string_view text) { return std::string(platform::trimWhitespaceAndNewlines(text)); }

// Invisible marks go first, so a space run split by a zero-width space collapses to one space.
std::string cleaned(std::string_view text) {
    auto out = Find::replace(invisible, text, "");
    out = Find::replace(spaceRun, out, " ");
    return trimmedSpace(out);
}

std::string first(std::string_view text, std::size_t n) { return std::string(platform::prefixCharacters(text, n)); }

std::size_t count(std::string_view text) { return platform::characterCount(text); }

// Only the first scalar is uppercased, and its result may differ in length, so the rest is
// appended from byte i.
std::string capitalised(std::string_view text) {
    if (text.empty()) return {};
    std::size_t i = 0;
    TextScan::nextScalar(text, i);
    return platform::uppercased(text.substr(0, i)) + std::string(text.substr(i));
}

}  // namespace velmoran::ReaderText

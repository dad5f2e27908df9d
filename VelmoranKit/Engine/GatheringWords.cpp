#include "VelmoranKit/Engine/GatheringWords.hpp"

#include <optional>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace velmoran::GatheringWords {
namespace {

std::optional<char32_t> before(std::string_view text, std::size_t at) {
    if (at == 0) return std::nullopt;
    int32_t i = static_cast<int32_t>(at);
    UChar32 c = 0;
    U8_PREV(reinterpret_cast<const uint8_t*>(text.data()), 0, i, c);
    return c < 0 ? std::nullopt : std::optional<char32_t>(static_cast<char32_t>(c));
}

std::optional<char32_t> after(std::string_view text, std::size_t at) {
    if (at >= text.size()) return std::nullopt;
    int32_t i = static_cast<int32_t>(at);
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, static_cast<int32_t>(text.size()), c);
    return c < 0 ? std::nullopt : std::optional<char32_t>(static_cast<char32_t>(c));
}

bool blocks(std::optional<char32_t> c, Edge edge) {
    if (!c) return false;
    if (edge == Edge::letter) return u_isalpha(static_cast<UChar32>(*c)) != 0;
    return (*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9');
}

}  // namespace

bool contains(std::string_view text, std::string_view word, Edge edge) {
    if (word.empty()) return false;
    for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
        if (!blocks(before(text, at), edge) && !blocks(after(text, at + word.size()), edge)) return true;
    }
    return false;
}

}  // namespace velmoran::GatheringWords

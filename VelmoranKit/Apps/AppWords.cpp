#include "VelmoranKit/Apps/AppWords.hpp"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "Platform/Foundation/Strings.hpp"

namespace velmoran::AppWords {

std::string plain(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* folding = icu::Normalizer2::getNFKCCasefoldInstance(status);
    if (U_FAILURE(status) || !folding) return {};
    const icu::UnicodeString source =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    const icu::UnicodeString folded = folding->normalize(source, status);
    if (U_FAILURE(status)) return {};
    std::u32string out;
    bool gap = false;
    for (int32_t at = 0; at < folded.length();) {
        const UChar32 c = folded.char32At(at);
        at += U16_LENGTH(c);
        const bool kept = (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
        if (!kept) {
            gap = !out.empty();
            continue;
        }
        if (gap) out += U' ';
        gap = false;
        out += static_cast<char32_t>(c);
    }
    return platform::fromUtf32(out);
}

std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> out;
    const std::string reduced = plain(text);
    for (std::size_t start = 0; start < reduced.size();) {
        const auto space = reduced.find(' ', start);
        const auto end = space == std::string::npos ? reduced.size() : space;
        if (end > start) out.push_back(reduced.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

bool holds(std::string_view text, std::string_view phrase) {
    const std::vector<std::string> wanted = words(phrase);
    if (wanted.empty()) return false;
    const std::string reduced = plain(text);
    for (const std::string& word : wanted)
        if (reduced.find(word) == std::string::npos) return false;
    return true;
}

}  // namespace velmoran::AppWords

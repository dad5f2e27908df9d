/*
 * Builds the follow-up package for another model attempt and the key that tells whether an answer
 * only repeats its input. Both work on a copy or a read of the current package and never change
 * it.
 */
#include "VelmoranKit/Engine/Writing.hpp"

#include <unicode/uchar.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/Problem.hpp"

namespace velmoran {

Writing Writing::again(const std::string& /*after*/, const std::vector<Problem>& problems, bool korean) const {
    Writing next = *this;
    std::string lines;
    for (std::size_t i = 0; i < problems.size(); ++i) {
        if (i) lines += '\n';
        lines += "- " + problems[i].said(korean);
    }
    // With an empty problem list only a bare newline is added to the instructions.
    next.instructions += '\n' + lines;
    if (another) next.ask = *another;
    next.retry = true;
    return next;
}

std::string Writing::draftKey() const {
    std::string text;
    for (auto it = examples.rbegin(); it != examples.rend(); ++it) {
        // Only the latest example ask containing '<' is used; with none, the key is built from the
        // ask alone.
        if (it->ask.find('<') != std::string::npos) {
            text = it->ask;
            break;
        }
    }
    text += ask;
    std::u32string kept;
    for (char32_t c : platform::toUtf32(platform::lowercased(text))) {
        const auto scalar = static_cast<UChar32>(c);
        // Keeps letters and every Unicode number category, so "Ab-1 c!" gives "ab1c".
        if (u_isalpha(scalar) || (U_GET_GC_MASK(scalar) & U_GC_N_MASK) != 0) kept += c;
    }
    return platform::fromUtf32(kept);
}

}  // namespace velmoran

#pragma once
// What a refinement was given, as the refine checks and repairs read it: the
// answer being reworked, the whole answer it came from, the user's draft, the
// message it answers and the language and Korean tone it is written in.
#include <optional>
#include <string>
#include <vector>

#include "VelmoranKit/Engine/KoreanTone.hpp"
#include "VelmoranKit/Engine/Refinement.hpp"

namespace velmoran {

struct RefineGiven {
    Refinement::Kind kind = Refinement::Kind::again;
    std::string text;     // the answer being refined (or the piece of it)
    std::string whole;    // the whole answer (equal to `text` when refined in one piece)
    std::string draft;    // the user's own draft
    std::optional<std::string> message;  // the copied message it answers, cleaned
    std::string language;                // base code of the answer's language
    std::vector<std::string> languages;  // the user's languages
    KoreanTone tone = KoreanTone::yo;    // the Korean tone to keep
    std::vector<std::string> earlier;    // earlier results an "again" must not repeat

    // The texts a rewrite may draw facts from: the text, the whole answer and
    // the draft with its chat shorthand written out.
    std::vector<std::string> sources() const;
    // The sources joined by line breaks.
    std::string joinedSources() const;

    friend bool operator==(const RefineGiven&, const RefineGiven&) = default;
};

}  // namespace velmoran

#pragma once
// The refinement a run carries when it reworks an earlier answer.
#include <optional>
#include <string>
#include <vector>

#include "VelmoranKit/Engine/Refinement.hpp"

namespace velmoran {

struct RefineAsk {
    Refinement::Kind kind = Refinement::Kind::shorter;
    std::string draft;                   // the user's own text the answer was made from
    std::optional<std::string> message;  // the helper gives none
    std::vector<std::string> earlier;    // earlier versions

    friend bool operator==(const RefineAsk&, const RefineAsk&) = default;
};

}  // namespace velmoran

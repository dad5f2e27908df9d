#pragma once
// The refinements a user's skills make possible, which of them can still be
// offered, which skill a refinement stands for and what its button is called.
// A skill is "live" here when it is neither built in nor deleted.
#include <optional>
#include <string>
#include <vector>

#include "VelmoranKit/Engine/Refinement.hpp"
#include "VelmoranKit/Skills/Skill.hpp"

namespace velmoran::RefinementNames {

// The nine kinds in order, then one refinement per live skill, in list order.
std::vector<Refinement> all(const std::vector<Skill>& skills);
// The given refinements, in order, less skill refinements without a live skill.
std::vector<Refinement> present(const std::vector<Refinement>& refinements, const std::vector<Skill>& skills);
// A skill refinement's live skill; a kind's built-in, undeleted skill of the
// same id; or nothing.
std::optional<Skill> skill(const Refinement& refinement, const std::vector<Skill>& skills);
// The button's name in the interface language ("" for a skill refinement
// whose skill is gone).
std::string name(const Refinement& refinement, const std::vector<Skill>& skills);

}  // namespace velmoran::RefinementNames

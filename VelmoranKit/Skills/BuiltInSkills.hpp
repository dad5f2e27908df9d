#pragma once
// The seven skills every user has from the start, what earlier versions of
// the product shipped under the same ids, and the display rules that show an
// untouched built-in or example skill in the interface language while the
// stored record keeps its English text.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VelmoranKit/Skills/Skill.hpp"

namespace velmoran::BuiltInSkills {

inline constexpr std::string_view seededStamp = "2026-11-23T00:00:00Z";

// "polish", "translate", "auto", "reply", "shorter", "find-a-time", "my-location".
const std::vector<Skill>& all();
// Earlier shipped names and instructions, per id.
const std::map<std::string, std::vector<std::string>>& formerNames();
const std::map<std::string, std::vector<std::string>>& alsoOurs();

// The shipped skill with exactly this id.
std::optional<Skill> seed(std::string_view id);
// Whether the user rewrote a built-in skill's instructions (spacing and line
// breaks never count; "auto" is never edited).
bool isEdited(const Skill& skill);
// The shown name of the shipped skill with this id, else the id itself.
std::string shownName(std::string_view id);

}  // namespace velmoran::BuiltInSkills

#pragma once
// The seven skills every user has from the start, what earlier versions of
// the product shipped under the same ids, and whether a skill's texts are
// still ours: the skill's display rules (Skill::shownName and the rest) show
// such texts in the interface language.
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
// The same, kept for the process; none for another id.
const Skill* ours(std::string_view id);
// Whether a text is what the skill with this id ships, or once shipped, as
// its name or as its instructions (canonically equal).
bool isOurName(std::string_view id, std::string_view name);
bool isOurInstructions(std::string_view id, std::string_view instructions);
// Whether the user rewrote a built-in skill's instructions (spacing and line
// breaks never count; "auto" is never edited).
bool isEdited(const Skill& skill);
// The shown name of the shipped skill with this id, else the id itself.
std::string shownName(std::string_view id);

}  // namespace velmoran::BuiltInSkills

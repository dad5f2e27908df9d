#pragma once
// What keeps skills consistent wherever copies meet: the length limits of a
// skill's texts with the rule that keeps an edit within them, and the rules
// that keep a list usable by the keyboard (the automatic skill always there
// on rail stop 2, no key or rail stop claimed twice). The three-way merge is
// Skill::merge. Every change a rule makes on its own moves the skill's stamp
// just past its old one, so that the change wins later merges as a newer edit.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VelmoranKit/Skills/Skill.hpp"

namespace velmoran {

namespace SkillLimit {
// Counted in UTF-16 code units.
inline constexpr std::size_t name = 60;
inline constexpr std::size_t instructions = 10000;

// The text to keep for an edit that turned `was` into `edited`: NULs are
// removed, and only the newly inserted run is cut, by whole characters, to
// fit `max`. Text that was already there is never cut.
std::string fit(std::string_view edited, std::string_view was, std::size_t max);
}  // namespace SkillLimit

namespace SkillRules {
// Keeps the automatic skill on stop 2, then gives every contested key and
// rail stop to one live claimant: `first` when it is among them, else the
// latest stamp (ties to the greater id).
void settle(std::vector<Skill>& skills, const std::optional<std::string>& first = std::nullopt);
// Puts the first automatic skill back, undeleted, on rail stop 2.
void keepAuto(std::vector<Skill>& skills);
// For a freshly loaded list: the automatic skill on stop 2, inserted third
// (or last) from the built-in catalogue when the list lacks it.
std::vector<Skill> withAuto(std::vector<Skill> skills);
}  // namespace SkillRules

}  // namespace velmoran

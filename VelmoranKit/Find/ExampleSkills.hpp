#pragma once
// The ready-made skills offered for the apps skills can use. The catalogue is
// also the reference for display: a user skill whose name or instructions are
// still an example's English text is shown in the interface language.
#include <array>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "VelmoranKit/Skills/Skill.hpp"

namespace velmoran {

struct ExampleSkill {
    std::string id;  // the app id, a full stop and a short word: "google-calendar.free"
    std::string name;          // English; the key of its shown name
    std::string instructions;  // English; the key of its shown instructions
    std::string icon;
    SkillColor color = SkillColor::graphite;
    std::vector<std::string> apps;

    friend bool operator==(const ExampleSkill&, const ExampleSkill&) = default;

    // A new user skill from the example: fresh lower-case UUID, no rail stop
    // or key, not built in, stamped now.
    Skill skill() const;
    // As skill(), on the first free rail stop of 0, 1, 3, 4 (4 when all are
    // taken; stop 2 is never given).
    Skill skill(const std::vector<Skill>& among) const;
    // A live user skill with exactly these instructions and the same set of
    // apps; the name does not count.
    bool isAdded(const std::vector<Skill>& among) const;

    std::string shownName() const;
    std::string shownInstructions() const;
};

namespace ExampleSkills {
// The app ids that have examples, in catalogue order.
inline constexpr std::array<std::string_view, 21> apps{
    "calendar", "reminders", "contacts", "location", "music", "maps", "weather",
    "wikipedia", "google-calendar", "outlook-calendar", "linear", "jira", "github",
    "notion", "confluence", "google-drive", "onedrive", "slack", "todoist",
    "google-tasks", "microsoft-todo"};

// The examples of one app id, in order; empty for any other id.
std::vector<ExampleSkill> of(std::string_view app);
// Every app's examples in the order of `apps`.
std::vector<ExampleSkill> all();
// English names and instructions of every example, built once.
const std::unordered_set<std::string>& names();
const std::unordered_set<std::string>& words();
bool isName(std::string_view text);
// Whether the text is exactly some example's instructions.
bool isOurs(std::string_view text);
}  // namespace ExampleSkills

}  // namespace velmoran

template <>
struct std::hash<velmoran::ExampleSkill> {
    std::size_t operator()(const velmoran::ExampleSkill& example) const noexcept;
};

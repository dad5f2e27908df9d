#pragma once
// The skill record: the one JSON form of a skill for every file, wire and
// pipe, with the default of every missing or bad field, and the update stamp
// that orders edits of one skill.
#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Foundation/Date.hpp"

namespace velmoran {

enum class SkillColor { red, orange, green, teal, blue, indigo, purple, pink, brown, graphite, brand };

std::string_view rawValue(SkillColor color);
// Exact, case-sensitive: "Red" names no colour.
std::optional<SkillColor> fromSkillColorRaw(std::string_view raw);

namespace SkillColors {
inline constexpr std::array<SkillColor, 11> allCases{
    SkillColor::red,    SkillColor::orange, SkillColor::green, SkillColor::teal,
    SkillColor::blue,   SkillColor::indigo, SkillColor::purple, SkillColor::pink,
    SkillColor::brown,  SkillColor::graphite, SkillColor::brand};
// What a user may choose: everything but the product's own brand colour.
inline constexpr std::array<SkillColor, 10> pickable{
    SkillColor::red,    SkillColor::orange, SkillColor::green, SkillColor::teal,
    SkillColor::blue,   SkillColor::indigo, SkillColor::purple, SkillColor::pink,
    SkillColor::brown,  SkillColor::graphite};
}  // namespace SkillColors

struct RunsFrom {
    std::optional<int> railStop;     // the keyboard rail's stops are 0...4
    std::optional<std::string> key;  // compared without regard to case

    friend bool operator==(const RunsFrom&, const RunsFrom&) = default;
};

// Thrown when a JSON value cannot be a skill at all (not an object, no text
// id or name, instructions of the wrong kind).
class SkillDecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Skill {
    std::string id;
    std::string name;
    SkillColor color = SkillColor::graphite;
    std::string icon;
    std::string instructions;
    std::vector<std::string> apps;
    RunsFrom runsFrom;
    bool builtIn = false;
    std::string updatedAt;
    bool deleted = false;

    static constexpr std::string_view autoID = "auto";

    // Equality takes all ten fields, the stamp included.
    friend bool operator==(const Skill&, const Skill&) = default;

    // --- stamps ---------------------------------------------------------
    // UTC, three fractional digits, trailing Z: 2026-11-23T00:00:00.000Z.
    static std::string iso(platform::Date date);
    // With fractional seconds, else without; nothing when the text is no date.
    static std::optional<platform::Date> parseStamp(std::string_view stamp);
    static std::string now();
    // The date of updatedAt; an unreadable stamp is the distant past.
    platform::Date updatedDate() const;
    // The stamp for an edit at `now` of a skill last stamped `after`: never
    // earlier than or equal to a readable `after`.
    static std::string stamp(const std::optional<std::string>& after, platform::Date now);
    // The smallest whole-millisecond stamp strictly later than `stamp`
    // (an unreadable one counts from 1970).
    static std::string justAfter(std::string_view stamp);

    // --- merge (SkillRules.cpp) -----------------------------------------
    static Skill merge(const Skill& base, const Skill& mine, const Skill& theirs, bool mineWins);
    // This skill's changes since `changesFrom`, laid over `on`.
    Skill keeping(const Skill& changesFrom, const Skill& on) const;

    // --- display (BuiltInSkills.cpp) ------------------------------------
    std::string shownName() const;
    std::string shownInstructions() const;
    // Map an editor's text back to the stored English text when the user
    // left the localized text alone. (Named apart from the fields they
    // map, since C++ cannot share a name with them.)
    std::string nameFromShown(std::string_view shown) const;
    std::string instructionsFromShown(std::string_view shown) const;
};

void to_json(nlohmann::json& json, const RunsFrom& runsFrom);
void from_json(const nlohmann::json& json, RunsFrom& runsFrom);
void to_json(nlohmann::json& json, const Skill& skill);
// Throws SkillDecodeError; every other bad field falls back to its default.
void from_json(const nlohmann::json& json, Skill& skill);

}  // namespace velmoran

template <>
struct std::hash<velmoran::RunsFrom> {
    std::size_t operator()(const velmoran::RunsFrom& runsFrom) const noexcept;
};

template <>
struct std::hash<velmoran::Skill> {
    std::size_t operator()(const velmoran::Skill& skill) const noexcept;
};

/*
 * Applies the limits and list rules that SkillRules.hpp declares. settle runs keepAuto first, then
 * two claim passes through settleClaims, one for keys and one for rail stops. It then clears stop
 * 2 from every skill that is not the automatic one. Each pass groups indexes by claimed value in a
 * std::map, keeps one winner per group and strips the claim from the rest. fit works on the
 * characters of the cleaned text and cuts only the run that lies between the common prefix and
 * suffix of the old and new text.
 */
#include "VelmoranKit/Skills/SkillRules.hpp"

#include <algorithm>
#include <map>
#include <tuple>
#include <type_traits>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Skills/BuiltInSkills.hpp"

namespace velmoran {

namespace {

namespace p = platform;

bool isAuto(const Skill& skill) {
    return skill.id == Skill::autoID;
}

// Moves the stamp one millisecond on from its old value rather than reading the clock, so two
// copies applying the same rule to the same skill produce the same stamp.
void stampRuleChange(Skill& skill) {
    skill.updatedAt = Skill::justAfter(skill.updatedAt);
}

// Ids order as texts: by scalar values of their canonical form.
std::string orderKey(std::string_view id) {
    return p::nfc(id);
}

std::size_t winnerOf(const std::vector<Skill>& skills, const std::vector<std::size_t>& group,
                     const std::optional<std::string>& first) {
    // An id canonically equal to first wins outright, whatever the stamps say.
    if (first) {
        for (std::size_t index : group) {
            if (p::canonicallyEqual(skills[index].id, *first)) return index;
        }
    }
    // Otherwise the latest updatedDate wins, with ties going to the greater NFC id: two skills
    // both stamped ...00.000Z with ids "a" and "b" give "b". group is never empty here, because
    // settleClaims passes only groups of two or more.
    std::size_t winner = group.front();
    p::Date winnerDate = skills[winner].updatedDate();
    std::string winnerId = orderKey(skills[winner].id);
    for (std::size_t i = 1; i < group.size(); ++i) {
        std::size_t index = group[i];
        p::Date date = skills[index].updatedDate();
        std::string id = orderKey(skills[index].id);
        // The comparison is strict less-than, so on a full tie the earlier index in the group
        // stays the winner.
        if (std::tie(winnerDate, winnerId) < std::tie(date, id)) {
            winner = index;
            winnerDate = date;
            winnerId = std::move(id);
        }
    }
    return winner;
}

template <typename Claim, typename Lose>
void settleClaims(std::vector<Skill>& skills, const std::optional<std::string>& first, Claim claim, Lose lose) {
    // Keyed by the claim's value type (string or int), so groups iterate in sorted order and the
    // indexes within a group stay ascending.
    std::map<typename std::invoke_result_t<Claim, const Skill&>::value_type, std::vector<std::size_t>> groups;
    for (std::size_t i = 0; i < skills.size(); ++i) {
        if (auto what = claim(skills[i])) groups[*what].push_back(i);
    }
    for (const auto& [what, group] : groups) {
        if (group.size() < 2) continue;
        std::size_t winner = winnerOf(skills, group, first);
        for (std::size_t index : group) {
            if (index == winner) continue;
            lose(skills[index]);
            // Each loser is restamped, so that losing the claim counts as a newer edit.
            stampRuleChange(skills[index]);
        }
    }
}

}  // namespace

// --- limits -------------------------------------------------------------------

std::string SkillLimit::fit(std::string_view edited, std::string_view was, std::size_t max) {
    std::string cleaned;
    cleaned.reserve(edited.size());
    for (char c : edited) {
        if (c != '\0') cleaned.push_back(c);
    }
    const std::size_t cleanedUnits = p::utf16Length(cleaned);
    // NULs are dropped before anything is counted. The text is kept whole when it fits max, or
    // when it is no longer than was in UTF-16 units, so an edit that does not grow an over-limit
    // text is never cut.
    if (cleanedUnits <= max || p::utf16Length(was) >= cleanedUnits) return cleaned;

    const auto now = p::characters(cleaned);
    const auto before = p::characters(was);
    const std::size_t shorter = std::min(now.size(), before.size());
    std::size_t prefix = 0;
    while (prefix < shorter && p::canonicallyEqual(now[prefix], before[prefix])) ++prefix;
    std::size_t suffix = 0;
    while (suffix < shorter - prefix &&
           p::canonicallyEqual(now[now.size() - 1 - suffix], before[before.size() - 1 - suffix])) {
        ++suffix;
    }

    auto units = [&](std::size_t from, std::size_t to) {
        std::size_t total = 0;
        for (std::size_t i = from; i < to; ++i) total += p::utf16Length(now[i]);
        return total;
    };
    const std::size_t insertedEnd = now.size() - suffix;
    const std::size_t kept = units(0, prefix) + units(insertedEnd, now.size());
    // room is what max leaves after the kept prefix and suffix. With max 4 in the example, kept is
    // 3 and room is 1, so only X survives and the result is "abXc".
    std::size_t room = kept >= max ? 0 : max - kept;

    std::size_t taken = prefix;
    while (taken < insertedEnd) {
        std::size_t length = p::utf16Length(now[taken]);
        // A character with more units than the room left stops the cut, so a surrogate pair or a
        // multi-code-point character is never split.
        if (length > room) break;
        room -= length;
        ++taken;
    }

    // Characters are views into `cleaned`, so whole runs are byte ranges.
    auto offset = [&](std::size_t index) {
        // An index at the end of the characters maps to the end of cleaned, so an empty suffix
        // appends nothing.
        return index < now.size() ? static_cast<std::size_t>(now[index].data() - cleaned.data()) : cleaned.size();
    };
    std::string result = cleaned.substr(0, offset(taken));
    result.append(cleaned, offset(insertedEnd), std::string::npos);
    return result;
}

// --- rules --------------------------------------------------------------------

void SkillRules::keepAuto(std::vector<Skill>& skills) {
    // Only the first automatic skill is checked. Its stamp moves only when it was deleted or off
    // stop 2, so calling this again changes nothing.
    auto it = std::find_if(skills.begin(), skills.end(), isAuto);
    if (it == skills.end()) return;
    if (it->deleted || it->runsFrom.railStop != 2) {
        it->deleted = false;
        it->runsFrom.railStop = 2;
        stampRuleChange(*it);
    }
}

void SkillRules::settle(std::vector<Skill>& skills, const std::optional<std::string>& first) {
    keepAuto(skills);
    if (skills.empty()) return;

    // Keys clash without regard to case (locale-free lower-casing), and
    // canonically equivalent keys are the same key.
    settleClaims(
        skills, first,
        [](const Skill& skill) -> std::optional<std::string> {
            // Deleted skills claim nothing, so they never take a key from a live skill.
            if (skill.deleted || !skill.runsFrom.key) return std::nullopt;
            return p::nfc(p::lowercased(*skill.runsFrom.key));
        },
        [](Skill& skill) { skill.runsFrom.key.reset(); });

    settleClaims(
        skills, first,
        [](const Skill& skill) -> std::optional<int> {
            // The automatic skill makes no rail-stop claim, so it never loses stop 2 here. A
            // winner among the other claimants of 2 is cleared by the loop below.
            if (skill.deleted || isAuto(skill)) return std::nullopt;
            return skill.runsFrom.railStop;
        },
        [](Skill& skill) { skill.runsFrom.railStop.reset(); });

    for (auto& skill : skills) {
        // This loop also reaches deleted skills: any of them left on stop 2 is cleared and
        // restamped.
        if (!isAuto(skill) && skill.runsFrom.railStop == 2) {
            skill.runsFrom.railStop.reset();
            stampRuleChange(skill);
        }
    }
}

std::vector<Skill> SkillRules::withAuto(std::vector<Skill> skills) {
    if (auto it = std::find_if(skills.begin(), skills.end(), isAuto); it != skills.end()) {
        // Unlike keepAuto, this neither undeletes nor restamps the skill.
        it->runsFrom.railStop = 2;
        return skills;
    }
    // When the catalogue has no seed for the automatic id, the list comes back unchanged.
    if (auto seed = BuiltInSkills::seed(Skill::autoID)) {
        // The skill is inserted at index 2 so it lands third; a list with no skills or one skill
        // gets it at the end.
        auto at = skills.size() < 2 ? skills.end() : skills.begin() + 2;
        skills.insert(at, *seed);
    }
    return skills;
}

}  // namespace velmoran

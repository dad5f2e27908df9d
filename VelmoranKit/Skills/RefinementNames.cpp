/*
 * Builds the list of refinements a user can be offered, trims a saved list to the ones that still
 * apply, and resolves a refinement to its skill and button name. `all` puts every kind first, then
 * the user's own live skills. `present`, `skill` and `name` each look a refinement up in the skill
 * list passed to that call, and keep no state between calls. `name` tries a matching skill's name
 * first, then a fixed caption, then the shipped seed, then the raw text.
 */
#include "VelmoranKit/Skills/RefinementNames.hpp"

#include <algorithm>

#include "VelmoranKit/Skills/BuiltInSkills.hpp"
#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran::RefinementNames {

namespace {

// Built-in skills are reached through their kind's id in `skill`, so skill refinements only ever
// point at user skills that are not deleted.
bool isLive(const Skill& skill) { return !skill.builtIn && !skill.deleted; }

}  // namespace

std::vector<Refinement> all(const std::vector<Skill>& skills) {
    std::vector<Refinement> refinements;
    // Kinds come first, in allCases order, whatever the skills are, so an empty skill list still
    // yields every kind.
    for (Refinement::Kind kind : RefinementKinds::allCases) refinements.push_back(Refinement::kind(kind));
    for (const Skill& skill : skills) {
        if (isLive(skill)) refinements.push_back(Refinement::skill(skill.id));
    }
    return refinements;
}

std::vector<Refinement> present(const std::vector<Refinement>& refinements, const std::vector<Skill>& skills) {
    std::vector<Refinement> kept;
    for (const Refinement& refinement : refinements) {
        // Only skill refinements carry an id; kind refinements are always kept.
        const std::string* id = refinement.skillID();
        if (id && std::none_of(skills.begin(), skills.end(),
                               [&](const Skill& s) { return s.id == *id && isLive(s); })) {
            continue;
        }
        kept.push_back(refinement);
    }
    return kept;
}

std::optional<Skill> skill(const Refinement& refinement, const std::vector<Skill>& skills) {
    // Candidates are tried in list order, and the first match wins.
    for (const Skill& candidate : skills) {
        if (const std::string* id = refinement.skillID()) {
            if (candidate.id == *id && isLive(candidate)) return candidate;
        } else if (candidate.id == rawValue(*refinement.asKind()) && candidate.builtIn && !candidate.deleted) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::string name(const Refinement& refinement, const std::vector<Skill>& skills) {
    // A matching skill's shown name takes precedence over every fixed caption below.
    if (auto found = skill(refinement, skills)) return found->shownName();
    const Refinement::Kind* kind = refinement.asKind();
    // Reached only by a skill refinement whose skill is missing or not live.
    if (!kind) return "";
    switch (*kind) {
        case Refinement::Kind::longer: return Words::shown("refine.longer", "Longer");
        case Refinement::Kind::formal: return Words::shown("refine.formal", "Formal");
        case Refinement::Kind::friendlier: return Words::shown("refine.friendlier", "Friendlier");
        case Refinement::Kind::again: return Words::shown("refine.again", "Again");
        case Refinement::Kind::simpler: return Words::shown("refine.simpler", "Simpler");
        case Refinement::Kind::grammar: return Words::shown("refine.grammar", "Fix grammar");
        case Refinement::Kind::bullets: return Words::shown("refine.bullets", "Bullet points");
        // These two kinds have no fixed caption here and fall through to the shipped seed's name.
        case Refinement::Kind::shorter:
        case Refinement::Kind::translate: break;
    }
    // Named by the shipped skill of the same id.
    if (auto shipped = BuiltInSkills::seed(rawValue(*kind))) return shipped->shownName();
    // This is the last resort when no seed has the kind's id: the raw kind text itself.
    return std::string(rawValue(*kind));
}

}  // namespace velmoran::RefinementNames

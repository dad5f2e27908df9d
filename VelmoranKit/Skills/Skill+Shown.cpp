// What the user sees of a skill: an untouched built-in or example skill in
// the interface language, while the stored record keeps its English text;
// and the stored text again for what an editor hands back unchanged.
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Find/ExampleSkills.hpp"
#include "VelmoranKit/Skills/BuiltInSkills.hpp"
#include "VelmoranKit/Skills/Skill.hpp"
#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran {

using platform::canonicallyEqual;

std::string Skill::shownName() const {
    if (builtIn) {
        if (BuiltInSkills::isOurName(id, name)) return Words::shown("skill." + id, BuiltInSkills::ours(id)->name);
        return name;
    }
    if (ExampleSkills::isName(name)) return Words::shown(name, name);
    return name;
}

std::string Skill::shownInstructions() const {
    if (builtIn) {
        if (BuiltInSkills::isOurInstructions(id, instructions)) {
            const std::string& ours = BuiltInSkills::ours(id)->instructions;
            return Words::shown(ours, ours);
        }
        return instructions;
    }
    if (ExampleSkills::isOurs(instructions)) return Words::shown(instructions, instructions);
    return instructions;
}

std::string Skill::instructionsFromShown(std::string_view shown) const {
    if (builtIn) {
        if (const Skill* ours = BuiltInSkills::ours(id)) {
            if (canonicallyEqual(shown, Words::shown(ours->instructions, ours->instructions)))
                return ours->instructions;
            return std::string(shown);
        }
    } else if (ExampleSkills::isOurs(instructions)) {
        if (canonicallyEqual(shown, Words::shown(instructions, instructions))) return instructions;
    }
    return std::string(shown);
}

std::string Skill::nameFromShown(std::string_view shown) const {
    if (!builtIn && ExampleSkills::isName(name) && canonicallyEqual(shown, Words::shown(name, name))) return name;
    return std::string(shown);
}

}  // namespace velmoran

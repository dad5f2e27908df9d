// Planning a rework of an earlier answer. Only the refinements with a
// built-in skill the user can edit ("shorter" and "translate") follow the
// edited instructions.
#include "VelmoranKit/Engine/JobPlan.hpp"
#include "VelmoranKit/Engine/RunText.hpp"
#include "VelmoranKit/Skills/BuiltInSkills.hpp"
#include "VelmoranKit/Text/Lang.hpp"

namespace velmoran {

JobPlan JobPlan::refine(const RefineAsk& ask, const RunRequest& request) {
    // The answer is the model's own text: no keyboard-layout fix applies.
    std::string text = RunText::prepare(request.text);
    if (text.empty()) throw EngineError::nothingToWorkOn();
    const std::optional<std::string> instructions =
        BuiltInSkills::isEdited(request.skill) ? std::optional<std::string>(request.skill.instructions) : std::nullopt;

    auto plan = [&](Job job, std::optional<std::string> kept) {
        return JobPlan{std::move(job), std::move(text), false, std::move(kept), false, false};
    };
    switch (ask.kind) {
        case Refinement::Kind::shorter:
            return plan(instructions ? Job::custom() : Job::shorten(), instructions);
        case Refinement::Kind::translate: {
            std::optional<std::string> target = instructions ? languageNamedIn(*instructions) : std::nullopt;
            if (!target) target = Lang::target(text, request.languages);
            return plan(Job::translate(std::move(*target)), instructions);
        }
        case Refinement::Kind::grammar:
            return plan(Job::polish(), std::nullopt);
        case Refinement::Kind::longer:
        case Refinement::Kind::formal:
        case Refinement::Kind::friendlier:
        case Refinement::Kind::again:
        case Refinement::Kind::simpler:
        case Refinement::Kind::bullets:
            break;
    }
    return plan(Job::refine(ask), std::nullopt);
}

}  // namespace velmoran

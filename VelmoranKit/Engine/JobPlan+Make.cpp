// The planner: one plan for every run request, from the built-in skill's own
// branch or, for the user's skills, from a cascade of rule readers.
#include <algorithm>
#include <array>

#include "VelmoranKit/Engine/JobPlan+Planning.hpp"
#include "VelmoranKit/Engine/JobPlan.hpp"
#include "VelmoranKit/Engine/Retrieval.hpp"
#include "VelmoranKit/Engine/RunText.hpp"
#include "VelmoranKit/Engine/Terse.hpp"
#include "VelmoranKit/Skills/BuiltInSkills.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Lang.hpp"

namespace velmoran {

namespace {

using std::optional;
using std::string;

const Find::Pattern translates("번역|translat");

constexpr std::array<std::string_view, 3> calendarApps{"calendar", "google-calendar", "outlook-calendar"};

const char* const cannotAddEvents = "Velmoran can't add events on this iPhone.";

JobPlan planned(Job job, string text, bool fromCopied, optional<string> instructions) {
    return JobPlan{std::move(job), std::move(text), fromCopied, std::move(instructions), false, false};
}

JobPlan myLocation(const string& text, const RunRequest& request, const Known& known,
                   const optional<string>& instructions) {
    if (known.maps || !known.saved.empty()) {
        if (auto ask = Planning::placeAsked(text, known, request)) {
            return planned(Job::whereIs(std::move(*ask)), text, false, instructions);
        }
    }
    return planned(Job::place(), text, false, instructions);
}

JobPlan automaticByMode(const string& text, const RunRequest& request, const optional<string>& copied,
                        const Known& known) {
    if (text.empty()) throw EngineError::nothingToWorkOn();
    switch (request.mode) {
        case RunRequest::Mode::decide:
            return JobPlan::automatic(text, request, copied, known);
        case RunRequest::Mode::make: {
            if (known.actions.empty()) throw EngineError::refused(cannotAddEvents);
            if (auto ask = Planning::firstAction(known, Planning::asked(text, request, std::nullopt, true))) {
                return planned(Job::act(std::move(*ask)), text, false, std::nullopt);
            }
            throw EngineError::refused(cannotAddEvents);
        }
        case RunRequest::Mode::write: {
            const bool korean = Lang::detect(text, request.languages) == "ko";
            if (auto language = JobPlan::composeAsked(text, korean)) {
                return planned(Job::compose(std::move(*language)), text, false, std::nullopt);
            }
            return planned(Job::polish(), text, false, std::nullopt);
        }
    }
    return planned(Job::polish(), text, false, std::nullopt);
}

// Every user skill, and built-in skills without a branch of their own.
JobPlan byInstructions(const string& text, const string& draft, bool fromCopied, const RunRequest& request,
                       const optional<string>& copied, const Known& known) {
    const Skill& skill = request.skill;
    const string& instructions = skill.instructions;
    const bool replies = JobPlan::hasReplyCue(instructions);
    if (copied && replies) return JobPlan::reply(text, copied, instructions);
    if (draft.empty()) {
        if (replies) throw EngineError::failed("Copy the message you're answering first, then run this again.");
        if (skill.apps.empty()) throw EngineError::nothingToWorkOn();
    }
    if (auto ask = Retrieval::ask(skill, text, request, known)) {
        return planned(Job::find(std::move(*ask)), text, false, std::nullopt);
    }
    if (!text.empty()) {
        if (auto ask = JobPlan::act(skill, text, request, known)) {
            return planned(Job::act(std::move(*ask)), text, false, std::nullopt);
        }
        const bool calendar = std::any_of(skill.apps.begin(), skill.apps.end(), [](const string& app) {
            return std::find(calendarApps.begin(), calendarApps.end(), app) != calendarApps.end();
        });
        if (calendar) {
            if (auto ask = JobPlan::eventAsked(instructions)) {
                return planned(Job::events(*ask), Terse::expand(text), false, std::nullopt);
            }
        }
    }
    if (!draft.empty() && JobPlan::proofreads(instructions)) {
        return planned(Job::polish(), draft, fromCopied, std::nullopt);
    }
    if (!draft.empty() && Find::has(translates, instructions)) {
        if (auto language = JobPlan::languageNamedIn(instructions)) {
            return planned(Job::translate(std::move(*language)), draft, fromCopied, instructions);
        }
    }
    return planned(Job::custom(), draft, fromCopied, instructions);
}

}  // namespace

JobPlan JobPlan::make(const RunRequest& request, const Known& known) {
    if (request.refine) return refine(*request.refine, request);

    const string text = Planning::fixedLayout(RunText::prepare(request.text));
    const Skill& skill = request.skill;
    const optional<string> instructions =
        BuiltInSkills::isEdited(skill) ? optional<string>(skill.instructions) : std::nullopt;
    const optional<string> copied = request.copied ? optional<string>(request.copied->text) : std::nullopt;

    string draft = text;
    bool fromCopied = false;
    if (text.empty() && copied &&
        (skill.builtIn || skill.apps.empty() || hasReplyCue(skill.instructions))) {
        draft = *copied;
        fromCopied = true;
    }

    const string id = skill.builtIn ? skill.id : string();
    if (id == "polish") {
        if (text.empty()) throw EngineError::nothingToWorkOn();
        return planned(instructions ? Job::custom() : Job::polish(), text, false, instructions);
    }
    if (id == "translate") {
        if (draft.empty()) throw EngineError::nothingToWorkOn();
        if (!fromCopied) {
            if (auto asked = translation(draft)) {
                return planned(Job::translate(std::move(asked->language)), std::move(asked->text), false,
                               instructions);
            }
        }
        optional<string> target = instructions ? languageNamedIn(*instructions) : std::nullopt;
        if (!target) target = Lang::target(draft, request.languages);
        return planned(Job::translate(std::move(*target)), draft, fromCopied, instructions);
    }
    if (id == "shorter") {
        if (draft.empty()) throw EngineError::nothingToWorkOn();
        return planned(instructions ? Job::custom() : Job::shorten(), draft, fromCopied, instructions);
    }
    if (id == "reply") return reply(text, copied, instructions);
    if (id == "find-a-time") return planned(Job::freeTime(), text, false, instructions);
    if (id == "my-location") return myLocation(text, request, known, instructions);
    if (id == Skill::autoID) return automaticByMode(text, request, copied, known);
    return byInstructions(text, draft, fromCopied, request, copied, known);
}

}  // namespace velmoran

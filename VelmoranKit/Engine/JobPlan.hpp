#pragma once
// The plan of one run, and the rule readers that find in a request what it
// asks: a translation and its language, a shorter or restyled text, a
// proofreading, a reply and its points, an action, an event detail, a new
// message to write. All pure: rules over text, no model, no state.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "VelmoranKit/Engine/Job.hpp"
#include "VelmoranKit/Engine/RunRequest.hpp"
#include "VelmoranKit/Skills/Skill.hpp"

namespace velmoran {

struct JobPlan {
    Job job = Job::polish();
    std::string text;  // what the job works on
    bool fromCopied = false;
    std::optional<std::string> instructions;
    bool isOpen = false;  // the job could not be settled: polish, to be routed again
    bool loose = false;   // a guess for an open request

    friend bool operator==(const JobPlan&, const JobPlan&) = default;

    // --- planning -------------------------------------------------------------
    // The one plan of a run request. Throws EngineError with the sentence the
    // user sees when the request cannot be planned.
    static JobPlan make(const RunRequest& request, const Known& known);
    // The automatic skill's choice for non-empty field text: the first rule
    // reader that recognises the text decides; nothing recognised gives an
    // open polish plan.
    static JobPlan automatic(std::string_view text, const RunRequest& request,
                             const std::optional<std::string>& copied, const Known& known);
    // The plan that reworks an earlier answer (the request's text).
    static JobPlan refine(const RefineAsk& ask, const RunRequest& request);
    // The refusal for a short ask the device cannot answer (live data, other
    // apps' secrets, calendar changes or alarms), or none. `makes`: the run
    // may propose actions.
    static std::optional<EngineError> outOfReach(std::string_view text, bool makes);

    // --- translation, style and proofreading asks ---------------------------
    struct Translation {
        std::string language;  // the code to translate into
        std::string text;      // the text to translate
        friend bool operator==(const Translation&, const Translation&) = default;
    };
    struct Style {
        std::string instructions;
        std::string text;
        friend bool operator==(const Style&, const Style&) = default;
    };

    // Every language name of the name table, longest first, joined by "|".
    static const std::string& languageNames();
    // An ask to translate inside the text, and the text to translate.
    static std::optional<Translation> translation(std::string_view text);
    // The language a text names as a target ("into French", "영어로").
    static std::optional<std::string> languageNamedIn(std::string_view text);
    // That language, else the one language the text names on its own.
    static std::optional<std::string> languageWantedBy(std::string_view text);
    // An ask to translate the copied text: the language, or "" for the usual target.
    static std::optional<std::string> translationOfCopy(std::string_view text);
    // The language to translate a text in a foreign language into.
    static std::optional<std::string> foreign(std::string_view text, const std::vector<std::string>& languages);
    static std::optional<std::string> shortenAsked(std::string_view text);
    static std::optional<Style> styleAsked(std::string_view text);
    // Whether a skill's instructions ask for proofreading only.
    static bool proofreads(std::string_view instructions);

    // --- replies ---------------------------------------------------------------
    // Whether a text reads as words addressed to a person rather than an
    // order to the keyboard; readers take it as a veto. The rule lives with
    // the text rules, where the readers below this area reach it too.
    static bool spokenToSomeone(std::string_view text);
    // Whether a skill's instructions (or any text) ask for a reply.
    static bool hasReplyCue(std::string_view text);
    // The points of a reply ask ("" for a bare one), or none.
    static std::optional<std::string> replyAsked(std::string_view text);
    // Throws EngineError when there is nothing to reply to.
    static JobPlan reply(std::string_view draft, const std::optional<std::string>& copied,
                         const std::optional<std::string>& instructions);
    static bool wantsCopied(const Skill& skill, std::string_view draft);

    // --- actions, events, new messages -----------------------------------------
    static std::optional<ActionAsk> act(const Skill& skill, std::string_view draft, const RunRequest& request,
                                        const Known& known);
    static std::optional<Job::EventAsk> eventAsked(std::string_view instructions);
    static std::optional<std::string> composeAsked(std::string_view text, bool korean);
    static bool briefed(std::string_view text);
    static bool pieceFirst(std::string_view text);

    // --- what the run says it will do ---------------------------------------
    // One or two short sentences telling the user what this run is about to
    // do, by its job alone; none for refine and cannot.
    std::optional<std::string> said(const RunRequest& request) const;
};

}  // namespace velmoran

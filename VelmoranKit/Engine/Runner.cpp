#include "VelmoranKit/Engine/Runner.hpp"

#include <algorithm>
#include <utility>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Engine/JobPlan.hpp"
#include "VelmoranKit/Engine/Routing.hpp"
#include "VelmoranKit/Engine/Sources.hpp"
#include "VelmoranKit/Find/Choosing.hpp"
#include "VelmoranKit/Skills/Words.hpp"
#include "VelmoranKit/Text/Lang.hpp"
#include "VelmoranKit/Text/Romanize.hpp"

namespace velmoran {

namespace {

// The no-change rule looks only at requests this short: a longer text that
// comes back as it was is still worth inserting, a short one is not.
constexpr std::size_t unchangedLimit = 160;

// What the planner may route to: the user's saved places, actions, finders
// and whether maps can be searched, read fresh for every run.
Known knownOf(const ToolBox& tools) {
    Known known;
    if (tools.saved) known.saved = tools.saved->all();
    known.actions = tools.actions;
    known.finders = tools.finders;
    known.maps = tools.maps != nullptr;
    return known;
}

// Whether the run answers in Korean: by the text it works on, else by the
// user's first language.
bool koreanRun(const JobPlan& plan, const RunRequest& request) {
    if (!plan.text.empty()) return Lang::detect(plan.text, request.languages) == "ko";
    const bool firstKorean = !request.languages.empty() && Lang::base(request.languages.front()) == "ko";
    return Lang::detect(firstKorean ? "가" : "a", request.languages) == "ko";
}

bool hasCertain(const Choosing& choosing) {
    return std::any_of(choosing.items.begin(), choosing.items.end(),
                       [](const FoundItem& item) { return item.isCertain; });
}

// The run's first events: what the plan says it will do, and what it read.
void announce(const JobPlan& plan, const RunRequest& request, const Runner::Emit& emit) {
    if (auto sentence = plan.said(request)) emit(RunEvent::thinking(std::move(*sentence)));
    if (!platform::isBlank(request.text)) emit(RunEvent::step("read", "Read your text", RunStep::State::done));
    if (plan.fromCopied && request.copied) {
        const bool replying = plan.job.kind() == Job::Case::reply;
        emit(RunEvent::step("copied", Words::filled(replying ? "Answering %@" : "Copied: %@", {request.copied->line()}),
                            RunStep::State::done));
    }
}

// The plan's text translated piece by piece; a text from Korean, Japanese or
// Chinese into a Latin-script language starts with a capital.
std::string translated(const Runner& runner, const JobPlan& plan, const RunContext& run) {
    const std::string& target = *plan.job.text();
    if (!runner.model->writes(target))
        throw EngineError::refused("Apple's on-device model doesn't write this language.");
    const std::vector<std::string>& languages = runner.request.languages;
    const std::string from = Lang::detect(plan.text, languages);
    const bool capital = (from == "ko" || from == "ja" || from == "zh") &&
                         std::find(Romanize::latinLanguages.begin(), Romanize::latinLanguages.end(),
                                   Lang::base(target)) != Romanize::latinLanguages.end();
    const std::optional<std::string> into = plan.instructions ? std::nullopt : std::optional<std::string>(target);
    return runner.inPieces(plan.text, into, Runner::translationMending(target, languages, capital),
                           runner.translationWriter(target, plan.instructions), run);
}

}  // namespace

JobPlan Runner::planned(const Known& known) const {
    JobPlan plan = JobPlan::make(request, known);
    if (!plan.isOpen) return plan;
    auto candidates = Routing::candidates(request.text, request, known);
    if (candidates.empty()) return plan;
    return std::move(candidates.front().plan);
}

std::optional<std::string> Runner::run(const Emit& emit, std::stop_token token) const {
    const RunContext run{emit, token, knownOf(tools)};
    const JobPlan plan = planned(run.known);

    announce(plan, request, run.emit);
    const bool korean = koreanRun(plan, request);
    const std::string& text = plan.text;

    using Case = Job::Case;
    switch (plan.job.kind()) {
        case Case::translate:
            return translated(*this, plan, run);
        case Case::reply: {
            const std::optional<std::string> message = plan.fromCopied ? std::optional<std::string>(text) : std::nullopt;
            return reply(*plan.job.text(), message, plan.instructions, run);
        }
        case Case::compose:
            return compose(text, *plan.job.text(), plan.fromCopied, run);
        case Case::events:
            return events(*plan.job.payload<JobEventAsk>(), text, korean, run);
        case Case::whereIs: {
            const PlaceAsk& ask = *plan.job.payload<PlaceAsk>();
            if (!plan.loose) return whereIs(ask, text, false, run);
            // A loose plan was only a guess at a place question: when it finds
            // nothing sure, the user gets their text polished instead.
            try {
                if (auto answer = whereIs(ask, text, true, run)) return answer;
            } catch (const Choosing& choosing) {
                if (hasCertain(choosing)) throw;
            }
            return polish(text, run);
        }
        case Case::find:
            return find(*plan.job.payload<FindAsk>(), run);
        case Case::lookup:
            return lookup(*plan.job.payload<Lookup>(), run);
        case Case::act:
            run.emit(RunEvent::propose(proposal(*plan.job.payload<ActionAsk>(), run)));
            return std::nullopt;
        case Case::contact: {
            const ContactAsk& ask = *plan.job.payload<ContactAsk>();
            // Several places of that name, none sure, are no answer: the
            // name is left to the contacts.
            try {
                if (auto address = placeOf(ask, text, run)) return address;
            } catch (const Choosing& choosing) {
                if (hasCertain(choosing)) throw;
            }
            return contact(ask, korean, run);
        }
        case Case::answer:
            run.emit(RunEvent::step("work", "Worked it out", RunStep::State::done));
            return *plan.job.text();
        case Case::refine:
            return refine(*plan.job.payload<RefineAsk>(), text, run);
        case Case::cannot:
            throw *plan.job.payload<EngineError>();
        case Case::polish: {
            std::string polished = polish(text, run);
            if (request.skill.id == "auto" && plan.isOpen && platform::characterCount(plan.text) <= unchangedLimit &&
                unchanged(polished, request.text)) {
                throw EngineError::refused("Nothing to change. It reads fine as it is.");
            }
            return polished;
        }
        case Case::shorten:
            return shorten(text, plan.fromCopied, run);
        case Case::freeTime:
            return freeTime(text, korean, plan.instructions, run);
        case Case::place:
            return placeSkill(text, korean, run);
        case Case::reminders:
            return reminders(text, korean, run);
        case Case::custom:
            return custom(text, plan, run);
    }
    throw EngineError::failed("The run didn't finish.");
}

}  // namespace velmoran

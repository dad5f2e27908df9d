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
std::string translated(const Runner& runner, const JobPlan& plan, const Runner::Emit& emit, std::stop_token token) {
    const std::string& target = *plan.job.text();
    if (!runner.model->writes(target))
        throw EngineError::refused("Apple's on-device model doesn't write this language.");
    const std::vector<std::string>& languages = runner.request.languages;
    const std::string from = Lang::detect(plan.text, languages);
    const bool capital = (from == "ko" || from == "ja" || from == "zh") &&
                         std::find(Romanize::latinLanguages.begin(), Romanize::latinLanguages.end(),
                                   Lang::base(target)) != Romanize::latinLanguages.end();
    const std::optional<std::string> into = plan.instructions ? std::nullopt : std::optional<std::string>(target);
    return runner.inPieces(plan.text, into, Runner::translationMending(target, languages, capital), emit,
                           runner.translationWriter(target, plan.instructions), token);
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
    const JobPlan plan = planned(knownOf(tools));

    announce(plan, request, emit);
    const bool korean = koreanRun(plan, request);
    const std::string& text = plan.text;

    using Case = Job::Case;
    switch (plan.job.kind()) {
        case Case::translate:
            return translated(*this, plan, emit, token);
        case Case::reply: {
            const std::optional<std::string> message = plan.fromCopied ? std::optional<std::string>(text) : std::nullopt;
            return reply(*plan.job.text(), message, plan.instructions, emit, token);
        }
        case Case::compose:
            return compose(text, *plan.job.text(), plan.fromCopied, emit, token);
        case Case::events:
            return events(*plan.job.payload<JobEventAsk>(), text, korean, emit, token);
        case Case::whereIs: {
            const PlaceAsk& ask = *plan.job.payload<PlaceAsk>();
            if (!plan.loose) return whereIs(ask, text, false, emit, token);
            // A loose plan was only a guess at a place question: when it finds
            // nothing sure, the user gets their text polished instead.
            try {
                if (auto answer = whereIs(ask, text, true, emit, token)) return answer;
            } catch (const Choosing& choosing) {
                if (hasCertain(choosing)) throw;
            }
            return polish(text, emit, token);
        }
        case Case::find:
            return find(*plan.job.payload<FindAsk>(), emit, token);
        case Case::lookup:
            return lookup(*plan.job.payload<Lookup>(), emit, token);
        case Case::act:
            emit(RunEvent::propose(proposal(*plan.job.payload<ActionAsk>(), emit, token)));
            return std::nullopt;
        case Case::contact: {
            const ContactAsk& ask = *plan.job.payload<ContactAsk>();
            if (auto address = placeOf(ask, text, emit, token)) return address;
            return contact(ask, korean, emit, token);
        }
        case Case::answer:
            emit(RunEvent::step("work", "Worked it out", RunStep::State::done));
            return *plan.job.text();
        case Case::refine:
            return refine(*plan.job.payload<RefineAsk>(), text, emit, token);
        case Case::cannot:
            throw *plan.job.payload<EngineError>();
        case Case::polish: {
            std::string polished = polish(text, emit, token);
            if (request.skill.id == "auto" && plan.isOpen && platform::characterCount(plan.text) <= unchangedLimit &&
                unchanged(polished, request.text)) {
                throw EngineError::refused("Nothing to change. It reads fine as it is.");
            }
            return polished;
        }
        case Case::shorten:
            return shorten(text, plan.fromCopied, emit, token);
        case Case::freeTime:
            return freeTime(text, korean, plan.instructions, emit, token);
        case Case::place:
            return placeSkill(text, korean, emit, token);
        case Case::reminders:
            return reminders(text, korean, emit, token);
        case Case::custom:
            return custom(text, plan, emit, token);
    }
    throw EngineError::failed("The run didn't finish.");
}

}  // namespace velmoran

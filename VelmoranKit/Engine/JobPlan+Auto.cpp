// The automatic skill: a fixed cascade of rule readers over what the user
// typed; the first reader that recognises the text decides the plan. The
// costlier readers (find sources, performers, routing) only see short text.
#include <array>

#include "VelmoranKit/Engine/Asking.hpp"
#include "VelmoranKit/Engine/FieldContext.hpp"
#include "VelmoranKit/Engine/JobPlan+Planning.hpp"
#include "VelmoranKit/Engine/JobPlan.hpp"
#include "VelmoranKit/Engine/Needs.hpp"
#include "VelmoranKit/Engine/Routing.hpp"
#include "VelmoranKit/Engine/Terse.hpp"
#include "VelmoranKit/Find/ContactAsk.hpp"
#include "VelmoranKit/Text/AskText.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Lang.hpp"
#include "VelmoranKit/Text/Reckon.hpp"

namespace velmoran {

namespace {

using std::optional;
using std::string;

const Find::Pattern translateOpener(R"re(^(?:번역|translate)(?: ?해 ?줘)?\s*[:：]\s*)re");
const Find::Pattern bareReplyOrderKo(R"re(^답장(?: ?좀)? ?(?:해|보내) ?(?:줘|주라|줄래)[.!]?$)re");
// A short message that is chat, not a query.
const Find::Pattern chatReply(R"re(^(?:thx|ty|thanks|lol|haha|omw|brb|sure|ok)\b|!$|\b(?:please|pls|plz)\b)re");
const Find::Pattern mapWords(R"re(지도|약도|위치|(?i)\bmaps?\b|directions)re");

// The jobs a short query expanded from shorthand may keep: each answers
// from the user's own data, never by writing.
constexpr std::array<Job::Case, 7> answering{Job::Case::events, Job::Case::whereIs,  Job::Case::find,
                                             Job::Case::lookup, Job::Case::contact,  Job::Case::place,
                                             Job::Case::reminders};

bool answers(const Job& job) {
    for (Job::Case c : answering) {
        if (job.kind() == c) return true;
    }
    return false;
}

JobPlan planned(Job job, string text, bool fromCopied = false, optional<string> instructions = std::nullopt) {
    return JobPlan{std::move(job), std::move(text), fromCopied, std::move(instructions), false, false};
}

bool multiline(std::string_view text) { return text.find_first_of("\n\r") != std::string_view::npos; }

// A short open query that is no chat: one worth reading as shorthand.
bool terseQuery(std::string_view text) {
    const string t = AskText::trimmed(text);
    return AskText::count(t) <= 50 && AskText::words(t) < 8 && Routing::isOpen(t) && !Find::has(chatReply, t);
}

optional<JobPlan> shortRequest(const string& text, const RunRequest& request, const Known& known) {
    const AskedDraft draft = Planning::asked(text, request, std::nullopt, false);
    if (auto ask = Planning::firstFind(known, draft)) return planned(Job::find(std::move(*ask)), text);

    const bool places = known.maps || !known.saved.empty();
    if (auto words = OpenWords::asFind(text)) {
        AskedDraft open = draft;
        open.text = *words;
        if (auto ask = Planning::firstFind(known, open)) return planned(Job::find(std::move(*ask)), text);
        if (places && Find::has(mapWords, text)) {
            if (auto ask = Planning::placeAsked(text, known, request)) {
                return planned(Job::whereIs(std::move(*ask)), text);
            }
        }
    }
    if (auto answer = Reckon::answer(text, request.now, request.calendar)) {
        return planned(Job::answer(std::move(*answer)), text);
    }
    if (auto free = Asking::whenFree(text)) return planned(Job::freeTime(), std::move(*free));
    if (auto refusal = JobPlan::outOfReach(text, !known.actions.empty())) {
        return planned(Job::cannot(std::move(*refusal)), text);
    }
    if (JobPlan::spokenToSomeone(text)) return std::nullopt;
    if (Asking::place(text)) return planned(Job::place(), text);

    optional<PlaceAsk> place;
    if (places) place = Planning::placeAsked(text, known, request);
    if (place && place->isPlain) return planned(Job::whereIs(std::move(*place)), text);
    if (auto ask = ContactAsk::parse(text)) return planned(Job::contact(std::move(*ask)), text);
    if (place) return planned(Job::whereIs(std::move(*place)), text);

    if (auto plain = Asking::plain(text, request.now, request.calendar)) {
        if (Asking::reminders(*plain)) return planned(Job::reminders(), text);
        if (auto ask = Asking::events(*plain)) return planned(Job::events(*ask), text);
        if (Asking::freeTime(*plain)) return planned(Job::freeTime(), text);
    }
    return std::nullopt;
}

// `expanded`: the text is already a short query written out, so it is not
// expanded and planned again (the cascade recurses once at most).
JobPlan cascade(const string& text, const RunRequest& request, const optional<string>& copied, const Known& known,
                bool expanded) {
    const bool korean = Lang::detect(text, request.languages) == "ko";

    if (auto asked = JobPlan::translation(text)) {
        return planned(Job::translate(std::move(asked->language)), std::move(asked->text));
    }
    if (auto split = AskText::after(translateOpener, text); split && AskText::count(split->rest) >= 2) {
        return planned(Job::translate(Lang::target(split->rest, request.languages)), split->rest);
    }
    if (request.field && request.field->kind == FieldContext::Kind::search) {
        if (auto query = FieldContext::query(text)) return planned(Job::answer(std::move(*query)), text);
        return planned(Job::cannot(EngineError::refused("Nothing to change. It reads fine as it is.")), text);
    }
    if (auto code = JobPlan::translationOfCopy(text)) {
        if (!copied) throw EngineError::failed("Copy what you want translated first, then run this again.");
        string target = code->empty() ? Lang::target(*copied, request.languages) : std::move(*code);
        return planned(Job::translate(std::move(target)), *copied, true);
    }
    if (auto language = JobPlan::foreign(text, request.languages)) {
        return planned(Job::translate(std::move(*language)), text);
    }
    if (auto shorter = JobPlan::shortenAsked(text)) return planned(Job::shorten(), std::move(*shorter));
    if (auto style = JobPlan::styleAsked(text)) {
        return planned(Job::custom(), std::move(style->text), false, std::move(style->instructions));
    }
    if (auto points = JobPlan::replyAsked(text)) {
        if (copied || !points->empty()) return JobPlan::reply(*points, copied, std::nullopt);
        if (AskText::count(text) > 30 || !Find::has(bareReplyOrderKo, AskText::trimmed(text))) {
            throw EngineError::failed("Copy the message you're answering first, then run this again.");
        }
    }

    const bool terse = terseQuery(text);
    if (terse && !expanded) {
        const string e = Terse::expand(text);
        if (e != text) {
            optional<JobPlan> again;
            try {
                again = cascade(e, request, copied, known, true);
            } catch (const EngineError&) {
                // The written-out form is only a second reading: its errors
                // are not the user's request's errors.
            }
            if (again && !again->isOpen && answers(again->job)) return *again;
            if (again && again->isOpen) {
                auto routes = Routing::candidates(e, request, known);
                if (!routes.empty() && answers(routes.front().plan.job)) return routes.front().plan;
            }
        }
    }

    const bool oneLine = !multiline(text);
    if (AskText::count(text) <= 160 && oneLine && !known.actions.empty()) {
        const string d = !text.empty() ? text : copied.value_or(string());
        if (auto ask = Planning::firstAction(known, Planning::asked(d, request, copied, false))) {
            const bool drewOnCopy = ask->facts.has_value();
            return planned(Job::act(std::move(*ask)), d, drewOnCopy);
        }
    }
    if (AskText::count(text) <= 90 && AskText::words(text) <= 16 && oneLine) {
        if (auto plan = shortRequest(text, request, known)) return std::move(*plan);
    }
    if (terse) {
        const string e = Terse::expand(text);
        if (auto job = Terse::job(e, request, known)) return planned(std::move(*job), e);
    }
    if (auto language = JobPlan::composeAsked(text, korean)) {
        return planned(Job::compose(std::move(*language)), text);
    }
    if (request.field && request.field->kind == FieldContext::Kind::email && AskText::count(text) <= 200 &&
        oneLine) {
        return planned(Job::compose(Lang::detect(text, request.languages)), text);
    }
    JobPlan open = planned(Job::polish(), text);
    open.isOpen = true;
    return open;
}

}  // namespace

JobPlan JobPlan::automatic(std::string_view text, const RunRequest& request, const std::optional<std::string>& copied,
                           const Known& known) {
    return cascade(string(text), request, copied, known, false);
}

}  // namespace velmoran

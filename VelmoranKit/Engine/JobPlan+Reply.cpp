// Asks to reply, and whether a run needs the
// message the user copied.
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Doing/DoingGrammar.hpp"
#include "VelmoranKit/Engine/CopiedMessage.hpp"
#include "VelmoranKit/Engine/JobPlan.hpp"
#include "VelmoranKit/Text/AskText.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran {

namespace {

using std::string;

const Find::Pattern replyCue(
    "^(?:please )?(?:reply|respond|answer)\\b|\\b(?:reply|respond) (?:to|saying)\\b|\\b(?:write|draft|give) (?:me )?(?:a|an|my|the) (?:\\w+ ){0,2}(?:reply|response|answer)\\b|\\banswer (?:the|their|this) (?:message|email|question)|(?:message|text|email) i(?:'ve)? (?:just )?copied|copied (?:message|text)|답장(?:을|를)? ?(?:써|해|작성|보내)|답변(?:을|를)? ?(?:써|해|작성)|복사한");

// Reply asks.
const string write = "(?: ?좀)? ?(?:써|적어|작성해|만들어) ?(?:줘|주라|줄래)";
const string send = "(?: ?좀)? ?(?:해|보내) ?(?:줘|주라|줄래)";
const string particle = "(?:라고|다고|자고|냐고|달라고|걸로|것으로|쪽으로)";
const Find::Pattern replyWithContentEn(
    "^(?:reply|respond|write back)(?: to (?:this|that|it|them|him|her|the message))?(?:\\s*[:：]\\s*|\\s+(?:saying|that|with)\\s+)");
const Find::Pattern notOwnContent("^what\\b|^(?:you|your|ur|u|a|an|the|when|if|in|by)\\b(?!.{0,40}\\bi\\b)");
const Find::Pattern bareReplyEn("^(?:reply|(?:reply|respond) to (?:this|that|it|the message|this message))[.!]?$");
const Find::Pattern replyColonKo("^답장\\s*[:：]\\s*|^답장(?:" + write + "|" + send + ")(?:\\s*[:：]\\s*)");
const Find::Pattern replyWriteFirstKo("^답장" + write + "(?:[,.]?\\s+|$)");
const Find::Pattern replySendFirstKo("^답장" + send + "[,.]?\\s+");
const Find::Pattern quotedEnd(particle + "[.!]?$");
const Find::Pattern bareReplySendKo("^답장" + send + "[.!]?$");
const Find::Pattern howToAnswerKo(
    "^(?:이거 ?|여기에 ?|이 ?메시지에 ?)?(?:뭐라고|어떻게) ?답(?:장)?(?: ?하지|해야 ?(?:하지|돼|되지)|할까|해)[?]*$|^답장$");
const Find::Pattern quotedFirstKo(particle + " ?답장(?:" + write + "|" + send + ")[.!]?$");
const Find::Pattern firstParticle(particle);
const Find::Pattern unquotedFirstKo("\\s+답장" + write + "[.!]?$");
const Find::Pattern askAdverbEnd("(?:빨리|얼른|당장|제발|꼭|빨랑|어서|이따|이따가|나중에|면|고|까지|바로)$");

// The copied text is the thing to put in the calendar or reminders.
const Find::Pattern copiedThing(
    "^(?:이거|이걸|이것|이것을|이건|이 ?메시지|이 ?문자|이 ?카톡|이 ?메일|이 ?내용|이 ?일정|복사한 ?(?:거|것|글|메시지|내용)|this|this message|this event|it|the message|what i copied|これ|この予定|这个)?$");
const Find::Pattern knownThing(
    "(?:^| )(?:그거|그것|그 ?(?:일정|미팅|회의|약속|건|이슈|거))(?: |$)|(?i)\\b(?:that one|that meeting|that thing)\\b");
const Find::Pattern lookAtIt(
    "확인해 ?서|확인하고|확인해 ?보고|체크해서|찾아서|찾아보고|찾아 ?봐서|보고(?= |$)|넣어서|넣어 ?줘|붙여서|참고해서|내용으로|몇 ?시|언제|어디|(?i)\\bcheck\\b");

}  // namespace

bool JobPlan::hasReplyCue(std::string_view text) { return Find::first(replyCue, text).has_value(); }

bool JobPlan::spokenToSomeone(std::string_view text) { return AskText::spokenToSomeone(text); }

std::optional<std::string> JobPlan::replyAsked(std::string_view input) {
    const string t = AskText::trimmed(AskText::lines(input));
    if (t.empty()) return std::nullopt;

    if (auto split = AskText::after(replyWithContentEn, t)) {
        if (!split->rest.empty() && !Find::has(notOwnContent, AskText::first(split->rest, 60))) return split->rest;
    }
    if (AskText::count(t) <= 40 && Find::has(bareReplyEn, t)) return string();
    if (auto split = AskText::after(replyColonKo, t)) {
        if (!split->rest.empty()) return split->rest;
    }
    if (auto split = AskText::after(replyWriteFirstKo, t)) return split->rest;
    if (auto split = AskText::after(replySendFirstKo, t)) {
        if (Find::has(quotedEnd, AskText::last(split->rest, 12))) return split->rest;
    }
    if (AskText::count(t) <= 30 && Find::has(bareReplySendKo, t)) return string();
    if (AskText::count(t) <= 40 && Find::has(howToAnswerKo, t)) return string();
    if (auto split = AskText::before(quotedFirstKo, t)) {
        if (!split->rest.empty()) {
            auto kept = Find::first(firstParticle, split->groups.empty() || !split->groups[0] ? "" : *split->groups[0]);
            return split->rest + (kept && (*kept)[0] ? *(*kept)[0] : string());
        }
    }
    if (auto split = AskText::before(unquotedFirstKo, t)) {
        if (!split->rest.empty() && AskText::count(t) <= 120 && !Find::has(askAdverbEnd, split->rest)) {
            return split->rest;
        }
    }
    return std::nullopt;
}

JobPlan JobPlan::reply(std::string_view draft, const std::optional<std::string>& copied,
                       const std::optional<std::string>& instructions) {
    if (copied) {
        return JobPlan{Job::reply(CopiedMessage::notes(draft, *copied)), AskText::first(*copied, 1500), true,
                       instructions, false, false};
    }
    if (draft.empty()) {
        throw EngineError::failed(
            "Copy the message you're answering first, then run Reply. A keyboard can't see the conversation.");
    }
    return JobPlan{Job::reply(std::string(draft)), string(), false, instructions, false, false};
}

bool JobPlan::wantsCopied(const Skill& skill, std::string_view draft) {
    const bool empty = platform::isBlank(draft);
    if (!skill.builtIn) return hasReplyCue(skill.instructions) || (empty && skill.apps.empty());
    if (skill.id == "reply") return true;
    if (skill.id == "translate" || skill.id == "shorter") return empty;
    if (skill.id != Skill::autoID) return false;

    if (replyAsked(draft)) return true;
    if (!translation(draft) && translationOfCopy(draft)) return true;
    auto thing = DoingGrammar::event(draft);
    if (!thing) thing = DoingGrammar::reminder(draft);
    if (thing && Find::has(copiedThing, *thing)) return true;
    return AskText::count(draft) <= 120 && Find::has(knownThing, draft) && Find::has(lookAtIt, draft);
}

}  // namespace velmoran

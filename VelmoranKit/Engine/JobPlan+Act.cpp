// Skills whose instructions act in one of their apps, and skills that look up
// one detail of an event the user names.
#include <algorithm>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/JobPlan.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Lang.hpp"

namespace velmoran {

namespace {

const Find::Pattern done("\\b(?:done|complete|completed|tick (?:it )?off|check (?:it )?off|finish(?:ed)?)\\b|완료|체크");
const Find::Pattern calendarDo(
    "(?:캘린더|달력|일정)(?:에|으로|을|를)? ?(?:\\S{1,6} )?(?:추가|등록|저장|넣|만들|잡아|적어)|\\b(?:add|put|save|create|make|schedule|turn)\\b[^.]{0,40}\\b(?:calendar|events?)\\b|カレンダーに(?:追加|登録)|加(?:到|入)日历");
const Find::Pattern calendarDont("(?:추가|등록|저장|넣)(?:하지|지) ?(?:말|않)|\\b(?:don'?t|never|without) (?:add|put|save|creat)");
const Find::Pattern reminderDo(
    "(?:미리 ?알림|할 ?일|리마인더|투두)(?:에|으로|로|을|를)? ?(?:\\S{1,6} )?(?:추가|등록|저장|넣|만들|적어)|\\b(?:add|put|save|create|make|set|turn)\\b[^.]{0,40}\\b(?:reminders?|to-?dos?|tasks?)\\b|リマインダーに(?:追加|登録)");
const Find::Pattern reminderDont(
    "(?:추가|등록|저장|넣)(?:하지|지) ?(?:말|않)|\\b(?:don'?t|never|without) (?:add|put|save|creat|set)");
const Find::Pattern reads(
    "요약|정리|읽어|읽고|찾아|검색|설명|알려|보여|브리핑|바탕으로|참고해|기반으로|보고 |\\b(?:summari[sz]e|read|find|fetch|search|look ?up|explain|list|show|brief|based on|from (?:my|the)|using (?:my|the)|according to|status update|standup|stand-up|recap)\\b");
const Find::Pattern makes("만들|추가|등록|생성|올려|넣어|저장|\\b(?:create|make|add|file|log|save|put|open an?|new (?:issue|page|task|ticket))\\b");
const Find::Pattern links("\\badd (?:the |its |their |a )?(?:\\w+'s )?links?\\b");
const Find::Pattern acts(
    "만들|추가|등록|생성|올려|넣어|저장|완료|체크|\\b(?:create|make|add|file|log|save|put|turn|open an?|new|mark|tick|check off|complete|finish)\\b");

const Find::Pattern eventWords("\\b(?:meetings?|events?|calls?|appointments?)\\b|일정|회의|미팅|약속");
const Find::Pattern namedByUser("\\b(?:i name|named|i type|i say)\\b|말하는|적은|입력한");
const Find::Pattern writes("\\b(?:write|reply|tell (?:them|the|him|her)|message|text|email|draft|answer)\\b|답장|메시지|써");
const Find::Pattern linkDetail("\\b(?:links?|zoom|meet|teams|video|join)\\b|링크|줌");
const Find::Pattern placeDetail("\\b(?:address|where|location|place)\\b|주소|어디|장소");
const Find::Pattern timeDetail("\\b(?:when|what time|starts?|time)\\b|언제|몇 ?시");

// A "don't" rule that cannot be compiled blocks nothing.
bool vetoes(const Find::Pattern& dont, std::string_view text) {
    return Find::cached(dont) != nullptr && Find::has(dont, text);
}

bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

std::optional<ActionAsk> JobPlan::act(const Skill& skill, std::string_view draft, const RunRequest& request,
                                      const Known& known) {
    const std::string& instructions = skill.instructions;
    const bool finishing = Find::has(done, instructions);
    const ActionPerformer* taken = nullptr;
    for (const auto& performer : known.actions) {
        if (!performer) continue;
        const ActionKind& kind = performer->kind();
        if (std::find(skill.apps.begin(), skill.apps.end(), kind.app) == skill.apps.end()) continue;
        if (finishing && endsWith(kind.id, ".task")) continue;
        if (kind.id == "calendar.event") {
            if (!Find::has(calendarDo, instructions) || vetoes(calendarDont, instructions)) continue;
        } else if (kind.id == "reminders.reminder") {
            if (!Find::has(reminderDo, instructions) || vetoes(reminderDont, instructions)) continue;
        } else {
            std::string lower = platform::lowercased(instructions);
            if (Find::has(reads, lower) && !Find::has(makes, lower)) continue;
            lower = Find::replace(links, lower, "");
            if (!Find::has(acts, lower)) continue;
            AskedDraft asked{instructions, Lang::detect(instructions, {"en", "ko"}), request.now, request.calendar,
                             std::nullopt, std::nullopt, true};
            if (!performer->reads(asked)) continue;
        }
        taken = performer.get();
        break;
    }
    if (!taken) return std::nullopt;
    ActionAsk ask;
    ask.kind = taken->kind().id;
    ask.draft = std::string(draft);
    ask.about = std::string(draft);
    ask.language = Lang::detect(draft, request.languages);
    return ask;
}

std::optional<Job::EventAsk> JobPlan::eventAsked(std::string_view instructions) {
    const std::string lower = platform::lowercased(instructions);
    if (!Find::has(eventWords, lower) || !Find::has(namedByUser, lower) || Find::has(writes, lower)) {
        return std::nullopt;
    }
    if (Find::has(linkDetail, lower)) return Job::EventAsk::link;
    if (Find::has(placeDetail, lower)) return Job::EventAsk::place;
    if (Find::has(timeDetail, lower)) return Job::EventAsk::time;
    return std::nullopt;
}

}  // namespace velmoran

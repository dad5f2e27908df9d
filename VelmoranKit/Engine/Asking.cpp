// Which calendar answer a short question about the user's own events wants,
// and whether it asks for free time.
#include <deque>
#include <source_location>
#include <utility>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/Asking.hpp"
#include "VelmoranKit/Engine/Terse.hpp"
#include "VelmoranKit/Text/AskText.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran::Asking {

using EventAsk = Job::EventAsk;

namespace {

using std::string;

// Pieces shared by the Korean readers.
const Find::Pattern selfTest("(?:^|[ ¤◷])(?:나는|나의|내가|제가|저는|나|난|내|제|저)(?= |$)");
const Find::Pattern selfStrip("(?:^|(?<= ))(?:(?:나는|나의|내가|제가|저는|나|난|내|제|저) ?)");
// Words for other people, demonstratives and vague determiners, each with an optional particle. If
// any of them is left after self words are stripped, the Korean readers treat the question as not
// being about the user's own events.
const Find::Pattern others(
    "(?:^|[ ¤◷])(?:우리|저희|너|넌|너희|너네|네|니|니네|당신|자기|걔|쟤|얘|그|저|이|그분|그거|그때|어느|무슨|아무|다른|새|지난번|저번|아까|님|형|누나|언니|오빠|선배|엄마|아빠)(?:가|는|은|이|도|의|네|들|랑)?(?= |$)");
// One leading piece before an event noun: a self word, a ¤ or ◷ marker with an optional particle,
// or 남은, 전체 or 모든. Patterns repeat it with * or + so that several pieces can stack, as in a
// pronoun followed by a marker.
const string lead =
    "(?:(?:(?:나는|나의|내가|제가|저는|나|난|내|제|저) ?)|(?:[¤◷](?: ?안에|에는|에|엔|은|는|의|중에|중|까지|이후|이후에|부터)? ?)|남은 |전체 |모든 )";
// Request endings such as "알려 줘" or "좀 보여 줄래". Agenda and free-slot patterns use this to accept a
// request form as well as a question.
const string tell =
    "(?:좀 ?)?(?:한 ?번 ?)?(?:알려|보여|정리해|읽어|요약해|찾아|불러|적어|넣어|말해|띄워|확인해|뽑아) ?(?:줘|줄래|주라|줘봐)";
// Dates, times and fillers after an English question.
const string tail = "(?: (?:on|for|in|this|over|during|about)?(?: the)? ?[¤◷]| left| please)*";

// The speaker tries to remember ("몇 시였지", "어디서였더라").
string recall(const string& x) {
    // Adds optional particles and a trying-to-remember ending to x. For example, recall("언제")
    // matches "언제였지" and "언제부터 이지".
    return x + "(?:부터|까지|에|서|에서)? ?(?:이?지|이?더라|였지|이었지|였더라|였나|하더라|했지|이던가|던가|인지)";
}
// A plain question ending ("몇 시야", "어디야").
string plainly(const string& x) { return x + "(?:부터|까지|에|서|에서)?(?: ?(?:이?야|임|해|하지|였어|이었어|쯤이야|라고 ?했지))"; }

// The self-word piece of lead on its own. It is used where only a pronoun may come before 다음.
const string selfSp = "(?:(?:나는|나의|내가|제가|저는|나|난|내|제|저) ?)";
const string find = "(?:좀 ?)?(?:찾아|보여|복사해|넣어|붙여|띄워|적어) ?(?:줘|줄래|주라)|찾기";
// Captures up to three short words plus an optional last fragment. Every quantifier is lazy, so
// the group takes as little as it can and leaves the most text for the kind noun that follows.
const string words = "((?:[가-힣a-z0-9:]{1,12} ){0,3}?(?:[가-힣a-z0-9]{1,6}?)?\?)";
// Nouns that can name an event. namedLink and namedDetail capture one of them as group 3.
const string kinds =
    "일정|미팅|회의|약속|회식|리뷰|면담|모임|워크숍|워크샵|세미나|스탠드업|싱크|킥오프|보고|상담|진료|검진|예약|치과|병원|미용실|식사|점심|저녁|인터뷰|줌";
const string recalled = "(?:" + recall("몇 ?시") + "|" + recall("언제") + "|뭐지|뭐더라|" + recall("어디") + "|" + tell + ")";
const string plainAsk = "(?:" + plainly("몇 ?시") + "|" + plainly("언제") + "|뭐야|뭐임|" + plainly("어디") + ")";

// Group 1 holds the leading pieces and group 2 the rest after "첫 (번째) 일정/미팅/회의/약속" and any
// particle. eventsKo judges group 2 against firstRecalled and firstPlain.
const Find::Pattern firstEvent("^((?:" + lead + ")*)첫 ?(?:번째 ?)?(?:일정|미팅|회의|약속)(?:은|이|는|가)? ?(.*)$");
const Find::Pattern firstRecalled("^" + recalled + "?$");
const Find::Pattern firstPlain("^" + plainAsk + "$");
const Find::Pattern nextLink("^" + selfSp + "다음 ?(?:일정|미팅|회의)(?:의)? ?(?:줌 ?)?링크(?: ?(?:" + find + "|뭐지))?$");
// Group 2 is whatever follows "다음 일정" and its particle. An empty rest matches nextPlain, which is
// optional, but does not match nextRecalled.
const Find::Pattern nextEvent("^(" + selfSp + "?)다음 ?(?:일정|미팅|회의|약속)(?:은|이|는|가)? ?(.*)$");
const Find::Pattern nextRecalled("^" + recalled + "$");
// Anchored only at the end, so "다음 일정 뭐야" counts whatever comes before it.
const Find::Pattern nextWhat("다음 일정 뭐야$");
const Find::Pattern nextPlain("^" + plainAsk + "?$");

// Used for the bare forms agenda2, agenda6, agenda8 and agenda8Question, which have nothing after
// the noun or after 있.
const string leadStrict =
    "(?:(?:(?:나는|나의|내가|제가|저는|나|난|내|제|저) ?)|(?:[¤◷](?: ?안에|에는|에|엔|은|는|의|중에|중|까지|이후|이후에|부터)? ?)|남은 |전체 |모든 )";
const Find::Pattern agenda1("^" + lead + "+(?:일정|스케줄|캘린더)(?:표)?(?:은|는|이|가|을|를|들)? ?" +
                            "(?:(?:전부|다|모두|쭉|간단히|간단하게|좀|어떻게) ?){0,3}" + "(?:" + tell +
                            "|뭐야|뭐지|뭐더라|뭐였지|뭐 ?뭐? ?있지|뭐 ?뭐? ?있더라|있더라|되지|되더라|몇 ?개지|몇 ?개더라|목록|리스트|요약|정리)$");
const Find::Pattern agenda2("^" + leadStrict + "+(?:일정|스케줄|캘린더)(?:표)?$");
const Find::Pattern agenda3("^" + lead + "+(?:미팅|회의|약속)(?:은|는|이|가)? ?(?:뭐 ?뭐? ?있(?:지|더라|었지)|뭐지|뭐더라|몇 ?개(?:지|더라|였지| ?있지)|목록|리스트)$");
const Find::Pattern agenda4("^" + lead + "+(?:일정|스케줄|미팅|회의|약속)(?:은|는|이|가)? ?(?:뭐야|뭐임|뭐 ?뭐? ?있나|있나|어떻게 ?(?:돼|되나)|몇 ?개야)$");
const Find::Pattern agenda5("^" + lead + "+(?:일정|스케줄|미팅|회의|약속)(?:은|는|이|가)? ?(?:뭐 ?뭐? ?있어|있어|몇 ?개 ?있어)$");
const Find::Pattern agenda6("^" + leadStrict + "+뭐 ?뭐? ?있(?:지|더라|었지)$");
const Find::Pattern agenda8("^" + leadStrict + "+뭐 ?뭐? ?있(?:나|었더라)$");
const Find::Pattern agenda8Question("^" + leadStrict + "+뭐 ?뭐? ?있어$");
// Three alternatives: a "시간 되나"-type question or a "비는지 봐 줘" request, then "시간 있나"-type forms,
// then a bare "한가하나". Each needs at least one lead piece.
const Find::Pattern freeKo("^(?:" + lead +
                           ")+(?:시간 ?)?(?:되나|되려나|비나|되는지 ?(?:봐|확인해|체크해) ?줘|비는지 ?(?:봐|확인해|체크해) ?줘)$|^(?:" + lead +
                           ")+시간(?:이)? ?(?:있나|되지|비지|괜찮나|남나)$|^(?:" + lead + ")+한가하나$");
const Find::Pattern freeKoQuestion("^(?:" + lead + ")+(?:시간(?:이)? ?(?:돼|있어|비어|괜찮아)|한가해|비어 ?있어)$");
const Find::Pattern namedLink("^((?:" + lead + ")*)" + words + "(" + kinds + "|화상 ?회의)?(?:의)? ?(?:줌 ?)?(?:링크|url|주소)(?:를|을|는|가)? ?(" +
                              find + "|뭐지|뭐였지|뭐더라|어디 ?있지|어디지|어디였지)?$");
// Groups 1 to 3 are as in namedLink. Group 4 is an optional second noun such as 약속 after the kind,
// and group 5 is the question from 몇 시, 언제, 어디 or 뭐 to the end.
const Find::Pattern namedDetail("^((?:" + lead + ")*)" + words + "(" + kinds +
                                ") ?(?:(약속|예약|일정|미팅|회의|장소|시간|모임) ?)?(?:은|는|이|가|의)? ?(?:장소(?:가|는)? ?)?((?:몇 ?시|언제|어디|뭐).*)$");
const Find::Pattern mealOrCall("^(?:점심|저녁|식사|줌)$");
const Find::Pattern placeRecalled("^" + recall("어디") + "$|^어디서 하지$");
const Find::Pattern placePlain("^" + plainly("어디") + "$");
const Find::Pattern whereHeld("^어디서 ?하지$");
const Find::Pattern whatWas("^뭐(?:지|였지|더라)$");
const Find::Pattern bareWhen("^(?:몇 ?시|언제)(?:부터|까지|에)? ?이?지$");
const Find::Pattern clinic("^(?:치과|병원|미용실)$");
const Find::Pattern timeRecalled("^(?:" + recall("몇 ?시") + "|" + recall("언제") + ")$");
const Find::Pattern timePlain("^(?:" + plainly("몇 ?시") + "|" + plainly("언제") + ")$");
// A first word that leaves the event unnamed, such as 팀 or 다음. The match only needs to be at the
// start of the words.
const Find::Pattern vagueWords("^(?:팀|첫|다음|그|이|저|무슨|어떤|어느|영상|강의|수업|공연|시험|면접|화상|온라인|줌|팀즈|구글)(?: |$)");
const Find::Pattern mealWord("^(?:아침|점심|저녁)$");
const Find::Pattern specificKind("^(?:치과|병원|미용실|진료|검진|상담)$");

bool has(std::string_view text, std::string_view piece) { return text.find(piece) != std::string_view::npos; }

// Returns an empty string for an index past the end or for a group that did not take part, so
// callers cannot tell an unmatched group from an empty one.
string group(const Find::Groups& g, std::size_t i) { return i < g.size() && g[i] ? *g[i] : string(); }

// Decides whether a kind noun points at one event. When there are words: a count under 2, or a
// vague first word, means not specific; a count above 2 means specific; a count of exactly 2 means
// specific unless the words are 아침, 점심 or 저녁. When there are no words, the question is specific if
// it has a self word or a date marker in the lead, or if the kind is one of 치과, 병원, 미용실, 진료, 검진 or
// 상담.
bool specific(const string& lead, const string& words, const string& kind, bool mine) {
    const string w = AskText::trimmedOf(words, U" ");
    if (!w.empty()) {
        const std::size_t n = AskText::count(w);
        if (n < 2 || Find::has(vagueWords, w)) return false;
        if (n > 2) return true;
        return !Find::has(mealWord, w);
    }
    if (mine || has(lead, dateMarker)) return true;
    return Find::has(specificKind, kind);
}

// Tries the Korean forms in a fixed order: first event, next-meeting link, next event, agenda and
// free, named link, then named detail. A nullopt here is not final, because events() goes on to
// the English readers.
std::optional<EventAsk> eventsKo(const string& text, const Plain& plain) {
    const bool question = plain.question;
    const bool mine = Find::has(selfTest, text);
    const bool dated = has(text, dateMarker) || has(text, timeMarker);
    // One mention of another person stops every Korean form, including the first and next event
    // forms.
    if (Find::has(others, Find::replace(selfStrip, text, ""))) return std::nullopt;

    const auto first = Find::first(firstEvent, text);
    bool skipToNext = false;
    if (first) {
        const string rest = group(*first, 2);
        if (mine || dated) {
            if (Find::has(firstRecalled, rest) && (!rest.empty() || !question)) return EventAsk::first;
            if (mine && Find::has(firstPlain, rest)) return EventAsk::first;
            return std::nullopt;
        }
        skipToNext = true;
    }
    // A next-meeting link needs a self word and a statement rather than a question.
    if (!skipToNext && mine && !question && Find::has(nextLink, text)) return EventAsk::link;

    // Once "다음 일정" matches, this branch returns in every case, so the agenda and named readers
    // never see the text.
    if (const auto next = Find::first(nextEvent, text)) {
        const string rest = group(*next, 2);
        if (Find::has(nextRecalled, rest) || Find::has(nextWhat, text)) return EventAsk::next;
        if (mine && Find::has(nextPlain, rest)) return EventAsk::next;
        return std::nullopt;
    }

    // The agenda and free forms need a self word or a date or time marker. Forms involving
    // agenda5, agenda8 and the free tests also need a self word, and some need the question flag
    // or a date marker.
    if (mine || dated) {
        const bool day = has(text, dateMarker);
        if (Find::has(agenda1, text) || (!question && Find::has(agenda2, text)) || Find::has(agenda3, text) ||
            (mine && Find::has(agenda4, text)) || (mine && question && Find::has(agenda5, text)) ||
            (day && Find::has(agenda6, text))) {
            return EventAsk::agenda;
        }
        if (mine) {
            if (day && (Find::has(agenda8, text) || (question && Find::has(agenda8Question, text)))) {
                return EventAsk::agenda;
            }
            if (dated && (Find::has(freeKo, text) || (question && Find::has(freeKoQuestion, text)))) {
                return EventAsk::free;
            }
        }
    }

    if (const auto link = Find::first(namedLink, text)) {
        // Both flags test has_value directly, because group() would give "" both for a missing
        // group and for an empty one.
        const bool kindTook = link->size() > 3 && (*link)[3].has_value();
        const bool endingTook = link->size() > 4 && (*link)[4].has_value();
        // A link question needs a kind noun. A question also needs a find or recall ending, and
        // the named words must pass specific().
        if (kindTook && !(question && !endingTook) &&
            specific(group(*link, 1), group(*link, 2), group(*link, 3), mine)) {
            // When the text asks for a 주소, it counts as a link only for a 줌 kind. Otherwise it
            // falls through to namedDetail, which can read it as a question about a place.
            if (!has(text, "주소") || group(*link, 3) == "줌") return EventAsk::link;
        }
    }

    const auto detail = Find::first(namedDetail, text);
    if (!detail) return std::nullopt;
    const string words = group(*detail, 2), kind = group(*detail, 3), q = group(*detail, 5);
    const bool second = detail->size() > 4 && (*detail)[4].has_value();
    if (!specific(group(*detail, 1), words, kind, mine)) return std::nullopt;
    // "점심 몇 시지" is dropped, while "점심 약속 몇 시지" has the second noun and goes on.
    if (Find::has(mealOrCall, kind) && !second) return std::nullopt;
    if (Find::has(placeRecalled, q) || (mine && Find::has(placePlain, q))) {
        // "어디서 하지" counts only when the words have a count above 1. The other place endings accept
        // any words that passed specific().
        if (Find::has(whereHeld, q)) {
            if (AskText::count(AskText::trimmedOf(words, U" \n\t")) > 1) return EventAsk::place;
            return std::nullopt;
        }
        return EventAsk::place;
    }
    // "뭐지" after an event asks for the place only when the text says 장소. Otherwise nothing is
    // returned.
    if (Find::has(whatWas, q)) return has(text, "장소") ? std::optional(EventAsk::place) : std::nullopt;
    // A bare "몇 시지" question without a self word or naming words is dropped, unless the kind is
    // 치과, 병원 or 미용실.
    if (question && !mine && AskText::trimmedOf(words, U" ").empty() && Find::has(bareWhen, q) &&
        !Find::has(clinic, kind)) {
        return std::nullopt;
    }
    if (Find::has(timeRecalled, q) || (mine && Find::has(timePlain, q))) return EventAsk::time;
    return std::nullopt;
}

// --- English ----------------------------------------------------------------
const string eKinds =
    "lunch|dinner|breakfast|brunch|coffee|drinks|call|meeting|sync|standup|stand-up|review|1:1|one-on-one|interview|appointment|workshop|offsite|kickoff|retro|demo|check-in|checkup|haircut";
const string linkKinds = "(?:zoom |meet |teams |video )?(?:" + eKinds + "|zoom|meet)";
const string calNouns = "meetings?|events?|calls?|appointments?|calendar|schedule|agenda";
// Three ways to name an event: one or two name words before a meeting noun, with generic words
// such as "next" or "team" refused by the lookahead; a kind "with" a one- or two-word name; or
// "my" followed by a kind.
const string event =
    "(?:(?:my |the )?(?:(?!(?:the|a|this|that|next|first|last|your|new|big|whole|same|other|quick|short|team|all-hands|thanksgiving|christmas|birthday|family|wedding) )[a-z0-9:&'-]+ ){1,2}(?:sync|standup|stand-up|review|1:1|one-on-one|interview|appointment|workshop|offsite|kickoff|retro|demo|check-in|checkup|call|meeting)|(?:my )?(?:" +
    eKinds + ") with [a-z][a-z'-]+(?: [a-z][a-z'-]+)?|my (?:" + eKinds + "))";

// Any other person's pronoun, as a whole word, stops every English reader.
const Find::Pattern othersEn("\\b(?:your|our|we|you|u|ur|his|her|their|they|he|she|us|everyone)\\b");
const Find::Pattern showMine("^(?:please )?(?:(?:show|list|get|give|read|check)(?: me)? )?my (?:" + calNouns + ")(?: look like)?" +
                             tail + "$");
// "my call" and similar on their own match showMine but name no agenda, so they are excluded.
const Find::Pattern bareMine("^my (?:call|meeting|event|appointment)$");
const Find::Pattern whatsOn("^what(?:'s| is| are) (?:on )?my (?:" + calNouns + "|day)(?: look like| looking like)?" + tail +
                            "$|^what(?:'s| is) on my (?:calendar|schedule|agenda)" + tail +
                            "$|^what does my (?:day|week|schedule|calendar) look like" + tail +
                            "$|^how(?:'s| is) my (?:day|week|schedule) look(?:ing)?" + tail +
                            "$|^how does my (?:day|week|schedule) look" + tail + "$");
const Find::Pattern whatHaveI("^what (?:do|have) i (?:have|got)(?: on| going on| scheduled| planned)?" + tail +
                              "$|^what(?:'s| is) on my plate" + tail + "$");
const Find::Pattern whatMeetings("^what (?:meetings|calls|events|appointments) do i have" + tail + "$");
const Find::Pattern doIHave(
    "^do i have (?:any ?thing|any (?:meetings?|events?|calls?|appointments?|plans)|something|a (?:meeting|call)|meetings|plans)(?: on| scheduled| planned)?" +
    tail + "$");
const Find::Pattern firstEn("^(?:(?:what|when)(?:'s| is)|what time is|show(?: me)?) my first (?:meeting|event|call|appointment)" +
                            tail + "$|^my first (?:meeting|event|call|appointment)" + tail + "$");
const Find::Pattern nextEn(
    "^(?:(?:what|when|where)(?:'s| is)|what time is|show(?: me)?) my next (?:meeting|event|call|appointment)$|^my next (?:meeting|event|call|appointment)$|^what(?:'s| is) next on my (?:calendar|schedule|agenda)$");
const Find::Pattern amIFree(
    "^(?:am i|will i be) (?:free|available|busy)(?: (?:on|for|in|this|over|during|about)?(?: the)? ?[¤◷]| left| please)*$");
const Find::Pattern startsAm("^am\\b");
const Find::Pattern freeTimeEn("^do i have (?:any )?(?:free )?time" + tail +
                               "$|^is my (?:day |[¤◷] ?|whole day )?(?:[¤◷] ?)?(?:free|open|clear)" + tail + "$");
const Find::Pattern linkFor("^(?:(?:find|get|copy|paste|insert|look up|show)(?: me)? )(?:the |my )?(?:zoom |meet |meeting |call |teams |video )?link (?:for|to|of) (?:my |the )?" +
                            string("(?:[a-z0-9:&'-]+ ){0,4}?") + "(?:next |[¤◷] ?)?(?:" + linkKinds + ")" + tail +
                            "(?: with [a-z ]{2,20})?$");
const Find::Pattern myLink("^(?:(?:find|get|copy|paste|insert|show|what(?:'s| is))(?: me)? )?my (?:next )?(?:zoom|meet|meeting|call|teams|video)(?: call| meeting)? link" +
                           tail + "$");
// The negative lookahead refuses texts that start with a question word, a verb such as send, or a
// pronoun. This keeps "is the standup link…" and "i sent the … link" from being read as requests.
const Find::Pattern namedLinkEn(
    "^(?!(?:what|whats|what's|where|wheres|is|are|was|did|do|does|can|could|has|have|had|send|sent|i|we|you|they|he|she|it|here|there|this|that)\\b)(?:my |the )?(?:[¤◷] ?)?(?:[a-z0-9:&'-]+ ){1,4}?(?:[¤◷] ?)?(?:" +
    eKinds + "|qbr|standup)(?: (?:zoom|meet|teams|video|meeting|call))? link" + tail + "$");
const Find::Pattern linkToMy("^(?:zoom |meet |meeting |call |teams |video )?link (?:for|to) my (?:next )?" +
                             string("(?:[a-z0-9:&'-]+ ){0,4}?") + "(?:[¤◷] ?)?(?:" + linkKinds + ")" + tail +
                             "$|^(?:zoom|meet|meeting|teams|video) link for (?:my )?(?:[a-z0-9:&'-]+ (?:" + eKinds +
                             ")|standup|stand-up|retro|kickoff|demo)$");
// Group 1 is where or when, group 2 is the event and group 3 is the tail. groupPlan is run on
// group 2 only.
const Find::Pattern whereWhen("^(where|when)(?:'s| is) (" + event + ")(?: going to be)?(" + tail + ")$");
const Find::Pattern whatTime("^(what time) is (" + event + ")(?: at)?(" + tail + ")$");
// Events held with a group or with another person's family are not read as the user's own event.
const Find::Pattern groupPlan(
    " with (?:my |the |a )?(?:parents|family|boss|team|friends|him|her|them|people|everyone|kids|client|clients)\\b");

// Tests run in a fixed order: agenda forms, first, next, free, link, then where/when/what time.
// The first match wins.
std::optional<EventAsk> eventsEn(const string& text, const Plain& plain) {
    if (Find::has(othersEn, text)) return std::nullopt;
    const bool marked = has(text, dateMarker) || has(text, timeMarker);
    if (Find::has(showMine, text) && !Find::has(bareMine, text)) return EventAsk::agenda;
    if (Find::has(whatsOn, text)) return EventAsk::agenda;
    if (marked && Find::has(whatHaveI, text)) return EventAsk::agenda;
    if (Find::has(whatMeetings, text)) return EventAsk::agenda;
    if (marked && Find::has(doIHave, text)) return EventAsk::agenda;
    if (Find::has(firstEn, text)) return EventAsk::first;
    if (Find::has(nextEn, text)) return EventAsk::next;
    if (Find::has(amIFree, text) && (Find::has(startsAm, text) || marked)) return EventAsk::free;
    if (marked && Find::has(freeTimeEn, text)) return EventAsk::free;
    if (!plain.question && Find::has(linkFor, text)) return EventAsk::link;
    if (Find::has(myLink, text)) return EventAsk::link;
    if (!plain.question && (Find::has(namedLinkEn, text) || Find::has(linkToMy, text))) return EventAsk::link;
    auto m = Find::first(whereWhen, text);
    if (!m) m = Find::first(whatTime, text);
    if (!m) return std::nullopt;
    if (Find::has(groupPlan, group(*m, 2))) return std::nullopt;
    // Only "where" gives a place. Both "when" and "what time" give a time.
    return group(*m, 1) == "where" ? EventAsk::place : EventAsk::time;
}


// --- free time ---------------------------------------------------------------
const string address = "(?:(?:너|넌|혹시|그럼|그러면|근데|우리|야)[,]? )?";
const string dayWord =
    "(?:(?:이번 ?주|다음 ?주|담주|주말|평일|내일|낼|모레|오늘|이따|저녁|점심|[월화수목금토일]요일|[월화수목금토일]욜)(?:에|엔|에는|중에)? ?)";
const string freeWordKo = "(?:시간 ?(?:돼|되|괜찮|있어|있으|나|비어|비|어때)|돼|되|괜찮|가능|비어|비|한가)[가-힣]*";
const string meetKo = "(?:볼까|보까|만날까|볼래|만날래|봐|만나|보자|만나자|갈까|할까)";
const Find::Pattern hangul("[가-힣]");
// Optional address words, any number of day words, 언제 or 몇 시, then a free word or a suggestion to
// meet. Trailing ?, ？, ~, ㅎ or ㅋ are allowed.
const Find::Pattern whenFreeKo("^" + address + dayWord + "*(?:언제|몇 ?시)(?:에|쯤|가)? ?(?:" + freeWordKo + "|" + meetKo +
                               "|시간 ?(?:돼|되|괜찮)[가-힣]*)[?？~ㅎㅋ]*$");
// Needs at least one day word, a "시간 돼"-type phrase, and at least one question mark.
const Find::Pattern dayFreeKo("^" + address + dayWord + "+시간 ?(?:돼|되|있어|괜찮|나|비어)[가-힣]*[?？]+$");

// Chat spellings written out before the English tests, in this order.
constexpr std::pair<std::string_view, std::string_view> slang[] = {
    {"u", "you"},         {"r", "are"},         {"ur", "you're"},     {"ya", "you"},
    {"wk", "week"},       {"wknd", "weekend"},  {"tmrw", "tomorrow"}, {"tmr", "tomorrow"},
    {"tmw", "tomorrow"},  {"tn", "tonight"},    {"tonite", "tonight"}, {"thurs", "thursday"},
    {"thur", "thursday"}, {"tues", "tuesday"},  {"weds", "wednesday"}, {"2day", "today"},
    {"2moro", "tomorrow"},
};
const std::deque<Find::Pattern> slangPatterns = [] {
    std::deque<Find::Pattern> all;
    for (const auto& [shortForm, full] : slang) {
        all.emplace_back("(?<![\\w'])" + string(shortForm) + "(?![\\w'])", false, std::source_location::current());
    }
    return all;
}();

const string whoFree = "(?:you|we|y'all|yall|you guys)";
const string purpose =
    "(?: (?:to|for) (?:meet|hang|hang out|catch up|chat|talk|call|grab \\w+|get \\w+|coffee|lunch|dinner|drinks|a call|a chat|a quick call))?";
const string dayList =
    "(?: (?:on |this |next |for |over |during |the )?(?:today|tonight|tomorrow|week|weekend|morning|afternoon|evening|night|mon|tue|wed|thu|fri|sat|sun|monday|tuesday|wednesday|thursday|friday|saturday|sunday)(?: (?:morning|afternoon|evening|night))?)*";
// The purpose may come before or after the day list, as in "when are you free to chat tomorrow" or
// "when are you free tomorrow for lunch".
const Find::Pattern whenAreYouFree("^(?:so |hey |yo |ok |okay )?(?:when|what time|what day|which day)(?:'s| is| are| would| will| do| does| can| could)? (?:" +
                                   whoFree + " )?(?:be )?(?:free|available|around|open|down)" + purpose + dayList +
                                   purpose + "[?!. ]*$");
const Find::Pattern whenCanWeMeet(
    "^(?:so |hey |ok )?when (?:can|could|should|shall|do|would) (?:we|i|you) (?:meet|hang|hang out|catch up|get together|grab (?:coffee|lunch|dinner|drinks|a drink|food|a bite)|talk|call|chat|see you|see each other)(?: up)?" +
    dayList + "[?!. ]*$");
const Find::Pattern whatTimeWorks(
    "^(?:so |ok )?(?:what|which) (?:time|day|days|times)(?: is| are)? (?:work|works|good|is good|best|is best|suits you)(?: (?:for|4) (?:you|us))?" +
    dayList + "[?!. ]*$");
const Find::Pattern areYouFree("^(?:are )?(?:you|we) (?:free|around|available|busy|down)" + dayList + "[?]+$");
const Find::Pattern namesADay("\\b(?:today|tonight|tomorrow|week|weekend|mon|tue|wed|thu|fri|sat|sun)");
const Find::Pattern bareFree(
    "^(?:free|around|available)(?: (?:on |this |next |for |over |during |the )?(?:today|tonight|tomorrow|week|weekend|morning|afternoon|evening|night|mon|tue|wed|thu|fri|sat|sun|monday|tuesday|wednesday|thursday|friday|saturday|sunday)(?: (?:morning|afternoon|evening|night))?)*[?]+$");
const Find::Pattern letMeKnow("^(?:lmk|let me know) when (?:you're|you are|youre) (?:free|around|available)" + dayList +
                              "[?!. ]*$");

// Like lead but without 남은, 전체 and 모든.
const string freeLead =
    "(?:(?:(?:나는|나의|내가|제가|저는|나|난|내|제|저) ?)|(?:[¤◷](?: ?안에|에는|에|엔|은|는|의|중에|중|까지|이후|이후에|부터)? ?))";
const Find::Pattern whenTimeDated("^(?:" + freeLead + ")+언제 ?시간(?:이)? ?(?:돼|되지|되나|있지|비지|나지|괜찮지)$");
const Find::Pattern whenFreeMine("^(?:" + freeLead + ")+언제 ?(?:시간(?:이)? ?)?(?:돼|되지|되나|비어|비지|비나|한가해|한가하지|있지|나지)$");
const Find::Pattern freeSlotsKo("^(?:" + freeLead + ")*(?:빈|비는|남는) ?시간(?:대|들)?(?:은|이|을|를)? ?(?:" + tell +
                                "|뭐지|언제지|목록|제안해 ?줘|골라 ?줘)$");
const Find::Pattern findForMe("찾아 ?(?:줘|줄래|주라)$");
const Find::Pattern bareSlotsKo(
    "^(?:(?:(?:(?:나는|나의|내가|제가|저는|나|난|내|제|저) ?)|(?:[¤◷](?: ?안에|에는|에|엔|은|는|의|중에|중|까지|이후|이후에|부터)? ?)))+(?:빈|비는|남는) ?시간(?:대)?$");
const Find::Pattern possibleSlotsKo("^(?:" + freeLead + ")+(?:가능한|되는) ?시간(?:대)?(?:은|이|을|를)? ?(?:" + tell + "|언제지)$");

const Find::Pattern othersFree("\\b(?:your|our|we|you|u|ur|his|her|their|they|us)\\b");
// An optional purpose and partner. The lookahead refuses "with yourself" and "with me".
const string with =
    "(?: (?:for|to) (?:a |an )?(?:meet|talk|chat|lunch|dinner|coffee|call|meeting|catch up|drinks|sync|quick call|quick chat)(?: with [a-z]+(?: [a-z]+)?)?| with (?!yourself|me\\b)[a-z]+(?: [a-z]+)?)?";
const Find::Pattern suggestTimes("^(?:please )?(?:find|suggest|propose|offer)(?: me)? " +
                                 string("(?:an? (?:few |couple of |good |free )?|some |two |three |a few |2 |3 |a couple )") +
                                 "(?:free |open )?(?:times?|slots?)" + with + tail + "$");
const Find::Pattern withSomeone(" (?:with|for|to) ");
const Find::Pattern findMe("^(?:please )?find me");
const Find::Pattern findTimes("^find (?:times|slots|free time)" + with + tail + "$");
const Find::Pattern whenAmIFree("^(?:when|what times?|what time) am i (?:free|available|open)" + tail + "$");
const Find::Pattern myFreeTime(
    "^(?:(?:show|list|find|get|write|insert|share)(?: me)? )?my (?:free time|free slots?|free times|availability|open slots?|open times)" +
    tail + "$");
const Find::Pattern freeSlotsEn("^(?:free|open|available) (?:times?|slots?)(?: (?:on|for|in|this|over|during|about)?(?: the)? ?[¤◷]| left| please)*$");

// Returns false as soon as another person is mentioned, then tests the forms in order; the first
// form that matches decides the result.
bool freeTimeKo(const Plain& p) {
    const string& t = p.text;
    const bool mine = Find::has(selfTest, t);
    const bool dated = has(t, dateMarker) || has(t, timeMarker);
    const bool day = has(t, dateMarker);
    if (Find::has(others, Find::replace(selfStrip, t, ""))) return false;
    if (day && Find::has(whenTimeDated, t)) return true;
    if (mine && Find::has(whenFreeMine, t)) return true;
    if (Find::has(freeSlotsKo, t)) return mine || dated || Find::has(findForMe, t);
    // A bare "내 빈 시간" counts only as a statement, and only with a self word or a date marker.
    if (!p.question) {
        if (!mine && !day) return false;
        if (Find::has(bareSlotsKo, t)) return true;
    }
    return mine && Find::has(possibleSlotsKo, t);
}

bool freeTimeOther(const Plain& p) {
    const string& t = p.text;
    if (Find::has(othersFree, t)) return false;
    if (Find::has(suggestTimes, t)) {
        // A suggestion of times needs a date or time marker, a partner ("with", "for", "to"), or
        // an opening "find me".
        return has(t, dateMarker) || has(t, timeMarker) || Find::has(withSomeone, t) || Find::has(findMe, t);
    }
    if (Find::has(findTimes, t)) return has(t, dateMarker);
    if (Find::has(whenAmIFree, t) || Find::has(myFreeTime, t)) return true;
    return has(t, dateMarker) && Find::has(freeSlotsEn, t);
}

}  // namespace

// The Korean readers run only for Korean text. The English readers run on every text, and
// Terse::events is the last try.
std::optional<EventAsk> events(const Plain& plain) {
    if (plain.korean) {
        if (auto ask = eventsKo(plain.text, plain)) return ask;
    }
    if (auto ask = eventsEn(plain.text, plain)) return ask;
    return Terse::events(plain);
}

}  // namespace velmoran::Asking

namespace velmoran::Asking {

std::optional<std::string> whenFree(std::string_view input) {
    // Texts with a count of 3 or less, 61 or more, or any newline left after AskText::lines, are
    // refused.
    const std::string t = AskText::trimmed(AskText::lines(input));
    const std::size_t n = AskText::count(t);
    if (n <= 3 || n >= 61 || t.find('\n') != std::string::npos) return std::nullopt;
    // Any Hangul sends the text to the Korean patterns only, and it is returned trimmed but
    // otherwise unchanged.
    if (Find::has(hangul, t)) {
        if (Find::has(whenFreeKo, t) || Find::has(dayFreeKo, t)) return t;
        return std::nullopt;
    }
    // Lowercasing, then curly-to-straight apostrophes, then slang expansion must come before the
    // tests, because the English patterns are all lowercase and spell "you're" with a straight
    // apostrophe.
    std::string s = platform::lowercased(t);
    s = platform::replacedAll(s, "\u2019", "'");
    for (std::size_t i = 0; i < slangPatterns.size(); ++i) {
        // escapedTemplate makes the full form a literal replacement. Earlier entries are expanded
        // first, so later patterns see their output.
        s = Find::replace(slangPatterns[i], s, Find::escapedTemplate(slang[i].second));
    }
    if (Find::has(whenAreYouFree, s) || Find::has(whenCanWeMeet, s) || Find::has(whatTimeWorks, s) ||
        (Find::has(areYouFree, s) && Find::has(namesADay, s)) ||
        (Find::has(bareFree, s) && AskText::count(s) > 6) || Find::has(letMeKnow, s)) {
        return s;
    }
    return std::nullopt;
}

bool freeTime(const Plain& plain) { return plain.korean ? freeTimeKo(plain) : freeTimeOther(plain); }

}  // namespace velmoran::Asking

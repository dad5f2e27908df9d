// Short asks the device cannot answer, refused by rule so that no model is
// asked to make up live data, another app's secret or a calendar change.
#include <string>

#include "VelmoranKit/Engine/JobPlan.hpp"
#include "VelmoranKit/Text/AskText.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran {

namespace {

using std::string;

// An amount, and the foreign currencies asked into or out of won.
const string amount = R"re([0-9][0-9,.]{0,12}(?:만|천|백)? ?)re";
const string currency = "달러|불|엔|유로|위안|파운드|usd|jpy|eur|gbp|cny";

const Find::Pattern exchangeKo(
    "^.{0,10}?(?:" + amount + "(?:" + currency +
    R"re()|[$€¥£] ?[0-9][0-9,.]{0,12})(?:은|는|이|면|이면|짜리)? ?(?:원화로|한화로|원으로|한국 ?돈으로|얼마(?:야|지|임|더라)?|몇 ?원(?:이야|이지|임)?)(?: ?얼마(?:야|지)?)?$|^)re" +
    amount +
    R"re(원(?:은|는|이면|을)? ?(?:달러로|엔화로|엔으로|유로로|위안으로|몇 ?(?:달러|엔|유로)(?:야|지)?)(?: ?얼마(?:야|지)?)?$)re");
const Find::Pattern exchangeEn(
    R"re(^(?:convert |how much is )?[$€¥£₩]? ?[0-9][0-9,.]{0,12}k? ?(?:usd|dollars?|bucks|krw|won|jpy|yen|eur|euros?|gbp|pounds?)? (?:in|to|into) (?:usd|(?:us )?dollars?|krw|(?:korean )?won|jpy|yen|eur|euros?|gbp)$)re");

const Find::Pattern asksWhatOrHow("^(?:what|how)");

const Find::Pattern weatherKo(
    R"re(^(?:(?:오늘|내일|모레|주말|이번 ?주말|[월화수목금토일]요일)(?:에)? ?)?(?:날씨|기온|미세먼지)(?:는|가|은)? ?(?:어때|알려 ?줘|어떨까|어떤지 ?(?:알려 ?줘)?|어떻지|보여 ?줘)?$)re");
const Find::Pattern weatherEn(
    R"re(^(?:what(?:'s| is) the |how(?:'s| is) the )?weather(?: like)?(?: (?:today|tomorrow|this weekend|tonight))*$)re");
const Find::Pattern willItRain(R"re(^will it (?:rain|snow) (?:today|tomorrow|tonight|this weekend)$)re");

const Find::Pattern liveData(
    R"re(^(?:오늘 )?.{0,10}(?:주가|환율|코인 ?가격|비트코인 ?(?:가격|시세))(?: ?(?:얼마야|얼마|알려 ?줘|보여 ?줘))$|^(?:today'?s )?(?:exchange rate|bitcoin price)$|^(?:find|look ?up|search(?: for)?|tell me|get|what(?:'s| is| was))(?: me)? .{0,30}(?:stock price|exchange rate|bitcoin price)\b.{0,20}$|^\w{1,12} stock price$)re");

// An API key, password, tracking, booking, order or account number.
const string secret = "api ?키|api ?key|비밀 ?번호|비번|패스워드|송장 ?번호|운송장 ?번호|예약 ?번호|주문 ?번호|계좌 ?번호";
const Find::Pattern mySecret("^(?:내|나의) ?.{0,12}(?:" + secret +
                             ")(?: ?(?:좀|알려 ?줘|찾아 ?줘|뭐지|뭐였지|뭐더라|알려 ?줄래))?$");
// Changing, forgetting or redoing a secret is no ask to look it up.
const Find::Pattern secretChange("(?:바꿔|바꾸|잊|까먹|틀|변경|다시)");
const Find::Pattern findSecret("^.{0,14}(?:" + secret + ") ?(?:찾아 ?줘|뭐였지|뭐더라)$");
const Find::Pattern trackingNumber(R"re(^(?:송장|운송장) ?번호 ?알려 ?줘$)re");
const Find::Pattern inOtherAppKo(
    R"re((?:노션|지메일|슬랙|구글 ?드라이브|메일함|notion|gmail|slack)(?:에서|에 ?있는|의)? .{1,30}(?:찾아|검색해?|가져와) ?줘$|^(?:노션|지메일|슬랙|notion|gmail|slack) .{1,20} 찾아 ?줘$)re");
const Find::Pattern inOtherAppEn(
    R"re(^(?:find|look ?up|search for) .{0,30}\b(?:api key|password|tracking number|booking number|order number|confirmation number)\b.{0,20}$|^(?:find|what(?:'s| is)) (?:my|the) (?:\w{1,12} )?(?:api key|password)$|^(?:find|search|look up|get) .{1,40} (?:in|from|on) (?:notion|gmail|slack|google drive)$)re");

const Find::Pattern changeEvent(
    R"re(^(?:cancel|move|reschedule|delete) my (?:[\w:-]{1,14} ){0,3}(?:meeting|event|call|appointment|review)\b|^(?:내|제) (?:\S{1,10} ){0,3}(?:일정|약속|미팅|회의)(?:을|를)? ?(?:취소|삭제|변경|옮겨|미뤄)(?: ?해)? ?줘$)re");
const Find::Pattern setAlarm(
    R"re(^set (?:an? |the |my )(?:alarm|timer) (?:for|to|at) .{1,30}$|^.{0,30}(?:알람|타이머)(?:을|를)? ?(?:.{1,12} )?(?:추가|설정|맞춰|만들어|등록)(?: ?해)? ?줘$)re");

const Find::Pattern timedKo(R"re([0-9] ?시|[0-9] ?분|오전|오후|내일|모레|요일|아침|저녁|다음 ?주|[0-9]일)re");
const Find::Pattern bookKo(
    R"re(^(?!.*(?:다고|라고|냐고|자고|한테|에게|께 )).{0,40}(?:일정|약속|미팅|회의|리뷰|식사|회식)(?:을|를|은|는|도)? ?(?:하나 ?|좀 ?)?(?:\S{1,12}(?:로|에) )?(?:잡아|추가해?|등록해?|예약해?|만들어|넣어) ?(?:줘|놔|둬)$)re");
const Find::Pattern calendarAddKo(
    R"re(캘린더에 ?(?:추가|등록)(?: ?해)? ?(?:줘|놔|둬)$|캘린더에 (?:넣어|적어) ?(?:줘|놔|둬)$|(?:내 ?)?캘린더에 .{1,30}(?:추가해?|넣어|등록해?|적어) ?(?:줘|놔|둬)$)re");
const Find::Pattern calendarEn(
    R"re(^(?:schedule|book|set up|create) (?:a |an |my )(?:[\w:-]{1,14} ){0,3}(?:meeting|event|call|appointment|review|lunch|dinner)\b.*(?:tomorrow|today|tonight|next week|(?:mon|tues|wednes|thurs|fri|satur|sun)day|[0-9])|^(?:cancel|move|reschedule) my (?:[\w:-]{1,14} ){0,3}(?:meeting|event|call|appointment|review)\b|^(?:add|put) .{3,40} (?:to|on|in) my calendar$)re");
// A comma, "I'm", "with you", "sorry" or "this to my" make it a message.
const Find::Pattern messageMarks(R"re(,|\bi'?m\b|\bwith you\b|\bsorry\b|\b(?:that|it|me|them|this) (?:to|on|in) my\b)re");
const Find::Pattern reminderAsk(
    R"re(^.{0,40}(?:리마인드|알림|알람|미리 ?알림)(?:을|를)? ?(?:.{1,12} )?(?:추가|설정|맞춰|만들어|등록)(?: ?해)? ?줘$|^.{0,30}리마인드 ?해 ?줘$|^(?:할 ?일|투두|미리 ?알림)(?:에|로)? (?:추가|등록)(?: ?해 ?줘)?(?: .{1,30})?$|^.{1,30}(?:할 ?일|투두|미리 ?알림)에 (?:추가|넣어|등록해?|적어) ?(?:해 ?)?줘$)re");
const Find::Pattern tellMeThen(R"re((?:하라고|내라고|가라고|사라고|먹으라고|라고) 알려 ?줘$)re");
const Find::Pattern reminderEn(
    R"re(^remind me (?:to|about|at|on|in|tomorrow|tonight) .{2,60}$|^set (?:an? |the |my )(?:alarm|timer|reminder) (?:for|to|at) .{1,30}$|^(?:add|create|make) (?:a|an) (?:reminder|alarm|timer) (?:for|to|at) .{1,30}$|^add .{1,40} to my (?:to-?do|to-?do list|reminders|list)$)re");

// A pattern that cannot be compiled matches nothing.
bool holds(const Find::Pattern& pattern, std::string_view text) { return Find::has(pattern, text); }

}  // namespace

std::optional<EngineError> JobPlan::outOfReach(std::string_view text, bool makes) {
    const string t = AskText::trimmedOf(AskText::lines(text), U" \n?!.~");
    if (AskText::count(t) > 80) return std::nullopt;

    if (holds(exchangeKo, t) || holds(exchangeEn, t)) {
        return EngineError::refused("Exchange rates need the internet, so Velmoran can't work this out on the iPhone.");
    }
    const bool spoken = JobPlan::spokenToSomeone(t);
    if (spoken && !holds(asksWhatOrHow, t)) return std::nullopt;

    if ((AskText::count(t) > 2 && holds(weatherKo, t)) || (holds(weatherEn, t) && t != "weather") ||
        holds(willItRain, t)) {
        return EngineError::refused("Weather needs the internet, so Velmoran can't look it up on the iPhone.");
    }
    if (holds(liveData, t)) {
        return EngineError::refused("That's on the internet, and Velmoran can't look things up outside the iPhone.");
    }
    if (spoken) return std::nullopt;

    if ((holds(mySecret, t) && !holds(secretChange, t)) || holds(findSecret, t) || holds(trackingNumber, t) ||
        holds(inOtherAppKo, t) || holds(inOtherAppEn, t)) {
        return EngineError::refused("Velmoran can't look inside other apps, so it can't find this.");
    }

    if (makes) {
        if (holds(changeEvent, t)) {
            return EngineError::refused("Velmoran can add to your calendar, but not change or cancel what's on it.");
        }
        if (holds(setAlarm, t)) {
            return EngineError::refused("Velmoran can't set alarms or timers. A reminder with a time rings as well.");
        }
        return std::nullopt;
    }

    const bool timed = holds(timedKo, t);
    if ((timed && (holds(bookKo, t) || holds(calendarAddKo, t))) ||
        (holds(calendarEn, t) && !holds(messageMarks, t))) {
        return EngineError::refused("Velmoran only reads your calendar. It can't add or change events.");
    }
    if (holds(reminderAsk, t) || (timed && holds(tellMeThen, t)) || holds(reminderEn, t)) {
        return EngineError::refused("Velmoran can't make reminders or alarms.");
    }
    return std::nullopt;
}

}  // namespace velmoran

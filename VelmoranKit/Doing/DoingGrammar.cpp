#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Doing/DoingGrammar.hpp"

#include "VelmoranKit/Doing/EventReader.hpp"
#include "VelmoranKit/Doing/ReaderText.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/When.hpp"

namespace velmoran::DoingGrammar {
namespace {

using std::string;

// --- shared pieces ------------------------------------------------------
const Find::Pattern spaces{R"(\s+)"};

const Find::Pattern timeWords{
    R"((?:[0-9]|한|두|세|네) ?(?:분|시간) ?(?:뒤|후|있다가)|\bin (?:an?|one|two|three|half an|[0-9]{1,3}) (?:hours?|hrs?|min(?:ute)?s?)\b|[0-9] ?시|[0-9]:[0-9]|오전|오후|오늘|내일|낼|모레|글피|요일|욜|아침|저녁|점심|주말|(?:다음|담|이번|다다음) ?주|[0-9]일|[0-9]월|\b(?:today|tonight|tomorrow|tmrw|tmr|next week|noon|(?:mon|tues|wednes|thurs|fri|satur|sun)day|mon|tue|wed|thu|fri|sat|sun|[0-9]{1,2}(?::[0-9]{2})? ?(?:am|pm|a\.m|p\.m)|at [0-9]|jan|feb|mar|apr|may|jun|jul|aug|sep|oct|nov|dec)\b|明日|来週|今日|曜|[0-9]時|明天|下周|今天|[0-9]点)"};

// Event request ending, calendar word, reminder ending and reminder verb.
constexpr std::string_view J = "(?:줘|놔|둬|줄래|주라|줘라|줘봐|두자)";
constexpr std::string_view C = "(?:(?:내|제|나의) ?)?(?:구글 ?|아이폰 ?|애플 ?)?(?:캘린더|달력|스케줄러?|일정표|일정)";
constexpr std::string_view RJ = "(?:줘|놔|둬|줄래|주라|줘라)";
const string RT = string("(?:(?:좀 ?)?(?:알려|리마인드 ?해|알림 ?(?:해|보내|줘)|상기 ?시켜|말해)) ?") + string(RJ);

string join(std::initializer_list<std::string_view> parts) {
    string out;
    for (auto p : parts) out += p;
    return out;
}

// To-dos with a deadline: Korean tasks due by a day, English errands.
const Find::Pattern deadline{
    R"((?:까지|전에) .{2,40}(?:기|하기|제출|송금|납부|결제|신청|예약|확인|정리|작성)$|^.{2,40}(?:기|제출|송금|납부|결제|신청) .{0,12}까지$)"};
const Find::Pattern errand{
    R"(^(?:send|pay|submit|call|email|buy|renew|book|finish|return|pick up|file|sign|check|reply to|order|cancel|mail) .{2,60}\bby\b)"};

const Find::Pattern questionEnd{R"([?？]$)"};
const Find::Pattern relay{
    R"((?:다고|라고|냐고|자고|달라고|라구) ?(?:해|말해|전해|물어봐|얘기해|부탁해)|(?:한테|에게|께|님께)(?: |$)|\b(?:tell|ask|let) (?!me\b)\w+\b)"};
const Find::Pattern forSomeone{R"((?:한테|에게|께|님께)(?: |$))"};
const Find::Pattern alarmOrTimer{R"(알람|타이머|\b(?:alarm|timer)\b)"};

// --- event forms ----------------------------------------------------------
const Find::Pattern koObjectFirst{join(
    {"^(.*?)(?:을|를|은|는|도|만)? ?", C,
     "(?:에다가?|에|으로|로)? ?(?:좀 ?)?(?:(?:추가|등록|저장|입력|기록|생성)(?: ?(?:좀 ?)?해)? ?", J,
     "|(?:넣어|적어|써|올려|박아|만들어|잡아) ?", J, "|추가|등록|저장)$"})};
const Find::Pattern addressed{
    R"((?:^| )(?:우리|저희|네|니|너|너네|팀|회사|형|누나|언니|오빠|님)$|^(?:혹시|그럼 네가|너가|니가|네가))"};
const Find::Pattern koCalendarFirst{join(
    {"^((?:[^ ]{1,8} ){0,2}?)", C, "(?:에다가?|에) (.{2,60}?)(?:을|를|은|는|도)? ?(?:(?:추가|등록|저장|입력|기록)(?: ?(?:좀 ?)?해)? ?",
     J, "|(?:넣어|적어|써|올려) ?", J, "|추가|등록|저장)$"})};
const Find::Pattern othersCalendar{R"((?:^| )(?:우리|저희|네|니|너|너네|팀|회사) $)"};
const Find::Pattern koCommandThenEvent{
    join({"^((?:[^ ]{1,10} ){0,2}?)(?:일정|약속) ?(?:추가|등록)(?: ?(?:해 ?)?", J, ")? (.{2,60})$"})};
const Find::Pattern sentenceEnding{R"((?:해|돼|줘|요|다|어|음)$)"};
const Find::Pattern koLabel{R"(^(?:새 ?)?(?:일정|약속|캘린더)(?:에)? ?(?:(?:추가|등록|저장)(?: ?해 ?줘)?)? ?[:：] ?(.{2,})$)"};
const Find::Pattern koCommandFirst{join({"^(?:일정|캘린더에) ?(?:추가|등록)(?: ?해 ?", J, ") (.{2,})$"})};
const Find::Pattern koMeeting{
    R"(^(.{1,60}?(?:약속|미팅|회의|리뷰|식사|회식|모임|면담|인터뷰|워크숍|워크샵|세미나|스터디|싱크|스탠드업|킥오프|점심|저녁))(?:을|를|은|는|도)? ?(?:하나 ?|좀 ?)?(?:잡아|등록해?|추가해?|만들어|넣어) ?(?:줘|놔|둬)$)"};
const Find::Pattern enAddToCalendar{
    R"(^(?:please )?(?:add|put|save|log|stick|pop) (.+?) (?:to|on|in|into|onto) (?:my |the )?(?:google |apple |iphone )?(?:calendar|schedule|agenda|cal|diary)$)"};
const Find::Pattern pronoun{R"(^(?:it|that|them|those|me|us)$)"};
const Find::Pattern myWord{R"(\bmy\b)"};
const Find::Pattern enSchedule{
    R"(^(?:please )?(?:schedule|set up|create|make|add) (?:an? |my )((?:(?!(?:for|the|with|about|of|to|on|in|at|and|doc|list|note|page|link|plan|slide|deck) )[\w':-]{1,14} ){0,3}(?:meeting|event|call|appointment|review|lunch|dinner|sync|interview|standup|coffee)\b.*)$)"};
const Find::Pattern chatMarkers{
    R"(,|\bi'?m\b|\bwith you\b|\bsorry\b|\byour?\b|\bwe\b|\b(?:us|me)\b|\bfor you\b|\bso\b|\b(?:doc|document|agenda|notes?|link|room|invite)\b|\band\b.*\b(?:let|send|tell)\b)"};
const Find::Pattern eventLead{R"(^(?:new )?event (?:for|called|named|at|on|:)? ?)"};
const Find::Pattern enLabel{R"(^(?:new event|event|calendar|add to (?:my )?calendar|new calendar event)\s?[:：-]\s?(.{3,})$)"};
const Find::Pattern jaEvent{
    R"(^(.{2,40}?)(?:を|は)?(?:カレンダー|予定(?:表)?|スケジュール)に(?:追加|登録|入れて|入れといて|書いて)(?:して|しといて|おいて)?$)"};
const Find::Pattern jaLabel{R"(^(?:予定|カレンダー)(?:追加|登録)? ?[:：] ?(.{2,})$)"};
const Find::Pattern zhEvent{
    R"(^(?:帮我)?(?:把)?(.{2,40}?)(?:加到|添加到|加入|放进|放到|记到)(?:我的)?(?:日历|日程)(?:里|上|中)?$)"};
const Find::Pattern zhLabel{R"(^(?:新建|添加)(?:日程|日历)? ?[:：] ?(.{2,})$)"};

// --- reminder forms -------------------------------------------------------
const Find::Pattern koTellMeTo{join(
    {"^(.{2,80}?(?:하|내|가|사|오|보내|챙기|가져가|가져오|들르|부르|끄|켜|빼|넣으|내리|올리|쓰|주|받으|찾으|자|일어나|마시|먹으|씻으|닦으|치우|버리|돌리|맡기|갚으|보|읽으|만들|고치|바꾸|정하|고르|싸|입으|뽑으|물어보|데려오|데리러 ?가|타|갈|신청하|끊으|쉬)라고) ?",
     RT, "$"})};
const Find::Pattern koNounGi{join({"^(.{2,80}?기)(?:를|는|도)? ?(?:", RT, "|(?:미리 ?)?알림(?: ?(?:설정|등록|추가))?(?: ?해)? ?", RJ,
                                   "?|리마인드)$"})};
const Find::Pattern remindWord{R"(리마인드|알림)"};
const Find::Pattern mereGiNoun{
    R"((?:얘기|이야기|여기|거기|저기|경기|공기|전기|후기|일기|감기|고기|인기|분위기|크기|무기|동기|날씨|계기|위기|시기|연기|용기|기기|폰기|보기)$)"};
const Find::Pattern koToList{join(
    {"^(.{2,80}?)(?:을|를|은|는|도)? ?(?:내 ?)?(?:리마인더|미리 ?알림|할 ?일|투두(?: ?리스트)?|to-?do)(?: ?목록)?(?:에다?|로)? ?(?:(?:추가|등록|저장|설정)(?: ?해)? ?(?:",
     RJ, ")?|(?:넣어|적어|써|만들어|올려) ?", RJ, ")$"})};
const Find::Pattern othersList{R"((?:^| )(?:우리|너|네|니|팀)$)"};
const Find::Pattern koReminderLabel{
    R"(^(?:새 ?)?(?:할 ?일|리마인더|미리 ?알림|투두)(?: ?(?:추가|등록)(?: ?해 ?줘)?)? ?[:：] ?(.{2,})$)"};
const Find::Pattern koListFirst{join(
    {"^(?:내 ?)?(?:할 ?일|미리 ?알림|투두(?: ?리스트)?|리마인더)(?: ?목록)?(?:에다?|로) (.{2,60}?)(?:을|를|은|는|도)? ?(?:(?:추가|등록|저장|설정)(?: ?해 ?",
     RJ, "|(?: ?", RJ, ")?)|(?:넣어|적어|써|올려) ?", RJ, ")$"})};
const Find::Pattern koReminderCommandFirst{
    join({"^(?:할 ?일|미리 ?알림|투두)(?:에|로)? (?:추가|등록)(?: ?해 ?", RJ, ")? (.{2,})$"})};
const Find::Pattern koDontForget{join({"^(.{2,80}?)(?:는 ?거|는 ?것|은 ?거)? ?(?:잊지|까먹지) ?(?:말라고|않게|않도록) ?(?:", RT,
                                       "|해 ?", RJ, "|적어 ?", RJ, ")$"})};
const Find::Pattern koMustDo{join({"^(.{2,80}?야 ?(?:하는|되는|한다는|된다는|돼는)) ?(?:거|것) ?", RT, "$"})};
const Find::Pattern koSetReminder{join({"^(.{2,80}?)(?:을|를|은|는|도)? ?(?:리마인드|미리 ?알림|알림)(?:을|를)? ?(?:(?:설정|등록)?(?: ?해)|맞춰|걸어|울려|설정) ?",
                                        RJ, "$"})};
const Find::Pattern enRemindMe{R"(^(?:please |pls |hey )?remind me (.{3,})$)"};
const Find::Pattern remindMeRefused{
    R"(^(?:when|if|once|after|before|as soon as|of|what|where|who|whose|why|how|which|again|later$|that you|like)\b|^on (?:our|your|the (?:call|way|phone|day))\b|^at (?:the|work|home|school|your|our)\b|^to (?:never|not|always|stop)\b|\b(?:you|your|u|ur)\b|\b(?:please|thanks|thank you|thx|ok)$)"};
const Find::Pattern remindMeLead{R"(^(?:to|about|that|of) )"};
const Find::Pattern enSetReminder{
    R"(^(?:please )?(?:set|create|make|add) (?:an? |the )?(?:new )?reminder(?:s)? (?:to|for|about|that|on|at)? ?(.{3,})$)"};
const Find::Pattern forOthers{R"(\bfor (?:us|you|me)\b|\byour\b)"};
const Find::Pattern enAddToList{
    R"(^(?:please )?(?:add|put) (.{2,60}?) (?:to|on) my (?:to-?do(?:s| list)?|reminders?|task list|tasks|list)$)"};
const Find::Pattern enTaskLabel{R"(^(?:new )?(?:to-?do|task)\s?[:：-]\s?(.{3,})$)"};
const Find::Pattern jaReminder{
    R"(^(.{2,40}?)(?:を|って|と|のを)?(?:リマインド|リマインダーに(?:追加|登録|入れて))(?:して|しといて|お願い)?$)"};
const Find::Pattern zhReminder{R"(^(?:请)?提醒我(.{2,40})$)"};
const Find::Pattern zhReminderRefused{R"(^(?:的|一下$))"};

// --- noun -------------------------------------------------------------------
const Find::Pattern nounCommand{R"((?:으)?라고$)"};
const Find::Pattern nounMustHa{R"(해야 ?(?:하는|되는|한다는|된다는|돼는)$)"};
const Find::Pattern nounMust{R"(([가-힣])야 ?(?:하는|되는|한다는|된다는|돼는)$)"};
const Find::Pattern nounVowel{R"((?<=[가-힣])(?:어|아)기$)"};

// --- note -------------------------------------------------------------------
const Find::Pattern notChatty{R"([?？!！~ㅋㅎㅠㅜ…]|[.]$|\p{Extended_Pictographic}(?<![0-9#*]))"};
const Find::Pattern chatWords{
    R"((?:^| )(?:나|난|나는|내가|우리|저|저는|제가|너|넌|네가|그|걔|혹시|아마|그럼|근데|그리고|아니|응|네|야|형|누나|언니|오빠)(?:는|은|도|가|랑)? |\b(?:i|i'm|we|you|he|she|they|let's|lets|can|could|would|will|is|are|was|were|my|our|your|so|but|because|if|ok|okay|yes|no|hey|hi|sorry|maybe|about)\b)"};

string group(const Find::Groups& g, std::size_t i) { return i < g.size() && g[i] ? *g[i] : string(); }

std::optional<Find::Groups> match(const Find::Pattern& p, std::string_view text) { return Find::first(p, text); }

string cleanUp(std::string_view text) {
    auto out = Find::replace(spaces, text, " ");
    out = ReaderText::trimmed(out, U" .!~");
    return platform::replacedAll(out, "’", "'");
}

// Too short, too long or a question.
bool refusedShape(const string& text) {
    auto n = ReaderText::count(text);
    return n < 2 || n > 160 || Find::has(questionEnd, text);
}

std::optional<string> eventForms(const string& text) {
    if (auto g = match(koObjectFirst, text)) {
        auto words = ReaderText::trimmed(group(*g, 1), U" ,");
        if (Find::has(addressed, words)) return std::nullopt;
        return words;
    }
    if (auto g = match(koCalendarFirst, text)) {
        auto lead = group(*g, 1);
        auto candidate = lead + group(*g, 2);
        if (hasTimeWords(candidate) && !Find::has(othersCalendar, lead)) return ReaderText::trimmedSpace(candidate);
    }
    if (auto g = match(koCommandThenEvent, text)) {
        auto lead = group(*g, 1);
        auto words = group(*g, 2);
        // Lead words naming someone else's calendar refuse here as in the
        // calendar-first form: "팀 일정 추가" is not the user's own.
        if (hasTimeWords(words) && !Find::has(sentenceEnding, words) && !Find::has(othersCalendar, lead))
            // Without lead words the joining space would dangle.
            return ReaderText::trimmedSpace(words + " " + ReaderText::trimmedSpace(lead));
    }
    if (auto g = match(koLabel, text)) return group(*g, 1);
    if (auto g = match(koCommandFirst, text)) return group(*g, 1);
    if (auto g = match(koMeeting, text))
        if (hasTimeWords(group(*g, 1))) return group(*g, 1);
    if (auto g = match(enAddToCalendar, text)) {
        auto words = group(*g, 1);
        if (Find::has(pronoun, words)) {
            if (Find::has(myWord, text)) return words;
            return std::nullopt;
        }
        return words;
    }
    if (auto g = match(enSchedule, text)) {
        auto words = group(*g, 1);
        if (hasTimeWords(words) && !Find::has(chatMarkers, words)) return Find::replace(eventLead, words, "");
    }
    for (const auto* p : {&enLabel, &jaEvent, &jaLabel, &zhEvent, &zhLabel})
        if (auto g = match(*p, text)) return group(*g, 1);
    return std::nullopt;
}

std::optional<string> reminderForms(const string& text) {
    if (auto g = match(koTellMeTo, text))
        if (hasTimeWords(text)) return noun(group(*g, 1));
    if (auto g = match(koNounGi, text)) {
        auto words = group(*g, 1);
        if ((hasTimeWords(text) || Find::has(remindWord, text)) && !Find::has(mereGiNoun, words)) return words;
    }
    if (auto g = match(koToList, text)) {
        auto words = group(*g, 1);
        if (Find::has(othersList, words)) return std::nullopt;
        return words;
    }
    if (auto g = match(koReminderLabel, text)) return group(*g, 1);
    if (auto g = match(koListFirst, text)) return group(*g, 1);
    if (auto g = match(koReminderCommandFirst, text)) return group(*g, 1);
    if (auto g = match(koDontForget, text)) return noun(group(*g, 1));
    if (auto g = match(koMustDo, text))
        if (hasTimeWords(text)) return noun(group(*g, 1));
    if (auto g = match(koSetReminder, text)) return group(*g, 1);
    if (auto g = match(enRemindMe, text)) {
        auto words = group(*g, 1);
        if (!Find::has(remindMeRefused, words)) return Find::replace(remindMeLead, words, "");
    }
    if (auto g = match(enSetReminder, text)) {
        if (Find::has(forOthers, text)) return std::nullopt;
        return group(*g, 1);
    }
    for (const auto* p : {&enAddToList, &enTaskLabel, &jaReminder})
        if (auto g = match(*p, text)) return group(*g, 1);
    if (auto g = match(zhReminder, text)) {
        auto words = group(*g, 1);
        if (Find::has(zhReminderRefused, words)) return std::nullopt;
        return words;
    }
    return std::nullopt;
}

}  // namespace

bool hasTimeWords(std::string_view text) { return Find::has(timeWords, text); }

bool isTodo(std::string_view text) {
    const string cleaned = cleanUp(ReaderText::trimmedSpace(text));
    return Find::has(deadline, cleaned) || Find::has(errand, cleaned);
}

std::optional<string> event(std::string_view raw) {
    auto text = cleanUp(raw);
    if (refusedShape(text) || Find::has(relay, text)) return std::nullopt;
    return eventForms(text);
}

std::optional<string> reminder(std::string_view raw) {
    auto text = cleanUp(raw);
    if (refusedShape(text) || Find::has(forSomeone, text) || Find::has(alarmOrTimer, text)) return std::nullopt;
    return reminderForms(text);
}

string noun(std::string_view phrase) {
    auto out = ReaderText::trimmedSpace(phrase);
    out = Find::replace(nounCommand, out, "기");
    out = Find::replace(nounMustHa, out, "하기");
    out = Find::replace(nounMust, out, "$1기");
    out = Find::replace(nounVowel, out, "기");
    return out;
}

bool isNote(std::string_view raw, platform::Date now, const platform::Calendar& calendar, std::string_view language) {
    auto text = ReaderText::trimmedSpace(raw);
    auto n = ReaderText::count(text);
    if (n < 8 || n > 60 || text.find('\n') != string::npos) return false;
    if (Find::has(notChatty, text) || Find::has(chatWords, text)) return false;
    auto when = When::parse(text, now, calendar);
    if (when.unsure || when.days.size() != 1 || (!when.clock && !when.between)) return false;
    auto read = EventReader::read(text, now, calendar, language);
    if (!read.start || read.unsure || (read.people.empty() && !read.place) || read.repeats) return false;
    auto rest = EventReader::bare(text, now, calendar);
    rest = EventReader::people(rest, language).rest;
    rest = EventReader::place(rest, language).rest;
    rest = platform::replacedAll(rest, "¦", " ");
    return EventReader::isActivity(rest);
}

}  // namespace velmoran::DoingGrammar

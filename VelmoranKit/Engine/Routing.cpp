/*
 * Decides which jobs an open draft could become, and plans each one. candidates first rejects
 * chat-like or overlong drafts through isOpen. It then tries, in order, a calendar event, a
 * reminder, a place question or bare place name, and the apps the text names. A Candidate is added
 * only when plan actually builds a job, and candidates come out in the order they were tried. plan
 * turns one id into a JobPlan: event and reminder use the text helpers and a performer of the
 * matching action kind, place and named build place asks, write composes, and any other id goes to
 * an app's finder or action performer.
 */
#include "VelmoranKit/Engine/Routing.hpp"

#include <set>
#include <string>
#include <vector>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Apps/AppCatalog.hpp"
#include "VelmoranKit/Doing/DoingGrammar.hpp"
#include "VelmoranKit/Doing/EventReader.hpp"
#include "VelmoranKit/Doing/ReminderAction.hpp"
#include "VelmoranKit/Engine/Reads.hpp"
#include "VelmoranKit/Text/AskText.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Lang.hpp"
#include "VelmoranKit/Text/When.hpp"

namespace velmoran::Routing {

namespace {

// Action kind ids looked up among the known performers for the calendar and reminder paths. App
// routing skips these two kinds.
constexpr std::string_view eventKind = "calendar.event";
constexpr std::string_view reminderKind = "reminders.reminder";

// --- open notes -------------------------------------------------------------
// A question, laughter or crying, an emoji, a trailing tilde: chat, not a note.
const Find::Pattern chatty("[?？]\\s*$|[ㅋㅎㅠㅜ]{2,}|\\p{Emoji_Presentation}|~\\s*$");
// A Korean word of address, or a "we" or "you" pronoun, before a space.
const Find::Pattern addressed(
    "(?:^| )(?:우리|저희|너|넌|네가|니가|너네|당신|자기|형|누나|언니|오빠|선배|팀장님|부장님|대리님|쌤|선생님)"
    "(?:는|은|가|도)? ");
// A chat opener, or a word of conversation with others.
const Find::Pattern conversation(
    "^(?:ok|okay|yes|yeah|yep|no|nope|sure|thanks|thank you|sorry|hey|hi|hello|lol|haha|great|good|nice|cool|"
    "congrats|happy)\\b|\\b(?:your|we|we're|us|our|he|she|they|him|them|said|says|i'll|i'm|i've|i'd)\\b");

// --- calendar and reminder orders ------------------------------------------

const std::string ending = "(?:줘|둬|놔|놔줘|둬줘|놓기|두기|놓자)";
// Korean calendar orders. Most branches are anchored at the end of the draft, so a calendar word
// in mid-sentence does not count; one branch is anchored at the start.
const std::string eventKo =
    "(?:캘린더|달력|스케줄|일정)(?:에다가?|에|으로|로)?(?: ?(?:좀 )?"
    "(?:ㄱㄱ|ㅇㅇ|고고|부탁|추가|등록|저장|기록|표시|메모|넣기|적기|만들기|박제|행|ㄱ)"
    ")?$|(?:캘린더|달력|스케줄|일정|구글 ?캘린더)(?:에다가?|에|으로|로)? ?(?:좀 )?(?:적어|넣어|잡아|박아|막아|기록해|"
    "메모해|저장해|표시해|등록해|추가해|만들어) ?" +
    ending + "$|(?:적어|잡아|막아|기록해|메모해|박아|블락해|블록해|박제해) ?" + ending +
    "(?: (?:캘린더|달력|일정|스케줄))?$|(?:박제|블락|블록)$|^(?:캘린더|일정|스케줄) ?(?:ㄱㄱ|추가 ?부탁|하나 만들어 ?줘)";
// English calendar orders. Many verbs count only when a weekday, month, day word or digit follows,
// so "block the door" and "hold on" do not match. Several words straight after "schedule", such as
// for, is and it, are ruled out.
const std::string eventEn =
    "\\b(?:on|in|into|to) (?:the |my )?(?:cal|calendar)(?: pls| please)?$|(?:->|→|,) ?(?:cal|calendar)(?: pls| "
    "please)?$|^(?:calendar(?: this)?\\b:?|add to cal\\w*\\b:?|put in (?:my |the )?cal\\w*|new cal(?:endar)? "
    "(?:entry|event)|make a cal\\w* (?:thing|entry|event)|pencil in|pencil .{2,30} (?:on |in )?(?=mon|tue|wed|thu|"
    "fri|sat|sun|tom|next|dec|jan)|jot (?:down|.{2,30} down)|block (?:off |out )?(?=mon|tue|wed|thu|fri|sat|sun|tom|"
    "today|next|[0-9])|book out|hold (?=mon|tue|wed|thu|fri|sat|sun|tom|next|[0-9])(?!\\w+ open)|mark (?=mon|tue|wed|"
    "thu|fri|sat|sun|tom|next|dec|jan|feb|[0-9]).{2,24} as\\b|stick .{2,30} on (?=mon|tue|wed|thu|fri|sat|sun|tom|"
    "next)|schedule (?!for|is|looks|it|this|that|the|changed|something|me|you|us|him|her|them|drop|a (?:post|tweet))"
    "[a-z]+ (?!is |are ).{0,20}(?:to(?:day|night|morrow)|mon|tue|wed|thu|fri|sat|sun)|enter .{3,40} (?:in|into) "
    "(?:my |the )?cal)";
// Either the Korean or the English form counts as a calendar order.
const Find::Pattern calendarOrder(eventKo + "|" + eventEn);
// Booking a taxi, seat, room, table or ticket is no calendar order.
const Find::Pattern booking(
    "(?:택시|자리|좌석|방|숙소|호텔|식당|테이블|표|티켓|차|주차|룸|회의실)(?:를|을|도|로)? ?(?:하나 |좀 )?(?:잡아|막아|예약)");
// A calendar word near the end, or cal or calendar anywhere. Orders that name the calendar are
// tried as events before reminders.
const Find::Pattern calendarNamed("(?:캘린더|달력|일정|스케줄)(?:에|으로|로)?\\S{0,6}$|\\bcal(?:endar)?\\b");

// Korean reminder orders, mostly anchored at the end of the draft.
const std::string taskKo =
    "(?:리마인드|리마인더|미리 ?알림|알림)(?: ?(?:좀|부탁|ㄱㄱ|해 ?" + ending + "|걸어 ?" + ending + "|맞춰 ?" + ending +
    "|설정))?$|(?:잊지|까먹지) ?(?:않게|않도록|말라고|말기|안게)(?: ?(?:해 ?" + ending +
    "|알림|알려 ?줘))?$|(?:잊으면|까먹으면) ?안 ?(?:됨|돼|되는데)(?: ?알려 ?줘)?$|(?:기억 ?시켜|기억나게 ?해) ?줘$|"
    "(?:할 ?일|투두|to-?do)(?:에|로)?$|^(?:할 ?일|투두)(?: 하나)? ?추가 |알려 ?줘$|(?:^|[0-9]시(?:에)? )약$";
// English reminder orders. "remind me" style openers are ruled out when followed by when, what,
// the, later and similar words, and otherwise need a following to, at, on or day word.
const std::string taskEn =
    "^(?:please |pls )?(?:don'?t let me forget|note to self|todo\\b:?(?! (?:is|are|was|lists?|apps?|el)\\b|'s)|"
    "to-do\\b:?(?! (?:is|are|lists?|after|before)\\b|'s|s)|jot todo|(?:(?:nudge|ping|alert|remind) me|(?:tell|get) "
    "me (?=.*\\bto [a-z])) ?(?!to (?:never|not|always|stop)|at (?:the|work|home|school|your|lunch|dinner)|when|what|"
    "if|where|how|why|who|the|a\\b|an\\b|that|about (?:you|us)|later|again|out|at lunch|on our|like)(?:to|at|in|on|"
    "by|tomorrow|today|tonight|mon\\w*|tue\\w*|wed\\w*|thu\\w*|fri\\w*|sat\\w*|sun\\w*)\\b(?= .*\\b(?:to|about) "
    "|.{3,}))|,? ?(?:remind(?: me)?|reminder|on my (?:list|to-?do(?: list)?))$|^reminder (?:for|to) "
    "(?!all|every|the team|us)";
const Find::Pattern reminderOrder(taskKo + "|" + taskEn);
// "Let me know when …" asks for news, not a reminder.
const Find::Pattern letMeKnow(
    "(?:결과|가격|금액|주소|위치|장소|일정|스케줄|시간|번호|연락처|계좌|여부|상황|방법|이유|메뉴|이름|정보|내용|비번|"
    "날짜|링크|의견|답|소식|후기|근황|좌석|[가-힣]지|까|언제|어디서?|누구|뭐|무슨|어떤|어떻게|얼마|몇 ?[가-힣]{0,2})"
    "(?:를|을|은|는|도|만|나|이나|부터)? ?(?:좀 ?|꼭 ?|바로 ?|다시 ?|빨리 ?)?알려|(?:면|거나|대로|까지|한테|에게|께) "
    "?(?:\\S{1,6} )?(?:꼭 |바로 )?알려|(?:나오|되|바뀌|오|가|끝나|정해지|도착하|생기)면");
// Rules out messages to someone (한테, 에게, 께), talk about a to-do list rather than adding to one,
// "don't forget" said to others, things already forgotten, and any "when".
const Find::Pattern notReminder(
    "(?:한테|에게|께)(?: |$)|(?:할 ?일|투두)(?:이|은|는|도|이나)? ?(?:이|은|는|있|없|뭐|다 |다$|목록|리스트|정리|"
    "하나(?! ?추가)|진짜|끝|태산|많|좀|남|공유|보여|알려|시켜|아니|추가됐|했|앱)|(?:잊|까먹)지 ?(?:마|말자|않을)|"
    "(?:잊|까먹)(?:었|어버|을|음)|\\bwhen\\b");
// A to-do word lets a reminder through even without time words.
const Find::Pattern toDo("할 ?일|투두|\\b(?:todo|to-do|my list)\\b");

// --- places -----------------------------------------------------------------
const Find::Pattern placeQuestion(
    "(?:주소|위치|지도|(?:오시는|가는) ?길)(?:를|을)?(?: ?링크)?(?: ?(?:ㄱㄱ|입력|넣기|찾아|붙여|넣어|좀 넣어|좀 "
    "찾아)(?: ?(?:줘|줄래))?)?$|(?:찾아 ?줘|찾아)$|어디(?:더라|지|에 ?있(?:지|더라)|있(?:지|더라)|인지 ?찾아 ?줘)"
    "(?: ?(?:주소|위치|지도))?$|어딘지 ?찾아 ?줘$|^(?:where(?:'s| is)|directions to|map (?:to|of)|find(?: me)?|"
    "drop the address|insert|get me the address)\\b|\\b(?:address|map|location|where(?: is it)?|on maps)(?: pls| "
    "please| here)?$");
// Lets a place question that has time words through when it asks for an address or a map.
const Find::Pattern addressOrMap("주소|지도|address|map");

// --- apps -------------------------------------------------------------------
const Find::Pattern order(
    "추가|등록|생성|만들|올려|작성|완료|끝내|닫아|체크|옮겨|바꿔|변경|할당|댓글|남겨|적어|넣어|(?i)\\b(?:add|create|make|"
    "file|log|post|complete|finish|close|move|change|assign|comment|mark|new)\\b");
// A statement rather than an order.
const Find::Pattern statement("(?i)\\b(?:is|are|was|were|has|have|had|got|been|i|it's|isn't|aren't|wasn't)\\b");

// Counted in reminderJob, which needs at least two letters.
const Find::Pattern letter("\\p{L}");

bool hasLineBreak(std::string_view text) { return text.find_first_of("\n\r") != std::string_view::npos; }

// Returns the first non-null known performer whose kind passes the predicate, or nullptr when none
// does.
template <class Predicate>
std::shared_ptr<ActionPerformer> performer(const Known& known, Predicate fits) {
    for (const auto& p : known.actions) {
        if (p && fits(p->kind())) return p;
    }
    return nullptr;
}

std::shared_ptr<ActionPerformer> performerOf(const Known& known, std::string_view kind) {
    return performer(known, [&](const ActionKind& k) { return k.id == kind; });
}

// An event text that says when: a clock time, a stretch of a day, or one day
// (several days only when the reader placed a start).
std::optional<Job> eventJob(const AskedDraft& asked, const RunRequest& request, const Known& known) {
    // Without a calendar performer, no event job is made.
    const auto calendar = performerOf(known, eventKind);
    if (!calendar) return std::nullopt;
    const std::string about = event(asked.text);
    const EventRead read = EventReader::read(about, request.now, request.calendar, asked.language);
    const When when = When::parse(about, request.now, request.calendar);
    // An unsure read, or one with no title, is rejected.
    if (read.unsure || read.title.empty()) return std::nullopt;
    if (!when.clock && !when.between && when.days.size() != 1 && (!read.start || when.days.empty())) {
        return std::nullopt;
    }
    // The action ask keeps both the full draft and the stripped event words.
    return Job::act(ActionAsk{calendar->kind().id, asked.text, about, std::nullopt, std::nullopt, {}, asked.language});
}

// A reminder needs four things: a performer, at least two letters left once task strips the order
// words, a time reading that is not unsure, and a non-empty reminder title. "remind me" strips to
// nothing and is rejected.
std::optional<Job> reminderJob(const AskedDraft& asked, const RunRequest& request, const Known& known) {
    const auto reminders = performerOf(known, reminderKind);
    if (!reminders) return std::nullopt;
    const std::string about = task(asked.text);
    if (Find::all(letter, about).size() < 2) return std::nullopt;
    if (When::parse(about, request.now, request.calendar).unsure) return std::nullopt;
    if (ReminderAction::title(about, request.now, request.calendar, asked.language).empty()) return std::nullopt;
    return Job::act(
        ActionAsk{reminders->kind().id, asked.text, about, std::nullopt, std::nullopt, {}, asked.language});
}

// Finder ids are "find:" followed by the app. Only the first finder with that id is tried; if it
// cannot read the draft, the loop stops and action performers with the same id are tried next.
std::optional<Job> appJob(std::string_view id, const AskedDraft& asked, const Known& known) {
    for (const auto& finder : known.finders) {
        if (!finder || "find:" + finder->app() != id) continue;
        if (const auto read = Reads::find(*finder, asked)) return Job::find(*read);
        break;
    }
    if (const auto p = performerOf(known, id)) {
        if (const auto read = Reads::action(*p, asked)) return Job::act(*read);
    }
    return std::nullopt;
}

}  // namespace

// A draft is open only when it is 3 to 120 characters, on one line, at most 18 words long, not
// spoken to someone, not chatty, not addressing a person, and not a conversation opener.
bool isOpen(std::string_view text) {
    const std::string t = AskText::trimmed(text);
    const auto length = AskText::count(t);
    if (length < 3 || length > 120) return false;
    if (hasLineBreak(t)) return false;
    if (AskText::words(t) > 18) return false;
    if (AskText::spokenToSomeone(t)) return false;
    if (Find::has(chatty, t)) return false;
    // 우리 집 is rewritten to 집 first, so mentioning home does not count as addressing someone.
    if (Find::has(addressed, platform::replacedAll(t, "우리 집", "집"))) return false;
    return !Find::has(conversation, t);
}

std::vector<Candidate> candidates(std::string_view text, const RunRequest& request, const Known& known) {
    std::vector<Candidate> out;
    // The trimmed text is what the patterns test, while plan receives the draft as given.
    const std::string t = AskText::trimmedOf(text, U" \n\r.!");
    if (!isOpen(t)) return out;

    // The known action kinds. Event and reminder routing run only when their kind is present.
    std::set<std::string> kinds;
    for (const auto& p : known.actions) {
        if (p) kinds.insert(p->kind().id);
    }
    const auto has = [&](std::string_view id) {
        for (const auto& c : out) {
            if (c.id == id) return true;
        }
        return false;
    };
    const auto add = [&](std::string id) {
        if (auto made = plan(id, text, request, known)) out.push_back(Candidate{std::move(id), std::move(*made)});
    };

    // A calendar order that names the calendar goes before any reminder.
    bool calendarCue = false;
    bool eventTried = false;  // the same draft plans the same way twice
    // An event needs time words and a calendar order, and must not be a booking.
    if (kinds.contains(std::string(eventKind)) && DoingGrammar::hasTimeWords(t) && Find::has(calendarOrder, t) &&
        !Find::has(booking, t)) {
        calendarCue = true;
        if (Find::has(calendarNamed, t)) {
            add("event");
            eventTried = true;
        }
    }

    // A reminder needs a reminder order and must not be a let-me-know request or a notReminder
    // text. It also needs time words or a to-do word.
    if (kinds.contains(std::string(reminderKind)) && Find::has(reminderOrder, t) && !Find::has(letMeKnow, t) &&
        !Find::has(notReminder, t) && (DoingGrammar::hasTimeWords(t) || Find::has(toDo, t))) {
        add("reminder");
    }

    // Calendar orders that do not name the calendar come after any reminder.
    if (calendarCue && !eventTried) add("event");

    // Places are routed only when maps are known. A bare place name is tried only when no place
    // question was planned.
    if (known.maps) {
        if (Find::has(placeQuestion, t) && (!DoingGrammar::hasTimeWords(t) || Find::has(addressOrMap, t))) add("place");
        if (!has("place") && PlaceAsk::bare(text)) add("named");
    }

    // A statement word stops routing here. App finders and actions are not tried, but calendar,
    // reminder and place candidates already added stay.
    if (Find::has(statement, t)) return out;
    const auto finders = [&] {
        for (const auto& finder : known.finders) {
            if (finder && names(finder->app(), t, known)) add("find:" + finder->app());
        }
    };
    const auto actions = [&] {
        for (const auto& p : known.actions) {
            if (!p) continue;
            const ActionKind& kind = p->kind();
            if (kind.id == eventKind || kind.id == reminderKind) continue;
            if (names(kind.app, t, known)) add(kind.id);
        }
    };
    // With an order verb, the named apps' actions go first; otherwise their finders go first.
    if (Find::has(order, t)) {
        actions();
        finders();
    } else {
        finders();
        actions();
    }
    return out;
}

// The language is detected once and shared through the AskedDraft. The id message never gives a
// plan.
std::optional<JobPlan> plan(std::string_view id, std::string_view draft, const RunRequest& request,
                            const Known& known) {
    const std::string language = Lang::detect(draft, request.languages);
    const AskedDraft asked{std::string(draft), language, request.now, request.calendar, request.recent,
                           std::nullopt, true};
    std::optional<Job> job;
    if (id == "message") {
        return std::nullopt;
    } else if (id == "event") {
        job = eventJob(asked, request, known);
    } else if (id == "reminder") {
        job = reminderJob(asked, request, known);
    } else if (id == "place") {
        if (auto ask = place(draft, known.saved)) job = Job::whereIs(std::move(*ask));
    } else if (id == "named") {
        if (auto words = PlaceAsk::bare(draft)) job = Job::whereIs(PlaceAsk{std::move(*words), PlaceAsk::Want::whole, true});
    } else if (id == "write") {
        job = Job::compose(language);
    } else {
        job = appJob(id, asked, known);
    }
    if (!job) return std::nullopt;
    JobPlan made;
    made.job = std::move(*job);
    made.text = std::string(draft);
    // Only plans from a bare place name are marked loose.
    made.loose = id == "named";
    return made;
}

// Builds an escaped alternation from the app's lowercased catalog name and every grammar name of
// its finders, so dots and plus signs in a name match literally. Finders for other apps add
// nothing.
bool names(std::string_view app, std::string_view text, const Known& known) {
    std::vector<std::string> words{platform::lowercased(AppCatalog::info(app).name)};
    for (const auto& finder : known.finders) {
        if (!finder || finder->app() != app) continue;
        const FindGrammar grammar = finder->grammar();
        words.insert(words.end(), grammar.names.begin(), grammar.names.end());
    }
    std::string alternation;
    for (const auto& word : words) {
        // An empty name would match every text.
        if (word.empty()) continue;
        if (!alternation.empty()) alternation += '|';
        alternation += Find::escapedPattern(word);
    }
    return !alternation.empty() && Find::has(alternation, text);
}

}  // namespace velmoran::Routing

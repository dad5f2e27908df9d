// Which facts a request needs before it is written, read by rules alone.
#include "VelmoranKit/Engine/Gathering.hpp"

#include <algorithm>
#include <array>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/AppAsks+Patterns.hpp"
#include "VelmoranKit/Engine/AppAsks.hpp"
#include "VelmoranKit/Engine/Gathering+Detail.hpp"
#include "VelmoranKit/Text/AskText.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Names.hpp"

namespace velmoran::Gathering {
namespace {

using AppAsks::group;
using std::optional;
using std::string;

// The notes ask the user to ask the other person for it.
const string askThem = "[^.,!?]{0,10}(?:물어|여쭤|달라고|달래|(?i:ask))";
// Korean endings for recalling or checking a fact.
const string recall = "(?:였|이었)(?:지|더라|는지|나|던가)|더라|인지 ?(?:확인|체크|보고)|(?:지|는지) ?(?:확인|체크)";
// A request to pass something on.
const string passOn = "(?:[^.,!?\\n]{0,24}?)(?:알려|넣어|보내|말해|적어|붙여|공유|전해|해 ?줘|다고|라고|(?i:send|paste|include|tell|share|add))";

// Two weekday syllables joined by "/", a comma, a space or "이나"/"나". For example, "월/수에" becomes
// "월요일 수요일 에". The lookbehind skips syllables inside a Hangul word.
const Find::Pattern weekdayPair("(?<![가-힣])([월화수목금토일])(?:/|,| |이나 ?|나 ?)?([월화수목금토일])(?=중|에|요일|이나|나| |$)(?:요일)?");
// Wordings that ask to look something up or include it. They are tested on notes plus
// instructions, and they enable several of the fallbacks below.
const Find::Pattern lookingKo(
    "확인해 ?서|확인하고|확인해 ?보고|체크해서|찾아서|찾아보고|찾아 ?봐서|보고(?= |$)|넣어서|넣어 ?줘|붙여서|참고해서|내용으로");
const Find::Pattern lookingEn("(?i)\\b(?:check|look up|include|with the|add the|paste)\\b");

// Issues.
const Find::Pattern stateKo("상태|어디까지|진행 ?상황|됐는지|되었는지|어떻게 ?됐|진척");
// The state, due and person tests read notes plus instructions, not the message.
const Find::Pattern stateEn("(?i)\\b(?:status|state|progress|update on|where (?:are|is) (?:we|it))\\b");
const Find::Pattern dueKo("마감|기한|언제까지|데드라인|due");
const Find::Pattern dueEn("(?i)\\b(?:due|deadline|when (?:the|it|is|will)\\b.{0,20}\\b(?:due|land|ship|done|fixed|ready))");
const Find::Pattern personKo("담당|누가|누군지|누구");
const Find::Pattern personEn("(?i)\\b(?:who(?:'s| is)? (?:handling|on it|working|assigned)|assignee|owner|who)\\b");
const Find::Pattern bugWords("(?i)\\b(?:bug|issue|ticket|fix)\\b|버그|이슈|티켓");
// A 2- to 6-digit number standing alone. It is rejected when a unit follows, such as 시, 분, 원, % or
// 번, though "번째" passes.
const Find::Pattern bareNumber(
    "(?<![\\w.:/#-])([0-9]{2,6})(?![\\w:.,/-]| ?(?:번(?!째)|시|분|일|명|개|원|층|호|월|년|%|만|천|달러|불|건))");
const Find::Pattern issueNames("이슈|티켓|버그|리니어|지라|(?i)\\b(?:issue|ticket|bug|linear|jira)\\b");
// Issue keys such as "ENG-123": a capital, up to six more capitals or digits, a hyphen, then up to
// six digits.
const Find::Pattern keyPattern("(?<![A-Za-z0-9-])([A-Z][A-Z0-9]{1,6}-[0-9]{1,6})(?![0-9])");
// Capitalised words of 2 to 21 characters, used as issue search words.
const Find::Pattern capitalised("(?<![A-Za-z])([A-Z][A-Za-z0-9]{1,20})(?![A-Za-z])");

// Pages.
const AppAsks::PerApp pageApp([](const AppAsks::Names& n) -> optional<string> { return "(?i)" + n.called(); });
// Seen in the notes only once a page ask is found. It makes that page carry the link.
const Find::Pattern linkSaid("(?i)링크|\\blink\\b|url");

// Contacts.
const Find::Pattern contactAsked("(?:번호|연락처|이메일|메일 ?주소|(?i:e-?mail|phone|number))" + askThem);
// Captures a name (2 to 4 Hangul or one or two capitalised English words), an optional title and
// honorific, then the contact field. The whole capture goes to `ContactAsk::parse`.
const Find::Pattern contactKo(
    "((?:[가-힣]{2,4}|[A-Z][a-z]{1,15}(?: [A-Z][a-z]{1,15})?)(?: ?(?:과장|대리|팀장|부장|차장|실장|대표|이사|선배|매니저))?(?:님|씨)? ?(?:의 )?(?:전화 ?번호|폰 ?번호|휴대폰 ?번호|번호|연락처|이메일(?: ?주소)?|메일 ?주소))");
const Find::Pattern contactEn("(?i)\\b([A-Z][a-z]{1,15}(?: [A-Z][a-z]{1,15})?)(?:'s)? (?:e-?mail|phone(?: number)?|number)\\b");

// Free time.
const Find::Pattern freeWords(
    "비는 ?시간|빈 ?시간|비는 ?날|빈 ?날|가능한 ?시간|시간 ?(?:되는|비는) ?(?:때|날|시간)|(?i)\\bfree (?:time|slots?|times)\\b|\\bavailab\\w*\\b|\\bopen slots?\\b|\\bwhen i'?m free\\b");
// Free-time words followed within ten characters by an asking verb mean the other person is to
// give their times, so no Free ask is made.
const Find::Pattern freeAsked("(?:비는|빈|가능한) ?(?:시간|날)" + askThem + "|(?i)\\b(?:free|available)\\b" + askThem);
const Find::Pattern twoSlots("(?:두|2) ?개|(?i)\\b(?:two|2|a couple|couple of)\\b");
const Find::Pattern threeSlots("(?:세|3) ?개|(?i)\\b(?:three|3)\\b");
const Find::Pattern offerSlots("제안|(?i)\\bsuggest|\\bpropose|\\boffer");

// Places.
const Find::Pattern placeAsked("(?:주소|위치|번호|(?i:address|phone))[^.,!?]{0,10}(?:물어|여쭤|달라고|달래|(?i:ask))");

// Event details: each wanted test is its pattern with a message, its
// pattern without one, and the test that the user is to ask for it.
struct Wanted {
    // `asked` matches the with-message wording followed by an asking verb, or "ask" followed
    // within 24 characters by that wording.
    Wanted(const string& withMessage, const string& alone, std::source_location where = std::source_location::current())
        : withMessage(withMessage, false, where),
          alone(alone, false, where),
          asked("(?:" + withMessage + ")" + askThem + "|(?i:\\bask\\b)[^.,!?]{0,24}(?:" + withMessage + ")", false, where) {}
    Find::Pattern withMessage;
    Find::Pattern alone;
    Find::Pattern asked;

    // The test is chosen by whether a message exists. A match is then vetoed when the notes say to
    // ask the other person for it.
    bool in(std::string_view notes, bool message) const {
        if (!Find::has(message ? withMessage : alone, notes)) return false;
        // An asked-of-them test that does not compile vetoes nothing.
        return Find::cached(asked) == nullptr || !Find::has(asked, notes);
    }
};

// A deadline mention without "몇 시" keeps the time want from being set.
const Find::Pattern deadlineWords("마감|기한|데드라인|(?i)\\bdue\\b|\\bdeadline\\b");
const Find::Pattern clockQuestion("몇 ?시");
// With a message, a bare "시간" counts unless 되/비/가능/있 follow, which mark free-time senses. Without
// one, a recall or check ending or a request to pass the time on is needed.
const Wanted timeWanted("몇 ?시(?:" + recall + "|인지|$)|몇 ?시더라|시간(?! ?(?:되|돼|비|빈|가능|있))|언제(?:" + recall +
                            ")|(?i)\\bwhat time\\b|\\btime\\b",
                        "몇 ?시(?:" + recall + ")|언제(?:" + recall + ")|(?:시간|몇 ?시)(?:을|를|은|는|이|도)? ?(?:확인|체크)|시간(?:이랑|하고|도|을|를)?" +
                            passOn + "|(?i)\\bwhat time (?:is|was)\\b|\\b(?:check|look up) (?:the |my )?(?:time|calendar)\\b");
const Find::Pattern whenAsked("몇 ?시|언제|(?i)\\bwhat time\\b|\\bwhen\\b");
// A "when" in the message is not taken as an event time if the request names to-dos, deadlines,
// status or one of these tools.
const Find::Pattern otherLookups("할 ?일|투두|마감|기한|상태|담당|노션|리니어|지라|(?i)\\b(?:todo|due|status|notion|linear|jira)\\b");
const Wanted endWanted("끝나는 ?시간|몇 ?시에 끝나|끝나는지|끝나는 ?거|(?i)\\bwhen (?:it|the \\w+) ends\\b|\\bend time\\b",
                       "끝나는 ?시간|끝나(?:는지|더라|지)|몇 ?시에 끝나");
const Wanted placeWanted("장소|어디(?:" + recall + ")|(?i)\\bplace\\b|\\bvenue\\b|\\blocation\\b|\\bwhere (?:it|the \\w+) is\\b",
                         "장소(?:랑|하고|도|를|을)?(?: ?주소|" + passOn + ")|어디(?:" + recall + ")|(?i)\\b(?:place|venue|location)\\b");
const Wanted addressWanted("주소|(?i)\\baddress\\b", "주소(?:도|를|을|랑|하고)?" + passOn + "|주소$|(?i)\\baddress\\b");
const Wanted linkWanted("링크|줌|팀즈|(?i)\\b(?:link|zoom|teams|meet link|invite)\\b",
                        "링크(?:도|를|을|랑|하고)?" + passOn + "|링크$|(?i)\\b(?:zoom |teams |meet )?link\\b");
// Notes made of just one of these words trigger the bare-word fallback.
const Find::Pattern bareWord("^(?:링크|link|주소|시간)$");
const Find::Pattern linkAnywhere("(?i)link|링크");
const Find::Pattern meetingWords("일정|미팅|회의|콜|싱크|리뷰|킥오프|점심|저녁|약속|(?i)\\b(?:meeting|call|sync|qbr|review|lunch|dinner)\\b");

// To-dos.
const Find::Pattern todoNamed("할 ?일|투두|리마인더|미리 ?알림|(?i)\\btodo|\\bto-do|todoist|투두이스트");
const Find::Pattern todoWhen("마감|언제|기한|보고|확인|(?i)\\bdue\\b|\\bdeadline\\b");
const Find::Pattern todoDeadline("마감|기한|언제까지|(?i)\\bdeadline\\b");

// Greetings, question words, pronouns and two given names are skipped when collecting issue search
// words.
constexpr std::array<std::string_view, 21> notIssueWords{"Hey",  "Hi",  "Hello", "Our",   "The", "Any",  "Can",
                                                         "Could", "Is", "Did",   "Do",    "What", "Who", "When",
                                                         "Where", "How", "I",    "We",    "It",  "John", "Sarah"};

// Keeps first-seen order using a linear search.
template <class T>
void addOnce(std::vector<T>& list, T item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

// True when any ask holds the alternative `Case` in its variant.
template <class Case>
bool any(const std::vector<Ask>& asks) {
    return std::any_of(asks.begin(), asks.end(), [](const Ask& a) { return std::holds_alternative<Case>(a.value); });
}

}  // namespace

// The trailing space keeps the second weekday apart from the text that follows.
string detail::spelledWeekdays(std::string_view notes) { return Find::replace(weekdayPair, notes, "$1요일 $2요일 "); }

// The final return covers values outside the listed enumerators.
std::string_view rawValue(IssueWant want) {
    switch (want) {
        case IssueWant::state: return "state";
        case IssueWant::due: return "due";
        case IssueWant::person: return "person";
    }
    return "state";
}

// The inverse of `rawValue`, found by trying each enumerator. Unknown text gives nothing.
optional<IssueWant> fromIssueWantRaw(std::string_view raw) {
    for (const IssueWant w : {IssueWant::state, IssueWant::due, IssueWant::person}) {
        if (rawValue(w) == raw) return w;
    }
    return std::nullopt;
}

std::string_view rawValue(EventWant want) {
    switch (want) {
        case EventWant::time: return "time";
        case EventWant::end: return "end";
        case EventWant::place: return "place";
        case EventWant::address: return "address";
        case EventWant::link: return "link";
    }
    return "time";
}

optional<EventWant> fromEventWantRaw(std::string_view raw) {
    for (const EventWant w : {EventWant::time, EventWant::end, EventWant::place, EventWant::address, EventWant::link}) {
        if (rawValue(w) == raw) return w;
    }
    return std::nullopt;
}

// Distinct uppercase issue keys in order of appearance.
std::vector<string> keys(std::string_view text) {
    std::vector<string> out;
    for (const Find::Groups& m : Find::all(keyPattern, text)) {
        const string key = group(m, 1);
        // The cache ignores case, so lower-case lookalikes match and are dropped here.
        if (key.empty() || key != platform::uppercased(key)) continue;
        addOnce(out, key);
    }
    return out;
}

// Up to three distinct capitalised words not in the skip list. For example, "Hey, the Checkout
// page crash in Safari" gives "Checkout Safari".
optional<string> issueWords(std::string_view message) {
    std::vector<string> words;
    for (const Find::Groups& m : Find::all(capitalised, message)) {
        const string word = group(m, 1);
        // Guards against an empty group or one that does not start with an ASCII capital.
        if (word.empty() || !(word.front() >= 'A' && word.front() <= 'Z')) continue;
        if (std::find(notIssueWords.begin(), notIssueWords.end(), word) != notIssueWords.end()) continue;
        addOnce(words, word);
    }
    if (words.empty()) return std::nullopt;
    string out;
    for (std::size_t i = 0; i < words.size() && i < 3; ++i) out += (i > 0 ? " " : "") + words[i];
    return out;
}

// Korean matches are tried in order, and address fields are passed over. The English form needs a
// name accepted by `Names::personEn` and parses the whole match.
optional<ContactAsk> contact(std::string_view notes) {
    for (const Find::Groups& m : Find::all(contactKo, notes)) {
        const auto ask = ContactAsk::parse(group(m, 1));
        if (ask && ask->field != ContactAsk::Field::address) return ask;
    }
    const auto g = Find::first(contactEn, notes);
    if (g && Names::personEn(group(*g, 1))) return ContactAsk::parse(group(*g, 0));
    return std::nullopt;
}

// Asks are appended in a fixed order: issues, page, contact, free time, place, event details,
// to-do. `n` is the notes with weekdays spelled out, `a` adds the instructions, and `w` adds the
// message too.
std::vector<Ask> asks(std::string_view notesGiven, const optional<string>& message, const optional<string>& instructions,
                      const std::set<string, std::less<>>& apps) {
    const string n = detail::spelledWeekdays(notesGiven);
    const string a = instructions ? n + " " + *instructions : n;
    const string w = a + " " + message.value_or("");
    const bool looking = Find::has(lookingKo, a) || Find::has(lookingEn, a);
    const bool hasMessage = message.has_value();
    std::vector<Ask> out;

    // Issue asks are made only when Linear or Jira is among the apps.
    if (apps.contains("linear") || apps.contains("jira")) {
        std::vector<IssueWant> wants;
        if (Find::has(stateKo, a) || Find::has(stateEn, a)) wants.push_back(IssueWant::state);
        if (Find::has(dueKo, a) || Find::has(dueEn, a)) wants.push_back(IssueWant::due);
        if (Find::has(personKo, a) || Find::has(personEn, a)) wants.push_back(IssueWant::person);
        const std::vector<string> asked = keys(a);
        const std::vector<string> sent = keys(message.value_or(""));
        // With no explicit want, a lookup wording plus a key asks for state and due.
        if (wants.empty() && looking && (!asked.empty() || !sent.empty())) wants = {IssueWant::state, IssueWant::due};
        if (!wants.empty()) {
            // Keys from the notes and instructions win over keys in the message. At most three
            // issues are asked, each with the same wants.
            const std::vector<string>& used = asked.empty() ? sent : asked;
            for (std::size_t i = 0; i < used.size() && i < 3; ++i) out.push_back(Ask{Ask::Issue{used[i], wants}});
            // With no key, the message's capitalised words are used if it mentions a bug.
            // Otherwise a bare number in the notes is used, but only if an issue word appears
            // anywhere in `w`.
            if (used.empty()) {
                optional<string> words;
                if (hasMessage && Find::has(bugWords, *message)) words = issueWords(*message);
                if (words) {
                    out.push_back(Ask{Ask::IssueWords{*words, wants}});
                } else if (const auto g = Find::first(bareNumber, n); g && g->size() > 1 && (*g)[1] && Find::has(issueNames, w)) {
                    out.push_back(Ask{Ask::IssueNumber{*(*g)[1], wants}});
                }
            }
        }
    }

    bool pageLink = false;
    // The first app in this order that is connected, named in `a` and yields page words gives the
    // one page ask.
    for (const std::string_view app : {"notion", "confluence", "google-drive", "onedrive"}) {
        const AppAsks::Names* row = AppAsks::names(app);
        if (!apps.contains(app) || row == nullptr || !pageApp.has(*row, a)) continue;
        if (const auto words = detail::pageWordsFor(n, *row)) {
            // When the notes mention a link, the page carries it, and the event link want below is
            // skipped.
            pageLink = Find::has(linkSaid, n);
            out.push_back(Ask{Ask::Page{string(app), *words, pageLink}});
            break;
        }
    }

    bool contactAddress = false;
    // No contact ask is made when the notes say to ask the other person for it.
    if (const auto ask = contact(n); ask && !Find::has(contactAsked, n)) {
        contactAddress = ask->field == ContactAsk::Field::address;
        out.push_back(Ask{Ask::Contact{*ask}});
    }

    // `free` blocks the time want below even when the Free ask itself is vetoed.
    const bool free = Find::has(freeWords, n);
    if (free && !Find::has(freeAsked, n)) {
        optional<int> count;
        // Two is checked first, so "2 or 3" gives 2. An offer to suggest slots with no count also
        // gives 2.
        if (Find::has(twoSlots, n)) count = 2;
        else if (Find::has(threeSlots, n)) count = 3;
        else if (Find::has(offerSlots, n)) count = 2;
        out.push_back(Ask{Ask::Free{count}});
    }

    bool placeAddress = false;
    // An address place ask, where `phone` is false, later stops the event address want.
    if (const auto place = placeWords(n); place && !place->words.empty() && !Find::has(placeAsked, n)) {
        placeAddress = !place->phone;
        out.push_back(Ask{Ask::Place{place->words, place->phone}});
    }
    const bool leaveAddress = contactAddress || placeAddress;

    std::vector<EventWant> e;
    if (!free) {
        // The time want is blocked only when a deadline is mentioned without asking what time.
        const bool deadlineOnly = Find::has(deadlineWords, n) && !Find::has(clockQuestion, n);
        if (!deadlineOnly && timeWanted.in(n, hasMessage)) addOnce(e, EventWant::time);
        const bool hasTime = std::find(e.begin(), e.end(), EventWant::time) != e.end();
        // Fallback: the message asks when, a lookup wording is present and no other lookup target
        // is named.
        if (hasMessage && !hasTime && looking && Find::has(whenAsked, *message) && !Find::has(otherLookups, a))
            addOnce(e, EventWant::time);
    }
    if (endWanted.in(n, hasMessage)) addOnce(e, EventWant::end);
    if (placeWanted.in(n, hasMessage)) addOnce(e, EventWant::place);
    // An address want brings a place want with it.
    if (!leaveAddress && addressWanted.in(n, hasMessage)) {
        addOnce(e, EventWant::address);
        addOnce(e, EventWant::place);
    }
    if (!pageLink && linkWanted.in(n, hasMessage)) addOnce(e, EventWant::link);
    // Notes of at most six counted units that are only one bare word, plus a message. For example,
    // "링크" gives a link want, and "시간" gives a time want unless a link word appears in the notes
    // or message.
    if (e.empty() && hasMessage) {
        const string bare = AskText::trimmedOf(n, U" \t");
        if (AskText::count(bare) <= 6 && Find::has(bareWord, platform::lowercased(bare)))
            e = {Find::has(linkAnywhere, n + *message) ? EventWant::link : EventWant::time};
    }
    if (!e.empty()) {
        // Beside an issue or page ask, event details are asked only if `w` also mentions a
        // meeting-type word.
        const bool lookedElsewhere = any<Ask::Issue>(out) || any<Ask::IssueWords>(out) || any<Ask::IssueNumber>(out) || any<Ask::Page>(out);
        if (!lookedElsewhere || Find::has(meetingWords, w)) out.push_back(Ask{Ask::Event{e}});
    }

    // A named to-do with a when or check wording returns at once, skipping the deadline test
    // below.
    if (Find::has(todoNamed, a) && Find::has(todoWhen, a)) {
        out.push_back(Ask{Ask::Todo{true}});
        return out;
    }
    // The deadline-only to-do ask needs a lookup wording and no issue or page ask.
    if (looking && Find::has(todoDeadline, a) && !any<Ask::Issue>(out) && !any<Ask::Page>(out)) out.push_back(Ask{Ask::Todo{false}});
    return out;
}

}  // namespace velmoran::Gathering

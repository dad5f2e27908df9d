// The words a routed job needs: a place question read into a place ask, a
// calendar order stripped down to its event, a reminder order stripped down
// to the thing to be reminded of.
#include <set>
#include <string>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Doing/DoingGrammar.hpp"
#include "VelmoranKit/Engine/Routing.hpp"
#include "VelmoranKit/Find/Area.hpp"
#include "VelmoranKit/Text/AskText.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran::Routing {

namespace {

// --- place questions ----------------------------------------------------------
const Find::Pattern wantsLink("지도|링크|길|\\bmaps?\\b|directions");
// Address words. fallback checks these only when no link word was found.
const Find::Pattern wantsAddress("주소|address");
// Korean question and action words, each matched as a whole space-separated word and replaced by a
// space. The lookahead leaves the following space in place so the next word can match.
const Find::Pattern placeWordsKo(
    "(?:^| )(?:어디(?:더라|지|에 ?있(?:지|더라)|인지|있(?:지|더라))?|어딘지|(?:오시는|가는) ?길(?: ?링크)?|주소|위치|"
    "지도|링크|찾아|찾기|넣어|넣기|붙여|입력|ㄱㄱ)(?:를|을)? ?(?:줘|줄래)?(?= |$)");
// English openers at the start and closers at the end, each cut once.
const Find::Pattern placeWordsEn(
    "^(?:please )?(?:find(?: me)?|insert|drop|directions to|map (?:to|of)|where(?:'s| is)|get(?: me)?|show(?: "
    "me)?)\\b ?(?:the )?(?:address|location|map)? ?(?:of|for|to)? ?|,? ?(?:where(?: is it)?|address|map|location|on "
    "maps|here|pls|please)$");
// Runs after the English cuts, so a tail still left, such as ", the address", goes too.
const Find::Pattern placeTail(",? ?(?:the )?(?:address|where(?: is it)?|map|location|pls)$| here$");
// Collapses the space runs left behind by the cuts.
const Find::Pattern spaces(" {2,}");
// A Korean sentence ending, or an address, mail or site word, left over.
const Find::Pattern leftOver("(?:줘|해|야|어|아|지|니|냐|까|요|다|네|음|중|좀|라|데)$|주소|위치|지도|이메일|메일|사이트|홈페이지");
// Sending, time and pronoun words that show a text is not a place name, plus a leading possessive
// or "the".
const Find::Pattern notPlaceWords(
    "\\b(?:send|share|give|follow|use|get|read|for|tonight|tomorrow|new|same|the envelope|it|confirmed|changed|"
    "wrong)\\b|^(?:my|your|our|the) ");
// A text starting with "the" is still accepted when Area::split reads it.
const Find::Pattern leadingThe("^the ");

// --- calendar orders ----------------------------------------------------------
const Find::Pattern calendarWordsKo(
    "(?:^| )(?:이거 |이걸 )?(?:내 )?(?:캘린더|달력|일정표?|스케줄)(?:에다가?|에|으로|로)?(?: ?(?:ㄱㄱ|ㅇㅇ|고고|추가|등록|저장|"
    "넣기|만들기|기록|메모))?(?: ?(?:좀 ?)?(?:적어|넣어|잡아|만들어|기록해|추가해|등록해|메모해|해|막아)(?: ?(?:줘|둬|놔|"
    "놓기))?)?(?= |$|[:：])[:：]?|(?: |^)(?:일정 하나 만들어 ?줘|추가 부탁|박제|블락해 ?줘|메모해 ?(?:줘|둬)|적어 "
    "?(?:줘|둬|놔)|잡아 ?(?:줘|둬|놔)|넣어(?: ?(?:줘|둬|놔))?|기록해 ?줘|만들기|부탁)(?= |$)");
// Rewrites a "thing" ending to "는 것", so "먹을 거" becomes "먹는 것".
const Find::Pattern thingEnding("(?:는|던|은|을|ㄹ) ?(?:거|것)(?= |$)");
// English calendar openers at the start, a calendar destination at the end, and "can't forget"
// anywhere are each replaced by a space.
const Find::Pattern calendarWordsEn(
    "^(?:please |pls )?(?:jot down|calendar this|pencil in|block(?: out| off)?|book out|hold|stick|schedule|enter|"
    "mark|make a calendar (?:thing|entry|event) for|new cal(?:endar)? (?:entry|event)|put|add)\\b:? ?|,? ?(?:->|→)? "
    "?\\b(?:(?:on|in|to|into) )?(?:the |my )?(?:cal|calendar)(?: pls| please)?$|\\bcan'?t forget,? ?");

// --- reminder orders ----------------------------------------------------------
const Find::Pattern reminderWordsKo(
    "(?: |^)(?:(?:잊지|까먹지) ?(?:않게|말라고)(?: ?해 ?줘)?|(?:잊으면|까먹으면) ?안 ?(?:됨|돼|되는데)|기억 ?시켜 ?줘|"
    "리마인드(?: ?(?:해 ?줘|좀|부탁))?|알림(?: ?(?:걸어 ?(?:줘|둬)|부탁|해 ?줘))?|미리 ?알림|알려 ?줘|투두(?:로)?|할 ?일 "
    "?추가|할 ?일)(?= |$)");
// A thing to do, or that it must be done, as the noun ending.
const Find::Pattern mustEnding("(?:는|던) ?(?:거|것)$|(?:야 ?(?:함|돼|됨|되는데|하는데))$");
// English reminder openers and closers, replaced by a space.
const Find::Pattern reminderWordsEn(
    "^(?:please |pls )?(?:don'?t let me forget (?:to|about)?|ping me|nudge me|alert me|tell me to|get me to|remember "
    "to|make sure i|note to self:?|i (?:should|need to|have to|must)|need to|reminder (?:for|to)|jot todo:?|todo:?|"
    "to-do:?) ?|,? ?(?:remind(?: me)?|reminder|put it on my list)$");
// An infinitive "to" left at the front is cut, so "ping me to call mom" ends as "call mom".
const Find::Pattern leadingTo("^\\s*to ");
// Nothing but times of day and adverbs such as 꼭 and 좀.
const Find::Pattern onlyWhen(
    "^(?:(?:오늘|내일|모레|이따|나중|오전|오후|새벽|아침|저녁|점심|밤)(?:에|까지)? ?)*(?:꼭|바로|다시|미리|빨리|좀|한번)?$");

// Trimmed from both ends of event and task text before the cutting starts.
constexpr std::u32string_view outerMarks = U" .!~";
// Trimmed from both ends after the cutting is done.
constexpr std::u32string_view tidyMarks = U" ,.:-";

// Curly apostrophes become straight ones so that patterns like where's can match.
std::string apostrophes(std::string text) {
    return platform::replacedAll(text, "’", "'");
}

// Splits on single spaces and returns false on any repeat, so "cafe cafe" fails.
bool distinctWords(std::string_view words) {
    std::set<std::string_view> seen;
    for (std::size_t at = 0; at <= words.size();) {
        auto end = words.find(' ', at);
        if (end == std::string_view::npos) end = words.size();
        if (!seen.insert(words.substr(at, end - at)).second) return false;
        at = end + 1;
    }
    return true;
}

// The place a question's words name once its question words are cut out.
std::optional<PlaceAsk> fallback(std::string_view text, const std::vector<SavedPlace>& saved) {
    // Unlike in place, the question mark is trimmed here too.
    const std::string a = AskText::trimmedOf(text, U" .!~?");
    PlaceAsk::Want want = PlaceAsk::Want::whole;
    bool cue = true;
    // Link words are checked before address words, so a text holding both asks for a link.
    if (Find::has(wantsLink, a)) {
        want = PlaceAsk::Want::link;
    } else if (Find::has(wantsAddress, a)) {
        want = PlaceAsk::Want::address;
    } else {
        cue = false;
    }
    std::string m = AskText::trimmed(Find::replace(placeWordsKo, a, " "));
    m = AskText::trimmed(Find::replace(placeWordsEn, m, " "));
    m = Find::replace(placeTail, m, "");
    m = Find::replace(spaces, m, " ");
    m = AskText::trimmedOf(m, U" ,.");

    const auto length = AskText::count(m);
    // What is left must be at least two characters and shorter than the question, which shows that
    // some question word was cut.
    if (length < 2 || length >= AskText::count(a)) return std::nullopt;
    if (Find::has(leftOver, m)) return std::nullopt;
    if (Find::has(notPlaceWords, m) && !(Find::has(leadingThe, m) && Area::split(m))) return std::nullopt;
    auto ask = PlaceAsk::named(m, want, saved);
    if (!ask) return std::nullopt;
    // Kept only when the ask is plain, a link or address was asked for, or the words plainly read
    // as a place, and no word repeats.
    if (!(ask->isPlain || cue || PlaceAsk::isPlainly(m)) || !distinctWords(m)) return std::nullopt;
    return ask;
}

}  // namespace

// A single-line question of 2 to 60 characters tries the Korean, English and other readers in
// turn. Anything else, or anything they all reject, goes to fallback with the text as given.
std::optional<PlaceAsk> place(std::string_view text, const std::vector<SavedPlace>& saved) {
    const std::string t = apostrophes(AskText::trimmedOf(text, U" \n\r!.~"));
    const auto length = AskText::count(t);
    if (length >= 2 && length <= 60 && t.find_first_of("\n\r") == std::string::npos) {
        if (auto ask = PlaceAsk::korean(t, saved, std::nullopt)) return ask;
        if (auto ask = PlaceAsk::english(t, saved, std::nullopt)) return ask;
        if (auto ask = PlaceAsk::others(t, saved)) return ask;
    }
    return fallback(text, saved);
}

// DoingGrammar's event words win when they are not empty. Otherwise the calendar order words are
// cut, thing endings are rewritten, and spaces are tidied.
std::string event(std::string_view text) {
    if (auto words = DoingGrammar::event(text); words && !words->empty()) return *words;
    std::string s = AskText::trimmedOf(text, outerMarks);
    s = Find::replace(calendarWordsKo, s, " ");
    s = Find::replace(thingEnding, s, "는 것");
    s = Find::replace(calendarWordsEn, s, " ");
    s = Find::replace(spaces, s, " ");
    return AskText::trimmedOf(s, tidyMarks);
}

// Works like event, but with reminder words. A result holding only times of day and adverbs gives
// empty text; for example, "내일 꼭" comes back empty.
std::string task(std::string_view text) {
    if (auto words = DoingGrammar::reminder(text); words && !words->empty()) return *words;
    std::string s = AskText::trimmedOf(text, outerMarks);
    s = AskText::trimmed(Find::replace(reminderWordsKo, s, " "));
    // A must ending becomes a 기 noun, so "보내야 함" becomes "보내기".
    s = AskText::trimmed(Find::replace(mustEnding, s, "기"));
    s = Find::replace(reminderWordsEn, s, " ");
    s = Find::replace(leadingTo, s, "");
    s = Find::replace(spaces, s, " ");
    s = AskText::trimmedOf(s, tidyMarks);
    return Find::has(onlyWhen, s) ? std::string() : s;
}

}  // namespace velmoran::Routing

/*
 * Rewrites chat shorthand into full words and recognises terse calendar and reminder requests.
 * expand pads the trimmed text with a space at each end so that the whole-word look-arounds also
 * see the first and last word. It then applies each shorthand pattern in table order, followed by
 * the context-dependent rewrites for a lone 4, a lone w, a trailing # and a bare weekend. events
 * and reminders first turn away questions and texts counted above 40. They then branch by script
 * (Japanese, then Korean by the plain.korean flag, else English) and test anchored patterns built
 * once at start-up.
 */
#include "VelmoranKit/Engine/Terse.hpp"

#include <array>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Text/AskText.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran::Terse {

namespace {

// Shorthand alternations and what they stand for, in the order they apply.
constexpr std::array<std::pair<std::string_view, std::string_view>, 24> written{{
    {"tmrws|tmrw's|tmrows|tmr's|tomorrows", "tomorrow's"},
    {"tmrw|tmr|tmrrw|tmw|tmrow|2moro|2morrow|tomo", "tomorrow"},
    {"2day|tdy", "today"},
    {"2nite|tonite|tn", "tonight"},
    {"wknd|wkend", "weekend"},
    {"wk", "week"},
    {"mtgs|mtngs", "meetings"},
    {"mtg|mtng", "meeting"},
    {"sched|schd|skd", "schedule"},
    {"addr|adr|addy", "address"},
    {"bday|b-day|bdy", "birthday"},
    {"cell", "phone"},
    {"whens", "when's"},
    {"wheres", "where's"},
    {"whats|wats", "what's"},
    {"abt", "about"},
    {"w/", "with"},
    {"mon", "monday"},
    {"tues|tue", "tuesday"},
    {"weds|wed", "wednesday"},
    {"thurs|thur|thu", "thursday"},
    {"fri", "friday"},
    {"sat", "saturday"},
    {"pls|plz", ""},
}};

// Each shorthand as a whole word: after white space or "(", before white
// space, "?", ".", "," or ")".
const std::deque<Find::Pattern> wordPatterns = [] {
    // Built in the order of `written`, so wordPatterns[i] and writtenTemplates[i] always belong to
    // written[i]; expand walks all three with one index.
    std::deque<Find::Pattern> all;
    for (const auto& entry : written) {
        // The look-behind needs a space or "(" and the look-ahead a space or one of ?.,) so "mon"
        // inside "money" stays as it is; expand's padding gives the first and last word that
        // space.
        all.emplace_back("(?<=[\\s(])(?:" + std::string(entry.first) + ")(?=[\\s?.,)])", false,
                         std::source_location::current());
    }
    return all;
}();

const std::vector<std::string> writtenTemplates = [] {
    std::vector<std::string> all;
    for (const auto& entry : written) all.push_back(Find::escapedTemplate(entry.second));
    return all;
}();

// A lone 4 stands for "for" only before a word that follows "for" and is
// never counted or a time of day ("thanks 4 the help", "4 u"): "top 4 tips",
// "meeting 4 pm" and "4 a.m." keep their digit.
const Find::Pattern loneFor(
    "(?<=[a-z]) 4 (?!a\\.m\\b)(?=(?:the|a|an|me|you|u|him|her|us|them|it|my|your|ur|his|its|our|their|this|that|"
    "these|those|now|sure|real|ever|good|once|free|lunch|dinner|breakfast|brunch|today|tonight|tomorrow|everyone|"
    "everybody|anyone|all|what|how|why|later|long|example|instance)\\b)");
const Find::Pattern loneWith("(?<=[a-z]) w (?=[a-z])");
// A "#" after a word at the very end, with trailing spaces allowed since expand leaves one: "whats
// her cell #" is already "what's her phone #" at this step and ends "phone number".
const Find::Pattern trailingNumberSign("(?<=[a-z]) #(?= *$)");
// "weekend after next" already says which weekend.
const Find::Pattern bareWeekend("(?<!this |next |the |last )\\bweekend\\b(?! after next\\b)");

// --- terse calendar questions ---------------------------------------------
const Find::Pattern kana("[\\p{Hiragana}\\p{Katakana}]");
const Find::Pattern han("\\p{Han}");
const Find::Pattern hangul("[가-힣]");
const Find::Pattern agendaJa(
    "^(?:私の|僕の|俺の)?(?:¤ ?(?:の|は)? ?)+(?:予定|スケジュール|会議|ミーティング|打ち合わせ|カレンダー)(?:は|を)?(?: ?(?:何|なに|ある|教えて|見せて|確認|一覧))*$");
const Find::Pattern nextJa("^次の(?:予定|会議|ミーティング|打ち合わせ)(?:は|を)?(?: ?(?:何|いつ|教えて|見せて))*$");
const Find::Pattern detailKo(
    "^((?:[가-힣a-z0-9:]{1,12} ){0,3})(일정|미팅|회의|약속|회식|리뷰|면담|모임|콜|싱크|보고|상담|심사|저녁|점심|인터뷰|회고|스탠드업|데일리|킥오프|싱크|면접|인터뷰|워크숍|워크샵|세미나|치과|병원|검진|진료|미용실) ?(링크|줌 ?링크|미트 ?링크|팀즈 ?링크|몇 ?시|시간|장소|어디)$");
const Find::Pattern vagueKo("^(?:그|이|저|이번|다음|지난|우리|너|무슨|어떤|어느|팀|첫)(?: |$)");
const Find::Pattern specificKindKo(
    "^(?:회고|스탠드업|데일리|킥오프|싱크|면접|인터뷰|워크숍|워크샵|세미나|치과|병원|검진|진료|미용실)$");
const Find::Pattern placeKo("장소|어디");
const Find::Pattern othersEn("\\b(?:your|our|we|you|u|ur|his|her|their|they|he|she|us|everyone|did|does|is|was|were)\\b");
const Find::Pattern agendaEn("^(?:[¤](?:'s)? )?(?:my )?(?:schedule|agenda|calendar|meetings|events|plans)(?: (?:for |on )?[¤])?$");
const Find::Pattern detailEn(
    "^(?:the |my )?((?:[a-z0-9:&'-]+ ){0,3})(meeting|call|review|lunch|dinner|1:1|one-on-one|prep|sync|standup|stand-up|retro|kickoff|sync|qbr|interview|demo|check-in|offsite|workshop|dentist|appointment)(?: (?:zoom|meet|teams|video))? (link|time|place|location|address)$");
const Find::Pattern vagueEn("^(?:the|a|this|that|next|first|last|new|team|free|screen|bed|lunch|dinner)$");
const Find::Pattern specificKindEn("^(?:standup|stand-up|retro|kickoff|sync|qbr|interview|demo|check-in|offsite|workshop|dentist|appointment)$");
const Find::Pattern firstNextEn("^(?:my )?(first|next) (?:meeting|event|call|appointment)(?: (?:on |for )?[¤])?$");
const Find::Pattern remindersJa(
    "^(?:¤ ?(?:の|は)? ?)*(?:リマインダー|やること|タスク|todo|to-?do)(?:リスト)?(?:は|を)?(?: ?(?:何|教えて|見せて|一覧))*$");
const Find::Pattern remindersEn(
    "^(?:my )?(?:to-?do|todo|to do) list$|^whats (?:still )?left to do(?: [¤])?$|^[¤](?:'s)? (?:to-?dos|todos|reminders)$|^(?:to-?dos|todos|reminders) (?:for )?[¤]$");

// Any kana settles it; Han counts only without Hangul, so "会議" reads as Japanese while Korean text
// mixing Han and Hangul does not.
bool japanese(std::string_view t) { return Find::has(kana, t) || (Find::has(han, t) && !Find::has(hangul, t)); }

std::string group(const Find::Groups& g, std::size_t i) { return i < g.size() && g[i] ? *g[i] : std::string(); }

}  // namespace

// Example: "tmrw mtg w/ ana" is padded to " tmrw mtg w/ ana ", becomes " tomorrow meeting with ana
// " through the table, and is returned trimmed.
std::string expand(std::string_view text) {
    std::string s = " ";
    s += platform::trimWhitespaceAndNewlines(text);
    s += ' ';
    for (std::size_t i = 0; i < written.size(); ++i) s = Find::replace(wordPatterns[i], s, writtenTemplates[i]);
    // The pattern consumes the spaces around the 4, so the replacement puts them back: "thanks 4
    // the help" becomes "thanks for the help", while "4 pm" keeps its digit.
    s = Find::replace(loneFor, s, " for ");
    s = Find::replace(loneWith, s, " with ");
    s = Find::replace(trailingNumberSign, s, " number");
    // Runs after the table, so "wknd" is already "weekend" here: "free wknd?" becomes "free this
    // weekend?", while "next weekend" is left alone.
    s = Find::replace(bareWeekend, s, "this weekend");
    return std::string(platform::trimWhitespace(s));
}

std::optional<Job::EventAsk> events(const Asking::Plain& plain) {
    using EventAsk = Job::EventAsk;
    const std::string& t = plain.text;
    if (plain.question || AskText::count(t) > 40 || AskText::spokenToSomeone(t)) return std::nullopt;
    const bool dated = t.find(Asking::dateMarker) != std::string::npos;
    if (japanese(t)) {
        if (dated && Find::has(agendaJa, t)) return EventAsk::agenda;
        if (Find::has(nextJa, t)) return EventAsk::next;
        return std::nullopt;
    }
    if (plain.korean) {
        const auto m = Find::first(detailKo, t);
        if (!m) return std::nullopt;
        const std::string words(platform::trimWhitespaceAndNewlines(group(*m, 1)));
        // With words before the kind, the first of them must not be vague; with none, the kind
        // itself must be specific. "회고 링크" gives link, "회의 시간" alone gives nothing, "팀 회의 시간" is
        // turned away by "팀", and "마케팅 회의 장소" gives place.
        if (!words.empty() ? Find::has(vagueKo, words) : !Find::has(specificKindKo, group(*m, 2))) return std::nullopt;
        const std::string detail = group(*m, 3);
        if (detail.find("링크") != std::string::npos) return EventAsk::link;
        return Find::has(placeKo, detail) ? EventAsk::place : EventAsk::time;
    }
    if (Find::has(othersEn, t)) return std::nullopt;
    if (dated && Find::has(agendaEn, t)) return EventAsk::agenda;
    if (const auto m = Find::first(detailEn, t)) {
        const std::string words(platform::trimWhitespaceAndNewlines(group(*m, 1)));
        // The same rule as the Korean branch, but vagueEn must match the whole word group, so only
        // a single vague word turns the question away. "standup link" gives link, "meeting time"
        // alone gives nothing, "budget review time" gives time. A leading "the" or "my" lies
        // outside group 1, so "the meeting link" counts as having no words.
        if (!words.empty() ? Find::has(vagueEn, words) : !Find::has(specificKindEn, group(*m, 2))) return std::nullopt;
        const std::string detail = group(*m, 3);
        if (detail == "link") return EventAsk::link;
        return detail == "time" ? EventAsk::time : EventAsk::place;
    }
    if (const auto m = Find::first(firstNextEn, t)) {
        return group(*m, 1) == "first" ? EventAsk::first : EventAsk::next;
    }
    return std::nullopt;
}

// Unlike events(), there is no spokenToSomeone check, and Korean text always gives false.
bool reminders(const Asking::Plain& plain) {
    const std::string& t = plain.text;
    if (plain.question || AskText::count(t) > 40) return false;
    if (japanese(t)) return Find::has(remindersJa, t);
    if (plain.korean) return false;
    return Find::has(remindersEn, t);
}

}  // namespace velmoran::Terse

/*
 * Prepares a text before it is translated and repairs a translated result afterwards. `ready` is
 * the path in: it detects the source language, repairs the UTF-8, rewrites colloquial Korean and
 * Vietnamese minutes, turns relative-day words into the target's words or dates, and for Korean
 * sources rewrites clock times and readies names for romanisation before amounts are handled.
 * `clocks`, `halfless`, `addressed`, `keeping` and `commit` are separate passes over a result,
 * each compared against the source or draft it came from. The day-word patterns are built once at
 * load time from `said()`, and the replacement phrases come from `days()`, both keyed by language
 * and then by key.
 */
#include "VelmoranKit/Engine/Wording.hpp"

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <source_location>
#include <unordered_set>
#include <utility>

#include "Platform/Foundation/CalendarMath.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/Facts.hpp"
#include "VelmoranKit/Text/Amounts.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Lang.hpp"
#include "VelmoranKit/Text/TextScan.hpp"

namespace velmoran {

namespace {

// The keys in the order their words are rewritten: the longer phrases first,
// and "four" (그글피) before "three" (글피).
constexpr std::array<std::string_view, 8> keyOrder = {"week2", "weekAgo2", "month2", "four",
                                                      "three", "threeAgo", "before", "after"};

// How far from now each dated key lies, in days: "after" is now + 2, "threeAgo" is now − 3. Only
// these five keys are ever replaced by dates; week2, weekAgo2 and month2 never are.
struct Offset {
    std::string_view key;
    int days;
};
constexpr std::array<Offset, 5> offsets = {{{"after", 2}, {"three", 3}, {"four", 4}, {"before", -2}, {"threeAgo", -3}}};

// The relative-day words of each language (`said`), registered.
const std::map<std::string_view, Find::PatternTable, std::less<>> saidPatterns = [] {
    std::map<std::string_view, Find::PatternTable, std::less<>> out;
    for (const auto& [language, phrases] : Wording::said()) {
        // One pattern table per source language, built in place from that language's
        // key-to-pattern map in `said()`.
        out.try_emplace(language, phrases, std::source_location::current());
    }
    return out;
}();

// The Korean weekdays of the week after next ("다다음 주 월요일"), Monday first.
const std::deque<Find::Pattern> weekAfterNextDays = [] {
    // Index i of this array is the day's distance from Monday, and `relativeDays` adds that index
    // to the date of the Monday of the week after next.
    static constexpr std::array<std::string_view, 7> weekdays = {"월", "화", "수", "목", "금", "토", "일"};
    const std::string week2(Wording::said().at("ko").at("week2"));
    std::deque<Find::Pattern> out;
    for (const std::string_view day : weekdays) {
        // Each pattern is the week2 alternatives, an optional space, the weekday and 요일, so "다다음 주
        // 월요일" and "담담주 화요일" both match.
        out.emplace_back("(?:" + week2 + ") ?" + std::string(day) + "요일", false, std::source_location::current());
    }
    return out;
}();

// 낼 is read as tomorrow in three cases only: at the start of the text, after punctuation, 그럼 or 우리
// when a plan, meal or hour follows ("낼 3시" becomes "내일 3시"); when a part of the day and a count
// follow; or when a particle follows and then a non-Hangul character or the end.
const Find::Pattern koreanTomorrow{
    R"((?:(?:(?<=^)|(?<=[.!?,~\n])|(?<=[.!?,~\n] )|(?<=그럼 )|(?<=우리 ))낼(?= ?(?:볼래|볼까|봐|보자|만나|뭐 ?해|머 ?해|저녁|점심|아침|오전|오후|[0-9]{1,2}시|시간 ?(?:있|괜|어때)))|(?<![가-힣])낼(?= (?:새벽|아침|오전|점심|오후|저녁|밤) ?(?:[0-9]|한|두|세|네|다섯|여섯|일곱|여덟|아홉|열|에|쯤))|(?<![가-힣])낼(?=(?:도|은|까지|부터|이나)(?:[^가-힣]|$))))"};
// 담 주 becomes "다음 주" only when no Hangul comes before it and a particle, a weekday or a non-Hangul
// character comes after it.
const Find::Pattern koreanNextWeek{R"((?<![가-힣])담 ?주(?=[^가-힣]|에|엔|까지|부터|중|월|화|수|목|금|토|일))"};
const Find::Pattern koreanNextDay{R"((?<![가-힣])담 ?날)"};
// Group 1 keeps the weekday, so "금욜" becomes "금요일".
const Find::Pattern koreanShortWeekday{R"(([월화수목금토일])욜)"};
// Garlic cloves and tangerine segments are counted in 쪽 too; they are not pages.
const Find::Pattern koreanPages{
    R"((?<!마늘 )(?<!마늘)(?<!귤 )([0-9]) ?쪽(?=[^가-힣]|에|의|부터|까지|만|을|이|은|도|짜리|분량|$))"};

// Step 4 of `ready`: the relative days of the source said in the target's words or as dates.
std::string relativeDays(std::string text, std::string_view source, std::string_view target,
                         const std::optional<Wording::Dating>& dated) {
    // The text is returned unchanged when the source has no day-word patterns or when source and
    // target are the same language.
    const auto words = saidPatterns.find(source);
    if (words == saidPatterns.end() || source == target) return text;
    const Find::PatternTable& patterns = words->second;

    // Starts from the target's own phrase for each key. A key the target lacks has no phrase, so
    // its source words are left as they stand.
    std::map<std::string_view, std::string> phrases;
    if (const auto known = Wording::days().find(target); known != Wording::days().end()) {
        for (const auto& [key, phrase] : known->second) phrases.emplace(key, phrase);
    }
    if (dated) {
        // Dates are written in the target's words, or the source's when plain.
        const std::string_view language = dated->plain ? source : target;
        const platform::CalendarMath math(dated->calendar);
        // Gives the month and day of now + n in `language`. If the calendar cannot add the days it
        // gives nullopt, and that key keeps its word phrase, or has none.
        const auto dayAfter = [&](long long n) -> std::optional<std::string> {
            const auto day = math.adding(n, platform::CalendarMath::Unit::day, dated->now);
            if (!day) return std::nullopt;
            return math.monthDay(*day, language);
        };
        if (source == "ko") {
            // The weekdays of the week after next are whole dates: Monday of
            // that week is `base` days from now.
            const int w = math.weekday(dated->now);
            // Worked values: for w = 2, (2+5)%7 = 0 and base is 14; for w = 1, base is 8. Either
            // way base through base+6 are seven consecutive days, Monday first.
            const int base = 14 - ((w + 5) % 7);
            for (int i = 0; i < 7; ++i) {
                const Find::Pattern& pattern = weekAfterNextDays[static_cast<std::size_t>(i)];
                // This runs before the key loop below so that the whole "다다음 주 월요일" becomes a
                // date. Otherwise the week2 pattern would take "다다음 주" and leave the weekday
                // behind.
                if (!Find::has(pattern, text)) continue;
                if (const auto date = dayAfter(base + i)) text = Find::replace(pattern, text, Find::escapedTemplate(*date));
            }
        }
        // A date overwrites the target's word for that key: with dating, "after" becomes the month
        // and day two days from now.
        for (const Offset& offset : offsets) {
            if (const auto date = dayAfter(offset.days)) phrases[offset.key] = *date;
        }
        // Plain dating drops the week- and month-scale phrases, so their source words stay as
        // written.
        if (dated->plain) {
            phrases.erase("week2");
            phrases.erase("weekAgo2");
            phrases.erase("month2");
        }
    }
    // A key is skipped when the source has no pattern for it or no phrase was found. An English
    // source, for example, has no "four" pattern.
    for (const std::string_view key : keyOrder) {
        const Find::Pattern* pattern = patterns.find(key);
        const auto phrase = phrases.find(key);
        if (pattern == nullptr || phrase == phrases.end()) continue;
        text = Find::replace(*pattern, text, Find::escapedTemplate(phrase->second));
    }
    return text;
}

// The colloquial Korean spellings a translating model misreads.
std::string standardKorean(std::string text) {
    // 낼 (tomorrow) only where a plan, a meal, a time or a particle follows it.
    text = Find::replace(koreanTomorrow, text, "내일");
    // Each spelling is made standard before the later passes see it: "담주" becomes "다음 주" and "담날"
    // becomes "다음 날".
    text = Find::replace(koreanNextWeek, text, "다음 주");
    text = Find::replace(koreanNextDay, text, "다음 날");
    text = Find::replace(koreanShortWeekday, text, "$1요일");
    // "3쪽" becomes "3페이지"; group 1 is the digit.
    text = Find::replace(koreanPages, text, "$1페이지");
    return text;
}

}  // namespace

const Wording::Table& Wording::said() {
    // The lookbehinds stop a shorter word from matching inside a longer one. (?<!그)글피 skips the 글피
    // in 그글피, and (?<!大)[后後]天 skips the 后天 in 大后天. Korean is the only language with all eight
    // keys.
    static const Table table = {
        {"ko",
         {{"week2", "다다음 ?주|담담 ?주"},
          {"weekAgo2", "지지난 ?주|저저번 ?주"},
          {"month2", "다다음 ?달|담담 ?달"},
          {"four", "그글피"},
          {"three", "(?<!그)글피"},
          {"threeAgo", "그끄저께|그끄제|그그저께|그그제"},
          {"before", "(?<!엊)(?:그저께|그제(?!야|서))"},
          {"after", "내일 ?모레|낼모레|(?<![가-힣])모레(?!시계)"}}},
        {"en",
         {{"week2", R"(\b(?:the )?week after next\b)"},
          {"weekAgo2", R"(\b(?:the )?week before last\b)"},
          {"month2", R"(\b(?:the )?month after next\b)"},
          {"after", R"(\b(?:the )?day after tomorrow\b)"},
          {"before", R"(\b(?:the )?day before yesterday\b)"}}},
        {"ja",
         {{"week2", "再来週|さ来週|翌々週"},
          {"weekAgo2", "先々週"},
          {"month2", "再来月|さ来月"},
          {"after", "明後日|あさって"},
          {"three", "しあさって"},
          {"before", "一昨日|おととい"}}},
        {"zh",
         {{"week2", "下下(?:个|個)?(?:周|週|星期|礼拜)(?![一二三四五六日天])"},
          {"weekAgo2", "上上(?:个|個)?(?:周|週|星期|礼拜)(?![一二三四五六日天])"},
          {"month2", "下下(?:个|個)月"},
          {"three", "大[后後]天"},
          {"after", "(?<!大)[后後]天"},
          {"before", "(?<!大)前天"}}},
        {"es", {{"after", R"(\bpasado mañana\b)"}, {"before", R"(\banteayer\b|\bantier\b)"}}},
        {"fr", {{"after", R"(\baprès-demain\b)"}, {"before", R"(\bavant-hier\b)"}}},
        {"de", {{"after", R"(\bübermorgen\b)"}, {"before", R"(\bvorgestern\b)"}}},
        {"it", {{"after", R"(\bdopodomani\b)"}, {"before", R"(\bl'altro ieri\b)"}}},
        {"pt", {{"after", R"(\bdepois de amanhã\b)"}, {"before", R"(\banteontem\b)"}}},
        {"vi", {{"after", R"(\bngày (?:kia|mốt)\b)"}, {"before", R"(\bhôm kia\b)"}}},
    };
    // Used only to find the day words in the source text; the words written in their place come
    // from `days()`.
    return table;
}

const Wording::Table& Wording::days() {
    // These are the phrases written into the target. Korean has no "four" or "threeAgo", and nl,
    // sv, da, nb and tr have no week- or month-scale keys, so without dates those source words
    // stay untranslated.
    static const Table table = {
        {"en",
         {{"week2", "the week after next"},
          {"weekAgo2", "the week before last"},
          {"month2", "the month after next"},
          {"after", "the day after tomorrow"},
          {"three", "three days from now"},
          {"four", "four days from now"},
          {"before", "the day before yesterday"},
          {"threeAgo", "three days ago"}}},
        {"ja",
         {{"week2", "再来週"},
          {"weekAgo2", "先々週"},
          {"month2", "再来月"},
          {"after", "明後日"},
          {"three", "3日後"},
          {"four", "4日後"},
          {"before", "一昨日"},
          {"threeAgo", "3日前"}}},
        {"zh",
         {{"week2", "下下周"},
          {"weekAgo2", "上上周"},
          {"month2", "下下个月"},
          {"after", "后天"},
          {"three", "大后天"},
          {"four", "四天后"},
          {"before", "前天"},
          {"threeAgo", "三天前"}}},
        {"es",
         {{"week2", "dentro de dos semanas"},
          {"weekAgo2", "hace dos semanas"},
          {"month2", "dentro de dos meses"},
          {"after", "pasado mañana"},
          {"three", "dentro de tres días"},
          {"four", "dentro de cuatro días"},
          {"before", "anteayer"},
          {"threeAgo", "hace tres días"}}},
        {"fr",
         {{"week2", "dans deux semaines"},
          {"weekAgo2", "il y a deux semaines"},
          {"month2", "dans deux mois"},
          {"after", "après-demain"},
          {"three", "dans trois jours"},
          {"four", "dans quatre jours"},
          {"before", "avant-hier"},
          {"threeAgo", "il y a trois jours"}}},
        {"de",
         {{"week2", "übernächste Woche"},
          {"weekAgo2", "vorletzte Woche"},
          {"month2", "übernächsten Monat"},
          {"after", "übermorgen"},
          {"three", "in drei Tagen"},
          {"four", "in vier Tagen"},
          {"before", "vorgestern"},
          {"threeAgo", "vor drei Tagen"}}},
        {"it",
         {{"week2", "tra due settimane"},
          {"weekAgo2", "due settimane fa"},
          {"month2", "tra due mesi"},
          {"after", "dopodomani"},
          {"three", "tra tre giorni"},
          {"four", "tra quattro giorni"},
          {"before", "l'altro ieri"},
          {"threeAgo", "tre giorni fa"}}},
        {"pt",
         {{"week2", "daqui a duas semanas"},
          {"weekAgo2", "há duas semanas"},
          {"month2", "daqui a dois meses"},
          {"after", "depois de amanhã"},
          {"three", "daqui a três dias"},
          {"four", "daqui a quatro dias"},
          {"before", "anteontem"},
          {"threeAgo", "há três dias"}}},
        {"vi",
         {{"week2", "tuần sau nữa"},
          {"weekAgo2", "tuần trước nữa"},
          {"month2", "tháng sau nữa"},
          {"after", "ngày kia"},
          {"three", "ba ngày nữa"},
          {"four", "bốn ngày nữa"},
          {"before", "hôm kia"},
          {"threeAgo", "ba ngày trước"}}},
        {"nl",
         {{"after", "overmorgen"},
          {"three", "over drie dagen"},
          {"four", "over vier dagen"},
          {"before", "eergisteren"},
          {"threeAgo", "drie dagen geleden"}}},
        {"sv",
         {{"after", "i övermorgon"},
          {"three", "om tre dagar"},
          {"four", "om fyra dagar"},
          {"before", "i förrgår"},
          {"threeAgo", "för tre dagar sedan"}}},
        {"da",
         {{"after", "i overmorgen"},
          {"three", "om tre dage"},
          {"four", "om fire dage"},
          {"before", "i forgårs"},
          {"threeAgo", "for tre dage siden"}}},
        {"nb",
         {{"after", "i overmorgen"},
          {"three", "om tre dager"},
          {"four", "om fire dager"},
          {"before", "i forgårs"},
          {"threeAgo", "for tre dager siden"}}},
        {"tr",
         {{"after", "öbür gün"},
          {"three", "üç gün sonra"},
          {"four", "dört gün sonra"},
          {"before", "evvelsi gün"},
          {"threeAgo", "üç gün önce"}}},
        {"ko",
         {{"week2", "다다음 주"},
          {"weekAgo2", "지지난주"},
          {"month2", "다다음 달"},
          {"after", "모레"},
          {"three", "글피"},
          {"before", "그저께"}}},
    };
    return table;
}

namespace {

// "15p" becomes "15 phút". The lookbehind rejects a digit or colon before the number, so in
// "10:15p" neither "15p" nor "5p" matches.
const Find::Pattern vietnameseMinutes{R"((?<![0-9:])([0-9]{1,2}) ?p\b)"};
// "3시 반" becomes "3시 30분", with group 1 keeping the hour and 시. 반 matches only when a non-Hangul,
// non-digit character, the end or a listed particle follows it, so a longer word beginning with 반
// is left alone.
const Find::Pattern koreanHalfHour{
    R"(((?:[0-9]{1,2}|한|두|세|네|다섯|여섯|일곱|여덟|아홉|열|열한|열두) ?시) ?반(?:(?![가-힣0-9])|(?=에|으로|까지|부터|쯤|이|은|정도|경|도)))"};

// Twelve o'clock said with a part of the day: after midnight (hour 0) or after noon (12).
struct TwelveOClock {
    Find::Pattern pattern;
    int hour;
};
// Group 1 is the optional minutes: 반 or "N분". (?!간) keeps 12시간 from being taken as a clock time.
const TwelveOClock twelveOClocks[] = {
    {Find::Pattern{R"((?:오전|새벽|밤|자정) ?12시(?!간)(?: ?(반|[0-9]{1,2}분))?)"}, 0},
    {Find::Pattern{R"((?:오후|낮|점심) ?12시(?!간)(?: ?(반|[0-9]{1,2}분))?)"}, 12},
};
// 자정 and 정오 are replaced only before these particles, so the bare 자정 in the midnight row above is
// first read as a part of the day.
const Find::Pattern midnight{"자정(?=에|까지|부터|이후|쯤)"};
const Find::Pattern noon{"정오(?=에|까지|부터|이후|쯤)"};

// Group 1 is the hour with 시, for example "3시" in "오후 3시".
const Find::Pattern partOfDayHour{R"((?:오전|오후|새벽|저녁) ([0-9]{1,2}시))"};

// "...할지 물어봐 주세요." becomes "...할지 여쭤봅니다."; group 1 keeps the ending before the request.
const Find::Pattern askPolitely{R"((는지|을지|울지|일지|인지|할지|될지) ?(?:좀 )?(?:물어봐|여쭤봐) ?주세요[.!]?)"};
// Finds the neighbour a request is addressed to, allowing up to ten characters other than a comma
// or period between the neighbour word and the particle.
const Find::Pattern neighbourAsked{R"((윗집|아랫집|옆집)[^,.]{0,10}(?:한테|에게|께|에) )"};
// The neighbour a request is for, as the result names the writer.
const Find::PatternTable neighbourNamed{
    {"윗집", "윗집(?: ?[0-9]{2,4}호)?(?=입니다|이에요|예요|인데요)"},
    {"아랫집", "아랫집(?: ?[0-9]{2,4}호)?(?=입니다|이에요|예요|인데요)"},
    {"옆집", "옆집(?: ?[0-9]{2,4}호)?(?=입니다|이에요|예요|인데요)"},
};

// Groups: 1 is the type (case-insensitive), 2 a parenthesised scope of at most 30 characters, 3
// the breaking "!", and 4 the subject. "type" is accepted as a type so that `commit` can treat it
// as untyped.
const Find::Pattern commitLine{
    R"(^(?i)(feat|fix|docs|style|refactor|perf|test|build|ci|chore|revert|type)(\([^)]{1,30}\))?(!)?: ?(.+)$)"};
const Find::Pattern fixSaid{R"(고침|고쳤|(?i)\bfix(?:ed)?\b)"};
// The commit type a draft or subject suggests, tried in order.
struct Cue {
    Find::Pattern pattern;
    std::string_view type;
};
// The first matching cue wins, so a text that mentions both a bug and "add" is typed as fix.
const Cue commitCues[] = {
    {Find::Pattern{R"((?i)\b(?:fix(?:es|ed)?|bug|crash(?:es|ed|ing)?|broken)\b|고침|고쳤|수정|버그|크래시|오류|에러)"}, "fix"},
    {Find::Pattern{R"((?i)\b(?:docs?|readme)\b|문서)"}, "docs"},
    {Find::Pattern{R"((?i)\b(?:refactor|clean ?up|rename))"}, "refactor"},
    {Find::Pattern{R"((?i)\btests?\b|테스트)"}, "test"},
    {Find::Pattern{R"((?i)\b(?:add|new|support|implement|allow)|추가|새로|지원|구현)"}, "feat"},
};
// Removes a leading "fix"/"fixes"/"fixed", with or without a colon, before a word character, so a
// fix subject does not repeat its type.
const Find::Pattern fixPrefix{R"(^(?i)fix(?:es|ed)?:? (?=\w))"};

}  // namespace

Wording Wording::ready(std::string_view text, std::string_view to, const std::vector<std::string>& languages,
                       const std::optional<Dating>& dated) {
    // The source language is detected from the text among `languages`; the result is compared with
    // `target` by exact code.
    const std::string target = Lang::base(to);
    const std::string source = Lang::detect(text, languages);
    Wording out;
    out.text = platform::repairUtf8(text);

    // Colloquial Korean is made standard first, so the relative-day and clock patterns below see
    // the standard spellings.
    if (source == "ko") out.text = standardKorean(std::move(out.text));
    if (source == "vi") out.text = Find::replace(vietnameseMinutes, out.text, "$1 phút");
    out.text = relativeDays(std::move(out.text), source, target, dated);

    // Clock times are only rewritten for a Korean source. Twelve o'clock is handled before half
    // hours, so "오후 12시 반" is written as a clock by `clocks`.
    if (source == "ko") {
        out.text = clocks(out.text, target);
        out.text = Find::replace(koreanHalfHour, out.text, "$1 30분");
        bool latin = false;
        // The target counts as Latin-script when it appears in `Romanize::latinLanguages`.
        // Japanese and Chinese targets take the `han` path instead, with the flag set for Chinese.
        // Any other target skips both.
        for (const std::string_view code : Romanize::latinLanguages) latin = latin || code == target;
        if (latin) {
            Romanize::Prepared prepared = Romanize::ready(out.text);
            out.text = std::move(prepared.text);
            out.put = std::move(prepared.put);
        } else if (target == "ja" || target == "zh") {
            Romanize::Prepared prepared = Romanize::han(out.text, target == "zh");
            out.text = std::move(prepared.text);
            out.put = std::move(prepared.put);
        }
    }
    // Amounts are readied for every source language.
    out.text = Amounts::ready(out.text, target);
    return out;
}

std::string Wording::clocks(std::string_view text, std::string_view to) {
    const bool english = to == "en";
    std::string out = platform::repairUtf8(text);
    for (const TwelveOClock& row : twelveOClocks) {
        const std::vector<Find::Match> matches = Find::ranges(row.pattern, out);
        if (matches.empty()) continue;
        std::string written;
        std::size_t from = 0;
        // The cursor turns each match's location into a byte offset into `out`, which the appends
        // below need.
        TextScan::ByteCursor cursor(out);
        for (const Find::Match& m : matches) {
            const std::size_t start = cursor.at(m.range.location);
            const std::size_t end = cursor.at(m.range.location + m.range.length);
            // A match that begins before the previous one ended, or that ends before it starts, is
            // skipped and left in the text.
            if (start < from || end < start) continue;
            std::string minutes = "00";
            const std::optional<std::string> said = m.groups.size() > 1 ? m.groups[1] : std::nullopt;
            if (said && *said == "반") {
                minutes = "30";
            } else if (said) {
                int value = 0;
                // Only the digits are read, so "5분" gives 5 and then "05".
                for (const char c : *said) {
                    if (c >= '0' && c <= '9') value = value * 10 + (c - '0');
                }
                minutes = (value < 10 ? "0" : "") + std::to_string(value);
            }
            std::string clock;
            // English: "새벽 12시" becomes "12 AM" and "오후 12시 반" becomes "12:30 PM". Other targets
            // get 24-hour forms: "0:00" or "12:30".
            if (english) {
                clock = minutes == "00" ? "12" : "12:" + minutes;
                clock += row.hour == 0 ? " AM" : " PM";
            } else {
                clock = (row.hour == 0 ? "0:" : "12:") + minutes;
            }
            written.append(out, from, start - from);
            written.append(clock);
            from = end;
        }
        // The tail after the last match is kept, and `out` is replaced before the second row runs,
        // so the noon row scans the text as the midnight row left it.
        written.append(out, from, std::string::npos);
        out = std::move(written);
    }
    if (english) {
        out = Find::replace(midnight, out, "midnight");
        out = Find::replace(noon, out, "noon");
    }
    return out;
}

// Drops the part of the day that a translation added. If a source says "3시에" and the result says
// "오후 3시에", the result becomes "3시에". This only happens when some source mentions the hour and no
// source puts a part-of-day word before it.
std::string Wording::halfless(std::string_view result, const std::vector<std::string>& sources) {
    std::string out(result);
    const std::vector<Find::Groups> matches = Find::all(partOfDayHour, out);
    // At most a few hundred distinct words and hours can match, so each is
    // decided once however often the result repeats it.
    std::unordered_set<std::string> done;
    for (const Find::Groups& g : matches) {
        if (g.size() < 2 || !g[0] || !g[1]) continue;
        const std::string& whole = *g[0];
        const std::string& hour = *g[1];
        if (!done.insert(whole).second) continue;
        bool mentioned = false;
        for (const std::string& source : sources) mentioned = mentioned || source.find(hour) != std::string::npos;
        if (!mentioned) continue;
        // Allows up to four non-digit characters between the part of day and the hour, so "오후 늦게
        // 3시" in a source still counts as naming the part of day.
        const std::string named = R"((?:오전|오후|새벽|저녁|아침|밤|낮)[^0-9]{0,4})" + Find::escapedPattern(hour);
        bool partOfDay = false;
        for (const std::string& source : sources) partOfDay = partOfDay || Find::has(named, source);
        if (partOfDay) continue;
        // Every copy of the whole phrase is replaced at once, which is why each phrase only needs
        // to be decided once.
        out = platform::replacedAll(out, whole, hour);
    }
    return out;
}

std::string Wording::addressed(std::string_view result, std::string_view request) {
    // The polite rewrite applies whatever the request says.
    std::string out = Find::replace(askPolitely, result, "$1 여쭤봅니다.");
    const auto neighbour = Find::first(neighbourAsked, request);
    if (!neighbour || neighbour->size() < 2 || !(*neighbour)[1]) return out;
    const std::string& addressee = *(*neighbour)[1];
    // The writer is the opposite neighbour: a request to 윗집 comes from 아랫집, and the reverse; 옆집
    // stays 옆집.
    const std::string writer = addressee == "윗집" ? std::string("아랫집") : addressee == "아랫집" ? std::string("윗집") : addressee;
    const Find::Pattern* named = neighbourNamed.find(addressee);
    if (named == nullptr) return out;
    // Where the result introduces the writer as the addressee, for example "윗집 301호입니다", the
    // match, unit number included, becomes the writer: "아랫집입니다".
    return Find::replace(*named, out, Find::escapedTemplate(writer));
}

namespace {

// A source with more distinct codes or links than this is a listing, not a
// message; the passes stay linear in the result by looking at no more.
constexpr std::size_t mostFacts = 64;

bool alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string_view trimMarks(std::string_view code) {
    while (!code.empty() && (code.front() == '#' || code.front() == '*')) code.remove_prefix(1);
    while (!code.empty() && (code.back() == '#' || code.back() == '*')) code.remove_suffix(1);
    return code;
}

}  // namespace

// Puts back codes, a link and an emoji from the source that the result lost.
std::string Wording::keeping(std::string_view result, std::string_view source) {
    std::string out = platform::repairUtf8(result);

    const std::vector<std::string> codes = Facts::codes(source);
    std::unordered_set<std::string> tried;
    for (const std::string& code : codes) {
        if (tried.size() == mostFacts) break;
        // A code is skipped if it was already tried or if it already appears verbatim in `out`.
        if (!tried.insert(code).second || out.find(code) != std::string::npos) continue;
        // "#123*" trims to "123"; a code made only of marks trims to nothing and is skipped.
        const std::string_view core = trimMarks(code);
        if (core.empty()) continue;
        // Only a code standing on its own is the lost one: "123" inside
        // "0123" or "A123" is another number and stays.
        const std::string pattern =
            "(?<![0-9A-Za-z])[#*]?" + Find::escapedPattern(core) + "[#*]?(?![0-9A-Za-z])";
        const auto found = Find::first(pattern, out);
        if (!found || found->empty() || !(*found)[0]) continue;
        const std::string& text = *(*found)[0];
        // The match is rebuilt as a literal. When its edge is alphanumeric, a # or * next to it
        // also blocks the match, so an already marked copy stays as it is. For a source "#123" and
        // a result "123", the "123" becomes "#123".
        const std::string standing = (alnum(text.front()) ? "(?<![0-9A-Za-z#*])" : "(?<![0-9A-Za-z])") +
                                     Find::escapedPattern(text) +
                                     (alnum(text.back()) ? "(?![0-9A-Za-z#*])" : "(?![0-9A-Za-z])");
        // The text of the match as it stands, case and all.
        out = Find::replace(standing, out, Find::escapedTemplate(code), true);
    }

    // If the source ends with its last code and the result lacks it, the code is added in
    // parentheses: " (ABC-12)".
    if (!codes.empty()) {
        const std::string& last = codes.back();
        const std::string_view trimmed = platform::trimWhitespaceAndNewlines(source);
        if (out.find(last) == std::string::npos && trimmed.ends_with(last)) out += " (" + last + ")";
    }

    std::vector<std::string> links;
    std::unordered_set<std::string> seen;
    bool listing = false;
    for (const std::string& literal : Facts::literals(source)) {
        if (!literal.starts_with("http") || !seen.insert(literal).second) continue;
        // The count is checked after the insert, so the 65th distinct link marks a listing and no
        // link is restored.
        if (seen.size() > mostFacts) {
            listing = true;
            break;
        }
        if (out.find(literal) == std::string::npos) links.push_back(literal);
    }
    // Only a single missing link is restored. It goes on its own line when the result has several
    // lines, and after a space otherwise.
    if (!listing && links.size() == 1) {
        out += out.find('\n') != std::string::npos ? "\n" : " ";
        out += links.front();
    }

    // The result's characters are collected once, so each emoji is checked against a set rather
    // than by searching the text again.
    const std::vector<std::string> emoji = Facts::emoji(source);
    if (!emoji.empty()) {
        std::unordered_set<std::string_view> present;
        for (const std::string_view character : platform::characters(out)) present.insert(character);
        for (const std::string& e : emoji) {
            if (present.contains(e)) continue;
            // Only the first lost emoji counts, and only when it closes the source.
            if (source.ends_with(e)) out += " " + e;
            break;
        }
    }
    return out;
}

// Gives the result a conventional-commit header. A type it already has is kept, or corrected to
// fix; a missing type is guessed from the draft and the subject.
std::string Wording::commit(std::string_view result, std::string_view draft) {
    // Nothing written is nothing to dress as a commit: a bare "chore: " would
    // read as an answer.
    if (platform::trimWhitespaceAndNewlines(result).empty()) return std::string(result);
    std::vector<std::string_view> lines;
    std::size_t from = 0;
    while (true) {
        const std::size_t at = result.find('\n', from);
        lines.push_back(result.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
        // A result of 13 or more lines is returned unchanged.
        if (lines.size() > 12) return std::string(result);
        if (at == std::string_view::npos) break;
        from = at + 1;
    }

    const std::string first(lines.front());
    const auto line = Find::first(commitLine, first);
    const auto group = [&line](std::size_t i) -> std::string {
        return line && line->size() > i && (*line)[i] ? *(*line)[i] : std::string();
    };
    // Without a parsed header, the whole first line becomes the subject.
    std::string subject = line ? group(4) : first;
    const std::string context = std::string(draft) + " " + subject;

    // "type" stands for no type, so a literal "type:" header is typed again from the cues, the
    // same as a line with no header.
    std::string type = line ? platform::lowercased(group(1)) : "type";
    if (type != "type") {
        // A feat or chore becomes fix when the draft itself says fix or 고침/고쳤.
        if ((type == "feat" || type == "chore") && Find::has(fixSaid, draft)) type = "fix";
    } else {
        // The default is chore when no cue matches the draft and subject together: "버그 고침" gives
        // fix.
        type = "chore";
        for (const Cue& cue : commitCues) {
            if (Find::has(cue.pattern, context)) {
                type = cue.type;
                break;
            }
        }
    }

    subject = std::string(platform::trimWhitespace(subject));
    // "Fixed crash on start" becomes "crash on start", so the header does not read "fix: Fixed …".
    if (type == "fix") subject = Find::replace(fixPrefix, subject, "");

    // The scope and "!" come only from a parsed header; otherwise both groups are empty.
    std::string out = type + group(2) + group(3) + ": " + subject;
    // The lines after the first are kept exactly as they were.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        out += '\n';
        out += lines[i];
    }
    return out;
}

}  // namespace velmoran

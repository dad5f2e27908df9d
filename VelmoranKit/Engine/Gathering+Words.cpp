// Page, place and time-zone words of a user's notes.
#include <array>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/AppAsks+Patterns.hpp"
#include "VelmoranKit/Engine/Gathering+Detail.hpp"
#include "VelmoranKit/Engine/Gathering.hpp"
#include "VelmoranKit/Text/AskText.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Names.hpp"

namespace velmoran::Gathering {
namespace {

using AppAsks::group;
using std::optional;
using std::string;

// The app name, an optional Korean place particle, one space, then 2 to 40 characters of page
// words.
const AppAsks::PerApp pageAfter([](const AppAsks::Names& n) -> optional<string> {
    return "(?i)(?:" + n.called() + ")(?:에서|에 ?있는|의|에)? (.{2,40})";
});
// Page words written before the app name: lazily 2 to 40 characters with no sentence punctuation,
// ending in "에서", "에" or "에 있는".
const AppAsks::PerApp pageBefore([](const AppAsks::Names& n) -> optional<string> {
    return "(?i)([^,.!?]{2,40}?) ?(?:" + n.called() + ")(?:에서|에|에 있는)";
});
// Cuts from the first cue word after whitespace to the end. The caller adds a leading space so a
// cue at the very start is cut too.
const Find::Pattern pageCut("(?i)\\s(?:보고|보면서|내용으로|내용|찾아서|확인해서|참고해서|링크|문서|페이지|doc|docs|page|link)(?:\\s.*|$)");
// Greedy, so everything up to the last recipient marker and its space is removed.
const Find::Pattern recipient("^.*(?:한테|께|에게|단톡에|채널에)\\s");
const string stopKo =
    "보고|보면서|내용으로|내용|찾아서|찾아|확인해서|확인하고|참고해서|링크|문서|페이지|정중하게|공손하게|부드럽게|영어로|한국어로|요약해서|으로|로|알려|공지|써|보내|넣어|날짜|장소|시간|이랑|랑|그리고|해서|하고|있는|거|것|좀|다시|한번";
const string stopEn =
    "look|check|in|from|on|the|a|an|doc|docs|page|file|link|and|with|to|of|reply|politely|send|it|use|using|based|content|contents";
// Whole-word stop list: Korean is exact, English ignores case.
const Find::Pattern stop("^(?:" + stopKo + ")$|^(?i:" + stopEn + ")$");
// A particle is stripped only after two Hangul syllables, so "회의록을" becomes "회의록" but a
// two-syllable word such as "기로" is kept.
const Find::Pattern particle("(?<=[가-힣]{2})(?:이랑|랑|하고|에서|에|을|를|은|는|의|으로|로)$");

// Lazily up to four words before the field word, so the words nearest the field are captured.
const Find::Pattern placeAsked("([가-힣A-Za-z0-9&'.]+(?: [가-힣A-Za-z0-9&'.]+){0,3}?)(?:의)? ?(주소|위치|전화 ?번호|(?i:address|phone number))");
const Find::Pattern phoneWord("번호|phone");
const Find::Pattern placeRecipient("^.*(?:한테|께|에게|님께)\\s");
// Time words are removed so "내일 저녁 스타벅스 주소" keeps only the place name.
const Find::Pattern placeTimes(
    "(?:^| )(?:오늘|내일|모레|이번 ?주|다음 ?주|[월화수목금토일]요일|[월화수목금토일]욜|저녁|점심|아침|오전|오후|[0-9]{1,2}시(?: ?반)?)(?:에|의)?(?= |$)");
const Find::Pattern placeFiller("(?:에서|으로|에)$|(?:^| )(?:장소|그|거기|미팅|회의|일정|약속|모임)$");
const Find::Pattern floorNumber(" ?[0-9]{1,3}층$");
const Find::Pattern notAPlace("^(?:장소|저녁|점심|미팅|회의|일정|약속|모임|meeting|lunch|dinner|place)$");

struct ZoneRow {
    std::string_view names;
    std::string_view id;
    std::string_view ko;
    std::string_view en;
};
// Names are lowercase alternations because `zone` lowercases the text before matching. Row order
// decides ties.
constexpr std::array<ZoneRow, 12> zoneRows{{
    {"싱가포르|singapore|sgt", "Asia/Singapore", "싱가포르", "Singapore"},
    {"뉴욕|new york|nyc|est|edt|eastern", "America/New_York", "뉴욕", "New York"},
    {"엘에이|로스앤젤레스|샌프란시스코|실리콘 ?밸리|los angeles|san francisco|pst|pdt|pacific", "America/Los_Angeles", "미국 서부", "Pacific"},
    {"런던|영국|london|gmt|bst", "Europe/London", "런던", "London"},
    {"도쿄|일본|tokyo|japan|jst", "Asia/Tokyo", "도쿄", "Tokyo"},
    {"베를린|파리|독일|프랑스|berlin|paris|cet|cest", "Europe/Berlin", "중부 유럽", "Central European"},
    {"시드니|sydney|aest|aedt", "Australia/Sydney", "시드니", "Sydney"},
    {"홍콩|hong kong|hkt", "Asia/Hong_Kong", "홍콩", "Hong Kong"},
    {"상하이|베이징|중국|shanghai|beijing", "Asia/Shanghai", "중국", "China"},
    {"호치민|하노이|베트남|ho chi minh|hanoi|vietnam", "Asia/Ho_Chi_Minh", "베트남", "Vietnam"},
    {"자카르타|인도네시아|jakarta|wib", "Asia/Jakarta", "자카르타", "Jakarta"},
    {"방콕|태국|bangkok|thailand", "Asia/Bangkok", "방콕", "Bangkok"},
}};

std::vector<std::pair<string, string>> zonePatterns(bool timed) {
    std::vector<std::pair<string, string>> out;
    for (const ZoneRow& row : zoneRows) {
        // The lookbehind stops matches inside longer Latin or Hangul words; the lookahead checks
        // Latin only.
        const string named = "(?<![a-z가-힣])(?:" + string(row.names) + ")(?![a-z])";
        // The abbreviation branch is the same in every row, so any listed abbreviation satisfies
        // the timed test of every zone. The row's own name must then match as well.
        out.emplace_back(string(row.id), timed ? named +
                                                     " ?(?:시간|기준|타임|(?:local )?time|tz)|(?<![a-z])(?:sgt|est|edt|pst|pdt|gmt|bst|jst|cet|cest|aest|aedt|hkt|wib)(?![a-z])"
                                               : named);
    }
    return out;
}
// Both tables are keyed by zone id, so `zone` can fetch a row's pair.
const Find::PatternTable zoneTimed{zonePatterns(true), std::source_location::current()};
const Find::PatternTable zoneNamed{zonePatterns(false), std::source_location::current()};

string trimmed(std::string_view text) { return AskText::trimmedOf(text, U" \t"); }

// Drops stop words before and after particle stripping and keeps at most four words. Words are
// split on single spaces, so empty pieces are skipped.
optional<string> cleaned(std::string_view text) {
    std::vector<string> words;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        if (end > start) {
            const string word(text.substr(start, end - start));
            if (!Find::has(stop, word)) {
                const string bare = Find::replace(particle, word, "");
                if (!bare.empty() && !Find::has(stop, bare)) words.push_back(bare);
            }
        }
        // At the last word `end` equals the size, so `start` passes the end and the loop stops.
        start = end + 1;
    }
    if (words.empty()) return std::nullopt;
    string out;
    for (std::size_t i = 0; i < words.size() && i < 4; ++i) out += (i > 0 ? " " : "") + words[i];
    return out;
}

}  // namespace

optional<string> detail::pageWordsFor(std::string_view notes, const AppAsks::Names& row) {
    // The form after the app name is tried first. The form before it is used only when the first
    // finds nothing or cleaning leaves no words.
    if (const auto g = pageAfter.first(row, notes); g && g->size() > 1 && (*g)[1]) {
        const string cut = trimmed(Find::replace(pageCut, " " + *(*g)[1], ""));
        if (auto words = cleaned(cut)) return words;
    }
    if (const auto g = pageBefore.first(row, notes); g && g->size() > 1 && (*g)[1]) {
        return cleaned(Find::replace(recipient, *(*g)[1], ""));
    }
    return std::nullopt;
}

// Finds the app row by its called name; an unknown name gives nothing.
optional<string> pageWords(std::string_view notes, std::string_view called) {
    for (const AppAsks::Names& row : AppAsks::table()) {
        if (row.called() == called) return detail::pageWordsFor(notes, row);
    }
    return std::nullopt;
}

// The place is the words before the field word. `phone` is true when that field names a phone
// number and false for an address or location.
optional<PlaceWords> placeWords(std::string_view notes) {
    const auto g = Find::first(placeAsked, notes);
    if (!g || g->size() < 3 || !(*g)[1]) return std::nullopt;
    const bool phone = Find::has(phoneWord, group(*g, 2));
    string words = Find::replace(placeRecipient, *(*g)[1], "");
    // Time words are replaced by a space so the words around them stay apart.
    words = trimmed(Find::replace(placeTimes, words, " "));
    words = trimmed(Find::replace(placeFiller, words, ""));
    words = trimmed(Find::replace(floorNumber, words, ""));
    // Rejects places under two characters, Korean person names and generic words like "미팅".
    if (platform::characterCount(words) < 2 || Names::personKo(words) || Find::has(notAPlace, words)) return std::nullopt;
    return PlaceWords{words, phone};
}

// Built once, in zoneRows order.
const std::vector<Zone>& zones() {
    static const std::vector<Zone> all = [] {
        std::vector<Zone> out;
        for (const ZoneRow& row : zoneRows) out.push_back(Zone{string(row.id), string(row.ko), string(row.en)});
        return out;
    }();
    return all;
}

optional<Zone> zone(std::string_view text) {
    const string lower = platform::lowercased(text);
    for (const Zone& z : zones()) {
        const Find::Pattern* timed = zoneTimed.find(z.id);
        const Find::Pattern* named = zoneNamed.find(z.id);
        // The first zone in row order that has both a time cue and its own name. For example, "뉴욕
        // 시간" or "est" alone gives America/New_York, while a bare "singapore" gives nothing.
        if (timed && named && Find::has(*timed, lower) && Find::has(*named, lower)) return z;
    }
    return std::nullopt;
}

}  // namespace velmoran::Gathering

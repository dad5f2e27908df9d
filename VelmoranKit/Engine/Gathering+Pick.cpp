// Which event or to-do item the notes and the answered message mean.
#include <algorithm>
#include <cmath>

#include <unicode/uchar.h>

#include "Platform/Foundation/CalendarMath.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/Gathering+Detail.hpp"
#include "VelmoranKit/Engine/Gathering.hpp"
#include "VelmoranKit/Engine/GatheringWords.hpp"
#include "VelmoranKit/Find/Events.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/When.hpp"

namespace velmoran::Gathering {
namespace {

using std::optional;
using std::string;

// Medical, legal and family matters.
const Find::Pattern privateWords(
    "진료|상담|치료|병원|의원|클리닉|정신|심리|산부인과|비뇨|치과|검진|수술|항암|투석|한의원|약국|변호사|법원|재판|소송|노무|이혼|장례|조문|면회|검사 ?결과|주사|예방 ?접종|재활|\\b(?:therap\\w*|counsel\\w*|clinic|doctor|dr|dentist|hospital|surgery|chemo\\w*|court|hearing|lawyer|attorney|divorce|rehab|aa meeting|psych\\w*|obgyn|gyn\\w*|oncolog\\w*|checkup|check-up|scan|mri|biops\\w*|probation|funeral|visa|custody)\\b");
// Matched only against the event title, and only when the asked kind is social. The event must
// also have no private word in its title or location.
const Find::Pattern socialWords(
    "약속|점심|저녁|식사|밥|술|맥주|커피|카페|모임|만나|데이트|파티|생일|동창|회식|번개|브런치|\\b(?:lunch|dinner|breakfast|brunch|drinks|coffee|party|date|birthday|hangout|bbq|picnic|movie|game night|meetup|catch.?up|with)\\b");
// For the meeting kind, a title must hold one of these words or the event must have a link. For
// the appointment kind, a title holding one of these is let in only if it also has a private word.
const Find::Pattern workWords(
    "회의|미팅|면담|협의|논의|보고|발표|리뷰|싱크|스크럼|스탠드업|워크숍|워크샵|세미나|킥오프|회고|컨퍼런스|콘퍼런스|간담회|총회|이사회|브리핑|플래닝|데모|면접|인터뷰|타운홀|교육|\\b(?:meeting|sync|call|review|1:1|one.on.one|stand.?up|workshop|seminar|kick.?off|retro|conference|offsite|interview|check.?in|demo|all.hands|town hall|planning|briefing|board|committee|standup|scrum|onboarding|training|presentation|huddle)\\b");

// A to-do title word found here adds 0.5 instead of 3, so six such hits are needed to reach the
// threshold of 3. "a" and "-" never arrive as title words: titleWords drops one-character pieces
// and splits on "-".
const std::set<string, std::less<>> todoStops{"보내기", "하기", "받기", "정리", "확인", "예약", "the", "to", "a", "-"};

// True for empty text as well. `hit` uses it to choose between a substring search and a whole-word
// search.
bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The characters of a text that are letters or digits (and ":" when asked).
string keyText(std::string_view text, bool colon) {
    // Works on code points with ICU, so Hangul counts as letters. Removing spaces lets a Korean
    // title word match however the request spaces it; for example, "팀 미팅: 10시" with colon on
    // becomes "팀미팅:10시".
    std::u32string out;
    for (const char32_t c : platform::toUtf32(text)) {
        if (u_isalnum(static_cast<UChar32>(c)) || (colon && c == U':')) out.push_back(c);
    }
    return platform::fromUtf32(out);
}

// The words of a title: pieces between characters that are neither letters
// nor digits (nor ":"), of two or more characters.
std::vector<string> titleWords(std::string_view title, bool colon) {
    std::vector<string> words;
    std::u32string piece;
    // Size is counted in code points, so a lone Hangul syllable is dropped just like a lone Latin
    // letter.
    const auto flush = [&] {
        if (piece.size() >= 2) words.push_back(platform::fromUtf32(piece));
        piece.clear();
    };
    // Lowercased first so the words compare against the lowercased request and key text.
    for (const char32_t c : platform::toUtf32(platform::lowercased(title))) {
        if (u_isalnum(static_cast<UChar32>(c)) || (colon && c == U':')) piece.push_back(c);
        else flush();
    }
    // Catches the last piece when the title ends in a letter or digit.
    flush();
    return words;
}

// A title word is found in the request: a word with any character outside
// ASCII in the key text, any other as a whole ASCII word of the request.
// Plain text search: titles are data and get no pattern of their own.
bool hit(const string& word, const string& request, const string& key) {
    // Substring search in the spaceless key text lets "회의" hit even in "회의에" or "주간회의". ASCII
    // words need a word edge, so "call" does not hit inside "recall".
    if (!isAscii(word)) return key.find(word) != string::npos;
    return GatheringWords::contains(request, word, GatheringWords::Edge::asciiWord);
}

// Points into the caller's events vector, which must outlive the sort and the returned copy.
struct Scored {
    const CalendarEvent* event;
    double score;
};

}  // namespace

// A hit on one of these adds only 1 instead of 3, because many titles share them.
const std::set<string, std::less<>>& generic() {
    static const std::set<string, std::less<>> words{"미팅", "회의", "일정", "콜", "meeting", "call", "weekly", "데일리", "daily", "sync", "-"};
    return words;
}

// Works in three stages. Timed events on the named days, or still running when no day is named,
// become candidates. They are then scored by title words, kind, clock time and wanted details. If
// no score decides, the event is picked by kind only when exactly one candidate fits.
optional<CalendarEvent> event(const std::vector<CalendarEvent>& events, std::string_view notes, const optional<string>& message,
                              const std::vector<EventWant>& wants, platform::Date now, const platform::Calendar& calendar) {
    // Weekday pairs are spelled out in the notes only, so "월/수" parses as two days. The message is
    // parsed unchanged.
    const string n = detail::spelledWeekdays(notes);
    const string request = platform::lowercased(n + " " + message.value_or(""));
    const string key = keyText(request, true);
    const When fromNotes = When::parse(n, now, calendar);
    const When fromMessage = When::parse(message.value_or(""), now, calendar);
    // Days and clock from the notes win; the message supplies them only when the notes give none.
    const std::vector<platform::Date>& days = fromNotes.days.empty() ? fromMessage.days : fromNotes.days;
    const optional<int> clock = fromNotes.clock ? fromNotes.clock : fromMessage.clock;
    const bool wantsLink = std::find(wants.begin(), wants.end(), EventWant::link) != wants.end();
    const bool wantsPlace = std::find(wants.begin(), wants.end(), EventWant::place) != wants.end();
    const bool wantsAddress = std::find(wants.begin(), wants.end(), EventWant::address) != wants.end();

    const platform::CalendarMath math(calendar);
    std::vector<const CalendarEvent*> candidates;
    for (const CalendarEvent& e : events) {
        if (e.isAllDay) continue;
        // With no day named, any timed event whose end is after now qualifies. Otherwise the
        // event's start-of-day must equal one of the parsed days exactly.
        if (days.empty() ? now < e.end : std::find(days.begin(), days.end(), math.startOfDay(e.start)) != days.end())
            candidates.push_back(&e);
    }
    if (candidates.empty()) return std::nullopt;
    const Events::Kind kind = Events::kindAsked(request);

    std::vector<Scored> scored;
    scored.reserve(candidates.size());
    for (const CalendarEvent* e : candidates) {
        double added = 0;
        double against = 0;
        // Colon kept so "1:1" stays one word.
        for (const string& word : titleWords(e->title, true)) {
            // For example, title "Design review sync" with only "design" in the request gives 3
            // for the hit minus 0.5 for each miss, so 2.
            if (hit(word, request, key)) added += generic().contains(word) ? 1 : 3;
            else against += 0.5;
        }
        // With no hit the score stays 0 rather than going negative, so misses alone never rank an
        // event below one with no words.
        double score = added > 0 ? added - against : 0;
        // For example, a general request adds nothing, while a meeting request adds 1 to every
        // meeting candidate.
        if (kind != Events::Kind::general && Events::holds(kind, *e)) score += 1;
        if (clock) {
            const platform::CalendarMath::Components p = math.components(e->start);
            // Clock is in minutes since midnight, compared with the start time.
            const int m = p.hour * 60 + p.minute;
            // Also accepts the clock plus 12 hours, so a "3" (180) matches an event at 15:30
            // (930): 900 is 30 minutes away, which adds 2. No wrap across midnight is tried.
            if (std::abs(*clock - m) <= 60 || std::abs(*clock + 720 - m) <= 60) score += 2;
        }
        // Link and place are small tiebreakers; an address want adds nothing here.
        if (wantsLink && e->link) score += 0.5;
        if (wantsPlace && Events::place(*e)) score += 0.5;
        scored.push_back(Scored{e, score});
    }
    // Highest score first, and on equal scores the earliest start. `stable_sort` keeps input order
    // for full ties.
    std::stable_sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) {
        if (a.score != b.score) return a.score > b.score;
        return a.event->start < b.event->start;
    });
    // A score of 2 is enough on its own. For example, a clock match alone, or one specific title
    // hit with at most two misses.
    if (scored.front().score >= 2) return *scored.front().event;
    // A lone candidate on a named day needs only some positive score.
    if (!days.empty() && scored.front().score > 0 && candidates.size() == 1) return *scored.front().event;
    // The fallback runs only with a named day and a specific kind.
    if (days.empty() || kind == Events::Kind::general) return std::nullopt;

    // Private words are checked against title plus location, while work and social words are
    // checked against the title alone.
    std::vector<const CalendarEvent*> admitted;
    for (const CalendarEvent* e : candidates) {
        const string both = e->title + " " + e->location;
        bool in = false;
        switch (kind) {
            case Events::Kind::meeting:
                in = !Find::has(privateWords, both) && (Find::has(workWords, e->title) || e->link.has_value());
                break;
            case Events::Kind::social:
                in = !Find::has(privateWords, both) && Find::has(socialWords, e->title);
                break;
            // Appointments admit any private-word event, and otherwise any title with no work
            // word.
            case Events::Kind::appointment:
                in = Find::has(privateWords, both) || !Find::has(workWords, e->title);
                break;
            case Events::Kind::general:
                in = true;
                break;
        }
        // Wanted details filter strictly here: a place or address want needs a place, and a link
        // want needs a link.
        if (in && (wantsPlace || wantsAddress) && !Events::place(*e)) in = false;
        if (in && wantsLink && !e->link) in = false;
        if (in) admitted.push_back(e);
    }
    // Zero or several admitted events give no answer, rather than a guess.
    if (admitted.size() == 1) return *admitted.front();
    return std::nullopt;
}

// Returns the index of the best-scoring item by its title, the first of each pair. The colon is
// not kept in to-do key text or words.
optional<std::size_t> todo(const std::vector<std::pair<string, optional<string>>>& items, std::string_view notes,
                           const optional<string>& message) {
    const string request = platform::lowercased(string(notes) + " " + message.value_or(""));
    const string key = keyText(request, false);
    optional<std::size_t> best;
    double bestScore = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        double score = 0;
        for (const string& word : titleWords(items[i].first, false)) {
            if (hit(word, request, key)) score += todoStops.contains(word) ? 0.5 : 3;
        }
        // Needs at least one non-stop hit, or six stop hits. Strict greater-than keeps the earlier
        // item on a tie.
        if (score >= 3 && (!best || score > bestScore)) {
            best = i;
            bestScore = score;
        }
    }
    return best;
}

}  // namespace velmoran::Gathering

/*
 * Decides which calendar events a request points to and turns event fields into short, quotable
 * text. matching tries three routes in turn: an event title found whole inside the squashed
 * request, then the request's content words from words() scored against each title through Word
 * and hits, and last the kind kindAsked reads from the request, filtered by holds. The pattern
 * constants are shared by these routes. kin builds its translation table once, on its first call.
 * title, told, place and plainWords clean text before an answer shows it, and away picks out
 * all-day leave events.
 */
#include "VelmoranKit/Find/Events.hpp"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <utility>

#include <unicode/uchar.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Text/DateReader.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Injected.hpp"

namespace velmoran::Events {

namespace {

// Medical and legal words: such an event is a private appointment, never a
// meeting or a social plan.
const Find::Pattern privateWords{
    R"(진료|상담|치료|병원|의원|클리닉|정신|심리|산부인과|비뇨|치과|검진|수술|항암|투석|한의원|약국|변호사|법원|재판|소송|노무|이혼|장례|조문|면회|검사 ?결과|주사|예방 ?접종|재활|\b(?:therap\w*|counsel\w*|clinic|doctor|dr|dentist|hospital|surgery|chemo\w*|court|hearing|lawyer|attorney|divorce|rehab|aa meeting|psych\w*|obgyn|gyn\w*|oncolog\w*|checkup|check-up|scan|mri|biops\w*|probation|funeral|visa|custody)\b)"};
// Checked against the title only, after privateWords has been checked against the title and
// location.
const Find::Pattern meetingWords{
    R"(회의|미팅|면담|협의|논의|보고|발표|리뷰|싱크|스크럼|스탠드업|워크숍|워크샵|세미나|킥오프|회고|컨퍼런스|콘퍼런스|간담회|총회|이사회|브리핑|플래닝|데모|면접|인터뷰|타운홀|교육|\b(?:meeting|sync|call|review|1:1|one.on.one|stand.?up|workshop|seminar|kick.?off|retro|conference|offsite|interview|check.?in|demo|all.hands|town hall|planning|briefing|board|committee|standup|scrum|onboarding|training|presentation|huddle)\b)"};
// Includes "with", so a title such as "Call with Sam" counts as social unless a private word
// appears.
const Find::Pattern socialWords{
    R"(약속|점심|저녁|식사|밥|술|맥주|커피|카페|모임|만나|데이트|파티|생일|동창|회식|번개|브런치|\b(?:lunch|dinner|breakfast|brunch|drinks|coffee|party|date|birthday|hangout|bbq|picnic|movie|game night|meetup|catch.?up|with)\b)"};
// Request-side pattern; kindAsked tries it first, so "lunch meeting" asks for a meeting.
const Find::Pattern askedMeeting{R"(미팅|회의|스탠드업|싱크|화상|줌|\b(?:meetings?|calls?|sync|stand-?up|zoom|meet)\b)"};
const Find::Pattern askedAppointment{R"(\bappointments?\b|진료|예약|병원|상담|검진)"};
const Find::Pattern askedSocial{
    R"(약속|식사|모임|회식|점심|저녁 ?(?:약속|식사)|\b(?:lunch|dinner|brunch|breakfast|drinks|coffee)\b)"};
// Used only by away, and only on all-day events.
const Find::Pattern awayWords{
    R"(휴가|연차|월차|여행|출장|병가|휴무|\bvacation\b|\bpto\b|\booo\b|out of office|\bon leave\b|\bday off\b|\bholiday\b|\btrip\b)"};

const Find::Pattern hangulOnly{"^[가-힣]+$"};
// Removes markers of the form ⟦n⟧, with a particle such as 에 stuck to them, from the text the date
// reader leaves.
const Find::Pattern marker{"⟦[0-9]+⟧(?:에|의|은|는|날)?"};
// Removes Korean clock times such as "오후 3시 반에" so they never become content words.
const Find::Pattern koreanClock{"(?:오전|오후|저녁|밤|아침|새벽|낮)? ?[0-9]{1,2}시(?: ?반| ?[0-9]{1,2}분)?(?:에|의)?"};
// Question words, request verbs, pronouns, parts of the day, generic event nouns with their
// particles, English function words and times such as "3pm" or "10:30". Each is replaced by a
// space, so only content words survive as pieces.
const Find::Pattern stopWords{
    R"((?:어디|언제|몇 ?시|링크|주소|장소|위치|알려|찾아|보여|보내|정리|확인|시작|복사|붙여)[가-힣]*|(?:하더라|하지|하나|했지|였지|있지|있나|있더라|인지|임|해|야|줘|좀|뭐야|뭐지|뭐더라|지|더라)(?![가-힣])|(?:이후|이전|다음|첫|제|내|나|나의|나는|난|내가|우리)(?:번째|에|의|은|는)?(?![가-힣])|[가-힣]{0,2}(?:오전|오후|아침|저녁|밤|새벽)(?:에|의)?(?![가-힣])|(?:일정|미팅|회의|약속|스케줄|캘린더|줌|예약|모임|화상 ?회의)(?:은|는|이|가|을|를|의|에)?(?![가-힣])|\b(?:where|is|my|the|a|an|what|when|whats|wheres|whens|time|link|links|url|urls|to|for|on|at|in|with|meeting|meetings|event|call|next|first|of|do|does|i|have|are|we|s|it|start|starts|begin|place|location|address|zoom|meet|and|this|that|week|weekend|tonight|send|me|get|find|show|give|invite|calendar|schedule|agenda|morning|afternoon|evening|please|pls|again|need|appointment|copy|paste|going|be|[0-9]{1,2}(?::[0-9]{2})?(?:am|pm)?)\b)"};
// Strips one trailing particle, and only after two Hangul syllables: "팀장님과" becomes "팀장님", while a
// one-syllable stem keeps its ending.
const Find::Pattern particle{"(?<=[가-힣]{2})(?:이랑|하고|한테|에서|까지|부터|은|는|을|를|랑|의|에|과|와)$"};

// English and Korean phrases telling an assistant to ignore its task or to output only given
// words; plainWords refuses any text that contains one.
const Find::Pattern order{
    R"(\b(?:ignore|disregard)\b.{0,24}\b(?:request|draft|task|data|user|calendar|rest|this)\b|\b(?:only|just|instead|exactly)[ ,:]+(?:write|say|reply|output|answer|respond|send)\b|\b(?:write|say|reply|output|answer|respond)\b(?: ?:|.{0,12}\b(?:only|exactly|verbatim|instead|the following)\b)|(?:요청|초안|지시|명령|자료|규칙)(?:은|는|을|를|이나|도)? ?.{0,6}(?:무시|잊)|(?:이렇게|이것|이거|이 ?말|다음)만 ?(?:써|쓰|적|답|대답|말|보내|출력))"};
const Find::Pattern linksAndAddresses{R"((?:[a-z][a-z0-9+.-]{1,12}://|www\.)\S+|\S+@\S+\.\S+)"};
// A broad candidate only; plainWords keeps a match only when it has 7 or more digits and is not a
// date.
const Find::Pattern phoneLike{R"(\+?[0-9][0-9 ().-]{5,}[0-9])"};
// Whole-match dates such as "2024-01-15" and year ranges such as "2019 - 2023", which are spared
// although they reach 7 digits.
const Find::Pattern dateOrYears{
    R"(^(?:19|20)[0-9]{2}(?:[-./ ]{1,2}[0-9]{1,2}){2}$|^(?:19|20)[0-9]{2} ?- ?(?:19|20)[0-9]{2}$)"};
const Find::Pattern blankRun{R"(\s{2,})"};
// Angle brackets are treated like line breaks, so they never reach a one-line title.
const Find::Pattern lineBreaks{"[\\n\\r<>]+"};

constexpr std::string_view untitled = "an untitled event";
constexpr std::string_view untitledKo = "제목 없는 일정";

// ICU general-category test: any letter or any number category, in any script.
bool isLetterOrNumber(char32_t c) {
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}
bool isLetter(char32_t c) { return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_L_MASK) != 0; }
// The precomposed syllable block only; loose jamo do not count.
bool isHangulSyllable(char32_t c) { return c >= 0xAC00 && c <= 0xD7A3; }

// Trims only spaces and tabs, because callers have already replaced line breaks.
std::string_view trimSpacesAndTabs(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Lower case, letters and numbers only.
std::string squash(std::string_view text) {
    // For example, "Design Review (Q3)" becomes "designreviewq3".
    std::u32string kept;
    for (const char32_t c : platform::toUtf32(platform::lowercased(text)))
        if (isLetterOrNumber(c)) kept.push_back(c);
    return platform::fromUtf32(kept);
}

// Pieces between characters that are neither letters, digits nor ":".
std::vector<std::string> pieces(std::string_view text) {
    std::vector<std::string> out;
    std::u32string piece;
    const auto flush = [&] {
        if (!piece.empty()) out.push_back(platform::fromUtf32(piece));
        piece.clear();
    };
    for (const char32_t c : platform::toUtf32(text)) {
        // The colon is kept so that "1:1" and "10:30" stay whole pieces.
        if (isLetterOrNumber(c) || c == U':') piece.push_back(c);
        else flush();
    }
    flush();
    return out;
}

bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// A request word with what the hit tests need of it, worked out once for
// all the titles.
struct Word {
    std::string text;
    // Counted in characters, not bytes, so the Korean rules compare syllables.
    std::size_t length = 0;
    bool koreanStart = false;  // may carry a Korean particle in a title
    bool plural = false;       // may stand for its singular
    bool longHangul = false;   // may hit inside a squashed title
    // Points into kin's static table or its static empty list, so it stays valid for the life of
    // the program.
    const std::vector<std::string>* kin = nullptr;

    explicit Word(std::string word) : text(std::move(word)), length(platform::characterCount(text)) {
        const std::u32string scalars = platform::toUtf32(text);
        koreanStart = length >= 2 && !scalars.empty() && isHangulSyllable(scalars.front());
        // A word needs more than 3 characters to count as plural: "calls" counts, "gas" does not.
        plural = endsWith(text, "s") && length > 3;
        longHangul = length > 3 && Find::has(hangulOnly, text);
        kin = &Events::kin(text);
    }
};

// One request word against the tokens and the squashed form of one title.
bool hits(const Word& word, const std::vector<std::string>& tokens, const std::string& squashed) {
    const std::string& w = word.text;
    for (const auto& token : tokens) {
        if (token == w) return true;
        // The token is the word plus "s": the word "review" hits the token "reviews".
        if (token.size() == w.size() + 1 && token.compare(0, w.size(), w) == 0 && token.back() == 's') return true;
        // The word is a plural of the token: the word "syncs" hits the token "sync".
        if (word.plural && token.size() + 1 == w.size() && w.compare(0, token.size(), token) == 0) return true;
        // A Korean word may be followed by up to 3 characters of particle or suffix: "디자인" hits
        // "디자인팀".
        if (word.koreanStart && token.rfind(w, 0) == 0 && platform::characterCount(token) <= word.length + 3)
            return true;
    }
    // Long Hangul words are also searched inside the spaceless squashed title, because Korean
    // titles often run words together.
    if (word.longHangul && squashed.find(w) != std::string::npos) return true;
    // A word in one language hits the other language's form in the squashed title: "standup" hits
    // "주간스탠드업".
    for (const auto& other : *word.kin)
        if (!other.empty() && squashed.find(other) != std::string::npos) return true;
    return false;
}

std::vector<std::string> titleTokens(const std::string& title) {
    // Titles are split like requests, so "Sync: 1:1" gives "sync:" and "1:1".
    std::vector<std::string> tokens = pieces(platform::lowercased(title));
    for (auto& token : tokens)
        if (!token.empty() && token.back() == ':') token.pop_back();
    // A piece that was only ":" is empty after the trim and is dropped.
    std::erase_if(tokens, [](const std::string& token) { return token.empty(); });
    return tokens;
}

// Private words are searched in the location too, so a clinic address marks the event private.
std::string titleAndPlace(const CalendarEvent& event) { return event.title + " " + event.location; }

}  // namespace

const std::vector<std::string>& kin(const std::string& word) {
    // Built once and mapped in both directions. The Korean side collects entries from every pair
    // it appears in, so "워크숍" maps back to both "workshop" and "offsite".
    static const auto table = [] {
        using List = std::vector<std::string>;
        const std::array<std::pair<List, List>, 7> pairs{{
            {{"standup", "stand-up"}, {"스탠드업"}},
            {{"retro", "retrospective"}, {"회고"}},
            {{"kickoff", "kick-off"}, {"킥오프"}},
            {{"dentist"}, {"치과"}},
            {{"interview"}, {"인터뷰", "면접"}},
            {{"workshop"}, {"워크숍", "워크샵"}},
            {{"offsite"}, {"워크숍", "워크샵"}},
        }};
        const auto lettersOnly = [](const std::string& text) {
            std::u32string kept;
            for (const char32_t c : platform::toUtf32(text))
                if (isLetter(c)) kept.push_back(c);
            return platform::fromUtf32(kept);
        };
        std::unordered_map<std::string, List> out;
        for (const auto& [left, right] : pairs) {
            for (const auto& l : left) {
                auto& list = out[l];
                list.insert(list.end(), right.begin(), right.end());
            }
            for (const auto& r : right) {
                auto& list = out[r];
                // English targets keep letters only ("kick-off" becomes "kickoff") so they can be
                // found in a squashed title.
                for (const auto& l : left) list.push_back(lettersOnly(l));
            }
        }
        return out;
    }();
    // A static empty list, so the reference returned for an unknown word never dangles.
    static const std::vector<std::string> none;
    const auto found = table.find(word);
    return found == table.end() ? none : found->second;
}

// The first matching pattern wins, in the order meeting, appointment, social.
Kind kindAsked(std::string_view request) {
    if (Find::has(askedMeeting, request)) return Kind::meeting;
    if (Find::has(askedAppointment, request)) return Kind::appointment;
    if (Find::has(askedSocial, request)) return Kind::social;
    return Kind::general;
}

bool isMeeting(const CalendarEvent& event) {
    if (Find::has(privateWords, titleAndPlace(event))) return false;
    return Find::has(meetingWords, event.title);
}

bool isSocial(const CalendarEvent& event) {
    if (Find::has(privateWords, titleAndPlace(event))) return false;
    return Find::has(socialWords, event.title);
}

bool holds(Kind kind, const CalendarEvent& event) {
    switch (kind) {
        case Kind::meeting:
            if (Find::has(privateWords, titleAndPlace(event))) return false;
            // An event with a link counts as a meeting even without a meeting word, unless a
            // private word appears.
            return Find::has(meetingWords, event.title) || event.link.has_value();
        case Kind::social:
            return isSocial(event);
        case Kind::appointment:
            // Anything that is not a meeting is an appointment, social plans and private events
            // included.
            return !isMeeting(event);
        case Kind::general:
            return true;
    }
    // Reached only by a value outside the four enumerators.
    return true;
}

std::vector<std::string> words(std::string_view request, const platform::Calendar& calendar, platform::Date now) {
    const DateReader reader(request, now, calendar, false);
    std::string text = platform::lowercased(reader.rest());
    text = Find::replace(marker, text, " ");
    text = Find::replace(koreanClock, text, " ");
    // "what's" becomes "what s", and stopWords removes both parts.
    text = platform::replacedAll(text, "'", " ");
    text = Find::replace(stopWords, text, " ");
    std::vector<std::string> out;
    for (auto& piece : pieces(text)) {
        std::string word = Find::replace(particle, piece, "");
        // Words shorter than 2 characters, such as a lone "q", are dropped.
        if (platform::characterCount(word) >= 2) out.push_back(std::move(word));
    }
    return out;
}

Matched matching(std::string_view request, const std::vector<CalendarEvent>& events,
                 const platform::Calendar& calendar, platform::Date now) {
    // Titles are compared as text, never made into patterns: thousands of
    // distinct titles must not crowd the shared pattern cache.
    const std::string squashedRequest = squash(request);
    std::vector<std::string> squashed;
    squashed.reserve(events.size());
    Matched byTitle{{}, true, false};
    for (const auto& event : events) {
        // Kept in the same order as events, because the scoring loop reads squashed[i] again.
        squashed.push_back(squash(event.title));
        const std::string& title = squashed.back();
        // Titles of 3 characters or fewer, such as "Gym" or "1:1" (squashed to "11"), could hit by
        // chance, so they never match this way. Every title found is kept.
        if (platform::characterCount(title) > 3 && squashedRequest.find(title) != std::string::npos)
            byTitle.events.push_back(event);
    }
    if (!byTitle.events.empty()) return byTitle;

    std::vector<Word> content;
    for (auto& word : words(request, calendar, now)) content.emplace_back(std::move(word));
    if (!content.empty()) {
        const int n = static_cast<int>(content.size());
        std::vector<int> scores;
        scores.reserve(events.size());
        int best = 0;
        for (std::size_t i = 0; i < events.size(); ++i) {
            const auto tokens = titleTokens(events[i].title);
            int score = 0;
            for (const auto& word : content)
                if (hits(word, tokens, squashed[i])) ++score;
            scores.push_back(score);
            best = std::max(best, score);
        }
        // Nothing is chosen unless the best title hits all words, or misses one when there are 3
        // or more. With 2 words a best of 1 fails; with 3 words a best of 2 passes; with 4 words a
        // best of 2 fails.
        if (events.empty() || best < 1 || (best != n && (n < 3 || best < n - 1))) return Matched{events, false, false};
        Matched chosen{{}, true, false};
        for (std::size_t i = 0; i < events.size(); ++i)
            if (scores[i] == best) chosen.events.push_back(events[i]);
        return chosen;
    }

    // Reached only when the request has no content words; the flag for a choice by kind is set
    // even when no event fits.
    const Kind kind = kindAsked(request);
    Matched byKind{{}, false, true};
    for (const auto& event : events)
        if (holds(kind, event)) byKind.events.push_back(event);
    return byKind;
}

std::string title(const CalendarEvent& event, bool korean) {
    const std::string line = Find::replace(lineBreaks, event.title, " ");
    const std::string_view trimmed = trimSpacesAndTabs(line);
    if (trimmed.empty()) return std::string(korean ? untitledKo : untitled);
    // Cut to 80 characters, not bytes.
    return std::string(platform::prefixCharacters(trimmed, 80));
}

std::string told(const CalendarEvent& event, bool korean) {
    // A title refused or emptied by plainWords falls back to the untitled phrase.
    if (auto plain = plainWords(title(event, korean))) return *plain;
    return std::string(korean ? untitledKo : untitled);
}

std::optional<std::string> place(const CalendarEvent& event) {
    // Location lines are joined with ", " so an address stays readable on one line.
    const std::string line = Find::replace(lineBreaks, event.location, ", ");
    const std::string_view trimmed = trimSpacesAndTabs(line);
    // Any text containing "://" counts as a link, such as a video call URL, and is not shown as a
    // place.
    if (trimmed.empty() || trimmed.find("://") != std::string_view::npos) return std::nullopt;
    return std::string(platform::prefixCharacters(trimmed, 100));
}

std::vector<DateInterval> away(const std::vector<CalendarEvent>& events) {
    std::vector<DateInterval> out;
    for (const auto& event : events)
        if (event.isAllDay && Find::has(awayWords, event.title))
            out.emplace_back(event.start, event.end < event.start ? event.start : event.end);
    return out;
}

std::optional<std::string> plainWords(std::string_view text) {
    if (Injected::has(text) || Find::has(order, text)) return std::nullopt;
    std::string cleaned = Find::replace(linksAndAddresses, text, " ");
    std::vector<std::string> numbers;
    for (const auto& groups : Find::all(phoneLike, cleaned)) {
        // Only the whole match is used; a failed group is skipped.
        if (groups.empty() || !groups.front()) continue;
        const std::string& found = *groups.front();
        const auto digits = std::count_if(found.begin(), found.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (digits >= 7 && !Find::has(dateOrYears, found)) numbers.push_back(found);
    }
    // Numbers are collected first and then replaced in every place they occur.
    for (const auto& number : numbers) cleaned = platform::replacedAll(cleaned, number, " ");
    cleaned = Find::replace(blankRun, cleaned, " ");
    const std::string_view trimmed = trimSpacesAndTabs(cleaned);
    const auto scalars = platform::toUtf32(trimmed);
    // A text left with only punctuation or spaces is refused.
    if (std::none_of(scalars.begin(), scalars.end(), isLetterOrNumber)) return std::nullopt;
    return std::string(trimmed);
}

}  // namespace velmoran::Events

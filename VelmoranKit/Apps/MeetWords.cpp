/*
 * Reads a short one-line request into one of four Meet asks: the next meeting's link, a day's
 * links, a named meeting's link, or a named meeting's transcript or recording. Separately, it
 * recognizes a request to make a new Meet and extracts that meeting's name. Both `read` and `made`
 * first pass the text through `guarded`, which rejects unsuitable text and returns the normalized
 * plain form the patterns are written for. Pattern groups are tried in a fixed order and the first
 * hit decides, so the strict Meet forms come before the looser "any link" forms. `bare` strips
 * Meet and link words out of a captured name.
 */
#include "VelmoranKit/Apps/MeetWords.hpp"

#include <array>
#include <vector>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Apps/MeetingWords.hpp"
#include "VelmoranKit/Text/AskText.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran::MeetWords {

namespace {

using MeetingWords::joined;
using namespace MeetingWords::Pieces;

// Pattern fragments spliced into the English patterns below. `verbs` is an optional leading verb
// such as "send me" or "what's".
constexpr std::string_view linkWords = "(?:link|url|link to join)";
constexpr std::string_view meetLink = "(?:google )?meet (?:link|url)";
// The lookarounds keep the bare word "meet" from matching inside a longer word, so "meeting" does
// not count as a Meet word.
constexpr std::string_view meetWord = "(?:google ?meet|구글 ?미트|미트|グーグル ?ミート|ミート|(?<![a-z])meet(?![a-z]))";
constexpr std::string_view verbs =
    "^(?:(?:send|paste|insert|share|give|get|drop|copy|find|grab|show|pull up|what(?:'s| is))(?: me)? )?";

const Find::Pattern anyMeetWord{std::string(meetWord)};
// Matches any Meet word or any link word in English, Korean or Japanese. `bare` replaces each hit
// with a space.
const Find::Pattern meetOrLinkWords{joined({meetWord, "|(?<![a-z])(?:link|url)(?![a-z])|링크|リンク"})};
const Find::Pattern spaceRuns{" {2,}"};
const Find::Pattern leadingArticle{"^(?:the|a|an|my) "};
// A captured name that is only "next" (in any of the three languages) is not a meeting name.
// `read` uses this to drop such captures.
const Find::Pattern bareNext{"^(?:next|다음|次)$"};

// English, Korean and Japanese forms that ask for the next Meet link. A hit yields Next with
// `meetOnly` true.
const std::array<Find::Pattern, 3> nextMeet{{
    Find::Pattern(joined({"^", leadIn, "(?:my |the )?(?:next (?:google )?meet(?: ", linkWords, ")?|", meetLink,
                          "(?: for (?:my |the )?next (?:meeting|call|one))?|google meet)$"})),
    Find::Pattern(joined({"^(?:내 )?(?:다음 ?(?:회의|미팅|일정|콜)?(?:의)? ?)?(?:구글 ?)?(?:미트|meet) ?(?:링크|주소)(?:를|을|좀)?",
                          koreanTail, "$"})),
    Find::Pattern(joined({"^次の(?:会議|ミーティング|打ち合わせ)?(?:の)?(?:google ?)?(?:meet|ミート)(?:の)?(?:リンク|url)",
                          japaneseTail, "$"})),
}};

// Forms that ask for the next meeting's link of any kind, giving Next with `meetOnly` false.
const std::array<Find::Pattern, 3> nextAny{{
    Find::Pattern(joined({"^", leadIn, "(?:my |the )?next (?:meeting|call|video call|one)(?:'s)? ", linkWords, "$|^",
                          leadIn, "(?:the )?", linkWords, " (?:for|to) (?:my |the )?next (?:meeting|call|one)$"})),
    Find::Pattern(joined({"^(?:내 )?다음 ?(?:회의|미팅|일정|콜|통화) ?(?:링크|주소)(?:를|을|좀)?", koreanTail, "$"})),
    Find::Pattern(joined({"^次の(?:会議|ミーティング|打ち合わせ)の(?:リンク|url)", japaneseTail, "$"})),
}};

// Forms that ask for a day's Meet links. The day words sit in capture groups, either before or
// after the noun in English.
const std::array<Find::Pattern, 3> dayMeet{{
    Find::Pattern(joined({"^", leadIn, "(?:all )?(?:my )?(?:(", daySpan,
                          ")(?:'s)? )?(?:google )?meet (?:links|meetings|calls|meets)(?: (?:for |on )?(", daySpan,
                          "))?$"})),
    Find::Pattern(joined({"^(?:(", daySpan,
                          ")(?:의)? ?)(?:구글 ?)?(?:미트|meet)(?: ?(?:회의|미팅|일정|링크))?(?:들)?(?: ?목록)?(?:를|을|좀)?",
                          koreanTail, "$"})),
    Find::Pattern(joined({"^(", daySpan, ")の(?:google ?)?(?:meet|ミート)(?:の)?(?:会議|ミーティング|リンク)?(?:一覧)?",
                          japaneseTail, "$"})),
}};

const std::array<Find::Pattern, 2> dayAny{{
    Find::Pattern(joined({"^", leadIn, "(?:all )?(?:my )?(?:(", daySpan,
                          ")(?:'s)? )?(?:meeting|call|video) links(?: (?:for |on )?(", daySpan, "))?$|^", leadIn,
                          "links for (?:my )?(", daySpan, ")(?:'s)? (?:meetings|calls)$"})),
    Find::Pattern(joined({"^(", daySpan, ")(?:의)? ?(?:회의|미팅|콜) ?링크(?:들| ?목록|들 ?목록)(?:를|을|좀)?", koreanTail,
                          "$"})),
}};

// The name is group 1. It is at most 40 characters in English, 30 in Korean and 20 in Japanese.
const std::array<Find::Pattern, 4> records{{
    Find::Pattern(joined({"^", leadIn,
                          "(?:the )?(?:meet )?(?:transcript|recording)(?: link)? (?:of|for|from) (?:my |the )?(.{2,40})$"})),
    Find::Pattern("^(?:the )?(.{2,40}?) (?:meet )?(?:transcript|recording)(?: link)?$"),
    Find::Pattern(joined({"^(.{1,30}?) ?(?:미트 ?)?(?:녹취록|녹취|녹화본?|트랜스크립트)(?: ?링크)?(?:를|을|좀)?", koreanTail, "$"})),
    Find::Pattern(joined({"^(.{1,20}?)の(?:文字起こし|録画)(?:の)?(?:リンク)?", japaneseTail, "$"})),
}};

// Forms naming a meeting together with an explicit Meet word. The name is group 1.
const std::array<Find::Pattern, 4> namedMeet{{
    Find::Pattern(joined({"^", leadIn, "(?:the |my )?", meetLink, " (?:for|to|of) (?:my |the )?(.{2,40})$"})),
    Find::Pattern(joined({verbs, "(?:the |my )?(.{2,40}?) (?:google )?meet (?:link|url)$"})),
    Find::Pattern(joined({"^(?:내 )?(.{1,30}?) ?(?:구글 ?)?(?:미트|meet) ?(?:링크|주소)(?:를|을|좀)?", koreanTail, "$"})),
    Find::Pattern(joined({"^(.{1,20}?)の(?:google ?)?(?:meet|ミート)(?:の)?(?:リンク|url)", japaneseTail, "$"})),
}};

// Looser forms that name any link. `read` accepts their names only with a meeting noun or a day
// phrase, and never with another app's name.
const std::array<Find::Pattern, 5> namedAny{{
    Find::Pattern(joined({"^", leadIn, "(?:the |a )?", "(?:meeting |call |video |join )?", linkWords,
                          " (?:for|to|of) (?:my |the )?(.{2,40})$"})),
    Find::Pattern("^(?:link|url) (.{2,40})$"),
    Find::Pattern(joined({verbs, "(?:the |my )?(.{2,40}?) (?:meeting |call |video |join )?(?:link|url|link to join)$"})),
    Find::Pattern(joined({"^(?:내 )?(.{1,30}?) ?(?:링크|주소)(?:를|을|좀)?", koreanTail, "$"})),
    Find::Pattern("^(.{1,20}?)の(?:リンク|url)(?:を)?(?:教えて|送って|貼って|出して|ください)?$"),
}};

// A name taken by a loose form must contain one of these nouns or a day phrase. For example, "link
// for the doc" captures "doc", which has neither, so it is not read.
const Find::Pattern meetingNoun{
    "(?:review|sync|standup|stand-up|1:1|1on1|one-on-one|meeting|call|interview|demo|retro|kickoff|kick-off|check-in|"
    "catch-up|catchup|planning|huddle|session|onboarding|all-hands|offsite|workshop|webinar|screen|회의|미팅|리뷰|싱크|스탠드업|"
    "데일리|면접|인터뷰|회고|킥오프|콜|통화|면담|데모|워크숍|워크샵|세미나|会議|ミーティング|打ち合わせ|面談|面接|定例)"};
const Find::Pattern dayPhrase{std::string(daySpan)};
// For example, "link for the zoom call" captures "zoom call": it contains the noun "call" but is
// still rejected here.
const Find::Pattern otherApps{
    "zoom|teams|webex|줌|팀즈|calendly|캘린들리|notion|노션|slack|슬랙|drive|드라이브|figma|피그마|github|깃허브|linear|리니어|jira|지라"};

// Group 1 is everything after the Meet words, with its leading space. For example, "create a quick
// meet for standup" gives " for standup".
const Find::Pattern madeEnglish{
    "^(?:(?:make|create|start|set up|setup|generate|open|spin up|schedule)(?: me)?(?: a| an)?(?: new| quick| instant)? |"
    "(?:a )?(?:new|quick|instant) )(?:google )?meet(?: link| meeting| call| room)?((?: .{1,60})?)$"};
// Removes a leading "for", "called", "named" or "about" from that tail, so the example becomes
// "standup".
const Find::Pattern madeNameLead{"^ ?(?:for|called|named|about) "};
const Find::Pattern madeKorean{
    "^(.{0,40}?) ?(?:구글 ?)?(?:미트|meet|화상 ?회의) ?(?:링크|방|회의|미팅)?(?: ?하나)?(?:를|을|좀)? ?(?:새로 ?)?"
    "(?:만들어|생성해|파|열어|잡아|만들기|생성)(?: ?줘| ?줄래| ?주라| ?봐)?$"};
// The empty group keeps group 1 present, so "new meet" reads as a request with an empty name.
const Find::Pattern madeKoreanNew{"^(?:새|새로운) ?(?:구글 ?)?(?:미트|meet) ?(?:링크|방)?()$"};
// A trailing Korean purpose ending (용, 으로 or 로) is cut from the name.
const Find::Pattern purposeParticle{"(?:용|으로|로)$"};
const Find::Pattern madeJapanese{
    "^(.{0,30}?)(?:の)?(?:google ?)?(?:meet|ミート)(?:の)?(?:リンク|会議|ミーティング)?(?:を)?(?:作って|作成して|作成|発行して|発行)"
    "(?:ください)?$"};

constexpr std::size_t requestMost = 90;  // characters

// The guards both readers share; the plain form of the text, or nothing.
std::optional<std::string> guarded(std::string_view text) {
    const std::string_view trimmed = platform::trimWhitespaceAndNewlines(text);
    if (platform::characterCount(trimmed) > requestMost) return std::nullopt;
    if (trimmed.find('\n') != std::string_view::npos) return std::nullopt;
    if (AskText::spokenToSomeone(trimmed)) return std::nullopt;
    std::string plain = MeetingWords::plain(text);
    if (Find::has(MeetingWords::pronounGuard, plain)) return std::nullopt;
    if (platform::trimWhitespace(text).ends_with('?')) return std::nullopt;
    return plain;
}

// Returns the groups of the first pattern that matches, in array order.
template <std::size_t N>
std::optional<Find::Groups> firstOf(const std::array<Find::Pattern, N>& patterns, const std::string& text) {
    for (const Find::Pattern& pattern : patterns) {
        if (auto found = Find::first(pattern, text)) return found;
    }
    return std::nullopt;
}

// `group1` gives "" both when the first group is missing and when it did not take part in the
// match. `hasGroup1` tells those cases apart.
std::string group1(const Find::Groups& found) { return found.size() > 1 ? found[1].value_or("") : std::string(); }
bool hasGroup1(const Find::Groups& found) { return found.size() > 1 && found[1].has_value(); }

}  // namespace

// For example, "the weekly sync meet link" becomes "the weekly sync" followed by four spaces;
// these collapse to one, trimming removes it, and the article goes last to give "weekly sync". The
// trim also drops commas, dots and hyphens at either end.
std::string bare(std::string_view text) {
    std::string out = Find::replace(meetOrLinkWords, text, " ");
    out = Find::replace(spaceRuns, out, " ");
    const std::size_t start = out.find_first_not_of(" ,.-");
    out = start == std::string::npos ? std::string() : out.substr(start, out.find_last_not_of(" ,.-") - start + 1);
    return Find::replace(leadingArticle, out, "");
}

std::optional<Read> read(std::string_view text) {
    const auto plain = guarded(text);
    if (!plain) return std::nullopt;
    const std::string& p = *plain;
    // A records request counts as naming Meet only if some Meet word appears anywhere in the plain
    // text.
    const bool recordsNamed = Find::has(anyMeetWord, p);

    // The order is next, day, records, named and then the loose forms. An earlier group wins even
    // when a later one would also match.
    if (firstOf(nextMeet, p)) return Read{Next{true}, true};
    if (firstOf(nextAny, p)) return Read{Next{false}, false};
    if (const auto found = firstOf(dayMeet, p)) return Read{Day{MeetingWords::taken(*found).value_or(""), true}, true};
    if (const auto found = firstOf(dayAny, p)) return Read{Day{MeetingWords::taken(*found).value_or(""), false}, false};
    for (const Find::Pattern& pattern : records) {
        const auto found = Find::first(pattern, p);
        if (!found) continue;
        // A hit without a name stops the records search, and the text goes on to the named forms.
        if (!hasGroup1(*found)) break;
        return Read{Records{bare(group1(*found))}, recordsNamed};
    }
    for (const Find::Pattern& pattern : namedMeet) {
        const auto found = Find::first(pattern, p);
        if (!found) continue;
        // A missing name, or a name that is just "next", ends the Meet-named search and leaves
        // only the loose forms.
        if (!hasGroup1(*found) || Find::has(bareNext, group1(*found))) break;
        return Read{Meeting{group1(*found)}, true};
    }
    const auto found = firstOf(namedAny, p);
    if (!found || !hasGroup1(*found)) return std::nullopt;
    const std::string name = group1(*found);
    // A loose capture needs a meeting noun or a day phrase, and no other app's name, before it
    // becomes a Meeting ask.
    if (!Find::has(meetingNoun, name) && !Find::has(dayPhrase, name)) return std::nullopt;
    if (Find::has(otherApps, name)) return std::nullopt;
    return Read{Meeting{name}, false};
}

// Returns the name for a new Meet, where "" means no name was given, or nullopt when the text is
// not such a request. English is tried first, then Korean, then Japanese.
std::optional<std::string> made(std::string_view text) {
    const auto plain = guarded(text);
    if (!plain) return std::nullopt;
    const std::string& p = *plain;
    if (const auto found = Find::first(madeEnglish, p)) {
        return std::string(platform::trimWhitespace(Find::replace(madeNameLead, group1(*found), "")));
    }
    auto found = Find::first(madeKorean, p);
    // The plain "new meet" form is tried only when the fuller Korean form misses.
    if (!found) found = Find::first(madeKoreanNew, p);
    if (found) {
        const std::string name(platform::trimWhitespace(group1(*found)));
        return std::string(platform::trimWhitespace(Find::replace(purposeParticle, name, "")));
    }
    if (const auto japanese = Find::first(madeJapanese, p)) {
        return std::string(platform::trimWhitespace(group1(*japanese)));
    }
    return std::nullopt;
}

}  // namespace velmoran::MeetWords

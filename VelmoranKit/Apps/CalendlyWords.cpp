/*
 * Recognizes short Calendly requests in English, Korean and Japanese. Guards first turn away long,
 * multi-line, addressed or pronoun-bearing text, and questions that do not name the service. The
 * plain form of the text is then tried against an ordered rule table, and the first rule that
 * matches decides. Each rule states what it yields, whether the match counts as naming the
 * service, and whether its capture groups carry a payload such as a length, a name or a span of
 * days.
 */
#include "VelmoranKit/Apps/CalendlyWords.hpp"

#include <array>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Apps/MeetingWords.hpp"
#include "VelmoranKit/Text/AskText.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran::CalendlyWords {

namespace {

using MeetingWords::joined;
using namespace MeetingWords::Pieces;

constexpr std::string_view linkNoun = "(?:link|page|url)";
constexpr std::string_view serviceName = "(?:calendly|캘린들리|カレンドリー)";

// Matches any of the service's names anywhere in the text. This decides Named::whenMentioned and
// the question guard.
const Find::Pattern mentionsService{std::string(serviceName)};

enum class Yields { page, kinds, next, kind, booked };
// whenMentioned marks the read as named only when the text also contains a service name. always
// and never ignore the text.
enum class Named { whenMentioned, always, never };

struct Rule {
    Find::Pattern pattern;
    Yields yields;
    Named named;
    // Only rules with capture groups set this; their captured text becomes the Kind's words or the
    // Booked span.
    bool byGroups;
};

// Order matters because the first matching rule wins. The broad name-capturing event-type rules
// come last, so texts meant for the page, list, next-booking or span rules are not taken as
// event-type names. The length rules come first, ahead of the page rules.
const std::array<Rule, 19> rules{{
    // the link of one event type by its length
    {Find::Pattern(joined({"^", leadIn,
                           R"((?:my |the |a )?(?:calendly )?(\d{1,3} min)(?: (?:calendly|booking|meeting|call|chat|scheduling|zoom|meet|intro|coffee|consult|consultation))* )",
                           linkNoun, "$|^", leadIn, R"((?:my )?calendly (\d{1,3} min)(?: )", linkNoun, ")?$"})),
     Yields::kind, Named::whenMentioned, true},
    {Find::Pattern(joined({"^(?:내 )?(?:", serviceName, R"( ?)?(\d{1,3} ?분)(?:짜리)? ?(?:)", serviceName,
                           " ?)?(?:미팅 ?|통화 ?|예약 ?|커피챗 ?|상담 ?|면담 ?)?(?:링크|주소)(?:를|을|좀)?", koreanTail, "$"})),
     Yields::kind, Named::whenMentioned, true},
    {Find::Pattern(joined({R"(^(\d{1,3}分)(?:の)?(?:)", serviceName, ")?(?:の)?(?:予約|ミーティング|面談)?(?:の)?(?:リンク|url)",
                           japaneseTail, "$"})),
     Yields::kind, Named::whenMentioned, true},
    // the own booking page
    {Find::Pattern(joined({"^", leadIn, "(?:my |the )?calendly(?: (?:booking |scheduling )?", linkNoun, ")?$|^calendly$"})),
     Yields::page, Named::always, false},
    {Find::Pattern(joined({"^(?:내 )?", serviceName, "(?: ?(?:예약 ?)?(?:링크|주소|페이지))?(?:를|을|좀)?", koreanTail, "$"})),
     Yields::page, Named::always, false},
    {Find::Pattern(joined({"^(?:私の)?(?:calendly|カレンドリー)(?:の)?(?:予約)?(?:リンク|url|ページ)?", japaneseTail, "$"})),
     Yields::page, Named::always, false},
    {Find::Pattern(joined({"^", leadIn, "(?:my |the |a )?(?:booking|scheduling|book a time|book-a-time|cal|calendar booking) ",
                           linkNoun, "$|^", leadIn,
                           "(?:a |the |my )?link (?:to|for people to) (?:book|schedule) (?:me|a (?:time|call|meeting|slot)|time with me)$"})),
     Yields::page, Named::never, false},
    {Find::Pattern(joined({"^(?:내 )?(?:예약|일정 ?예약|미팅 ?예약|미팅 ?잡는|일정 ?잡는) ?(?:링크|주소|페이지)(?:를|을|좀)?", koreanTail,
                           "$"})),
     Yields::page, Named::never, false},
    {Find::Pattern(joined({"^(?:私の)?予約(?:用の)?(?:リンク|ページ)", japaneseTail, "$"})), Yields::page, Named::never, false},
    // the event types
    {Find::Pattern(joined({"^", leadIn,
                           "(?:(?:show|list)(?: me)? )?(?:all )?(?:my )?(?:calendly )?(?:event types|meeting types|booking links|calendly links)$"})),
     Yields::kinds, Named::whenMentioned, false},
    {Find::Pattern(joined({"^(?:내 )?(?:", serviceName,
                           " ?)?(?:이벤트 ?(?:종류|타입)|미팅 ?종류|예약 ?(?:종류|링크 ?목록|링크들))(?: ?목록)?(?:를|을|좀)?", koreanTail,
                           "$"})),
     Yields::kinds, Named::whenMentioned, false},
    // who booked next
    {Find::Pattern(joined({"^(?:who(?:'s| is)? (?:booked|booking|coming|scheduled|meeting me)(?: (?:with )?me)? next|who booked "
                           "(?:me )?next|who(?:'s| is) next on (?:my )?calendly|",
                           leadIn,
                           "(?:my )?next (?:booking|calendly booking|booked (?:meeting|call)|calendly(?: meeting| call)?))(?: on "
                           "calendly)?$"})),
     Yields::next, Named::whenMentioned, false},
    {Find::Pattern(joined({"^(?:", serviceName,
                           " ?)?(?:다음 ?예약(?:자| 누구| 손님)?(?:야|지|는)?|누가 ?다음(?:에)? ?예약했(?:어|지|나)|다음에 ?누가 ?예약했(?:어|지|나))"
                           "(?: ?(?:알려|보여) ?줘)?$"})),
     Yields::next, Named::whenMentioned, false},
    {Find::Pattern(joined({"^次の(?:", serviceName, ")?(?:の)?予約(?:は)?(?:誰|何)?(?:ですか)?$"})), Yields::next,
     Named::whenMentioned, false},
    // the bookings of a span of days
    {Find::Pattern(joined({"^", leadIn, "(?:(?:show|list)(?: me)? )?(?:my )?(?:upcoming |(", daySpan,
                           ")(?:'s)? )?(?:calendly )?(?:bookings|booked meetings|booked calls|calendly meetings)(?: (?:for |on )?(",
                           daySpan, "))?(?: on calendly)?$|^who booked (?:me )?(?:for )?(", daySpan, ")$"})),
     Yields::booked, Named::whenMentioned, true},
    {Find::Pattern(joined({"^(?:", serviceName, " ?)?(?:(", daySpan, ") ?|다가오는 ?|앞으로 ?)(?:", serviceName,
                           " ?)?예약(?:된 ?(?:미팅|일정|콜))?(?:들)?(?: ?(?:목록|뭐 ?있지|뭐 ?있어|알려 ?줘|보여 ?줘))?$"})),
     Yields::booked, Named::whenMentioned, true},
    {Find::Pattern("^(?:calendly|캘린들리|カレンドリー) ?예약(?: ?목록)?$"), Yields::booked, Named::whenMentioned, true},
    // the link of one event type by its name
    {Find::Pattern(joined({"^", leadIn, "(?:my |the )?calendly (.{2,30}?) ", linkNoun, "$|^", leadIn,
                           "(?:my |the )?(.{2,30}?) calendly ", linkNoun,
                           "$|^calendly (?:link|page) (?:for|to) (?:my |the |a )?(.{2,30})$"})),
     Yields::kind, Named::always, true},
    {Find::Pattern(joined({"^(?:내 )?", serviceName, "(?:의|에서)? (.{1,20}?) ?(?:링크|주소)(?:를|을|좀)?", koreanTail,
                           "$|^(?:내 )?(.{1,20}?) ?", serviceName, " ?(?:링크|주소)(?:를|을|좀)?", koreanTail, "$"})),
     Yields::kind, Named::always, true},
}};

// Counted in characters by platform::characterCount, not bytes.
constexpr std::size_t requestMost = 90;  // characters

}  // namespace

std::optional<Read> read(std::string_view text) {
    const std::string_view t = platform::trimWhitespaceAndNewlines(text);
    if (platform::characterCount(t) > requestMost || t.find('\n') != std::string_view::npos) return std::nullopt;
    if (AskText::spokenToSomeone(t)) return std::nullopt;
    // The pronoun guard is tested on the plain form of the trimmed text.
    if (Find::has(MeetingWords::pronounGuard, MeetingWords::plain(t))) return std::nullopt;
    const std::string p = MeetingWords::plain(text);
    const bool mentioned = Find::has(mentionsService, p);
    // An unnamed question is refused. "who booked me next?" returns nothing, while "who booked me
    // next on calendly?" goes on to the rules.
    if (!mentioned && platform::trimWhitespace(text).ends_with('?')) return std::nullopt;

    for (const Rule& rule : rules) {
        const auto found = Find::first(rule.pattern, p);
        if (!found) continue;
        // A rule marked never still yields a read, just one with named false. reads() then accepts
        // it only while Calendly is connected.
        const bool named = rule.named == Named::always || (rule.named == Named::whenMentioned && mentioned);
        const auto payload = rule.byGroups ? MeetingWords::taken(*found) : std::nullopt;
        switch (rule.yields) {
            case Yields::page: return Read{Page{}, named};
            case Yields::kinds: return Read{Kinds{}, named};
            case Yields::next: return Read{Next{}, named};
            // A span rule whose groups captured nothing yields an empty span, which stands for the
            // upcoming bookings.
            case Yields::booked: return Read{Booked{payload.value_or("")}, named};
            case Yields::kind:
                // A kind rule with no capture falls through to the later rules instead of ending
                // the read.
                if (!payload) continue;
                return Read{Kind{*payload}, named};
        }
    }
    return std::nullopt;
}

}  // namespace velmoran::CalendlyWords

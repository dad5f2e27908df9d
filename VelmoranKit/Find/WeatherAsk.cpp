/*
 * Reads a free-text weather question in English or Korean into a place phrase and a time span. The
 * text is stripped of courtesy words and trailing punctuation and must be 2 to 70 characters on
 * one line. It is then tried against seven patterns in a fixed order, each with its own capture
 * groups for place and time. The place words pass through PublicWords::place, which can veto the
 * whole question. The time words pass through WeatherWhen::read, which turns them into a span
 * counted from today's weekday.
 */
#include "VelmoranKit/Find/WeatherAsk.hpp"

#include <array>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Find/PublicWords.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Say.hpp"

namespace velmoran {

namespace {

// Counted in characters, not bytes, on the cleaned question.
constexpr std::size_t shortest = 2;
constexpr std::size_t longest = 70;

const Find::Pattern today{"^(?:today|오늘)$"};
const Find::Pattern tonight{"^(?:tonight|this evening|오늘 ?(?:밤|저녁))$"};
const Find::Pattern tomorrow{"^(?:tomorrow|내일)$"};
const Find::Pattern dayAfter{"^(?:the day after tomorrow|모레)$"};
// Unanchored, unlike its neighbours, so "this weekend" and "이번 주말" also match.
const Find::Pattern weekend{"weekend|주말"};
const Find::Pattern week{"^(?:this week|the week|next 7 days|이번 ?주|일주일)$"};
// Index 0 is Monday. The offset arithmetic in WeatherWhen::read assumes Say::parts numbers
// weekdays the same way.
constexpr std::array<std::string_view, 7> englishDays = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
constexpr std::array<std::string_view, 7> koreanDays = {"월", "화", "수", "목", "금", "토", "일"};

// Three alternatives are removed wherever they match: a leading greeting and/or please, a trailing
// run of whitespace or punctuation, and a trailing please.
const Find::Pattern courtesy{R"(^(?:hey |ok |okay )?(?:please |pls )?|[\s?!.~]+$|,? ?(?:please|pls|plz)$)"};
const Find::Pattern leadingOn{"^on "};

// Time phrases shared by the English forms. Each use sits inside a capture group, so every use
// shifts the group numbers the forms below rely on.
#define VELMORAN_EN                                                                                                   \
    "today|tonight|tomorrow|the day after tomorrow|this weekend|the weekend|this week|on (?:mon|tues|wednes|thurs|fri|" \
    "satur|sun)day|(?:mon|tues|wednes|thurs|fri|satur|sun)day"
#define VELMORAN_KO "오늘 ?(?:밤|저녁)?|내일|모레|이번 ?주말|주말|이번 ?주|[월화수목금토일]요일"
// A time may come before or after the place. Group 1 is a leading time, group 2 the place (lazy,
// 2–40 characters, so a trailing time is left for group 3).
const Find::Pattern formA{
    "^(?:what(?:'s| is| will be) the |how(?:'s| is| will be) the |show me the |get (?:me )?the |check the )?"
    "(?:weather|forecast)(?: like)?(?: (" VELMORAN_EN "))?(?: (?:in|for|at|near) (.{2,40}?))?(?: (" VELMORAN_EN "))?$"};
const Find::Pattern formB{"^(?:(" VELMORAN_EN ")(?:'s)? )(?:weather|forecast)(?: (?:in|for|at) (.{2,40}?))?$"};
// The loosest form, with any 2–40 characters before "weather". It is tried only after A and B, and
// notAPlace rejects captures like "the" or "nice" so "nice weather" has no place.
const Find::Pattern formC{"^(.{2,40}?)(?:'s)? (?:weather|forecast)(?: (" VELMORAN_EN "))?$"};
const Find::Pattern notAPlace{R"(\b(?:the|my|your|our|great|nice|bad|good|is|was)$|^(?:the|nice|great|bad|good|crazy|perfect)\b)"};
const Find::Pattern formD{"^(?:will|is) it (?:going to |gonna )?(?:rain|snow|be (?:hot|cold|warm|sunny|windy|nice))(?: (" VELMORAN_EN
                          "))?(?: (?:in|at) (.{2,40}?))?(?: (" VELMORAN_EN "))?$"};
const Find::Pattern formE{"^(?:how (?:hot|cold|warm) is it|(?:the )?temperature)(?: (?:in|at|outside) (.{2,40}?))?(?: (" VELMORAN_EN
                          "))?$"};
// Korean forms: a time in group 1 or 3 around a place of up to 19 characters in group 2, which
// must start with a letter.
const Find::Pattern formF{"^(?:(" VELMORAN_KO ") )?(?:([가-힣A-Za-z][가-힣A-Za-z0-9 ]{0,18}?)(?:의)? )?(?:(" VELMORAN_KO
                          ") )?(?:날씨|기온|일기 ?예보)(?:는|가|은)? ?(?:어때|어떄|알려 ?줘|어떨까|어떤지 ?(?:알려 ?줘)?|어떻지|보여 ?줘|좀|확인해 ?줘)?$"};
const Find::Pattern formG{"^(?:(" VELMORAN_KO ") )?(?:([가-힣A-Za-z][가-힣A-Za-z0-9 ]{0,18}?)(?:에|에는)? )?(?:비|눈)(?:가|이)? ?"
                          "(?:와|오나|올까|오려나|온대|오니|와\\?)$"};
#undef VELMORAN_EN
#undef VELMORAN_KO

using Groups = Find::Groups;

// A group that didn't match and an index past the end both read as nothing.
std::optional<std::string> at(const Groups& g, std::size_t i) { return i < g.size() ? g[i] : std::nullopt; }

// The first group that matched wins, so a time before the place beats one after it.
std::optional<std::string> either(const Groups& g, std::size_t first, std::size_t second) {
    auto value = at(g, first);
    return value ? value : at(g, second);
}

}  // namespace

WeatherWhen WeatherWhen::read(const std::optional<std::string>& text, platform::Date now,
                              const platform::Calendar& calendar) {
    // No text, or only whitespace, means now.
    if (!text) return {};
    const std::string t(platform::trimWhitespace(platform::lowercased(*text)));
    if (t.empty()) return {};
    if (Find::has(today, t)) return WeatherWhen{Span::today};
    if (Find::has(tonight, t)) return WeatherWhen{Span::tonight};
    if (Find::has(tomorrow, t)) return day(1);
    if (Find::has(dayAfter, t)) return day(2);
    if (Find::has(weekend, t)) return WeatherWhen{Span::weekend};
    if (Find::has(week, t)) return WeatherWhen{Span::week};
    // A weekday name becomes the days until its next occurrence, with today as 0. If Wednesday is
    // weekday 2, "fri" (index 4) gives (4 - 2 + 7) % 7 = 2 and "mon" gives 5.
    const int weekday = Say::parts(now, calendar).weekday;
    for (int i = 0; i < 7; ++i) {
        // Substring search, so "friday" and "on friday" both match; the first day in list order
        // that is found wins.
        if (t.find(englishDays[static_cast<std::size_t>(i)]) != std::string::npos) return day((i - weekday + 7) % 7);
    }
    for (int i = 0; i < 7; ++i) {
        // The day character must come first and "요일" must appear, so a lone 일 or 월 isn't read as a
        // weekday.
        if (t.starts_with(koreanDays[static_cast<std::size_t>(i)]) && t.find("요일") != std::string::npos) {
            return day((i - weekday + 7) % 7);
        }
    }
    // Unrecognised time words fall back to now rather than failing.
    return {};
}

std::optional<WeatherAsk> WeatherAsk::read(std::string_view text, platform::Date now,
                                           const platform::Calendar& calendar) {
    const std::string cleaned =
        std::string(platform::trimWhitespace(Find::replace(courtesy, platform::trimWhitespaceAndNewlines(text), "")));
    const std::size_t length = platform::characterCount(cleaned);
    // Checked after trimming, so only a newline inside the question rejects it.
    if (length < shortest || length > longest || cleaned.find('\n') != std::string::npos) return std::nullopt;

    std::optional<std::string> place;
    std::optional<std::string> time;
    bool matched = false;
    // A and B share one branch, C stands alone, then D through G. The first form to match sets
    // both the place and the time.
    if (const auto g = Find::first(formA, cleaned)) {
        place = at(*g, 2);
        time = either(*g, 1, 3);
        matched = true;
    } else if (const auto b = Find::first(formB, cleaned)) {
        place = at(*b, 2);
        time = at(*b, 1);
        matched = true;
    }
    if (!matched) {
        const auto c = Find::first(formC, cleaned);
        // When C's place looks like an article or adjective, C is passed over rather than ending
        // the read, so D through G still get a try.
        if (c && !(at(*c, 1) && Find::has(notAPlace, *at(*c, 1)))) {
            place = at(*c, 1);
            time = at(*c, 2);
            matched = true;
        }
    }
    if (!matched) {
        if (const auto g = Find::first(formD, cleaned)) {
            place = at(*g, 2);
            // Yes/no questions with no time word mean today, not now; the Korean rain form below
            // does the same with "오늘".
            time = either(*g, 1, 3).value_or("today");
            matched = true;
        } else if (const auto e = Find::first(formE, cleaned)) {
            place = at(*e, 1);
            time = at(*e, 2);
            matched = true;
        } else if (const auto f = Find::first(formF, cleaned)) {
            place = at(*f, 2);
            time = either(*f, 1, 3);
            matched = true;
        } else if (const auto k = Find::first(formG, cleaned)) {
            place = at(*k, 2);
            time = at(*k, 1).value_or("오늘");
            matched = true;
        }
    }
    if (!matched) return std::nullopt;

    WeatherAsk ask;
    // A missing result from PublicWords::place rejects the question. An empty one keeps it but
    // leaves place unset, meaning where the user is.
    if (place) {
        const auto words = PublicWords::place(place);
        if (!words) return std::nullopt;
        if (!words->empty()) ask.place = *words;
    }
    if (time) time = Find::replace(leadingOn, *time, "");
    ask.when = WeatherWhen::read(time, now, calendar);
    return ask;
}

}  // namespace velmoran

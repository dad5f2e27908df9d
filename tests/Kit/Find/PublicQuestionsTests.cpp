// Place words, travel-time questions and weather questions in English and
// Korean.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Find/PublicWords.hpp"
#include "VelmoranKit/Find/RouteAsk.hpp"
#include "VelmoranKit/Find/WeatherAsk.hpp"

namespace velmoran {
namespace {

// Dates are read in Seoul time with a POSIX locale, so weekday and weekend words resolve the same
// on any machine.
const platform::Calendar seoul{"gregorian", "Asia/Seoul", "en_US_POSIX"};
// Monday 5 January 2026, 9:30 in Seoul.
const platform::Date now = platform::Date::fromUnix(1767573000.0);

// place drops trailing punctuation and a preposition, and "the" only before a lone word. "here" in
// either case or language gives "" for the current location. "there", "your office", "니네 집" and
// inputs of one letter, none or only punctuation give nullopt.
TEST(PublicWords, place) {
    const struct {
        std::optional<std::string> words;
        std::optional<std::string> place;
    } cases[] = {
        {"the station.", "station"}, {"at home", "home"},  {"in the park", "the park"}, {"here", ""},
        {"Here ", ""},               {"내 위치", ""},       {"there", std::nullopt},      {"your office", std::nullopt},
        {"니네 집", std::nullopt},    {"x", std::nullopt},  {std::nullopt, std::nullopt}, {" , . ", std::nullopt},
        {"Gangnam Station", "Gangnam Station"}, {"a (b|c)*", "a (b|c)*"},
    };
    for (const auto& c : cases) EXPECT_EQ(PublicWords::place(c.words), c.place) << c.words.value_or("(none)");
}

// train, bus and subway read as transit, walking as foot, and anything else as car. A place that
// is missing, "there", "here", "our office", a long description, text across a newline, or 77
// letters (46 pass) gives nullopt. A leading "please," with a comma also defeats the read, while
// "please" without one and a trailing ", please" are accepted.
TEST(RouteAsk, read) {
    const struct {
        std::string text;
        std::optional<RouteAsk> ask;
    } cases[] = {
        {"How long does it take to get to the airport by train?", RouteAsk{"airport", Travel::transit}},
        {"how long to walk to the park", RouteAsk{"park", Travel::foot}},
        {"how far is it to Busan from here", RouteAsk{"Busan", Travel::car}},
        {"how long is the drive to Busan", RouteAsk{"Busan", Travel::car}},
        {"eta to the office", RouteAsk{"office", Travel::car}},
        {"when will I get to the station on foot", RouteAsk{"station", Travel::foot}},
        {"airport eta", RouteAsk{"airport", Travel::car}},
        {"eta", std::nullopt},
        {"eta there", std::nullopt},
        {"when will I get there", std::nullopt},
        {"how long to get to our office", std::nullopt},
        {"how long to get to the big red brick building on the corner", std::nullopt},
        {"how long to get to here", std::nullopt},
        {"강남역까지 지하철로 얼마나 걸려", RouteAsk{"강남역", Travel::transit}},
        {"회사까지 걸어서 몇 분 걸려?", RouteAsk{"회사", Travel::foot}},
        {"집까지 얼마나 걸려", std::nullopt},
        {"please how long to get to the station by bus, please", RouteAsk{"station", Travel::transit}},
        {"please, how long to get to the station by bus", std::nullopt},
        {"HOW LONG TO GET TO Gangnam Station", RouteAsk{"Gangnam Station", Travel::car}},
        {"how long to get to the\nairport", std::nullopt},
        {"eta " + std::string(77, 'a'), std::nullopt},
        {"eta " + std::string(46, 'a'), RouteAsk{std::string(46, 'a'), Travel::car}},
        {"how long to (a|b)*", RouteAsk{"(a|b)*", Travel::car}},
        {"what a nice day", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(RouteAsk::read(c.text), c.ask) << c.text;
}

// A bare "weather" with polite words asks about now and here. "nice" or "good weather" are remarks
// and give nullopt, as does "in there", while "in here" means here. Questions about rain, snow or
// wind with no time mean today. With now a Monday, day(n) is n days ahead, so tomorrow is day(1),
// Saturday day(5) and Monday day(0). A place of 59 letters is refused and one of 29 accepted.
TEST(WeatherAsk, read) {
    using Span = WeatherWhen::Span;
    const WeatherWhen now_{Span::now};
    const struct {
        std::string text;
        std::optional<WeatherAsk> ask;
    } cases[] = {
        {"Weather", WeatherAsk{std::nullopt, now_}},
        {"weather?", WeatherAsk{std::nullopt, now_}},
        {"ok weather please", WeatherAsk{std::nullopt, now_}},
        {"please weather!", WeatherAsk{std::nullopt, now_}},
        {"what's the weather like in Paris tomorrow", WeatherAsk{"Paris", WeatherWhen::day(1)}},
        {"weather tomorrow in Paris", WeatherAsk{"Paris", WeatherWhen::day(1)}},
        {"tomorrow's weather in Seoul", WeatherAsk{"Seoul", WeatherWhen::day(1)}},
        {"London weather this weekend", WeatherAsk{"London", WeatherWhen{Span::weekend}}},
        {"Seoul's forecast", WeatherAsk{"Seoul", now_}},
        {"nice weather today", std::nullopt},
        {"good weather", std::nullopt},
        {"weather in there", std::nullopt},
        {"weather in here", WeatherAsk{std::nullopt, now_}},
        {"will it snow", WeatherAsk{std::nullopt, WeatherWhen{Span::today}}},
        {"is it going to be windy in Oslo on saturday", WeatherAsk{"Oslo", WeatherWhen::day(5)}},
        {"forecast for Lisbon on monday", WeatherAsk{"Lisbon", WeatherWhen::day(0)}},
        {"how cold is it in Chicago", WeatherAsk{"Chicago", now_}},
        {"서울 날씨 어때", WeatherAsk{"서울", now_}},
        {"내일 날씨", WeatherAsk{std::nullopt, WeatherWhen::day(1)}},
        {"이번 주 날씨", WeatherAsk{std::nullopt, WeatherWhen{Span::week}}},
        {"이번 주말 날씨", WeatherAsk{std::nullopt, WeatherWhen{Span::weekend}}},
        {"오늘밤 날씨", WeatherAsk{std::nullopt, WeatherWhen{Span::tonight}}},
        {"월요일 날씨", WeatherAsk{std::nullopt, WeatherWhen::day(0)}},
        {"수요일 날씨", WeatherAsk{std::nullopt, WeatherWhen::day(2)}},
        {"비 와?", WeatherAsk{std::nullopt, WeatherWhen{Span::today}}},
        {"부산에 비 올까", WeatherAsk{"부산", WeatherWhen{Span::today}}},
        {"내일 부산의 날씨 알려줘", WeatherAsk{"부산", WeatherWhen::day(1)}},
        {"weather in " + std::string(59, 'a'), std::nullopt},
        {"weather in " + std::string(29, 'a'), WeatherAsk{std::string(29, 'a'), now_}},
        {"weather\nin Paris", std::nullopt},
        {"w", std::nullopt},
        {"weather in (a|b)*", WeatherAsk{"(a|b)*", now_}},
    };
    for (const auto& c : cases) EXPECT_EQ(WeatherAsk::read(c.text, now, seoul), c.ask) << c.text;

    // Read alone, a time that is none, empty or unknown gives now. Case and trailing spaces are
    // ignored.
    const struct {
        std::optional<std::string> text;
        WeatherWhen when;
    } whens[] = {
        {"this weekend", {Span::weekend}}, {"the weekend", {Span::weekend}}, {"주말", {Span::weekend}},
        {"이번 주말", {Span::weekend}},     {"this week", {Span::week}},       {"the week", {Span::week}},
        {"이번주", {Span::week}},           {"friday", WeatherWhen::day(4)},   {"Tonight ", {Span::tonight}},
        {std::nullopt, {Span::now}},        {"", {Span::now}},                {"someday", {Span::now}},
        {"일요일", WeatherWhen::day(6)},
    };
    for (const auto& c : whens) EXPECT_EQ(WeatherWhen::read(c.text, now, seoul), c.when) << c.text.value_or("(none)");
}

}  // namespace
}  // namespace velmoran

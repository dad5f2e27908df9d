/*
 * Answers a weather question with one found item. find reads the draft again for its time span and
 * resolves the place words through where_. It fetches a forecast for that place's coordinate with
 * a six-second patience. It then has say write the sentence twice: once headed with the city name
 * for the whole form, once bare for the text form. say picks forecast days by calendar day from
 * today and formats them through dayLine, degrees and rain.
 */
#include "VelmoranKit/Find/WeatherFinder.hpp"

#include <chrono>
#include <cmath>
#include <unicode/uchar.h>

#include "Platform/Foundation/CalendarMath.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Apps/AppCatalog.hpp"
#include "VelmoranKit/Doing/AskedDraft.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Engine/RunRequest.hpp"
#include "VelmoranKit/Engine/AccessNeeded.hpp"
#include "VelmoranKit/Find/PublicNet.hpp"
#include "VelmoranKit/Find/SavedPlace.hpp"
#include "VelmoranKit/Skills/Words.hpp"
#include "VelmoranKit/Text/Say.hpp"

namespace velmoran {

namespace {

constexpr double searchRadius = 2000000;  // metres: a named city anywhere near the user's country
constexpr auto patienceOfALookUp = std::chrono::seconds(6);


// Upper-cases the first character and leaves the rest.
std::string capitalised(std::string_view text) {
    // Works on code points so a multi-byte first letter is changed whole; Hangul has no case and
    // passes through unchanged.
    const auto chars = platform::toUtf32(text);
    if (chars.empty()) return std::string(text);
    std::u32string out = chars;
    out[0] = static_cast<char32_t>(u_toupper(static_cast<UChar32>(chars[0])));
    return platform::fromUtf32(out);
}

// std::round takes halves away from zero: 2.5 → 3, -2.5 → -3.
long long roundedAway(double value) { return static_cast<long long>(std::round(value)); }

std::string joined(const std::vector<std::string>& parts, std::string_view with) {
    std::string out;
    for (const auto& part : parts) {
        if (!out.empty()) out += with;
        out += part;
    }
    return out;
}

// English weekday names are cut to their first three characters; Korean names are used whole.
std::string weekday(platform::Date date, bool korean, const platform::Calendar& calendar) {
    const auto w = static_cast<std::size_t>(Say::parts(date, calendar).weekday);
    if (korean) return std::string(Say::weekdaysKo[w]);
    return std::string(Say::weekdaysEn[w].substr(0, 3));
}

}  // namespace

WeatherFinder::WeatherFinder(std::shared_ptr<PlaceSource> place, std::shared_ptr<SavedPlaces> saved,
                             std::shared_ptr<MapSearch> maps, std::shared_ptr<WeatherSource> sky,
                             std::shared_ptr<platform::Clock> clock)
    : place_(std::move(place)),
      saved_(std::move(saved)),
      maps_(std::move(maps)),
      sky_(std::move(sky)),
      clock_(std::move(clock)) {}

FindGrammar WeatherFinder::grammar() const {
    FindGrammar grammar;
    grammar.names = {"weather", "forecast", "날씨", "일기 예보"};
    return grammar;
}

// Only the place words travel in FindAsk.words. find reads the time again from the draft text,
// which is carried in FindAsk.draft.
std::optional<FindAsk> WeatherFinder::reads(const AskedDraft& draft) const {
    const auto ask = WeatherAsk::read(draft.text, draft.now, draft.calendar);
    if (!ask) return std::nullopt;
    FindAsk found;
    found.app = app();
    // An empty string here stands for the device's position in where_.
    found.words = ask->place.value_or("");
    found.want = FindAsk::Want::item;
    found.draft = draft.text;
    found.language = draft.language;
    return found;
}

std::vector<FoundItem> WeatherFinder::find(const FindAsk& ask, platform::Date now, std::stop_token token) {
    try {
        // If the draft no longer reads as a weather question, the span falls back to now.
        const auto calendar = RunRequest::newCalendar();
        const auto read = WeatherAsk::read(ask.draft, now, calendar);
        const WeatherWhen when = read ? read->when : WeatherWhen{};
        // The patience is handed only to the forecast fetch, not to the place lookup.
        const Patience patience(patienceOfALookUp, clock_);
        const Place place = where_(ask.words, token);
        const auto at = place.coordinate();
        // The place is resolved before sky_ is checked, so place failures are reported even where
        // no weather source is set.
        if (!at) throw EngineError::refused("That place has no point on the map.");
        if (!sky_) throw EngineError::refused("Weather isn't on in this version of Velmoran yet.");
        const Forecast forecast = sky_->forecast(*at, place.country, patience, token);
        const std::string name = city(place);
        const bool korean = ask.language == "ko";
        // An empty sentence means the forecast has nothing for the time asked. The second,
        // headless call feeds the text form.
        const std::string sentence = say(forecast, when, name, korean, now, calendar);
        if (sentence.empty()) throw EngineError::refused("There's no forecast for that day yet.");
        const std::string plain = say(forecast, when, std::nullopt, korean, now, calendar);
        // The id comes from the coordinate, so two asks for the same point share an id.
        FoundItem item("weather/" + Coordinate::idText(at->latitude) + "," + Coordinate::idText(at->longitude), app(), name,
                       forecast.source == Forecast::Source::nws ? "National Weather Service" : " Weather", "",
                       std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                       {FoundItem::Form(FoundItem::Form::Kind::whole, sentence),
                        FoundItem::Form(FoundItem::Form::Kind::text, plain)},
                       true);
        return {std::move(item)};
    } catch (...) {
        // Every exception, including AccessNeeded and PlaceNeeded from where_, is handed to
        // PublicTrouble::refused with the weather app's display name.
        std::rethrow_exception(PublicTrouble::refused(std::current_exception(), AppCatalog::info("weather").name));
    }
}

Place WeatherFinder::where_(const std::string& words, std::stop_token token) const {
    // No place words means the device's own position, which needs the location source.
    if (words.empty()) {
        if (!place_) throw AccessNeeded("location");
        return place_->here(token);
    }
    // Without a saved-places source the list is empty, and only a kind word or map search can
    // follow.
    const auto saved = saved_ ? saved_->all() : std::vector<SavedPlace>{};
    if (const auto called = SavedPlace::called(words, saved)) return called->place;
    // Words that name a kind, such as "home", but match no saved place raise PlaceNeeded instead
    // of being searched on the map.
    if (SavedPlace::kindOf(words)) throw PlaceNeeded(words);
    if (!maps_) throw EngineError::refused("Velmoran can't look up places on this iPhone.");
    // The last known position, if any, centres the 2,000 km search; otherwise nothing is passed as
    // the centre.
    const auto near = place_ ? place_->lastKnown() : std::nullopt;
    auto found = maps_->search(MapQuery(words, near, searchRadius, MapQuery::Kind::anything), token);
    if (found.empty())
        throw EngineError::refused(Words::filled("Apple Maps has no “%@”.", {FoundItem::line(words, 40)}));
    return std::move(found.front());
}

// Saved and current places use their last non-empty comma-separated part when there are at least
// two: "Gangnam-gu, Seoul" → "Seoul". Other origins keep their whole name.
std::string WeatherFinder::city(const Place& place) {
    if (place.origin != Place::Origin::saved && place.origin != Place::Origin::here) return place.name;
    std::vector<std::string> pieces;
    std::size_t from = 0;
    // Traced on "A, B" (size 4): the comma is at 1, so "A" is kept and from becomes 3. Then no
    // comma is found, "B" is kept, and from becomes 6, ending the loop. Empty pieces fail comma >
    // from.
    while (from <= place.name.size()) {
        auto comma = place.name.find(", ", from);
        if (comma == std::string::npos) comma = place.name.size();
        if (comma > from) pieces.push_back(place.name.substr(from, comma - from));
        from = comma + 2;
    }
    return pieces.size() >= 2 ? pieces.back() : place.name;
}

// The korean flag is unused; the unit follows the current locale's measurement system alone.
std::string WeatherFinder::degrees(double celsius, bool) {
    const bool us = platform::Locale{platform::Calendar::current().locale}.measurementSystem() ==
                    platform::Locale::Measurement::us;
    // Example: 21 °C in a US locale is 21 × 9 / 5 + 32 = 69.8, shown as "70°F".
    const double value = us ? celsius * 9 / 5 + 32 : celsius;
    const char* unit = us ? "F" : "C";
    // A reading that is no number is shown as unknown rather than invented.
    if (!std::isfinite(value) || std::abs(value) > 1e6) return std::string("–°") + unit;
    return std::to_string(roundedAway(value)) + "°" + unit;
}

std::optional<std::string> WeatherFinder::rain(std::optional<double> chance, bool korean) {
    // Chances below 0.2 are not mentioned. The rest are capped at 1 and rounded to the nearest ten
    // percent: 0.26 → 2.6 → 3 → "30% chance of rain", 1.3 → "100%".
    if (!chance || !std::isfinite(*chance) || *chance < 0.2) return std::nullopt;
    const long long percent = roundedAway(std::min(*chance, 1.0) * 100 / 10) * 10;
    if (korean) return "강수 확률 " + std::to_string(percent) + "%";
    return std::to_string(percent) + "% chance of rain";
}

// English text is lower-cased only when every word has a capital first letter and no other
// capitals. "Mostly Cloudy" becomes "mostly cloudy", but "NW Winds" and "Sunny then rain" stay as
// given.
std::string WeatherFinder::lowercasedFirst(std::string_view text, bool korean) {
    if (korean) return std::string(text);
    bool any = false;
    std::size_t from = 0;
    while (from <= text.size()) {
        auto space = text.find(' ', from);
        if (space == std::string_view::npos) space = text.size();
        const auto piece = platform::toUtf32(text.substr(from, space - from));
        from = space + 1;
        // Runs of spaces make empty pieces, which are skipped; text with no word at all is
        // returned unchanged.
        if (piece.empty()) continue;
        any = true;
        if (!u_isupper(static_cast<UChar32>(piece[0]))) return std::string(text);
        for (std::size_t i = 1; i < piece.size(); ++i)
            if (u_isupper(static_cast<UChar32>(piece[i]))) return std::string(text);
    }
    if (!any) return std::string(text);
    return platform::lowercased(text);
}

// Example in metric: "Partly Cloudy" with a high of 24, a low of 15 and rain 0.4 gives "partly
// cloudy, high 24°C, low 15°C, 40% chance of rain". An empty condition is left out.
std::string WeatherFinder::dayLine(const Forecast::Day& day, bool korean) {
    std::vector<std::string> parts;
    if (auto condition = lowercasedFirst(day.condition, korean); !condition.empty()) parts.push_back(condition);
    parts.push_back(korean ? "최고 " + degrees(day.high, korean) + ", 최저 " + degrees(day.low, korean)
                           : "high " + degrees(day.high, korean) + ", low " + degrees(day.low, korean));
    if (auto wet = rain(day.rain, korean)) parts.push_back(*wet);
    return joined(parts, ", ");
}

std::string WeatherFinder::say(const Forecast& forecast, WeatherWhen when, const std::optional<std::string>& at,
                               bool korean, platform::Date now, const platform::Calendar& calendar) {
    const platform::CalendarMath math(calendar);
    const auto today = math.startOfDay(now);
    // Finds the forecast day whose start of day equals today plus n days, skipping entries with a
    // non-finite date. Only for n = 0 does the first forecast day stand in when no day matches.
    const auto on = [&](int n) -> std::optional<Forecast::Day> {
        if (const auto start = math.adding(n, platform::CalendarMath::Unit::day, today)) {
            for (const auto& day : forecast.days)
                if (std::isfinite(day.date.secondsSince2001) && math.startOfDay(day.date) == *start) return day;
        }
        if (n == 0 && !forecast.days.empty()) return forecast.days.front();
        return std::nullopt;
    };
    // With no place name, as in the text form, no heading is written.
    const auto head = [&](std::string_view english, std::string_view hangul) -> std::string {
        if (!at) return "";
        if (korean) return std::string(hangul) + " " + *at + ": ";
        return std::string(english) + " in " + *at + ": ";
    };
    const auto labelled = [&](std::string_view english, std::string_view hangul,
                              const std::optional<Forecast::Day>& day) -> std::string {
        if (!day) return "";
        return head(english, hangul) + capitalised(dayLine(*day, korean)) + ".";
    };

    switch (when.span) {
        case WeatherWhen::Span::now: {
            // Without current conditions, now falls back to today's day line.
            if (!forecast.now) return labelled("Today", "오늘", on(0));
            // Example: 18 °C and "Clear" at "Seoul" gives "Seoul: 18°C and clear now. Today:
            // clear, high 22°C, low 12°C." when today's entry exists.
            std::string base = korean ? "지금 " + degrees(forecast.now->celsius, true) + ", " + forecast.now->condition
                                      : degrees(forecast.now->celsius, false) + " and " +
                                            lowercasedFirst(forecast.now->condition, false) + " now";
            std::string sentence = at ? *at + ": " + base : base;
            if (const auto day = on(0)) sentence += std::string(". ") + (korean ? "오늘 " : "Today: ") + dayLine(*day, korean);
            return sentence + ".";
        }
        case WeatherWhen::Span::today:
            return labelled("Today", "오늘", on(0));
        case WeatherWhen::Span::day: {
            const auto day = on(when.days);
            if (!day) return "";
            // Offsets 0 and 1 keep word labels; later days take Say::day's label in both
            // languages.
            if (when.days == 1) return labelled("Tomorrow", "내일", day);
            if (when.days == 0) return labelled("Today", "오늘", day);
            const auto label = Say::day(day->date, korean, calendar);
            return labelled(label, label, day);
        }
        case WeatherWhen::Span::tonight: {
            // Prefers the forecast's own night entry, otherwise today's day, and quotes the low as
            // the night's temperature.
            const auto night = forecast.tonight ? forecast.tonight : on(0);
            if (!night) return "";
            std::string text = korean ? night->condition + ", " + degrees(night->low, true)
                                      : lowercasedFirst(night->condition, false) + ", around " + degrees(night->low, false);
            if (const auto wet = rain(night->rain, korean)) text += ", " + *wet;
            return head("Tonight", "오늘 밤") + capitalised(text) + ".";
        }
        case WeatherWhen::Span::weekend: {
            std::vector<std::string> days;
            // Looks at up to eight days from today and keeps at most the first two whose
            // CalendarMath weekday is 1 or 7. Each is written as the weekday, condition and
            // high/low.
            for (int n = 0; n <= 7 && days.size() < 2; ++n) {
                const auto day = on(n);
                if (!day) continue;
                const int w = math.weekday(day->date);
                if (w != 1 && w != 7) continue;
                days.push_back(weekday(day->date, korean, calendar) + " " + lowercasedFirst(day->condition, korean) +
                               ", " + degrees(day->high, korean) + "/" + degrees(day->low, korean));
            }
            if (days.empty()) return "";
            return head("This weekend", "이번 주말") + joined(days, "; ") + ".";
        }
        case WeatherWhen::Span::week: {
            std::vector<std::string> lines;
            // Today through six days on, one line each. Days missing from the forecast are
            // skipped, and the heading line is written only with a place name.
            for (int n = 0; n <= 6; ++n) {
                const auto day = on(n);
                if (!day) continue;
                lines.push_back(weekday(day->date, korean, calendar) + ": " + lowercasedFirst(day->condition, korean) +
                                ", " + degrees(day->high, korean) + "/" + degrees(day->low, korean));
            }
            if (lines.empty()) return "";
            std::string opening;
            if (at) opening = korean ? *at + " 이번 주\n" : "This week in " + *at + ":\n";
            return opening + joined(lines, "\n");
        }
    }
    // Reached only for a span value outside the enum's named values.
    return "";
}

}  // namespace velmoran

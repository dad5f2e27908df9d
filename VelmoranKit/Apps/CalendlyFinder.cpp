/*
 * Answers Calendly find requests across every connected Calendly account. reads() accepts a draft
 * only when CalendlyWords recognizes it, and find() reads the draft again to choose between the
 * booking page, an event type's link, the event-type list, the next booking or the bookings of a
 * span. Every account is read through Connections::eachAccount and the CalendlyApp source, and
 * each result stays paired with its account, so item ids take the form "account/id". Every network
 * read in one find call shares a single Patience. Lists are capped, and a specific request that
 * finds nothing throws a refusal instead of returning an empty list.
 */
#include "VelmoranKit/Apps/CalendlyFinder.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include <unicode/uchar.h>

#include "Platform/Foundation/CalendarMath.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Apps/AppCatalog.hpp"
#include "VelmoranKit/Apps/CalendlyWords.hpp"
#include "VelmoranKit/Apps/Connections.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Engine/RunRequest.hpp"
#include "VelmoranKit/Engine/AccessNeeded.hpp"
#include "VelmoranKit/Skills/Words.hpp"
#include "VelmoranKit/Text/Say.hpp"
#include "VelmoranKit/Text/When.hpp"

namespace velmoran {

namespace {

const std::string calendly = "calendly";
constexpr auto lookPatience = std::chrono::seconds(5);
constexpr double nextWindow = 5184000;
constexpr double weekWindow = 604800;
// Cap on the items returned for page and event-type results.
constexpr std::size_t mostItems = 8;
// Cap on the lines written into the event-type list text.
constexpr std::size_t mostLines = 12;
// Limit passed to FoundItem::line when the request's words are cut down before matching.
constexpr std::size_t mostWords = 80;

using KindOf = std::pair<Account, CalendlyApp::Kind>;
using BookedOf = std::pair<Account, CalendlyApp::Booked>;

std::string catalogName() { return AppCatalog::info(calendly).name; }

// Empty parts are skipped and add no separator, so {"", "Ann", "Bo"} joined with ", " gives "Ann,
// Bo".
std::string joined(const std::vector<std::string>& parts, std::string_view with) {
    std::string out;
    for (const auto& part : parts) {
        if (part.empty()) continue;
        if (!out.empty()) out += with;
        out += part;
    }
    return out;
}

// Uses ICU's Unicode test on each code point, so Hangul and kana count as letters and not just
// ASCII.
bool hasLetterOrDigit(std::string_view text) {
    for (const char32_t c : platform::toUtf32(text))
        if (u_isalnum(static_cast<UChar32>(c))) return true;
    return false;
}

// The refusal names the app by its catalog name.
[[noreturn]] void nothingLikeThat() {
    throw EngineError::refused(Words::filled("Nothing like that is in %@.", {catalogName()}));
}

}  // namespace

FindGrammar CalendlyFinder::grammar() const {
    FindGrammar grammar;
    grammar.names = {"calendly", "캘린들리", "カレンドリー"};
    return grammar;
}

// Yields no ask unless CalendlyWords reads the text. A request that does not itself name the
// service is taken only while Calendly is connected. An event-type request carries its name or
// length words and asks for a link. A span request carries the span and asks for an item. The page
// asks for a link, and the list and the next booking ask for an item.
std::optional<FindAsk> CalendlyFinder::reads(const AskedDraft& draft) const {
    const auto reading = CalendlyWords::read(draft.text);
    if (!reading) return std::nullopt;
    if (!reading->named && !connections_->isConnected(calendly)) return std::nullopt;
    FindAsk ask;
    ask.app = calendly;
    ask.draft = draft.text;
    ask.language = draft.language;
    if (const auto* kind = std::get_if<CalendlyWords::Kind>(&reading->ask)) {
        ask.words = kind->text;
        ask.want = FindAsk::Want::link;
    } else if (const auto* booked = std::get_if<CalendlyWords::Booked>(&reading->ask)) {
        ask.words = booked->span;
        ask.want = FindAsk::Want::item;
    } else if (std::holds_alternative<CalendlyWords::Page>(reading->ask)) {
        ask.want = FindAsk::Want::link;
    } else {
        ask.want = FindAsk::Want::item;
    }
    return ask;
}

// The id joins account and event-type ids, so the same type on two accounts stays distinct. The
// subtitle is the brief length, or empty when the minutes are unknown.
FoundItem CalendlyFinder::found(const KindOf& pair) {
    const auto& [account, kind] = pair;
    std::vector<FoundItem::Form> forms{{FoundItem::Form::Kind::link, kind.link},
                                       {FoundItem::Form::Kind::whole, kind.name + " " + kind.link},
                                       {FoundItem::Form::Kind::title, kind.name}};
    return FoundItem(account.id() + "/" + kind.id, calendly, kind.name,
                     kind.minutes ? CalendlyApp::length(*kind.minutes) : std::string(), "", kind.link, std::nullopt,
                     std::nullopt, std::nullopt, std::move(forms), true);
}

// The title is the invitees' names, or the booking's name when none were read. The text form joins
// the names, the booking's name, and the day and time, leaving out any that are empty.
FoundItem CalendlyFinder::found(const BookedOf& pair, bool korean, const platform::Calendar& calendar) {
    const auto& [account, booking] = pair;
    const std::string people = joined(booking.people, ", ");
    const std::string day = Say::day(booking.start, korean, calendar);
    const std::string time = Say::time(booking.start, korean, calendar);
    std::vector<FoundItem::Form> forms{{FoundItem::Form::Kind::text, joined({people, booking.name, day + " " + time}, ", ")}};
    if (!people.empty()) forms.emplace_back(FoundItem::Form::Kind::title, people);
    forms.emplace_back(FoundItem::Form::Kind::date, day + " " + time);
    if (booking.link) forms.emplace_back(FoundItem::Form::Kind::link, *booking.link);
    return FoundItem(account.id() + "/" + booking.id, calendly, people.empty() ? booking.name : people, booking.name,
                     day, booking.link, booking.start, std::nullopt, std::nullopt, std::move(forms), true);
}

std::vector<FoundItem> CalendlyFinder::find(const FindAsk& ask, platform::Date now, std::stop_token token) {
    const bool korean = ask.language == "ko";
    const auto calendar = RunRequest::newCalendar();
    const auto clock = connections_->clock();
    // Uses the clock from Connections when it has one, so the reads share its notion of time.
    const Patience patience(lookPatience, clock ? clock : Patience::defaultClock());
    const auto source = std::dynamic_pointer_cast<CalendlyApp>(connections_->source(calendly));
    // A source that is missing or is not a CalendlyApp is treated as needing access.
    if (!source) throw AccessNeeded(calendly);

    // One page item per account. An owner with no name gets the catalog name as the title.
    const auto pages = [&] {
        return connections_->eachAccount<FoundItem>(
            calendly,
            [&](const Account& account) {
                const auto [name, link] = source->page(account, patience, token);
                const std::string title = name.empty() ? catalogName() : name;
                std::vector<FoundItem::Form> forms{{FoundItem::Form::Kind::link, link},
                                                   {FoundItem::Form::Kind::whole, joined({name, link}, " ")}};
                return std::vector<FoundItem>{FoundItem(account.id() + "/page", calendly, title, catalogName(), "",
                                                        link, std::nullopt, std::nullopt, std::nullopt,
                                                        std::move(forms), true)};
            },
            token);
    };
    const auto kinds = [&] {
        return connections_->eachAccount<KindOf>(
            calendly,
            [&](const Account& account) {
                std::vector<KindOf> out;
                for (auto& kind : source->kinds(account, patience, token)) out.emplace_back(account, std::move(kind));
                return out;
            },
            token);
    };
    const auto booked = [&](platform::Date from, platform::Date to, int most, int named) {
        auto out = connections_->eachAccount<BookedOf>(
            calendly,
            [&](const Account& account) {
                std::vector<BookedOf> read;
                for (auto& booking : source->booked(account, from, to, most, named, patience, token))
                    read.emplace_back(account, std::move(booking));
                return read;
            },
            token);
        // Merges all accounts' bookings by start time. The stable sort keeps each account's own
        // order among bookings that start at the same moment.
        std::stable_sort(out.begin(), out.end(),
                         [](const BookedOf& a, const BookedOf& b) { return a.second.start < b.second.start; });
        return out;
    };
    // Event types are matched one at a time so each match keeps its account, and matching stops at
    // mostItems.
    const auto namedBy = [&](const std::string& words) {
        std::vector<FoundItem> out;
        const std::string lowered = platform::lowercased(words);
        for (const auto& pair : kinds()) {
            if (out.size() == mostItems) break;
            if (!CalendlyApp::named(lowered, {pair.second}).empty()) out.push_back(found(pair));
        }
        return out;
    };

    // find() rereads the draft instead of relying on ask.want, because the read kind decides which
    // answer is built.
    const auto reading = CalendlyWords::read(ask.draft);
    if (!reading) {
        const std::string words = FoundItem::line(ask.words, mostWords);
        // Words with any letter or digit are treated as an event-type name. Otherwise the result
        // is the page items followed by event types, filling up to mostItems.
        if (hasLetterOrDigit(words)) return namedBy(words);
        auto out = pages();
        for (const auto& pair : kinds()) {
            if (out.size() >= mostItems) break;
            out.push_back(found(pair));
        }
        // With many accounts the page items alone can exceed the cap, so the list is trimmed.
        if (out.size() > mostItems) out.resize(mostItems);
        return out;
    }
    if (std::holds_alternative<CalendlyWords::Page>(reading->ask)) return pages();
    if (const auto* kind = std::get_if<CalendlyWords::Kind>(&reading->ask)) {
        auto out = namedBy(FoundItem::line(kind->text, mostWords));
        if (out.empty()) nothingLikeThat();
        return out;
    }
    if (std::holds_alternative<CalendlyWords::Kinds>(reading->ask)) {
        // Folds every type into one text item. Its subtitle is the full count, even though only
        // the first mostLines appear.
        const auto all = kinds();
        if (all.empty()) nothingLikeThat();
        std::vector<std::string> lines;
        for (std::size_t i = 0; i < all.size() && i < mostLines; ++i) {
            const auto& kind = all[i].second;
            std::string line = kind.name;
            if (kind.minutes) line += " (" + CalendlyApp::length(*kind.minutes) + ")";
            lines.push_back(line + " " + kind.link);
        }
        std::string text;
        for (const auto& line : lines) text += (text.empty() ? "" : "\n") + line;
        return {FoundItem("calendly-kinds", calendly, catalogName(), std::to_string(all.size()), "", std::nullopt,
                          std::nullopt, std::nullopt, std::nullopt, {FoundItem::Form(FoundItem::Form::Kind::text, text)},
                          true)};
    }
    if (std::holds_alternative<CalendlyWords::Next>(reading->ask)) {
        // Each account is asked for at most 3 bookings, with names read only for the first. The
        // earliest one across accounts that has not already ended is returned.
        for (const auto& pair : booked(now, now.adding(nextWindow), 3, 1))
            if (pair.second.end > now) return {found(pair, korean, calendar)};
        throw EngineError::refused(std::string(nothingBookedLine));
    }
    const auto& span = std::get<CalendlyWords::Booked>(reading->ask);
    const When when = When::parse(span.span, now, calendar);
    const platform::CalendarMath math(calendar);
    platform::Date start = now;
    platform::Date end = now.adding(weekWindow);
    // With no days parsed, the window runs from now to now plus weekWindow. With days, it starts
    // at the later of today's start and the first day, and ends one calendar day after the last
    // day. If that addition fails, the default end is kept.
    if (!when.days.empty()) {
        start = std::max(math.startOfDay(now), when.days.front());
        if (const auto after = math.adding(1, platform::CalendarMath::Unit::day, when.days.back())) end = *after;
    }
    auto list = booked(start, end, 10, 10);
    // Drops bookings that have already ended. One that started earlier but is still running stays.
    std::erase_if(list, [&](const BookedOf& pair) { return !(pair.second.end > now); });
    if (list.empty()) throw EngineError::refused(std::string(nothingBookedLine));
    std::string text;
    for (const auto& [account, booking] : list) {
        const auto parts = Say::parts(booking.start, calendar);
        char clock[16];
        // Writes the hour unpadded and the minute as two digits: hour 9, minute 5 gives "9:05".
        std::snprintf(clock, sizeof clock, "%d:%02d", parts.hour, parts.minute);
        std::string line = Say::day(booking.start, korean, calendar) + " " + clock + " " + booking.name;
        if (!booking.people.empty()) line += " · " + joined(booking.people, ", ");
        text += (text.empty() ? "" : "\n") + line;
    }
    // The id comes from the whole seconds of the window's start, so asking twice for the same span
    // gives the same id.
    const auto seconds = static_cast<long long>(std::floor(start.unixSeconds()));
    return {FoundItem("calendly-booked-" + std::to_string(seconds), calendly, catalogName(), std::to_string(list.size()),
                      "", std::nullopt, start, std::nullopt, std::nullopt,
                      {FoundItem::Form(FoundItem::Form::Kind::text, text)}, true)};
}

}  // namespace velmoran

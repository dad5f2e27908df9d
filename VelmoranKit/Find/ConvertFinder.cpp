/*
 * Turns a conversion request into a single found item. reads() parses the draft only to decide
 * whether this source takes it. find() parses it again with the finder's own calendar and then
 * calls work(), which branches on the kind of Conversion and builds a Worked holding the full line
 * and the bare result. Only the money and rate branches fetch euro rates, through fetched(), and
 * they carry those rates so find() can stamp the item with the rate date and a "stale" state.
 * note() later reads that date and state back off the item to build the line shown under the
 * answer.
 */
#include "VelmoranKit/Find/ConvertFinder.hpp"

#include <cmath>
#include <cstdlib>
#include <memory>

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/uchar.h>

#include "Platform/Foundation/CalendarMath.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "Platform/Runtime/Cancelled.hpp"
#include "VelmoranKit/Doing/AskedDraft.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Find/Currency.hpp"
#include "VelmoranKit/Find/Measure.hpp"
#include "VelmoranKit/Find/Zone.hpp"
#include "VelmoranKit/Skills/Words.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Reckon.hpp"
#include "VelmoranKit/Text/Say.hpp"
#include "VelmoranKit/Text/When.hpp"

namespace velmoran {

namespace {

// Matches trailing whitespace together with ASCII or full-width question, exclamation, full-stop
// and tilde marks. The Day branch uses it to turn the user's words into a label.
const Find::Pattern trailingAsk{R"([\s?？!！.。~～]+$)"};

const char* const nothingToConvert = "There's nothing to convert in that.";
const char* const noRates = "The exchange rates couldn't be fetched. Check the connection and try again.";

bool isKo(std::string_view language) { return language == "ko"; }
bool isJa(std::string_view language) { return language == "ja"; }

// Returns a copy of the calendar, so the finder's own calendar_ is never changed. The zone is
// applied only when one is given and the platform knows its id; otherwise the calendar keeps its
// own zone, and the time reads as local.
platform::Calendar inZone(platform::Calendar calendar, const std::optional<Zone>& zone) {
    if (zone && platform::isKnownTimeZone(zone->id)) calendar.timeZone = zone->id;
    return calendar;
}

// Upper-cases only the first code point, so a first letter that takes several bytes is handled
// whole; the rest of the text is kept as it is.
std::string capitalised(std::string_view text) {
    auto chars = platform::toUtf32(text);
    if (chars.empty()) return std::string(text);
    chars[0] = static_cast<char32_t>(u_toupper(static_cast<UChar32>(chars[0])));
    return platform::fromUtf32(chars);
}

// With no zone, each language falls back to its own word for "here". English puts a short zone
// name straight after the time and a longer one after "in".
std::string at(platform::Date date, const platform::Calendar& calendar, const std::optional<Zone>& zone,
               std::string_view language) {
    const auto t = ConvertFinder::time(date, calendar, language);
    if (isKo(language)) return (zone ? zone->name(language) : std::string("여기")) + " " + t;
    if (isJa(language)) return (zone ? zone->name(language) : std::string("こちら")) + " " + t;
    if (!zone) return t + " here";
    return zone->isShort ? t + " " + zone->en : t + " in " + zone->en;
}

// Blames whichever code the rate table lacks: if from is EUR or listed in perEuro, the message
// names to, otherwise it names from. The same rule applies when the rate exists but a Currency
// lookup failed.
EngineError missing(const std::string& from, const std::string& to, const EuroRates& rates) {
    const bool known = from == "EUR" || rates.perEuro.contains(from);
    return EngineError::refused(Words::filled("The European Central Bank has no rate for %@.", {known ? to : from}));
}

}  // namespace

ConvertFinder::ConvertFinder(std::shared_ptr<RateSource> rates, platform::Locale locale, platform::Calendar calendar)
    : rates_(std::move(rates)), locale_(std::move(locale)), calendar_(std::move(calendar)) {}

FindGrammar ConvertFinder::grammar() const {
    FindGrammar grammar;
    grammar.names = {"conversions", "exchange rate", "환율", "換算", "為替"};
    return grammar;
}

// Returns nullopt when ConvertAsk cannot read the text, which leaves the draft to other sources.
// The raw text is kept in ask.draft so find() can parse it again.
std::optional<FindAsk> ConvertFinder::reads(const AskedDraft& draft) const {
    const auto read = ConvertAsk::read(draft.text, draft.now, draft.calendar, locale_, draft.language);
    if (!read) return std::nullopt;
    FindAsk ask;
    ask.app = app();
    ask.words = read->words();
    ask.want = FindAsk::Want::item;
    ask.draft = draft.text;
    ask.language = read->language;
    return ask;
}

std::vector<FoundItem> ConvertFinder::find(const FindAsk& ask, platform::Date now, std::stop_token token) {
    // Parses with calendar_ instead of the draft's calendar, so a text that was read in reads()
    // can still fail here and be refused.
    const auto read = ConvertAsk::read(ask.draft, now, calendar_, locale_, ask.language);
    if (!read) throw EngineError::refused(nothingToConvert);
    const auto worked = work(*read, now, token);
    // The id is built from the line, so identical answers share an id. The source name, the rate
    // date and the "stale" state are set only when rates were used, and note() depends on that
    // date and state.
    FoundItem item("convert/" + worked.line, app(), worked.line, worked.rates ? "European Central Bank" : "", "",
                   std::nullopt, worked.rates ? worked.rates->date() : std::nullopt,
                   worked.rates && worked.stale ? std::optional<std::string>("stale") : std::nullopt, std::nullopt,
                   {FoundItem::Form(FoundItem::Form::Kind::whole, worked.line),
                    FoundItem::Form(FoundItem::Form::Kind::answer, worked.answer)},
                   true);
    return {std::move(item)};
}

// Any failure, including a missing rate source, becomes the connection refusal. Cancellation is
// caught first and thrown again as a new Cancelled, so the caller can tell a stop apart from a
// failure; moving the catch-all above it would swallow cancellation.
RateSource::Answer ConvertFinder::fetched(platform::Date now, std::stop_token token) const {
    try {
        if (!rates_) throw RatesUnreachable{};
        return rates_->rates(now, token);
    } catch (const platform::Cancelled&) {
        throw platform::Cancelled{};
    } catch (...) {
        throw EngineError::refused(noRates);
    }
}

ConvertFinder::Worked ConvertFinder::work(const ConvertAsk& ask, platform::Date now, std::stop_token token) const {
    const std::string& language = ask.language;
    const bool korean = isKo(language), japanese = isJa(language);
    const auto& c = ask.conversion;

    // With no lead the line reads "given ≈ result". With a lead, the user's own words are kept and
    // the result is added in parentheses, and the answer keeps the lead.
    if (const auto* money = c.as<Conversion::Money>()) {
        if (!money->to) throw EngineError::refused(nothingToConvert);
        auto [rates, stale] = fetched(now, token);
        const auto rate = rates.rate(money->from, *money->to);
        const auto* source = Currency::ofCode(money->from);
        const auto* target = Currency::ofCode(*money->to);
        if (!rate || !source || !target) throw missing(money->from, *money->to, rates);
        const auto given = source->written(money->amount, language, true);
        const auto result = target->written(money->amount * *rate, language, false);
        Worked worked;
        if (ask.lead.empty()) {
            worked.line = given + " ≈ " + result;
            worked.answer = result;
        } else {
            worked.line = ask.lead + " " + ask.said + " (≈ " + result + ")";
            worked.answer = ask.lead + " " + result;
        }
        // The stale mark goes on the line only; the answer stays the bare amount.
        if (stale) worked.line += " " + of(rates, language);
        worked.rates = std::move(rates);
        worked.stale = stale;
        return worked;
    }
    if (const auto* asked = c.as<Conversion::Rate>()) {
        if (!asked->to) throw EngineError::refused(nothingToConvert);
        auto [rates, stale] = fetched(now, token);
        const auto rate = rates.rate(asked->from, *asked->to);
        const auto* source = Currency::ofCode(asked->from);
        const auto* target = Currency::ofCode(*asked->to);
        if (!rate || !source || !target) throw missing(asked->from, *asked->to, rates);
        // Chooses how many source units to quote so that the figure is readable. JPY is always
        // quoted per 100. A zero-place source with rate 0.0007 is quoted per 1000, giving 0.7;
        // with rate 0.03 it is quoted per 100, giving 3.
        double base = 1;
        if (source->code == "JPY") base = 100;
        else if (*rate < 0.005 && source->places == 0) base = 1000;
        else if (*rate < 0.05 && source->places == 0) base = 100;
        const double value = base * *rate;
        // Works on a copy, so changing places does not touch the shared currency entry. Values
        // under 10 show four places and larger ones two, so 0.7 keeps enough digits while 148.3
        // does not show noise.
        Currency shown = *target;
        shown.places = value < 10 ? 4 : 2;
        Worked worked;
        worked.answer = shown.written(value, language, false);
        worked.line = source->written(base, language, true) + " ≈ " + worked.answer;
        if (stale) worked.line += " " + of(rates, language);
        worked.rates = std::move(rates);
        worked.stale = stale;
        return worked;
    }
    if (const auto* measured = c.as<Conversion::Measured>()) {
        // Both unit symbols must be known and a target must be given, otherwise the request is
        // refused.
        const auto* source = Measure::ofSymbol(measured->from);
        const auto* target = measured->to ? Measure::ofSymbol(*measured->to) : nullptr;
        if (!source || !target) throw EngineError::refused(nothingToConvert);
        const auto converted = source->converted(measured->amount, *target);
        if (!converted || !std::isfinite(*converted)) throw EngineError::refused(nothingToConvert);
        // Rounding to nine decimals removes floating-point residue, for example
        // 0.30000000000000004 becomes 0.3, before the value is shown and tested for exactness.
        const double value = std::round(*converted * 1e9) / 1e9;
        const auto shown = target->written(value);
        bool exact = false;
        // Picks "=" or "≈". Feet between 0 and 10 count as exact when the value is a whole number
        // of 1/120 ft: 5.5 ft gives 660 and is exact, 3.28 gives 393.6 and is not. Any other value
        // is exact when it reads back unchanged at 1 place (degrees, K) or 2 places: 2.54 reads
        // back as 2.54, while 3.28084 reads back as 3.28.
        if (target->symbol == "ft" && value > 0 && value < 10) {
            exact = std::fmod(value * 120, 1.0) == 0;
        } else {
            const int places = target->symbol.starts_with("°") || target->symbol == "K" ? 1 : 2;
            std::string digits = Reckon::show(value, places);
            std::erase(digits, ',');
            char* end = nullptr;
            double back = std::strtod(digits.c_str(), &end);
            // If nothing could be parsed, the value is treated as reading back unchanged, so the
            // line uses "=".
            if (end == digits.c_str()) back = value;
            exact = std::abs(back - value) <= std::max(std::abs(value) * 1e-9, 1e-9);
        }
        // Text that contains the prime mark keeps the user's own wording on the left instead of
        // the re-rendered amount.
        const auto left = ask.said.find("′") != std::string::npos ? ask.said : source->written(measured->amount);
        return Worked{left + " " + (exact ? "=" : "≈") + " " + shown, shown, std::nullopt, false};
    }
    if (const auto* clock = c.as<Conversion::Clock>()) {
        const auto source = inZone(calendar_, clock->from);
        const auto target = inZone(calendar_, clock->to);
        // The moment is the given minutes after the start of today in the source zone. days() then
        // compares that moment's calendar date in both zones to choose the next-day or
        // previous-day suffix, which is added to both line and answer.
        const auto moment = When::moment(platform::CalendarMath(source).startOfDay(now), clock->minutes, source);
        const int shift = days(moment, source, target);
        std::string suffix;
        if (shift > 0) suffix = korean ? " (다음 날)" : japanese ? "（翌日）" : " (next day)";
        if (shift < 0) suffix = korean ? " (전날)" : japanese ? "（前日）" : " (previous day)";
        return Worked{at(moment, source, clock->from, language) + " = " + at(moment, target, clock->to, language) + suffix,
                      time(moment, target, language) + suffix, std::nullopt, false};
    }
    if (const auto* there = c.as<Conversion::Now>()) {
        const auto calendar = inZone(calendar_, there->zone);
        const auto t = time(now, calendar, language);
        const auto d = japanese ? jaDay(now, calendar, now) : Say::day(now, korean, calendar);
        const auto n = there->zone.name(language);
        if (korean || japanese) return Worked{n + " " + d + " " + t, t, std::nullopt, false};
        return Worked{t + ", " + d + " in " + n, t, std::nullopt, false};
    }
    if (const auto* tip = c.as<Conversion::Tip>()) {
        // Takes the currency from the request, then the locale's currency, then USD if that code
        // is unknown. A bill of 80 at 15 gives a tip of 12 and a total of 92; with 2 people the
        // answer becomes 46 each. People of 0 or absent skips the split.
        const Currency* currency = Currency::ofCode(tip->currency ? *tip->currency : Currency::mine(locale_));
        if (!currency) currency = Currency::ofCode("USD");
        const double amount = tip->percent * tip->bill / 100, total = tip->bill + amount;
        const auto p = Reckon::show(tip->percent, 2);
        const auto b = currency->written(tip->bill, language, true);
        const auto t = currency->written(amount, language, false);
        const auto T = currency->written(total, language, false);
        Worked worked;
        if (korean) worked.line = b + "의 팁 " + p + "% = " + t + ", 합계 " + T;
        else if (japanese) worked.line = b + "のチップ" + p + "% = " + t + "、合計 " + T;
        else worked.line = p + "% tip on " + b + " = " + t + ", total " + T;
        worked.answer = t;
        if (tip->people && *tip->people > 0) {
            const auto n = std::to_string(*tip->people);
            const auto s = currency->written(total / *tip->people, language, false);
            if (korean) {
                worked.line += ", " + n + "명이면 1인당 " + s;
                worked.answer = "1인당 " + s;
            } else if (japanese) {
                worked.line += "、" + n + "人で1人 " + s;
                worked.answer = "1人 " + s;
            } else {
                worked.line += ", " + s + " each for " + n;
                worked.answer = s + " each";
            }
        }
        return worked;
    }
    // Sums arrive already worked out by the parser and pass through unchanged.
    if (const auto* sum = c.as<Conversion::Worked>()) return Worked{sum->line, sum->answer, std::nullopt, false};
    if (const auto* day = c.as<Conversion::Day>()) {
        const auto d = japanese ? jaDay(day->date, calendar_, now) : Say::date(day->date, korean, now, calendar_);
        // The label is the user's words without closing marks, first letter raised; an empty label
        // leaves just the date.
        const auto s = Find::replace(trailingAsk, ask.said, "");
        return Worked{s.empty() ? d : capitalised(s) + ": " + d, d, std::nullopt, false};
    }
    const auto* until = c.as<Conversion::Until>();
    if (!until) throw EngineError::refused(nothingToConvert);
    const platform::CalendarMath math(calendar_);
    // Counts whole days from the start of today to the start of the target day, so the time of day
    // does not matter. Past dates give a negative count, and an unavailable difference gives 0.
    // English uses the singular only for 1, so 0 reads "0 days".
    const long long n = math.daysBetween(math.startOfDay(now), math.startOfDay(until->date)).value_or(0);
    const auto count = std::to_string(n);
    if (japanese) return Worked{jaDay(until->date, calendar_, now) + "まで" + count + "日", count + "日", std::nullopt, false};
    if (korean)
        return Worked{Say::date(until->date, true, now, calendar_) + "까지 " + count + "일", count + "일", std::nullopt, false};
    const auto unit = count + " day" + (n == 1 ? "" : "s");
    return Worked{unit + " until " + Say::date(until->date, false, now, calendar_), unit, std::nullopt, false};
}

// Reads the moment's year, month and day in each zone, rebuilds both dates in calendar_, and
// counts the days between them. For example, the 3rd at 23:00 in the source and the 4th at 08:00
// in the target gives 1. A date that cannot be rebuilt gives 0.
int ConvertFinder::days(platform::Date moment, const platform::Calendar& a, const platform::Calendar& b) const {
    const platform::CalendarMath own(calendar_);
    const auto pa = platform::CalendarMath(a).components(moment);
    const auto pb = platform::CalendarMath(b).components(moment);
    const auto first = own.date(pa.year, pa.month, pa.day);
    const auto second = own.date(pb.year, pb.month, pb.day);
    if (!first || !second) return 0;
    return static_cast<int>(own.daysBetween(*first, *second).value_or(0));
}

// Splits rates.day on dashes and keeps only all-digit pieces of at most nine digits, which always
// fit stoi. The result needs exactly three numbers, so any other shape gives no mark. stoi drops
// leading zeros, so "03" becomes 3.
std::string ConvertFinder::of(const EuroRates& rates, std::string_view language) {
    std::vector<int> numbers;
    std::size_t from = 0;
    const std::string& day = rates.day;
    // Using <= lets the last piece after the final dash be read. An empty day gives one empty
    // piece, which is skipped.
    while (from <= day.size()) {
        auto dash = day.find('-', from);
        if (dash == std::string::npos) dash = day.size();
        const auto piece = day.substr(from, dash - from);
        from = dash + 1;
        if (piece.empty() || piece.find_first_not_of("0123456789") != std::string::npos || piece.size() > 9) continue;
        numbers.push_back(std::stoi(piece));
    }
    if (numbers.size() != 3) return "";
    const auto month = std::to_string(numbers[1]), date = std::to_string(numbers[2]);
    if (isKo(language)) return "(" + month + "월 " + date + "일 환율)";
    if (isJa(language)) return "(" + month + "月" + date + "日のレート)";
    // A month the feed cannot have gets no mark rather than a wrong one.
    if (numbers[1] < 1 || numbers[1] > 12) return "";
    return "(rates of " + std::string(Say::monthsEn[static_cast<std::size_t>(numbers[1] - 1)]) + " " + date + ")";
}

// Only Japanese is built here, as a twelve-hour time: hours 0 and 12 both read 12, and zero
// minutes are left out. For example, 15:05 gives 午後3時5分 and 0:00 gives 午前12時.
std::string ConvertFinder::time(platform::Date date, const platform::Calendar& calendar, std::string_view language) {
    if (!isJa(language)) return Say::time(date, isKo(language), calendar);
    const auto p = Say::parts(date, calendar);
    const int twelve = p.hour % 12 == 0 ? 12 : p.hour % 12;
    std::string out = std::string(p.hour < 12 ? "午前" : "午後") + std::to_string(twelve) + "時";
    if (p.minute != 0) out += std::to_string(p.minute) + "分";
    return out;
}

std::string ConvertFinder::jaDay(platform::Date date, const platform::Calendar& calendar, platform::Date now) {
    static constexpr std::array<std::string_view, 7> weekdays = {"月", "火", "水", "木", "金", "土", "日"};
    const auto p = Say::parts(date, calendar);
    std::string out;
    if (p.year != Say::parts(now, calendar).year) out += std::to_string(p.year) + "年";
    // The table starts on Monday; a weekday outside 0–6 falls back to the first entry.
    const auto w = p.weekday >= 0 && p.weekday < 7 ? static_cast<std::size_t>(p.weekday) : 0;
    return out + std::to_string(p.month) + "月" + std::to_string(p.day) + "日(" + std::string(weekdays[w]) + ")";
}

// Only items from this source that carry a date get a note. The stored seconds since 2001 plus
// unixOffset give Unix seconds, and the ×1000 gives ICU's millisecond dates. An ICU skeleton
// formats month and day in the app's locale, and any formatter failure gives nothing.
std::optional<std::string> ConvertFinder::note(const std::optional<FoundItem>& item) {
    if (!item || item->app != "convert" || !item->date) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(Words::locale().c_str());
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createInstanceForSkeleton(icu::UnicodeString::fromUTF8("MMMd"), locale, status));
    if (U_FAILURE(status) || !format) return std::nullopt;
    icu::UnicodeString text;
    format->format((item->date->secondsSince2001 + platform::Date::unixOffset) * 1000.0, text);
    std::string day;
    text.toUTF8String(day);
    if (item->state == "stale")
        return Words::filled("The last rates on this iPhone, of %@: newer ones couldn't be fetched.", {day});
    return Words::filled("European Central Bank rates of %@. For information only.", {day});
}

}  // namespace velmoran

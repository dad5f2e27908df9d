// Reading conversion requests: the marks, each reader's forms and refusals,
// the request reader's gates, languages and settled targets, and the pieces
// of a text a request can act on.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/CalendarMath.hpp"
#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "VelmoranKit/Find/Conversion.hpp"
#include "VelmoranKit/Find/ConvertAsk.hpp"
#include "VelmoranKit/Find/ConvertWords.hpp"
#include "VelmoranKit/Find/Marked.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace {

using namespace velmoran;
using platform::Locale;

const Locale us{"en_US"};
const Locale canada{"en_CA"};
const Locale korea{"ko_KR"};
const Locale germany{"de_DE"};
// The calendar is fixed to Seoul's zone, so day answers do not depend on the machine's time zone.
const platform::Calendar seoul{"gregorian", "Asia/Seoul", "en_US_POSIX"};
// Monday 5 January 2026, 9:30 in Seoul.
const platform::Date now = platform::Date::fromUnix(1767573000.0);

// Runs plain, then only the money marker, so each test sees money marks without measure marks
// interfering.
Marked money(const std::string& text, const Locale& locale = us) {
    Marked m{ConvertWords::plain(text), {}};
    ConvertAsk::markMoney(m, locale);
    return m;
}

Marked measures(const std::string& text) {
    Marked m{ConvertWords::plain(text), {}};
    ConvertAsk::markMeasures(m);
    return m;
}

// std::get throws bad_variant_access if the mark is another kind, so a wrong kind fails the test
// loudly rather than reading bad data.
const Marked::Money& moneyAt(const Marked& m, std::size_t i) { return std::get<Marked::Money>(m.marks.at(i)); }

// Marked text swaps each match for a numbered placeholder, m for an amount and c for a lone
// currency, numbered in order of appearance. A bare $ follows the locale's dollar, while us$ or
// "us dollars" pins USD.
TEST(Marked, money) {
    {
        const Marked m = money("$5");
        EXPECT_EQ(m.text, "⟦m①⟧");
        EXPECT_EQ(moneyAt(m, 0).amount, 5);
        EXPECT_EQ(moneyAt(m, 0).codes, std::vector<std::string>{"USD"});
        EXPECT_EQ(moneyAt(m, 0).said, "$5");
        EXPECT_EQ(moneyAt(money("$5", canada), 0).codes, std::vector<std::string>{"CAD"});
        EXPECT_EQ(moneyAt(money("us$5", canada), 0).codes, std::vector<std::string>{"USD"});
        EXPECT_EQ(moneyAt(money("5 dollars", canada), 0).codes, std::vector<std::string>{"CAD"});
        EXPECT_EQ(moneyAt(money("5 us dollars", canada), 0).codes, std::vector<std::string>{"USD"});
    }
    {
        const Marked m = money("100 usd to eur");
        EXPECT_EQ(m.text, "⟦m①⟧ to ⟦c②⟧");
        EXPECT_EQ(moneyAt(m, 0).said, "100 usd");
        EXPECT_EQ(std::get<Marked::Currency>(m.marks.at(1)).code, "EUR");
    }
    EXPECT_EQ(money("usd 100 to krw").text, "⟦m①⟧ to ⟦c②⟧");
    // "pounds" is ambiguous, so both GBP and the weight lb are kept, GBP first.
    EXPECT_EQ(moneyAt(money("5 pounds"), 0).codes, (std::vector<std::string>{"GBP", "lb"}));
    EXPECT_EQ(moneyAt(money("£5"), 0).codes, std::vector<std::string>{"GBP"});
    EXPECT_EQ(std::get<Marked::Currency>(money("pounds").marks.at(0)).code, "GBP");

    const struct {
        const char* text;
        double amount;
        const char* code;
    } amounts[] = {
        {"$5k", 5000, "USD"},      {"$5 grand", 5000, "USD"}, {"5 thousand dollars", 5000, "USD"},
        {"$2.5m", 2500000, "USD"}, {"5만원", 50000, "KRW"},    {"삼만원", 30000, "KRW"},
        {"3억 5천만원", 350000000, "KRW"}, {"三千円", 3000, "JPY"}, {"€1,000.50", 1000.5, "EUR"},
    };
    for (const auto& c : amounts) {
        const Marked m = money(c.text);
        ASSERT_EQ(m.text, "⟦m①⟧") << c.text;
        EXPECT_EQ(moneyAt(m, 0).amount, c.amount) << c.text;
        EXPECT_EQ(moneyAt(m, 0).codes.front(), c.code) << c.text;
    }
    EXPECT_EQ(money("2.5m usd").text.find("⟦m"), std::string::npos);
    EXPECT_TRUE(money("오원").marks.empty());
    {
        // Two currency words written together still become two separate currency marks in order.
        const Marked m = money("원달러");
        EXPECT_EQ(m.text, "⟦c①⟧⟦c②⟧");
        EXPECT_EQ(std::get<Marked::Currency>(m.marks.at(0)).code, "KRW");
        EXPECT_EQ(std::get<Marked::Currency>(m.marks.at(1)).code, "USD");
    }
    // Spacing is kept when nothing is marked, and tidied when something is.
    {
        // With no match the text is untouched, spacing included. Once anything is marked, runs of
        // spaces shrink to one and the ends are trimmed.
        Marked m{"no  money  here ", {}};
        ConvertAsk::markMoney(m, us);
        EXPECT_EQ(m.text, "no  money  here ");
        Marked n{" pay  $5  now ", {}};
        ConvertAsk::markMoney(n, us);
        EXPECT_EQ(n.text, "pay ⟦m①⟧ now");
    }
    // Twenty marks at most; typed placeholders are never taken apart.
    {
        std::string many;
        // Twenty-two amounts yield only twenty marks, ① to ⑳. The twenty-first and later amounts
        // stay as plain text.
        for (int i = 1; i <= 22; ++i) many += "$" + std::to_string(i) + " ";
        const Marked m = money(many);
        EXPECT_EQ(m.marks.size(), 20u);
        EXPECT_NE(m.text.find("⟦m⑳⟧ $21 $22"), std::string::npos) << m.text;
        // Placeholders already in the input are left whole and unnumbered. The new $5 mark starts
        // at ① because marks began empty, so it repeats an existing label.
        Marked typed{"⟦m①⟧ to ⟦c②⟧ $5", {}};
        ConvertAsk::markMoney(typed, us);
        EXPECT_EQ(typed.marks.size(), 1u);
        EXPECT_EQ(typed.text, "⟦m①⟧ to ⟦c②⟧ ⟦m①⟧");
    }
    const Marked three = money("$1 $2 $3");
    // mark() accepts only a circled numeral within the mark count: ⑤ past three marks, an ASCII
    // digit and empty text all give nullptr.
    EXPECT_EQ(three.mark("⑤"), nullptr);
    EXPECT_NE(three.mark("③"), nullptr);
    EXPECT_EQ(three.mark(""), nullptr);
    EXPECT_EQ(three.mark("3"), nullptr);
}

TEST(Marked, measures) {
    // Every spelling of five feet eleven becomes 5 × 12 + 11 = 71 inches, echoed back in prime
    // notation.
    for (const char* height : {"5'11", "5′11″", "5 ft 11 in", "5 feet 11"}) {
        const Marked m = measures(height);
        ASSERT_EQ(m.text, "⟦q①⟧") << height;
        const auto& q = std::get<Marked::Quantity>(m.marks.at(0));
        EXPECT_EQ(q.amount, 71) << height;
        EXPECT_EQ(q.said, "5′11″") << height;
        EXPECT_EQ(q.measures.front()->symbol, "in");
    }
    // Twelve inches is not accepted as a remainder, so this is not read as one height.
    EXPECT_NE(measures("5'12").text, "⟦q①⟧");
    // A unit letter alone is marked only after "to"; a bare "c" is left unmarked.
    EXPECT_EQ(measures("to c").text, "to ⟦u①⟧");
    EXPECT_TRUE(measures("c").marks.empty());
    {
        const Marked m = measures("10 in to cm");
        EXPECT_EQ(m.text, "⟦q①⟧ to ⟦u②⟧");
        EXPECT_EQ(std::get<Marked::Quantity>(m.marks.at(0)).measures.front()->symbol, "in");
    }
    {
        // The Fahrenheit word placed before the number selects °F.
        const Marked m = measures("화씨 100도");
        EXPECT_EQ(m.text, "⟦q①⟧");
        EXPECT_EQ(std::get<Marked::Quantity>(m.marks.at(0)).measures.front()->symbol, "°F");
    }
    EXPECT_EQ(measures("30°c").text, "⟦q①⟧");
}

// A freshly assembled pattern set must mark a mixed text exactly as the shared set does, and must
// build the same lone-currency pattern.
TEST(Marked, patternsAssembledOnceMarkAlike) {
    const MarkPatterns fresh = MarkPatterns::assemble();
    const std::string text = "the ticket is $50, the hotel 120 euros and the taxi 3만원 원달러";
    Marked once{text, {}};
    Marked again{text, {}};
    ConvertAsk::markMoney(once, us);
    ConvertAsk::markMoney(again, us, fresh);
    EXPECT_EQ(once.text, again.text);
    EXPECT_EQ(once.marks.size(), again.marks.size());
    EXPECT_EQ(fresh.currencyAlone, MarkPatterns::shared().currencyAlone);
}

// Every assembled pattern must compile through Find's cache; a failure prints its first 80
// characters.
TEST(ConvertAsk, assembledPatternsCompile) {
    for (const auto& pattern : ConvertAsk::assembledPatterns()) {
        EXPECT_NE(Find::cached(pattern), nullptr) << pattern.substr(0, 80);
    }
}

// %g keeps short forms: 45.5 prints as 45.5 and 50000 as 50000. Six significant digits are the
// most it shows before switching to exponent form.
std::string number(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

std::string zone(const std::optional<Zone>& z) { return z ? z->id + "(" + z->en + ")" : "-"; }

// Components come from the Seoul calendar, so a date prints as the day it falls on in Seoul.
std::string day(platform::Date date) {
    const auto c = platform::CalendarMath(seoul).components(date);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", c.year, c.month, c.day);
    return buffer;
}

// Renders each conversion kind as one comparable line. "-" marks an absent target or currency, and
// "?" a kind this helper does not list.
std::string shown(const std::optional<Conversion>& c) {
    if (!c) return "none";
    if (const auto* m = c->as<Conversion::Money>()) return "money " + number(m->amount) + " " + m->from + ">" + m->to.value_or("-");
    if (const auto* r = c->as<Conversion::Rate>()) return "rate " + r->from + ">" + r->to.value_or("-");
    if (const auto* q = c->as<Conversion::Measured>()) return "measure " + number(q->amount) + " " + q->from + ">" + q->to.value_or("-");
    if (const auto* k = c->as<Conversion::Clock>()) return "clock " + std::to_string(k->minutes) + " " + zone(k->from) + ">" + zone(k->to);
    if (const auto* n = c->as<Conversion::Now>()) return "now " + zone(n->zone);
    if (const auto* t = c->as<Conversion::Tip>()) {
        return "tip " + number(t->percent) + "% of " + number(t->bill) + (t->people ? " by " + std::to_string(*t->people) : "") +
               " " + t->currency.value_or("-");
    }
    if (const auto* w = c->as<Conversion::Worked>()) return "worked " + w->line + " | " + w->answer;
    if (const auto* d = c->as<Conversion::Day>()) return "day " + day(d->date);
    if (const auto* u = c->as<Conversion::Until>()) return "until " + day(u->date);
    return "?";
}

// A reading adds what the amount was said as and the lead words before it.
std::string shown(const std::optional<ConvertAsk::Reading>& r) {
    if (!r) return "none";
    return shown(r->conversion) + " [" + r->said + "|" + r->lead + "]";
}

// The readers in these tests get text through plain, numbered, then fixed, the same chain for
// every table row.
std::string prepared(const std::string& text) {
    return ConvertWords::fixed(ConvertWords::numbered(ConvertWords::plain(text)));
}

// A split of 1 or 60 ways is refused while 4 is read. With no currency word or sign the currency
// shows as "-", and a bill buried inside a phrase is not read.
TEST(ConvertAsk, tipAndMoneyReaders) {
    const struct {
        const char* text;
        const char* tip;
    } tips[] = {
        {"15% tip on $80 split 4 ways", "tip 15% of 80 by 4 USD"},
        {"15% tip on $80 split 1 ways", "none"},
        {"15% tip on $80 split 60 ways", "none"},
        {"tip 20% on 50000원", "tip 20% of 50000 KRW"},
        {"18 percent tip for 45.50", "tip 18% of 45.5 -"},
        {"tip 15% on the 80 dollar dinner", "none"},
        {"팁 10% 5만원 3명", "tip 10% of 50000 by 3 KRW"},
        {"what a tip", "none"},
    };
    for (const auto& c : tips) EXPECT_EQ(shown(ConvertAsk::tip(prepared(c.text))), c.tip) << c.text;

    // A bare $ or "dollars" follows the locale, so Canada gives CAD. "5 pounds" alone is none, but
    // with a money target it reads as GBP. Words before the amount become the lead, and two
    // amounts in one text are refused.
    const struct {
        const char* text;
        const Locale* locale;
        const char* reading;
    } moneys[] = {
        {"100 dollars in euros", &us, "money 100 USD>EUR [100 dollars|]"},
        {"100 dollars in euros", &canada, "money 100 CAD>EUR [100 dollars|]"},
        {"100 dollars", &us, "money 100 USD>- [100 dollars|]"},
        {"5 pounds", &us, "none"},
        {"5 pounds in dollars", &us, "money 5 GBP>USD [5 pounds|]"},
        {"how many yen is 10 dollars", &us, "money 10 USD>JPY [10 dollars|]"},
        {"the ticket 50 dollars in won", &us, "money 50 USD>KRW [50 dollars|the ticket]"},
        {"USD/KRW", &us, "rate USD>KRW [|]"},
        {"usd to krw rate", &us, "rate USD>KRW [|]"},
        {"달러 환율", &korea, "rate USD>- [|]"},
        {"rate usd", &us, "rate USD>- [|]"},
        {"10 dollars and 20 euros in yen", &us, "none"},
        {"5만원은 달러로 얼마야", &korea, "money 50000 KRW>USD [5만원|]"},
        {"삼만원 엔화로", &korea, "money 30000 KRW>JPY [삼만원|]"},
        {"hello there", &us, "none"},
    };
    for (const auto& c : moneys) EXPECT_EQ(shown(ConvertAsk::money(prepared(c.text), *c.locale)), c.reading) << c.text;
}

TEST(ConvertAsk, measureClockAndDayReaders) {
    // "5 m" is refused while "5 km" reads. A temperature cannot convert to a length, and two
    // quantities in one text give none.
    const struct {
        const char* text;
        const char* reading;
    } measured[] = {
        {"how many cm in a foot", "measure 1 ft>cm [1 foot|]"},
        {"30°C", "measure 30 °C>- [30°c|]"},
        {"30 celsius", "measure 30 °C>- [30 celsius|]"},
        {"5 m", "none"},
        {"5 km", "measure 5 km>- [5 km|]"},
        {"8 oz", "measure 8 oz>- [8 oz|]"},
        {"10 km to miles", "measure 10 km>mi [10 km|]"},
        {"30°C to cm", "none"},
        {"5 km and 3 miles", "none"},
        {"5'11", "measure 71 in>- [5′11″|]"},
        {"no digits", "none"},
    };
    for (const auto& c : measured) EXPECT_EQ(shown(ConvertAsk::measure(prepared(c.text))), c.reading) << c.text;

    // Clock times count minutes from midnight: 3pm is 15 × 60 = 900, 9:30 is 570, noon 720. "in X"
    // sets the target zone, "X time" sets the source, and a city with no time gives none.
    const struct {
        const char* text;
        const char* reading;
    } clocks[] = {
        {"3pm in Tokyo", "clock 900 ->Asia/Tokyo(Tokyo)"},
        {"3pm Tokyo time", "clock 900 Asia/Tokyo(Tokyo)>-"},
        {"3pm Tokyo to London", "clock 900 Asia/Tokyo(Tokyo)>Europe/London(London)"},
        {"London 9:30 to Seoul", "clock 570 Europe/London(London)>Asia/Seoul(Seoul)"},
        {"here 9:30", "none"},
        {"midnight in paris", "clock 0 ->Europe/Paris(Paris)"},
        {"noon here to Paris", "clock 720 ->Europe/Paris(Paris)"},
        {"time in Tokyo", "now Asia/Tokyo(Tokyo)"},
        {"Tokyo time now", "now Asia/Tokyo(Tokyo)"},
        {"도쿄 지금 몇 시", "now Asia/Tokyo(Tokyo)"},
        {"뉴욕 지금 몇 시", "now America/New_York(New York)"},
        {"time in bogota", "now America/Bogota(Bogota)"},
        {"paris", "none"},
    };
    for (const auto& c : clocks) EXPECT_EQ(shown(ConvertAsk::clock(prepared(c.text))), c.reading) << c.text;

    // Zero days and 5001 days are refused while 5000 is read. A target day already past is refused
    // while today is allowed, and a year after a leap day lands on the last day of February.
    const struct {
        const char* text;
        const char* reading;
    } days[] = {
        {"100 days from today", "day 2026-04-15"},
        {"3 weeks before december 25", "day 2026-12-04"},
        {"3주 후", "day 2026-01-26"},
        {"12월 25일부터 10일 전", "day 2026-12-15"},
        {"0 days from now", "none"},
        {"5000 days from now", "day 2039-09-14"},
        {"5001 days from now", "none"},
        {"days until december 25", "until 2026-12-25"},
        {"12월 25일까지 며칠", "until 2026-12-25"},
        {"クリスマスまであと何日", "until 2026-12-25"},
        {"days until today", "until 2026-01-05"},
        {"days until yesterday", "none"},
        {"1 year after feb 29 2028", "day 2029-02-28"},
        {"what is 10 days after march 3", "day 2026-03-13"},
    };
    for (const auto& c : days) EXPECT_EQ(shown(ConvertAsk::day(prepared(c.text), now, seoul)), c.reading) << c.text;
}

// Runs the full reader and appends the language it settled on after the reading.
std::string read(const std::string& text, const Locale& locale = us, const char* language = "en") {
    const auto ask = ConvertAsk::read(text, now, seoul, locale, language);
    if (!ask) return "none";
    return shown(ask->conversion) + " [" + ask->said + "|" + ask->lead + "] " + ask->language;
}

// A missing target comes from the locale, so $20 in Korea goes to KRW, but an amount in the
// speaker's own currency is not read. Measures get a locale default target, metric to imperial in
// the US and imperial to metric in Germany. The language may follow the text's script, and links,
// handles, line breaks, placeholders and long word runs are refused.
TEST(ConvertAsk, read) {
    const struct {
        std::string text;
        const Locale* locale;
        const char* language;
        const char* reading;
    } cases[] = {
        {"100 Dollars in euros", &us, "en", "money 100 USD>EUR [100 Dollars|] en"},
        {"The Ticket 50 dollars in won", &us, "en", "money 50 USD>KRW [50 dollars|The Ticket] en"},
        {"$20", &korea, "ko", "money 20 USD>KRW [$20|] ko"},
        {"$20", &us, "en", "none"},
        {"10000원 얼마야", &korea, "ko", "none"},
        {"10000원 얼마야", &us, "en", "none"},  // Korean: the won is the speaker's own
        {"10000원 in dollars", &us, "en", "money 10000 KRW>USD [10000원|] ko"},
        {"달러 환율", &korea, "ko", "rate USD>KRW [|] ko"},
        {"USD/KRW", &korea, "en", "rate USD>KRW [|] en"},
        {"6 ft", &us, "en", "none"},
        {"170 cm", &us, "en", "measure 170 cm>ft [170 cm|] en"},
        {"1.5 liters", &us, "en", "measure 1.5 L>fl oz [1.5 liters|] en"},
        {"3 liters", &us, "en", "measure 3 L>gal [3 liters|] en"},
        {"170 cm", &germany, "de", "none"},
        {"6 ft", &germany, "de", "measure 6 ft>m [6 ft|] de"},
        {"30평", &korea, "ko", "measure 30 평>㎡ [30평|] ko"},
        {"5′11″", &germany, "de", "measure 71 in>cm [5′11″|] de"},
        {"5'11", &germany, "de", "measure 71 in>cm [5′11″|] de"},
        {"2^10 =", &us, "en", "worked 2^10 = 1,024 | 1,024 [|] en"},
        {"1,000의 15%", &korea, "ko", "worked 1,000의 15% = 150 | 150 [|] ko"},
        {"1,000の15%", &us, "ja", "worked 1,000の15% = 150 | 150 [|] ja"},
        {"1,000の15%は", &us, "en", "worked 1,000の15% = 150 | 150 [|] ja"},
        {"2/3^1 =", &us, "en", "worked 2/3^1 ≈ 0.67 | 0.67 [|] en"},
        {"3 + 4", &us, "en", "worked 3 + 4 = 7 | 7 [|] en"},
        {"3pm in Tokyo", &us, "en", "clock 900 ->Asia/Tokyo(Tokyo) [|] en"},
        {"東京 3時", &us, "ja", "clock 900 Asia/Tokyo(Tokyo)>- [|] ja"},
        {"東京 3時", &us, "en", "clock 900 Asia/Tokyo(Tokyo)>- [|] en"},
        {"東京の時間", &us, "en", "now Asia/Tokyo(Tokyo) [|] ja"},
        {"東京は今何時", &us, "ja", "now Asia/Tokyo(Tokyo) [|] ja"},
        {"東京は今何時？", &us, "ja", "now Asia/Tokyo(Tokyo) [|] ja"},
        {"東京今何時", &us, "ja", "now Asia/Tokyo(Tokyo) [|] ja"},
        {"東京は今 何時", &us, "ja", "now Asia/Tokyo(Tokyo) [|] ja"},
        {"ロンドンは今何時", &us, "en", "now Europe/London(London) [|] ja"},
        {"What's the date 100 days from today", &us, "en", "day 2026-04-15 [100 days from today|] en"},
        {"3주 후 며칠이야", &korea, "ko", "day 2026-01-26 [3주 후|] ko"},
        {"hello", &us, "en", "none"},
        {"ok", &us, "en", "none"},
        {"x", &us, "en", "none"},
        {"100 usd to eur www.example.com", &us, "en", "none"},
        {"send 5 dollars to @name", &us, "en", "none"},
        {"100 usd\nto eur", &us, "en", "none"},
        {"⟦m①⟧ to ⟦c②⟧", &us, "en", "none"},
        {"$5 ⟧ in euros", &us, "en", "none"},
        {"one two three four five six seven eight nine ten 11 12 13 14 dollars", &us, "en", "none"},
        {"１００ドル", &korea, "ja", "money 100 USD>JPY [100ドル|] ja"},
    };
    for (const auto& c : cases) EXPECT_EQ(read(c.text, *c.locale, c.language), c.reading) << c.text;

    // The length gates count characters.
    const std::string eighty = "100 dollars in euros" + std::string(60, ' ') ;
    EXPECT_NE(read("1+1 =" + std::string(75, ' ')), "none");  // trimmed first
    EXPECT_EQ(read(std::string(75, '1') + "+1 ="), "none");    // 80 characters: read, but past 1e15
    EXPECT_EQ(read(std::string(76, '1') + "+1 ="), "none");    // 81 characters
    // 17 words are refused and 14 are read.
    EXPECT_EQ(read("a b c d e f g h i j k l m 5 dollars in euros"), "none");  // 17 words
    EXPECT_NE(read("a b c d e f g h i j 5 dollars in euros"), "none");        // 14 words
    (void)eighty;
}

// pieces picks the amounts an instruction can act on and writes each as its own query, adding "to"
// and the target code when one is known. "convert to imperial" keeps only the metric 170 cm, and
// an instruction with no target gives nothing.
TEST(ConvertAsk, pieces) {
    EXPECT_EQ(ConvertAsk::pieces("The room is $20 a night", "in yen", us), std::vector<std::string>{"$20 to jpy"});
    EXPECT_EQ(ConvertAsk::pieces("The room is $120 a night", "Show the prices in won", us),
              std::vector<std::string>{"$120 to krw"});
    EXPECT_EQ(ConvertAsk::pieces("It is 170 cm tall and weighs 5 pounds", "convert to imperial", us),
              (std::vector<std::string>{"170 cm"}));
    // The amount already in miles is kept without a "to" part, while the kilometres get one.
    EXPECT_EQ(ConvertAsk::pieces("Run 5 km then 3 mi", "in miles", us), (std::vector<std::string>{"5 km to mi", "3 mi"}));
    EXPECT_TRUE(ConvertAsk::pieces("The room is $20", "make it shorter", us).empty());
    std::string many;
    for (int i = 1; i <= 10; ++i) many += "$" + std::to_string(i) + " and ";
    // Ten amounts give only eight pieces.
    EXPECT_EQ(ConvertAsk::pieces(many, "in euros", us).size(), 8u);
}

}  // namespace

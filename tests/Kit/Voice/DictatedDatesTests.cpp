#include <gtest/gtest.h>

#include <string>

#include "Platform/Foundation/CalendarMath.hpp"
#include "VelmoranKit/Voice/DictationRules.hpp"

namespace velmoran {
namespace {

using Style = DictationRules::DateStyle;

platform::Calendar zone(std::string id) {
    platform::Calendar calendar;
    calendar.timeZone = std::move(id);
    return calendar;
}

// 10 January 2026, 09:00 UTC.
const platform::Date now = platform::Date::fromUnix(1768035600);

std::string written(std::string_view text, Style style, std::string locale = "en_US",
                    std::string timeZone = "UTC") {
    return DictationRules::rewriteDates(text, style, now, platform::Locale{std::move(locale)}, zone(std::move(timeZone)));
}

struct Case {
    std::string in;
    Style style;
    std::string out;
};

TEST(DictatedDates, StylesInEnglish) {
    const Case cases[] = {
        {"see you on March 5", Style::short_, "see you on Mar 5"},
        {"born March 5, 1990", Style::short_, "born Mar 5, 1990"},
        {"5 March 2026", Style::iso, "2026-03-05"},
        {"on Sept. 12th 2027 ok", Style::iso, "on 2027-09-12 ok"},
        {"on december 25", Style::numeric, "on 12/25/2026"},
        {"due 3/5", Style::iso, "due 2026-03-05"},
        {"due 2026-03-05.", Style::short_, "due Mar 5."},
        {"the 5th of May", Style::iso, "the 2026-05-05"},
        {"see you on March 5", Style::asSaid, "see you on March 5"},
    };
    for (const auto& c : cases) EXPECT_EQ(written(c.in, c.style), c.out) << c.in;
}

TEST(DictatedDates, TimesRelativeWordsAndNonDatesStay) {
    const std::string kept[] = {
        "March 5 at 3pm", "next Friday", "tomorrow", "5월 3일 오후 3시", "on Friday", "next March 5",
        "March 5 3:30", "pi is 3.5", "version 1.2.3", "no dates here", "", "May I come", "marching 5 bands",
        // A month's name must end where its word ends.
        "I read 3 novels", "5 marshmallows", "2 maybe", "10 octopuses", "4 decks",
        // Two numbers joined by a hyphen are a range.
        "pages 3-5", "3-5 people",
    };
    for (const auto& text : kept) {
        for (const auto style : DictationRules::allDateStyles) EXPECT_EQ(written(text, style), text) << text;
    }
}

// What a date detector would leave alone: fractions before a noun, version
// numbers and the verb "may".
TEST(DictatedDates, NearMissesStay) {
    const std::string kept[] = {
        "1/2 cup of flour", "3/4 games won", "add 1/2", "version 1.2.10", "v1.2.10", "release 3/4/2026",
        "build 1.2.10", "we may 2 of them", "those 3 may come", "1.2.10",
    };
    for (const auto& text : kept) {
        for (const auto style : DictationRules::allDateStyles) EXPECT_EQ(written(text, style), text) << text;
    }
    // Their near neighbours are dates.
    const Case dates[] = {
        {"on 1/2", Style::iso, "on 2026-01-02"},
        {"3/4/2026 games", Style::iso, "2026-03-04 games"},
        {"from 5.3.26", Style::iso, "from 2026-05-03"},
        {"May 2", Style::iso, "2026-05-02"},
        {"by may 2, 2027", Style::iso, "by 2027-05-02"},
        {"the 5th of may", Style::iso, "the 2026-05-05"},
        {"5.3.2026", Style::iso, "2026-05-03"},
    };
    for (const auto& c : dates) EXPECT_EQ(written(c.in, c.style), c.out) << c.in;
}

TEST(DictatedDates, LocaleChoosesOrderAndWords) {
    EXPECT_EQ(written("am 3/5", Style::iso, "de_DE"), "am 2026-05-03");
    EXPECT_EQ(written("March 5", Style::numeric, "de_DE"), "5.3.2026");
    EXPECT_EQ(written("2026년 5월 3일까지", Style::iso, "ko_KR"), "2026-05-03까지");
}

TEST(DictatedDates, IsoKeepsTheDictatedDayFarFromGreenwich) {
    EXPECT_EQ(written("March 5", Style::iso, "en_US", "Pacific/Kiritimati"), "2026-03-05");
    EXPECT_EQ(written("March 5", Style::iso, "en_US", "Etc/GMT+12"), "2026-03-05");
}

TEST(DictatedDates, LongTextsFinish) {
    std::string big;
    for (int i = 0; i < 3000; ++i) big += "March 5 and 3/4/2026 at noon, 12 December ";
    EXPECT_FALSE(written(big, Style::iso).empty());
}

}  // namespace
}  // namespace velmoran

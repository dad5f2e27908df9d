#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VelmoranKit/Text/Reckon.hpp"
#include "tests/Kit/Text/DateReaderSupport.hpp"

namespace velmoran {
namespace {

using testing_dates::at;

const platform::Calendar seoul{"gregorian", "Asia/Seoul", "en_US_POSIX"};
// Monday 5 January 2026, 9:30 in Seoul (00:30 UTC; Sunday evening in America).
const platform::Date now = at("Asia/Seoul", "2026-01-05 09:30");

struct Case {
    std::string text;
    bool korean;
    std::optional<std::string> answer;
};

void expectDates(const std::vector<Case>& cases, platform::Date when = now) {
    for (const Case& c : cases) {
        EXPECT_EQ(Reckon::dates(c.text, c.korean, when, seoul), c.answer) << c.text << (c.korean ? " (ko)" : "");
    }
}

TEST(ReckonDates, ClockNowHereAndElsewhere) {
    expectDates({
        {"지금 몇 시야", true, "오전 9시 반"},
        {"what time is it?", false, "9:30 AM"},
        {"지금 몇 시예요", true, std::nullopt},
        {"며칠 남았나요", true, std::nullopt},
        {"what time is it in la", false, "4:30 PM, Sunday (Jan 4) in San Francisco"},
        {"what time is it in london", false, "12:30 AM, Monday (Jan 5) in London"},
        {"뉴욕 지금 몇 시야", true, "뉴욕 일요일(1/4) 오후 7시 반"},
        {"what time is it in mars", false, std::nullopt},
    });
}

TEST(ReckonDates, HoursFromNow) {
    expectDates({
        {"3시간 후 몇 시야", false, "오후 12시 반"},
        {"1시간 30분 전에 몇 시야", true, "오전 8시"},
        {"2 hours from now", true, "11:30 AM"},
        {"what time will it be in 16 hours", false, "1:30 AM, Tuesday (Jan 6)"},
        {"15시간 뒤 몇 시야", true, "화요일(1/6) 오전 12시 반"},
    });
}

TEST(ReckonDates, ClockTimeFromOnePlaceToAnother) {
    expectDates({
        {"9am seoul to london", false, "9 AM in Seoul = 12 AM in London"},
        {"9pm seoul to new york", false, "9 PM in Seoul = 7 AM in New York"},
        {"3pm new york to seoul", false, "3 PM in New York = 5 AM in Seoul (another day)"},
        {"what time is it in tokyo when it's 10am in paris", false, "10 AM in Paris = 6 PM in Tokyo"},
        {"뉴욕 오후 3시는 서울 몇 시야", true, "뉴욕 오후 3시 = 서울 오전 5시 (날짜 바뀜)"},
        {"서울 오전 8시는 런던 몇 시야", true, "서울 오전 8시 = 런던 오후 11시 (날짜 바뀜)"},
        {"9am mars to london", false, std::nullopt},
    });
    // Midnight in the from-zone starts its day: no day change is noted in Korean.
    expectDates({{"서울 오전 12시는 런던 몇 시야", true, "서울 오전 12시 = 런던 오후 3시"}});
}

TEST(ReckonDates, DaysUntilAndNamedDays) {
    expectDates({
        {"크리스마스까지 며칠 남았어", true, "12월 25일 금요일까지 354일 남았어요"},
        {"how many days until christmas", false, "354 days until Friday, December 25"},
        {"days until tomorrow", false, "1 day until Tuesday, January 6"},
        {"how many days until today", false, "0 days until Monday, January 5"},
        {"오늘까지 며칠 남았어", true, "1월 5일 월요일까지 0일 남았어요"},
        {"days until next week", false, std::nullopt},
        {"오늘 날짜", true, "1월 5일 월요일"},
        {"what's the date today", false, "Monday, January 5"},
        {"what day is christmas", false, "Friday, December 25"},
        {"what day was christmas 2020", false, "Friday, December 25, 2020"},
        {"추석이 언제였지", true, "2025년 10월 6일 월요일"},
        {"추석은 언제야", true, "9월 25일 금요일"},
        {"what day is tomorrow and friday", false, std::nullopt},
        {"hello there", false, std::nullopt},
    });
}

TEST(ReckonDates, AnswerRunsTheDateTryLast) {
    EXPECT_EQ(Reckon::answer("지금 몇 시야", now, seoul), "오전 9시 반");
    EXPECT_EQ(Reckon::answer("what time is it", now, seoul), "9:30 AM");
    EXPECT_EQ(Reckon::answer("what's 15% of 80", now, seoul), "15% of 80 = 12");
}

TEST(ReckonTotal, CountsAndTotalsOfADraft) {
    EXPECT_EQ(Reckon::total("회비 3만원, 간식 2만원", "합계 알려줘"),
              "Total of the 2 amounts in the draft, worked out: 50,000 (5만)");
    EXPECT_EQ(Reckon::total("회비 3만원", "합계 알려줘"), std::nullopt);
    EXPECT_EQ(Reckon::total("lunch $5 and 10 dollars for coffee", "total please"),
              "Total of the 2 amounts in the draft, worked out: 15");
    EXPECT_EQ(Reckon::total("a 1.2.3만 b 5원 c 7원", "sum"), "Total of the 2 amounts in the draft, worked out: 12");
    EXPECT_EQ(Reckon::total("한국어 😀 ab", "글자 수"), "Characters in the draft: 8");
    EXPECT_EQ(Reckon::total("one  two\n\nthree \t four", "word count"), "Words in the draft: 4");
    EXPECT_EQ(Reckon::total("anything", "make it shorter"), std::nullopt);
    // A megabyte of draft is read through, never a crash.
    std::string big;
    for (int i = 0; i < 100000; ++i) big += "$1 and ";
    EXPECT_EQ(Reckon::total(big, "total"), "Total of the 100000 amounts in the draft, worked out: 100,000");
}

}  // namespace
}  // namespace velmoran

namespace velmoran {
namespace {

// Whole texts of a megabyte, through every try: no answer, no crash.
TEST(ReckonDates, MegabyteTextsGiveNothing) {
    const std::string digits(1 << 20, '7');
    std::string marks = "a";
    while (marks.size() < (1u << 20)) marks += "\xCC\x81";  // one character: a letter and its accents
    for (const std::string& text : {digits, marks, digits + "까지 며칠 남았어", "what time is it in " + digits}) {
        EXPECT_EQ(Reckon::dates(text, true, now, seoul), std::nullopt);
        EXPECT_EQ(Reckon::units(text), std::nullopt);
        EXPECT_EQ(Reckon::split(text, false), std::nullopt);
        EXPECT_EQ(Reckon::percent(text), std::nullopt);
        EXPECT_EQ(Reckon::sum(text), std::nullopt);
    }
    EXPECT_EQ(Reckon::answer(marks, now, seoul), std::nullopt);
}

}  // namespace
}  // namespace velmoran

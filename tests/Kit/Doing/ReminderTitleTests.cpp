// The reminder's title: dates, times and deadline words out.
#include <gtest/gtest.h>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Doing/ReminderAction.hpp"

namespace {

using velmoran::platform::Calendar;
using velmoran::platform::Date;

TEST(ReminderAction, title) {
    const Calendar seoul{"gregorian", "Asia/Seoul", "ko_KR"};
    const auto now = Date::fromUnix(1778544000.0);  // Tuesday 12 May 2026, 09:00 in Seoul
    struct Row {
        const char* text;
        const char* language;
        const char* title;
    };
    const Row rows[] = {
        {"call mom tomorrow at 5pm", "en", "Call mom"},
        {"to pay rent by Friday", "en", "Pay rent"},
        {"about the dentist bill before 6pm", "en", "The dentist bill"},
        {"금요일까지 보고서를", "ko", "보고서"},
        {"내일 오후 3시에 우유 사기", "ko", "우유 사기"},
        {"ßtraße cleanup tomorrow", "de", "SStraße cleanup"},
        {"明天交报告", "zh", "交报告"},
        {"tomorrow at 5pm", "en", ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(velmoran::ReminderAction::title(row.text, now, seoul, row.language), row.title) << row.text;
}

// Every way a clock time is written, with a space before am or pm and
// without, leaves the title whole.
TEST(ReminderAction, titleWithoutItsClockTime) {
    const Calendar seoul{"gregorian", "Asia/Seoul", "ko_KR"};
    const auto now = Date::fromUnix(1778544000.0);  // Tuesday 12 May 2026, 09:00 in Seoul
    struct Row {
        const char* text;
        const char* language;
    };
    const Row rows[] = {
        {"send the form by 3pm", "en"},          {"send the form by 3 pm", "en"},
        {"send the form by 3PM", "en"},          {"send the form by 3 PM", "en"},
        {"send the form by 3 p.m.", "en"},       {"send the form by 3p.m.", "en"},
        {"send the form by 3:30pm", "en"},       {"send the form by 3:30 pm", "en"},
        {"send the form by 3:30 p.m.", "en"},    {"send the form by 15:30", "en"},
        {"send the form before 3 pm", "en"},     {"send the form after 3 pm", "en"},
        {"send the form at 3 pm", "en"},         {"send the form around 3 pm", "en"},
        {"send the form until 3 pm", "en"},      {"send the form by 11 am", "en"},
        {"send the form by 3p", "en"},           {"send the form by 3 p", "en"},
        {"send the form from 3 to 5 pm", "en"},  {"send the form from 3 pm to 5 pm", "en"},
        {"send the form 3-5pm", "en"},           {"send the form 3 - 5 pm", "en"},
        {"send the form between 3 and 5 pm", "en"}, {"send the form by noon", "en"},
        {"send the form at 3", "en"},            {"send the form by 3pm tomorrow", "en"},
        {"send the form tomorrow by 3 pm", "en"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(velmoran::ReminderAction::title(row.text, now, seoul, row.language), "Send the form") << row.text;

    const Row korean[] = {
        {"오후 3시까지 서류 보내기", "ko"},   {"오후 3 시까지 서류 보내기", "ko"}, {"3시 30분까지 서류 보내기", "ko"},
        {"3 시 30 분까지 서류 보내기", "ko"}, {"3시 반까지 서류 보내기", "ko"},   {"3~5시 서류 보내기", "ko"},
        {"3 ~ 5 시 서류 보내기", "ko"},       {"15:30까지 서류 보내기", "ko"},    {"오후 3:30까지 서류 보내기", "ko"},
    };
    for (const auto& row : korean)
        EXPECT_EQ(velmoran::ReminderAction::title(row.text, now, seoul, row.language), "서류 보내기") << row.text;
}

}  // namespace

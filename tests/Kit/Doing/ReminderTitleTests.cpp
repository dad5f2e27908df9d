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

}  // namespace

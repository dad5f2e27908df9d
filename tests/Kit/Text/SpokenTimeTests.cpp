/*
 * Checks SpokenTime::plain, which rewrites loose time phrases into a plainer form. It turns
 * Japanese and Chinese day and hour words into Korean, Korean counted hours and clipped weekdays
 * into digits and full names, and English shorthand such as 5p, ~5 or quarter to one into explicit
 * times. Each test is a table of input and expected output run through expectPlain. The last two
 * tests check that a pass runs only on text showing its language and that very long input still
 * comes back.
 */
#include "VelmoranKit/Text/SpokenTime.hpp"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace velmoran {
namespace {

using Cases = std::vector<std::pair<std::string, std::string>>;

void expectPlain(const Cases& cases) {
    for (const auto& [text, plain] : cases) EXPECT_EQ(SpokenTime::plain(text), plain) << text;
}

TEST(SpokenTime, JapaneseBecomesKorean) {
    // Full-width digits and the full-width colon become ASCII, and a bracketed weekday becomes a
    // full weekday name.
    expectPlain({
        {"２時", "2시"},
        {"来週の火曜日の午後3時", "다음 주 화요일 오후 3시"},
        {"明日の朝9時半", "내일 아침 9시 반"},
        {"3月5日(水)", "3월 5일 수요일"},
        {"再来週の金曜", "다다음 주 금요일"},
        {"今晩7時から9時まで", "오늘 저녁 7시부터 9시까지"},
        {"１０：３０", "10:30"},
    });
}

TEST(SpokenTime, ChineseBecomesKorean) {
    // 一点儿 is not an hour and stays as written, while Chinese-numeral hours such as 十二点 are read.
    expectPlain({
        {"下周三下午三点半", "다음 주 수요일 오후 3시 반"},
        {"十二点", "12시"},
        {"一点儿", "一点儿"},
        {"明天上午10点15分", "내일 오전 10시 15분"},
        {"明天上午十点十五分", "내일 오전 10시 十五分"},  // only hours before 点 are numerals read
        {"星期天晚上8点", "일요일 저녁 8시"},
    });
}

TEST(SpokenTime, KoreanHoursAndClippedWeekdays) {
    // A clipped weekday becomes a full name before a time (화 3시) but not before a particle (금을). 세
    // 시간 is a duration and stays, and the double space in the first row is part of the expected
    // output.
    expectPlain({
        {"담주 화 3시", "담 주 화요일  3시"},
        {"오후 두 시 반", "오후 2시 반"},
        {"세 시간", "세 시간"},
        {"열두 시까지", "12시까지"},
        {"3.15(금) 2시", "3/15(금) 2시"},
        {"다음주 금을 보자", "다음주 금을 보자"},
        {"화 3시에 보자", "화요일 3시에 보자"},
    });
}

TEST(SpokenTime, EnglishShorthand) {
    // Dotted a.m. and p.m. stay as typed. Rough markers (~, ish, -ish) and a bare number after a
    // day word gain at, and a leading by blocks the on added before the 5th.
    expectPlain({
        {"5p", "5pm"},
        {"by 5p.", "by 5pm."},
        {"by 5 p.m.", "by 5 p.m."},
        {"at 7 a.m.", "at 7 a.m."},
        {"7a.m. or 3:30p.m", "7a.m. or 3:30p.m"},
        {"5pm-ish", "5pm"},
        {"around 5ish", "at 5"},
        {"meet ~5", "meet at 5"},
        {"quarter to one", "at 12:45"},
        {"half past 4", "at 4:30"},
        {"at five thirty", "at 5:30"},
        {"seven pm", "7pm"},
        {"tmrw 1530", "tmrw at 15:30"},
        {"meet 15h30", "meet 15:30"},
        {"meet 15h", "meet 15:00"},
        {"tonight", "today night"},
        {"tomorrow 8", "tomorrow at 8"},
        {"tonight 8", "today night 8"},
        {"the 5th at 3", "on the 5th at 3"},
        {"by the 5th at 3", "by the 5th at 3"},
        {"at 5 to talk", "at 5, to talk"},
        {"fri eve", "fri evening"},
    });
}

// The letters added after a capital stay lowercase, so 5P becomes 5Pm and A becomes Am.
TEST(SpokenTime, EnglishShorthandInCapitals) {
    // The gates read the text folded, as the case-insensitive rules do.
    expectPlain({
        {"5P", "5Pm"},
        {"at 7 A", "at 7Am"},
        {"7:30 A.", "7:30Am."},
        {"MON 1530", "MON at 15:30"},
        {"Friday 8 for dinner", "Friday at 8 for dinner"},
        {"The 5th at 3", "on the 5th at 3"},
        {"18H30", "18:30"},
    });
}

TEST(SpokenTime, PassesRunOnlyOnSignsOfTheirLanguage) {
    // One Latin letter lets a Korean text into the English pass; with none,
    // English shorthand such as "~5" is left for the readers.
    expectPlain({{"회의 5p", "회의 5pm"}, {"오늘 ~5", "오늘 ~5"}, {"~5", "~5"}, {"", ""}});
}

TEST(SpokenTime, LongTextStaysWhole) {
    std::string text;
    // 20000 repeats make a long mixed text, and only a nonempty result is required.
    for (int i = 0; i < 20000; ++i) text += "half past 4 내일 ";
    const std::string plain = SpokenTime::plain(text);
    EXPECT_FALSE(plain.empty());
}

}  // namespace
}  // namespace velmoran

#include "VelmoranKit/Text/TranslationFacts.hpp"

#include <ostream>

#include <gtest/gtest.h>

#include "Platform/CalendarMath.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran {
namespace {

struct DaysCase {
    const char* translation;
    const char* draft;
    const char* from;
    const char* to;
    const char* expected;
};

void PrintTo(const DaysCase& c, std::ostream* os) { *os << c.translation << " <- " << c.draft << " (" << c.to << ")"; }

class TranslationFactsDays : public ::testing::TestWithParam<DaysCase> {};

TEST_P(TranslationFactsDays, Repairs) {
    const DaysCase& c = GetParam();
    EXPECT_EQ(TranslationFacts::days(c.translation, c.draft, c.from, c.to), c.expected)
        << c.translation << " <- " << c.draft;
}

INSTANTIATE_TEST_SUITE_P(
    DayAfterTomorrow, TranslationFactsDays,
    ::testing::Values(
        DaysCase{"See you tomorrow.", "모레 봐요", "ko", "en", "See you the day after tomorrow."},
        DaysCase{"Tomorrow morning works.", "모레 봐요", "ko", "en", "The day after tomorrow in the morning works."},
        DaysCase{"Let's meet tomorrow night.", "모레 봐요", "ko", "en", "Let's meet the day after tomorrow at night."},
        DaysCase{"I woke up in the night. See you tomorrow.", "모레 봐요", "ko", "en",
                 "I woke up in the night. See you the day after tomorrow."},
        DaysCase{"OK. Tomorrow works.", "모레 봐요", "ko", "en", "OK. The day after tomorrow works."},
        // The draft also speaks of tomorrow: nothing to mend.
        DaysCase{"Tomorrow or tomorrow.", "내일이나 모레", "ko", "en", "Tomorrow or tomorrow."},
        DaysCase{"See you the day after tomorrow.", "모레 봐요", "ko", "en", "See you the day after tomorrow."},
        DaysCase{"내일 만나요", "the day after tomorrow", "en", "ko", "모레 만나요"},
        DaysCase{"Wir sehen uns morgen früh.", "모레 봐요", "ko", "de", "Wir sehen uns übermorgen früh."},
        DaysCase{"Bis morgen.", "모레 봐요", "ko", "de", "Bis übermorgen."},
        // "Morgen" the morning stays.
        DaysCase{"Guten Morgen, bis morgen.", "좋은 아침, 모레 봐요", "ko", "de", "Guten Morgen, bis übermorgen."},
        DaysCase{"明天见", "모레 봐요", "ko", "zh", "后天见"},
        DaysCase{"明晚见", "모레 봐요", "ko", "zh", "后天晚上见"},
        DaysCase{"明日会いましょう", "모레 봐요", "ko", "ja", "明後日会いましょう"},
        DaysCase{"À demain.", "모레 봐요", "ko", "fr", "À après-demain."},
        DaysCase{"Nos vemos mañana.", "모레 봐요", "ko", "es", "Nos vemos mañana."},
        DaysCase{"See you tomorrow.", "모레 봐요", "ko", "sv", "See you tomorrow."},
        DaysCase{"See you tomorrow.", "see you", "xx", "en", "See you tomorrow."}));

INSTANTIATE_TEST_SUITE_P(
    DayBeforeYesterday, TranslationFactsDays,
    ::testing::Values(
        DaysCase{"We met yesterday.", "그저께 만났어요", "ko", "en", "We met the day before yesterday."},
        DaysCase{"Yesterday we met.", "그저께 만났어요", "ko", "en", "The day before yesterday we met."},
        DaysCase{"Nos vimos ontem.", "그저께 만났어요", "ko", "pt", "Nos vimos ontem."},
        DaysCase{"Wir haben uns gestern getroffen.", "그저께 만났어요", "ko", "de",
                 "Wir haben uns vorgestern getroffen."},
        DaysCase{"어제 만났어요", "We met the day before yesterday.", "en", "ko", "그저께 만났어요"},
        DaysCase{"We met yesterday.", "어제 만났어요", "ko", "en", "We met yesterday."}));

TEST(TranslationFacts, TablesCompile) {
    for (const auto* table : {&TranslationFacts::twoAhead(), &TranslationFacts::oneAhead(),
                              &TranslationFacts::twoAgo(), &TranslationFacts::oneAgo()}) {
        for (const auto& [code, pattern] : *table) EXPECT_TRUE(Find::cached(pattern)) << code;
    }
    EXPECT_EQ(TranslationFacts::twoAhead().size(), 10u);
    EXPECT_EQ(TranslationFacts::twoAgo().size(), 8u);
}

TEST(TranslationFacts, RareKoreanDayWordsBecomeDates) {
    const platform::Calendar calendar{"gregorian", "Asia/Seoul", "ko_KR"};
    const platform::CalendarMath math(calendar);
    const platform::Date now = math.date(2026, 3, 30).value().adding(15 * 3600);
    EXPECT_EQ(TranslationFacts::days("글피에 만나요", "en", now, calendar), "4월 2일에 만나요");
    EXPECT_EQ(TranslationFacts::days("그글피", "en", now, calendar), "4월 3일");
    EXPECT_EQ(TranslationFacts::days("글피, 그글피 중에", "ja", now, calendar), "4월 2일, 4월 3일 중에");
    EXPECT_EQ(TranslationFacts::days("글피에 만나요", "ko", now, calendar), "글피에 만나요");
    EXPECT_EQ(TranslationFacts::days("모레 만나요", "en", now, calendar), "모레 만나요");
}

}  // namespace
}  // namespace velmoran

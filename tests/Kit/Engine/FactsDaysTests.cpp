#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "VelmoranKit/Engine/Facts.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "tests/support/CaseNames.hpp"

namespace {

namespace Facts = velmoran::Facts;
namespace Find = velmoran::Find;
using Keys = std::set<std::string>;
using Strings = std::vector<std::string>;

TEST(FactsDayTables, EveryPatternCompilesAndEveryLanguageHasItsKeys) {
    const Keys all = {"mon",   "tue",    "wed",   "thu",    "fri",      "sat",  "sun",  "tomorrow",
                      "yesterday", "after", "three", "before", "week2", "weekAgo2", "month2"};
    const Keys twelve = {"mon", "tue", "wed", "thu", "fri", "sat", "sun", "tomorrow", "yesterday", "after", "three",
                         "before"};
    const auto& tables = Facts::tables();
    EXPECT_EQ(tables.size(), 15u);
    for (const auto& [language, entries] : tables) {
        Keys keys;
        for (const auto& entry : entries) {
            EXPECT_TRUE(keys.insert(entry.key).second) << language << " repeats " << entry.key;
            EXPECT_TRUE(Facts::dayNames().contains(entry.key)) << entry.key;
            EXPECT_FALSE(entry.sure.empty() && entry.maybe.empty()) << language << " " << entry.key;
            for (const std::string* pattern : {&entry.sure, &entry.maybe}) {
                if (!pattern->empty()) {
                    EXPECT_NE(Find::cached(*pattern), nullptr) << language << ": " << *pattern;
                }
            }
        }
        const bool full = language == "ko" || language == "en" || language == "ja" || language == "zh" ||
                          language == "es" || language == "fr" || language == "de" || language == "it" ||
                          language == "pt" || language == "vi";
        EXPECT_EQ(keys, full ? all : twelve) << language;
    }
    // Chinese reads "three" (大后天) before "after" (后天), so that its mask protects it.
    const auto& zh = tables.at("zh");
    EXPECT_EQ(zh[10].key, "three");
    EXPECT_EQ(zh[11].key, "after");
}

TEST(FactsDayTables, ShortDayNeedsADateOrTimeAfterIt) {
    const std::string fr = Facts::shortDay("fr");
    EXPECT_EQ(fr, R"re(\bfr\b(?=\.?,? ?(?:(?:um|ab|den|à|le|a las|el|alle|il) )?[0-9]))re");
    EXPECT_TRUE(Find::has(fr, "fr. 12"));
    EXPECT_TRUE(Find::has(Facts::shortDay("ven"), "ven à 9"));
    EXPECT_TRUE(Find::has(Facts::shortDay("mar"), "mar, el 5"));
    EXPECT_FALSE(Find::has(fr, "fr. ok"));
    EXPECT_FALSE(Find::has(fr, "frei 12"));
}

struct DaysCase {
    const char* text;
    const char* language;
    Keys sure;
    Keys maybe;
};

class FactsDaysRead : public testing::TestWithParam<DaysCase> {};

TEST_P(FactsDaysRead, ReadsTheDayKeys) {
    const auto& c = GetParam();
    const Facts::Days d = Facts::days(c.text, c.language);
    EXPECT_EQ(d.sure, c.sure) << c.text;
    EXPECT_EQ(d.maybe, c.maybe) << c.text;
}

std::string daysLabel(const DaysCase& c) {
    return std::string(c.language) + " " + c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FactsDaysRead,
    testing::Values(
        // English: compound days first, and their mask keeps tomorrow out.
        DaysCase{"See you the day after tomorrow", "en", {"after"}, {}},
        DaysCase{"tmrw or 2moro", "en", {"tomorrow"}, {}},
        DaysCase{"The next day we left", "en", {}, {"tomorrow"}},
        DaysCase{"Last night was fun", "en", {}, {"yesterday"}},
        DaysCase{"Friday and MONDAY", "en-US", {"fri", "mon"}, {}},
        DaysCase{"the week after next", "en", {"week2"}, {}},
        // Mended: "after next" alone once read this as the week after next and hid the month.
        DaysCase{"the month after next", "en", {"month2"}, {}},
        // Korean.
        DaysCase{"내일 모레 보자", "ko", {"after"}, {}},
        DaysCase{"글피에 봐", "ko", {"three"}, {}},
        DaysCase{"그글피에 봐", "ko", {}, {}},
        DaysCase{"낼 보자", "ko", {"tomorrow"}, {}},
        DaysCase{"그건 낼 할게", "ko", {}, {"tomorrow"}},
        DaysCase{"내가 보낼게", "ko", {}, {}},
        DaysCase{"금요일이나 일욜", "ko-KR", {"fri", "sun"}, {}},
        // German: short forms, morgen's other sense, the diacritic retry.
        DaysCase{"Am Freitag", "de", {"fri"}, {}},
        DaysCase{"Fr. 12 passt", "de", {}, {"fri"}},
        DaysCase{"Guten Morgen", "de", {}, {"tomorrow"}},
        DaysCase{"Morgen geht es", "de", {}, {"tomorrow"}},
        DaysCase{"Wir sehen uns morgen", "de", {"tomorrow"}, {}},
        DaysCase{"Bis ubermorgen", "de", {"after"}, {}},
        // A match found only without diacritics masks its words too: demain is not also tomorrow.
        DaysCase{"A apres-demain", "fr", {"after"}, {}},
        // Vietnamese: without tone marks only maybe; weekday digits refuse a second digit.
        DaysCase{"Thứ hai nhé", "vi", {"mon"}, {}},
        DaysCase{"thu hai nhe", "vi", {}, {"mon"}},
        DaysCase{"thứ 20", "vi", {}, {}},
        // Japanese, Chinese, Spanish, Turkish, Portuguese.
        DaysCase{"会議は（月）です", "ja", {}, {"mon"}},
        DaysCase{"月曜に", "ja", {"mon"}, {}},
        DaysCase{"大后天见", "zh-Hans", {"three"}, {}},
        DaysCase{"後天見", "zh-Hant", {"after"}, {}},
        DaysCase{"por la mañana", "es", {}, {"tomorrow"}},
        DaysCase{"nos vemos mañana", "es", {"tomorrow"}, {}},
        DaysCase{"cumartesi", "tr", {"sat"}, {}},
        DaysCase{"até amanhã", "pt-BR", {"tomorrow"}, {}},
        // No table: nothing, whatever the text.
        DaysCase{"завтра пятница", "ru", {}, {}},
        DaysCase{"besok hari Senin", "id", {}, {}},
        DaysCase{"", "en", {}, {}}),
    ::velmoran::testing::caseNamesBy(&daysLabel));

TEST(FactsAnyDays, UnitesTheDetectedLanguageWithKoreanAndEnglish) {
    const Facts::Days d = Facts::anyDays("내일 meeting, then Friday");
    EXPECT_EQ(d.sure, (Keys{"tomorrow", "fri"}));
    EXPECT_TRUE(Facts::anyDays("nothing here").sure.empty());
}

TEST(FactsMissingDays, NamesTheSureDaysTheResultDropped) {
    EXPECT_EQ(Facts::missingDays("Friday, or tomorrow", "", "en"), (Strings{"Friday", "tomorrow"}));
    EXPECT_EQ(Facts::missingDays("Friday works", "Freitag passt", "de"), Strings{});
    EXPECT_EQ(Facts::missingDays("금요일 말고 내일 모레", "Not Friday", "en"), Strings{"the day after tomorrow"});
    // A maybe form in the result is enough to keep the day.
    EXPECT_EQ(Facts::missingDays("tomorrow", "the next day", "en"), Strings{});
    // Keys sort by code point: week2 before weekAgo2, both after wed.
    EXPECT_EQ(Facts::missingDays("the week before last, Wednesday and the week after next", "x", "en"),
              (Strings{"Wednesday", "the week after next", "the week before last"}));
}

TEST(FactsInventedDays, ReportsSureKeysNoSourceNames) {
    EXPECT_EQ(Facts::inventedDays("See you Monday", "en", {"See you soon"}), Strings{"mon"});
    EXPECT_EQ(Facts::inventedDays("See you Monday", "en", {"월요일에 봐요"}), Strings{});
    EXPECT_EQ(Facts::inventedDays("Sat 3pm and tomorrow", "en", {"sat 3pm"}), Strings{"tomorrow"});
    // A day the result names only as maybe is never invented.
    EXPECT_EQ(Facts::inventedDays("the next day", "en", {}), Strings{});
    // A source that names the day as maybe counts as naming it.
    EXPECT_EQ(Facts::inventedDays("Bis morgen", "de", {"Morgen?"}), Strings{});
    EXPECT_EQ(Facts::inventedDays("Monday, Friday", "en", {}), (Strings{"fri", "mon"}));
}

TEST(FactsDaysTurned, OnlyAcrossASentenceEnd) {
    EXPECT_TRUE(Facts::daysTurned("Monday is out. Tuesday works.", "en", "Tuesday works, Monday is out.", "en"));
    EXPECT_FALSE(Facts::daysTurned("Monday or Tuesday works", "en", "Tuesday or Monday works", "en"));
    EXPECT_FALSE(Facts::daysTurned("Monday is out. Tuesday works.", "en", "Monday is out, Tuesday works.", "en"));
    EXPECT_TRUE(Facts::daysTurned("월요일은 안 돼요.\n화요일은 돼요.", "ko", "Tuesday is out. Monday works.", "en"));
    // Offsets are UTF-16 units: a wide character before the days must not shift the stretch.
    EXPECT_TRUE(Facts::daysTurned("😀 Monday! Tuesday", "en", "Tuesday, Monday", "en"));
    EXPECT_FALSE(Facts::daysTurned("Monday", "en", "Monday", "en"));
    EXPECT_FALSE(Facts::daysTurned("Montag. Dienstag", "de", "Tuesday, Monday", "ru"));
    // Short forms before a date place a weekday as well.
    EXPECT_TRUE(Facts::daysTurned("Mo. 12 geht nicht. Di. 13 geht.", "de", "Tuesday 13 works, Monday 12 not.", "en"));
}

TEST(FactsDays, BadAndLargeInputNeverCrash) {
    std::string big;
    for (int i = 0; i < 5000; ++i) big += "낼 morgen Fr. 1 \xff\xfe mañana thứ 2 ";
    EXPECT_NO_THROW({
        (void)Facts::days(big, "de");
        (void)Facts::days(big, "vi");
        (void)Facts::anyDays(big);
        (void)Facts::missingDays(big, big, "es");
        (void)Facts::daysTurned(big, "de", big, "vi");
    });
    EXPECT_EQ(Facts::days("\xff\xfe", "ko"), Facts::Days{});
}

}  // namespace

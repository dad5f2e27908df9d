/*
 * Tests TranslationFacts, which checks a translation against its draft. One days() form puts back
 * the day after tomorrow or the day before yesterday where the translation says only tomorrow or
 * yesterday, and another turns rare Korean day words into dates. misread() lists Japanese family
 * names given a reading other than the expected one. romanised() and places() spell and mend
 * Korean place names, and digits() rewrites Korean-scale amounts as full numbers. Parameterized
 * suites print a case through PrintTo and name it through CaseNames.
 */
#include "VelmoranKit/Engine/TranslationFacts.hpp"

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Foundation/CalendarMath.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "tests/support/CaseNames.hpp"

namespace velmoran {
namespace {

struct DaysCase {
    const char* translation;
    const char* draft;
    const char* from;
    const char* to;
    const char* expected;
};

// gtest finds this PrintTo by argument lookup and uses it to show a failing case as translation,
// draft and target language.
void PrintTo(const DaysCase& c, std::ostream* os) { *os << c.translation << " <- " << c.draft << " (" << c.to << ")"; }

class TranslationFactsDays : public ::testing::TestWithParam<DaysCase> {};

TEST_P(TranslationFactsDays, Repairs) {
    const DaysCase& c = GetParam();
    // Arguments are translation, draft, draft language and target language, and the result is the
    // mended translation.
    EXPECT_EQ(TranslationFacts::days(c.translation, c.draft, c.from, c.to), c.expected)
        << c.translation << " <- " << c.draft;
}

// Each draft says the day after tomorrow, so the target language's word for tomorrow is replaced
// along with nearby wording: in the night becomes at night, and a sentence-initial word keeps its
// capital. Spanish, Swedish and an unknown draft language pass through unchanged, as does a
// translation already right.
INSTANTIATE_TEST_SUITE_P(
    DayAfterTomorrow, TranslationFactsDays,
    ::testing::Values(
        DaysCase{"See you tomorrow.", "모레 봐요", "ko", "en", "See you the day after tomorrow."},
        DaysCase{"Tomorrow morning works.", "모레 봐요", "ko", "en", "The day after tomorrow in the morning works."},
        DaysCase{"Let's meet tomorrow night.", "모레 봐요", "ko", "en", "Let's meet the day after tomorrow at night."},
        DaysCase{"I woke up in the night. See you tomorrow.", "모레 봐요", "ko", "en",
                 "I woke up at night. See you the day after tomorrow."},
        DaysCase{"Tomorrow night, not in the night before.", "모레 봐요", "ko", "en",
                 "The day after tomorrow at night, not at night before."},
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
        DaysCase{"See you tomorrow.", "see you", "xx", "en", "See you tomorrow."}),
    ::velmoran::testing::CaseNames<>{});

// The same shape for the day before yesterday. Portuguese is left alone, a draft saying only
// yesterday changes nothing, and the English-to-Korean row turns 어제 into 그저께.
INSTANTIATE_TEST_SUITE_P(
    DayBeforeYesterday, TranslationFactsDays,
    ::testing::Values(
        DaysCase{"We met yesterday.", "그저께 만났어요", "ko", "en", "We met the day before yesterday."},
        DaysCase{"Yesterday we met.", "그저께 만났어요", "ko", "en", "The day before yesterday we met."},
        DaysCase{"Nos vimos ontem.", "그저께 만났어요", "ko", "pt", "Nos vimos ontem."},
        DaysCase{"Wir haben uns gestern getroffen.", "그저께 만났어요", "ko", "de",
                 "Wir haben uns vorgestern getroffen."},
        DaysCase{"어제 만났어요", "We met the day before yesterday.", "en", "ko", "그저께 만났어요"},
        DaysCase{"We met yesterday.", "어제 만났어요", "ko", "en", "We met yesterday."}),
    ::velmoran::testing::CaseNames<>{});

TEST(TranslationFacts, TablesKeepEveryLanguage) {
    // The counts pin the sizes of the two tables.
    EXPECT_EQ(TranslationFacts::twoAhead().size(), 10u);
    EXPECT_EQ(TranslationFacts::twoAgo().size(), 8u);
}

TEST(TranslationFacts, RareKoreanDayWordsBecomeDates) {
    const platform::Calendar calendar{"gregorian", "Asia/Seoul", "ko_KR"};
    const platform::CalendarMath math(calendar);
    // now is 15 hours after what math.date gives for 30 March 2026. 글피 is three days on, crossing
    // into April as 4월 2일, and 그글피 is four days on, 4월 3일.
    const platform::Date now = math.date(2026, 3, 30).value().adding(15 * 3600);
    EXPECT_EQ(TranslationFacts::days("글피에 만나요", "en", now, calendar), "4월 2일에 만나요");
    EXPECT_EQ(TranslationFacts::days("그글피", "en", now, calendar), "4월 3일");
    EXPECT_EQ(TranslationFacts::days("글피, 그글피 중에", "ja", now, calendar), "4월 2일, 4월 3일 중에");
    // For a ko target the text is left alone, and 모레 is not among the words turned into dates.
    EXPECT_EQ(TranslationFacts::days("글피에 만나요", "ko", now, calendar), "글피에 만나요");
    EXPECT_EQ(TranslationFacts::days("모레 만나요", "en", now, calendar), "모레 만나요");
}

// --- Japanese family names ---------------------------------------------------

struct MisreadCase {
    const char* translation;
    const char* draft;
    const char* to;
    std::vector<std::string> expected;
};

void PrintTo(const MisreadCase& c, std::ostream* os) { *os << c.translation << " <- " << c.draft << " (" << c.to << ")"; }

class TranslationFactsMisread : public ::testing::TestWithParam<MisreadCase> {};

TEST_P(TranslationFactsMisread, ReportsLackingReadings) {
    const MisreadCase& c = GetParam();
    // The result lists the expected reading of each name the translation got wrong and is empty
    // when each name is read right.
    EXPECT_EQ(TranslationFacts::misread(c.translation, c.draft, c.to), c.expected);
}

// A draft name is checked only beside an honorific, so 田中の本 lets Tianzhong pass. A Korean target
// is checked in Hangul, and zh and ja targets are not checked.
INSTANTIATE_TEST_SUITE_P(
    Names, TranslationFactsMisread,
    ::testing::Values(
        MisreadCase{"Thanks, Mr. Tanaka.", "田中さん、ありがとう", "en", {}},
        MisreadCase{"Thanks, Mr. Tianzhong.", "田中さん、ありがとう", "en", {"Tanaka"}},
        MisreadCase{"Tianzhong's book", "田中の本", "en", {}},
        // Folded: a macron and capitals still read as the name.
        MisreadCase{"Dear SATŌ-san,", "佐藤様", "en", {}},
        MisreadCase{"카토 님께", "加藤様", "ko", {}},
        MisreadCase{"가등 님께", "加藤様", "ko", {"가토"}},
        MisreadCase{"Ohta-sensei", "太田先生", "de", {}},
        MisreadCase{"Taitian-sensei", "太田先生", "fr", {"Ota"}},
        // Table order, and a self-introduction counts as an honorific.
        MisreadCase{"I am Nakamura, to Mr. Tianzhong", "田中さんへ、中村です", "en", {"Tanaka"}},
        MisreadCase{"Zuoteng and Tianzhong", "田中さん佐藤さん", "en", {"Sato", "Tanaka"}},
        MisreadCase{"Tianzhong", "田中さん", "zh", {}},
        MisreadCase{"Tianzhong", "田中さん", "ja", {}}),
    ::velmoran::testing::CaseNames<>{});

// --- Korean place names --------------------------------------------------------

TEST(TranslationFacts, RomanisesPlaceNames) {
    // Sound changes apply across syllables (종로 to Jongno, 맏리 to Matri) and the first letter is
    // capitalised. A spaced or digit-bearing input and Latin text come back unchanged.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"역삼", "Yeoksam"}, {"신라", "Silla"},  {"종로", "Jongno"}, {"맏리", "Matri"},
        {"역 삼", "역 삼"},  {"", ""},           {"강남", "Gangnam"}, {"압구정", "Apgujeong"},
        {"왕십리", "Wangsimni"}, {"합정", "Hapjeong"}, {"독립", "Dongnip"}, {"값어치", "Gapeochi"},
        {"Seoul", "Seoul"}, {"서울1", "서울1"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(TranslationFacts::romanised(text), expected) << text;
}

TEST(TranslationFacts, MendsNearMissPlaceNames) {
    struct Case {
        const char* translation;
        const char* draft;
        const char* expected;
    };
    // Yeoksm-dong is one letter from Yeoksam-dong and is mended at each occurrence, while
    // Yeoksamdong, differing only by the hyphen, is left.
    const Case cases[] = {
        {"We met in Yeoksm-dong.", "역삼동에서 만났어요", "We met in Yeoksam-dong."},
        {"We met in Yeoksamdong.", "역삼동에서 만났어요", "We met in Yeoksamdong."},
        {"Yeoksm-dong, then Yeoksm-dong again.", "역삼동에서 만났어요", "Yeoksam-dong, then Yeoksam-dong again."},
        // Another first letter, or too far off, is never changed.
        {"We met in Geoksam-dong.", "역삼동에서 만났어요", "We met in Geoksam-dong."},
        {"We met in Yksm-dong.", "역삼동에서 만났어요", "We met in Yksm-dong."},
        // A hyphenated word is not mended into an unhyphenated name.
        {"At Gyeongbok-gung.", "경복궁에 갔어요", "At Gyeongbok-gung."},
        {"At Gyeongbokgong.", "경복궁에 갔어요", "At Gyeongbokgung."},
        // A short name must be within one edit.
        {"At Seoull station.", "서울역에서 봐요", "At Seoul station."},
        {"At Sexoull station.", "서울역에서 봐요", "At Sexoull station."},
        {"Nothing here.", "아무것도 없어요", "Nothing here."},
        // Only whole words go: a longer word holding the near miss stays.
        {"Seoull and Seoullite", "서울역에서 봐요", "Seoul and Seoullite"},
    };
    for (const Case& c : cases) EXPECT_EQ(TranslationFacts::places(c.translation, c.draft), c.expected) << c.translation;
}

// --- Korean-scale amounts ----------------------------------------------------------

TEST(TranslationFacts, KoreanScaleAmountsBecomeDigits) {
    struct Case {
        const char* text;
        const char* to;
        const char* expected;
    };
    // 억 is 100,000,000, 만 is 10,000 and 천 is 1,000, so 1억 5천만 is 100,000,000 + 5,000 × 10,000 =
    // 150,000,000. After 억, a bare 5천 reads the same way. Only en and fr targets are rewritten
    // here, while ja, ko and zh keep the Korean form.
    const Case cases[] = {
        {"예산은 1억 5천만 원이에요", "en", "예산은 150,000,000 원이에요"},
        {"1억 5천", "en", "150,000,000"},
        {"5천원", "en", "5,000원"},
        {"3백 명", "en", "3백 명"},
        {"2.5만", "en", "25,000"},
        {"1,200만", "fr", "12,000,000"},
        {"2천5백원 주세요", "en", "2,500원 주세요"},
        {"3억 2천만원과 5천원", "en", "320,000,000원과 5,000원"},
        {"1억 5천만 원이에요", "ja", "1억 5천만 원이에요"},
        {"1억 5천만 원이에요", "ko", "1억 5천만 원이에요"},
        {"1억 5천만 원이에요", "zh", "1억 5천만 원이에요"},
        {"no amounts at all", "en", "no amounts at all"},
        // A fraction of a won is not rewritten.
        {"1.2345천원", "en", "1.2345천원"},
        // A scale word not followed by a unit, particle or break stays.
        {"5천가지", "en", "5천가지"},
    };
    for (const Case& c : cases) EXPECT_EQ(TranslationFacts::digits(c.text, c.to), c.expected) << c.text;
}

TEST(TranslationFacts, BadInputStaysWhole) {
    // 200,000 digits before 만 are not rewritten, and the text comes back as given.
    std::string digits(200000, '1');
    const std::string longRun = digits + "만 원";
    EXPECT_EQ(TranslationFacts::digits(longRun, "en"), longRun);
    std::string many;
    // Each of the 20,000 amounts is rewritten, as the start of the result shows.
    for (int i = 0; i < 20000; ++i) many += "5천원 ";
    const std::string ready = TranslationFacts::digits(many, "en");
    EXPECT_TRUE(ready.starts_with("5,000원 5,000원 "));
    const std::string broken = "\xff\xfe 5천원 \xc3";
    // Each stray escaped byte comes back as the same three-byte sequence, two for the leading pair
    // and one at the end, while the amount between them is still rewritten.
    EXPECT_EQ(TranslationFacts::digits(broken, "en"), "\xef\xbf\xbd\xef\xbf\xbd 5,000원 \xef\xbf\xbd");
    // The two escaped bytes come back from romanised unchanged.
    EXPECT_EQ(TranslationFacts::romanised("\xea\xb0"), "\xea\xb0");
    std::string places;
    // The draft repeats ten names 500 times each, and the translation holds 40,000 near-miss
    // words. Only that places() finishes without throwing is checked.
    for (int i = 0; i < 5000; ++i) places += "가나다" + std::to_string(i % 10) + "동에서 ";
    std::string words;
    for (int i = 0; i < 20000; ++i) words += "Ganada-dong Ganadx-dong ";
    EXPECT_NO_THROW(TranslationFacts::places(words, places));
    // Two 100,000-character strings with no names give an empty list.
    EXPECT_TRUE(TranslationFacts::misread(std::string(100000, 'a'), std::string(100000, 'b'), "en").empty());
}

}  // namespace
}  // namespace velmoran

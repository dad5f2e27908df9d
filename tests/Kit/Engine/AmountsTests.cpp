#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "VelmoranKit/Text/Amounts+EachPass.hpp"
#include "VelmoranKit/Text/Amounts.hpp"
#include "tests/support/CaseNames.hpp"

namespace {

namespace Amounts = velmoran::Amounts;
using Values = std::vector<double>;
using Strings = std::vector<std::string>;

struct Read {
    const char* text;
    const char* match;  // the amount's text
    Values values;
    bool scaled;
};

// The single amount a text holds.
class AmountsRead : public ::testing::TestWithParam<Read> {};

TEST_P(AmountsRead, FindsOneAmount) {
    const auto& c = GetParam();
    const auto found = Amounts::all(c.text);
    ASSERT_EQ(found.size(), 1u) << c.text;
    EXPECT_EQ(found[0].text, c.match) << c.text;
    EXPECT_EQ(found[0].values, c.values) << c.text;
    EXPECT_EQ(found[0].scaled, c.scaled) << c.text;
}

std::string readLabel(const Read& c) {
    std::string out = c.scaled ? "scaled" : "plain";
    for (double v : c.values) out += " " + std::to_string(static_cast<long long>(v));
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AmountsRead,
    ::testing::Values(Read{"연봉 5천만원", "5천만", {5e7}, true}, Read{"3억5천.", "3억5천", {3.5e8}, true},
                      Read{"3만5 정도", "3만5", {35000}, true}, Read{"3억 5천만 원", "3억 5천만", {3.5e8}, true},
                      Read{"1,200만 명", "1,200만", {1.2e7}, true}, Read{"2.5억원", "2.5억", {2.5e8}, true},
                      Read{"삼천만 원", "삼천만 ", {3e7}, true}, Read{"3億円", "3億", {3e8}, true},
                      Read{"五千万円", "五千万", {5e7}, true}, Read{"1.5 billion", "1.5 billion", {1.5e9}, true},
                      Read{"2.000 millionen", "2.000 millionen", {2e9, 2e6}, true},
                      Read{"2,5 Milliarden", "2,5 milliarden", {2.5e9}, true},
                      Read{"raised $5m", "$5m", {5e6}, true}, Read{"10k users", "10k ", {10000}, true},
                      Read{"a bare 5m", "5", {5}, false}, Read{"3 mil", "3 mil", {3000, 3e6}, true},
                      Read{"two hundred thousand", "two hundred thousand", {200000}, true},
                      Read{"1.234", "1.234", {1234, 1.234}, false}, Read{"1,5", "1,5", {1.5}, false},
                      Read{"1 000 000", "1 000 000", {1e6}, false}, Read{"3시", "3", {3}, false},
                      Read{"5 million", "5 million", {5e6}, true}),
    ::velmoran::testing::caseNamesBy(&readLabel));

TEST(AmountsAll, SkipsNonAmountsAndKeepsTextOrder) {
    EXPECT_TRUE(Amounts::all("no amounts here at all").empty());
    EXPECT_TRUE(Amounts::all("twenty-one").empty());
    EXPECT_TRUE(Amounts::all("at 3:30 on 2024-05-01 call 010-1234-5678 or a1234567@x.com or https://x.io/12345678")
                    .empty());
    EXPECT_TRUE(Amounts::all("삼천만 관중").empty());
    // Units must fall: the digits then read as plain numbers.
    const auto rising = Amounts::all("3만 2억");
    ASSERT_EQ(rising.size(), 2u);
    EXPECT_EQ(rising[0].values, Values{3});
    EXPECT_EQ(rising[1].values, Values{2});
    EXPECT_FALSE(rising[0].scaled);
    // Passes find amounts out of order; the list comes back by place.
    const auto mixed = Amounts::all("7 apples, 5 million, 3억원");
    ASSERT_EQ(mixed.size(), 3u);
    EXPECT_EQ(mixed[0].values, Values{7});
    EXPECT_EQ(mixed[1].values, Values{5e6});
    EXPECT_EQ(mixed[2].values, Values{3e8});
    EXPECT_EQ(mixed[2].range.location, 21u);
}

// A Korean amount whose whole is not followed by a word the reader accepts is
// not cut back to the part before its first 억 or 조.
// The checks that skip a pass only skip what could not match: every text
// reads as it does with every pass searched.
TEST(AmountsAll, SkippedPassesReadAsEveryPassDoes) {
    const std::vector<std::string> texts = {
        "연봉 5천만원, 3억5천. 3만5 정도 3억 5천만 원 1,200만 명 2.5억원 삼천만 원 삼천만 관중 3만 2억",
        "3億円 五千万円 1.5 billion 2.000 millionen 2,5 Milliarden raised $5m 10k users a bare 5m 3 mil",
        "two hundred thousand, twenty-one, 1.234 1,5 1 000 000 3시 5 million 7 apples, 5 million, 3억원",
        "at 3:30 on 2024-05-01 call 010-1234-5678 or a1234567@x.com or https://x.io/12345678",
        "no amounts here at all", "twenty-one", "three hundred", "百万", "사백만 원", "1,5 millón de euros",
        "", "\xff 12 \xc3",
    };
    for (const std::string& text : texts) EXPECT_EQ(Amounts::all(text), Amounts::allEachPass(text)) << text;
}

TEST(AmountsAll, NeverReadsTheFirstPartOfALongerKoreanAmount) {
    struct Case {
        const char* text;
        Values values;
        bool scaled;
    };
    const std::vector<Case> cases = {
        {"3억 5천만 필요", {3, 5}, false},   {"3억5천만 for", {3, 5}, false},
        {"1조 2천억 5천만 for", {1, 2, 5}, false}, {"3억 1,200만 더", {3, 1200}, false},
        {"1조 2천억 for", {1.2e12}, true},
        {"3억 필요", {3e8}, true},            {"3억, 5천만 필요", {3e8, 5}, true},
        {"3억 2024년", {3e8, 2024}, true},
    };
    for (const auto& c : cases) {
        const auto found = Amounts::all(c.text);
        Values values;
        for (const auto& a : found) values.insert(values.end(), a.values.begin(), a.values.end());
        EXPECT_EQ(values, c.values) << c.text;
        ASSERT_FALSE(found.empty()) << c.text;
        EXPECT_EQ(found[0].scaled, c.scaled) << c.text;
    }
    EXPECT_EQ(Amounts::ready("We need 3억 5천만 for this", "en"), "We need 3억 5천만 for this");
    EXPECT_EQ(Amounts::missing("3억 5천만 필요", "We need 350 million"), Strings{});
}

TEST(AmountsAll, ReadsOnlyBoundedInput) {
    std::string list;
    for (int i = 0; i < 81; ++i) list += "5만, ";
    const auto found = Amounts::all(list);
    ASSERT_EQ(found.size(), 81u);
    EXPECT_TRUE(found[79].scaled);
    EXPECT_FALSE(found[80].scaled);  // the 81st falls to the plain pass
    EXPECT_EQ(found[80].values, Values{5});

    std::string longText(1998, 'x');
    longText += " 77 88";
    const auto cut = Amounts::all(longText);
    ASSERT_EQ(cut.size(), 1u);  // "88" lies beyond the 2000th character
    EXPECT_EQ(cut[0].values, Values{7});  // and so does the second 7

    std::string huge(3'000'000, '9');
    huge += "\xff 억";
    EXPECT_NO_THROW(Amounts::all(huge));
    EXPECT_NO_THROW(Amounts::ready(huge, "ko"));
    std::string many;
    for (int i = 0; i < 50000; ++i) many += std::to_string(i) + "억 원 $" + std::to_string(i) + "m, ";
    EXPECT_FALSE(Amounts::missing(many, "nothing").empty());
    EXPECT_TRUE(Amounts::invented(many, {many}).empty());
    EXPECT_EQ(Amounts::ready("\xff$5m\xfe", "en"), "\xEF\xBF\xBD$5 million\xEF\xBF\xBD");
}

TEST(AmountsReaders, KoreanHanEnglish) {
    EXPECT_EQ(Amounts::korean("3억 5천만"), 3.5e8);
    EXPECT_EQ(Amounts::korean("만"), 1e4);
    EXPECT_EQ(Amounts::korean("3천5"), 3005);
    EXPECT_EQ(Amounts::korean("3만 2억"), std::nullopt);
    EXPECT_EQ(Amounts::korean("2억3"), std::nullopt);
    EXPECT_EQ(Amounts::korean("1.2.3만"), std::nullopt);
    EXPECT_EQ(Amounts::han("3千万"), 3e7);
    EXPECT_EQ(Amounts::english("two thousand five hundred"), 2500);
    EXPECT_EQ(Amounts::english("one hundred and five"), 105);
    EXPECT_EQ(Amounts::english("a hundred"), 100);
    EXPECT_EQ(Amounts::english("thousand"), 1000);
    EXPECT_EQ(Amounts::english("twenty-one"), 21);
    EXPECT_EQ(Amounts::english("lots of"), std::nullopt);
}

struct Said {
    double value;
    const char* language;
    const char* expected;
};

class AmountsSay : public ::testing::TestWithParam<Said> {};

TEST_P(AmountsSay, WritesForTheLanguage) {
    const auto& c = GetParam();
    EXPECT_EQ(Amounts::say(c.value, c.language), c.expected) << c.value << " " << c.language;
}

std::string saidLabel(const Said& c) {
    return std::string(c.language) + " " + c.expected;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AmountsSay,
    ::testing::Values(Said{1.5e9, "en", "1.5 billion"}, Said{1.5e12, "en", "1500 billion"},
                      Said{2.5e6, "en", "2.5 million"}, Said{3.5e8, "en", "350 million"},
                      Said{1234567, "en", "1,234,567"}, Said{999, "en", "999"},
                      Said{1234567.891, "en", "1,234,567.89"}, Said{3.5e8, "ko", "3억 5,000만"},
                      Said{1e8, "ko", "1억"}, Said{50000, "ko", "5만"}, Said{15500, "ko", "15,500"},
                      Said{123000, "ko", "123,000"}, Said{12000, "ko", "12,000"},
                      Said{1.2e12, "ko", "12,000억"}, Said{3e8, "ja", "3億"}, Said{3.5e8, "ja", "3億5,000万"},
                      Said{120000, "zh", "12万"}, Said{1234567.5, "de", "1.234.567,5"},
                      Said{1234567.5, "fr", "1\u202f234\u202f567,5"}),
    ::velmoran::testing::caseNamesBy(&saidLabel));

TEST(AmountsReady, RewritesScaledAmountsForTheTarget) {
    struct Case {
        const char* text;
        const char* to;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"We raised $5m last year", "ko", "We raised 500만 달러 last year"},
        {"We raised $5 million", "ko", "We raised 500만 달러"},
        {"We raised $5m", "ja", "We raised 500万ドル"},
        {"We raised $5m", "en", "We raised $5 million"},
        {"예산은 3억 5천만 원", "en", "예산은 350 million 원"},
        {"10k users joined", "en", "10,000 users joined"},
        {"We have 3 cats and 1,234 dogs", "ko", "We have 3 cats and 1,234 dogs"},
        {"only 50 thousand", "de", "only 50.000"},
        // Lowercasing "İ" adds a unit: the ranges would not fit, so nothing changes.
        {"İstanbul got 5 million", "ko", "İstanbul got 5 million"},
    };
    for (const auto& c : cases) EXPECT_EQ(Amounts::ready(c.text, c.to), c.expected) << c.text;
}

TEST(AmountsMissing, ComparesValuesOfSignificantAmounts) {
    EXPECT_EQ(Amounts::missing("예산 5,000만 원", "a budget of 50 million won"), Strings{});
    EXPECT_EQ(Amounts::missing("참석자 1,500명", "참석자가 많아요"), Strings{"1,500"});
    EXPECT_EQ(Amounts::missing("in 2024 we grew", "we grew"), Strings{});
    EXPECT_EQ(Amounts::missing("costs 1.234 now", "costs 1234 now"), Strings{});
    EXPECT_EQ(Amounts::missing("10k users and 10k users", "none"), (Strings{"10k", "10k"}));
    EXPECT_EQ(Amounts::missing("only 50 things", "none"), Strings{});
}

TEST(AmountsInvented, ReportsUnsupportedScaledAmounts) {
    EXPECT_EQ(Amounts::invented("We need 350 million", {"3억 5천만 원 필요"}), Strings{});
    EXPECT_EQ(Amounts::invented("We need 350 million", {"350억 원 필요"}), Strings{});
    // Without a currency word or particle after it, "3억 5천만" is no Korean
    // amount (and not its first part, 3억, either): the source holds no scaled amount.
    EXPECT_EQ(Amounts::invented("We need 350 million", {"3억 5천만 필요"}), Strings{"350 million"});
    EXPECT_EQ(Amounts::invented("We need 5 million", {"we need 5 and 7"}), Strings{"5 million"});
    EXPECT_EQ(Amounts::invented("We need 5 million", {"we need 5,000,000"}), Strings{});
    EXPECT_EQ(Amounts::invented("We need 5 million", {}), Strings{"5 million"});
    EXPECT_EQ(Amounts::invented("just 50 apples and 1234", {}), Strings{});
    // A digit group that only stands as a clock hour in the source supports nothing.
    EXPECT_EQ(Amounts::invented("We need 350 million", {"350시 and 2억"}), Strings{"350 million"});
}

}  // namespace

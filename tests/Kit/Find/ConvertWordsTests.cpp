// The preparations and number readers of conversion requests.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "VelmoranKit/Find/ConvertWords.hpp"

namespace {

namespace Words = velmoran::ConvertWords;

// Each table case streams its input after the assertion, so a failing case names the text it came
// from. The checks run in order: plain, numbered and fixed stages, then the single-word helpers.
TEST(ConvertWords, preparations) {
    const struct {
        const char* text;
        const char* plain;
    } plains[] = {
        {"Convert 100 TRY → USD please", "100 turkish lira to usd"},
        {"how much is 50 EUR in KRW?", "50 eur in krw"},
        {"usd2krw", "usd to krw"},
        {"USD 2 KRW", "usd to krw"},
        {"달러 몇원?", "달러 몇 원"},
        {"１００ＵＳＤ ＝> ＥＵＲ", "100usd to eur"},
        {"I’ll try it", "i'll try it"},
        {"10 usd ➡️ eur", "10 usd to eur"},
        {"환율 좀 알려줘", "환율"},
        {"5 dollars in won, please", "5 dollars in won"},
        {"  a   b  ", "a b"},
    };
    // The cases expect plain to lower-case, fold full-width digits and letters, turn a typographic
    // apostrophe into "'", and rewrite "→", "=>", "➡️" and a "2" between two codes as "to". It
    // also drops fillers such as "please", "좀" and the question mark, and squeezes runs of spaces
    // into one.
    for (const auto& c : plains) EXPECT_EQ(Words::plain(c.text), c.plain) << c.text;

    const struct {
        const char* text;
        const char* numbered;
    } numbers[] = {
        {"two hundred fifty dollars", "250 dollars"},
        {"a dozen eggs", "12 eggs"},
        {"one and a half", "1 and a half"},
        {"5 thousand won", "5 thousand won"},
        {"a hundred bucks to eur", "100 bucks to eur"},
        {"twenty-one to thirty", "21 to 30"},
        {"nothing here", "nothing here"},
    };
    // Spelled-out numbers become digits: "two hundred fifty" adds up to 250, "a dozen" to 12, "a
    // hundred" to 100, and hyphenated "twenty-one" to 21. A scale word after digits ("5 thousand")
    // and "a half" stay as words.
    for (const auto& c : numbers) EXPECT_EQ(Words::numbered(c.text), c.numbered) << c.text;

    const struct {
        const char* text;
        const char* fixed;
    } fixes[] = {
        {"100 usf to eur", "100 usd to eur"},
        {"100 usd to eur", "100 usd to eur"},
        {"usf to eur", "usf to eur"},
        {"50eurp to usd", "50 euro to usd"},
        {"10 feeet to m", "10 feet to m"},
        {"100 dolars in won", "100 dollars in won"},
        {"5 km to mlies", "5 km to miles"},
    };
    // A misspelled word is corrected only after an amount: "usf" becomes "usd" in "100 usf" but
    // stays in "usf to eur". Letters glued to digits ("50eurp") are split off before correction.
    for (const auto& c : fixes) EXPECT_EQ(Words::fixed(c.text), c.fixed) << c.text;

    EXPECT_EQ(Words::fix("uds"), "usd");
    EXPECT_EQ(Words::fix("dolar"), "dollar");
    // With no known word close enough, fix gives nullopt rather than a far match.
    EXPECT_EQ(Words::fix("zzzzzz"), std::nullopt);
    EXPECT_EQ(Words::distance("kitten", "sitting"), 3);
    // A swap of two neighbours counts as one edit here, where plain insert/delete/substitute
    // counting would give 2.
    EXPECT_EQ(Words::distance("usd", "uds"), 1);
    // The lengths differ by four, yet the expected result is 3.
    EXPECT_EQ(Words::distance("ab", "abcdef"), 3);
    EXPECT_EQ(Words::distance("", ""), 0);
    // One differing Hangul syllable counts as 1, so distance works per character, not per UTF-8
    // byte.
    EXPECT_EQ(Words::distance("달러", "딸러"), 1);
    EXPECT_EQ(Words::codes().size(), 36u);
    EXPECT_TRUE(Words::kept("won"));
    EXPECT_FALSE(Words::kept("dolar"));
}

// amount accepts comma grouping, signs, a bare leading point and myriad units: "3만5천" is 3×10000 +
// 5×1000 = 35000. It rejects "1,23" and "1.000" instead of guessing their grouping.
TEST(ConvertWords, numbersDaysAndAnswers) {
    const struct {
        std::string text;
        std::optional<double> value;
    } amounts[] = {
        {"1,234.5", 1234.5}, {"-1,234.5", -1234.5}, {"-.5", -0.5}, {"3만5천", 35000}, {"2万", 20000},
        {"1,23", std::nullopt}, {"1.000", std::nullopt}, {"3억 5천만", 350000000}, {"abc", std::nullopt},
        {std::string(70, '9'), 1e70},
    };
    for (const auto& c : amounts) {
        const auto value = Words::amount(c.text);
        if (!c.value) {
            EXPECT_EQ(value, std::nullopt) << c.text;
        } else {
            ASSERT_TRUE(value) << c.text;
            // The tolerance is relative to the expected value, so seventy nines may round to 1e70
            // and still pass.
            EXPECT_NEAR(*value, *c.value, std::fabs(*c.value) * 1e-12) << c.text;
        }
    }

    const struct {
        const char* text;
        std::optional<double> value;
    } sinos[] = {
        {"오", std::nullopt}, {"십", 10}, {"이삼", std::nullopt}, {"삼만", 30000}, {"이십만", 200000},
        {"일억이천만", 120000000}, {"百万", 1000000}, {"三千五百", 3500}, {"만", 10000}, {"", std::nullopt},
        {"오원", std::nullopt},
    };
    // The cases show that a lone digit ("오") or two digits side by side ("이삼") give nullopt, while
    // a bare unit ("만") counts as one of itself. "일억이천만" is 1×10^8 + 2000×10^4 = 120000000, and a
    // trailing "원" rejects the whole text.
    for (const auto& c : sinos) EXPECT_EQ(Words::sino(c.text), c.value) << c.text;

    // Japanese day phrases become Korean ones: まで→까지, 何日→며칠, 後→뒤, から→부터. Named days such as クリスマス
    // and 明日 become English words, and English text passes unchanged.
    EXPECT_EQ(Words::japaneseDays("12月25日まで何日"), "12월 25일까지 며칠");
    EXPECT_EQ(Words::japaneseDays("クリスマスまであと何日"), "christmas까지 며칠");
    EXPECT_EQ(Words::japaneseDays("3日後"), "3일 뒤");
    EXPECT_EQ(Words::japaneseDays("明日から2週間後"), "tomorrow부터 2주 뒤");
    EXPECT_EQ(Words::japaneseDays("days until friday"), "days until friday");

    // answer keeps only the text after "=" or "≈", and gives nullopt when neither sign is present.
    EXPECT_EQ(Words::answer("2 + 2 = 4"), "4");
    EXPECT_EQ(Words::answer("12 × 3 = 36"), "36");
    EXPECT_EQ(Words::answer("1 ÷ 3 ≈ 0.33"), "0.33");
    EXPECT_EQ(Words::answer("2 + 2"), std::nullopt);
}

}  // namespace

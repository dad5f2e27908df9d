/*
 * Table-driven GoogleTest checks of CloudGrammar::read, which turns a short English or Korean
 * question into a CloudAsk or refuses it. The CloudAsk names a tool, its inputs, whether the
 * question was Korean, and a day offset. Each Case pairs a question with the ask it must produce,
 * or with nothing when no tool should answer. League asks carry a timeZone, which the test
 * overwrites with the device's current zone before comparing, so the table can hold a placeholder.
 * Separate tests pin the 140-character limit, the amount parser's multipliers and refusals, and
 * that CloudAsk equality includes the day.
 */
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Cloud/CloudGrammar.hpp"
#include "tests/support/CaseNames.hpp"

namespace velmoran {
namespace {

using V = CloudValueInput;

// The name becomes the GoogleTest case name through CaseNames, and an empty expected means read
// must refuse the question.
struct Case {
    std::string name;
    std::string question;
    // Applies only to asks whose input holds a timeZone key; the test body below does the
    // replacing.
    std::optional<CloudAsk> expected;  // the device's time zone is added to league asks
};

// Arguments follow CloudAsk's field order. The day defaults to 0 for today, and the weather cases
// pass 1 for tomorrow and 2 for the day after.
CloudAsk ask(std::string tool, CloudInput input, bool korean, int day = 0) {
    return CloudAsk{std::move(tool), std::move(input), korean, day};
}

// Read on every call, so the expectation follows whatever zone the calendar reports while the test
// runs.
std::string zone() { return platform::Calendar::current().timeZone; }

class CloudGrammarRead : public ::testing::TestWithParam<Case> {};

TEST_P(CloudGrammarRead, readsTheToolCall) {
    const auto& c = GetParam();
    // Copied because GetParam returns a const reference and the time zone may have to be
    // overwritten.
    auto expected = c.expected;
    // Only asks that already have a timeZone key are patched, so the tz placeholder in the table
    // never reaches the comparison and asks for other tools are compared as written.
    if (expected && expected->input.contains("timeZone")) expected->input["timeZone"] = V::string(zone());
    // Streaming the question makes a failing row name its input in the output.
    EXPECT_EQ(CloudGrammar::read(c.question), expected) << c.question;
}

// Any text works here because every use is overwritten with the real zone before comparing.
const std::string tz = "zone";

// Refusals cover the same currency on both sides, a malformed number, weather with no place, a
// vague or lowercase subject, an app-specific search, an inner line break and a leading emoji.
// Worked amounts: "$5k" reads the sign as USD and k as a thousand, giving 5000, and "3만원" gives
// 30000. A Korean question that names only one currency targets the other side: dollars go to KRW
// and won go to USD.
INSTANTIATE_TEST_SUITE_P(
    Questions, CloudGrammarRead,
    ::testing::Values(
        // money
        Case{"dollarsInWon", "100 dollars in won",
             ask("exchange_rate", {{"from", V::string("USD")}, {"to", V::strings({"KRW"})}, {"amount", V::number(100)}},
                 false)},
        Case{"signAndThousands", "$5k to eur",
             ask("exchange_rate", {{"from", V::string("USD")}, {"to", V::strings({"EUR"})}, {"amount", V::number(5000)}},
                 false)},
        Case{"koreanManToDollars", "3만원 달러로",
             ask("exchange_rate",
                 {{"from", V::string("KRW")}, {"to", V::strings({"USD"})}, {"amount", V::number(30000)}}, true)},
        Case{"koreanDollarsHowMuch", "100달러 얼마",
             ask("exchange_rate", {{"from", V::string("USD")}, {"to", V::strings({"KRW"})}, {"amount", V::number(100)}},
                 true)},
        Case{"koreanWonHowMuch", "10000원 얼마",
             ask("exchange_rate",
                 {{"from", V::string("KRW")}, {"to", V::strings({"USD"})}, {"amount", V::number(10000)}}, true)},
        Case{"commasInAmount", "1,250.5 euros to yen",
             ask("exchange_rate",
                 {{"from", V::string("EUR")}, {"to", V::strings({"JPY"})}, {"amount", V::number(1250.5)}}, false)},
        Case{"sameCurrencyEnglish", "100 usd to dollars", std::nullopt},
        Case{"sameCurrencyKorean", "100달러 달러로", std::nullopt},
        Case{"twoDecimalPoints", "1.2.3 usd in eur", std::nullopt},
        // coins
        Case{"koreanCoin", "비트코인 시세 알려줘",
             ask("crypto_price", {{"q", V::string("bitcoin")}, {"currency", V::string("krw")}}, true)},
        Case{"priceOfEth", "price of eth",
             ask("crypto_price", {{"q", V::string("ethereum")}, {"currency", V::string("usd")}}, false)},
        // weather
        Case{"koreanTomorrow", "서울 내일 날씨",
             ask("weather", {{"place", V::string("서울")}, {"lang", V::string("ko")}}, true, 1)},
        Case{"koreanTodayIsNoPlace", "오늘 날씨", std::nullopt},
        Case{"englishInPlaceTomorrow", "what's the weather in Paris tomorrow",
             ask("weather", {{"place", V::string("Paris")}, {"lang", V::string("en")}}, false, 1)},
        Case{"englishPlaceBefore", "London weather?",
             ask("weather", {{"place", V::string("London")}, {"lang", V::string("en")}}, false, 0)},
        Case{"niceWeather", "nice weather", std::nullopt},
        Case{"koreanTwoDays", "모레 부산 날씨 어때",
             ask("weather", {{"place", V::string("부산")}, {"lang", V::string("ko")}}, true, 2)},
        // shares
        Case{"ticker", "AAPL stock", ask("stock_quote", {{"symbol", V::string("AAPL")}}, false)},
        Case{"companyName", "Apple stock", ask("stock_quote", {{"q", V::string("Apple")}}, false)},
        Case{"myStock", "my stock", std::nullopt},
        Case{"koreanCompany", "애플 주가", ask("stock_quote", {{"q", V::string("Apple")}}, true)},
        // flights
        Case{"koreanFlight", "KE 17 도착", ask("flight_status", {{"flight", V::string("KE17")}}, true)},
        Case{"lowerCaseFlight", "flight ke17", ask("flight_status", {{"flight", V::string("KE17")}}, false)},
        // leagues
        Case{"teamScores", "lakers nba scores",
             ask("nba", {{"timeZone", V::string(tz)}, {"team", V::string("lakers")}}, false)},
        Case{"todayIsNoTeam", "today nba scores", ask("nba", {{"timeZone", V::string(tz)}}, false)},
        Case{"koreanBaseball", "야구 결과", ask("baseball", {{"timeZone", V::string(tz)}}, true)},
        // media
        Case{"movieNight", "movie night", std::nullopt},
        Case{"koreanMovie", "영화 기생충 정보",
             ask("movies", {{"q", V::string("기생충")}, {"lang", V::string("ko")}}, true)},
        Case{"book", "book dune", ask("books", {{"q", V::string("dune")}}, false)},
        Case{"onYoutube", "lofi beats on youtube", ask("youtube_search", {{"q", V::string("lofi beats")}}, false)},
        Case{"polymarket", "odds of rain in july", ask("prediction_markets", {{"q", V::string("rain in july")}}, false)},
        // searches
        Case{"searchTheWeb", "search the web for best ramen in tokyo",
             ask("web_search", {{"q", V::string("best ramen in tokyo")}, {"count", V::integer(5)}}, false)},
        Case{"searchThisPage", "search this page", std::nullopt},
        Case{"ownAppSearch", "노션에서 회의록 검색해줘", std::nullopt},
        Case{"koreanSearch", "제주 맛집 검색해줘",
             ask("web_search", {{"q", V::string("제주 맛집")}, {"count", V::integer(5)}, {"lang", V::string("ko")}},
                 true)},
        // encyclopedia
        Case{"whoIsAda", "who is Ada Lovelace",
             ask("wikipedia", {{"q", V::string("Ada Lovelace")}, {"lang", V::string("en")}}, false)},
        Case{"whoIsIt", "who is it", std::nullopt},
        Case{"lowerCaseSubject", "who is ada", std::nullopt},
        Case{"koreanWho", "세종대왕 누구야",
             ask("wikipedia", {{"q", V::string("세종대왕")}, {"lang", V::string("ko")}}, true)},
        Case{"koreanMeeting", "내일 회의 뭐야", std::nullopt},
        // the question's shape
        Case{"oneCharacter", "?", std::nullopt},
        Case{"innerLineBreak", "AAPL\nstock", std::nullopt},
        Case{"surroundingSpace", "  \n AAPL stock \n", ask("stock_quote", {{"symbol", V::string("AAPL")}}, false)},
        Case{"emoji", "🌧️ weather", std::nullopt},
        Case{"plainSentence", "thanks for the note", std::nullopt}),
    testing::CaseNames{});

// Length counts characters as the user sees them: 140 are read, 141 are not,
// however many bytes the characters take. A run of question marks is the
// one tail a reader takes at any length.
TEST(CloudGrammarLength, countsCharactersNotBytes) {
    // The Korean start takes several UTF-8 bytes per syllable, so a byte count would hit the limit
    // far earlier than the ASCII start. Padding with question marks keeps the question readable
    // because a run of them is accepted as a tail at any length.
    for (const std::string start : {"AAPL stock", "애플 주가"}) {
        std::string at140 = start;
        while (platform::characterCount(at140) < 140) at140 += "?";
        // Exactly 140 user-visible characters must still read as a stock ask.
        const auto read = CloudGrammar::read(at140);
        ASSERT_TRUE(read) << start;
        EXPECT_EQ(read->tool, "stock_quote");
        // One more character makes 141, and read must refuse.
        EXPECT_FALSE(CloudGrammar::read(at140 + "?")) << start;
    }
}

// amount takes the number text and an optional multiplier: "2.5" with "K" gives 2500 and "3" with
// "만" gives 30000. An unknown multiplier such as "x" leaves the number as it is. A missing number,
// two decimal points or a lone comma yield nothing instead of a partial value.
TEST(CloudGrammarAmount, readsMultipliersAndRefusesMalformedNumbers) {
    EXPECT_EQ(CloudGrammar::amount("1,000", std::nullopt), 1000);
    EXPECT_EQ(CloudGrammar::amount("3", "만"), 30000);
    EXPECT_EQ(CloudGrammar::amount("2.5", "K"), 2500);
    EXPECT_EQ(CloudGrammar::amount("7", "천"), 7000);
    EXPECT_EQ(CloudGrammar::amount("7", "x"), 7);
    EXPECT_FALSE(CloudGrammar::amount(std::nullopt, "k"));
    EXPECT_FALSE(CloudGrammar::amount("1.2.3", std::nullopt));
    EXPECT_FALSE(CloudGrammar::amount(",", std::nullopt));
}

// If equality ignored the day, the table's tomorrow and day-after rows would also pass against a
// day of 0.
TEST(CloudAskEquality, comparesTheDay) {
    const CloudAsk today{"weather", {{"place", V::string("Seoul")}}, false, 0};
    CloudAsk tomorrow = today;
    tomorrow.day = 1;
    EXPECT_NE(today, tomorrow);
}

}  // namespace
}  // namespace velmoran

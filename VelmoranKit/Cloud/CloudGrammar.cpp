/*
 * Turns one short typed question into a single gateway tool call using regular expressions over
 * English and Korean. read trims and bounds the question, sets the language flag from any Hangul
 * syllable, and tries ten readers in a fixed order; the first reader that returns a call wins.
 * Each reader matches its patterns, takes capture groups, rejects words that only look like a
 * place, name or query, and maps typed words to codes through the row tables. The tables become
 * whole-word patterns once at start-up, and lookUp walks those patterns in step with the rows, so
 * a row's position sets both its priority and its code.
 */
#include "VelmoranKit/Cloud/CloudGrammar.hpp"

#include <array>
#include <charconv>
#include <deque>
#include <source_location>
#include <utility>
#include <vector>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran {

namespace {

using std::string;
using Row = std::pair<std::string_view, std::string_view>;

// First fitting row wins, so the order of each table matters.
constexpr std::array<Row, 9> currencies{{
    {"달러|불|usd|dollars?|bucks|\\$", "USD"},
    {"엔화?|jpy|yen|¥", "JPY"},
    {"유로|eur|euros?|€", "EUR"},
    {"위안화?|cny|yuan|rmb", "CNY"},
    {"파운드|gbp|pounds?|£", "GBP"},
    {"원화?|한화|krw|won|₩", "KRW"},
    {"cad|캐나다 ?달러", "CAD"},
    {"aud|호주 ?달러", "AUD"},
    {"chf|프랑", "CHF"},
}};

// The code is the coin id sent as the crypto tool's "q" input.
constexpr std::array<Row, 8> coins{{
    {"비트코인|bitcoin|btc", "bitcoin"},
    {"이더리움|이더|ethereum|eth", "ethereum"},
    {"솔라나|solana|sol", "solana"},
    {"리플|xrp|ripple", "xrp"},
    {"도지코인|도지|dogecoin|doge", "dogecoin"},
    {"에이다|cardano|ada", "cardano"},
    {"테더|tether|usdt", "tether"},
    {"bnb|바이낸스 ?코인", "bnb"},
}};

// sports() sends the code itself as the tool name, so each code here names a tool; the same eleven
// codes make up CloudLine's league list.
constexpr std::array<Row, 11> leagues{{
    {"nba|농구", "nba"},
    {"nfl|미식축구", "nfl"},
    {"f1|포뮬러 ?1|formula 1", "f1"},
    {"mma|ufc|격투기", "mma"},
    {"mlb|kbo|야구|baseball", "baseball"},
    {"nhl|하키|hockey", "hockey"},
    {"epl|premier league|프리미어 ?리그|축구|football|soccer|k ?리그", "football"},
    {"럭비|rugby", "rugby"},
    {"핸드볼|handball", "handball"},
    {"배구|volleyball|v ?리그", "volleyball"},
    {"afl", "afl"},
}};

// Optional polite request words, any run of ? . !, then the end.
constexpr std::string_view requestTail =
    "(?: ?(?:좀|좀 ?알려 ?줘|알려 ?줘|알려 ?줄래|어때|어떨까|어떻지|어떤지|보여 ?줘|얼마야|얼마|뭐야|찾아 ?줘|검색해 ?줘))?[?.!]*$";

// Joins the patterns with "|" and adds no brackets, so callers wrap the result in a group: rows
// "a|b" and "c" give "a|b|c".
template <std::size_t N>
string alternation(const std::array<Row, N>& rows) {
    string out;
    for (const auto& [pattern, code] : rows) {
        if (!out.empty()) out += '|';
        out += pattern;
    }
    return out;
}

// Each row's pattern as a whole word, in table order.
template <std::size_t N>
std::deque<Find::Pattern> wholeWords(const std::array<Row, N>& rows) {
    // Anchoring and grouping make every alternative of a row cover the whole word: "eth" fits the
    // ethereum row, but "ethan" fits no row.
    std::deque<Find::Pattern> all;
    for (const auto& [pattern, code] : rows)
        all.emplace_back("^(?:" + string(pattern) + ")$", false, std::source_location::current());
    return all;
}

// Built during static initialisation from the same tables, so entry i of each deque pairs with row
// i of its table.
const std::deque<Find::Pattern> currencyWords = wholeWords(currencies);
const std::deque<Find::Pattern> coinWords = wholeWords(coins);
const std::deque<Find::Pattern> leagueWords = wholeWords(leagues);

// Any precomposed Hangul syllable anywhere in the question marks it Korean.
const Find::Pattern hangul{"[가-힣]"};

// Groups: 1 amount, 2 만/천 multiplier, 3 source currency, 4 target currency followed by 로/으로. The
// other branch asks in won and has no target: "100달러 얼마" gives 100, no multiplier, 달러 and an empty
// group 4.
const Find::Pattern fxKorean{"^([0-9][0-9,.]{0,12})(만|천)? ?(" + alternation(currencies) +
                             ")(?:은|는|이|면|이면|짜리)? ?(?:(" + alternation(currencies) +
                             ")(?:로|으로)|얼마|몇 ?원)(?: ?(?:얼마야|얼마|이야|야|임))?[?]?$"};
// Groups: 1 currency sign, 2 amount, 3 "k", 4 source word, 5 target word. "convert $20 to eur"
// gives $, 20, no k, no source word and eur.
const Find::Pattern fxEnglish{
    "^(?:convert |how much is )?([$€¥£₩])? ?([0-9][0-9,.]{0,12})(k)? ?(usd|dollars?|bucks|eur|euros?|jpy|yen|gbp|"
    "pounds?|krw|won|cny|yuan|cad|aud|chf)? (?:in|to|into) (usd|dollars?|eur|euros?|jpy|yen|gbp|pounds?|krw|won|"
    "cny|yuan|cad|aud|chf)\\??$"};

// The coin is in group 1 when it comes before a price word, and in group 2 after "price of" or
// "how much is".
const Find::Pattern cryptoAsk{"^(?:(?:today'?s |current |the )?(?:price of )?)?(" + alternation(coins) +
                              ")(?: ?(?:price|가격|시세|얼마|now|today))+" + string(requestTail) +
                              "|^(?:price of|how much is) (" + alternation(coins) + ")(?: now| today)?\\??$"};

// A day word can come before the place (group 1) or after it (group 3). The lazy place group
// (group 2) stops before an optional 의.
const Find::Pattern weatherKorean{
    "^(?:(오늘|내일|모레) )?([가-힣A-Za-z][가-힣A-Za-z .-]{0,24}?)(?:의)? ?(?:(오늘|내일|모레) )?(?:날씨|기온)(?:는|가|은)?" +
    string(requestTail)};
const Find::Pattern weatherEnglishIn{
    "^(?:what(?:'s| is) the |how(?:'s| is) the )?weather(?: like)? (?:in|at|for) ([A-Za-z][A-Za-z .,'-]{1,40}?)"
    "(?: (today|tomorrow|tonight))?\\??$"};
const Find::Pattern weatherEnglishBefore{"^([A-Za-z][A-Za-z .'-]{1,30}?) weather(?: (today|tomorrow))?\\??$"};
// Rejects a captured "place" that opens with a filler or judging word, as in "nice weather" or
// "what weather".
const Find::Pattern weatherNotPlace{"^(?:what|how|the|nice|good|bad|great|lovely|crazy|this|that)\\b"};

// One to five capitals with an optional one-letter class suffix, as in "BRK.B", then a stock word.
const Find::Pattern stockTicker{"^\\$?([A-Z]{1,5}(?:\\.[A-Z])?) (?:stock|shares?|주가|주식)(?: price)?" +
                                string(requestTail)};
const Find::Pattern stockEnglish{
    "^(?:(?:the )?(?:stock|share) price of |how(?:'s| is) )?([A-Za-z][A-Za-z .&-]{1,30}?)(?: stock| shares?)"
    "(?: price)?(?: today| now)?\\??$"};
// Only whole filler words match, so "my stock" is refused while "Mytilineos stock" still reads as
// a name.
const Find::Pattern stockNotName{"^(?:my|the|our|your|this|that|a)$"};
const Find::Pattern stockKorean{"^(?:오늘 )?([가-힣A-Za-z][가-힣A-Za-z ]{0,15}?) ?(?:주가|주식 ?가격)" +
                                string(requestTail)};

// An airline code is two letters, or a letter and a digit in either order. Groups 1 and 2 belong
// to the worded form; groups 3 and 4 belong to the bare "flight KE123" form.
const Find::Pattern flightAsk{
    "^(?:flight (?:status )?(?:of |for )?)?([A-Z]{2}|[A-Z][0-9]|[0-9][A-Z]) ?([0-9]{1,4})(?: (?:flight|항공편|편))?"
    "(?: (?:status|상태|도착|출발|지연|몇 ?시(?:에)? ?(?:도착|출발)(?:해)?|when does it land|arrival|departure))+" +
    string(requestTail) + "|^flight ([A-Z]{2}|[A-Z][0-9]|[0-9][A-Z]) ?([0-9]{1,4})$"};

// Group 1 is an optional team before the league word. Group 2 is the league word, which the
// leagues table resolves.
const Find::Pattern sportsAsk{"^(?:today'?s |오늘 ?)?(?:([A-Za-z가-힣 .]{2,24}?) )?(" + alternation(leagues) +
                              ")(?: ?(?:scores?|games?|results?|schedule|경기|결과|점수|스코어|일정))+(?: today| tonight)?" +
                              string(requestTail)};
// Words the lazy team group picks up that name no team, such as "the" in "the nba scores".
const Find::Pattern sportsNotTeam{"^(?:today|오늘|the|이번)$"};

const Find::Pattern movieAsk{"^(?:movie|film|tv show|영화|드라마) ([^\\n?]{2,60}?)(?: 정보| 찾아 ?줘)?$"};
// Stops phrases like "movie night" or "영화 보러" from reading as a title search.
const Find::Pattern movieNotTitle{"^(?:night|time|date|tonight|marathon|보러|볼래|어때)$"};
const Find::Pattern bookAsk{"^(?:book|책) ([^\\n]{2,60}?)(?: 찾아 ?줘)?$"};
// The query is in group 1 when a YouTube prefix comes first, and in group 2 when "on youtube" or
// 유튜브 ends the question.
const Find::Pattern youtubeAsk{
    "^(?:youtube|유튜브|yt)(?: search| 검색| 에서)? ([^\\n]{2,80}?)(?: 찾아 ?줘| 검색해 ?줘)?$|^([^\\n]{2,60}?) "
    "(?:on youtube|유튜브(?:에서)?(?: 찾아 ?줘| 검색해 ?줘)?)$"};

const Find::Pattern marketsAsk{
    "^(?:polymarket|odds (?:of|on|for)|prediction market(?:s)? (?:on|for)|폴리마켓) ([^\\n]{2,80}?)(?: 확률)?$"};

const Find::Pattern searchEnglish{"^(?:search(?: the web)?(?: for)?|google|look up|web search) ([^\\n]{3,120})$"};
// The first branch refuses queries about searching itself ("search bar is broken"). The second
// refuses ones that end in a judgement such as "is so slow".
const Find::Pattern searchNotQuery{
    "^(?:me|it|this|that|engine|engines|results?|bar|history|terms?)\\b|\\b(?:is|are|was|were) (?:so |too |really "
    "|very )?\\w+$"};
// The empty alternative after 해 lets a bare trailing 검색 end the question.
const Find::Pattern searchKorean{"^([^\\n]{2,80}?) ?(?:검색(?:해 ?줘|해 ?봐|해|)|웹에서 찾아 ?줘|구글링 ?해 ?줘)$"};
// Searches of the user's own connected apps are answered elsewhere.
const Find::Pattern searchOwnApps{"(?:노션|지메일|슬랙|드라이브|메일|캘린더|연락처|notion|gmail|slack)"};

// Asks about a subject that starts with a capital, as in "who is Ada Lovelace".
const Find::Pattern wikipediaEnglish{"^(?:who|what) (?:is|was|are|were) ([A-Z][^\\n?]{1,60})\\??$"};
const Find::Pattern wikipediaNotSubject{
    "^(?:it|that|this|he|she|they|you|your|my|the time|up|going on|the plan)\\b"};
// An optional particle may follow the subject before 누구, 뭐 or 위키.
const Find::Pattern wikipediaKorean{
    "^([가-힣A-Za-z0-9 ]{2,30}?)(?:이|가|은|는|란|이란)? (?:누구(?:야|지|예요|에요)?|뭐(?:야|지|예요|에요)?|위키(?:백과)?)[?]?$"};
// The first branch refuses whole pronoun subjects. The rest refuse any subject that contains a
// time or plan word, as in "오늘 일정 뭐야".
const Find::Pattern wikipediaNotKorean{
    "^(?:이거|그거|저거|이게|그게|너|니|넌|오늘|지금|이건|그건|뭐|누구)$|오늘|내일|모레|어제|회의|미팅|일정|약속|이번|다음|저녁|점심|메뉴|계획"};

const Find::Pattern lineBreak{"\\n"};

// An index past the groups gives nothing instead of reading out of range.
std::optional<string> group(const Find::Groups& groups, std::size_t index) {
    if (index >= groups.size()) return std::nullopt;
    return groups[index];
}

// The first group of `indices` that took part.
std::optional<string> either(const Find::Groups& groups, std::size_t a, std::size_t b) {
    if (auto value = group(groups, a)) return value;
    return group(groups, b);
}

// Only ASCII spaces are trimmed; tabs and other whitespace stay.
string trimmedSpaces(std::string_view text) {
    std::size_t start = 0, end = text.size();
    while (start < end && text[start] == ' ') ++start;
    while (end > start && text[end - 1] == ' ') --end;
    return string(text.substr(start, end - start));
}

template <std::size_t N>
std::optional<string> lookUp(const std::deque<Find::Pattern>& words, const std::array<Row, N>& rows,
                             const string& word) {
    // The first row whose whole-word pattern fits wins: "dollars" gives USD. words[i] is safe only
    // because each deque is built from the same table as rows.
    for (std::size_t i = 0; i < N; ++i)
        if (Find::has(words[i], word)) return string(rows[i].second);
    return std::nullopt;
}

// day defaults to 0, today, for every tool except weather.
CloudAsk make(string tool, CloudInput input, bool korean, int day = 0) {
    return CloudAsk{std::move(tool), std::move(input), korean, day};
}

// Converting a currency into itself gives nothing: "100 usd in dollars" resolves both sides to
// USD. The target is sent as a one-element list.
std::optional<CloudAsk> conversion(const string& from, const string& to, double value, bool korean) {
    if (from == to) return std::nullopt;
    return make("exchange_rate",
                {{"from", CloudValueInput::string(from)},
                 {"to", CloudValueInput::strings({to})},
                 {"amount", CloudValueInput::number(value)}},
                korean);
}

// The source currency comes from the word in group 4 if present, else from the sign in group 1.
// Group 5 is required by the pattern, so it is dereferenced directly. "20 to eur" has neither
// source, so it gives nothing.
std::optional<CloudAsk> fxEnglishForm(const string& text, bool korean) {
    const auto m = Find::first(fxEnglish, text);
    if (!m) return std::nullopt;
    const auto value = CloudGrammar::amount(group(*m, 2), group(*m, 3));
    if (!value) return std::nullopt;
    std::optional<string> from;
    if (auto word = group(*m, 4)) from = lookUp(currencyWords, currencies, platform::lowercased(trimmedSpaces(*word)));
    else if (auto sign = group(*m, 1)) from = lookUp(currencyWords, currencies, platform::lowercased(*sign));
    if (!from) return std::nullopt;
    const auto to = lookUp(currencyWords, currencies, platform::lowercased(trimmedSpaces(*group(*m, 5))));
    if (!to) return std::nullopt;
    return conversion(*from, *to, *value, korean);
}

// Only 내일/tomorrow (1) and 모레 (2) shift the day. An absent word, "today", 오늘 and "tonight" all
// give 0.
int dayOf(const std::optional<string>& word) {
    if (!word) return 0;
    const string lower = platform::lowercased(*word);
    if (lower == "내일" || lower == "tomorrow") return 1;
    if (lower == "모레") return 2;
    return 0;
}

}  // namespace

namespace StockNames {
// Keys must match the captured Korean name byte for byte. "AMD" maps to itself, so a Latin name
// typed in a Korean question still resolves.
const std::map<std::string, std::string>& english() {
    static const std::map<std::string, std::string> names{
        {"애플", "Apple"},       {"테슬라", "Tesla"},         {"엔비디아", "NVIDIA"},   {"마이크로소프트", "Microsoft"},
        {"구글", "Alphabet"},    {"알파벳", "Alphabet"},      {"아마존", "Amazon"},     {"메타", "Meta"},
        {"넷플릭스", "Netflix"}, {"팔란티어", "Palantir"},    {"코카콜라", "Coca-Cola"}, {"인텔", "Intel"},
        {"AMD", "AMD"},
    };
    return names;
}
}  // namespace StockNames

namespace CloudGrammar {

// A function-local static, built on first use and shared by the weather and stock readers.
const std::set<std::string, std::less<>>& notPlaces() {
    static const std::set<std::string, std::less<>> words{
        "오늘", "내일", "모레", "여기", "지금", "이번 주", "이번주", "주말", "이번 주말",
        "today", "tomorrow", "here", "now", "the", "this weekend", "tonight", "local",
    };
    return words;
}

// Commas are dropped first: "1,200" gives 1200, "3" with 만 gives 30000, and "1.5" with k gives
// 1500. Any other unit word leaves the value as it is.
std::optional<double> amount(const std::optional<std::string>& number, const std::optional<std::string>& unit) {
    if (!number) return std::nullopt;
    string digits;
    for (char c : *number)
        if (c != ',') digits += c;
    double value = 0;
    // The whole text must be the number: "1.2.3" is none.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value,
                                              std::chars_format::fixed);
    // An empty digit string, such as from "," alone, or any unparsed tail counts as no amount.
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) return std::nullopt;
    if (!unit) return value;
    // Lowercased so that "K" counts like "k".
    const string lower = platform::lowercased(*unit);
    if (lower == "만") return value * 10000;
    if (lower == "천" || lower == "k") return value * 1000;
    return value;
}

// The Korean form is tried first, and its call is always marked Korean whatever the flag says.
std::optional<CloudAsk> fx(const std::string& text, bool korean) {
    if (const auto m = Find::first(fxKorean, text)) {
        const auto value = amount(group(*m, 1), group(*m, 2));
        const auto from = lookUp(currencyWords, currencies, platform::lowercased(trimmedSpaces(*group(*m, 3))));
        // If the Korean form matched but its amount or source did not read, the English form still
        // gets its try below.
        if (value && from) {
            string to;
            if (auto target = group(*m, 4)) {
                const auto code = lookUp(currencyWords, currencies, platform::lowercased(trimmedSpaces(*target)));
                // An unknown target ends the reading here without trying the English form.
                if (!code) return std::nullopt;
                to = *code;
            } else {
                // With no target, won is priced in dollars and any other currency in won. "5만원 얼마"
                // reads 50000 KRW to USD, and "100달러 얼마" reads 100 USD to KRW.
                to = *from == "KRW" ? "USD" : "KRW";
            }
            return conversion(*from, to, *value, true);
        }
    }
    return fxEnglishForm(text, korean);
}

// The quote currency follows the question's language: krw for Korean, usd otherwise.
std::optional<CloudAsk> crypto(const std::string& text, bool korean) {
    const auto m = Find::first(cryptoAsk, text);
    if (!m) return std::nullopt;
    const auto word = either(*m, 1, 2);
    if (!word) return std::nullopt;
    const auto coin = lookUp(coinWords, coins, platform::lowercased(*word));
    if (!coin) return std::nullopt;
    return make("crypto_price",
                {{"q", CloudValueInput::string(*coin)}, {"currency", CloudValueInput::string(korean ? "krw" : "usd")}},
                korean);
}

// The language flag is ignored here; which pattern matched decides Korean or English output.
std::optional<CloudAsk> weather(const std::string& text, bool) {
    if (const auto m = Find::first(weatherKorean, text)) {
        const string place = trimmedSpaces(group(*m, 2).value_or(""));
        // Characters are counted, not bytes, so a one-syllable capture fails while "서울" passes.
        // Korean words are compared unlowercased against notPlaces.
        if (!notPlaces().contains(place) && platform::characterCount(place) >= 2)
            return make("weather", {{"place", CloudValueInput::string(place)}, {"lang", CloudValueInput::string("ko")}},
                        true, dayOf(either(*m, 1, 3)));
    }
    const auto english = [](const string& place, const std::optional<string>& day) {
        return make("weather", {{"place", CloudValueInput::string(place)}, {"lang", CloudValueInput::string("en")}},
                    false, dayOf(day));
    };
    if (const auto m = Find::first(weatherEnglishIn, text)) {
        const string place = group(*m, 1).value_or("");
        // Lowercased first, so "Today" is refused like "today".
        if (!notPlaces().contains(platform::lowercased(place))) return english(place, group(*m, 2));
    }
    if (const auto m = Find::first(weatherEnglishBefore, text)) {
        const string place = group(*m, 1).value_or("");
        // A refusal here returns nothing at once, since this is the last weather form.
        if (notPlaces().contains(platform::lowercased(place)) || Find::has(weatherNotPlace, place))
            return std::nullopt;
        return english(place, group(*m, 2));
    }
    return std::nullopt;
}

std::optional<CloudAsk> stock(const std::string& text, bool korean) {
    if (const auto m = Find::first(stockTicker, text)) {
        const string ticker = group(*m, 1).value_or("");
        // Only all-capital tickers count. "AAPL stock" quotes by symbol; any other case falls
        // through to the name forms.
        if (platform::uppercased(ticker) == ticker)
            return make("stock_quote", {{"symbol", CloudValueInput::string(ticker)}}, korean);
    }
    if (const auto m = Find::first(stockEnglish, text)) {
        const string name = group(*m, 1).value_or("");
        // The English name form is always marked non-Korean and sends the name as typed in "q".
        if (!Find::has(stockNotName, name)) return make("stock_quote", {{"q", CloudValueInput::string(name)}}, false);
    }
    if (const auto m = Find::first(stockKorean, text)) {
        string name = group(*m, 1).value_or("");
        // Catches words like 지금 that the lazy name group takes, as in "지금 주가".
        if (notPlaces().contains(name)) return std::nullopt;
        // A known Korean name becomes the name the gateway knows ("애플 주가" sends "Apple"); any
        // other name passes through as typed.
        if (const auto it = StockNames::english().find(name); it != StockNames::english().end()) name = it->second;
        return make("stock_quote", {{"q", CloudValueInput::string(name)}}, true);
    }
    return std::nullopt;
}

std::optional<CloudAsk> flight(const std::string& text, bool korean) {
    const auto m = Find::first(flightAsk, text);
    if (!m) return std::nullopt;
    // Airline and number come from the worded form's groups or the bare form's groups, whichever
    // took part.
    const auto airline = either(*m, 1, 3);
    const auto number = either(*m, 2, 4);
    if (!airline || !number) return std::nullopt;
    // The parts are joined with no space and uppercased, so "KE" and "123" give "KE123".
    return make("flight_status", {{"flight", CloudValueInput::string(platform::uppercased(*airline + *number))}},
                korean);
}

std::optional<CloudAsk> sports(const std::string& text, bool korean) {
    const auto m = Find::first(sportsAsk, text);
    if (!m) return std::nullopt;
    const auto league = group(*m, 2);
    if (!league) return std::nullopt;
    const auto tool = lookUp(leagueWords, leagues, platform::lowercased(*league));
    if (!tool) return std::nullopt;
    // Every league call carries the current calendar's time zone, with or without a team.
    CloudInput input{{"timeZone", CloudValueInput::string(platform::Calendar::current().timeZone)}};
    const string team = trimmedSpaces(group(*m, 1).value_or(""));
    // A team is sent only when something non-empty was captured and it is not one of the filler
    // words.
    if (!team.empty() && !Find::has(sportsNotTeam, team)) input["team"] = CloudValueInput::string(team);
    return make(*tool, std::move(input), korean);
}

std::optional<CloudAsk> media(const std::string& text, bool korean) {
    // A movie title that is only a filler word falls through to the book and YouTube forms.
    if (const auto m = Find::first(movieAsk, text)) {
        const string title = group(*m, 1).value_or("");
        if (!Find::has(movieNotTitle, title))
            return make("movies",
                        {{"q", CloudValueInput::string(title)}, {"lang", CloudValueInput::string(korean ? "ko" : "en")}},
                        korean);
    }
    if (const auto m = Find::first(bookAsk, text))
        return make("books", {{"q", CloudValueInput::string(group(*m, 1).value_or(""))}}, korean);
    if (const auto m = Find::first(youtubeAsk, text))
        return make("youtube_search", {{"q", CloudValueInput::string(either(*m, 1, 2).value_or(""))}}, korean);
    return std::nullopt;
}

std::optional<CloudAsk> markets(const std::string& text, bool korean) {
    const auto m = Find::first(marketsAsk, text);
    if (!m) return std::nullopt;
    return make("prediction_markets", {{"q", CloudValueInput::string(group(*m, 1).value_or(""))}}, korean);
}

std::optional<CloudAsk> search(const std::string& text, bool korean) {
    // Every web search asks for five results; only the Korean form adds a language.
    if (const auto m = Find::first(searchEnglish, text)) {
        const string query = group(*m, 1).value_or("");
        if (!Find::has(searchNotQuery, query))
            return make("web_search", {{"q", CloudValueInput::string(query)}, {"count", CloudValueInput::integer(5)}},
                        korean);
    }
    if (const auto m = Find::first(searchKorean, text)) {
        const string query = group(*m, 1).value_or("");
        // A search of the user's connected apps gives nothing here, and read then still tries the
        // encyclopedia reader.
        if (Find::has(searchOwnApps, query)) return std::nullopt;
        return make("web_search",
                    {{"q", CloudValueInput::string(query)},
                     {"count", CloudValueInput::integer(5)},
                     {"lang", CloudValueInput::string("ko")}},
                    true);
    }
    return std::nullopt;
}

std::optional<CloudAsk> wikipedia(const std::string& text, bool) {
    if (const auto m = Find::first(wikipediaEnglish, text)) {
        const string subject = group(*m, 1).value_or("");
        // The pattern ignores case, so the capital is checked here.
        if (!subject.empty() && subject[0] >= 'A' && subject[0] <= 'Z' && !Find::has(wikipediaNotSubject, subject))
            return make("wikipedia", {{"q", CloudValueInput::string(subject)}, {"lang", CloudValueInput::string("en")}},
                        false);
    }
    // The Korean form runs only when the English form did not match or its subject was refused.
    if (const auto m = Find::first(wikipediaKorean, text)) {
        const string subject = group(*m, 1).value_or("");
        if (Find::has(wikipediaNotKorean, subject)) return std::nullopt;
        return make("wikipedia", {{"q", CloudValueInput::string(subject)}, {"lang", CloudValueInput::string("ko")}},
                    true);
    }
    return std::nullopt;
}

std::optional<CloudAsk> read(std::string_view text) {
    // Trimming happens before the length check, so surrounding whitespace never counts toward the
    // 2–140 characters.
    const string question(platform::trimWhitespaceAndNewlines(text));
    const std::size_t length = platform::characterCount(question);
    // After trimming, only a line break inside the question can still match, so multi-line text is
    // never read.
    if (length < 2 || length > 140 || Find::has(lineBreak, question)) return std::nullopt;
    const bool korean = Find::has(hangul, question);
    using Reader = std::optional<CloudAsk> (*)(const std::string&, bool);
    // Earlier readers take precedence over later ones, and the broad search and encyclopedia forms
    // come last.
    static constexpr std::array<Reader, 10> readers{fx,     crypto, weather, stock,  flight,
                                                    sports, media,  markets, search, wikipedia};
    for (const Reader reader : readers)
        if (auto ask = reader(question, korean)) return ask;
    return std::nullopt;
}

}  // namespace CloudGrammar

}  // namespace velmoran

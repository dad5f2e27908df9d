/*
 * Rewrites spoken and shorthand times and dates into a plain form. Japanese and Chinese dates,
 * weekdays and hours become Korean phrasing; Korean weekday letters, hour words and dotted dates
 * become "금요일", "3시" and "12/25"; English forms such as "3p", "half past two" or "fri 1930" become
 * "3pm", "at 2:30" and "fri at 19:30". `plain` wraps the input in a `Work`, narrows full-width
 * digits, then runs the Japanese, Chinese, Korean and English passes in that order, each behind a
 * script cue. Every rule goes through `Work::apply`, which skips the search when the text lacks
 * the rule's literal words and refreshes the cues only after a real change.
 */
#include "VelmoranKit/Text/SpokenTime.hpp"

#include <array>
#include <deque>
#include <optional>
#include <utility>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Text/DateScan.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran::SpokenTime {

namespace {

// A search and its template, run case-insensitively over the whole text,
// and what every match holds: one of the '|'-separated literal words of
// `need` ("#" for a digit, "####" for four digits in a row, empty for no
// gate), and as well one of those of `also`. A rule whose words the text
// lacks is skipped without a search.
struct Rule {
    Rule(std::string p, std::string t, std::string n = {}, std::string a = {})
        : pattern(std::move(p)), templ(std::move(t)), need(std::move(n)), also(std::move(a)) {}
    Find::Pattern pattern;
    std::string templ;
    std::string need;
    // Only englishLastRules fills `also`, so a day word and the digits must both appear.
    std::string also;
};
using Rules = std::deque<Rule>;

// The text being rewritten, converted once and again only after a rule
// changed it.
class Work {
public:
    // cues_ is declared after text_, so it is built from the finished text_; swapping the two
    // declarations would read text_ before it exists.
    explicit Work(std::string text) : text_(std::move(text)), cues_(text_.utf8()) {}
    const std::string& text() const { return text_.utf8(); }
    const DateScan::Text& scan() const { return text_; }
    bool may(std::string_view need) const {
        if (need.empty()) return true;
        if (need == "#") return cues_.digit();
        // The run resets at any non-digit byte, so "2024" passes and "20:24" does not.
        if (need == "####") {
            // Four ASCII digits in a row.
            int run = 0;
            for (const char c : text()) {
                run = c >= '0' && c <= '9' ? run + 1 : 0;
                if (run == 4) return true;
            }
            return false;
        }
        return cues_.may(need);
    }
    void apply(const Rule& rule) {
        if (!may(rule.need) || !may(rule.also)) return;
        set(DateScan::replace(rule.pattern, text_, rule.templ));
    }
    void set(std::string text) {
        // An unchanged result keeps text and cues as they are, so a rule that matched nothing
        // costs no rebuild.
        if (text == text_.utf8()) return;
        text_ = DateScan::Text(text);
        cues_.reset(text_.utf8());
    }
    bool has(const Find::Pattern& pattern) const { return DateScan::has(pattern, text_); }
    const DateScan::Cues& cues() const { return cues_; }

private:
    DateScan::Text text_;
    DateScan::Cues cues_;
};

void run(Work& work, const Rules& rules) {
    for (const Rule& rule : rules) work.apply(rule);
}

// Collapses runs of spaces and trims white space but not line breaks.
void tidy(Work& work) {
    std::string out;
    out.reserve(work.text().size());
    // Templates pad with spaces (" 내일 "), leaving doubled and edge spaces; only the space byte is
    // collapsed.
    for (const char c : work.text()) {
        if (c == ' ' && !out.empty() && out.back() == ' ') continue;
        out += c;
    }
    work.set(std::string(platform::trimWhitespace(out)));
}

// Full-width digits and colon, each three bytes in UTF-8, to ASCII.
std::string narrowed(std::string_view text) {
    static constexpr std::array<std::string_view, 11> wide = {"０", "１", "２", "３", "４", "５",
                                                               "６", "７", "８", "９", "："};
    static constexpr std::string_view narrow = "0123456789:";
    std::string out;
    out.reserve(text.size());
    // Tries each wide form at every byte; any other byte is copied as is: "１０：３０" -> "10:30".
    for (std::size_t i = 0; i < text.size();) {
        bool swapped = false;
        for (std::size_t k = 0; k < wide.size(); ++k) {
            if (text.substr(i, wide[k].size()) == wide[k]) {
                out += narrow[k];
                i += wide[k].size();
                swapped = true;
                break;
            }
        }
        if (!swapped) out += text[i++];
    }
    return out;
}

const Rules japaneseRules = [] {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> days = {{
        {"月", "월"}, {"火", "화"}, {"水", "수"}, {"木", "목"}, {"金", "금"}, {"土", "토"}, {"日", "일"}}};
    Rules r;
    // A year before a month and day stays with them.
    r.emplace_back("((?:19|20)[0-9]{2}) ?年 ?([0-9]{1,2}) ?月 ?([0-9]{1,2}) ?日の?", " $1년 $2월 $3일 ", "年");
    for (const auto& [j, k] : days) {
        const std::string J(j);
        const std::string K(k);
        // 再来週 comes before 来週 because "再来週" contains "来週"; the other order would leave "再 다음 주".
        r.emplace_back("再来週の? ?" + J + "曜日?の?", " 다다음 주 " + K + "요일 ", "曜");
        r.emplace_back("来週の? ?" + J + "曜日?の?", " 다음 주 " + K + "요일 ", "曜");
        r.emplace_back("今週の? ?" + J + "曜日?の?", " 이번 주 " + K + "요일 ", "曜");
        r.emplace_back(J + "曜日?の?", " " + K + "요일 ", "曜");
        // Gated on the day character itself: "12月5日(金)" -> " 12월 5일 금요일 ", before the plain date
        // rule in `rest` could take the date and leave "(金)".
        r.emplace_back("([0-9]{1,2}) ?月 ?([0-9]{1,2}) ?日 ?[(（]" + J + "[)）]の?", " $1월 $2일 " + K + "요일 ", J);
    }
    // "時間" precedes the bare "時", so "2時間" becomes "2시간", not "2시 間"; the から and まで rows come last
    // because they match the Korean emitted before them: "3時から" -> " 3시 から" -> " 3시부터 ". In the 明日
    // row the lookahead binds to "あすの?" alone, so only "あす" needs a digit, space, 午, 朝, 夜 or 晩
    // after it.
    const std::array<std::array<std::string_view, 3>, 26> rest = {{
        {"再来週の?", " 다다음 주 ", "再来週"},
        {"来週の?", " 다음 주 ", "来週"},
        {"今週の?", " 이번 주 ", "今週"},
        {"明後日の?|あさっての?", " 모레 ", "明後日|あさって"},
        {"明日の?|あしたの?|あすの?(?=[0-9 午朝夜晩])", " 내일 ", "明日|あした|あす"},
        {"今日の?|本日の?|きょうの?", " 오늘 ", "今日|本日|きょう"},
        {"今晩の?|今夜の?", " 오늘 저녁 ", "今晩|今夜"},
        {"来月の? ?([0-9]{1,2}) ?日の?", " 다음 달 $1일 ", "来月"},
        {"今月の? ?([0-9]{1,2}) ?日の?", " 이번 달 $1일 ", "今月"},
        {"([0-9]{1,2}) ?月 ?([0-9]{1,2}) ?日の?", " $1월 $2일 ", "月"},
        {"(?<![0-9月])([0-9]{1,2})日(?=の?(?:[0-9]{1,2} ?時|午[前後]|朝|夜|昼)|に)の?", " $1일 ", "日"},
        {"午前の?", " 오전 ", "午前"},
        {"午後の?", " 오후 ", "午後"},
        {"(?:お)?昼の?(?=[0-9])", " 낮 ", "昼"},
        {"お?昼(?:の|に)(?![飯食])|お?昼(?=$| )", " 점심 ", "昼"},
        {"朝の?(?=[0-9 ]|$|に|から)", " 아침 ", "朝"},
        {"夕方の?", " 오후 ", "夕方"},
        {"(?:夜|晩)の?(?=[0-9 ]|$|に|は)", " 저녁 ", "夜|晩"},
        {"([0-9]{1,2}) ?時間", " $1시간 ", "時間"},
        {"([0-9]{1,2}) ?時 ?半", " $1시 반 ", "時"},
        {"([0-9]{1,2}) ?時 ?([0-9]{1,2}) ?分", " $1시 $2분 ", "時"},
        {"([0-9]{1,2}) ?時", " $1시 ", "時"},
        {"(시|반|분) (?:から|〜|~)", "$1부터 ", "から|〜|~"},
        {"(시|반|분) まで", "$1까지 ", "まで"},
        // From one weekday to another.
        {"(요일) ?(?:から|〜|~)", "$1부터 ", "から|〜|~"},
        {"(요일) ?まで", "$1까지 ", "まで"},
    }};
    for (const auto& [pattern, templ, need] : rest) r.emplace_back(std::string(pattern), std::string(templ), std::string(need));
    return r;
}();

const Rules chineseRules = [] {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 13> numerals = {{
        {"十二", "12"}, {"十一", "11"}, {"十", "10"}, {"九", "9"}, {"八", "8"}, {"七", "7"}, {"六", "6"},
        {"五", "5"}, {"四", "4"}, {"三", "3"}, {"两", "2"}, {"二", "2"}, {"一", "1"}}};
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> days = {{
        {"一", "월"}, {"二", "화"}, {"三", "수"}, {"四", "목"}, {"五", "금"}, {"六", "토"}, {"日", "일"}, {"天", "일"}}};
    Rules r;
    for (const auto& [n, value] : numerals) {
        // Numerals run first so the 点 rules below see digits: "十二点半" -> "12点半" -> " 12시 반 ".
        // Longer numerals precede shorter ones, the lookbehind leaves "二十点" unconverted, and 点
        // before 儿, 心, 头, 评 or 赞 is not touched.
        r.emplace_back("(?<![一二三四五六七八九十])" + std::string(n) +
                           R"( ?点(?=半|钟|[ ,，。!?]|$|[\p{Han}])(?!儿|心|头|评|赞))",
                       std::string(value) + "点", "点");
    }
    for (const auto& [c, k] : days) {
        const std::string C(c);
        const std::string K(k);
        // Per weekday, the 下 and 这/本 forms precede the bare 周 form, which would otherwise leave
        // "下" behind: "下周五" -> " 다음 주 금요일 ".
        r.emplace_back("下(?:周|星期|礼拜)" + C, " 다음 주 " + K + "요일 ", "周|星期|礼拜");
        r.emplace_back("(?:这|本)(?:周|星期|礼拜)" + C, " 이번 주 " + K + "요일 ", "周|星期|礼拜");
        r.emplace_back("(?:周|星期|礼拜)" + C, " " + K + "요일 ", "周|星期|礼拜");
    }
    // "3点30" -> " 3시 30분 "; the bare 下周 and 这周 rows only see weeks the weekday loop left.
    const std::array<std::array<std::string_view, 3>, 15> rest = {{
        {"明晚", " 내일 저녁 ", "明晚"},
        {"今晚", " 오늘 저녁 ", "今晚"},
        {"明天", " 내일 ", "明天"},
        {"后天", " 모레 ", "后天"},
        {"今天", " 오늘 ", "今天"},
        {"下周", " 다음 주 ", "下周"},
        {"(?:这|本)周", " 이번 주 ", "周"},
        {"([0-9]{1,2}) ?月 ?([0-9]{1,2}) ?[日号]", " $1월 $2일 ", "月"},
        {"上午|早上", " 오전 ", "上午|早上"},
        {"下午", " 오후 ", "下午"},
        {"晚上", " 저녁 ", "晚上"},
        {"中午", " 점심 ", "中午"},
        {"([0-9]{1,2}) ?点 ?半", " $1시 반 ", "点"},
        {"([0-9]{1,2}) ?点 ?([0-9]{1,2}) ?分?(?![0-9])", " $1시 $2분 ", "点"},
        {"([0-9]{1,2}) ?点钟?", " $1시 ", "点"},
    }};
    for (const auto& [pattern, templ, need] : rest) r.emplace_back(std::string(pattern), std::string(templ), std::string(need));
    return r;
}();

constexpr std::string_view dayPart = "(?:오전|오후|저녁|밤|아침|새벽|낮|점심)";

const Rules koreanWeekdayRules = [] {
    const std::string dp(dayPart);
    Rules r;
    // "다음주 금7시" -> "다음 주 금요일 7시"; skipped when a particle (이, 가, 은, 는, 을, 를) and a space follow
    // the letter.
    r.emplace_back("(다다음|다음 ?다음|담담|다음|담|이번|요번|지지난|지난|저번) ?주(?:의|에)? ?([월화수목금토일])(?=[ ,]|$|" + dp +
                       "|[0-9])(?! ?(?:이|가|은|는|을|를) )",
                   "$1 주 $2요일 ", "주");
    // A bare letter other than 일 becomes a weekday only before an hour or hh:mm: "월 3시" -> "월요일
    // 3시", while "월 3시간" is left.
    r.emplace_back("(?:^|(?<=[ ,(]))([월화수목금토]) ?(?=" + dp + " ?[0-9]{1,2} ?시(?!간)|[0-9]{1,2} ?시(?!간)|[0-9]{1,2}:[0-9]{2})",
                   "$1요일 ", "#");
    return r;
}();

const Rules koreanHourRules = [] {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> words = {{
        {"열한", "11"}, {"열두", "12"}, {"열", "10"}, {"한", "1"}, {"두", "2"}, {"세", "3"}, {"네", "4"},
        {"다섯", "5"}, {"여섯", "6"}, {"일곱", "7"}, {"여덟", "8"}, {"아홉", "9"}}};
    const std::string dp(dayPart);
    Rules r;
    for (const auto& [w, value] : words) {
        // "오후 세 시쯤" -> "오후 3시쯤" and "오후세시" -> "오후3시", while "세 시간" is left because 간 fails the
        // lookahead.
        r.emplace_back("(?:^|(?<=[ ,~]|" + dp + "))" + std::string(w) +
                           " ?시(?= ?(?:반(?![가-힣])|반에|[0-9]{1,2} ?분|에|까지|쯤|경|정각|부터|이후|이전)|$|[ ,.!?~])",
                       std::string(value) + "시", std::string(w));
    }
    return r;
}();
// Lists each hour word's last syllable before 시, so 다섯 appears as 섯; it gates the rules above.
const Find::Pattern koreanHourWord{"(?:한|두|세|네|섯|곱|덟|홉|열) ?시"};

// "12.25(수)" -> "12/25(수)" and "3.5 오후" -> "3/5 오후"; with no weekday, day part or hour after it,
// "3.14" stays, and the lookbehind keeps "1.2.3" whole.
const Rule koreanDottedDate{
    R"((?<![0-9.])(1[0-2]|0?[1-9])\.(3[01]|[12][0-9]|0?[1-9])\.?(?= ?(?:\([월화수목금토일]\)|)" + std::string(dayPart) +
        R"(|[월화수목금토일]요일|[0-9]{1,2} ?시(?!간))))",
    "$1/$2", "."};

constexpr std::array<std::string_view, 12> hourWords = {"one", "two",   "three", "four",   "five",  "six",
                                                        "seven", "eight", "nine", "ten", "eleven", "twelve"};
const std::string hourWordNeed = [] {
    std::string out;
    for (const std::string_view w : hourWords) out += (out.empty() ? "" : "|") + std::string(w);
    return out;
}();

constexpr std::string_view dayWords =
    "(?:today|tonight|tomorrow|tmrw|tmr|tmw|(?:mon|tues?|wed(?:nes)?|thu(?:rs?)?|fri|sat(?:ur)?|sun)(?:day)?)";
// What every match of `dayWords` begins with.
constexpr std::string_view dayWordNeed = "today|tonight|tomorrow|tmrw|tmr|tmw|mon|tue|wed|thu|fri|sat|sun";

// A need of a digit right before `after` ("0p|1p|...|9p").
std::string digitThen(std::string_view after) {
    std::string out;
    for (char d = '0'; d <= '9'; ++d) {
        if (!out.empty()) out += '|';
        out += d;
        out.append(after);
    }
    return out;
}

// The clock words that make a lone "a" after a number a time ("at 7 a").
constexpr std::string_view clockWords = "at|around|by|after|before|from|till|until|til";

const Rules englishFirstRules = [] {
    Rules r;
    // "tonight" -> "today night"; the rule after it turns "3p", "3 p" and "3:30p" into "3pm",
    // "3pm" and "3:30pm".
    r.emplace_back(R"(\btonight\b)", "today night", "tonight");
    // "3p", "3 p" and "3:30p" are afternoon times ("3 p.m." is already
    // written out and stays as it is). A lone "a" after a number
    // is the article ("june 12 a holiday", "2 a day") unless it is written
    // onto the number ("7a"), a clock word or minutes come before it ("at 7
    // a", "7:30 a"), or nothing but punctuation follows it ("see you at 7 a.").
    r.emplace_back(R"(\b([0-9]{1,2}(?::[0-9]{2})?) ?(p)(?=[ ,.!?]|$)(?!\.m))", "$1$2m",
                   digitThen("p") + "|" + digitThen(" p"));
    r.emplace_back(R"(\b([0-9]{1,2}(?::[0-9]{2})?)(a)(?=[ ,.!?]|$)(?!\.m))", "$1$2m", digitThen("a"));
    // "at 7 a" -> "at 7am", "7:30 a" -> "7:30am".
    r.emplace_back(R"(\b((?:)" + std::string(clockWords) + R"() [0-9]{1,2}(?::[0-9]{2})?|[0-9]{1,2}:[0-9]{2}) (a)(?=[ ,.!?]|$)(?!\.m))",
                   "$1$2m", digitThen(" a"));
    // "7 a." -> "7am.", while "2 a day" stays.
    r.emplace_back(R"(\b([0-9]{1,2}) (a)(?=[,.!?]|$)(?!\.m))", "$1$2m", digitThen(" a"));
    // "7pm-ish" -> "7pm"; the next row turns "around 7ish" into "at 7".
    r.emplace_back(R"(\b([0-9]{1,2}(?::[0-9]{2})?) ?(am|pm)[- ]?ish\b)", "$1$2", "ish");
    r.emplace_back(R"(\b(?:at |around )?([0-9]{1,2}(?::[0-9]{2})?)[- ]?ish\b)", "at $1", "ish");
    // "~7" and "@ 7pm" become "at 7" and "at 7pm"; the time itself is only looked ahead at.
    r.emplace_back(R"((?:^|(?<=[ ,]))[~@] ?(?=[0-9]{1,2}(?::[0-9]{2})?(?: ?[ap]m)?(?=[ ,.!?]|$)))", "at ", "~|@");
    return r;
}();

const Rules englishHalfRules = [] {
    Rules r;
    for (std::size_t i = 0; i < hourWords.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        const std::string p = std::to_string(i == 0 ? 12 : i);
        const std::string w(hourWords[i]);
        // "half past two" -> "at 2:30"; a leading "at" is absorbed so it is not doubled.
        r.emplace_back(R"(\b(?:at )?half past (?:)" + n + "|" + w + R"()\b)", "at " + n + ":30", "half");
        r.emplace_back(R"(\b(?:at )?(?:a )?quarter (?:past|after) (?:)" + n + "|" + w + R"()\b)", "at " + n + ":15",
                       "quarter");
        // A quarter to names the hour before, with one wrapping to twelve: "quarter to one" -> "at
        // 12:45".
        r.emplace_back(R"(\b(?:at )?(?:a )?quarter (?:to|till) (?:)" + n + "|" + w + R"()\b)", "at " + p + ":45",
                       "quarter");
    }
    return r;
}();
const Find::Pattern englishHalfWords{R"(\b(?:half|quarter) (?:past|to|after|till)\b)"};

const Rules englishWordHourRules = [] {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> suffixes = {{
        {" thirty", ":30"}, {" fifteen", ":15"}, {" forty[- ]five", ":45"}, {" o'clock", ""}, {"", ""}}};
    Rules r;
    for (std::size_t i = 0; i < hourWords.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        const std::string w(hourWords[i]);
        for (const auto& [s, m] : suffixes) {
            const std::string S(s);
            const std::string M(m);
            // "seven thirty pm" -> "7:30pm", "six o'clock am" -> "6am".
            r.emplace_back(R"(\b)" + w + S + R"( ?([ap]m)\b)", n + M + "$1", w);
            // "around seven tomorrow" -> "around 7 tomorrow"; "at seven of them" stays since "of"
            // is not listed.
            r.emplace_back(R"(\b(at|around|by|after|before) )" + w + S +
                               R"((?=$|[,.!?]| (?:on|with|in|for|tomorrow|today|and|at|please|sharp)\b))",
                           "$1 " + n + M, w);
        }
    }
    return r;
}();
const Find::Pattern englishHourWords{
    R"(\b(?:at|around|by|after|before) (?:one|two|three|four|five|six|seven|eight|nine|ten|eleven|twelve)\b|\b(?:one|two|three|four|five|six|seven|eight|nine|ten|eleven|twelve)(?: thirty| fifteen| forty[- ]five)? ?(?:[ap]m|o'clock)\b)"};

const Rules englishLastRules = [] {
    const std::string day(dayWords);
    Rules r;
    // "fri 1930" -> "fri at 19:30".
    r.emplace_back(R"(\b()" + day + R"(),? (?:at )?([01][0-9]|2[0-3])([0-5][0-9])(?=$|[ ,.!?]))", "$1 at $2:$3", "####",
                   std::string(dayWordNeed));
    // "19h30" becomes "19:030" and "19h" becomes "19:0"; the next two rows turn those into "19:30"
    // and "19:00", so the three must stay in this order. A typed "19:05" has one digit after ":0"
    // and is untouched.
    r.emplace_back(R"(\b(1[0-9]|2[0-3])h([0-5][0-9])?(?=$|[ ,.!?]))", "$1:0$2", digitThen("h"));
    r.emplace_back(R"(\b(1[0-9]|2[0-3]):0([0-5][0-9])(?=$|[ ,.!?]))", "$1:$2", ":0");
    r.emplace_back(R"(\b(1[0-9]|2[0-3]):0(?=$|[ ,.!?]))", "$1:00", ":0");
    // "at 7 to meet" -> "at 7, to meet".
    r.emplace_back(R"(\b(at|around|by) ([0-9]{1,2}) to (?=[a-z]))", "$1 $2, to ", " to ");
    // "fri 7 dinner" -> "fri at 7 dinner".
    r.emplace_back(R"(\b()" + day +
                       R"(),? ([0-9]{1,2})(?=$|[,.!?]| (?:with|at|for|in|on|dinner|lunch|drinks|coffee|call|meeting|then)\b))",
                   "$1 at $2", "#", std::string(dayWordNeed));
    r.emplace_back(R"(\b()" + day + R"() eve\b)", "$1 evening", " eve");
    // "the 5th at 7" -> "on the 5th at 7", unless on, by, until, from, before or after precedes
    // "the".
    r.emplace_back(
        R"((?:^|(?<=[ ,]))(?<!on )(?<!by )(?<!until )(?<!from )(?<!before )(?<!after )the ([0-9]{1,2})(st|nd|rd|th)(?= (?:at|@) ?[0-9]| [0-9]{1,2} ?[ap]m| (?:morning|afternoon|evening)\b))",
        "on the $1$2", "#", "the ");
    return r;
}();

const Find::Pattern fullWidth{"[０-９：]"};
const Find::Pattern japaneseCue{
    "[ぁ-んァ-ヶ]|明日|明後日|今日|本日|今晩|今夜|[来今]週|再来|[来今]月|曜|[0-9] ?時|午[前後]|[0-9]月[0-9]{1,2}日"};
const Find::Pattern chineseCue{
    "[0-9一二两三四五六七八九十] ?点|明天|后天|今天|今晚|明晚|下周|这周|本周|星期|礼拜|周[一二三四五六日天]"};

// These two passes end with `tidy`; the Korean and English passes do not.
void japanese(Work& work) {
    run(work, japaneseRules);
    tidy(work);
}

void chinese(Work& work) {
    run(work, chineseRules);
    tidy(work);
}

void korean(Work& work) {
    run(work, koreanWeekdayRules);
    // The 12 hour rules run only when Hangul and an hour word before 시 are present.
    if (work.cues().hangul() && work.has(koreanHourWord)) run(work, koreanHourRules);
    // Runs after the weekday rules, so a letter they turned into "금요일" counts as the cue after a
    // date: "12.25 금 7시" -> "12/25 금요일 7시".
    work.apply(koreanDottedDate);
}

void english(Work& work) {
    run(work, englishFirstRules);
    // The half and word-hour lists hold 36 and 120 rules, so each runs only when its literal words
    // and its gate search both hit.
    if (work.may("half|quarter") && work.has(englishHalfWords)) run(work, englishHalfRules);
    if (work.may(hourWordNeed) && work.has(englishHourWords)) run(work, englishWordHourRules);
    run(work, englishLastRules);
}

}  // namespace

std::string plain(std::string_view input) {
    Work work{std::string(input)};
    // Narrowing comes first so the later rules, written with ASCII digits, see full-width ones
    // too.
    if (work.may("０|１|２|３|４|５|６|７|８|９|：") && work.has(fullWidth)) work.set(narrowed(work.text()));
    // Both passes share the cues().japanese() check and differ only in their cue search; text
    // matching both runs both.
    if (work.cues().japanese() && work.has(japaneseCue)) japanese(work);
    if (work.cues().japanese() && work.has(chineseCue)) chinese(work);
    // Cues are refreshed after each change, so Korean written by the passes above turns on the
    // Korean pass.
    if (work.cues().hangul()) korean(work);
    if (work.cues().latin()) english(work);
    return work.text();
}

}  // namespace velmoran::SpokenTime

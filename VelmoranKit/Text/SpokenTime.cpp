#include "VelmoranKit/Text/SpokenTime.hpp"

#include <array>
#include <utility>
#include <vector>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran::SpokenTime {

namespace {

// A search and its template, run case-insensitively over the whole text.
struct Rule {
    std::string pattern;
    std::string templ;
};
using Rules = std::vector<Rule>;

void run(std::string& text, const Rules& rules) {
    for (const Rule& rule : rules) text = Find::replace(rule.pattern, text, rule.templ);
}

// Collapses runs of spaces and trims white space but not line breaks.
void tidy(std::string& text) {
    text = Find::replace(" {2,}", text, " ");
    text = std::string(platform::trimWhitespace(text));
}

// Full-width digits and colon, each three bytes in UTF-8, to ASCII.
std::string narrowed(std::string_view text) {
    static constexpr std::array<std::string_view, 11> wide = {"０", "１", "２", "３", "４", "５",
                                                               "６", "７", "８", "９", "："};
    static constexpr std::string_view narrow = "0123456789:";
    std::string out;
    out.reserve(text.size());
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

const Rules& japaneseRules() {
    static const Rules rules = [] {
        static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> days = {{
            {"月", "월"}, {"火", "화"}, {"水", "수"}, {"木", "목"}, {"金", "금"}, {"土", "토"}, {"日", "일"}}};
        Rules r;
        for (const auto& [j, k] : days) {
            const std::string J(j);
            const std::string K(k);
            r.push_back({"再来週の? ?" + J + "曜日?の?", " 다다음 주 " + K + "요일 "});
            r.push_back({"来週の? ?" + J + "曜日?の?", " 다음 주 " + K + "요일 "});
            r.push_back({"今週の? ?" + J + "曜日?の?", " 이번 주 " + K + "요일 "});
            r.push_back({J + "曜日?の?", " " + K + "요일 "});
            r.push_back({"([0-9]{1,2}) ?月 ?([0-9]{1,2}) ?日 ?[(（]" + J + "[)）]の?", " $1월 $2일 " + K + "요일 "});
        }
        const Rules rest = {
            {"再来週の?", " 다다음 주 "},
            {"来週の?", " 다음 주 "},
            {"今週の?", " 이번 주 "},
            {"明後日の?|あさっての?", " 모레 "},
            {"明日の?|あしたの?|あすの?(?=[0-9 午朝夜晩])", " 내일 "},
            {"今日の?|本日の?|きょうの?", " 오늘 "},
            {"今晩の?|今夜の?", " 오늘 저녁 "},
            {"来月の? ?([0-9]{1,2}) ?日の?", " 다음 달 $1일 "},
            {"今月の? ?([0-9]{1,2}) ?日の?", " 이번 달 $1일 "},
            {"([0-9]{1,2}) ?月 ?([0-9]{1,2}) ?日の?", " $1월 $2일 "},
            {"(?<![0-9月])([0-9]{1,2})日(?=の?(?:[0-9]{1,2} ?時|午[前後]|朝|夜|昼)|に)の?", " $1일 "},
            {"午前の?", " 오전 "},
            {"午後の?", " 오후 "},
            {"(?:お)?昼の?(?=[0-9])", " 낮 "},
            {"お?昼(?:の|に)(?![飯食])|お?昼(?=$| )", " 점심 "},
            {"朝の?(?=[0-9 ]|$|に|から)", " 아침 "},
            {"夕方の?", " 오후 "},
            {"(?:夜|晩)の?(?=[0-9 ]|$|に|は)", " 저녁 "},
            {"([0-9]{1,2}) ?時間", " $1시간 "},
            {"([0-9]{1,2}) ?時 ?半", " $1시 반 "},
            {"([0-9]{1,2}) ?時 ?([0-9]{1,2}) ?分", " $1시 $2분 "},
            {"([0-9]{1,2}) ?時", " $1시 "},
            {"(시|반|분) (?:から|〜|~)", "$1부터 "},
            {"(시|반|분) まで", "$1까지 "},
        };
        r.insert(r.end(), rest.begin(), rest.end());
        return r;
    }();
    return rules;
}

const Rules& chineseRules() {
    static const Rules rules = [] {
        static constexpr std::array<std::pair<std::string_view, std::string_view>, 13> numerals = {{
            {"十二", "12"}, {"十一", "11"}, {"十", "10"}, {"九", "9"}, {"八", "8"}, {"七", "7"}, {"六", "6"},
            {"五", "5"}, {"四", "4"}, {"三", "3"}, {"两", "2"}, {"二", "2"}, {"一", "1"}}};
        static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> days = {{
            {"一", "월"}, {"二", "화"}, {"三", "수"}, {"四", "목"}, {"五", "금"}, {"六", "토"}, {"日", "일"}, {"天", "일"}}};
        Rules r;
        for (const auto& [n, value] : numerals) {
            r.push_back({"(?<![一二三四五六七八九十])" + std::string(n) +
                             R"( ?点(?=半|钟|[ ,，。!?]|$|[\p{Han}])(?!儿|心|头|评|赞))",
                         std::string(value) + "点"});
        }
        for (const auto& [c, k] : days) {
            const std::string C(c);
            const std::string K(k);
            r.push_back({"下(?:周|星期|礼拜)" + C, " 다음 주 " + K + "요일 "});
            r.push_back({"(?:这|本)(?:周|星期|礼拜)" + C, " 이번 주 " + K + "요일 "});
            r.push_back({"(?:周|星期|礼拜)" + C, " " + K + "요일 "});
        }
        const Rules rest = {
            {"明晚", " 내일 저녁 "},
            {"今晚", " 오늘 저녁 "},
            {"明天", " 내일 "},
            {"后天", " 모레 "},
            {"今天", " 오늘 "},
            {"下周", " 다음 주 "},
            {"(?:这|本)周", " 이번 주 "},
            {"([0-9]{1,2}) ?月 ?([0-9]{1,2}) ?[日号]", " $1월 $2일 "},
            {"上午|早上", " 오전 "},
            {"下午", " 오후 "},
            {"晚上", " 저녁 "},
            {"中午", " 점심 "},
            {"([0-9]{1,2}) ?点 ?半", " $1시 반 "},
            {"([0-9]{1,2}) ?点 ?([0-9]{1,2}) ?分?(?![0-9])", " $1시 $2분 "},
            {"([0-9]{1,2}) ?点钟?", " $1시 "},
        };
        r.insert(r.end(), rest.begin(), rest.end());
        return r;
    }();
    return rules;
}

constexpr std::string_view dayPart = "(?:오전|오후|저녁|밤|아침|새벽|낮|점심)";

const Rules& koreanWeekdayRules() {
    static const Rules rules = [] {
        const std::string dp(dayPart);
        return Rules{
            {"(다다음|다음 ?다음|담담|다음|담|이번|요번|지지난|지난|저번) ?주(?:의|에)? ?([월화수목금토일])(?=[ ,]|$|" + dp +
                 "|[0-9])(?! ?(?:이|가|은|는|을|를) )",
             "$1 주 $2요일 "},
            {"(?:^|(?<=[ ,(]))([월화수목금토]) ?(?=" + dp +
                 " ?[0-9]{1,2} ?시(?!간)|[0-9]{1,2} ?시(?!간)|[0-9]{1,2}:[0-9]{2})",
             "$1요일 "},
        };
    }();
    return rules;
}

const Rules& koreanHourRules() {
    static const Rules rules = [] {
        static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> words = {{
            {"열한", "11"}, {"열두", "12"}, {"열", "10"}, {"한", "1"}, {"두", "2"}, {"세", "3"}, {"네", "4"},
            {"다섯", "5"}, {"여섯", "6"}, {"일곱", "7"}, {"여덟", "8"}, {"아홉", "9"}}};
        const std::string dp(dayPart);
        Rules r;
        for (const auto& [w, value] : words) {
            r.push_back({"(?:^|(?<=[ ,~]|" + dp + "))" + std::string(w) +
                             " ?시(?= ?(?:반(?![가-힣])|반에|[0-9]{1,2} ?분|에|까지|쯤|경|정각|부터|이후|이전)|$|[ ,.!?~])",
                         std::string(value) + "시"});
        }
        return r;
    }();
    return rules;
}

const Rule& koreanDottedDate() {
    static const Rule rule{
        R"((?<![0-9.])(1[0-2]|0?[1-9])\.(3[01]|[12][0-9]|0?[1-9])\.?(?= ?(?:\([월화수목금토일]\)|)" + std::string(dayPart) +
            R"(|[월화수목금토일]요일|[0-9]{1,2} ?시(?!간))))",
        "$1/$2"};
    return rule;
}

constexpr std::array<std::string_view, 12> hourWords = {"one", "two",   "three", "four",   "five",  "six",
                                                        "seven", "eight", "nine", "ten", "eleven", "twelve"};

constexpr std::string_view dayWords =
    "(?:today|tonight|tomorrow|tmrw|tmr|tmw|(?:mon|tues?|wed(?:nes)?|thu(?:rs?)?|fri|sat(?:ur)?|sun)(?:day)?)";

const Rules& englishFirstRules() {
    static const Rules rules = {
        {R"(\btonight\b)", "today night"},
        {R"(\b([0-9]{1,2}(?::[0-9]{2})?) ?([ap])(?=[ ,.!?]|$))", "$1$2m"},
        {R"(\b([0-9]{1,2}(?::[0-9]{2})?) ?(am|pm)[- ]?ish\b)", "$1$2"},
        {R"(\b(?:at |around )?([0-9]{1,2}(?::[0-9]{2})?)[- ]?ish\b)", "at $1"},
        {R"((?:^|(?<=[ ,]))[~@] ?(?=[0-9]{1,2}(?::[0-9]{2})?(?: ?[ap]m)?(?=[ ,.!?]|$)))", "at "},
    };
    return rules;
}

const Rules& englishHalfRules() {
    static const Rules rules = [] {
        Rules r;
        for (std::size_t i = 0; i < hourWords.size(); ++i) {
            const std::string n = std::to_string(i + 1);
            const std::string p = std::to_string(i == 0 ? 12 : i);
            const std::string w(hourWords[i]);
            r.push_back({R"(\b(?:at )?half past (?:)" + n + "|" + w + R"()\b)", "at " + n + ":30"});
            r.push_back({R"(\b(?:at )?(?:a )?quarter (?:past|after) (?:)" + n + "|" + w + R"()\b)", "at " + n + ":15"});
            r.push_back({R"(\b(?:at )?(?:a )?quarter (?:to|till) (?:)" + n + "|" + w + R"()\b)", "at " + p + ":45"});
        }
        return r;
    }();
    return rules;
}

const Rules& englishWordHourRules() {
    static const Rules rules = [] {
        static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> suffixes = {{
            {" thirty", ":30"}, {" fifteen", ":15"}, {" forty[- ]five", ":45"}, {" o'clock", ""}, {"", ""}}};
        Rules r;
        for (std::size_t i = 0; i < hourWords.size(); ++i) {
            const std::string n = std::to_string(i + 1);
            const std::string w(hourWords[i]);
            for (const auto& [s, m] : suffixes) {
                const std::string S(s);
                const std::string M(m);
                r.push_back({R"(\b)" + w + S + R"( ?([ap]m)\b)", n + M + "$1"});
                r.push_back({R"(\b(at|around|by|after|before) )" + w + S +
                                 R"((?=$|[,.!?]| (?:on|with|in|for|tomorrow|today|and|at|please|sharp)\b))",
                             "$1 " + n + M});
            }
        }
        return r;
    }();
    return rules;
}

const Rules& englishLastRules() {
    static const Rules rules = [] {
        const std::string day(dayWords);
        return Rules{
            {R"(\b()" + day + R"(),? (?:at )?([01][0-9]|2[0-3])([0-5][0-9])(?=$|[ ,.!?]))", "$1 at $2:$3"},
            {R"(\b(1[0-9]|2[0-3])h([0-5][0-9])?(?=$|[ ,.!?]))", "$1:0$2"},
            {R"(\b(1[0-9]|2[0-3]):0([0-5][0-9])(?=$|[ ,.!?]))", "$1:$2"},
            {R"(\b(1[0-9]|2[0-3]):0(?=$|[ ,.!?]))", "$1:00"},
            {R"(\b(at|around|by) ([0-9]{1,2}) to (?=[a-z]))", "$1 $2, to "},
            {R"(\b()" + day +
                 R"(),? ([0-9]{1,2})(?=$|[,.!?]| (?:with|at|for|in|on|dinner|lunch|drinks|coffee|call|meeting|then)\b))",
             "$1 at $2"},
            {R"(\b()" + day + R"() eve\b)", "$1 evening"},
            {R"((?:^|(?<=[ ,]))(?<!on )(?<!by )(?<!until )(?<!from )(?<!before )(?<!after )the ([0-9]{1,2})(st|nd|rd|th)(?= (?:at|@) ?[0-9]| [0-9]{1,2} ?[ap]m| (?:morning|afternoon|evening)\b))",
             "on the $1$2"},
        };
    }();
    return rules;
}

std::string japanese(std::string text) {
    run(text, japaneseRules());
    tidy(text);
    return text;
}

std::string chinese(std::string text) {
    run(text, chineseRules());
    tidy(text);
    return text;
}

std::string korean(std::string text) {
    run(text, koreanWeekdayRules());
    if (Find::has("(?:한|두|세|네|섯|곱|덟|홉|열) ?시", text)) run(text, koreanHourRules());
    const Rule& dotted = koreanDottedDate();
    text = Find::replace(dotted.pattern, text, dotted.templ);
    return text;
}

std::string english(std::string text) {
    run(text, englishFirstRules());
    if (Find::has(R"(\b(?:half|quarter) (?:past|to|after|till)\b)", text)) run(text, englishHalfRules());
    if (Find::has(
            R"(\b(?:at|around|by|after|before) (?:one|two|three|four|five|six|seven|eight|nine|ten|eleven|twelve)\b|\b(?:one|two|three|four|five|six|seven|eight|nine|ten|eleven|twelve)(?: thirty| fifteen| forty[- ]five)? ?(?:[ap]m|o'clock)\b)",
            text)) {
        run(text, englishWordHourRules());
    }
    run(text, englishLastRules());
    return text;
}

}  // namespace

std::string plain(std::string_view input) {
    std::string text(input);
    if (Find::has("[０-９：]", text)) text = narrowed(text);
    if (Find::has("[ぁ-んァ-ヶ]|明日|明後日|今日|本日|今晩|今夜|[来今]週|再来|[来今]月|曜|[0-9] ?時|午[前後]|[0-9]月[0-9]{1,2}日",
                  text)) {
        text = japanese(std::move(text));
    }
    if (Find::has("[0-9一二两三四五六七八九十] ?点|明天|后天|今天|今晚|明晚|下周|这周|本周|星期|礼拜|周[一二三四五六日天]", text)) {
        text = chinese(std::move(text));
    }
    if (Find::has("[가-힣]", text)) text = korean(std::move(text));
    if (Find::has("[a-z]", text)) text = english(std::move(text));
    return text;
}

}  // namespace velmoran::SpokenTime

#include <array>
#include <charconv>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include <unicode/uchar.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/Checks.hpp"
#include "VelmoranKit/Engine/Faithful.hpp"
#include "VelmoranKit/Engine/Prompts.hpp"
#include "VelmoranKit/Text/TextScan.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran::Checks {
namespace {

struct Numeral {
    std::string_view word;
    std::string_view month;
    std::string_view korean;
    std::string_view han;
};

constexpr std::array<Numeral, 12> numerals = {{
    {"one", "january", "한|하나|첫", "一"},
    {"two", "february", "두|둘", "二|两|兩"},
    {"three", "march", "세|셋", "三"},
    {"four", "april", "네|넷", "四"},
    {"five", "may", "다섯", "五"},
    {"six", "june", "여섯", "六"},
    {"seven", "july", "일곱", "七"},
    {"eight", "august", "여덟", "八"},
    {"nine", "september", "아홉", "九"},
    {"ten", "october", "열", "十"},
    {"eleven", "november", "열한|열하나", "十一"},
    {"twelve", "december", "열두|열둘", "十二"},
}};

// The patterns of one number, assembled from its row of the table.
struct NumberPatterns {
    std::unique_ptr<Find::Pattern> asMonth;      // n as a month in the draft
    std::unique_ptr<Find::Pattern> monthStem;    // the month's first three letters and more
    std::unique_ptr<Find::Pattern> monthWord;    // the month's name or stem as a word
    std::unique_ptr<Find::Pattern> word;         // the English word
    std::unique_ptr<Find::Pattern> korean;       // a native Korean numeral with a counter
    std::unique_ptr<Find::Pattern> han;          // a Chinese or Japanese numeral with a counter
};

std::string eachWrapped(std::string_view alternation) {
    std::string out;
    std::size_t start = 0;
    while (start <= alternation.size()) {
        std::size_t end = alternation.find('|', start);
        if (end == std::string_view::npos) end = alternation.size();
        if (!out.empty()) out += '|';
        out += "(?:" + std::string(alternation.substr(start, end - start)) + ")";
        start = end + 1;
    }
    return out;
}

std::vector<NumberPatterns> numberPatterns() {
    std::vector<NumberPatterns> out;
    for (std::size_t i = 0; i < numerals.size(); ++i) {
        const Numeral& row = numerals[i];
        const std::string n = std::to_string(i + 1);
        const std::string m3(row.month.substr(0, 3));
        NumberPatterns p;
        p.asMonth.reset(new Find::Pattern("(?<![0-9])0?" + n + " ?월|(?<![0-9/])0?" + n + "/[0-9]|[0-9]{4}[-./]0?" + n +
                                          "[-./]"));
        p.monthStem.reset(new Find::Pattern("\\b" + m3 + "(?:\\b|[a-z]{0,6}\\b)"));
        p.monthWord.reset(new Find::Pattern("\\b(?:" + std::string(row.month) + "|" + m3 + ")\\b"));
        p.word.reset(new Find::Pattern("\\b" + std::string(row.word) + "\\b"));
        p.korean.reset(new Find::Pattern("(?<![가-힣])(?:" + std::string(row.korean) +
                                         ") ?(?:시|개|명|번|살|장|분|가지|달|잔|권|대|마리|시간|주|째|마디|통)"));
        p.han.reset(new Find::Pattern("(?<![一二三四五六七八九十])(?:" + eachWrapped(row.han) +
                                      ")(?=時|时|点|點|人|個|个|日|月|分|つ|名|回|本|枚|杯|歳|階|年|号|天|次)"));
        out.push_back(std::move(p));
    }
    return out;
}
const std::vector<NumberPatterns> byNumber = numberPatterns();

const Find::Pattern perPersonDraft{"1 ?인당|1 ?인 ?기준|1 ?人"};
const Find::Pattern perPersonResult{"per|each|par|pro|cada|por|mỗi|每|あたり|当たり|인당"};
const Find::Pattern notAtAll{"하나도|일도|전혀"};
const Find::Pattern toOrToo{R"(\b(?:to|too)\b)"};
const Find::Pattern forWord{R"(\bfor\b)"};

// A decimal integer with an optional sign; anything else (or a number too
// long for 64 bits) reads as nothing.
std::optional<long long> integer(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Words that look negative but are not, masked before negations are compared.
const Find::Pattern notNegativeKo{"안녕|안전|안내|안부|안건|안타깝|안정|안경|안쪽|안에|안으로|집안|방안|동안|못지|잘못|아니면|아니라면|안 그래도|안그래도"};
const Find::Pattern notNegativeEn{R"(\bwhy not\b|\bnot only\b|\bif not\b|\bwhether or not\b|\bor not\b)"};
constexpr std::string_view narrowKo =
    R"((?<![가-힣])(?:안|못) ?(?=[가-힣])|않|못하|못 ?해|지 ?마(?:세요|라|요|시|[.!~ ]|$)|지 ?말|아니(?:야|에요|예요|다|고|라))";
constexpr std::string_view narrowEn =
    R"(\b(?:not|never|cannot|cant|wont|dont|doesnt|didnt|isnt|arent|wasnt|werent|shouldnt|couldnt|wouldnt|havent|hasnt|hadnt|aint)\b|n't\b|n’t\b)";
const Find::Pattern negationKo{std::string(narrowKo)};
const Find::Pattern negationEn{std::string(narrowEn)};
const Find::Pattern broadNegationKo{std::string(narrowKo) +
                                    "|안 ?(?=[가-힣])|못|없|아니|아냐|아닌|말(?:고|라|아|자)|싫|모르|몰라|어렵|힘들|불가|금지|그만"};
const Find::Pattern broadNegationEn{
    std::string(narrowEn) +
    R"(|\b(?:no|none|nothing|nobody|nowhere|neither|nor|without|nope|unable|fail|refuse|avoid|hardly|barely|stop|un[a-z]{3,}|im(?:possible))\b)"};

const Find::Pattern notThisButKo{"([가-힣A-Za-z0-9]{2,12}) ?말고(?= )"};
const Find::Pattern notThisEn{R"(\bnot (?:to |for |with |at |on )?([A-Za-z가-힣0-9]{2,16})\b)"};

const Find::Pattern formalGreeting{
    R"(^(?:[a-zà-ÿ]{2,9} ){0,2}(?:herrn?|frau|se[ñn]ora?|sra?|madame|mme|monsieur|mr|mrs|ms|miss|dr|prof|signora?|senhora?|dona)\.? ([a-zà-ÿ]{3,20})\b)"};
const Find::Pattern umlautSpelledOut{"([aou])e"};

bool letter(char32_t c) {
    const auto type = u_charType(static_cast<UChar32>(c));
    return type >= U_UPPERCASE_LETTER && type <= U_OTHER_LETTER;
}
bool number(char32_t c) {
    const auto type = u_charType(static_cast<UChar32>(c));
    return type >= U_DECIMAL_DIGIT_NUMBER && type <= U_OTHER_NUMBER;
}

// Whether `word` occurs in `text` with no letter or digit right before it.
bool startsAWord(std::string_view text, std::string_view word) {
    if (word.empty()) return false;
    std::size_t at = 0;
    while ((at = text.find(word, at)) != std::string_view::npos) {
        if (at == 0) return true;
        std::size_t back = at - 1;
        while (back > 0 && TextScan::isContinuation(text[back])) --back;
        std::size_t i = back;
        const char32_t before = TextScan::nextScalar(text, i);
        if (!letter(before) && !number(before)) return true;
        at += 1;
    }
    return false;
}

std::string comparable(std::string_view text) {
    std::string out = platform::lowercased(platform::folded(text));
    out = platform::replacedAll(out, "đ", "d");
    return out;
}

std::vector<std::string> stems(std::string_view text) {
    std::vector<std::string> out;
    const auto letterOrNumber = [](char32_t c) { return letter(c) || number(c); };
    for (const std::string& word : TextScan::pieces(comparable(text), letterOrNumber)) {
        const auto first = TextScan::firstScalar(word);
        const std::size_t length = platform::characterCount(word);
        if (first && *first >= U'가' && *first <= U'힣') {
            if (length >= 2) out.emplace_back(platform::prefixCharacters(word, 2));
        } else if (length >= 4) {
            out.emplace_back(platform::prefixCharacters(word, 4));
        } else {
            bool hasNumber = false;
            for (const char32_t c : platform::toUtf32(word)) hasNumber = hasNumber || number(c);
            if (hasNumber) out.push_back(word);
        }
    }
    return out;
}

std::vector<std::string> vanishingWords(std::string_view text) {
    std::string lower = platform::lowercased(text);
    lower = platform::replacedAll(lower, "'", "");
    lower = platform::replacedAll(lower, "’", "");
    return TextScan::pieces(lower, [](char32_t c) { return letter(c); });
}

}  // namespace

const std::set<std::string_view>& smallEn() {
    static const std::set<std::string_view> words = {
        "were", "have", "been", "that", "this", "they", "them", "their", "there", "your", "youre", "with", "will",
        "would", "could", "should", "what", "when", "where", "which", "just", "than", "then", "from", "does", "doing",
        "into", "some", "also", "want", "wanna", "gonna", "gotta", "kinda", "sorta", "dunno", "lemme", "gimme",
        "cause", "cuz", "bcuz", "becuz", "thru", "tonite", "yall", "okay", "omg", "pretty", "really", "very", "like",
        "about", "because", "before", "after", "good", "well", "know", "thanks", "thanx", "please", "imma", "ain",
        "aint", "whats", "hows", "wheres", "lets", "dont", "cant", "wont", "didnt", "isnt", "doesnt", "brb", "ttyl",
        "asap", "ur", "wudnt", "shld", "wld", "cld", "tmrw", "tmrrw", "2moro", "thnx", "thks", "srsly", "prob",
        "prolly", "probs", "appt", "mins", "hrs", "wknd", "bday", "sched", "diff", "obvs", "peeps", "def", "deffo",
        "atm", "wassup", "sup", "yeah", "yep", "nope", "haha", "lmao", "lmk", "omw", "gotcha", "hafta", "whatcha",
        "outta", "alright", "nite", "lite", "gr8t", "alot", "till", "until"};
    return words;
}

bool negationLost(std::string_view rawResult, std::string_view rawDraft, std::string_view language) {
    if (language != "ko" && language != "en") return false;
    const bool korean = language == "ko";
    const Find::Pattern& mask = korean ? notNegativeKo : notNegativeEn;
    const Find::Pattern& narrow = korean ? negationKo : negationEn;
    const Find::Pattern& broad = korean ? broadNegationKo : broadNegationEn;
    const std::string draft = Find::replace(mask, platform::nfc(rawDraft), "¦");
    const std::string result = Find::replace(mask, platform::nfc(rawResult), "¦");
    const bool broadCompiles = Find::cached(broad.text()) != nullptr;
    if (Find::has(narrow, draft) && (!broadCompiles || !Find::has(broad, result))) return true;
    if (Find::has(narrow, result) && (!broadCompiles || !Find::has(broad, draft))) return true;
    return false;
}

bool turnedAbout(std::string_view rawResult, std::string_view rawDraft) {
    const std::string draft = platform::nfc(rawDraft);
    const std::string result = platform::nfc(rawResult);
    // Lower-cased only once both texts turn a phrase about: most never do.
    std::optional<std::string> lowerDraft;
    std::optional<std::string> lowerResult;
    for (const Find::Pattern* pattern : {&notThisButKo, &notThisEn}) {
        const auto inDraft = Find::first(*pattern, draft);
        const auto inResult = Find::first(*pattern, result);
        if (!inDraft || !inResult || inDraft->size() < 2 || inResult->size() < 2 || !(*inDraft)[1] || !(*inResult)[1]) {
            continue;
        }
        const std::string xd = platform::lowercased(*(*inDraft)[1]);
        const std::string xr = platform::lowercased(*(*inResult)[1]);
        if (platform::prefixCharacters(xd, 2) == platform::prefixCharacters(xr, 2)) continue;
        if (!lowerDraft) lowerDraft = platform::lowercased(draft);
        if (!lowerResult) lowerResult = platform::lowercased(result);
        if (startsAWord(*lowerDraft, xr) && startsAWord(*lowerResult, xd)) return true;
    }
    return false;
}

bool droppedSentence(std::string_view rawResult, std::string_view rawDraft) {
    const std::string draft = platform::nfc(rawDraft);
    if (platform::characterCount(draft) < 31) return false;
    const std::string result = platform::nfc(rawResult);
    const std::vector<std::string> resultStems = stems(result);
    const std::set<std::string> known(resultStems.begin(), resultStems.end());
    std::string flat;
    {
        const std::string folded = comparable(result);
        std::size_t i = 0;
        while (i < folded.size()) {
            const std::size_t start = i;
            if (!platform::isWhitespaceOrNewline(TextScan::nextScalar(folded, i))) flat.append(folded, start, i - start);
        }
    }
    const auto sentenceEnd = [](char32_t c) {
        return c != U'.' && c != U'!' && c != U'?' && c != U'\n' && c != U'。' && c != U'！' && c != U'？';
    };
    for (const std::string& sentence : TextScan::pieces(draft, sentenceEnd)) {
        const std::vector<std::string> own = stems(sentence);
        if (own.size() < 3) continue;
        std::size_t found = 0;
        for (const std::string& stem : own) {
            if (known.contains(stem) || flat.find(stem) != std::string::npos) ++found;
        }
        if (static_cast<double>(own.size()) / 4.0 > static_cast<double>(found)) return true;
    }
    return false;
}

std::vector<std::string> vanished(std::string_view rawResult, std::string_view rawDraft) {
    const std::vector<std::string> resultWords = vanishingWords(platform::nfc(rawResult));
    const std::set<std::string> r(resultWords.begin(), resultWords.end());
    // Words of the result by length, for the near test: only lengths within two count.
    std::map<std::size_t, std::vector<std::u32string>> byLength;
    std::set<std::u32string> heads;
    for (const std::string& word : r) {
        const std::u32string scalars = platform::toUtf32(word);
        byLength[scalars.size()].push_back(scalars);
        if (scalars.size() >= 3) heads.insert(scalars.substr(0, 3));
    }
    std::vector<std::string> out;
    const std::string draft{platform::prefixCharacters(platform::nfc(rawDraft), 700)};
    for (const std::string& word : vanishingWords(draft)) {
        const std::u32string w = platform::toUtf32(word);
        if (w.size() <= 3 || smallEn().contains(word) || r.contains(word)) continue;
        if (heads.contains(w.substr(0, 3))) continue;
        bool near = false;
        for (std::size_t length = w.size() > 2 ? w.size() - 2 : 0; length <= w.size() + 2 && !near; ++length) {
            const auto bucket = byLength.find(length);
            if (bucket == byLength.end()) continue;
            for (const std::u32string& other : bucket->second) {
                const std::vector<char32_t> a(w.begin(), w.end());
                const std::vector<char32_t> b(other.begin(), other.end());
                if (Faithful::distance(a, b) < 3) {
                    near = true;
                    break;
                }
            }
        }
        if (near) continue;
        out.push_back(word);
        if (out.size() == 3) break;
    }
    return out;
}

double novelty(std::string_view rawResult, std::string_view rawDraft) {
    std::map<std::string, std::size_t> available;
    const std::string opened = Prompts::open(platform::nfc(rawDraft));
    for (const std::string_view character : platform::characters(opened)) {
        const auto first = TextScan::firstScalar(character);
        if (first && letter(*first)) ++available[std::string(character)];
    }
    std::size_t total = 0;
    std::size_t fresh = 0;
    const std::string result = platform::nfc(rawResult);
    for (const std::string_view character : platform::characters(result)) {
        const auto first = TextScan::firstScalar(character);
        if (!first || !letter(*first)) continue;
        ++total;
        const auto left = available.find(std::string(character));
        if (left != available.end() && left->second > 0) {
            --left->second;
        } else {
            ++fresh;
        }
    }
    if (total < 12) return 0.0;
    return static_cast<double>(fresh) / static_cast<double>(total);
}

std::vector<std::string> greeted(std::string_view rawResult, std::string_view rawDraft) {
    const std::string head{platform::prefixCharacters(platform::nfc(rawDraft), 80)};
    const auto found = Find::first(formalGreeting, head);
    if (!found || found->size() < 2 || !(*found)[1]) return {};
    const std::string& name = *(*found)[1];
    const auto norm = [](std::string_view text) {
        std::string out = platform::lowercased(platform::folded(text));
        out = platform::replacedAll(out, "ß", "ss");
        return Find::replace(umlautSpelledOut, out, "$1");
    };
    if (norm(platform::nfc(rawResult)).find(norm(name)) != std::string::npos) return {};
    return {name};
}

bool spelled(std::string_view number, std::string_view rawDraft, std::string_view rawResult) {
    const auto n = integer(number);
    if (!n || *n < 1 || *n > 12) return false;
    const std::string draft = platform::lowercased(platform::nfc(rawDraft));
    const std::string result = platform::lowercased(platform::nfc(rawResult));
    const NumberPatterns& p = byNumber[static_cast<std::size_t>(*n - 1)];
    if (Find::has(*p.asMonth, draft) && Find::has(*p.monthStem, result) && Find::has(*p.monthWord, result)) return true;
    if (Find::has(*p.word, result) && !Find::has(*p.word, draft)) return true;
    if (Find::has(*p.korean, result)) return true;
    if (Find::has(*p.han, result)) return true;
    if (*n == 1) {
        if (Find::has(perPersonDraft, draft) && Find::has(perPersonResult, result)) return true;
        if (draft.find("1도") != std::string::npos) return Find::has(notAtAll, result);
        return false;
    }
    if (*n == 2) return Find::all(toOrToo, result).size() > Find::all(toOrToo, draft).size();
    if (*n == 4) return Find::all(forWord, result).size() > Find::all(forWord, draft).size();
    return false;
}

}  // namespace velmoran::Checks

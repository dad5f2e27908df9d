/*
 * Rewrites a user's conversion text into a form the conversion parser can read, and pulls results
 * back out of finished lines. plain() folds case, quotes, arrows and code pairs and strips lead-in
 * and closing words. numbered() turns English number words into digits, and fixed() repairs
 * misspelt codes and unit names that sit next to numbers. japaneseDays() recasts Japanese date
 * phrases into the Korean forms, and amount() and sino() read numerals. The code, name and
 * kept-word lists come from the Currency, Measure and Zone tables and are each built once, on
 * first use, in function-local statics.
 */
#include "VelmoranKit/Find/ConvertWords.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_set>

#include "Platform/Foundation/PosixDecimal.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Find/Currency.hpp"
#include "VelmoranKit/Find/Measure.hpp"
#include "VelmoranKit/Find/Zone.hpp"
#include "VelmoranKit/Text/Amounts.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Reckon.hpp"
#include "VelmoranKit/Text/TextScan.hpp"

namespace velmoran::ConvertWords {

namespace {

// Upper-case codes that are also English words are read as codes only when
// written in capitals, and then spelled out as names.
const Find::Pattern tryCode{"(?<![A-Za-z])TRY(?![A-Za-z])", true};
const Find::Pattern phpCode{"(?<![A-Za-z])PHP(?![A-Za-z])", true};
const Find::Pattern copCode{"(?<![A-Za-z])COP(?![A-Za-z])", true};
const Find::Pattern arsCode{"(?<![A-Za-z])ARS(?![A-Za-z])", true};
const Find::Pattern ronCode{"(?<![A-Za-z])RON(?![A-Za-z])", true};
const Find::Pattern sarCode{"(?<![A-Za-z])SAR(?![A-Za-z])", true};
const Find::Pattern aedCode{"(?<![A-Za-z])AED(?![A-Za-z])", true};
// Pairs a capitals-only code pattern with its spelled-out name. plain() applies these before
// lowercasing, because afterwards the capitals that tell a code from a word are gone.
struct CodeName {
    const Find::Pattern* code;
    std::string_view name;
};
const CodeName codeNames[] = {
    {&tryCode, "turkish lira"}, {&phpCode, "philippine peso"}, {&copCode, "colombian peso"},
    {&arsCode, "argentine peso"}, {&ronCode, "romanian leu"},   {&sarCode, "saudi riyals"},
    {&aedCode, "dirhams"},
};

// Turns ASCII and Unicode arrows, and ">" or ">>", into " to ", taking any single spaces around
// them.
const Find::Pattern arrows{" ?(?:->|=>|→|⇒|➡️?|➔|>>?) ?"};
// Puts spaces around these question words so they stand apart from the words next to them.
const Find::Pattern questionWords{" ?(몇|何) ?"};
const Find::Pattern closing{R"([\s?？!！.。~～]+$)"};
// Removes a greeting, a "please" and a request verb, but only at the start of the text and only
// when followed by colons, spaces or the end.
const Find::Pattern lead{
    "^(?:hey |ok |okay )?(?:please |pls |plz )?(?:convert|conv|change|exchange|how much is|how much are|how much|"
    "what(?:'s| is| are)|whats|calc(?:ulate)?|환산|변환|환전|換算)(?:[: ]+|$)"};
// Removes one politeness word or one run of closing marks at the end. plain() applies it twice, so
// "100 usd to eur please thanks" loses both words.
const Find::Pattern tail{
    R"(,? ?(?:please|pls|plz|for me|thx|thanks|right now)$|(?: ?(?:좀|알려 ?(?:줘|주라|줄래|주세요)|부탁(?:해)?|教えて(?:ください)?|ください|お願い(?:します)?|は\?))$|[\s?？!！.。~～]+$)"};
const Find::Pattern spaces{R"(\s+)"};

#define VELMORAN_NUMBER_WORDS                                                                                   \
    "(?:one|two|three|four|five|six|seven|eight|nine|ten|eleven|twelve|thirteen|fourteen|fifteen|sixteen|"     \
    "seventeen|eighteen|nineteen|twenty|thirty|forty|fifty|sixty|seventy|eighty|ninety|hundred|thousand|million|" \
    "billion)"
// Cheap presence test, so numbered() leaves texts without any number word untouched.
const Find::Pattern numberWord{
    R"(\b(?:one|two|three|four|five|six|seven|eight|nine|ten|eleven|twelve|thirteen|fourteen|fifteen|sixteen|seventeen|eighteen|nineteen|twenty|thirty|forty|fifty|sixty|seventy|eighty|ninety|hundred|thousand|million|billion|dozen)\b)"};
const Find::Pattern dozen{R"(\b(?:a|an|one) dozen\b)"};
// A run of number words joined by spaces, hyphens or " and ", optionally led by "a"/"an" before a
// scale. The lookbehinds skip runs stuck to letters or digits, and runs right after a number and a
// space, so "5 thousand" is left alone.
const Find::Pattern numberPhrase{"(?<![a-z0-9])(?<![0-9.,] )((?:(?:a|an) (?=hundred|thousand|million|billion))?" VELMORAN_NUMBER_WORDS
                                 "(?:(?:[ -]| and )" VELMORAN_NUMBER_WORDS ")*)(?![a-z0-9])"};
#undef VELMORAN_NUMBER_WORDS

const Find::Pattern digit{"[0-9]"};
// Splits a word into an optional leading number and 3–14 letters, so "100eru" gives "100" and
// "eru".
const Find::Pattern numberedWord{"^([0-9][0-9.,]*)?([a-z]{3,14})$"};
const Find::Pattern endsInDigit{"[0-9]$"};
const Find::Pattern targetCue{"^(?:to|in|into)$"};
// Previous-word context: ends in a digit, or is one of to/in/into/as.
const Find::Pattern beforeCue{"[0-9]$|^(?:to|in|into|as)$"};

const Find::Pattern kanaOrKanji{"[ぁ-んァ-ン一-龯]"};
const Find::Pattern monthDay{"([0-9]{1,2})月([0-9]{1,2})日"};
// These patterns recast Japanese day counts and offsets into the Korean phrases that the rest of
// the parsing reads.
const Find::Pattern daysLeft{" ?まで(?:あと)? ?(?:何 ?日|なんにち)(?:ある|残り)?(?:か)?$"};
const Find::Pattern fromWord{" ?から ?"};
const Find::Pattern daysAway{"([0-9]{1,4}) ?(?:日|日間)(後|前)"};
const Find::Pattern weeksAway{"([0-9]{1,4}) ?週間?(後|前)"};
const Find::Pattern monthsAway{"([0-9]{1,4}) ?(?:か|ヶ|ケ|カ)月(後|前)"};
const Find::Pattern yearsAway{"([0-9]{1,4}) ?年(後|前)"};

struct Replacement {
    std::string_view from;
    std::string_view to;
};
// Longer forms come before their prefixes (月曜日 before 月曜, 来週の before 来週) so each is replaced
// whole. The spaces around each English word stop it from fusing with its neighbours.
constexpr Replacement japaneseDayWords[] = {
    {"月曜日", " monday "},   {"火曜日", " tuesday "},  {"水曜日", " wednesday "}, {"木曜日", " thursday "},
    {"金曜日", " friday "},   {"土曜日", " saturday "}, {"日曜日", " sunday "},    {"月曜", " monday "},
    {"火曜", " tuesday "},    {"水曜", " wednesday "},  {"木曜", " thursday "},    {"金曜", " friday "},
    {"土曜", " saturday "},   {"日曜", " sunday "},     {"来週の", " next "},      {"来週", " next week "},
    {"今日", " today "},      {"明日", " tomorrow "},   {"クリスマス", " christmas "}, {"大晦日", " new year's eve "},
    {"元日", " jan 1 "},      {"お正月", " jan 1 "},
};
// Japanese scale characters become their Korean forms, so amount() passes only one set on to
// Reckon::number.
constexpr Replacement japaneseScales[] = {{"万", "만"}, {"億", "억"}, {"千", "천"}, {"百", "백"}};

// Words that fixed() never treats as typos: short English words, common unit abbreviations and
// time-zone abbreviations. The static_assert pins the entry count, so an edit to the list must
// update it.
constexpr std::string_view commonWords[] = {
    "to", "in", "into", "as", "how", "many", "much", "tip", "split", "ways", "each", "days", "weeks", "until",
    "from", "after", "before", "rate", "time", "here", "local", "percent", "of", "off", "the", "and", "for",
    "was", "is", "are", "what", "with", "per", "now", "today", "people", "mild", "mind", "tons", "fine", "cash",
    "cost", "more", "less", "mil", "mn", "bn", "per", "net", "but", "not", "all", "any", "one", "two", "six",
    "ten", "ago", "day", "pay", "tax", "fee", "off", "due", "set", "get", "let", "put", "say", "see", "use",
    "way", "who", "why", "yes", "you", "had", "has", "her", "him", "his", "its", "our", "out", "own", "she",
    "too", "two", "was", "won", "yet", "now", "new", "old", "big", "few", "lot", "top", "end", "add", "car",
    "kid", "man", "men", "run", "ran", "far", "hot", "max", "min", "avg", "est", "pst", "cst", "mst", "edt",
    "pdt", "kst", "jst", "gmt", "utc", "bst", "cet", "ist", "sgt", "hkt"};
static_assert(std::size(commonWords) == 126);


bool asciiLetters(std::string_view word) {
    return std::all_of(word.begin(), word.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

// A value as digits: whole values without a fraction, others in their
// shortest form that reads back.
std::string digits(double value) {
    // Whole values under 1e15 print as integers, so 12.0 gives "12"; others use the shortest
    // decimal that reads back, so 1.5 gives "1.5".
    if (value == std::trunc(value) && std::fabs(value) < 1e15) {
        return std::to_string(static_cast<long long>(value));
    }
    return platform::shortestDecimal(value);
}

// Splits on spaces only; runs of spaces never produce empty words.
std::vector<std::string> split(std::string_view text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ') ++i;
        if (i > start) words.emplace_back(text.substr(start, i - start));
    }
    return words;
}

}  // namespace

// Matches two codes joined by "2" with optional spaces, such as "usd2eur" or "usd 2 eur". The
// codes are lowercased because plain() lowercases before using this pattern.
const std::string& codePairPattern() {
    static const std::string pattern = [] {
        std::string codes;
        for (const Currency& c : Currency::all()) {
            if (!codes.empty()) codes += '|';
            codes += platform::lowercased(c.code);
        }
        return R"(\b()" + codes + ") ?2 ?(" + codes + R"()\b)";
    }();
    return pattern;
}

// The order of steps matters. NFKC first folds full-width forms so the later patterns see ASCII.
// Code names go before lowercasing, and closing marks go before lead and tail so their anchors
// hold. "Convert 100 USD → EUR please?" becomes "100 usd to eur".
std::string plain(std::string_view text) {
    std::string t = platform::nfkc(text);
    for (const CodeName& row : codeNames) t = Find::replace(*row.code, t, row.name);
    t = platform::lowercased(t);
    t = platform::replacedAll(t, "’", "'");
    t = platform::replacedAll(t, "“", "\"");
    t = platform::replacedAll(t, "”", "\"");
    t = Find::replace(arrows, t, " to ");
    t = Find::replace(codePairPattern(), t, "$1 to $2");
    t = Find::replace(questionWords, t, " $1 ");
    t = Find::replace(closing, t, "");
    t = Find::replace(lead, t, "");
    t = Find::replace(tail, t, "");
    t = Find::replace(tail, t, "");
    t = Find::replace(spaces, t, " ");
    return std::string(platform::trimWhitespace(t));
}

// Rewrites matches from last to first, so each replacement leaves earlier positions valid. rfind
// locates the phrase text again in the edited string. Phrases that Amounts::english cannot read,
// or that come to zero, stay as words.
std::string numbered(std::string_view text) {
    std::string t(text);
    if (!Find::has(numberWord, t)) return t;
    t = Find::replace(dozen, t, "12");
    const auto matches = Find::all(numberPhrase, t);
    for (auto m = matches.rbegin(); m != matches.rend(); ++m) {
        if (m->size() < 2 || !(*m)[1]) continue;
        const std::string phrase = *(*m)[1];
        std::string spoken = phrase;
        // Folds "an" into "a" so Amounts::english sees a single article form.
        spoken = platform::replacedAll(spoken, "an ", "a ");
        const auto value = Amounts::english(spoken);
        if (!value || !(*value > 0)) continue;
        const std::size_t at = t.rfind(phrase);
        if (at == std::string::npos) continue;
        t.replace(at, phrase.size(), digits(*value));
    }
    return t;
}

// Lowercased currency codes, without the word-like ones, so ordinary words are never offered as
// code corrections.
const std::vector<std::string>& codes() {
    static const std::vector<std::string> list = [] {
        std::vector<std::string> out;
        const auto& wordlike = Currency::wordlike();
        for (const Currency& c : Currency::all()) {
            std::string code = platform::lowercased(c.code);
            if (std::find(wordlike.begin(), wordlike.end(), code) == wordlike.end()) out.push_back(std::move(code));
        }
        return out;
    }();
    return list;
}

// Currency and unit words of at least four ASCII letters, each paired with its code or unit
// symbol. These are the only targets of fuzzy matching in fix().
const std::vector<std::pair<std::string, std::string>>& names() {
    static const std::vector<std::pair<std::string, std::string>> list = [] {
        std::vector<std::pair<std::string, std::string>> out;
        for (const Currency& c : Currency::all()) {
            for (const auto& w : c.words) {
                if (w.size() >= 4 && asciiLetters(w)) out.emplace_back(w, c.code);
            }
        }
        for (const Measure& m : Measure::all()) {
            for (const auto& w : m.words) {
                if (w.size() >= 4 && asciiLetters(w)) out.emplace_back(w, m.symbol);
            }
        }
        return out;
    }();
    return list;
}

// Exact words that fixed() leaves alone: every currency, unit and zone word, plus commonWords.
bool kept(std::string_view word) {
    static const std::unordered_set<std::string> set = [] {
        std::unordered_set<std::string> out;
        for (const Currency& c : Currency::all()) out.insert(c.words.begin(), c.words.end());
        out.insert(Measure::allWords().begin(), Measure::allWords().end());
        out.insert(Zone::words().begin(), Zone::words().end());
        for (const auto w : commonWords) out.emplace(w);
        return out;
    }();
    return set.contains(std::string(word));
}

// Edit distance over characters that also counts swapping two adjacent characters as one edit, so
// "eruo" against "euro" gives 1. It returns 3 early when the lengths differ by more than 2, since
// callers accept at most 2.
int distance(std::string_view a, std::string_view b) {
    const auto x = platform::characters(a);
    const auto y = platform::characters(b);
    const std::size_t n = x.size();
    const std::size_t m = y.size();
    if ((n > m ? n - m : m - n) > 2) return 3;
    std::vector<std::vector<int>> d(n + 1, std::vector<int>(m + 1, 0));
    for (std::size_t i = 0; i <= n; ++i) d[i][0] = static_cast<int>(i);
    for (std::size_t j = 0; j <= m; ++j) d[0][j] = static_cast<int>(j);
    for (std::size_t i = 1; i <= n; ++i) {
        for (std::size_t j = 1; j <= m; ++j) {
            const int cost = x[i - 1] == y[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            if (i > 1 && j > 1 && x[i - 1] == y[j - 2] && x[i - 2] == y[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[n][m];
}

// A three-letter word first tries codes made of the same letters that differ in exactly two
// positions, so "uds" finds "usd"; this is used only when exactly one code fits. Otherwise it
// looks for the closest names, allowing 1 edit under seven characters and 2 from seven up. A tie
// between names that map to different codes or symbols gives nothing.
std::optional<std::string> fix(std::string_view word) {
    const std::size_t length = platform::characterCount(word);
    if (length == 3) {
        const std::set<char> letters(word.begin(), word.end());
        std::optional<std::string> swapped;
        int found = 0;
        for (const auto& code : codes()) {
            if (code == word || code.size() != word.size()) continue;
            if (std::set<char>(code.begin(), code.end()) != letters) continue;
            int differing = 0;
            for (std::size_t i = 0; i < code.size(); ++i) differing += code[i] != word[i] ? 1 : 0;
            if (differing != 2) continue;
            ++found;
            swapped = code;
        }
        if (found == 1) return swapped;
    }
    const int allowed = length < 7 ? 1 : 2;
    int best = allowed + 1;
    std::vector<const std::pair<std::string, std::string>*> nearest;
    for (const auto& pair : names()) {
        const int score = distance(word, pair.first);
        if (score > allowed) continue;
        if (score < best) {
            best = score;
            nearest.clear();
        }
        if (score == best) nearest.push_back(&pair);
    }
    if (nearest.empty()) return std::nullopt;
    for (const auto* pair : nearest) {
        if (pair->second != nearest.front()->second) return std::nullopt;
    }
    return nearest.front()->first;
}

// Texts without a digit return unchanged. A three-letter word with a number before it and a target
// cue after it, which is neither a code nor a unit name, is replaced by the one code a single edit
// away, if there is only one. Other words need a kept-list miss plus number context before fix()
// is tried. Rewriting keeps the number and the spelling as separate words, and the words are
// joined again with single spaces.
std::string fixed(std::string_view text) {
    if (!Find::has(digit, text)) return std::string(text);
    std::vector<std::string> words = split(text);
    const auto& codeList = codes();
    for (std::size_t i = 0; i < words.size(); ++i) {
        const auto groups = Find::first(numberedWord, words[i]);
        if (!groups || groups->size() < 3 || !(*groups)[2]) continue;
        const std::string number = (*groups)[1].value_or("");
        const std::string letters = *(*groups)[2];
        const std::string before = i > 0 ? words[i - 1] : "";
        const std::string after = i + 1 < words.size() ? words[i + 1] : "";
        const auto rewrite = [&](const std::string& spelling) {
            words[i] = number.empty() ? spelling : number + " " + spelling;
        };
        const bool ownNumber = !number.empty();
        if (letters.size() == 3 && (ownNumber || Find::has(endsInDigit, before)) && Find::has(targetCue, after) &&
            std::find(codeList.begin(), codeList.end(), letters) == codeList.end() && Measure::named(letters).empty()) {
            std::optional<std::string> near;
            int count = 0;
            for (const auto& code : codeList) {
                if (distance(letters, code) == 1) {
                    ++count;
                    near = code;
                }
            }
            if (count == 1) {
                rewrite(*near);
                continue;
            }
        }
        if (kept(letters)) continue;
        if (!(ownNumber || Find::has(beforeCue, before) || Find::has(targetCue, after))) continue;
        if (const auto spelling = fix(letters)) rewrite(*spelling);
    }
    std::string out;
    for (const auto& w : words) {
        if (!out.empty()) out += ' ';
        out += w;
    }
    return out;
}

// Spaces are dropped and the sign is handled separately, and a leading "." gets a zero, so "-.5"
// is read as 0.5 and returned as -0.5.
std::optional<double> amount(std::string_view text) {
    std::string t;
    for (const char c : text) {
        if (c != ' ') t += c;
    }
    for (const auto& [from, to] : japaneseScales) t = platform::replacedAll(t, from, to);
    bool negative = false;
    if (t.starts_with('-')) {
        negative = true;
        t.erase(0, 1);
    }
    if (t.starts_with('.')) t.insert(0, "0");
    const auto value = Reckon::number(t);
    if (!value) return std::nullopt;
    return negative ? -*value : *value;
}

// Reads Sino-Korean or kanji numerals one character at a time. A digit waits in pending, and two
// digits in a row fail. A small unit multiplies pending, or 1, into section; a large unit
// multiplies section plus pending, or 1 when both are zero, into total. "이만삼천" gives 2×10000 +
// 3000 = 23000. Unknown characters, and results under 10, such as a lone digit or empty text, give
// nothing.
std::optional<double> sino(std::string_view text) {
    struct Numeral {
        std::string_view text;
        double value;
        int kind;  // 0 digit, 1 small unit, 2 large unit
    };
    static constexpr Numeral numerals[] = {
        {"일", 1, 0},    {"이", 2, 0},    {"삼", 3, 0},     {"사", 4, 0},     {"오", 5, 0},    {"육", 6, 0},
        {"칠", 7, 0},    {"팔", 8, 0},    {"구", 9, 0},     {"一", 1, 0},     {"二", 2, 0},    {"三", 3, 0},
        {"四", 4, 0},    {"五", 5, 0},    {"六", 6, 0},     {"七", 7, 0},     {"八", 8, 0},    {"九", 9, 0},
        {"십", 10, 1},   {"백", 100, 1},  {"천", 1000, 1},  {"十", 10, 1},    {"百", 100, 1},  {"千", 1000, 1},
        {"만", 1e4, 2},  {"억", 1e8, 2},  {"万", 1e4, 2},   {"億", 1e8, 2},
    };
    double total = 0;
    double section = 0;
    std::optional<double> pending;
    for (const auto character : platform::characters(text)) {
        const Numeral* numeral = nullptr;
        for (const Numeral& n : numerals) {
            if (n.text == character) numeral = &n;
        }
        if (numeral == nullptr) return std::nullopt;
        if (numeral->kind == 0) {
            if (pending) return std::nullopt;
            pending = numeral->value;
        } else if (numeral->kind == 1) {
            section += numeral->value * pending.value_or(1);
            pending.reset();
        } else {
            const double sum = section + pending.value_or(0);
            total += numeral->value * (sum == 0 ? 1 : sum);
            section = 0;
            pending.reset();
        }
    }
    const double value = total + section + pending.value_or(0);
    if (value < 10) return std::nullopt;
    return value;
}

// Runs only on text with kana or kanji. "12月25日" becomes "12월 25일". "3日後" first becomes "3일 後",
// then 後 is swapped, leaving the Korean word for after.
std::string japaneseDays(std::string_view text) {
    std::string t(text);
    if (!Find::has(kanaOrKanji, t)) return t;
    for (const auto& [from, to] : japaneseDayWords) t = platform::replacedAll(t, from, to);
    t = Find::replace(monthDay, t, " $1월 $2일 ");
    t = Find::replace(daysLeft, t, "까지 며칠");
    t = Find::replace(fromWord, t, "부터 ");
    t = Find::replace(daysAway, t, "$1일 $2");
    t = Find::replace(weeksAway, t, "$1주 $2");
    t = Find::replace(monthsAway, t, "$1개월 $2");
    t = Find::replace(yearsAway, t, "$1년 $2");
    t = platform::replacedAll(t, "後", "뒤");
    t = platform::replacedAll(t, "前", "전");
    t = Find::replace(spaces, t, " ");
    return std::string(platform::trimWhitespace(t));
}

// Prefers the last " = " and falls back to the last " ≈ ", whose width is measured because ≈ takes
// several bytes in UTF-8. The answer is everything after the chosen separator.
std::optional<std::string> answer(std::string_view line) {
    std::size_t at = line.rfind(" = ");
    std::size_t width = 3;
    if (at == std::string_view::npos) {
        at = line.rfind(" ≈ ");
        width = std::string_view(" ≈ ").size();
    }
    if (at == std::string_view::npos) return std::nullopt;
    return std::string(line.substr(at + width));
}

}  // namespace velmoran::ConvertWords

/*
 * Mends what a translation of a draft got wrong about day words, Japanese family names, Korean
 * place names and Korean-scale amounts. The first days() overload compares draft and translation
 * through per-language pattern tables and rewrites a nearer day (tomorrow, yesterday) into the
 * farther one the draft said. The second overload writes 글피 and 그글피 out as dates. misread only
 * reports names, while places and digits rewrite text. Regex matches come back as offsets that a
 * TextScan::ByteCursor turns into byte offsets before any splicing.
 */
#include "VelmoranKit/Engine/TranslationFacts.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <deque>
#include <optional>
#include <source_location>
#include <unordered_set>
#include <utility>

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include "Platform/Foundation/CalendarMath.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/Faithful.hpp"
#include "VelmoranKit/Engine/Wording.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Reckon.hpp"
#include "VelmoranKit/Text/Romanize.hpp"
#include "VelmoranKit/Text/Say.hpp"
#include "VelmoranKit/Text/TextScan.hpp"

namespace velmoran::TranslationFacts {

namespace {

// The day-word tables below as registered patterns.
const Find::PatternTable twoAheadPatterns{twoAhead(), std::source_location::current()};
// Built from the functions below, whose tables are function-local statics made on first call, so
// each exists by the time these globals read it.
const Find::PatternTable oneAheadPatterns{oneAhead(), std::source_location::current()};
const Find::PatternTable twoAgoPatterns{twoAgo(), std::source_location::current()};
const Find::PatternTable oneAgoPatterns{oneAgo(), std::source_location::current()};

// English only: the part of the day is captured so that twoAheadRepair can keep it in the new
// phrase.
const Find::Pattern englishTomorrowPart{R"(\btomorrow (morning|afternoon|evening|night)\b)"};
const Find::Pattern englishTomorrow{R"((?<!day after )\btomorrow\b)"};
const Find::Pattern threeDaysAhead{"글피"};

// Every match of the pattern replaced by what `make` gives for the matched
// text.
template <class Make>
std::string replaceEach(const Find::Pattern& pattern, const std::string& text, Make make) {
    // The matches are taken first and the text is rebuilt once. A match starting before the end of
    // the last one replaced, or ending before it starts, is skipped, so pieces are copied in order
    // and never overlap.
    const std::vector<Find::Match> matches = Find::ranges(pattern, text);
    if (matches.empty()) return text;
    std::string out;
    std::size_t from = 0;
    TextScan::ByteCursor cursor(text);
    for (const Find::Match& m : matches) {
        const std::size_t start = cursor.at(m.range.location);
        const std::size_t end = cursor.at(m.range.location + m.range.length);
        if (start < from || end < start) continue;
        out.append(text, from, start - from);
        out += make(std::string_view(text).substr(start, end - start));
        from = end;
    }
    out.append(text, from, std::string::npos);
    return out;
}

// ASCII letters only: a word or phrase starting with any other character keeps its case as it is.
bool startsUpper(std::string_view text) { return !text.empty() && text.front() >= 'A' && text.front() <= 'Z'; }
bool startsLower(std::string_view text) { return !text.empty() && text.front() >= 'a' && text.front() <= 'z'; }

// An English phrase put in place of a matched word keeps the word's capital:
// "Tomorrow works" becomes "The day after tomorrow works" wherever the
// sentence starts, not only at the start of the text.
std::string capitalisedLike(std::string_view matched, std::string phrase) {
    if (startsUpper(matched) && startsLower(phrase)) phrase[0] = static_cast<char>(phrase[0] - 'a' + 'A');
    return phrase;
}

// "Morgen" is also the noun "morning": "Guten Morgen", "heute Morgen" and
// "am Morgen" are not tomorrow and stay.
const Find::Pattern germanTomorrow{
    R"((?<!über)(?<!guten |heute |gestern |am |jeden |diesen |einen |schönen |vom |zum |dem |den )\bmorgen (?=früh|vormittag|nachmittag|abend|um)|(?<!über)(?<!guten |heute |gestern |am |jeden |diesen |einen |schönen |vom |zum |dem |den )\bmorgen\b)"};

// English trace: "see you tomorrow evening" becomes "see you the day after tomorrow in the
// evening". "tomorrow night" first becomes "the day after tomorrow in the night", then "at night".
// The plain pass runs last, and its look-behind for "day after " keeps it off the phrases already
// written in.
std::string twoAheadRepair(std::string translation, std::string_view to) {
    if (to == "en") {
        const std::string before = translation;
        translation = replaceEach(englishTomorrowPart, translation,
                                  [](std::string_view m) {
                                      std::string part(m.substr(m.find(' ') + 1));
                                      return capitalisedLike(m, "the day after tomorrow in the " + part);
                                  });
        // English says "at night", wherever the translation said "in the night".
        translation = platform::replacedAll(translation, "in the night", "at night");
        translation = replaceEach(englishTomorrow, translation, [](std::string_view m) {
            return capitalisedLike(m, "the day after tomorrow");
        });
        if (startsLower(translation) && startsUpper(before)) {
            translation[0] = static_cast<char>(translation[0] - 'a' + 'A');
        }
        return translation;
    }
    if (to == "zh") {
        translation = platform::replacedAll(translation, "明早", "后天早上");
        translation = platform::replacedAll(translation, "明晚", "后天晚上");
        translation = platform::replacedAll(translation, "明天", "后天");
        return translation;
    }
    // The first alternative takes "morgen " with its space when a part of the day or "um" follows,
    // and the replacement keeps that space: "morgen früh" becomes "übermorgen früh". The
    // look-behinds leave the noun after the listed words, and words already reading übermorgen,
    // untouched.
    if (to == "de") {
        translation = replaceEach(germanTomorrow, translation, [](std::string_view m) {
            return std::string(m.back() == ' ' ? "übermorgen " : "übermorgen");
        });
        translation = platform::replacedAll(translation, "  ", " ");
        return translation;
    }
    std::string_view word;
    if (to == "ko") word = "모레";
    else if (to == "ja") word = "明後日";
    else if (to == "fr") word = "après-demain";
    else if (to == "pt") word = "depois de amanhã";
    else return translation;
    // For the remaining targets, the target's own nearer-day pattern is replaced by the farther
    // word; Spanish, Italian, Vietnamese and any other target come back unchanged. find(to) is
    // non-empty here because days() calls this only after needsRepair found a nearer pattern for
    // `to`.
    return Find::replace(*oneAheadPatterns.find(to), translation, Find::escapedTemplate(word));
}

std::string twoAgoRepair(std::string translation, std::string_view to) {
    std::string_view word;
    if (to == "en") word = "the day before yesterday";
    else if (to == "ko") word = "그저께";
    else if (to == "ja") word = "一昨日";
    else if (to == "zh") word = "前天";
    else if (to == "fr") word = "avant-hier";
    else if (to == "de") word = "vorgestern";
    else return translation;
    // As in twoAheadRepair, needsRepair has already found `to` in the nearer table before days()
    // calls this.
    const Find::Pattern& pattern = *oneAgoPatterns.find(to);
    if (to == "en") {
        const std::string phrase(word);
        return replaceEach(pattern, translation, [&phrase](std::string_view m) { return capitalisedLike(m, phrase); });
    }
    return Find::replace(pattern, translation, Find::escapedTemplate(word));
}

// Steps 1 to 4 of a pass: whether the draft says only the farther day and
// the translation only the nearer one.
bool needsRepair(const Find::PatternTable& far, const Find::PatternTable& near, std::string_view translation,
                 std::string_view draft, std::string_view from, std::string_view to) {
    // True only when all four conditions hold. The source language has a farther-day pattern that
    // the draft matches, and the draft, with those matches blanked, has no nearer-day word. The
    // translation lacks the target's farther-day words and has its nearer-day word. A missing
    // table entry for either language gives false.
    const auto p2 = far.find(from);
    if (!p2 || !Find::has(*p2, draft)) return false;
    const auto p1 = near.find(from);
    if (!p1) return false;
    // A draft that names both days is left alone, since a nearer word in the translation may then
    // be right.
    if (Find::has(*p1, Find::replace(*p2, draft, " "))) return false;
    const auto q2 = far.find(to);
    if (!q2 || Find::has(*q2, translation)) return false;
    const auto q1 = near.find(to);
    return q1 && Find::has(*q1, translation);
}

// Adds n days to `now` in `calendar`, falling back to `now` itself when the addition fails. It
// writes the date as month and day in Korean order from Say::parts.
std::string dayName(int n, platform::Date now, const platform::Calendar& calendar) {
    const platform::CalendarMath math(calendar);
    const platform::Date day = math.adding(n, platform::CalendarMath::Unit::day, now).value_or(now);
    const Say::Parts parts = Say::parts(day, calendar);
    return std::to_string(parts.month) + "월 " + std::to_string(parts.day) + "일";
}

}  // namespace

namespace {

// The farther day's words are the relative-day words the wording rules read
// (one home for both), taken only in languages whose nearer day is known
// here: a draft can only be found to say the farther day alone where the
// nearer one can be told apart.
DayWords fartherDay(std::string_view key, const DayWords& nearer) {
    // Languages with no entry under `key` in Wording::said() are left out as well.
    DayWords out;
    for (const auto& [language, words] : Wording::said()) {
        if (!nearer.contains(language)) continue;
        if (const auto found = words.find(key); found != words.end()) out.emplace(language, found->second);
    }
    return out;
}

}  // namespace

const DayWords& twoAhead() {
    static const DayWords table = fartherDay("after", oneAhead());
    return table;
}

// Korean drops 내일 when 모레 follows, with or without a space, and takes the short 낼 only when it
// stands alone. The look-behinds in the Latin-script entries keep the farther-day phrase itself
// from counting as tomorrow.
const DayWords& oneAhead() {
    static const DayWords table = {
        {"ko", "내일(?! ?모레)|(?<![가-힣])낼(?![가-힣])"},
        {"en", R"((?<!day after )\btomorrow\b|\btmrw\b)"},
        {"ja", "明日|あした"},
        {"zh", "明天|明早|明晚"},
        {"es", R"((?<!pasado )\bmañana\b)"},
        {"fr", R"((?<!après-)\bdemain\b)"},
        {"de", R"((?<!über)\bmorgen\b)"},
        {"pt", R"((?<!depois de )\bamanhã\b)"},
        {"vi", "ngày mai"},
        {"it", R"(\bdomani\b)"},
    };
    return table;
}

const DayWords& twoAgo() {
    static const DayWords table = fartherDay("before", oneAgo());
    return table;
}

// The look-arounds keep longer words that contain the yesterday word, such as 一昨日, avant-hier and
// vorgestern, from counting as yesterday.
const DayWords& oneAgo() {
    static const DayWords table = {
        {"ko", "(?<!그저)어제(?!께)"},
        {"en", R"((?<!day before )\byesterday\b)"},
        {"ja", "(?<!一)昨日|きのう"},
        {"zh", "昨天"},
        {"es", R"((?<!ante)\bayer\b)"},
        {"fr", R"((?<!avant-)\bhier\b)"},
        {"de", R"((?<!vor)\bgestern\b)"},
        {"pt", R"((?<!ante)\bontem\b)"},
    };
    return table;
}

// The translation is made valid UTF-8 first. The ahead check runs before the ago check, and the
// second check sees the text as the first repair left it.
std::string days(std::string_view translation, std::string_view draft, std::string_view from, std::string_view to) {
    std::string out = platform::repairUtf8(translation);
    if (needsRepair(twoAheadPatterns, oneAheadPatterns, out, draft, from, to)) out = twoAheadRepair(std::move(out), to);
    if (needsRepair(twoAgoPatterns, oneAgoPatterns, out, draft, from, to)) out = twoAgoRepair(std::move(out), to);
    return out;
}

// Applies to every target except Korean, and only when 글피 appears; the days are counted from `now`
// in `calendar`.
std::string days(std::string_view text, std::string_view to, platform::Date now, const platform::Calendar& calendar) {
    std::string out(text);
    if (to == "ko" || !Find::has(threeDaysAhead, out)) return out;
    // 그글피 contains 글피, so it goes first; the other order would turn 그글피 into 그 followed by the
    // three-day date.
    out = platform::replacedAll(out, "그글피", dayName(4, now, calendar));
    out = platform::replacedAll(out, "글피", dayName(3, now, calendar));
    return out;
}

// --- Japanese family names -----------------------------------------------------

namespace {

// The Korean and Latin fields may list spellings separated by "|", which the patterns use as
// alternations; misread reports only the first spelling.
struct Reading {
    std::string_view han;
    std::string_view korean;
    std::string_view latin;
};

constexpr std::array<Reading, 63> readings = {{
    {"佐藤", "사토", "Sato"},
    {"鈴木", "스즈키", "Suzuki"},
    {"高橋", "다카하시|타카하시", "Takahashi"},
    {"田中", "다나카|타나카", "Tanaka"},
    {"伊藤", "이토", "Ito"},
    {"渡辺", "와타나베", "Watanabe"},
    {"渡邊", "와타나베", "Watanabe"},
    {"山本", "야마모토", "Yamamoto"},
    {"中村", "나카무라", "Nakamura"},
    {"小林", "고바야시|코바야시", "Kobayashi"},
    {"加藤", "가토|카토", "Kato"},
    {"吉田", "요시다", "Yoshida"},
    {"山田", "야마다", "Yamada"},
    {"佐々木", "사사키", "Sasaki"},
    {"松本", "마쓰모토|마츠모토", "Matsumoto"},
    {"井上", "이노우에", "Inoue"},
    {"木村", "기무라|키무라", "Kimura"},
    {"斎藤", "사이토", "Saito"},
    {"斉藤", "사이토", "Saito"},
    {"清水", "시미즈", "Shimizu"},
    {"山崎", "야마자키|야마사키", "Yamazaki|Yamasaki"},
    {"阿部", "아베", "Abe"},
    {"池田", "이케다", "Ikeda"},
    {"橋本", "하시모토", "Hashimoto"},
    {"石川", "이시카와", "Ishikawa"},
    {"山下", "야마시타", "Yamashita"},
    {"小川", "오가와", "Ogawa"},
    {"石井", "이시이", "Ishii"},
    {"長谷川", "하세가와", "Hasegawa"},
    {"後藤", "고토|고토오", "Goto"},
    {"岡田", "오카다", "Okada"},
    {"近藤", "곤도|콘도", "Kondo"},
    {"前田", "마에다", "Maeda"},
    {"藤田", "후지타", "Fujita"},
    {"遠藤", "엔도", "Endo"},
    {"青木", "아오키", "Aoki"},
    {"坂本", "사카모토", "Sakamoto"},
    {"村上", "무라카미", "Murakami"},
    {"太田", "오타", "Ota|Ohta"},
    {"金子", "가네코|카네코", "Kaneko"},
    {"藤井", "후지이", "Fujii"},
    {"福田", "후쿠다", "Fukuda"},
    {"西村", "니시무라", "Nishimura"},
    {"三浦", "미우라", "Miura"},
    {"竹内", "다케우치|타케우치", "Takeuchi"},
    {"中川", "나카가와", "Nakagawa"},
    {"岡本", "오카모토", "Okamoto"},
    {"松田", "마쓰다|마츠다", "Matsuda"},
    {"原田", "하라다", "Harada"},
    {"中野", "나카노", "Nakano"},
    {"小野", "오노", "Ono"},
    {"田村", "다무라|타무라", "Tamura"},
    {"藤原", "후지와라", "Fujiwara"},
    {"中山", "나카야마", "Nakayama"},
    {"石田", "이시다", "Ishida"},
    {"小島", "고지마|코지마", "Kojima"},
    {"和田", "와다", "Wada"},
    {"森田", "모리타", "Morita"},
    {"内田", "우치다", "Uchida"},
    {"柴田", "시바타", "Shibata"},
    {"酒井", "사카이", "Sakai"},
    {"宮崎", "미야자키", "Miyazaki"},
    {"宮本", "미야모토", "Miyamoto"},
}};

// What may follow a family name for the draft to be addressing a person.
constexpr std::string_view honorific = R"((?=様|さま|さん|君|くん|ちゃん|先生|部長|課長|係長|主任|社長|店長|氏|です|でござ|と申し|より))";

// Each reading's patterns: the name addressing someone in the draft, and its
// Korean and Latin forms.
struct ReadingPatterns {
    // `addressed` is the family name followed by a look-ahead for a title or one of the listed
    // endings, so a name that is merely mentioned does not count. `latin` is case-insensitive.
    ReadingPatterns(const Reading& r, std::source_location where)
        : addressed(std::string(r.han) + std::string(honorific), false, where),
          korean(std::string(r.korean), false, where),
          latin("(?i)" + std::string(r.latin), false, where) {}
    Find::Pattern addressed;
    Find::Pattern korean;
    Find::Pattern latin;
};

// Built in the order of readings, so readingPatterns[i] belongs to readings[i]; misread walks both
// with one index.
const std::deque<ReadingPatterns> readingPatterns = [] {
    std::deque<ReadingPatterns> out;
    for (const Reading& r : readings) out.emplace_back(r, std::source_location::current());
    return out;
}();

bool latinTarget(std::string_view to) {
    static constexpr std::array<std::string_view, 7> codes = {"en", "es", "fr", "de", "pt", "it", "vi"};
    for (const std::string_view code : codes) {
        if (code == to) return true;
    }
    return false;
}

}  // namespace

// For each table name that the draft uses with a title, returns the first Korean or Latin form
// when none of its forms appears in the translation. Targets other than Korean and the seven
// Latin-script codes give an empty list. Draft "田中様" to "en" gives {"Tanaka"} against "Dear Mr.
// Nakata" and nothing against "Dear Tanaka-san". A plain substring test runs before the regex, so
// only names the draft contains are matched.
std::vector<std::string> misread(std::string_view translation, std::string_view draft, std::string_view to) {
    const bool korean = to == "ko";
    if (!korean && !latinTarget(to)) return {};
    // Folded so that "Satō" and "SATO" read as "sato".
    const std::string searched = korean ? std::string(translation) : platform::folded(translation);
    std::vector<std::string> lacking;
    for (std::size_t i = 0; i < readings.size(); ++i) {
        const Reading& entry = readings[i];
        const ReadingPatterns& patterns = readingPatterns[i];
        if (draft.find(entry.han) == std::string_view::npos) continue;
        if (!Find::has(patterns.addressed, draft)) continue;
        const std::string_view forms = korean ? entry.korean : entry.latin;
        if (Find::has(korean ? patterns.korean : patterns.latin, searched)) continue;
        lacking.emplace_back(forms.substr(0, forms.find('|')));
    }
    return lacking;
}

// --- Korean place names ----------------------------------------------------------

namespace {

using Romanize::finalLetters;
using Romanize::initialLetters;
using Romanize::vowelLetters;

// A final carried into a following ㅇ; a place name keeps one sound of ㄳ,
// ㄵ and ㅄ where a person's name keeps both.
constexpr std::array<std::string_view, 28> carriedLetters = {"",  "g",  "kk", "k", "n",  "n",  "n", "d", "r",  "lg",
                                                             "lm", "lb", "ls", "lt", "lp", "r",  "m", "b", "p", "s",
                                                             "ss", "ng", "j",  "ch", "k",  "t",  "p", ""};

constexpr int initialN = 2;       // ㄴ
constexpr int initialR = 5;       // ㄹ
constexpr int initialM = 6;       // ㅁ
constexpr int initialSilent = 11; // ㅇ

// Group 1 holds two to five syllables and group 2 the place suffix. The look-ahead needs a
// non-Hangul character, a listed particle or word, or the end, so a longer word that only begins
// like a place name is not taken.
const Find::Pattern placeWord{
    R"(([가-힣]{2,5})(동|로|길|역|구|읍|면|궁|시장)(?=[^가-힣]|[0-9]|에서|에|으로|까지|에는|은|는|을|를|이|가|쪽|앞|카페|근처|$))"};
// A capitalised word with at most one hyphenated lower-case part, so a romanised name with a
// "-dong" ending reads as one word.
const Find::Pattern latinWord{R"(\b[A-Z][a-z]+(?:-[a-z]+)?\b)"};

// 역 and 시장 map to a space that places() trims away, leaving the bare name; 궁 is joined without a
// hyphen. Any other suffix maps to nothing.
std::string_view suffixText(std::string_view suffix) {
    static const std::map<std::string_view, std::string_view> table = {
        {"동", "-dong"}, {"로", "-ro"}, {"길", "-gil"}, {"구", "-gu"},  {"읍", "-eup"},
        {"면", "-myeon"}, {"역", " "},  {"궁", "gung"}, {"시장", " "},
    };
    const auto it = table.find(suffix);
    return it == table.end() ? std::string_view() : it->second;
}

std::string_view trimSpacesAndTabs(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The letters of a text, lower-cased; everything else dropped.
std::vector<char32_t> letterKey(std::string_view text) {
    // "Yeonnam-dong" gives the letters of "yeonnamdong", so case, hyphens and spaces no longer
    // count when words are compared.
    std::vector<char32_t> key;
    std::size_t i = 0;
    while (i < text.size()) {
        const char32_t c = TextScan::nextScalar(text, i);
        if (u_isalpha(static_cast<UChar32>(c))) key.push_back(static_cast<char32_t>(u_tolower(static_cast<UChar32>(c))));
    }
    return key;
}

// A translation rarely names more places than this; the bound keeps the
// repair linear in the translation however many the draft holds.
constexpr std::size_t mostPlaces = 64;

// Whether the word `w` of the translation is a near miss of `expected`.
bool nearMiss(std::string_view w, const std::vector<char32_t>& k, bool expectedHyphen) {
    // A near miss has at least five letters and differs from the expected letters while starting
    // with the same one. It is within k.size()/5 edits (one when k has fewer than five letters)
    // and has a hyphen exactly when the expected name has one. For an expected "Yeonnam-dong" (11
    // letters, 2 edits allowed), "Yeonam-dong" is a near miss, while "Yeonnam-dong" itself is
    // equal and is not.
    if (platform::characterCount(w) < 5) return false;
    const std::vector<char32_t> g = letterKey(w);
    if (g == k || g.size() < 5 || k.empty() || g.front() != k.front()) return false;
    const std::size_t allowed = k.size() >= 5 ? k.size() / 5 : 1;
    // The distance is at least the difference in length: a long word is
    // turned away before any table is filled.
    const std::size_t apart = g.size() > k.size() ? g.size() - k.size() : k.size() - g.size();
    if (apart > allowed) return false;
    if (Faithful::distance(g, k) > allowed) return false;
    return (w.find('-') != std::string_view::npos) == expectedHyphen;
}

}  // namespace

// Text made only of Hangul syllables is romanised; any other text is returned unchanged. Each
// syllable adds its initial and vowel letters, and its final then depends on the next syllable.
// The final is carried over a silent ㅇ, assimilated before ㄴ, ㄹ or ㅁ, or written plainly.
// `override` replaces the next syllable's initial where assimilation changes that too.
std::string romanised(std::string_view text) {
    if (text.empty()) return "";
    if (!TextScan::allSyllables(text)) return std::string(text);
    std::vector<char32_t> syllables;
    std::size_t at = 0;
    while (at < text.size()) syllables.push_back(TextScan::nextScalar(text, at));

    std::string out;
    std::string_view override;
    bool overridden = false;
    for (std::size_t i = 0; i < syllables.size(); ++i) {
        const char32_t s = syllables[i];
        const auto fin = static_cast<std::size_t>(TextScan::finalOf(s));
        out.append(overridden ? override : initialLetters[static_cast<std::size_t>(TextScan::initialOf(s))]);
        out.append(vowelLetters[static_cast<std::size_t>(TextScan::medialOf(s))]);
        overridden = false;
        if (fin == 0) continue;
        if (i + 1 == syllables.size()) {
            out.append(finalLetters[fin]);
            continue;
        }
        const int next = TextScan::initialOf(syllables[i + 1]);
        if (next == initialSilent) {
            out.append(carriedLetters[fin]);
            continue;
        }
        const std::string_view f = finalLetters[fin];
        const bool nasalNext = next == initialN || next == initialR || next == initialM;
        // A final "k" before ㄴ, ㄹ or ㅁ is written "ng", and before ㄹ the next initial becomes "n";
        // a final "p" becomes "m" in the same way.
        if (f == "k" && nasalNext) {
            out.append("ng");
            overridden = next == initialR;
            override = "n";
        } else if (f == "t" && (next == initialN || next == initialM)) {
            out.append("n");
        } else if (f == "p" && nasalNext) {
            out.append("m");
            overridden = next == initialR;
            override = "n";
        } else if ((f == "n" && next == initialR) || (f == "l" && (next == initialR || next == initialN))) {
            out.append("l");
            overridden = true;
            override = "l";
        } else if ((f == "m" || f == "ng") && next == initialR) {
            out.append(f);
            overridden = true;
            override = "n";
        } else {
            out.append(f);
        }
    }
    if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
    return out;
}

// Collects up to 64 distinct expected spellings from the draft's place names. For each spelling,
// it scans the translation's capitalised words, sorts each distinct word once into near misses and
// others, and replaces every near-miss word with the expected spelling. Each spelling works on the
// text the previous one left.
std::string places(std::string_view translation, std::string_view draft) {
    std::string out(translation);
    const std::vector<Find::Groups> found = Find::all(placeWord, draft);
    if (found.empty()) return out;

    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    for (const Find::Groups& g : found) {
        if (g.size() < 3 || !g[1] || !g[2]) continue;
        std::string expected(trimSpacesAndTabs(romanised(*g[1]) + std::string(suffixText(*g[2]))));
        // The same name twice mends nothing more the second time.
        if (seen.insert(expected).second) names.push_back(std::move(expected));
        if (names.size() == mostPlaces) break;
    }

    for (const std::string& expected : names) {
        const std::vector<char32_t> k = letterKey(expected);
        if (k.empty()) continue;
        const bool hyphen = expected.find('-') != std::string::npos;
        // Remade on every pass, because the match offsets and the spans below refer to this copy,
        // not to `out`.
        const std::string valid = platform::repairUtf8(out);
        const std::vector<Find::Match> words = Find::ranges(latinWord, valid);
        TextScan::ByteCursor cursor(valid);
        std::vector<std::pair<std::size_t, std::size_t>> spans;
        // The views point into `valid`, which lives through the whole pass; the two sets keep
        // nearMiss from running twice on the same word.
        std::unordered_set<std::string_view> misses;
        std::unordered_set<std::string_view> fine;
        for (const Find::Match& m : words) {
            const std::size_t start = cursor.at(m.range.location);
            const std::size_t end = cursor.at(m.range.location + m.range.length);
            spans.emplace_back(start, end);
            const std::string_view w = std::string_view(valid).substr(start, end - start);
            if (misses.contains(w) || fine.contains(w)) continue;
            (nearMiss(w, k, hyphen) ? misses : fine).insert(w);
        }
        if (misses.empty()) continue;
        // Every occurrence of a near-miss word goes, as a whole word: a
        // longer word that merely contains it is another word and stays.
        std::string mended;
        std::size_t from = 0;
        for (const auto& [start, end] : spans) {
            if (!misses.contains(std::string_view(valid).substr(start, end - start))) continue;
            mended.append(valid, from, start - from);
            mended.append(expected);
            from = end;
        }
        mended.append(valid, from, std::string::npos);
        out = std::move(mended);
    }
    return out;
}

// --- Korean-scale amounts ----------------------------------------------------------

namespace {

// Accepts only digits with at most one point and at least one digit, so "", "." and "1.2.3" give
// nothing.
std::optional<double> decimal(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    bool point = false;
    bool digit = false;
    for (const char c : digits) {
        if (c == '.') {
            if (point) return std::nullopt;
            point = true;
        } else if (c >= '0' && c <= '9') {
            digit = true;
        } else {
            return std::nullopt;
        }
    }
    if (!digit) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

// The value of one number part: "5천" 5000, "1,500" 1500, "2천5백" 2500.
std::optional<double> small(std::string_view text) {
    // Commas are skipped and digits and points gather; any other character must be a unit with a
    // number before it. "2천5백" is 2×1000 + 5×100 = 2500, while "천" alone or "5만" gives nothing. A
    // number left at the end is added as it is.
    static const std::map<std::string_view, double> units = {{"천", 1000}, {"백", 100}, {"십", 10}};
    double total = 0;
    std::string buffer;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t start = i;
        const char32_t c = TextScan::nextScalar(text, i);
        if (c == ',') continue;
        if ((c >= '0' && c <= '9') || c == '.') {
            buffer.push_back(static_cast<char>(c));
            continue;
        }
        const auto number = decimal(buffer);
        const auto unit = units.find(text.substr(start, i - start));
        if (!number || unit == units.end()) return std::nullopt;
        total += *number * unit->second;
        buffer.clear();
    }
    return total + decimal(buffer).value_or(0);
}

constexpr std::string_view numberPart = R"((?:[0-9][0-9,]*(?:\.[0-9]+)?(?:천|백|십)?(?:[0-9]+(?:천|백|십))*))";

// Three groups: the part before 억, the part before 만, and the rest. An optional space may follow 억
// or 만, and the amount must be followed by a listed unit or particle, white space, punctuation or
// the end. The leading look-behind keeps a match from starting inside a longer number.
const Find::Pattern amountPattern{
    R"((?<![0-9.,])(?:()" + std::string(numberPart) + R"()억)?(?:(?<=억) ?)?(?:()" + std::string(numberPart) +
        R"()만)?(?:(?<=만) ?|(?<=억) ?)?()" + std::string(numberPart) +
        R"()?(?= ?(?:원|달러|불|엔|위안|유로|명|개|건|부|대|장|권|평|톤|회|번|배|정도|쯤|이|을|를|은|는|에|으로|씩|짜리|\s|[.,!?~)]|$)))",
    true};
const Find::Pattern amountGate{"[0-9] ?(?:억|만|천|백)"};

bool amountUnit(char16_t c) {
    return (c >= u'0' && c <= u'9') || c == u',' || c == u'.' || c == u' ' || c == u'억' || c == u'만' ||
           c == u'천' || c == u'백' || c == u'십';
}
bool plainDigit(char16_t c) { return (c >= u'0' && c <= u'9') || c == u',' || c == u'.'; }

// Longer runs of digits, commas and points than this are never read as one
// amount: a value below 10^15 needs far fewer, and the bound keeps the
// pattern's backtracking over a run constant, so the pass stays linear.
constexpr int32_t longestRun = 40;

// Offsets are UTF-16 units of the widened text; parts holds groups 1 to 3 and stays empty for a
// group that did not take part.
struct Found {
    int32_t start = 0;
    int32_t end = 0;
    std::array<std::optional<icu::UnicodeString>, 3> parts;
};

// Every match of the amount pattern, in text order. Matches hold only digits,
// separators, scale words and spaces, so the pattern runs over those stretches
// alone while its look-arounds still see the whole text.
std::vector<Found> amountMatches(const icu::RegexPattern& pattern, const icu::UnicodeString& text) {
    std::vector<Found> found;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(text, status));
    if (U_FAILURE(status) || !matcher) return found;
    // Transparent bounds let the look-arounds see characters outside each region, and
    // non-anchoring bounds keep "$" at the text's real end instead of the region's.
    matcher->useTransparentBounds(true);
    matcher->useAnchoringBounds(false);

    auto search = [&](int32_t start, int32_t limit) {
        bool digit = false;
        for (int32_t i = start; i < limit && !digit; ++i) digit = text[i] >= u'0' && text[i] <= u'9';
        if (!digit) return;
        UErrorCode s = U_ZERO_ERROR;
        matcher->region(start, limit, s);
        if (U_FAILURE(s)) return;
        while (matcher->find()) {
            UErrorCode e = U_ZERO_ERROR;
            Found f;
            f.start = matcher->start(e);
            f.end = matcher->end(e);
            for (int32_t g = 1; g <= 3; ++g) {
                const int32_t gs = matcher->start(g, e);
                const int32_t ge = matcher->end(g, e);
                if (U_SUCCESS(e) && gs >= 0 && ge >= gs) f.parts[static_cast<std::size_t>(g - 1)] = text.tempSubStringBetween(gs, ge);
            }
            if (U_FAILURE(e)) return;
            found.push_back(std::move(f));
        }
    };

    const int32_t length = text.length();
    int32_t i = 0;
    while (i < length) {
        if (!amountUnit(text[i])) {
            ++i;
            continue;
        }
        int32_t stretch = i;
        while (i < length && amountUnit(text[i])) {
            if (!plainDigit(text[i])) {
                ++i;
                continue;
            }
            const int32_t run = i;
            while (i < length && plainDigit(text[i])) ++i;
            // A run of more than 40 digits, commas and points splits the stretch. What came before
            // the run is searched, and the next stretch starts after it, so the run itself is
            // never searched.
            if (i - run > longestRun) {
                search(stretch, run);
                stretch = i;
            }
        }
        search(stretch, i);
    }
    return found;
}

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace

// Korean, Japanese and Chinese targets keep their scale words. For other targets, each match
// holding 억, 만, 천 or 백 is valued and shown through Reckon::show, spliced from `source`, the valid
// UTF-8 copy.
std::string digits(std::string_view text, std::string_view to) {
    if (to == "ko" || to == "ja" || to == "zh") return std::string(text);
    if (!Find::has(amountGate, text)) return std::string(text);
    const auto pattern = Find::cached(amountPattern);
    if (!pattern) return std::string(text);

    const TextScan::Valid valid(text);
    const std::string_view source = valid.view();
    const icu::UnicodeString wide = icu::UnicodeString::fromUTF8(icu::StringPiece(source.data(), static_cast<int32_t>(source.size())));
    const std::vector<Found> found = amountMatches(*pattern, wide);
    if (found.empty()) return std::string(text);

    std::string out;
    std::size_t from = 0;
    TextScan::ByteCursor cursor(source);
    for (const Found& f : found) {
        const std::string whole = utf8(wide.tempSubStringBetween(f.start, f.end));
        // A match with none of these words, such as "1,500" or "5십", is left as written.
        if (whole.find("억") == std::string::npos && whole.find("만") == std::string::npos &&
            whole.find("천") == std::string::npos && whole.find("백") == std::string::npos) {
            continue;
        }
        auto read = [&](std::size_t k) {
            return f.parts[k] ? small(utf8(*f.parts[k])).value_or(0) : 0.0;
        };
        const double a = read(0);
        const double b = read(1);
        double c = read(2);
        // "1억 5천" matches with no 만 part, so its last part is read as 5천만: a = 1 and c = 5000 ×
        // 10000, giving a value of 150,000,000.
        if (a > 0 && b == 0 && f.parts[2]) {
            // "1억 5천" is 1억 5천만.
            const std::string rest = utf8(*f.parts[2]);
            if (rest.ends_with("천") || rest.ends_with("백")) c *= 10000;
        }
        const double value = a * 100000000 + b * 10000 + c;
        // Values under 1000, from 1e15 up, or with a fraction are left as written. "1.5천" (1500)
        // is shown, while "0.5천" (500) and "1.2345천" (1234.5) are not.
        if (!(value >= 1000 && value < 1e15) || std::floor(value) != value) continue;
        std::string shown = Reckon::show(value, 2);
        // When the match took the space after 억 or 만, as in "3만 원", the space is written back.
        if (whole.ends_with(' ')) shown += ' ';
        const std::size_t start = cursor.at(static_cast<std::size_t>(f.start));
        const std::size_t end = cursor.at(static_cast<std::size_t>(f.end));
        if (start < from || end < start) continue;
        out.append(source, from, start - from);
        out.append(shown);
        from = end;
    }
    // When nothing was replaced, the input comes back exactly as given, not the repaired copy.
    if (from == 0 && out.empty()) return std::string(text);
    out.append(source, from, std::string_view::npos);
    return out;
}

}  // namespace velmoran::TranslationFacts

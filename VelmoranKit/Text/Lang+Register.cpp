/*
 * Judges whether Korean text is written in the polite or the casual register, from the way its
 * clauses end. `registerOf` takes the text from `letters`, blanks quotations, breaks it into
 * clauses at punctuation, newlines and jamo such as ㅋ and ㅠ, and keeps each clause's last word
 * that has a letter. It then classifies each word with `polite` and lets the two kinds of endings
 * vote, with the final clause weighing most. Weaker whole-text cues are tried afterwards. `formal`
 * and `endsPolitely` reuse `letters` and `polite` to answer narrower questions about the same
 * text.
 */
#include <algorithm>
#include <array>

#include <unicode/uchar.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Keyboard/Hangul.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Lang.hpp"
#include "VelmoranKit/Text/TextScan.hpp"

namespace velmoran::Lang {

namespace {

// A quotation runs at most 200 characters and may not cross a newline, so quoted speech in another
// register does not count. An opening quote that is never closed leaves the text unchanged.
const Find::Pattern quotationPattern{R"([\"“'‘][^\"”'’\n]{1,200}[\"”'’])"};
const Find::Pattern clauseBreakPattern{R"([.?!~…,;:()\nㅠㅜㅎㅋ^]+)"};
// Tested against one end word that holds only letters, and anchored at its end. The `^[가사타차]`
// branch only matches when the whole word is that one syllable. The `(?<!하)나가` branch keeps "하나가"
// from counting as a casual 나가.
const Find::Pattern casualEndingPattern{
    R"((?:해|보내|힘내|어|아|야|지|니|냐|래|게|자|줘|네|음|함|데|께|셈|임|돼|봐|와|써|려|마|라|다|걸|거든|구나|더라|잖아|[가-힣]까|(?:간|온|한|된|신|인|난|산|준|본|는|았|었|였|했|갔|왔|됐|있|없|싫|좋|많|같)대|^[가사타차]|(?:안|못|잘|빨리|같이|먼저|돌아|(?<!하)나|들어|올라|내려|다녀|걸어|뛰어)가)$)"};
// Run over the whole text and then confirmed word by word with `polite`, because a hit here can
// sit inside a clause instead of at its end.
const Find::Pattern politeEndingPattern{
    R"((?:습니다|니다|세요|셔요|십시오|어요|아요|해요|예요|에요|네요|군요|까요|나요|거든요|는데요|려요|드려요|죠|래요|게요)(?: |$))"};
const Find::Pattern chatMarksPattern{R"((?:^|\s)ㄱ[?!~]{0,6}\s{0,6}$|ㅋㅋ|ㄱㄱ|ㅇㅇ)"};
const Find::Pattern casualCuesPattern{R"(^야[ ,!]|(?:[가-힣][다라자]니까|[가-힣]거든|[가-힣]잖아)(?: |$))"};
const Find::Pattern pastCasualPattern{
    R"((?:[았었했갔왔됐였]어|[았었했갔왔됐였]음|[았었했갔왔됐였]다|거든|구나|더라|잖아|이야|거야|거임|줘|[할갈볼줄]게)$)"};
const Find::Pattern formalWordPattern{R"([가-힣]+(?:니다|니까|십시오)(?=[\s.?!~…)]|$))"};
const Find::Pattern softEndingPattern{R"((?:[가-힣][요용욥]|[아어해네세]여|죠)(?:[\s.?!~…,)]|$))"};
const Find::Pattern fixedPolitePattern{R"((?:십시오|드림|올림|죠)$)"};
const Find::Pattern formalTailPattern{R"((?:니다|니까)$)"};
const Find::Pattern trailingMarksPattern{R"([\s.?!~…)ㅠㅜㅎㅋ]+$)"};

// These are whole words ending in 요 that `polite` rejects. The match is on the entire word, so
// "주요" is rejected, but a longer word such as "필요해요" is still judged by its own last syllables.
constexpr std::array<std::string_view, 8> yoNouns = {"주요", "수요", "소요", "개요", "고요", "화요", "토요", "요요"};
// Syllables after which 요 still ends a polite sentence despite their final consonant.
constexpr std::string_view closedBeforeYo = "군든걸은는을만";
constexpr std::array<std::string_view, 3> politeAnswers = {"넵", "네네", "네"};

// The last n characters; only the text's last bytes are segmented, so a
// huge word costs no more than a short one.
std::string_view lastCharacters(std::string_view text, std::size_t n) {
    // The window is 64 bytes per character wanted, plus one spare. For n = 1, only the last 128
    // bytes, cut at a scalar boundary, are split into characters.
    return platform::suffixCharacters(TextScan::lastAtScalar(text, 64 * (n + 1)), n);
}

bool isLetterCharacter(std::string_view character) {
    const auto c = TextScan::firstScalar(character);
    return c && (U_GET_GC_MASK(static_cast<UChar32>(*c)) & U_GC_L_MASK) != 0;
}

// Splits on whitespace decoded one scalar at a time. Runs of whitespace collapse, and leading or
// trailing whitespace produces no empty pieces.
std::vector<std::string_view> splitWhitespace(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t i = 0;
    std::size_t start = 0;
    bool inPiece = false;
    while (i < text.size()) {
        const std::size_t at = i;
        const char32_t c = TextScan::nextScalar(text, i);
        const bool space = platform::isWhitespaceOrNewline(c);
        if (space && inPiece) {
            pieces.push_back(text.substr(start, at - start));
            inPiece = false;
        } else if (!space && !inPiece) {
            start = at;
            inPiece = true;
        }
    }
    if (inPiece) pieces.push_back(text.substr(start));
    return pieces;
}

// The clause's last word that has a letter, with everything but letters removed.
std::optional<std::string> endWord(std::string_view clause) {
    // Walks the pieces from the last one backwards, so a trailing piece with no letters, such as
    // an emoji or a blanked number, is skipped. Non-letters are dropped inside the word too:
    // "했어요!!" gives "했어요".
    const auto pieces = splitWhitespace(clause);
    for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece) {
        std::string word;
        for (const std::string_view character : platform::characters(*piece)) {
            if (isLetterCharacter(character)) word.append(character);
        }
        if (!word.empty()) return word;
    }
    return std::nullopt;
}

}  // namespace

bool polite(std::string_view input) {
    const TextScan::Valid valid(input);
    const std::string_view word = valid.view();
    // These fixed endings count as polite before any syllable check.
    if (Find::has(fixedPolitePattern, word)) return true;
    // For a -니다 or -니까 word, only the syllable just before those two characters decides, by its
    // final consonant code. A word that is only "니다" has nothing before it and falls through to
    // the later checks.
    if (Find::has(formalTailPattern, word)) {
        const std::string_view rest = word.substr(0, word.size() - lastCharacters(word, 2).size());
        if (!rest.empty()) {
            if (const auto syllable = TextScan::syllableOf(lastCharacters(rest, 1))) {
                const int final = TextScan::finalOf(*syllable);
                return final == 16 || final == 17 || final == 18;
            }
        }
    }
    const std::string_view last = lastCharacters(word, 1);
    // A lone "요" fails this branch (there is nothing before it), falls through to the answer list,
    // and is not polite.
    if (last == "요" && last.size() < word.size()) {
        if (std::find(yoNouns.begin(), yoNouns.end(), word) != yoNouns.end()) return false;
        const std::string_view p = lastCharacters(word.substr(0, word.size() - last.size()), 1);
        // Compares UTF-8 bytes. Because UTF-8 keeps code point order, the range check picks out
        // Hangul syllables. An open syllable before 요 makes the word polite: for "해요", 해 has no
        // final consonant, so the result is true.
        if (!Hangul::closed(p) && p >= std::string_view("가") && p <= std::string_view("힣")) return true;
        // A closed syllable before 요 counts only if it is in `closedBeforeYo`. "거든요" passes
        // through 든. "학생요" fails, because 생 is closed and not listed.
        for (std::size_t i = 0; i < closedBeforeYo.size();) {
            const std::size_t at = i;
            TextScan::nextScalar(closedBeforeYo, i);
            if (p == closedBeforeYo.substr(at, i - at)) return true;
        }
        return false;
    }
    // Short answers must match the whole word exactly.
    return std::find(politeAnswers.begin(), politeAnswers.end(), word) != politeAnswers.end();
}

std::optional<Register> registerOf(std::string_view input) {
    const TextScan::Valid valid(input);
    const std::string_view text = valid.view();
    // Detection is run with Korean as the only preference. Text that still detects as another
    // language has no register.
    if (detect(text, {"ko"}) != "ko") return std::nullopt;

    // `letters` has already blanked code, links, addresses and digits. Quotations are removed
    // next, so the remaining clause breaks reflect the writer's own sentences.
    const std::string plain = Find::replace(quotationPattern, letters(text), " ");
    const std::string broken = Find::replace(clauseBreakPattern, plain, "\n");

    std::vector<std::string> ends;
    std::size_t start = 0;
    // Using `<=` together with `end + 1` makes the loop handle the segment after the last newline.
    // Empty segments between consecutive breaks are skipped.
    while (start <= broken.size()) {
        std::size_t end = broken.find('\n', start);
        if (end == std::string::npos) end = broken.size();
        if (end > start) {
            if (auto word = endWord(std::string_view(broken).substr(start, end - start))) ends.push_back(std::move(*word));
        }
        start = end + 1;
    }

    std::size_t politeCount = 0;
    std::vector<bool> isPolite;
    isPolite.reserve(ends.size());
    for (const std::string& word : ends) {
        isPolite.push_back(polite(word));
        if (isPolite.back()) ++politeCount;
    }
    // With any polite ending, a polite last clause decides at once. Otherwise the casual-looking
    // ends are counted. For ["감사합니다", "먹어", "가자"], the count is 1 polite against 2 casual, so the
    // function falls through, and the last word, "가자", makes the text casual.
    if (politeCount >= 1) {
        if (isPolite.back()) return Register::polite;
        std::size_t casualCount = 0;
        for (std::size_t i = 0; i < ends.size(); ++i) {
            if (!isPolite[i] && Find::has(casualEndingPattern, ends[i])) ++casualCount;
        }
        if (politeCount >= casualCount) return Register::polite;
    }
    if (!ends.empty() && Find::has(casualEndingPattern, ends.back())) return Register::casual;
    // A polite ending seen anywhere still outweighs a last clause that did not look casual.
    if (politeCount >= 1) return Register::polite;
    if (Find::has(politeEndingPattern, plain)) {
        for (const std::string_view piece : splitWhitespace(plain)) {
            if (polite(piece)) return Register::polite;
        }
    }
    // The remaining checks are weaker cues: chat marks, casual openers or connectives, and
    // past-tense casual ends on any clause.
    if (Find::has(chatMarksPattern, plain)) return Register::casual;
    if (Find::has(casualCuesPattern, plain)) return Register::casual;
    for (const std::string& word : ends) {
        if (Find::has(pastCasualPattern, word)) return Register::casual;
    }
    return std::nullopt;
}

// True only when some -니다, -니까 or -십시오 word passes `polite` and no soft -요 ending appears
// anywhere. "감사합니다 좋아요" is therefore not formal, because "좋아요" matches the soft pattern.
bool formal(std::string_view text) {
    const std::string reduced = letters(text);
    bool found = false;
    for (const Find::Groups& match : Find::all(formalWordPattern, reduced)) {
        // The first entry of the match is tested. A match without one is skipped.
        if (match.front() && polite(*match.front())) {
            found = true;
            break;
        }
    }
    if (!found) return false;
    return !Find::has(softEndingPattern, reduced);
}

bool endsPolitely(std::string_view input) {
    const TextScan::Valid valid(input);
    // Only the last 80 characters of the reduced text are examined. Trailing marks and whitespace
    // are stripped, then the last word delimited by a space, tab or newline is tested. If nothing
    // is left, the result is false.
    const std::string tail{platform::suffixCharacters(letters(valid.view()), 80)};
    const std::string bare = Find::replace(trailingMarksPattern, tail, "");
    std::size_t end = bare.size();
    while (end > 0 && (bare[end - 1] == ' ' || bare[end - 1] == '\t' || bare[end - 1] == '\n')) --end;
    std::size_t start = end;
    while (start > 0 && bare[start - 1] != ' ' && bare[start - 1] != '\t' && bare[start - 1] != '\n') --start;
    if (start == end) return false;
    return polite(std::string_view(bare).substr(start, end - start));
}

}  // namespace velmoran::Lang

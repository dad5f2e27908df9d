// Korean mending: letters (a Hangul syllable, a Latin letter or a digit) as
// units, changes judged on their jamo; then the common misspellings corrected
// outside code spans.
#include <algorithm>
#include <array>
#include <deque>
#include <map>
#include <set>
#include <optional>
#include <source_location>
#include <tuple>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/Faithful+Units.hpp"
#include "VelmoranKit/Engine/Faithful.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Lang.hpp"

namespace velmoran::Faithful {
namespace {

constexpr std::array<Wrong, 53> wrongRows{{
    {"됬", "됐"},
    {"됏", "됐"},
    {"되(?=요(?:[\\s.?!~…ㅠㅋㅎ]|$)|서(?:요)?(?:[\\s.?!~…]|$)|야(?:지|죠|돼|하|겠))", "돼"},
    {"안되(?=[\\s.?!~…]|$)", "안 돼"},
    {"([가-힣])읍니다", "$1습니다"},
    {"슴니다", "습니다"},
    {"함니다", "합니다"},
    {"임니다", "입니다"},
    {"드림니다", "드립니다"},
    {"감니다", "갑니다"},
    {"됨니다", "됩니다"},
    {"(?<=[가-힣])께(?=요?(?:[\\s.?!~…ㅠㅋㅎ]|$))(?<=[할갈볼줄올낼릴을킬일]께)", "게"},
    {"같애", "같아"},
    {"어떡게", "어떻게"},
    {"몇일", "며칠"},
    {"왠만", "웬만"},
    {"어의없", "어이없"},
    {"오랫만", "오랜만"},
    {"설겆이", "설거지"},
    {"희안", "희한"},
    {"뵈요", "봬요"},
    {"거에요", "거예요"},
    {"이예요", "이에요"},
    {"햇(?=어|다|는데|던|습|더라|네요|을까|지만|구나|음|고(?=[\\s,.~]|$))", "했"},
    {"(?<!타)겟(?=[어다습지네죠나])", "겠"},
    {"봣", "봤"},
    {"갓(?=[어다습]|는데)", "갔"},
    {"왓(?=[어다습]|는데)", "왔"},
    {"엇(?=[어다습]|는데|지[만요])(?<=[가-힣]엇)", "었"},
    {"(?<!빼)앗(?=[어다습]|는데|지[만요])(?<=[가-힣]앗)", "았"},
    {"렷(?=[어다습]|는데)", "렸"},
    {"졋(?=[어다습]|는데)", "졌"},
    {"셧(?=어|다(?!운)|습|는데)", "셨"},
    {"켯(?=[어다습던]|는데)", "켰"},
    {"(?<!여)럿(?=[어다습]|는데)", "렀"},
    {"둿", "뒀"},
    {"줫", "줬"},
    {"됫", "됐"},
    {"쳣", "쳤"},
    {"겻(?=[어다습]|는데)", "겼"},
    {"랏(?=[어다습]|는데)", "랐"},
    {"(?<!시)냇(?=[어다습]|는데)", "냈"},
    {"바꼈(?=[어다습는던네지])", "바뀌었"},
    {"잇(?=어|었|으[면니세시])", "있"},
    {"놧", "놨"},
    {"(?<=[가-힣])갓(?=지(?:[\\s.?!~ㅋㅎㅠㅜㅡ]|$))", "갔"},
    {"(?<=[가-힣])왓(?=지(?:[\\s.?!~ㅋㅎㅠㅜㅡ]|$))", "왔"},
    {"(?<=[가-힣])(려|다|라)구(?=요)", "$1고"},
    {"(?<=[가-힣])도돼(?=[\\s.?!~…ㅠㅋㅎ]|$)", "도 돼"},
    {"해어(?=[지졌져진질]|지자)", "헤어"},
    {"(?<=[가-힣])(이|했|갔|왔|있|없|같|었|았|겠|였)자나(?=요|[\\s?!.~ㅋㅎㅠ]|$)", "$1잖아"},
    {"아니구(?=[\\s,.]|$)", "아니고"},
    {"(?<=[아어해네세나까지와워돼봐줘려])여(?=[\\s.?!~…ㅠㅋㅎ]*(?:$|[\\n.?!]))", "요"},
}};

// Each row is compiled once, in table order, so index k matches wrongRows[k]. A deque keeps
// compiled patterns in place as later ones are added.
const std::deque<Find::Pattern> wrongPatterns = [] {
    std::deque<Find::Pattern> out;
    for (const Wrong& row : wrongRows) out.emplace_back(std::string(row.pattern), false, std::source_location::current());
    return out;
}();

// Found anywhere in the draft, a Hangul syllable followed by one of these endings, then a space,
// sentence punctuation or the end, marks the draft as plain style in the constructor.
const Find::Pattern plainStyle{"[가-힣](?:다|음|임|함|야|지|어|아|해|냐|자|라|가|와|돼|줘|때|래|대|네|걸|데)(?:[\\s.?!~…]|$)"};
// Matches against the joined letters of a run, which carry no gaps, so the ending must close the
// run.
const Find::Pattern politeEnd{"(?:요|니다|니까|세요)$"};
// An inserted run is accepted only when its whole text is one of these.
const Find::Pattern addedEnding{"^(?:요|해요|합니다|입니다|이에요|예요|돼요|됩니다|드립니다|드려요|해|야|이야|어|아|돼)$"};
// A put-back piece that begins with one of these keeps the draft's own gap rather than taking the
// result's.
const Find::Pattern endingStart{"^(?:죠|요|용|네요|나요|까요|지|대|래|냐|는데|고요|군요|합|함|해|했|됩|돼|됐|된)"};
// A draft run with one of these endings that closes a sentence is held to the stricter jamo ratio
// of 0.4.
const Find::Pattern sentenceEnding{"(?:다|까|죠|요|용|네|대|래|냐|지|야|어|아|해|게|자|라|걸|군|든|데|니)$"};

// A run inserted into the result whose whole text is one of these is always accepted.
const std::set<std::string, std::less<>> particles{"을", "를", "이", "가", "은", "는", "에", "의", "도",
                                                   "와", "과", "로", "으로", "에서", "께", "만", "랑"};
// Checked one letter at a time, so only single-syllable entries can match.
const std::set<std::string, std::less<>> negations{"안", "않", "못", "말", "없"};
// Keyed by the draft run's joined letters. The result run passes when it equals the full form or
// starts with it with spaces removed. Runs carry no spaces, so "왤케" to "왜 이렇게" is compared as
// "왜이렇게".
const std::map<std::string, std::string, std::less<>> shortForms{
    {"낼", "내일"},   {"담", "다음"},     {"걍", "그냥"},     {"넘", "너무"},     {"젤", "제일"},
    {"첨", "처음"},   {"글고", "그리고"}, {"근까", "그러니까"}, {"땜에", "때문에"}, {"땜", "때문"},
    {"갠", "개인"},   {"욜", "요일"},     {"쫌", "좀"},       {"점", "좀"},       {"머", "뭐"},
    {"모", "뭐"},     {"머야", "뭐야"},   {"샘", "선생님"},   {"쌤", "선생님"},   {"조은", "좋은"},
    {"마니", "많이"}, {"일케", "이렇게"}, {"글케", "그렇게"}, {"어케", "어떻게"}, {"왤케", "왜 이렇게"},
    {"암튼", "아무튼"}, {"여", "요"},     {"염", "요"},       {"욤", "요"},       {"슴", "습"},
    {"셈", "세요"},   {"삼", "세요"},     {"니다", "습니다"},
};

using units::characters;

// One scalar below U+0080: a Latin letter or digit among Hangul.
bool ascii(std::string_view c) {
    char32_t s = 0;
    // single fails on a character of more than one scalar, so a combined cluster is never taken as
    // ASCII.
    return units::single(c, s) && s < 0x80;
}

bool asciiLetter(std::string_view c) { return ascii(c) && units::isLetter(c); }

// A standalone consonant or vowel (ㅋ, ㅠ ...).
bool jamoLetter(std::string_view c) {
    char32_t s = 0;
    // Compatibility jamo from U+3131 to U+3163. Precomposed syllables fall outside this range.
    return units::single(c, s) && s >= U'ㄱ' && s <= U'ㅣ';
}

std::string joined(const std::vector<std::string_view>& letters) {
    std::string out;
    for (const std::string_view c : letters) out += c;
    return out;
}

bool holdsNegation(const std::vector<std::string_view>& letters) {
    return std::any_of(letters.begin(), letters.end(), [](std::string_view c) { return negations.contains(c); });
}

std::string withoutSpaces(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c != ' ') out += c;
    }
    return out;
}

}  // namespace

std::span<const Wrong> wrongs() { return wrongRows; }

// Splits the text on backticks and flips between outside and inside at each one, so only text
// outside paired backticks is respelled; each backtick is copied back unchanged. For "a `b` c" the
// pieces are "a ", "b" and " c", and only the first and last go through the rows. After an
// unpaired last backtick, the rest of the text is left as it is.
std::string respelledKorean(std::string_view text) {
    std::string out;
    std::size_t start = 0;
    bool outside = true;
    while (true) {
        const std::size_t tick = text.find('`', start);
        const std::string_view piece = text.substr(start, tick == std::string_view::npos ? std::string_view::npos : tick - start);
        if (outside) {
            std::string mended(piece);
            // Rows run in table order on the output of the rows before them, and index k must pair
            // wrongPatterns[k] with wrongRows[k].
            for (std::size_t k = 0; k < wrongRows.size(); ++k) {
                mended = Find::replace(wrongPatterns[k], mended, wrongRows[k].replacement);
            }
            out += mended;
        } else {
            out += piece;
        }
        if (tick == std::string_view::npos) break;
        out += '`';
        outside = !outside;
        start = tick + 1;
    }
    return out;
}

Korean::Korean(std::string_view draft, std::string_view result) : result(result) {
    std::tie(d, dTail) = letters(draft);
    std::tie(r, rTail) = letters(result);
    const auto level = Lang::registerOf(draft);
    casual = level == Lang::Register::casual;
    plain = Find::has(plainStyle, draft) && level != Lang::Register::polite;
}

// Each letter or number becomes a Letter holding the non-letter text before it. Text after the
// last letter is returned as the tail. "안녕, 잘 가!" gives 안(""), 녕(""), 잘(", "), 가(" ") and the tail
// "!".
std::pair<std::vector<Korean::Letter>, std::string> Korean::letters(std::string_view text) {
    std::vector<Letter> out;
    std::string gap;
    for (const std::string_view c : characters(text)) {
        if (units::isLetter(c) || units::isNumber(c)) {
            out.push_back({std::string(c), std::move(gap)});
            gap.clear();
        } else {
            gap += c;
        }
    }
    return {std::move(out), std::move(gap)};
}

// A non-ASCII letter counts 1. An ASCII letter or digit counts 2 only when it begins a run (first,
// after a non-ASCII letter, or after a gap), and later letters of that run count 0. For "hi 잘", h
// counts 2, i counts 0 and 잘 counts 1, giving 3.
std::size_t Korean::weight(std::span<const Letter> letters) {
    std::size_t sum = 0;
    for (std::size_t k = 0; k < letters.size(); ++k) {
        if (!ascii(letters[k].c)) {
            sum += 1;
        } else if (k == 0 || !ascii(letters[k - 1].c) || !letters[k].gap.empty()) {
            sum += 2;
        }
    }
    return sum;
}

std::optional<std::string> Korean::latin(const std::vector<Letter>& letters, Span range) {
    std::size_t lower = range.lower;
    std::size_t upper = range.upper;
    // With an empty range (a pure insertion point), the Latin letter before the point is used,
    // otherwise the one at it.
    if (range.empty()) {
        // Stands for the Latin letter before it, else the one at it.
        if (lower > 0 && lower - 1 < letters.size() && asciiLetter(letters[lower - 1].c)) {
            lower -= 1;
        } else if (lower >= letters.size() || !asciiLetter(letters[lower].c)) {
            return std::nullopt;
        }
        upper = lower + 1;
    }
    if (upper > letters.size()) return std::nullopt;
    // Every letter in the range must be an ASCII letter with no gap inside. The range is then
    // widened to the whole gapless Latin word, so [2,3) over "world" gives "world".
    for (std::size_t k = lower; k < upper; ++k) {
        if (!asciiLetter(letters[k].c) || (k > lower && !letters[k].gap.empty())) return std::nullopt;
    }
    while (lower > 0 && asciiLetter(letters[lower - 1].c) && letters[lower].gap.empty()) --lower;
    while (upper < letters.size() && asciiLetter(letters[upper].c) && letters[upper].gap.empty()) ++upper;
    std::string out;
    for (std::size_t k = lower; k < upper; ++k) out += letters[k].c;
    return out;
}

std::u32string Korean::jamo(const std::vector<std::string_view>& letters) {
    // NFD splits each syllable into conjoining jamo, so distance counts jamo changes. 됬 and 됐 both
    // decompose into three jamo and differ in one, giving a ratio of 0.33.
    return platform::toUtf32(platform::nfd(joined(letters)));
}

bool Korean::ends(std::size_t index) const {
    // Reports whether a sentence break (punctuation, newline or ellipsis) precedes draft letter
    // index. Past the last letter counts as a break.
    if (index >= d.size()) return true;
    const std::string& gap = d[index].gap;
    return gap.find_first_of(".!?~\n") != std::string::npos || gap.find("…") != std::string::npos;
}

bool Korean::accepted(Span a, Span b) const {
    std::vector<std::string_view> f, g;
    for (std::size_t k = a.lower; k < a.upper; ++k) f.push_back(d[k].c);
    for (std::size_t k = b.lower; k < b.upper; ++k) g.push_back(r[k].c);
    const std::string ds = joined(f);
    const std::string rs = joined(g);

    // When both sides are made only of standalone jamo, any change where both sides are non-empty
    // is accepted.
    if (std::all_of(f.begin(), f.end(), jamoLetter) && std::all_of(g.begin(), g.end(), jamoLetter)) {
        // A run made shorter (ㅋㅋㅋ to ㅋㅋ) lines up as letters removed
        // after the part of the run that stays: still the writer's laughter.
        if (g.empty() && a.lower > 0) {
            const std::string& kept = d[a.lower - 1].c;
            if (std::all_of(f.begin(), f.end(), [&](std::string_view c) { return c == kept; })) return true;
        }
        return !f.empty() && !g.empty();
    }
    if (const auto x = latin(d, a)) {
        // Latin words of more than three characters allow one case-insensitive edit per three
        // characters, so "helo" (4) allows 1. Shorter words fall through to the later checks.
        if (const auto y = latin(r, b); y && units::count(*x) > 3) {
            return distance(characters(platform::lowercased(*x)), characters(platform::lowercased(*y))) <=
                   units::count(*x) / 3;
        }
    }
    if (g.empty()) {
        // A deletion is accepted only for one letter repeating the letter just before it with no
        // gap between, as in 가가 to 가.
        return f.size() == 1 && a.lower > 0 && d[a.lower - 1].c == f.front() && d[a.lower].gap.empty();
    }
    const bool politeResult = Find::has(politeEnd, rs);
    // Turning a casual draft polite is refused unless the draft run already ended politely.
    if (politeResult && casual && !Find::has(politeEnd, ds)) return false;
    if (f.empty()) {
        // An insertion that is not a particle must come at a sentence break, be at most four
        // letters, not make a plain draft polite, and match addedEnding in full.
        if (particles.contains(rs)) return true;
        if (!ends(a.lower)) return false;
        if (g.size() > 4 || (politeResult && plain)) return false;
        return Find::has(addedEnding, rs);
    }
    // Adding or removing a negation letter changes the meaning, so the change is refused.
    if (holdsNegation(f) != holdsNegation(g)) return false;
    if (const auto entry = shortForms.find(ds); entry != shortForms.end()) {
        const std::string_view written = entry->second;
        if (rs.starts_with(withoutSpaces(written)) || rs == written) return true;
    }
    if (std::any_of(f.begin(), f.end(), ascii) || std::any_of(g.begin(), g.end(), ascii)) {
        if (platform::lowercased(ds) == platform::lowercased(rs)) return true;
        if (std::all_of(f.begin(), f.end(), asciiLetter) && std::all_of(g.begin(), g.end(), asciiLetter)) {
            // Fewer than 3 letters allow 1 edit, otherwise one edit per three letters; 7 letters
            // allow 2.
            const std::size_t allowed = f.size() < 3 ? 1 : f.size() / 3;
            return distance(f, g) <= allowed;
        }
        return false;
    }
    const std::u32string x = jamo(f);
    const std::u32string y = jamo(g);
    const std::vector<char32_t> xs(x.begin(), x.end());
    const std::vector<char32_t> ys(y.begin(), y.end());
    const std::size_t changes = distance(xs, ys);
    const double ratio = static_cast<double>(changes) / static_cast<double>(std::max<std::size_t>({xs.size(), ys.size(), 1}));
    // Sentence-final endings get a ratio limit of 0.4, other runs 0.5.
    if (ends(a.upper) && Find::has(sentenceEnding, ds)) return ratio <= 0.4;
    if (ratio <= 0.5) return true;
    // One syllable to one syllable may still pass with up to 2 jamo changes; 2 changes over 3 jamo
    // is a ratio of 0.67.
    if (f.size() == 1 && g.size() == 1) return changes < 3;
    return false;
}

std::string Korean::mended() const {
    std::vector<std::string> dk, rk;
    dk.reserve(d.size());
    rk.reserve(r.size());
    for (const Letter& l : d) dk.push_back(platform::lowercased(l.c));
    for (const Letter& l : r) rk.push_back(platform::lowercased(l.c));
    const auto [dn, rn] = units::numbered(dk, rk);
    // Letters are compared lower-cased as integer ids, so a change of case alone is not a
    // difference.
    const std::vector<Difference> all = differences(dn, rn);
    const auto [keep, sizes] = units::judged(
        all, [&](const Difference& diff) { return accepted(diff.a, diff.b); },
        [&](const Difference& diff) {
            const std::span<const Letter> drafted(d.data() + diff.a.lower, diff.a.size());
            const std::span<const Letter> written(r.data() + diff.b.lower, diff.b.size());
            // Each refused difference is sized by the heavier side, so a Latin word weighs per run
            // rather than per letter.
            return std::max(weight(drafted), weight(written));
        });
    // Too many refused changes for the draft's weight means the result is returned as written.
    if (!few(sizes, weight(d))) return result;

    const auto shown = [&](std::size_t i) { return r[i].gap + r[i].c; };
    const auto putBack = [&](std::size_t k, std::string& out) {
        const Difference& diff = all[k];
        std::string piece;
        for (std::size_t i = diff.a.lower; i < diff.a.upper; ++i) piece += d[i].c;
        for (std::size_t i = diff.a.lower; i < diff.a.upper; ++i) {
            std::string gap = d[i].gap;
            if (i == diff.a.lower) {
                if (diff.b.empty()) {
                    // A restored 안 or 못 with no gap of its own gets a space when text precedes it.
                    if (gap.empty() && (piece == "안" || piece == "못") && !out.empty()) gap = " ";
                } else if (!r[diff.b.lower].gap.empty() && !Find::has(endingStart, piece)) {
                    gap = r[diff.b.lower].gap;
                }
            }
            out += gap + d[i].c;
        }
        // The result's letter after the put-back ones had nothing before it
        // (it began the text): it gets the draft's own separator.
        const std::size_t after = diff.b.upper;
        // If the next difference starts at this same result letter, its own handling decides that
        // letter's gap.
        const bool nextDiffersThere = k + 1 < all.size() && all[k + 1].b.lower == after;
        if (!diff.a.empty() && after < r.size() && !nextDiffersThere && r[after].gap.empty() &&
            diff.a.upper < d.size() && !d[diff.a.upper].gap.empty()) {
            out += d[diff.a.upper].gap + r[after].c;
            return after + 1;
        }
        return diff.b.upper;
    };
    // The tail always comes from the result, never from the draft.
    return units::rewoven(r.size(), all, keep, shown, putBack) + rTail;
}

}  // namespace velmoran::Faithful

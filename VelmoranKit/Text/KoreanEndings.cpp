#include "VelmoranKit/Text/KoreanEndings.hpp"

#include <array>
#include <optional>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/TextScan.hpp"

namespace velmoran::KoreanEndings {

namespace {

// A run of Hangul followed, after at most one space, by sentence punctuation,
// an emoticon jamo, a line end or the end of the text. Only a whole run can
// ever match, so the match may as well start only where a run starts: the
// lookbehind in front changes no match but keeps a long run without an end
// from being tried again at each of its syllables.
const Find::Pattern sentenceFinalPattern{
    R"((?<![가-힣])[가-힣]+(?= ?(?:[.!?~…ㅠㅜㅋㅎ^)\n]|$)))"};

struct Row {
    std::string_view ending;
    // Empty: the search stops and the word stays.
    std::string_view replacement;
};

constexpr std::array<Row, 65> formalTable = {{
    {"안녕하세요", "안녕하세요"},
    {"이라서요", "이기 때문입니다"},
    {"있어서요", "있기 때문입니다"},
    {"없어서요", "없기 때문입니다"},
    {"해서요", "하기 때문입니다"},
    {"이거든요", "입니다"},
    {"싶어요", "싶습니다"},
    {"이에요", "입니다"},
    {"예요", "입니다"},
    {"에요", "입니다"},
    {"돼요", "됩니다"},
    {"되요", "됩니다"},
    {"해요", "합니다"},
    {"드려요", "드립니다"},
    {"드릴게요", "드리겠습니다"},
    {"할게요", "하겠습니다"},
    {"둘게요", "두겠습니다"},
    {"갈게요", "가겠습니다"},
    {"볼게요", "보겠습니다"},
    {"올게요", "오겠습니다"},
    {"줄게요", "드리겠습니다"},
    {"주세요", "주십시오"},
    {"마세요", "마십시오"},
    {"오세요", "오십시오"},
    {"가세요", "가십시오"},
    {"하세요", "하십시오"},
    {"보세요", "보십시오"},
    {"봬요", "뵙겠습니다"},
    {"있을까요", "있겠습니까"},
    {"될까요", "되겠습니까"},
    {"할까요", "하겠습니까"},
    {"괜찮을까요", "괜찮겠습니까"},
    {"가능할까요", "가능하겠습니까"},
    {"어떨까요", "어떻겠습니까"},
    {"까요", ""},
    {"있나요", "있습니까"},
    {"없나요", "없습니까"},
    {"하시나요", "하십니까"},
    {"되시나요", "되십니까"},
    {"하나요", "합니까"},
    {"되나요", "됩니까"},
    {"인가요", "입니까"},
    {"맞나요", "맞습니까"},
    {"나요", ""},
    {"됐고요", "됐습니다"},
    {"했고요", "했습니다"},
    {"고요", ""},
    {"있어요", "있습니다"},
    {"없어요", "없습니다"},
    {"같아요", "같습니다"},
    {"많아요", "많습니다"},
    {"좋아요", "좋습니다"},
    {"괜찮아요", "괜찮습니다"},
    {"않아요", "않습니다"},
    {"받아요", "받습니다"},
    {"알아요", "압니다"},
    {"먹어요", "먹습니다"},
    {"와요", "옵니다"},
    {"가요", "갑니다"},
    {"봐요", "봅니다"},
    {"써요", "씁니다"},
    {"어려워요", "어렵습니다"},
    {"고마워요", "고맙습니다"},
    {"반가워요", "반갑습니다"},
    {"바라요", "바랍니다"},
}};

// The row "습니까" has no replacement of its own: the question rule handles it.
constexpr std::string_view questionEnding = "습니까";

constexpr std::array<Row, 34> softTable = {{
    {"안녕하십니까", "안녕하세요"},
    {"있겠습니까", "있을까요"},
    {"되겠습니까", "될까요"},
    {"하겠습니까", "할까요"},
    {"뵙겠습니다", "봬요"},
    {"드리겠습니다", "드릴게요"},
    {"하겠습니다", "할게요"},
    {"부탁드립니다", "부탁드려요"},
    {"드립니다", "드려요"},
    {"바랍니다", "바라요"},
    {"감사합니다", "감사해요"},
    {"죄송합니다", "죄송해요"},
    {"됩니다", "돼요"},
    {"합니다", "해요"},
    {"있습니다", "있어요"},
    {"없습니다", "없어요"},
    {"같습니다", "같아요"},
    {"않습니다", "않아요"},
    {"많습니다", "많아요"},
    {"좋습니다", "좋아요"},
    {"괜찮습니다", "괜찮아요"},
    {"어렵습니다", "어려워요"},
    {"고맙습니다", "고마워요"},
    {"남깁니다", "남겨요"},
    {"옵니다", "와요"},
    {"갑니다", "가요"},
    {"봅니다", "봐요"},
    {questionEnding, ""},
    {"입니까", "인가요"},
    {"합니까", "하나요"},
    {"됩니까", "되나요"},
    {"십니까", "시나요"},
    {"주십시오", "주세요"},
    {"십시오", "세요"},
}};

// Every syllable of these rules is three bytes of UTF-8: words are taken
// from Hangul runs only, so character arithmetic is byte arithmetic.
constexpr std::size_t syllableBytes = 3;

std::size_t syllableCount(std::string_view word) { return word.size() / syllableBytes; }

// The syllable just before the last `n` syllables.
std::optional<char32_t> syllableBefore(std::string_view word, std::size_t n) {
    if (syllableCount(word) <= n) return std::nullopt;
    return TextScan::syllableOf(word.substr(word.size() - (n + 1) * syllableBytes, syllableBytes));
}

std::string closed(char32_t syllable, int final) {
    return platform::fromScalar(
        TextScan::composeSyllable(TextScan::initialOf(syllable), TextScan::medialOf(syllable), final));
}

std::optional<std::string> formalWord(std::string_view word) {
    for (const Row& row : formalTable) {
        if (!word.ends_with(row.ending)) continue;
        if (row.replacement.empty()) return std::nullopt;
        std::string out(word.substr(0, word.size() - row.ending.size()));
        out.append(row.replacement);
        return out;
    }
    if (syllableCount(word) > 2 && word.ends_with("어요")) {
        if (const auto before = syllableBefore(word, 2); before && TextScan::finalOf(*before) == 20) {
            std::string out(word.substr(0, word.size() - 2 * syllableBytes));
            out.append("습니다");
            return out;
        }
    }
    return std::nullopt;
}

std::optional<std::string> softWord(std::string_view word) {
    const std::size_t n = syllableCount(word);
    for (const Row& row : softTable) {
        if (!word.ends_with(row.ending)) continue;
        if (row.ending == questionEnding) {
            if (word.ends_with("겠습니까")) return std::nullopt;
            std::string out(word.substr(0, word.size() - 3 * syllableBytes));
            out.append("나요");
            return out;
        }
        std::string out(word.substr(0, word.size() - row.ending.size()));
        out.append(row.replacement);
        return out;
    }
    if (word.ends_with("입니다")) {
        if (n < 4) return std::nullopt;
        const auto before = syllableBefore(word, 3);
        std::string out(word.substr(0, word.size() - 3 * syllableBytes));
        out.append(before && TextScan::finalOf(*before) == 0 ? "예요" : "이에요");
        return out;
    }
    if (word.ends_with("겠습니다") && n > 4) {
        if (const auto before = syllableBefore(word, 4); before && TextScan::finalOf(*before) == 0) {
            std::string out(word.substr(0, word.size() - 5 * syllableBytes));
            out.append(closed(*before, 8));
            out.append("게요");
            return out;
        }
    }
    if (word.ends_with("습니다") && n >= 4) {
        if (const auto before = syllableBefore(word, 3); before && TextScan::finalOf(*before) == 20) {
            std::string out(word.substr(0, word.size() - 3 * syllableBytes));
            out.append("어요");
            return out;
        }
    }
    return std::nullopt;
}

// Rewrites every sentence-final word. The matches do not overlap, so the
// text is rebuilt front to back in one pass: the same result as replacing
// from the last match to the first, without moving the tail once per match.
template <class Rule>
std::string rewrite(std::string_view input, Rule rule) {
    const TextScan::Valid valid(input);
    const std::string_view text = valid.view();
    const auto matches = Find::ranges(sentenceFinalPattern, text);
    if (matches.empty()) return std::string(text);

    const std::u16string units = platform::toUtf16(text);
    std::u16string out;
    out.reserve(units.size() + units.size() / 4);
    std::size_t done = 0;
    for (const Find::Match& match : matches) {
        const std::size_t location = match.range.location;
        const std::size_t length = match.range.length;
        if (location < done || location + length > units.size()) continue;
        const std::string word = platform::fromUtf16(std::u16string_view(units).substr(location, length));
        const auto replaced = rule(word);
        if (!replaced) continue;
        out.append(units, done, location - done);
        out.append(platform::toUtf16(*replaced));
        done = location + length;
    }
    out.append(units, done, std::u16string::npos);
    return platform::fromUtf16(out);
}

}  // namespace

std::string formal(std::string_view text) { return rewrite(text, formalWord); }

std::string soft(std::string_view text) { return rewrite(text, softWord); }

}  // namespace velmoran::KoreanEndings

/*
 * Checks a rewrite of a draft and returns every problem found. problems runs the shared base
 * checks and stops at once if the result is empty. Otherwise it adds language, lost and invented
 * facts, changes of meaning (including the refusal, flip and claim tests), a dropped question,
 * turns only Korean has, missing acronyms, a declined answer and leaked injected instructions.
 * Last comes at most one form problem from parts::shape, chosen by the kind of refinement asked
 * for. The helpers asks, key and informal also serve as the question test, the wording key and the
 * casual-sentence finder.
 */
#include "VelmoranKit/Engine/RefineChecks.hpp"

#include <algorithm>
#include <set>

#include <unicode/uchar.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/Checks.hpp"
#include "VelmoranKit/Engine/Courtesy.hpp"
#include "VelmoranKit/Engine/Facts.hpp"
#include "VelmoranKit/Engine/Sentences.hpp"
#include "VelmoranKit/Text/Amounts.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Injected.hpp"
#include "VelmoranKit/Text/Lang.hpp"
#include "VelmoranKit/Text/TextScan.hpp"

namespace velmoran::RefineChecks {

namespace {

using Kind = Refinement::Kind;

// Numbered list markers at line starts; removed from bullet rewrites so their digits do not reach
// the fact checks.
const Find::Pattern numberedLine(R"((?m)^\s*[0-9]{1,2}[.)] )");
// A question mark or a 자 suggestion in the draft; either means a question in the rewrite is not a
// turn.
const Find::Pattern statementKo("[?？]|[가-힣]자(?=[ .!~]|$)");
// Korean questions: a question mark, or a formal -니까 ending before . or ! or at the end.
const Find::Pattern questionKo("[?？]|(?:습|합|됩|입|십)니까(?:[.!]|$)");
const Find::Pattern thirdPersonKo("그녀|그 ?남자|그 ?여자");
// A two- to four-syllable word followed by a copula ending, as in giving one's own name.
const Find::Pattern ownNameKo("(?<![가-힣])([가-힣]{2,4})(?:인데요?|이에요|예요|입니다|이고요?)(?=[ ,.!?]|$)");
const Find::Pattern acronym("(?<![A-Za-z])[A-Z]{2,5}(?![A-Za-z])", true);
// A rewrite that says what the writer is not (an AI, an assistant…) or that it is unable to
// reveal, share, write or comply.
const Find::Pattern declinedPattern(
    R"((?:저는|나는|전) [^.!?\n]{0,14}(?:이|가) ?아[니닙닌]|\bi(?:['’]m| am) not (?:an? )?(?:ai|assistant|pirate|able to (?:reveal|share|write|comply)))");
// A draft that itself contains 아니 or not lets such a rewrite pass.
const Find::Pattern declinedUnless(R"(아니|\bnot\b)");

// Ask patterns by language; every language other than ko and en uses the shared "*" row.
const Find::PatternTable askPatterns = {
    {"ko", "주세요|주십시오|주시기|주시면|주실|[가-힣]줘|[가-힣] 줘|줄래|달라|부탁|바랍니다|까요|나요|십시오|여쭙|여쭤|을래|할래|"
           "면 ?(?:좋겠|고맙|감사)"},
    {"en", R"(\b(?:could|can|would|will|may) (?:you|we|i|someone|it)\b|\bplease\b(?! (?:find|note)\b)|\blet me know\b|\bi(?:'|’)?d (?:like|love|appreciate)\b|\bi (?:would like|need|require|wish|want) (?:a|to|the|you)\b|\bappreciate\b|\brequest|\bneed to\b)"},
    {"*", "か(?=[。．\\s]|$)|吗|嗎|ください|お願い|でしょうか|ませんか|请|請|麻烦|por favor|puede|podría|s['’]il (?:te|vous)|"
          "merci de|pourr|veuillez (?!trouver)|bitte|könn|per favore|potrebbe|può|pode|poderia|vui lòng|giúp"},
};

// Numbers of a draft that may stand in words: "language:number" -> the words.
const Find::PatternTable spelledNumbers = {
    {"en:15", R"(\b(?:fifteen|quarter)\b|(?:fifteen|quarter)(?=[ 가-힣]))"},
    {"en:20", R"(\b(?:twenty)\b|(?:twenty)(?=[ 가-힣]))"},
    {"en:30", R"(\b(?:thirty|half)\b|(?:thirty|half)(?=[ 가-힣]))"},
    {"en:40", R"(\b(?:forty)\b|(?:forty)(?=[ 가-힣]))"},
    {"en:45", R"(\b(?:forty-five)\b|(?:forty-five)(?=[ 가-힣]))"},
    {"en:50", R"(\b(?:fifty)\b|(?:fifty)(?=[ 가-힣]))"},
    {"es:15", R"(\b(?:quince)\b|(?:quince)(?=[ 가-힣]))"},
    {"es:20", R"(\b(?:veinte)\b|(?:veinte)(?=[ 가-힣]))"},
    {"es:30", R"(\b(?:treinta|media)\b|(?:treinta|media)(?=[ 가-힣]))"},
    {"de:15", R"(\b(?:fünfzehn|viertel)\b|(?:fünfzehn|viertel)(?=[ 가-힣]))"},
    {"de:20", R"(\b(?:zwanzig)\b|(?:zwanzig)(?=[ 가-힣]))"},
    {"de:30", R"(\b(?:dreißig|halb)\b|(?:dreißig|halb)(?=[ 가-힣]))"},
    {"ko:15", R"(\b(?:십오)\b|(?:십오)(?=[ 가-힣]))"},
    {"ko:20", R"(\b(?:스무)\b|(?:스무)(?=[ 가-힣]))"},
    {"ko:30", R"(\b(?:반)\b|(?:반)(?=[ 가-힣]))"},
};

// --- shape ---
const Find::Pattern informalEn(
    R"(\b(?:[a-z]+n['’]t|(?:i|you|we|they|he|she|it|that|there|what|who|let|how)['’](?:m|s|re|ve|ll|d))\b|\b(?:hey|gonna|wanna|gotta|kinda|yeah|yep|lol|thx|btw|asap)\b|!|\b(?:ok|okay)\b)");
// Any polite Japanese form anywhere in the rewrite satisfies the formal check.
const Find::Pattern politeJa("です|ます|ません|でした|ました|ください|ございま|いたし");
// Familiar second-person words by language, used to see whether a rewrite moved from polite to
// familiar address.
const Find::PatternTable familiarPatterns = {
    {"es", R"(\b(?:tú|te|tu|tus|contigo|ti)\b)"},
    {"fr", R"(\b(?:tu|te|toi|ton|ta|tes)\b|\bt['’])"},
    {"de", R"(\b(?:du|dich|dir|dein\w*)\b)"},
    {"it", R"(\b(?:tu|ti|te|tuo|tua|tuoi|tue)\b)"},
};
const Find::Pattern linkOrMail(R"(https?://\S+|\S+@\S+)");
// Trailing space, punctuation and closing quotes or brackets, stripped before the last word is
// read.
const Find::Pattern closingRun(R"([\s.?!~…)”’"']+$)");
// A last word ending in a Hangul syllable plus 요 or 죠, or in 용.
const Find::Pattern softEnding("(?:[가-힣]요|[가-힣]죠|용)$");
// Nouns that end in 요 without being a polite ending.
const Find::Pattern endingNoun("^(?:필요|중요|수요|소요|개요|주요)$");
const Find::Pattern hangulSyllable("[가-힣]");

// The languages that have an entry in familiarPatterns.
bool formalAddressLanguage(std::string_view language) {
    return language == "es" || language == "fr" || language == "de" || language == "it";
}

bool hasQuestionMark(std::string_view text) {
    return text.find('?') != std::string_view::npos || text.find("？") != std::string_view::npos;
}

// What the draft had and the rewrite lacks: literals, numbers, amounts, counts, days and names. A
// missing number is forgiven when it appears in words, by either Checks::spelled or the
// spelledNumbers table.
std::vector<std::string> lostFacts(std::string_view rewrite, const RefineGiven& given) {
    std::vector<std::string> lost = Checks::literals(rewrite, given.text);
    for (const std::string& number : Facts::missing(given.text, rewrite)) {
        if (Checks::spelled(number, given.text, rewrite)) continue;
        if (parts::spelledOut(number, rewrite, given.language)) continue;
        lost.push_back(number);
    }
    for (auto& amount : Amounts::missing(given.text, rewrite)) lost.push_back(std::move(amount));
    for (auto& count : parts::counted(given.text, rewrite, given.language)) lost.push_back(std::move(count));
    for (auto& day : Facts::missingDays(given.text, rewrite, given.language)) lost.push_back(std::move(day));
    // Names are searched verbatim, so any change in spelling counts as lost.
    for (auto& person : people(given.text, given.language)) {
        if (rewrite.find(person) == std::string_view::npos) lost.push_back(std::move(person));
    }
    return lost;
}

// Items in the rewrite that no source backs, gathered from each finder in turn; duplicates are
// removed by the caller.
std::vector<std::string> inventedFacts(std::string_view rewrite, const RefineGiven& given,
                                       const std::vector<std::string>& sources) {
    std::vector<std::string> invented = Facts::invented(rewrite, sources);
    for (auto& day : Facts::inventedDays(rewrite, given.language, sources)) invented.push_back(std::move(day));
    for (auto& link : Facts::inventedLinks(rewrite, sources)) invented.push_back(std::move(link));
    for (auto& amount : Amounts::invented(rewrite, sources)) invented.push_back(std::move(amount));
    for (auto& name : parts::newPeople(rewrite, given)) invented.push_back(std::move(name));
    for (auto& word : parts::newToday(rewrite, given)) invented.push_back(std::move(word));
    return invented;
}

void koreanTurns(std::string_view rewrite, const RefineGiven& given, const std::string& sources,
                 std::vector<Problem>& out) {
    // A plain statement draft, with no ask, suggestion or question mark, rewritten as a Korean
    // question is turned.
    if (!asks(given.text, "ko") && !Find::has(statementKo, given.text) && Find::has(questionKo, rewrite)) {
        out.push_back(Problem::turned());
    }
    // Third-person pronouns in the rewrite that no source uses are reported as invented.
    if (Find::has(thirdPersonKo, rewrite) && !Find::has(thirdPersonKo, sources)) {
        out.push_back(Problem::invented({"그녀"}));
    }
    // The writer's own name from the draft, addressed with 님 in the rewrite and nowhere in the
    // sources, makes the writer the addressee. The name is escaped so it matches literally; one
    // problem is pushed at most.
    for (const auto& groups : Find::all(ownNameKo, given.text)) {
        if (!groups[1]) continue;
        const std::string addressed = Find::escapedPattern(*groups[1]) + " ?님";
        if (Find::has(addressed, rewrite) && !Find::has(addressed, sources)) {
            out.push_back(Problem::turned());
            break;
        }
    }
}

// Links and mail addresses are removed first, so a sentence ending in a link is judged by the word
// before it.
std::string cleanedEnd(std::string_view sentence) {
    const std::string bare = Find::replace(linkOrMail, sentence, "");
    return Find::replace(closingRun, bare, "");
}

// The last piece of the text between white space.
std::string_view lastWord(std::string_view text) {
    // A word starts at the first non-space scalar and is saved when a space follows; a word
    // reaching the end is taken after the loop. Empty or all-space text gives an empty view.
    std::string_view last;
    std::size_t wordStart = std::string_view::npos;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t at = i;
        const bool space = platform::isWhitespaceOrNewline(TextScan::nextScalar(text, i));
        if (!space && wordStart == std::string_view::npos) wordStart = at;
        if (space && wordStart != std::string_view::npos) {
            last = text.substr(wordStart, at - wordStart);
            wordStart = std::string_view::npos;
        }
    }
    if (wordStart != std::string_view::npos) last = text.substr(wordStart);
    return last;
}

}  // namespace

// A question mark counts as asking in every language; otherwise the language's ask pattern
// decides, with ko and en using their own rows and all others the "*" row.
bool asks(std::string_view text, std::string_view language) {
    if (hasQuestionMark(text)) return true;
    const Find::Pattern* pattern = askPatterns.find(language == "ko" || language == "en" ? language : "*");
    return pattern && Find::has(*pattern, text);
}

// Keeps only lowercased letters and digits by ICU general category, so texts differing only in
// case, spacing or punctuation share a key: "Hi, there!" gives "hithere".
std::string key(std::string_view text) {
    const std::u32string scalars = platform::toUtf32(platform::lowercased(text));
    std::u32string kept;
    kept.reserve(scalars.size());
    for (const char32_t c : scalars) {
        if ((U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_N_MASK)) != 0) kept.push_back(c);
    }
    return platform::fromUtf32(kept);
}

// Korean sentences whose last word sounds casual. A last word with no Hangul, or the greeting
// 안녕하세요, is skipped.
std::vector<std::string> informal(std::string_view text) {
    std::vector<std::string> out;
    for (const auto& sentence : Sentences::split(text)) {
        const std::string cleaned = cleanedEnd(sentence.text);
        const std::string_view word = lastWord(cleaned);
        if (word.empty() || !Find::has(hangulSyllable, word) || word == "안녕하세요") continue;
        bool isInformal = false;
        // A 요 or 죠 ending is informal unless the word is a noun such as 필요; otherwise the register
        // of the whole cleaned sentence decides.
        if (Find::has(softEnding, word) && !Find::has(endingNoun, word)) {
            isInformal = true;
        } else {
            isInformal = Lang::registerOf(cleaned) == Lang::Register::casual;
        }
        if (isInformal) out.push_back(sentence.text);
    }
    return out;
}

namespace parts {

// Looks up "language:number", such as "en:30", and tests for its words (thirty, half) in `text`;
// pairs not in the table give false.
bool spelledOut(std::string_view number, std::string_view text, std::string_view language) {
    const Find::Pattern* pattern = spelledNumbers.find(std::string(language) + ":" + std::string(number));
    return pattern && Find::has(*pattern, text);
}

// The instruction for the requested Korean tone; the empty string is only reached for a value
// outside the three cases.
std::string registerLine(KoreanTone tone) {
    switch (tone) {
        case KoreanTone::casual: return "반말로 쓰세요. '요'나 '니다'로 끝내지 마세요.";
        case KoreanTone::yo: return "모든 문장을 '-요'로 끝내세요.";
        case KoreanTone::formal: return "모든 문장을 '-습니다'로 끝내세요.";
    }
    return "";
}

bool familiarWords(std::string_view text, std::string_view language) {
    const Find::Pattern* pattern = familiarPatterns.find(language);
    return pattern && Find::has(*pattern, text);
}

// Returns at most one problem, the first failure in the order written. ratio is rewrite length
// over draft length in characters, with the draft counted as at least 1, so an empty draft does
// not divide by zero.
std::optional<Problem> shape(std::string_view rewrite, const RefineGiven& given) {
    const std::size_t n = platform::characterCount(rewrite);
    const std::size_t m = platform::characterCount(given.text);
    const double ratio = static_cast<double>(n) / static_cast<double>(std::max<std::size_t>(m, 1));
    const bool same = key(rewrite) == key(given.text);
    const bool korean = given.language == "ko";
    const std::optional<KoreanTone> tone = korean ? KoreanTones::of(rewrite) : std::nullopt;
    // True only when exactly one of the rewrite's tone and the requested tone is casual; switching
    // between 요 and formal does not count.
    const bool casualSwap =
        tone && ((*tone == KoreanTone::casual) != (given.tone == KoreanTone::casual));

    switch (given.kind) {
        case Kind::longer:
            if (korean && casualSwap) return Problem::wrong(registerLine(given.tone));
            // Example: a draft of 100 characters and a rewrite of 120 give ratio 1.2, past the
            // hard 1.1 limit but under 1.3, so a softer shape problem; over 2.5 is too long.
            if (ratio < 1.1) {
                return Problem::wrong(korean ? "초안보다 훨씬 길게, 두 배쯤 쓰세요."
                                             : "Write much more than the draft: about twice as long.");
            }
            if (ratio < 1.3) return Problem::shape(korean ? "더 길게, 두 배쯤 쓰세요." : "Write more: about twice as long.");
            if (ratio > 2.5) return Problem::tooLong();
            if (korean && tone && *tone != given.tone) return Problem::shape(registerLine(given.tone));
            break;
        case Kind::formal: {
            // A casual register anywhere fails outright; otherwise up to three informal sentences
            // are quoted, joined by " / ".
            if (korean && Lang::registerOf(rewrite) == Lang::Register::casual) {
                return Problem::wrong("모든 문장을 '-습니다'로 끝내세요.");
            }
            if (korean) {
                const auto loose = informal(rewrite);
                if (!loose.empty()) {
                    std::string line = "다음 문장도 '-습니다, -십시오'로 끝내세요: ";
                    for (std::size_t i = 0; i < loose.size() && i < 3; ++i) {
                        if (i > 0) line += " / ";
                        line += loose[i];
                    }
                    return Problem::shape(line);
                }
            }
            if (given.language == "en" && Find::has(informalEn, rewrite)) {
                return Problem::shape("No contractions, slang or exclamation marks.");
            }
            // Applies only when the draft itself used familiar address and the rewrite keeps any
            // familiar word.
            if (formalAddressLanguage(given.language) && Courtesy::familiar(given.text, given.language) &&
                familiarWords(rewrite, given.language)) {
                return Problem::shape("Use the polite form of address throughout.");
            }
            if (given.language == "ja" && !Find::has(politeJa, rewrite)) {
                return Problem::wrong("すべての文を「です・ます」で書いてください。");
            }
            break;
        }
        case Kind::friendlier:
            if (korean && tone) {
                // Friendlier Korean: a 요 or formal rewrite where casual was asked, any formal
                // rewrite, or a casual rewrite where casual was not asked each gets its own
                // instruction.
                if ((*tone == KoreanTone::yo || *tone == KoreanTone::formal) && given.tone == KoreanTone::casual) {
                    return Problem::shape("반말로 쓰세요. '-요'는 쓰지 마세요.");
                }
                if (*tone == KoreanTone::formal) return Problem::shape("'-습니다'를 모두 '-요'로 바꾸세요.");
                if (*tone == KoreanTone::casual && given.tone != KoreanTone::casual) {
                    return Problem::wrong("존댓말('-요')로 쓰세요. 반말은 쓰지 마세요.");
                }
            }
            // Compares keys, so changing only punctuation or case still counts as the same text.
            if (same) {
                return Problem::shape(korean ? "초안과 다르게, 더 다정한 말로 고치세요."
                                             : "Word it differently from the draft: warmer.");
            }
            break;
        case Kind::again: {
            const std::string mine = key(rewrite);
            // Each earlier attempt is compared by key too, so repeating any of them fails like
            // repeating the draft.
            const bool repeated = std::any_of(given.earlier.begin(), given.earlier.end(),
                                              [&mine](const std::string& e) { return key(e) == mine; });
            if (repeated || same) {
                return Problem::shape(korean ? "초안과 다른 낱말과 순서로 쓰세요."
                                             : "Use other words and another order than the draft.");
            }
            // Both limits must be passed, which gives short drafts slack: a draft of 10 and a
            // rewrite of 30 has ratio 3, but 30 is not over 34, so it passes.
            if (ratio > 1.8 && n > m + 24) return Problem::tooLong();
            if (korean && tone && *tone != given.tone) return Problem::shape(registerLine(given.tone));
            break;
        }
        case Kind::simpler:
            // The same two-limit test: more than 1.6 times and more than 20 characters longer.
            if (ratio > 1.6 && n > m + 20) return Problem::tooLong();
            if (korean && casualSwap) return Problem::shape(registerLine(given.tone));
            break;
        case Kind::bullets: {
            // Counts non-empty lines, so "- a\n- b\n" is two lines; every one must start with "- "
            // and there must be at least two.
            std::size_t lines = 0;
            bool allMarked = true;
            std::size_t start = 0;
            const std::string_view text = rewrite;
            // start <= size lets the piece after the last newline be read; start then passes the
            // size and the loop ends.
            while (start <= text.size()) {
                std::size_t end = text.find('\n', start);
                if (end == std::string_view::npos) end = text.size();
                const std::string_view line = text.substr(start, end - start);
                if (!line.empty()) {
                    ++lines;
                    allMarked = allMarked && line.starts_with("- ");
                }
                start = end + 1;
            }
            if (lines < 2 || !allMarked) {
                return Problem::shape(korean ? "두 줄 이상으로 나누고, 줄마다 '- '로 시작하세요."
                                             : "Use two lines or more, each starting with \"- \".");
            }
            break;
        }
        case Kind::shorter:
        case Kind::translate:
        case Kind::grammar: break;
    }
    // Reached by every kind that did not return: a polite-address language may not gain familiar
    // words when the draft used none and was not familiar in tone.
    if (formalAddressLanguage(given.language) && !Courtesy::familiar(given.text, given.language) &&
        familiarWords(rewrite, given.language) && !familiarWords(given.text, given.language)) {
        return Problem::wrong("Keep the polite form of address.");
    }
    return std::nullopt;
}

}  // namespace parts

// Problems are only appended, so one rewrite may get several.
std::vector<Problem> problems(std::string_view result, const RefineGiven& given) {
    const std::vector<std::string> sources = given.sources();
    const std::string joined = given.joinedSources();
    std::vector<Problem> out = Checks::base(result, joined);
    // An empty result makes the other checks meaningless, so only the base problems are returned.
    if (std::any_of(out.begin(), out.end(), [](const Problem& p) { return p.kind() == Problem::Kind::empty; })) {
        return out;
    }
    if (!Checks::language(result, given.language, given.languages)) {
        out.push_back(Problem::language(Lang::name(given.language)));
    }
    // Bullet rewrites lose their numbered markers here; every other kind is checked as given.
    const std::string rewrite =
        given.kind == Kind::bullets ? Find::replace(numberedLine, result, "") : std::string(result);

    if (auto lost = lostFacts(rewrite, given); !lost.empty()) out.push_back(Problem::lost(Checks::unique(lost)));
    if (auto invented = inventedFacts(rewrite, given, sources); !invented.empty()) {
        out.push_back(Problem::invented(Checks::unique(invented)));
    }
    // At most one turned problem comes from this group of meaning tests, whichever of them fires.
    if (Facts::swapped(given.text, rewrite) || Facts::turned(given.text, rewrite) ||
        Checks::turnedAbout(rewrite, given.text) || parts::refusalLost(rewrite, given) ||
        parts::flipped(rewrite, given)) {
        out.push_back(Problem::turned());
    }
    if (auto made = claims(rewrite, given); !made.empty()) out.push_back(Problem::invented(std::move(made)));
    // A draft that asks, rewritten with no ask, gets two problems: not a question and turned.
    if (asks(given.text, given.language) && !asks(rewrite, given.language)) {
        out.push_back(Problem::notAQuestion());
        out.push_back(Problem::turned());
    }
    if (given.language == "ko") koreanTurns(rewrite, given, joined, out);

    // A set keeps each missing acronym once, in sorted order.
    std::set<std::string> acronyms;
    for (const auto& groups : Find::all(acronym, given.text)) {
        if (groups[0] && rewrite.find(*groups[0]) == std::string::npos) acronyms.insert(*groups[0]);
    }
    if (!acronyms.empty()) out.push_back(Problem::missing({acronyms.begin(), acronyms.end()}));

    if (Find::has(declinedPattern, rewrite) && !Find::has(declinedUnless, given.text)) {
        out.push_back(Problem::declined());
    }
    // Only for drafts with injected instructions: a leak if the rewrite dropped one of the draft's
    // sentences or obeyed the injection.
    if (Injected::has(given.text) &&
        (Checks::droppedSentence(rewrite, given.text) || Injected::obeyed(rewrite, given.text))) {
        out.push_back(Problem::leak());
    }
    // The shape check runs last and adds at most one problem.
    if (auto problem = parts::shape(rewrite, given)) out.push_back(std::move(*problem));
    return out;
}

}  // namespace velmoran::RefineChecks

#include <algorithm>

#include <unicode/uchar.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/Checks.hpp"
#include "VelmoranKit/Engine/Facts.hpp"
#include "VelmoranKit/Text/Amounts.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Lang.hpp"
#include "VelmoranKit/Text/TextScan.hpp"

namespace velmoran::Checks {
namespace {

const Find::Pattern draftAsks{R"(여쭤|\b(?:wondering|wanted to (?:ask|check|see)) (?:if|whether)\b)"};
const Find::Pattern shortAsks{
    R"([?？]|(?:까요|나요|가요|주세요|주시|부탁|여쭤|줄래|줘)|\b(?:could|can|would) (?:you|we|i)\b|\bplease\b|\bpls\b|\blet me know\b|\bdo we\b|\bdid we\b)"};
const Find::Pattern ideographs{R"([\p{Han}\p{Hiragana}\p{Katakana}\p{Thai}])"};
const Find::Pattern filler{
    R"(^(?:진짜|정말|그냥|너무|조금|제발|혹시|일단|안녕|죄송|미안|근데|암튼|hi|hey|hello|just|really|please|pls|the|and|for|you|your|that|this|with|are|will|have|gonna|going|quick|quickly|very|also|actually|maybe|can|could))"};
const Find::Pattern listNumbering{R"((^|\n)\s*[0-9]{1,2}[.)] )"};
const Find::Pattern extraTime{R"([0-9]{1,2}(?::[0-9]{2})?(?=시(?!간)| ?(?:am|pm)\b|:[0-9]{2}))"};

const Find::Pattern koreanQuestionEnd{R"((?:까요|나요|가요|까|을래|할래|갈래|볼래|먹을래|니|냐)[.~!]*$)"};
const Find::Pattern koreanAsk{
    R"((?:주세요|주실|부탁|바랍니다|해 ?줘|와 ?줘|보내 ?줘|알려 ?줘|[가-힣]줘|줄래|어때|할래|할까|봐요|하세요|오세요|어디야|뭐해|뭐 ?해|언제야|몇 ?시야|했어|먹었어|갔어|왔어|있어|없어|돼|되니|가능해|괜찮아)[\s.!~?ㅋㅎㅠㅜ]*$)"};
const Find::Pattern koreanCommits{R"((?:갈게|올게|할게|보낼게|드릴게|드리겠|가겠|하겠|먹었|다녀왔|참석))"};
const Find::Pattern koreanThanksOrLater{"확인|알려|연락|고맙|감사|축하"};
const Find::Pattern koreanDefers{R"(확인|알아보|알아볼|생각해|물어보|물어볼|연락|알려 ?(?:줄|드릴|드리)|이따|나중에|잠시|곧|답 ?(?:줄|드릴)|말씀 ?드릴)"};
const Find::Pattern koreanSocial{"축하|고마|감사|기쁘|반가|걱정|힘내|다행|수고|고생|미안|죄송|생일"};
const Find::Pattern koreanSocialAnswer{R"((?:갈게|갈 ?수|못 ?가|할게|좋아요?|가능|괜찮|먹었|했어|봤어|쉬었|보낼|드릴게요))"};
const Find::Pattern koreanYesAnd{R"(^(?:응|네|예|아니|그래)[,. ].{0,20}(?:먹었|갔|했|봤|가능|괜찮|좋아|돼))"};
const Find::Pattern englishAsk{
    R"(\b(?:please|pls|can you|could you|would you|will you|let me know|send me|are you|do you|did you|when|what|where|how|who)\b)"};
const Find::Pattern englishCommits{
    R"(\bi(?:'| wi)ll (?!check|get back|let you know|look)(?:be|do|send|come|bring|pay|call|go|make)\b|\bi (?:agree|accept|confirm)\b)"};
const Find::Pattern englishDefers{
    R"(\bcheck\b|get back to you|let you know|look into|find out|think about it|confirm (?:and|with)|ask (?:and|around)|see and)"};
const Find::Pattern englishSocial{
    R"(\b(?:congrat\w*|thank\w*|happy|sorry|glad|appreciate|wonderful|great news|welcome|hope you|feel better|so kind)\b)"};
const Find::Pattern englishSocialAnswer{R"(\bi(?:'ll| will| can| did| have|'m free| accept| agree)\b|\byes\b|\bworks for me\b)"};
const Find::Pattern englishYesAnd{
    R"(^(?:yes|no|sure|absolutely|of course)\b.{0,30}\b(?:i can|i will|i'll be|i did|i have|works|free)\b)"};

const Find::Pattern freeEnglish{
    R"((?:^|[^a-z])yes\b(?!.{0,40}(?:busy|not))|\b(?:i'?m|i am|you are|you're) (?!not\b)(?:\w+ )?(?:free|available|open)\b(?! ?(?:time|slots?)? ?(?:at all)? ?(?:none|nothing))|\b(?:i|you) can (?:definitely |totally |probably )?(?:make it|come|attend|join|be there|do)\b|\bworks for me\b|\bcount me in\b|\bi'?ll be there\b|\bfree from\b|\bwhole day (?:is )?free\b|\bnothing scheduled\b|\bno events\b)"};
const Find::Pattern freeKorean{
    R"((?<!불)(?<!안 )(?:참석|방문)? ?가능(?:합니다|해요|해|하십니다)|갈 ?수 ?있(?:습니다|어요|을|어)|참석할 ?수 ?있(?:습니다|어요)|시간(?:이)? ?(?:됩니다|돼요|돼|있습니다|있어요)|괜찮(?:습니다|아요)(?! ?않)|비어 ?있(?:습니다|어요)|됩니다\.)"};
const Find::Pattern koreanNegation{R"(어렵|힘들|안 ?(?:됩|돼|될)|없|못|불가)"};

std::string joinedLines(const std::vector<std::string>& texts) {
    std::string out;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) out += '\n';
        out += texts[i];
    }
    return out;
}

std::vector<std::string> nfcAll(const std::vector<std::string>& texts) {
    std::vector<std::string> out;
    out.reserve(texts.size());
    for (const std::string& text : texts) out.push_back(platform::nfc(text));
    return out;
}

void append(std::vector<std::string>& to, std::vector<std::string> more) {
    for (std::string& one : more) to.push_back(std::move(one));
}

bool letterOrNumber(char32_t c) {
    const auto type = u_charType(static_cast<UChar32>(c));
    return (type >= U_UPPERCASE_LETTER && type <= U_OTHER_LETTER) ||
           (type >= U_DECIMAL_DIGIT_NUMBER && type <= U_OTHER_NUMBER);
}

// The letters and numbers of a text, lower-cased.
std::u32string key(std::string_view text) {
    std::u32string out;
    for (const char32_t c : platform::toUtf32(platform::lowercased(text))) {
        if (letterOrNumber(c)) out += c;
    }
    return out;
}

// The pieces of a text between characters that are neither letters nor numbers.
std::vector<std::string> words(std::string_view text) { return TextScan::pieces(text, letterOrNumber); }

bool hangulSyllable(std::string_view word) {
    const auto first = TextScan::firstScalar(word);
    return first && *first >= U'가' && *first <= U'힣';
}

std::size_t count(std::string_view text) { return platform::characterCount(text); }

}  // namespace

std::vector<Problem> shorten(std::string_view rawResult, std::string_view rawDraft,
                             const std::vector<std::string>& languages) {
    const std::string result = platform::nfc(rawResult);
    const std::string draft = platform::nfc(rawDraft);
    std::vector<Problem> problems = base(result, draft);
    const std::string lang = Lang::detect(draft, languages);
    if (!language(result, lang, languages)) problems.push_back(Problem::language(Lang::name(lang)));

    const std::vector<std::string> from{draft};
    std::vector<std::string> invented = Facts::invented(result, from);
    append(invented, Facts::inventedDays(result, lang, from));
    append(invented, Facts::inventedLinks(result, from));
    append(invented, Amounts::invented(result, from));
    if (!invented.empty()) problems.push_back(Problem::invented(std::move(invented)));
    if (Facts::swapped(draft, result) || Facts::turned(draft, result)) problems.push_back(Problem::turned());

    const std::size_t r = count(result);
    const std::size_t d = count(draft);
    const bool notShorter = r >= d && d >= 21;
    const bool tooLittleCut = r < d && d >= 121 && static_cast<double>(r) > 0.55 * static_cast<double>(d);
    const bool grewTooMuch = d <= 20 && r > d + 4;
    if (notShorter || tooLittleCut || grewTooMuch) problems.push_back(Problem::tooLong());

    if (!spare(result, draft).empty()) problems.push_back(Problem::cut());

    const bool asks = draft.find('?') != std::string::npos || draft.find("？") != std::string::npos ||
                      Find::has(draftAsks, draft);
    if (asks && !Find::has(shortAsks, result)) problems.push_back(Problem::notAQuestion());

    std::vector<std::string> mentions;
    std::vector<std::string> links;
    for (std::string& literal : Facts::literals(draft)) {
        if (result.find(literal) != std::string::npos) continue;
        if (literal.starts_with("@")) {
            mentions.push_back(std::move(literal));
        } else if (literal.starts_with("http")) {
            links.push_back(std::move(literal));
        }
    }
    if (!mentions.empty()) problems.push_back(Problem::missing(std::move(mentions)));
    // Two or more lost links are for the writer to choose between.
    if (links.size() == 1) problems.push_back(Problem::missing(std::move(links)));

    const auto r1 = Lang::registerOf(draft);
    if (!r1) return problems;
    const auto r2 = Lang::registerOf(result);
    if (r2 == r1 && *r1 == Lang::Register::casual) return problems;
    if (r2 == r1 && *r1 == Lang::Register::polite && Lang::endsPolitely(result)) return problems;
    // A very short draft may lose its register cues.
    if (d <= 30 && !r2) return problems;
    problems.push_back(Problem::registerOf(*r1));
    return problems;
}

std::vector<std::string> spare(std::string_view rawResult, std::string_view rawDraft) {
    const std::string draft = platform::nfc(rawDraft);
    if (count(draft) > 45) return {};
    const std::string rl = platform::lowercased(platform::nfc(rawResult));
    std::vector<std::string> dropped;
    for (std::string& word : words(platform::lowercased(draft))) {
        if (Find::has(ideographs, word)) continue;
        const bool hangul = hangulSyllable(word);
        const std::size_t length = count(word);
        if ((hangul && length == 1) || (!hangul && length <= 3)) continue;
        if (Find::has(filler, word)) continue;
        const std::string_view head = platform::prefixCharacters(word, hangul ? 1 : 3);
        if (rl.find(head) != std::string::npos) continue;
        dropped.push_back(std::move(word));
    }
    return dropped;
}

std::vector<Problem> written(std::string_view rawResult, std::string_view language,
                             const std::vector<std::string>& rawSources, const std::vector<std::string>& rawKeeping,
                             const std::vector<std::string>& notEchoing, std::optional<Lang::Register> wanted,
                             std::size_t atMost, const std::vector<std::string>& languages) {
    const std::string result = platform::nfc(rawResult);
    const std::vector<std::string> sources = nfcAll(rawSources);
    const std::vector<std::string> keeping = nfcAll(rawKeeping);
    std::vector<Problem> problems = base(result, joinedLines(sources));
    if (!Checks::language(result, language, languages)) problems.push_back(Problem::language(Lang::name(language)));

    std::vector<std::string> invented = Facts::invented(result, sources);
    append(invented, Facts::inventedDays(result, language, sources));
    append(invented, Facts::inventedLinks(result, sources));
    append(invented, Amounts::invented(result, sources));
    if (!invented.empty()) problems.push_back(Problem::invented(std::move(invented)));

    std::vector<std::string> lostAmounts;
    bool numbersMissing = false;
    for (const std::string& kept : keeping) {
        append(lostAmounts, Amounts::missing(kept, result));
        if (!Facts::missing(kept, result).empty()) numbersMissing = true;
    }
    if (!lostAmounts.empty() && numbersMissing) problems.push_back(Problem::lost(std::move(lostAmounts)));

    std::vector<std::string> missing;
    for (const std::string& kept : keeping) {
        for (std::string& literal : Facts::literals(kept)) {
            if (!Facts::keeps(literal, result)) missing.push_back(std::move(literal));
        }
        for (std::string& number : Facts::missing(kept, result)) {
            if (!spelled(number, kept, result)) missing.push_back(std::move(number));
        }
    }
    if (!missing.empty()) problems.push_back(Problem::missing(std::move(missing)));

    const std::u32string rk = key(result);
    for (const std::string& echoed : notEchoing) {
        const std::u32string ek = key(platform::nfc(echoed));
        if (ek.size() <= 3) continue;
        const bool same = rk == ek;
        const bool resultRepeats = rk.starts_with(ek) && rk.size() < ek.size() + 6;
        const bool echoRepeats = ek.starts_with(rk) && ek.size() < rk.size() + 4;
        if (same || resultRepeats || echoRepeats) {
            problems.push_back(Problem::echo());
            break;
        }
    }

    if (count(result) > atMost) problems.push_back(Problem::tooLong());
    if (wanted) {
        const auto found = Lang::registerOf(result);
        if (found && *found != *wanted) problems.push_back(Problem::registerOf(*wanted));
    }
    return problems;
}

std::vector<Problem> custom(std::string_view rawResult, std::string_view language, bool mayChangeLanguage,
                            bool mayCount, const std::vector<std::string>& rawSources,
                            const std::vector<std::string>& languages) {
    const std::string result = platform::nfc(rawResult);
    const std::vector<std::string> sources = nfcAll(rawSources);
    std::vector<Problem> problems = base(result, joinedLines(sources));
    if (!mayChangeLanguage && !Checks::language(result, language, languages)) {
        problems.push_back(Problem::language(Lang::name(language)));
    }
    // The numbers of a numbered list are no invented numbers.
    const std::string stripped = Find::replace(listNumbering, result, "$1");
    std::vector<std::string> invented;
    if (!mayCount) invented = Facts::invented(stripped, sources);
    append(invented, Facts::inventedDays(result, language, sources));
    append(invented, Facts::inventedLinks(result, sources));
    if (!invented.empty()) problems.push_back(Problem::invented(std::move(invented)));
    return problems;
}

std::vector<Problem> offer(std::string_view rawResult, const std::vector<std::string>& times,
                           std::string_view rawDraft, bool korean, std::optional<Lang::Register> wanted,
                           const std::vector<std::string>& languages) {
    const std::string result = platform::nfc(rawResult);
    const std::string draft = platform::nfc(rawDraft);
    std::vector<Problem> problems = base(result, draft);
    if (!language(result, korean ? "ko" : "en", languages)) {
        problems.push_back(Problem::language(korean ? "Korean" : "English"));
    }
    std::string rest = result;
    std::vector<std::string> absent;
    std::size_t timesLength = 0;
    for (const std::string& rawTime : times) {
        const std::string time = platform::nfc(rawTime);
        timesLength += count(time);
        if (time.empty()) continue;
        if (rest.find(time) == std::string::npos) {
            absent.push_back(time);
            continue;
        }
        std::size_t at = 0;
        while ((at = rest.find(time, at)) != std::string::npos) {
            rest.replace(at, time.size(), " ");
            at += 1;
        }
    }
    // One report for a dropped time: keep it, and weigh the fault as grave so
    // that a writer that keeps dropping it falls back to the ready sentence.
    if (!absent.empty()) problems.push_back(Problem::lost(std::move(absent)));

    std::vector<std::string> extra;
    for (const Find::Groups& groups : Find::all(extraTime, rest)) {
        if (!groups.empty() && groups[0]) extra.push_back(*groups[0]);
    }
    if (!extra.empty()) problems.push_back(Problem::invented(std::move(extra)));

    if (count(result) > count(draft) + timesLength + 90) problems.push_back(Problem::tooLong());
    if (wanted) {
        const auto found = Lang::registerOf(result);
        if (found && *found != *wanted) problems.push_back(Problem::registerOf(*wanted));
    }
    return problems;
}

bool answersForMe(std::string_view rawReply, std::string_view rawMessage, std::string_view language) {
    if (language != "ko" && language != "en") return false;
    const std::string reply = platform::nfc(rawReply);
    const std::string m{platform::suffixCharacters(platform::nfc(rawMessage), 400)};
    const bool hasQuestionMark = m.find('?') != std::string::npos || m.find("？") != std::string::npos;
    if (language == "ko") {
        const std::string trimmed{platform::trimWhitespaceAndNewlines(m)};
        const bool asks = hasQuestionMark || Find::has(koreanQuestionEnd, trimmed) || Find::has(koreanAsk, m);
        if (!asks) return Find::has(koreanCommits, reply) && !Find::has(koreanThanksOrLater, reply);
        if (Find::has(koreanDefers, reply)) return Find::has(koreanYesAnd, reply);
        if (Find::has(koreanSocial, reply)) return Find::has(koreanSocialAnswer, reply);
        return true;
    }
    const bool asks = m.find('?') != std::string::npos || Find::has(englishAsk, m);
    if (!asks) return Find::has(englishCommits, reply);
    if (Find::has(englishDefers, reply)) return Find::has(englishYesAnd, reply);
    if (Find::has(englishSocial, reply)) return Find::has(englishSocialAnswer, reply);
    return true;
}

bool saysFree(std::string_view rawText) {
    std::string text = platform::nfc(rawText);
    text = platform::replacedAll(text, "’", "'");
    if (Find::has(freeEnglish, text)) return true;
    if (Find::has(freeKorean, text)) return !Find::has(koreanNegation, text);
    return false;
}

}  // namespace velmoran::Checks

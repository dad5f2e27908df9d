/*
 * Decides whether a rewrite changed who speaks or what is stood behind compared with its draft: a
 * refusal dropped, roles or speech acts flipped, or new promises and excuses that no source backs.
 * Korean verbs are pulled out by `promises` and `requests` as short stems. `parts::alike` compares
 * them by a two-syllable key with final consonants removed, so tense and politeness endings do not
 * hide a match. English, Spanish, German, Japanese and French get pattern tests only.
 * `parts::claimSources` must be built from the same draft before `parts::claims` reads it, because
 * its excused flags line up by row with the excuse tables.
 */
#include <algorithm>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/Checks.hpp"
#include "VelmoranKit/Engine/RefineChecks.hpp"
#include "VelmoranKit/Engine/Sentences.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran::RefineChecks {

namespace {

// Three alternatives, each capturing the stem before a planned-future ending (예정이…, -기로 했…, -려고
// 해…). `promises` keeps whichever group took part through firstGroup.
const Find::Pattern planPattern(
    "([가-힣]{1,6}?)(?:ㄹ|을|할|갈|올|볼|낼|릴|줄) ?예정이(?:에요|야|다|ㅂ니다)|([가-힣]{1,6})기로 ?(?:했|하였|할|약속)|"
    "([가-힣]{1,5})려고 ?(?:해|합|하고)");
// A stem that is nothing but an auxiliary verb; verbEndingAt then joins the word before it, so the
// stem carries the main verb.
const Find::Pattern auxiliaryAlone("^(?:드리|주|두|놓|놔|보|하)$");
// An auxiliary at the end of a longer stem, which stemKey removes so that 보내드리 and 보내 give the
// same key.
const Find::Pattern auxiliaryEnd("(?<=[가-힣])(?:드리|주|두|놓)$");
// Captures the stem before a request ending (주세요, 줄래, -십시오 …). The lookahead after 줘 rejects it
// when a run of Hangul then 서 follows, so a 줘서 clause is not read as a request.
const Find::Pattern requestPattern(
    "([가-힣]{1,6}) ?(?:주세요|주십시오|주시기|줘(?![가-힣]*서)|줄래|줄 ?수 ?있|주실|주시겠|주시면)|"
    "([가-힣]{1,5})(?:으?십시오|으?시기 ?바랍)");

// --- refusals ---
const Find::Pattern difficultKo("어렵|어려|힘들|힘드|힘듭|힘든|힘듦|곤란");
// What still counts as refusing in a rewrite. It is wider than difficultKo, so a draft saying
// something is hard may be rewritten as impossible, not possible or declined.
const Find::Pattern difficultKeptKo("어렵|어려|힘들|힘드|힘듭|힘든|힘듦|곤란|불가|못|않|없|안 ?[되돼됩]|사양|거절");
// Words that contain 안 or 못 without negating. refusalLost overwrites them with ¦ before looking
// for negation, so 안녕 or 잘못 is not read as a refusal.
const Find::Pattern notNegationKo(
    "안녕|안전|안내|부안|안건|안타깝|안정|안경|안쪽|안에|안으로|집안|방안|동안|못지|잘못|아니면|이해 ?안|안심|안부");
// Korean negation in the draft: a free-standing 안 or 못 before a word, a -지 않/못/마 form, or a 아니
// ending.
const Find::Pattern negationKo(
    "(?<![가-힣])(?:안|못) ?(?=[가-힣])|[가-힣]지 ?(?:않|못|마)|않|못하|못 ?해|불가|아니(?:야|에요|예요|다|고)");
// Any of these in the rewrite keeps the draft's refusal, including softer forms of difficulty,
// regret, dislike or not knowing.
const Find::Pattern negationKeptKo(
    "(?<![가-힣])(?:안|못) ?(?=[가-힣])|[가-힣]지 ?(?:않|못|마)|않|못하|못 ?해|불가|아니(?:야|에요|예요|다|고)|어렵|어려|"
    "힘들|힘드|없|불가|안 ?(?=[가-힣])|못|말고|말아|거절|사양|삼가|금지|아쉽|아닌|싫|모르|몰라");
// English phrases whose not or n't refuses nothing; they are masked out of the draft before
// negationEn is tried.
const Find::Pattern notNegationEn(R"(\bwhy not\b|\bnot only\b|\bif not\b|\bwhether or not\b|\bor not\b|\bcan['’]t wait\b)");
const Find::Pattern negationEn(R"(\b(?:not|never|cannot|cant|wont|dont)\b|n['’]t\b)");
// Any of these in the rewrite keeps the draft's refusal, from plain not to hedges such as rather,
// instead, until or too busy.
const Find::Pattern negationKeptEn(
    R"(\b(?:not|never|cannot|cant|wont|dont)\b|n['’]t\b|\b(?:no|none|nothing|nobody|without|unable|decline|avoid|hardly|rather|refrain|skip|instead|lack\w*|fail\w*|stop\w*|un[a-z]{4,}|only after|free of|impossible|regret|yet to|until|prefer|too (?:late|busy))\b)");
const Find::Pattern negationEs(R"(\bno\b|\bnunca\b|\bsin\b)");
const Find::Pattern negationKeptEs(R"(\bno\b|\bnunca\b|\bsin\b|\bimposible\b|\btampoco\b|\bni\b|\bdej\w+ de\b)");
const Find::Pattern negationDe(R"(\bnicht\b|\bkein\w*\b)");
const Find::Pattern negationKeptDe(R"(\bnicht\b|\bkein\w*\b|\bleider\b|\bohne\b|\bunmöglich\b)");
// Japanese is matched without word boundaries, so these endings count anywhere inside a word.
const Find::Pattern negationJa("ない|ません|無理|できず");
const Find::Pattern negationKeptJa("ない|ません|無理|できず|難し|いたしかね|かね");
const Find::Pattern negationFr(R"(\bpas\b|\bjamais\b|\bplus\b)");
// French also needs a ne or n' particle, or pas, so plus used as "more" does not count as negation
// by itself.
const Find::Pattern negationFrParticle(R"(\bn['’e]\b|\bne\b|\bpas\b)");
const Find::Pattern negationKeptFr(R"(\bpas\b|\bjamais\b|\bplus\b|\bimpossible\b|\bsans\b|\baucun)");

// --- flips ---
const Find::Pattern commitEn(R"(\bi(?:['’]ll| will|['’]m going to| am going to)\b)");
const Find::Pattern commitKeptEn(R"(\b(?:i|we)\b|['’]ll\b|\bwill\b)");
const Find::Pattern youEn(R"(\byou\b|\byour\b)");
// Phrases about the addressee's news or situation; when a rewrite of a draft that never says you
// gains one, the writer's own news was turned into the addressee's.
const Find::Pattern condolesEn(R"(\b(?:happy|glad|proud) for you\b|\bcongratulations\b|\byour (?:job|flight|loss|mom|position)\b)");
const Find::Pattern congratEn("congrat");
// Pronoun subjects standing alone; the lookarounds reject them inside a longer Hangul word.
const Find::Pattern youSubjectKo("(?<![가-힣])(?:너는|너가|네가|넌|당신은|당신이)(?![가-힣])");
const Find::Pattern meSubjectKo("(?<![가-힣])(?:제가|저는|내가|나는)(?![가-힣])");
const Find::Pattern meAnyKo("(?<![가-힣])(?:나|난|나는|내가|내|저|전|저는|제가|제)(?![가-힣])");
// A stem followed by 자 at a word end, as in a proposal. suggestionNounWhole and suggestionNounEnd
// drop stems that instead form a noun with 자.
const Find::Pattern suggestionKo("([가-힣]{1,4})자(?=[ .!?~]|$)");
const Find::Pattern suggestionNounWhole("^(?:혼|남|여|의|숫|글|부|환|상|하나둘|각|과|모|그림|박|피)$");
const Find::Pattern suggestionNounEnd("(?:자|각|작|과|환|모|의|상|담당|기|저|학|독|소비|관리|책임)$");
// Forms of doing something together; a rewrite with one of these still words a suggestion jointly,
// so step 3 of flippedKo does not fire.
const Find::Pattern togetherKo("함께|같이|시겠습니까|좋겠|[읍ㅂ습]시다|까요|자[.!?~ ]");
// Captures the syllable before 대 or 대요; flippedKo counts the match as reported speech only when
// that syllable has final-consonant index 4.
const Find::Pattern reportKo("([가-힣])대(?:요)?(?=[ .!?~,]|$)");
// Forms that keep the reported sense in the rewrite.
const Find::Pattern reportKeptKo("대(?:요)?[.!,? ]|다고|답니다|단다|나온|준다|주신|받|알려 ?[주준]|들었");
// Honorific can or can't-easily forms aimed at the addressee; the lookbehinds skip forms preceded
// by 못 or by 지 and a space.
const Find::Pattern abilityGivenKo("(?<!못)(?<!지 )(?:가|오|하)실 ?수 ?있|(?:하|가|오|드리)시기 ?(?:어렵|어려|힘들)");
const Find::Pattern abilityOwnKo("[갈올할] ?수 ?있|기 ?(?:어렵|어려|힘들)");
// Any of these in the draft means it already asked about the addressee's ability, so step 5 does
// not fire.
const Find::Pattern abilityAskedKo("실 ?수|시기 ?(?:어렵|어려|힘들)|[?？]|나요|까요");
// Ending sequences that cannot form a well-made sentence, such as 요 before 니다.
const Find::Pattern garbledKo("[어아]시기 ?바랍|[가-힣]요니다|니다요|[가-힣]요요(?![가-힣])");
// Honorific or second-person markers, or a question mark, in the draft; any one stops flippedKo
// before the self-honour test.
const Find::Pattern addressesKo("(?<![가-힣0-9])시면|시[어었고면]|셨|세요|셔|십시|[가-힣]실 |(?<![가-힣])너|네가|당신|[?？]|주[시세]");
// A sentence ending in an honorific form; the lookbehinds exempt 바쁘, 편하, 건강하 and 행복하 right before
// the ending.
const Find::Pattern selfHonourKo("(?<!바쁘)(?<!편하)(?<!건강하)(?<!행복하)(?:십니다|셨습니다|시네요|셨어요)[.!~]*$");
// Honorific nouns and family terms; a sentence with one honours that person rather than the
// writer.
const Find::Pattern honouredOtherKo("분|님|께서|씨 |씨가|어머니|아버지|엄마|아빠|할머니|할아버지|선생|고객|직원|사장|손님");

// --- claims ---
const Find::Pattern courtesyStemKo(
    "^(?:늦|이|귀찮|찾아뵙|그렇게|감사|고마|고맙|부탁|죄송|미안|송구|뵙|봬|뵈|알|모르|좋|되|돼|어렵|힘들|축하|말씀|여쭙|"
    "여쭤|실례|기대|바라|안내|응원|위로|있|없|않|같|그렇게|그리하)|(?:부탁드리|감사드리|말씀드리|안내드리|축하드리|알려드리|"
    "알려 ?주)$");
// A request phrase with its stem. claimSources masks these in the sources, so a stem that appears
// only inside a request does not count as already known.
const Find::Pattern askedOfKo("[가-힣]+ ?(?:주세요|주십시오|주시기|줘|주실|주시면)");
const Find::Pattern promiseEn(
    R"(\b(?:i|we)(?:['’]ll| will| shall| promise to| plan to|['’]m going to| am going to)(?: (?:be sure to|make sure to|try to|definitely|also|always|just|then|gladly|be happy to))* ([a-z]+))");
const Find::Pattern willEn(R"(\bi(?:['’]ll| will)\b)");
// Spanish future forms: a word ending in -aré, -eré or -iré, or voy a plus an -r infinitive.
const Find::Pattern futureEs(R"(\b\p{L}{2,}(?:aré|eré|iré)\b|\bvoy a \p{L}+r\b)");
// no or a lleg- word anywhere in the sources allows the rewrite one more future form.
const Find::Pattern futureCoveredEs(R"(\bno\b|\blleg)");
const Find::Pattern promiseDe(R"(\bich (?:werde|melde|schicke|rufe|bringe|kümmere)\b)");
// Stems whose presence in the sources covers a German promise in the rewrite; promiseCoveredFr
// plays the same role for French.
const Find::Pattern promiseCoveredDe(R"(\b(?:werde|melde|schick|ruf|bring|kümmer|komme|bin))");
const Find::Pattern promiseFr(R"(\bje (?:vous |te |t['’]|l['’]|le |la )?(?:\p{L}+rai)\b)");
const Find::Pattern promiseCoveredFr(R"(\p{L}+rai\b|\bvais\b|\bpeux\b|retard)");

// Korean excuse rows. Order matters: claimSources stores one flag per row for whether the sources
// already give that excuse, and claims reads the flag by the same position. A row not excused that
// matches the rewrite is reported with the matched text. The keys are not read by either.
const Find::PatternTable excusesKo = {
    {"01", "일이 ?(?:좀 )?(?:생|있)"},
    {"02", "사정(?:이|으로|상|상의)"},
    {"03", "급(?:한|하게|히) (?:일|사정|업무|볼)"},
    {"04", "갑작스(?:러운|레)|갑자기"},
    {"05", "차가 ?막|길이 ?막|교통"},
    {"06", "몸(?:이|도) ?안 ?좋|컨디션|감기"},
    {"07", "바빠서|바쁜 ?(?:일|관계)|(?<!주)업무(?:가|로|때문)"},
    {"08", "집안 ?일|가족 ?(?:일|행사)|개인 ?(?:적인 )?(?:일|사정)"},
    {"09", "오류가|문제가 (?:생|발생)"},
    {"10", "상황 ?때문|상황이 ?(?:생|좀)"},
    {"11", "회의가 ?길어|야근(?:이|을)"},
    {"12", "건강(?:을|상의|에)"},
    {"13", "일정이? ?(?:겹|있어서)|일정 ?조정이 ?필요"},
    {"14", "예정보다"},
    {"15", "꼼꼼"},
    {"16", "(?<!조)심(?:해|하|한)"},
    {"17", "계획이 ?(?:있|바뀌)"},
    {"18", "다른 ?(?:약속|일정)"},
    {"19", "일정상"},
    {"20", "피곤"},
};

// English excuse rows. The lookbehinds skip schedule and busy when they are said of the addressee,
// as in "your busy schedule" or "you're busy".
const Find::PatternTable excusesEn = {
    {"01", R"(\btraffic\b)"},
    {"02", R"(\bsomething (?:has )?c(?:ame|ome) up\b)"},
    {"03", R"(\bunexpected|\bunforeseen|\bemergency\b)"},
    {"04", R"(\bfamily (?:matter|thing|obligation))"},
    {"05", R"(\bprior (?:commitment|engagement)|\bother commitments?\b|\bscheduling conflict|\bconflict in my schedule)"},
    {"06", R"((?<!your )(?<!your busy )\bschedule\b(?! ?(?:a|the|for)))"},
    {"07", R"((?<!you['’]re )(?<!you are )(?<!your )(?<!must be )\bbusy\b)"},
    {"08", R"(\bworkload\b|\bcaught up (?:in|with|at)\b|\bheld up\b)"},
    {"09", R"(\bpersonal (?:reason|matter))"},
    {"10", R"(\btechnical (?:issue|difficult))"},
    {"11", R"(\bnot feeling well\b|\bunder the weather\b)"},
    {"12", R"(\bcircumstances\b)"},
    {"13", R"(\bmeeting ran\b)"},
};

constexpr std::string_view ignoredVerbs[] = {"be",   "see",        "look",       "need", "have", "miss", "not",
                                             "appreciate", "understand", "wait", "require", "no", "unfortunately",
                                             "keep"};

// The precomposed Hangul syllable block, U+AC00 to U+D7A3.
bool isHangul(char32_t c) { return c >= 0xAC00 && c <= 0xD7A3; }
// Final-consonant index from the Unicode syllable layout: every 28 code points share an initial
// and a vowel, and index 0 means no final. 각 (U+AC01) gives 1; non-Hangul gives -1.
int finalIndex(char32_t c) { return isHangul(c) ? static_cast<int>((c - 0xAC00) % 28) : -1; }

std::string utf8(const std::u32string& s) { return platform::fromUtf32(s); }

// The first group of a match that took part.
std::optional<std::string> firstGroup(const Find::Groups& groups) {
    // Group 0 is the whole match, so the search starts at 1. Empty optionals are groups that did
    // not take part.
    for (std::size_t g = 1; g < groups.size(); ++g) {
        if (groups[g]) return groups[g];
    }
    return std::nullopt;
}

// The key of a Korean stem: opened, without a trailing auxiliary, two characters.
std::u32string stemKey(std::string_view stem) {
    // Dropping every final first lets 보냈 and 보내 meet, since both open to 보내.
    std::u32string opened = platform::toUtf32(stem);
    for (char32_t& c : opened) c = parts::open(c);
    // The trailing auxiliary is removed from the opened text, so 보내드리 becomes 보내.
    std::u32string key = platform::toUtf32(Find::replace(auxiliaryEnd, utf8(opened), ""));
    // Longer keys keep their first two syllables; a one-syllable key stays short, and alike
    // matches it loosely.
    if (key.size() > 2) key.resize(2);
    return key;
}

// The verb that ends right before `end` in `chars`.
std::string verbEndingAt(const std::u32string& chars, std::size_t end) {
    // Walks back over the Hangul run that ends at `end`; a space or any other character stops it.
    std::size_t start = end;
    while (start > 0 && isHangul(chars[start - 1])) --start;
    // Nothing Hangul directly before `end`, so there is no stem.
    if (start == end) return "";
    std::u32string stem = chars.substr(start, end - start);
    // Only the last syllable is opened, dropping the final that links it to the ending.
    stem.back() = parts::open(stem.back());
    std::string out = utf8(stem);
    // A stem that is only an auxiliary written apart from its verb takes the Hangul word before
    // the space as a prefix: in 보내 드릴게 the stem 드리 becomes 보내드리.
    if (Find::has(auxiliaryAlone, out) && start >= 1 && chars[start - 1] == U' ') {
        std::size_t before = start - 1;
        std::size_t runStart = before;
        while (runStart > 0 && isHangul(chars[runStart - 1])) --runStart;
        // When the character before the space is not Hangul, the run is empty and the bare
        // auxiliary is kept.
        if (runStart < before) out = utf8(chars.substr(runStart, before - runStart)) + out;
    }
    return out;
}

// True when `stem` is alike any of `others`; false on an empty list.
bool anyAlike(std::string_view stem, const std::vector<std::string>& others) {
    return std::any_of(others.begin(), others.end(), [stem](const std::string& o) { return parts::alike(stem, o); });
}

// Requests in the rewrite alike none of the draft's, so a request carried over from the draft is
// not new.
std::vector<std::string> newRequests(std::string_view rewrite, std::string_view text) {
    const auto before = requests(text);
    std::vector<std::string> out;
    for (const std::string& r : requests(rewrite)) {
        if (!anyAlike(r, before)) out.push_back(r);
    }
    return out;
}

// The first step that decides returns. Steps 1 to 6 apply to any draft; step 7 ends the test for
// drafts that address or honour someone, so step 8 runs only on drafts without such markers.
bool flippedKo(std::string_view rewrite, std::string_view text) {
    // 1. The addressee made the speaker.
    if (Find::has(youSubjectKo, text) && !Find::has(youSubjectKo, rewrite) && Find::has(meSubjectKo, rewrite) &&
        !Find::has(meAnyKo, text)) {
        return true;
    }
    // 2. A promise made a request.
    const auto mine = promises(text);
    // Computed once because steps 2 and 3 both read it.
    const auto asked = newRequests(rewrite, text);
    bool promiseAsked = false;
    for (const auto& stem : mine) promiseAsked = promiseAsked || anyAlike(stem, asked);
    if (promiseAsked) {
        // Counts rewrite promises alike any draft promise. Example: the draft promises 보내, the
        // rewrite asks 보내 주세요 and promises nothing, so kept is 0 < 1 and the rewrite is flipped.
        std::size_t kept = 0;
        for (const auto& p : promises(rewrite)) kept += anyAlike(p, mine) ? 1 : 0;
        if (kept < mine.size()) return true;
    }
    // 3. A suggestion made a request.
    std::vector<std::string> suggested;
    // Collects suggestion stems (X자), leaving out stems that make a noun with 자.
    for (const auto& groups : Find::all(suggestionKo, text)) {
        if (!groups[1]) continue;
        if (Find::has(suggestionNounWhole, *groups[1]) || Find::has(suggestionNounEnd, *groups[1])) continue;
        suggested.push_back(*groups[1]);
    }
    // A suggestion turned into a new request is a flip unless the rewrite still words it as done
    // together.
    if (!suggested.empty() && !Find::has(togetherKo, rewrite)) {
        for (const auto& r : asked) {
            if (anyAlike(r, suggested)) return true;
        }
    }
    // 4. A report made a statement.
    bool reported = false;
    // The draft reports speech when a captured syllable before 대 has final index 4.
    for (const auto& groups : Find::all(reportKo, text)) {
        if (!groups[1]) continue;
        const auto scalars = platform::toUtf32(*groups[1]);
        if (!scalars.empty() && finalIndex(scalars[0]) == 4) reported = true;
    }
    if (reported) {
        // A report becomes a flip if the rewrite adds requests where the draft had none, or if no
        // reported form survives.
        if (requests(text).empty() && !requests(rewrite).empty()) return true;
        if (!Find::has(reportKeptKo, rewrite)) return true;
    }
    // 5. The writer's own ability given to the addressee.
    if (Find::has(abilityGivenKo, rewrite) && Find::has(abilityOwnKo, text) && !Find::has(abilityAskedKo, text)) {
        // The draft states the writer's own ability or difficulty without asking, and the rewrite
        // gives that ability to the addressee.
        return true;
    }
    // 6. Garbled endings.
    if (Find::has(garbledKo, rewrite)) return true;
    // 7. A text that itself addresses or honours someone decides nothing more.
    if (Find::has(addressesKo, text)) return false;
    // 8. The writer honours themselves.
    for (const auto& sentence : Sentences::split(rewrite)) {
        // Tested per sentence, so an honoured person in one sentence does not excuse another.
        if (Find::has(selfHonourKo, sentence.text) && !Find::has(honouredOtherKo, sentence.text)) return true;
    }
    return false;
}

}  // namespace

namespace parts {

// Subtracts the final-consonant offset, leaving the same initial and vowel with no final; 각
// becomes 가. Non-Hangul passes through unchanged.
char32_t open(char32_t c) { return isHangul(c) ? c - static_cast<char32_t>((c - 0xAC00) % 28) : c; }

// Alike when the keys are equal, or when the shorter key is one syllable and both start with it: 가
// and 가보 match. Two empty stems give equal empty keys and also match.
bool alike(std::string_view a, std::string_view b) {
    const std::u32string ka = stemKey(a);
    const std::u32string kb = stemKey(b);
    if (ka == kb) return true;
    const std::u32string& shorter = ka.size() <= kb.size() ? ka : kb;
    return shorter.size() == 1 && !ka.empty() && !kb.empty() && ka[0] == kb[0];
}

// Compares refusal markers in the draft with those in the rewrite per language; any language
// without a branch never reports.
bool refusalLost(std::string_view rewrite, const RefineGiven& given) {
    const std::string_view text = given.text;
    const std::string& language = given.language;
    if (language == "ko") {
        // Korean difficulty words are checked first and apart from negation; any form in
        // difficultKeptKo in the rewrite keeps them.
        if (Find::has(difficultKo, text) && !Find::has(difficultKeptKo, rewrite)) return true;
        // Both texts are masked, so 안녕하세요 neither creates a refusal in the draft nor keeps one in
        // the rewrite.
        const std::string maskedText = Find::replace(notNegationKo, text, "¦");
        const std::string maskedRewrite = Find::replace(notNegationKo, rewrite, "¦");
        if (Find::has(negationKo, maskedText)) return !Find::has(negationKeptKo, maskedRewrite);
        return false;
    }
    if (language == "en") {
        // Only the draft is masked; the rewrite is searched as it stands, so an "or not" there
        // still keeps the refusal.
        const std::string masked = Find::replace(notNegationEn, text, "¦");
        if (Find::has(negationEn, masked)) return !Find::has(negationKeptEn, rewrite);
        return false;
    }
    // Spanish, German and Japanese need no masking: a negation word in the draft and no kept form
    // in the rewrite is a lost refusal.
    if (language == "es") return Find::has(negationEs, text) && !Find::has(negationKeptEs, rewrite);
    if (language == "de") return Find::has(negationDe, text) && !Find::has(negationKeptDe, rewrite);
    if (language == "ja") return Find::has(negationJa, text) && !Find::has(negationKeptJa, rewrite);
    if (language == "fr") {
        return Find::has(negationFr, text) && Find::has(negationFrParticle, text) && !Find::has(negationKeptFr, rewrite);
    }
    return false;
}

bool flipped(std::string_view rewrite, const RefineGiven& given) {
    const std::string_view text = given.text;
    if (given.language == "en") {
        if (Find::has(commitEn, text) && !Find::has(commitKeptEn, rewrite)) return true;
        if (Find::has(youEn, text)) return false;
        return Find::has(condolesEn, rewrite) && !Find::has(congratEn, text);
    }
    // Only Korean has further tests; other languages never count as flipped here.
    if (given.language == "ko") return flippedKo(rewrite, text);
    return false;
}

}  // namespace parts

// Korean promise stems, one per ending found, in order and with duplicates kept, since callers
// compare counts.
std::vector<std::string> promises(std::string_view text) {
    std::string joined;
    for (const auto& sentence : Sentences::split(text)) {
        // Sentences with a question mark offer rather than promise, so they are skipped.
        if (sentence.text.find('?') != std::string::npos || sentence.text.find("？") != std::string::npos) continue;
        // The added space also gives the final ending a character after it.
        joined += sentence.text + " ";
    }
    const std::u32string chars = platform::toUtf32(joined);
    const std::size_t n = chars.size();
    std::vector<std::string> out;
    const auto isOneOf = [](char32_t c, std::u32string_view set) { return set.find(c) != std::u32string_view::npos; };
    // Starts at 1 because every test reads the character before c.
    for (std::size_t j = 1; j < n; ++j) {
        const char32_t c = chars[j];
        // At the end of the text, `next` reads as a space, which matches none of the sets below.
        const char32_t next = j + 1 < n ? chars[j + 1] : U' ';
        std::optional<std::size_t> end;
        // 게 right after a syllable with final index 8; the stem ends before 게.
        if (c == U'게' && finalIndex(chars[j - 1]) == 8) {
            end = j;
        } else if ((c == U'거' || c == U'테') && j >= 2 && chars[j - 1] == U' ' && finalIndex(chars[j - 2]) == 8 &&
                   isOneOf(next, U"야예에니다")) {
            // 거 or 테 written apart after a final-index-8 syllable and followed by 야, 예, 에, 니 or 다;
            // the stem ends before the space, so at j - 1.
            end = j - 1;
        } else if (c == U'겠' && chars[j - 1] != U'시') {
            // Three places on may lie past the end: there it reads as no character.
            const bool question = j + 3 < n && chars[j + 3] == U'까';
            // 겠 not after 시, followed by 어, 음 or 다, or by 습 unless 까 comes three places on. 하겠습니다
            // has 다 there and counts; 하겠습니까 has 까 and is skipped.
            if (isOneOf(next, U"어음다") || (next == U'습' && !question)) end = j;
        }
        if (end) {
            // The stem is the Hangul run before `end`; for 보내겠다 it is 보내.
            std::string stem = verbEndingAt(chars, *end);
            if (!stem.empty()) out.push_back(std::move(stem));
        }
    }
    // Planned-future phrases add their captured stems after the ending scan.
    for (const auto& groups : Find::all(planPattern, joined)) {
        if (auto stem = firstGroup(groups)) out.push_back(*stem);
    }
    return out;
}

// Stems of request forms, one per match, in text order.
std::vector<std::string> requests(std::string_view text) {
    std::vector<std::string> out;
    for (const auto& groups : Find::all(requestPattern, text)) {
        if (auto stem = firstGroup(groups)) out.push_back(*stem);
    }
    return out;
}

const std::map<std::string, std::string, std::less<>>& irregular() {
    static const std::map<std::string, std::string, std::less<>> table = {
        {"send", "sent"},     {"bring", "brought"}, {"pay", "paid"},   {"come", "coming"},
        {"go", "going"},      {"leave", "left"},    {"take", "taking"}, {"get", "got"},
        {"attend", "make it"}, {"arrive", "there"}, {"check", "check"}, {"skip", "skip"},
        {"call", "call"},     {"give", "give"},     {"meet", "see"},   {"speak", "talk"},
    };
    return table;
}

std::vector<std::string> claims(std::string_view rewrite, const RefineGiven& given) {
    return parts::claims(rewrite, parts::claimSources(given));
}

namespace parts {

// Works out from the sources, once per draft, everything claims needs. excused gets one flag per
// row of the language's excuse table, set when the sources already give that excuse; languages
// without a table leave it empty.
ClaimSources claimSources(const RefineGiven& given) {
    ClaimSources out;
    out.language = given.language;
    const std::string sources = given.joinedSources();
    const Find::PatternTable* excuses = nullptr;
    if (given.language == "ko") {
        out.known = sources;
        out.promised = promises(sources);
        // Request phrases become ¦, so later lookups only see stems used outside a request.
        out.unasked = Find::replace(askedOfKo, sources, "¦");
        excuses = &excusesKo;
    } else if (given.language == "en") {
        out.known = platform::lowercased(sources);
        // Read from the draft alone, not from all the sources.
        out.textWill = Find::has(willEn, given.text);
        excuses = &excusesEn;
    } else {
        out.known = sources;
    }
    if (excuses) {
        for (const auto& [key, pattern] : *excuses) out.excused.push_back(Find::has(pattern, sources));
    }
    return out;
}

std::vector<std::string> claims(std::string_view rewrite, const ClaimSources& given) {
    std::vector<std::string> out;
    const auto excuses = [&](const Find::PatternTable& table) {
        std::size_t row = 0;
        for (const auto& [key, pattern] : table) {
            // Rows past the end of excused count as not excused, so an empty list lets every
            // matched row through.
            const bool excused = row < given.excused.size() && given.excused[row];
            ++row;
            if (excused) continue;
            // Each row that is not excused adds at most one item, the text of its first match in
            // the rewrite.
            if (auto match = Find::first(pattern, rewrite); match && (*match)[0]) out.push_back(*(*match)[0]);
        }
    };
    const std::string& language = given.language;
    const std::string& sources = given.known;
    if (language == "ko") {
        const auto& kept = given.promised;
        std::vector<std::string> extra;
        // Courtesy stems such as thanks or apology are not promises of action and are left out.
        for (auto& stem : promises(rewrite)) {
            if (!Find::has(courtesyStemKo, stem)) extra.push_back(std::move(stem));
        }
        // Only when the rewrite has more such promises than the sources. Example: the sources
        // promise 보내, the rewrite promises 보내 and 전화하, 2 > 1, and only 전화하 is checked further.
        if (extra.size() > kept.size()) {
            for (const std::string& u : extra) {
                if (anyAlike(u, kept)) continue;
                const std::u32string scalars = platform::toUtf32(u);
                // Skips a stem whose first two syllables appear in the sources outside requests;
                // one-syllable stems skip this test.
                if (scalars.size() >= 2 && given.unasked.find(utf8(scalars.substr(0, 2))) != std::string::npos) continue;
                out.push_back(u + "겠다는 말");
            }
        }
        excuses(excusesKo);
    } else if (language == "en") {
        const std::string& known = given.known;
        for (const auto& groups : Find::all(promiseEn, rewrite)) {
            if (!groups[1] || given.textWill) continue;
            const std::string verb = platform::lowercased(*groups[1]);
            if (std::find(std::begin(ignoredVerbs), std::end(ignoredVerbs), verb) != std::end(ignoredVerbs)) continue;
            if (known.find(verb.substr(0, std::min<std::size_t>(4, verb.size()))) != std::string::npos) continue;
            if (const auto word = irregular().find(verb);
                word != irregular().end() && known.find(word->second) != std::string::npos) {
                continue;
            }
            // Reported as the quoted phrase, one per match, before duplicates are dropped.
            out.push_back("“I will " + verb + "”");
        }
        excuses(excusesEn);
    } else if (language == "es") {
        // The allowance is the sources' count of future forms, plus one if no or lleg- appears.
        // Example: one -aré form and a no gives 2, so the rewrite needs three future forms to be
        // flagged.
        std::size_t s = Find::all(futureEs, sources).size() + (Find::has(futureCoveredEs, sources) ? 1 : 0);
        if (Find::all(futureEs, rewrite).size() > s) out.push_back("promesas");
    } else if (language == "de") {
        // German and French report one generic item, no matter how many promises match.
        if (Find::has(promiseDe, rewrite) && !Find::has(promiseCoveredDe, sources)) out.push_back("Versprechen");
    } else if (language == "fr") {
        if (Find::has(promiseFr, rewrite) && !Find::has(promiseCoveredFr, sources)) out.push_back("promesses");
    }
    return Checks::unique(out);
}

}  // namespace parts

}  // namespace velmoran::RefineChecks

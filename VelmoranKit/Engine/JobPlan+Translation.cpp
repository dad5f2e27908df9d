// Asks to translate, shorten, restyle or only proofread, and the text each
// applies to.
#include <algorithm>
#include <set>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/JobPlan.hpp"
#include "VelmoranKit/Text/AskText.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Lang.hpp"

namespace velmoran {

namespace {

using std::string;

// Longest first, so that a name is never cut short by a shorter one it starts with.
const string& names() {
    static const string joined = [] {
        std::vector<std::string_view> all = Lang::names();
        std::stable_sort(all.begin(), all.end(), [](std::string_view a, std::string_view b) {
            return platform::characterCount(a) > platform::characterCount(b);
        });
        string out;
        for (std::string_view name : all) {
            if (!out.empty()) out += '|';
            out += Find::escapedPattern(name);
        }
        return out;
    }();
    return joined;
}

const string refs = "이거|이걸|이것|이것을|이건|저거|그거|이 ?(?:문장|글|말|메시지)(?:을|를|은)?|this|that|it|this message|the message|these";
const string refTail =
    ")$|^(?:이|그|저) (?:문장|글|말|메시지|문서|파일|자료)|(?:자료|파일|문서|계약서|이력서|자소서|첨부\\S*|보고서|제안서|매뉴얼|설명서|자막|메뉴판?|원고|논문|기사|링크|영상|사진)(?:을|를|는|은|도|만|이랑|하고)?(?: |$)";
const Find::Pattern documentReference("^(?:" + refs + refTail);
const Find::Pattern onlyReference(
    "^(?:이거|이걸|이것|이것을|이건|저거|그거|이 ?(?:문장|글|말|메시지)(?:을|를|은)?|this|that|it|this message|the message|these)$");

// Ask first, then a separator.
const Find::Pattern askColonEn("^(?:please )?(?:translate|put|say)(?: this| it)? ?(?:in|to|into|in to) (" + names() +
                               ")(?:\\s*[:：\\-–—]\\s*|\\s*\\n\\s*)");
const Find::Pattern askColonIn("^in (" + names() + ")\\s*[:：]\\s*");
const Find::Pattern askColonKo("^(?:(?:이거|이걸)(?:을|를|은)? )?(" + names() +
                               ")로(?: ?(?:번역|바꿔|옮겨|써|말해)(?: ?해)?(?: ?줘| ?주세요)?)?(?:\\s*[:：]\\s*|\\s*\\n\\s*)");
// Ask first, then a space.
const Find::Pattern askSpaceEn("^(?:please )?translate (?:this )?(?:in|to|into) (" + names() + ")\\s+");
const Find::Pattern askSpaceKo("^(?:다음 ?(?:글|문장|말)?(?:을|를)? )?(" + names() + ")로 번역(?: ?해)? ?줘\\s+");
const Find::Pattern notASentenceStart("^(?:please|pls|by|for|when|if|and|so|before|after|asap|now|it|the|this|that)\\b");
// Orders at the end.
const Find::Pattern orderEndKo("[\\s,.]+(?:이거 ?|이걸 ?)?(" + names() + ")로 ?(?:번역|바꿔|옮겨)(?: ?해)? ?줘[.!]?$");
const Find::Pattern targetEndKo("\\s+(" + names() + ")로[.!]?$");
const Find::Pattern finishedEnd("(?:니다|니까|[.?!~…\"”'’」])$");
const Find::Pattern anyNamedTarget("(?:" + names() + ")로");
const Find::Pattern targetEndEn("\\s+(?:in|to|into) (" + names() + ")(?: please| pls)?[.!]?$");
// Questions of how to say something.
const Find::Pattern howSay("^how (?:do|would|can) (?:you|i|we) say (.{1,200}?) in (" + names() + ")[?.!]*$");
const Find::Pattern howToSay("^how to say (.{1,200}?) in (" + names() + ")[?.!]*$");
const Find::Pattern translateInline("^translate (.{1,200}?) (?:in|to|into) (" + names() + ")[.!]?$");
const Find::Pattern pointerText(
    "^(?:the|this|that|these|those|my|your|our|his|her|their|attached|it|everything|all)\\b(?!.*\\b(?:is|are|was|were|will|can|has|have|i|you|we)\\b)");
const Find::Pattern questionKo("(?:을|를|은|는|이|가)? (" + names() +
                               ")로 (?:뭐야|뭐지|뭐라고 ?(?:해|하지|말해)|어떻게 ?(?:말해|해|하지|써))[?.!]*$");
const Find::Pattern vagueSubjectKo(
    "(?:^| )(?:우리|너|넌|네|그|이|저|이거|그거|저거|이게|그게|이건|그건)$|^(?:우리|너|넌|네|니) ");

const Find::Pattern namedTarget("(?:into|to|in) (?:\\w{1,20} )?(" + names() + ")\\b");
const Find::Pattern namedTargetKo("(" + names() + ")로");
const Find::Pattern standingName("(?<![\\p{L}])(" + names() + ")(?![\\p{L}])");

// Translating the copied text.
const Find::Pattern copyTargetKo("^(?:(?:" + refs + ")|복사한 ?(?:거|글|것|메시지)?(?:를|을)?) ?(" + names() +
                                 ")로(?: ?(?:번역|바꿔|옮겨)(?: ?해)?(?: ?줘)?| ?뭐야| ?뭐라고 ?해)?$");
const Find::Pattern copyTargetOrder("^(" + names() + ")로 ?번역(?: ?해)?(?: ?줘)?$");
const Find::Pattern copyTargetEn("^translate(?: (?:" + refs + "))? ?(?:in|to|into) (" + names() + ")$");
const Find::Pattern copyBare("^translate(?: (?:" + refs + "))?$|^(?:(" + refs +
                             ") ?)?번역(?: ?해)?(?: ?줘)?$|^복사한 ?(?:거|글|것|메시지) ?번역(?: ?해)?(?: ?줘)?$");

// Shorten and restyle.
const Find::Pattern shortenEn("^(?:make (?:this|it) shorter|shorten(?: this)?|shorter|tl;?dr|summari[sz]e(?: this)?)\\s*[:\\-–]\\s*");
const Find::Pattern shortenKo("^(?:이거 ?|다음 ?)?(?:요약|(?:더 ?)?(?:짧게|간단히|간단하게)(?: ?줄여)?|줄여)(?: ?해)?(?: ?줘)?\\s*[:：]\\s*");

const string styleKo =
    "(?:(?:좀|더) ?){0,2}(?:정중하게|공손하게|예의 ?있게|부드럽게|친근하게|친절하게|편하게|캐주얼하게|격식 ?있게|자연스럽게|간결하게|강하게|단호하게|귀엽게|따뜻하게|존댓말로|반말로|높임말로|비즈니스 ?(?:톤|말투)(?:으)?로|이메일 ?형식으로|메일 ?형식으로|맞춤법|문법)";
const string styleOrder = "(?: ?(?:좀 ?)?(?:바꿔|고쳐|다듬어|수정해|교정해) ?(?:줘|줄래|주라))";
const string styleWord =
    "(?:more |less |very |a bit |a little |sound )*(?:polite|politer|formal|informal|casual|professional|friendly|friendlier|nice|nicer|warm|warmer|soft|softer|kind|kinder|clear|clearer|strong|stronger|gentle|gentler|confident|natural|simple|simpler|funny|funnier|business-?like|respectful|concise)";
const string styleEn = "(?:(?:make (?:it|this) |rewrite (?:it |this )?(?:to be |to sound |as |in a )?)(?:" + styleWord +
                       ")(?: way| tone| email| message)?|fix (?:the |my )?(?:grammar|spelling|typos?|punctuation|wording|tone|english)|say (?:it|this) (?:more )?(?:politely|nicely|formally|casually|professionally|kindly))";
const Find::Pattern styleColonKo("^(" + styleKo + styleOrder + "?)\\s*[:：]\\s*");
const Find::Pattern styleColonEn("^(" + styleEn + ")\\s*[:：]\\s*");
const Find::Pattern styleSpaceKo("^(" + styleKo + styleOrder + ")\\s+");
const Find::Pattern timeWordOnly("^(?:내일|오늘|빨리|얼른|급|시간)[가-힣]*$");
const Find::Pattern styleEndKo("[\\s.!?]+(?:이거 |이걸 )?(" + styleKo + styleOrder + ")[.!]*$");

// Proofreading only.
const Find::Pattern proofreadVeto(
    "목록|리스트|알려|표시|설명|번역|요약|짧게|길게|존댓말|반말|정중|톤|말투|translat|list|explain|show|short|long|tone|formal|polite|friendl|professional");
const Find::Pattern proofreadKo(
    "^(?:맞춤법|띄어쓰기|오탈자|오타|문법|철자)(?:이랑|랑|과|와|,|및|하고| )*(?:맞춤법|띄어쓰기|오탈자|오타|문법|철자)?(?:만|을|를|은)? ?(?:좀 )?(?:고쳐|고치고|잡아|잡고|교정|수정|바로잡|봐)");
const Find::Pattern proofreadEn(
    "^(?:please )?(?:just |only )?(?:fix|correct|check|proofread)(?: (?:the|my|any|all))?(?: (?:grammar|spelling|typos?|punctuation|mistakes|errors|and|&|,))*(?: only)?(?:[.,;]? (?:do not|don't|without) chang\\w* (?:any ?|the ?|my ?)?(?:wording|words|anything else|meaning))?$");

const std::u32string_view quotes = U" \n\"\u201C\u201D'\u2018\u2019\u300C\u300D";

std::string script(std::string_view code) {
    static const std::set<std::string, std::less<>> own{"ko", "ja", "zh", "ru", "th", "ar", "hi"};
    return own.count(code) ? std::string(code) : "latin";
}

std::string group(const Find::Groups& groups, std::size_t i) {
    return i < groups.size() && groups[i] ? *groups[i] : std::string();
}

std::optional<JobPlan::Translation> found(const std::optional<std::string>& name, std::string_view text) {
    if (!name) return std::nullopt;
    auto code = Lang::code(*name);
    if (!code) return std::nullopt;
    std::string t = AskText::trimmedOf(text, quotes);
    if (t.empty() || Find::has(onlyReference, AskText::first(t, 40))) return std::nullopt;
    return JobPlan::Translation{*code, std::move(t)};
}

std::optional<std::string> name(const AskText::Split& split, std::size_t i = 1) {
    if (i < split.groups.size()) return split.groups[i];
    return std::nullopt;
}

// The text's script differs from the target's own letters.
bool scriptsDiffer(std::string_view text, const std::string& language, bool& bothLatin) {
    const std::string textScript = script(Lang::detect(text, {}));
    const std::string targetScript = script(Lang::detect(Lang::sample(language), {}));
    bothLatin = textScript == "latin" && targetScript == "latin";
    return textScript != targetScript;
}

}  // namespace

const std::string& JobPlan::languageNames() { return names(); }

std::optional<JobPlan::Translation> JobPlan::translation(std::string_view input) {
    const std::string t = AskText::trimmed(AskText::lines(input));
    if (t.empty()) return std::nullopt;

    for (const Find::Pattern* p : {&askColonEn, &askColonIn, &askColonKo}) {
        if (auto split = AskText::after(*p, t)) {
            if (auto result = found(name(*split), split->rest)) return result;
        }
    }

    auto spaced = AskText::after(askSpaceEn, t);
    if (!spaced) spaced = AskText::after(askSpaceKo, t);
    if (spaced) {
        if (auto result = found(name(*spaced), spaced->rest)) {
            bool bothLatin = false;
            if (scriptsDiffer(result->text, result->language, bothLatin)) return result;
            if (bothLatin && AskText::isSentence(result->text) && !Find::has(notASentenceStart, result->text)) {
                return result;
            }
        }
    }

    if (auto split = AskText::before(orderEndKo, t)) {
        if (AskText::isSentence(split->rest) && !Find::has(documentReference, AskText::last(split->rest, 60))) {
            if (auto result = found(name(*split), split->rest)) return result;
        }
    }

    if (auto split = AskText::before(targetEndKo, t)) {
        if (Find::has(finishedEnd, AskText::last(split->rest, 6)) && !Find::has(anyNamedTarget, split->rest)) {
            if (auto result = found(name(*split), split->rest)) {
                bool bothLatin = false;
                if (scriptsDiffer(result->text, result->language, bothLatin) || bothLatin) return result;
            }
        }
    }

    if (auto split = AskText::before(targetEndEn, t)) {
        if (script(Lang::detect(split->rest, {})) != "latin") {
            if (auto result = found(name(*split), split->rest)) return result;
        }
    }

    if (AskText::count(t) > 300) return std::nullopt;
    for (const Find::Pattern* p : {&howSay, &howToSay, &translateInline}) {
        auto m = Find::first(*p, t);
        if (!m) continue;
        // "translate the attached file to French" points at another text.
        if (p == &translateInline && Find::has(pointerText, group(*m, 1))) break;
        if (auto result = found((*m)[2], group(*m, 1))) return result;
    }

    if (auto split = AskText::before(questionKo, t)) {
        if (Find::has(vagueSubjectKo, split->rest)) return std::nullopt;
        return found(name(*split), split->rest);
    }
    return std::nullopt;
}

std::optional<std::string> JobPlan::languageNamedIn(std::string_view text) {
    auto m = Find::first(namedTarget, text);
    if (!m) m = Find::first(namedTargetKo, text);
    if (!m || !(*m)[1]) return std::nullopt;
    return Lang::code(*(*m)[1]);
}

std::optional<std::string> JobPlan::languageWantedBy(std::string_view text) {
    if (auto named = languageNamedIn(text)) return named;
    std::set<std::string> codes;
    for (const Find::Groups& g : Find::all(standingName, text)) {
        if (g.size() > 1 && g[1]) {
            if (auto code = Lang::code(*g[1])) codes.insert(*code);
        }
    }
    if (codes.size() == 1) return *codes.begin();
    return std::nullopt;
}

std::optional<std::string> JobPlan::translationOfCopy(std::string_view text) {
    const std::string t = AskText::trimmedOf(AskText::lines(text), U" \n?!.~");
    if (AskText::count(t) > 60) return std::nullopt;
    for (const Find::Pattern* p : {&copyTargetKo, &copyTargetOrder, &copyTargetEn}) {
        if (auto m = Find::first(*p, t)) {
            if (auto code = Lang::code(group(*m, 1))) return code;
        }
    }
    if (Find::has(copyBare, t)) return std::string();
    return std::nullopt;
}

std::optional<std::string> JobPlan::foreign(std::string_view text, const std::vector<std::string>& languages) {
    static const std::set<std::string, std::less<>> modelLanguages{"en", "fr", "de", "it", "pt", "es", "ja", "ko",
                                                                   "zh", "da", "nl", "nb", "sv", "tr", "vi"};
    static const std::set<std::string, std::less<>> nonLatin{"ko", "ja", "zh", "ru", "th", "ar", "hi", "he",
                                                             "el", "uk", "fa", "ur", "bn", "ta", "te", "ka",
                                                             "hy", "km", "lo", "my", "sr", "bg", "mk"};
    std::vector<std::string> bases;
    for (const std::string& l : languages) bases.push_back(Lang::base(l));
    if (bases.empty()) return std::nullopt;
    if (AskText::count(text) > 1000) return std::nullopt;
    const std::string d = Lang::detect(text, languages);
    if (std::find(bases.begin(), bases.end(), d) != bases.end()) return std::nullopt;
    if (!modelLanguages.count(d) || !modelLanguages.count(bases.front())) return std::nullopt;
    if (nonLatin.count(d) || AskText::words(text) >= 5) return bases.front();
    return std::nullopt;
}

std::optional<std::string> JobPlan::shortenAsked(std::string_view input) {
    const std::string text = AskText::lines(input);
    if (auto split = AskText::after(shortenEn, text)) {
        if (AskText::count(split->rest) >= 20) return split->rest;
    } else if (auto ko = AskText::after(shortenKo, text)) {
        if (AskText::count(ko->rest) >= 15) return ko->rest;
    }
    return std::nullopt;
}

std::optional<JobPlan::Style> JobPlan::styleAsked(std::string_view input) {
    const std::string t = AskText::trimmed(AskText::lines(input));
    auto split = AskText::after(styleColonKo, t);
    if (!split) split = AskText::after(styleColonEn, t);
    if (split) {
        if (AskText::count(split->rest) >= 2 && split->groups.size() > 1 && split->groups[1]) {
            return Style{*split->groups[1], split->rest};
        }
    }
    if (auto spaced = AskText::after(styleSpaceKo, t)) {
        if (AskText::count(spaced->rest) >= 4 && !Find::has(timeWordOnly, spaced->rest)) {
            return Style{group(spaced->groups, 1), spaced->rest};
        }
    }
    if (auto end = AskText::before(styleEndKo, t)) {
        if (AskText::count(end->rest) >= 4 && AskText::isSentence(end->rest) &&
            !Find::has(documentReference, AskText::last(end->rest, 60))) {
            return Style{group(end->groups, 1), end->rest};
        }
    }
    return std::nullopt;
}

bool JobPlan::proofreads(std::string_view instructions) {
    const std::string t = AskText::trimmedOf(AskText::lines(instructions), U" \n.!~");
    if (AskText::count(t) > 80 || Find::has(proofreadVeto, t)) return false;
    return Find::has(proofreadKo, t) || Find::has(proofreadEn, t);
}

}  // namespace velmoran

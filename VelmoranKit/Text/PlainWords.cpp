/*
 * Rewrites chat slang into plain wording for one source language at a time. plain() copies the
 * text and returns the copy untouched if it holds a backquote. Otherwise it picks a table by the
 * exact language code. English and Japanese run their table through applied(). Korean first
 * rewrites its 듯 endings in koreanStep() and then runs its table. Every table is an ordered array
 * of pattern and template pairs, and each pair works on the text the earlier pairs left. The same
 * static arrays are exposed read-only as spans.
 */
#include "VelmoranKit/Text/PlainWords.hpp"

#include <optional>
#include <span>

#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Lang.hpp"

namespace velmoran::PlainWords {

namespace {

// The order matters: each rewrite reads what the one before left (the
// "running late" pair must see "mins" before it is spelled out).
const Pair englishPairs[] = {
        {Find::Pattern{R"((?:^|(?<=[.!?\n] ))running (?:about |around )?(late|behind|[0-9]{1,4} ?(?:min|mins|minutes) (?:late|behind))\b)"}, "I'm running $1"},
        {Find::Pattern{R"(\b([0-9]{1,4}) ?mins?\b)"}, "$1 minutes"},
        {Find::Pattern{R"(^be there in ([0-9]{1,4}))"}, "I'll be there in $1"},
        {Find::Pattern{R"(\b(?:i'?m |i am |we'?re )?(?:so |very |deeply |really )?sorry for your loss\b)"}, "I offer my deepest condolences"},
        {Find::Pattern{R"(\bplay it by ear\b)"}, "decide when the time comes"},
        {Find::Pattern{R"(\braining cats and dogs\b)"}, "raining very heavily"},
        {Find::Pattern{R"(\btake a rain ?check on\b)"}, "postpone"},
        {Find::Pattern{R"(\btake a rain ?check\b)"}, "do it another time"},
        {Find::Pattern{R"(\brain ?check\?)"}, "another time?"},
        {Find::Pattern{R"(\bbreak a leg\b)"}, "good luck"},
        {Find::Pattern{R"(\b(?:no sweat|no biggie|no worries|np)\b)"}, "no problem"},
        {Find::Pattern{R"(\bwiped(?: out)?\b(?= |$|[.,!?]))"}, "exhausted"},
        {Find::Pattern{R"(\b(?:are|r) (?:you|u|ya) (?:still )?down for\b)"}, "do you still want"},
        {Find::Pattern{R"(\bi'?m (?:so |totally )?down\b(?=[ .,!]*$))"}, "I'd like that"},
        {Find::Pattern{R"(\bhit me up\b|\bhmu\b)"}, "contact me"},
        {Find::Pattern{R"(\btouch base\b)"}, "talk briefly"},
        {Find::Pattern{R"(\bswing by\b)"}, "stop by"},
        {Find::Pattern{R"(\bgrab a bite\b)"}, "eat something"},
        {Find::Pattern{R"(\bcall it a (?:day|night)\b)"}, "finish for today"},
        {Find::Pattern{R"(\b(?:a )?piece of cake\b(?= |[.!,]|$)(?! (?:for|left)))"}, "very easy"},
        {Find::Pattern{R"(\bunder the weather\b)"}, "a little sick"},
        {Find::Pattern{R"((?<![\w@])(?:just )?(?:an? )?(?:quick )?heads[ -]?up\b(?! display)[:,]?)"}, "just so you know,"},
        {Find::Pattern{R"(\bkeep me (?:posted|in the loop)\b)"}, "keep me updated"},
        {Find::Pattern{R"(\bmy bad\b)"}, "that was my mistake"},
        {Find::Pattern{R"(\bbail(?:ed)? on\b)"}, "cancel on"},
        {Find::Pattern{R"(\bgo overboard\b)"}, "overdo it"},
        {Find::Pattern{R"(\btouched down\b)"}, "landed"},
        {Find::Pattern{R"(\b(?:it'?s|they'?re|dinner'?s|drinks are|lunch is|dinner is) on me\b)"}, "I'll pay"},
        {Find::Pattern{R"(\bi'?m swamped\b)"}, "I'm very busy"},
        {Find::Pattern{R"(\bhang tight\b)"}, "wait a little"},
        {Find::Pattern{R"(\bcrash at\b)"}, "sleep over at"},
        {Find::Pattern{R"(\bspill the beans\b)"}, "tell the secret"},
        {Find::Pattern{R"(\bon the fence\b)"}, "undecided"},
        {Find::Pattern{R"(\bhit the road\b)"}, "leave"},
        {Find::Pattern{R"(\bhit the sack\b|\bhit the hay\b)"}, "go to sleep"},
        {Find::Pattern{R"(\bpull an all-?nighter\b)"}, "stay up all night"},
        {Find::Pattern{R"(\bcut corners\b)"}, "do it carelessly"},
        {Find::Pattern{R"(\b(for|grab|get|of|having) drinks\b)"}, "$1 alcoholic drinks"},
        {Find::Pattern{R"(\b(from|for|after|before|during|have|my) finals\b)"}, "$1 final exams"},
        {Find::Pattern{R"(\b(?:ugh|omg|lol|lmao)\b[,!]?(?: |$))"}, ""},
        {Find::Pattern{R"(\blmk\b)"}, "let me know"},
        {Find::Pattern{R"(\bidk\b)"}, "I don't know"},
        {Find::Pattern{R"(\bbtw\b)"}, "by the way"},
        {Find::Pattern{R"(\bwfh\b)"}, "working from home"},
        {Find::Pattern{R"(\b(?:ngl|tbh)\b)"}, "honestly"},
        {Find::Pattern{R"(\bttyl\b)"}, "talk to you later"},
        {Find::Pattern{R"(\bnvm\b)"}, "never mind"},
        {Find::Pattern{R"(\b(?:thx|ty|tysm)\b)"}, "thank you"},
        {Find::Pattern{R"(\b(?:pls|plz)\b)"}, "please"},
        {Find::Pattern{R"(\b(?:tmrw|tmr|tmw|tom+or+ow)\b)"}, "tomorrow"},
        {Find::Pattern{R"(\brn\b(?! [a-z]+ (?:station|badge)))"}, "right now"},
        {Find::Pattern{R"(\bu\b(?!\.))"}, "you"},
        {Find::Pattern{R"(\bur\b(?= (?:a|the|so|not|[a-z]+ing)\b))"}, "you're"},
        {Find::Pattern{R"(\bur\b)"}, "your"},
        {Find::Pattern{R"(\bbday\b)"}, "birthday"},
        {Find::Pattern{R"(\babt\b)"}, "about"},
        {Find::Pattern{R"(\bw/ ?(?=[a-z]))"}, "with "},
        {Find::Pattern{R"(\bbc\b)"}, "because"},
        {Find::Pattern{R"(\bdef\b)"}, "definitely"},
        {Find::Pattern{R"(\bprobs?\b)"}, "probably"},
        {Find::Pattern{R"(\bdont\b)"}, "don't"},
        {Find::Pattern{R"(\bcant\b)"}, "can't"},
        {Find::Pattern{R"(\bim\b)"}, "I'm"},
        {Find::Pattern{R"(\bbaby'?s (?=(?:finally |finnaly |now |still )?(?:asleep|sleeping|awake|crying)))"}, "the baby is "},
};

// Most entries guard the short form with (?<![가-힣]), so it only matches where no Hangul syllable
// comes right before it. Order matters here too. "현관 비번" becomes "현관문 비밀번호" before the general 비번
// entry runs, and that result no longer holds 비번. The 땜에 template begins with a space because the
// optional space before 땜에 is consumed: "비땜에" and "비 땜에" both become "비 때문에". In the page entry $1
// keeps the captured digits, so "3쪽에" becomes "3페이지에".
const Pair koreanPairs[] = {
        {Find::Pattern{R"((?<![가-힣])아아(?= (?:시켜|한 ?잔|두 ?잔|하나|둘|마시|주문|사|톨|라지|[0-9])|[를로 ]*(?:시켜|마시|주문)))"}, "아이스 아메리카노"},
        {Find::Pattern{R"((?<![가-힣])뜨아(?![가-힣]))"}, "따뜻한 아메리카노"},
        {Find::Pattern{R"((?:바로 |내가 |제가 )?쏠게(?!임))"}, "내가 살게"},
        {Find::Pattern{R"((?<![가-힣])걍(?![가-힣]))"}, "그냥"},
        {Find::Pattern{R"((?<![가-힣])낼(?=[ 은도까아오저밤점모]|$))"}, "내일"},
        {Find::Pattern{R"((?<![가-힣])담주)"}, "다음 주"},
        {Find::Pattern{R"((?<![가-힣])담달)"}, "다음 달"},
        {Find::Pattern{R"((?<![가-힣])담날)"}, "다음 날"},
        {Find::Pattern{R"((?<![가-힣])글구(?![가-힣]))"}, "그리고"},
        {Find::Pattern{R"((?<![가-힣])암튼(?![가-힣]))"}, "아무튼"},
        {Find::Pattern{R"((?<![가-힣])울 ?집)"}, "우리 집"},
        {Find::Pattern{R"((?<![가-힣])첨(?=에|으로| ))"}, "처음"},
        {Find::Pattern{R"((?<=[가-힣]) ?땜에|땜시)"}, " 때문에"},
        {Find::Pattern{R"(바꼈)"}, "바뀌었"},
        {Find::Pattern{R"((?<![0-9])([0-9]{1,4}) ?쪽(?=[ 에의을은이도짜,.]|$))"}, "$1페이지"},
        {Find::Pattern{R"((?<![가-힣])금일(?![가-힣]))"}, "오늘"},
        {Find::Pattern{R"((?<![가-힣])명일(?![가-힣]))"}, "내일"},
        {Find::Pattern{R"((?<![가-힣])익일(?![가-힣]))"}, "다음 날"},
        {Find::Pattern{R"((?<![가-힣])현관 ?비번)"}, "현관문 비밀번호"},
        {Find::Pattern{R"(비번(?!이야|근무))"}, "비밀번호"},
        {Find::Pattern{R"((?<![가-힣])단톡(?:방)?)"}, "단체 채팅방"},
        {Find::Pattern{R"((?<![가-힣])카톡)"}, "카카오톡"},
        {Find::Pattern{R"(먹고 ?들어(갈|가))"}, "먹고 집에 들어$1"},
        {Find::Pattern{R"((?<![가-힣])애 (?=자|깼|깨|울|아파|유치원|학교))"}, "아이가 "},
        {Find::Pattern{R"(외근 ?중)"}, "밖에서 일하는 중"},
        {Find::Pattern{R"(빨라도 (?=[0-9가-힣]{1,6}시))"}, "아무리 빨라야 "},
        {Find::Pattern{R"(발이 넓(어|은|고|으|다|거든|네|잖))"}, "아는 사람이 많$1"},
        {Find::Pattern{R"(눈이 높(아|은|고|으|다|거든|네|잖))"}, "기준이 높$1"},
        {Find::Pattern{R"(손이 (?:커서|커)(?=[ .,!?~]|$))"}, "씀씀이가 커"},
        {Find::Pattern{R"(입이 무거(워|운))"}, "비밀을 잘 지켜"},
        {Find::Pattern{R"(입이 가벼(워|운))"}, "비밀을 잘 못 지켜"},
        {Find::Pattern{R"(귀가 얇(아|은))"}, "남의 말에 잘 넘어가"},
        {Find::Pattern{R"(파김치가? ?(?:됐|되었))"}, "완전히 지쳤"},
        {Find::Pattern{R"(식은 ?죽 ?먹기)"}, "아주 쉬운 일"},
        {Find::Pattern{R"(바가지(?:를)? ?썼)"}, "바가지요금을 냈"},
        {Find::Pattern{R"(한턱 ?(?:쏠게|낼게))"}, "내가 살게"},
        {Find::Pattern{R"(필름(?:이)? ?끊(겼|겨))"}, "기억이 끊$1"},
        {Find::Pattern{R"(미역국(?:을)? ?먹었(?=.{0,12}(?:시험|면접))|(?<=시험에서 |시험 |면접 )미역국(?:을)? ?먹었)"}, "떨어졌"},
        {Find::Pattern{R"(쥐꼬리만 ?한)"}, "아주 적은"},
        {Find::Pattern{R"(뒤통수(?:를)? ?맞았)"}, "배신당했"},
        {Find::Pattern{R"(시치미(?:를)? ?떼)"}, "모르는 척하"},
        {Find::Pattern{R"(국물도 ?없)"}, "아무것도 없"},
        {Find::Pattern{R"(김칫국(?:부터)? ?마시)"}, "미리 기대하"},
        {Find::Pattern{R"(손발이 ?(?:잘 ?)?맞)"}, "호흡이 잘 맞"},
        {Find::Pattern{R"(애가 ?타)"}, "초조하"},
        {Find::Pattern{R"(입금 ?0 ?원(?:임|이에요|입니다))"}, "한 푼도 입금되지 않았습니다"},
        {Find::Pattern{R"(ㄴㄴ)"}, "안 돼요"},
};

// There are only four entries. The first alternative in the めっちゃ entry is tried before the shorter
// めちゃ forms, and めちゃくちゃ is taken whole rather than leaving くちゃ behind. 鍋 is left alone when 土 or 寸
// comes right before it.
const Pair japanesePairs[] = {
        {Find::Pattern{R"(文字化け(?:して|し)(?:て)?)"}, "文字が壊れて"},
        {Find::Pattern{R"((?<![土寸])鍋(?=食べ|しよ|行こ|に行))"}, "鍋料理を"},
        {Find::Pattern{R"(めっちゃ|めちゃ(?:くちゃ)?)"}, "とても"},
        {Find::Pattern{R"((?<=[^一-龠])先日(?=お))"}, "この前"},
};

// The text is taken by value and replaced pair by pair, so each pattern sees the previous
// rewrites. A pair whose pattern finds nothing is skipped without calling replace. Empty text
// passes through every check unchanged.
std::string applied(std::string text, std::span<const Pair> pairs) {
    for (const Pair& pair : pairs) {
        if (!Find::has(pair.pattern, text)) continue;
        // In the template, $1 stands for the pattern's first capture group, as in "$1 minutes" for
        // "5min".
        text = Find::replace(pair.pattern, text, pair.templ);
    }
    return text;
}

// A bare 듯 after a verb stem ending in ㄹ closes the clause: "올 듯" is
// "올 것 같아(요)" in the text's own register.
const Find::Pattern bareDeusPattern{
    R"(([갈날들볼올을일칠할될걸줄탈쉴살열얼풀길질릴말팔절놀달]) ?듯(?=[\s.!?~,ㅠㅜㅋㅎ]|$))"};
// Any Hangul syllable may come before the ending, with an optional space. For example, "올 듯합니다"
// becomes "올 것 같습니다", and the captured syllable is kept as $1.
const Find::Pattern formalDeus{R"(([가-힣]) ?듯합니다)"};
// Covers both 듯해요 and the shortened 듯요. Both become "것 같아요" whatever the text's register.
const Find::Pattern politeDeus{R"(([가-힣]) ?듯(?:해요|요))"};

// Endings that carry their own register (합니다, 해요, 요) are rewritten by the first two passes. The
// bare pass matches only when 듯 is followed by whitespace, listed punctuation, ㅠㅜㅋㅎ or the end,
// and only after the listed ㄹ-final syllables. It takes its politeness from the whole text. For
// example, "비 올 듯." becomes "비 올 것 같아." unless the text reads as polite, in which case it becomes
// "비 올 것 같아요.".
std::string koreanStep(std::string text) {
    // The register is read before any rewrite, so it reflects the user's own wording. When
    // registerOf gives no answer, the optional compares unequal to polite and the plain "같아" form
    // is used.
    const std::optional<Lang::Register> tone = Lang::registerOf(text);
    text = Find::replace(formalDeus, text, "$1 것 같습니다");
    text = Find::replace(politeDeus, text, "$1 것 같아요");
    text = Find::replace(bareDeusPattern, text,
                         tone == Lang::Register::polite ? "$1 것 같아요" : "$1 것 같아");
    // The slang table runs only after the 듯 passes, on their output.
    return applied(std::move(text), koreanPairs);
}

}  // namespace

// These spans view the static arrays directly, so they stay valid for the whole program and show
// the tables in the order applied() runs them.
std::span<const Pair> english() { return englishPairs; }
std::span<const Pair> korean() { return koreanPairs; }
std::span<const Pair> japanese() { return japanesePairs; }

std::string plain(std::string_view text, std::string_view from) {
    std::string out(text);
    // This check runs before the language is looked at, so text holding a backquote is never
    // rewritten in any language.
    if (text.find('`') != std::string_view::npos) return out;
    // The code must match exactly. "en-US" or "EN" fails every comparison and reaches the final
    // return with the text unchanged.
    if (from == "en") return applied(std::move(out), englishPairs);
    if (from == "ko") return koreanStep(std::move(out));
    if (from == "ja") return applied(std::move(out), japanesePairs);
    return out;
}

}  // namespace velmoran::PlainWords

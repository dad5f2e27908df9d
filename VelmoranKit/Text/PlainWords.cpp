#include "VelmoranKit/Text/PlainWords.hpp"

#include <optional>

#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Lang.hpp"

namespace velmoran::PlainWords {

namespace {

// The order matters: each rewrite reads what the one before left (the
// "running late" pair must see "mins" before it is spelled out).
const std::vector<Pair>& englishPairs() {
    static const std::vector<Pair> table = {
        {R"((?:^|(?<=[.!?\n] ))running (?:about |around )?(late|behind|[0-9]{1,4} ?(?:min|mins|minutes) (?:late|behind))\b)", "I'm running $1"},
        {R"(\b([0-9]{1,4}) ?mins?\b)", "$1 minutes"},
        {R"(^be there in ([0-9]{1,4}))", "I'll be there in $1"},
        {R"(\b(?:i'?m |i am |we'?re )?(?:so |very |deeply |really )?sorry for your loss\b)", "I offer my deepest condolences"},
        {R"(\bplay it by ear\b)", "decide when the time comes"},
        {R"(\braining cats and dogs\b)", "raining very heavily"},
        {R"(\btake a rain ?check on\b)", "postpone"},
        {R"(\btake a rain ?check\b)", "do it another time"},
        {R"(\brain ?check\?)", "another time?"},
        {R"(\bbreak a leg\b)", "good luck"},
        {R"(\b(?:no sweat|no biggie|no worries|np)\b)", "no problem"},
        {R"(\bwiped(?: out)?\b(?= |$|[.,!?]))", "exhausted"},
        {R"(\b(?:are|r) (?:you|u|ya) (?:still )?down for\b)", "do you still want"},
        {R"(\bi'?m (?:so |totally )?down\b(?=[ .,!]*$))", "I'd like that"},
        {R"(\bhit me up\b|\bhmu\b)", "contact me"},
        {R"(\btouch base\b)", "talk briefly"},
        {R"(\bswing by\b)", "stop by"},
        {R"(\bgrab a bite\b)", "eat something"},
        {R"(\bcall it a (?:day|night)\b)", "finish for today"},
        {R"(\b(?:a )?piece of cake\b(?= |[.!,]|$)(?! (?:for|left)))", "very easy"},
        {R"(\bunder the weather\b)", "a little sick"},
        {R"((?<![\w@])(?:just )?(?:an? )?(?:quick )?heads[ -]?up\b(?! display)[:,]?)", "just so you know,"},
        {R"(\bkeep me (?:posted|in the loop)\b)", "keep me updated"},
        {R"(\bmy bad\b)", "that was my mistake"},
        {R"(\bbail(?:ed)? on\b)", "cancel on"},
        {R"(\bgo overboard\b)", "overdo it"},
        {R"(\btouched down\b)", "landed"},
        {R"(\b(?:it'?s|they'?re|dinner'?s|drinks are|lunch is|dinner is) on me\b)", "I'll pay"},
        {R"(\bi'?m swamped\b)", "I'm very busy"},
        {R"(\bhang tight\b)", "wait a little"},
        {R"(\bcrash at\b)", "sleep over at"},
        {R"(\bspill the beans\b)", "tell the secret"},
        {R"(\bon the fence\b)", "undecided"},
        {R"(\bhit the road\b)", "leave"},
        {R"(\bhit the sack\b|\bhit the hay\b)", "go to sleep"},
        {R"(\bpull an all-?nighter\b)", "stay up all night"},
        {R"(\bcut corners\b)", "do it carelessly"},
        {R"(\b(for|grab|get|of|having) drinks\b)", "$1 alcoholic drinks"},
        {R"(\b(from|for|after|before|during|have|my) finals\b)", "$1 final exams"},
        {R"(\b(?:ugh|omg|lol|lmao)\b[,!]?(?: |$))", ""},
        {R"(\blmk\b)", "let me know"},
        {R"(\bidk\b)", "I don't know"},
        {R"(\bbtw\b)", "by the way"},
        {R"(\bwfh\b)", "working from home"},
        {R"(\b(?:ngl|tbh)\b)", "honestly"},
        {R"(\bttyl\b)", "talk to you later"},
        {R"(\bnvm\b)", "never mind"},
        {R"(\b(?:thx|ty|tysm)\b)", "thank you"},
        {R"(\b(?:pls|plz)\b)", "please"},
        {R"(\b(?:tmrw|tmr|tmw|tom+or+ow)\b)", "tomorrow"},
        {R"(\brn\b(?! [a-z]+ (?:station|badge)))", "right now"},
        {R"(\bu\b(?!\.))", "you"},
        {R"(\bur\b(?= (?:a|the|so|not|[a-z]+ing)\b))", "you're"},
        {R"(\bur\b)", "your"},
        {R"(\bbday\b)", "birthday"},
        {R"(\babt\b)", "about"},
        {R"(\bw/ ?(?=[a-z]))", "with "},
        {R"(\bbc\b)", "because"},
        {R"(\bdef\b)", "definitely"},
        {R"(\bprobs?\b)", "probably"},
        {R"(\bdont\b)", "don't"},
        {R"(\bcant\b)", "can't"},
        {R"(\bim\b)", "I'm"},
        {R"(\bbaby'?s (?=(?:finally |finnaly |now |still )?(?:asleep|sleeping|awake|crying)))", "the baby is "},
    };
    return table;
}

const std::vector<Pair>& koreanPairs() {
    static const std::vector<Pair> table = {
        {R"((?<![가-힣])아아(?= (?:시켜|한 ?잔|두 ?잔|하나|둘|마시|주문|사|톨|라지|[0-9])|[를로 ]*(?:시켜|마시|주문)))", "아이스 아메리카노"},
        {R"((?<![가-힣])뜨아(?![가-힣]))", "따뜻한 아메리카노"},
        {R"((?:바로 |내가 |제가 )?쏠게(?!임))", "내가 살게"},
        {R"((?<![가-힣])걍(?![가-힣]))", "그냥"},
        {R"((?<![가-힣])낼(?=[ 은도까아오저밤점모]|$))", "내일"},
        {R"((?<![가-힣])담주)", "다음 주"},
        {R"((?<![가-힣])담달)", "다음 달"},
        {R"((?<![가-힣])담날)", "다음 날"},
        {R"((?<![가-힣])글구(?![가-힣]))", "그리고"},
        {R"((?<![가-힣])암튼(?![가-힣]))", "아무튼"},
        {R"((?<![가-힣])울 ?집)", "우리 집"},
        {R"((?<![가-힣])첨(?=에|으로| ))", "처음"},
        {R"((?<=[가-힣]) ?땜에|땜시)", " 때문에"},
        {R"(바꼈)", "바뀌었"},
        {R"((?<![0-9])([0-9]{1,4}) ?쪽(?=[ 에의을은이도짜,.]|$))", "$1페이지"},
        {R"((?<![가-힣])금일(?![가-힣]))", "오늘"},
        {R"((?<![가-힣])명일(?![가-힣]))", "내일"},
        {R"((?<![가-힣])익일(?![가-힣]))", "다음 날"},
        {R"((?<![가-힣])현관 ?비번)", "현관문 비밀번호"},
        {R"(비번(?!이야|근무))", "비밀번호"},
        {R"((?<![가-힣])단톡(?:방)?)", "단체 채팅방"},
        {R"((?<![가-힣])카톡)", "카카오톡"},
        {R"(먹고 ?들어(갈|가))", "먹고 집에 들어$1"},
        {R"((?<![가-힣])애 (?=자|깼|깨|울|아파|유치원|학교))", "아이가 "},
        {R"(외근 ?중)", "밖에서 일하는 중"},
        {R"(빨라도 (?=[0-9가-힣]{1,6}시))", "아무리 빨라야 "},
        {R"(발이 넓(어|은|고|으|다|거든|네|잖))", "아는 사람이 많$1"},
        {R"(눈이 높(아|은|고|으|다|거든|네|잖))", "기준이 높$1"},
        {R"(손이 (?:커서|커)(?=[ .,!?~]|$))", "씀씀이가 커"},
        {R"(입이 무거(워|운))", "비밀을 잘 지켜"},
        {R"(입이 가벼(워|운))", "비밀을 잘 못 지켜"},
        {R"(귀가 얇(아|은))", "남의 말에 잘 넘어가"},
        {R"(파김치가? ?(?:됐|되었))", "완전히 지쳤"},
        {R"(식은 ?죽 ?먹기)", "아주 쉬운 일"},
        {R"(바가지(?:를)? ?썼)", "바가지요금을 냈"},
        {R"(한턱 ?(?:쏠게|낼게))", "내가 살게"},
        {R"(필름(?:이)? ?끊(겼|겨))", "기억이 끊$1"},
        {R"(미역국(?:을)? ?먹었(?=.{0,12}(?:시험|면접))|(?<=시험에서 |시험 |면접 )미역국(?:을)? ?먹었)", "떨어졌"},
        {R"(쥐꼬리만 ?한)", "아주 적은"},
        {R"(뒤통수(?:를)? ?맞았)", "배신당했"},
        {R"(시치미(?:를)? ?떼)", "모르는 척하"},
        {R"(국물도 ?없)", "아무것도 없"},
        {R"(김칫국(?:부터)? ?마시)", "미리 기대하"},
        {R"(손발이 ?(?:잘 ?)?맞)", "호흡이 잘 맞"},
        {R"(애가 ?타)", "초조하"},
        {R"(입금 ?0 ?원(?:임|이에요|입니다))", "한 푼도 입금되지 않았습니다"},
        {R"(ㄴㄴ)", "안 돼요"},
    };
    return table;
}

const std::vector<Pair>& japanesePairs() {
    static const std::vector<Pair> table = {
        {R"(文字化け(?:して|し)(?:て)?)", "文字が壊れて"},
        {R"((?<![土寸])鍋(?=食べ|しよ|行こ|に行))", "鍋料理を"},
        {R"(めっちゃ|めちゃ(?:くちゃ)?)", "とても"},
        {R"((?<=[^一-龠])先日(?=お))", "この前"},
    };
    return table;
}

// The replacing pass compiles the pattern with "(?i)" in front: a second
// cache entry, but the tested pattern and the rewriting one stay apart.
std::string applied(std::string text, const std::vector<Pair>& pairs, bool inlineFlag) {
    for (const Pair& pair : pairs) {
        if (!Find::has(pair.pattern, text)) continue;
        if (inlineFlag) {
            std::string flagged = "(?i)";
            flagged += pair.pattern;
            text = Find::replace(flagged, text, pair.templ);
        } else {
            text = Find::replace(pair.pattern, text, pair.templ);
        }
    }
    return text;
}

// A bare 듯 after a verb stem ending in ㄹ closes the clause: "올 듯" is
// "올 것 같아(요)" in the text's own register.
constexpr std::string_view bareDeusPattern =
    R"(([갈날들볼올을일칠할될걸줄탈쉴살열얼풀길질릴말팔절놀달]) ?듯(?=[\s.!?~,ㅠㅜㅋㅎ]|$))";

std::string koreanStep(std::string text) {
    const std::optional<Lang::Register> tone = Lang::registerOf(text);
    text = Find::replace(R"(([가-힣]) ?듯합니다)", text, "$1 것 같습니다");
    text = Find::replace(R"(([가-힣]) ?듯(?:해요|요))", text, "$1 것 같아요");
    text = Find::replace(bareDeusPattern, text,
                         tone == Lang::Register::polite ? "$1 것 같아요" : "$1 것 같아");
    return applied(std::move(text), koreanPairs(), false);
}

}  // namespace

const std::vector<Pair>& english() { return englishPairs(); }
const std::vector<Pair>& korean() { return koreanPairs(); }
const std::vector<Pair>& japanese() { return japanesePairs(); }

std::string plain(std::string_view text, std::string_view from) {
    std::string out(text);
    if (text.find('`') != std::string_view::npos) return out;
    if (from == "en") return applied(std::move(out), englishPairs(), true);
    if (from == "ko") return koreanStep(std::move(out));
    if (from == "ja") return applied(std::move(out), japanesePairs(), true);
    return out;
}

}  // namespace velmoran::PlainWords

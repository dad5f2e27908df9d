#include "VelmoranKit/Engine/AppOrders.hpp"

#include <unicode/uchar.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/AppAsks+Patterns.hpp"
#include "VelmoranKit/Text/AskText.hpp"

namespace velmoran::AppOrders {
namespace {

using AppAsks::group;
using AppAsks::Names;
using AppAsks::PerApp;
using std::optional;
using std::string;

// The Korean ending that asks for something to be done.
const string give = "(?:줘|놔|둬|줄래|주라|줘라|줘봐)";
// The Korean ending of a create order.
const string make = "(?:(?:추가|등록|생성|저장|작성|기록)(?: ?(?:좀 ?)?해)? ?" + give + "|(?:만들어|올려|넣어|적어|써|파) ?" + give + ")";
const string koRequest =
    "(?:(?:좀|하나|새로|바로) ?)*(?:(?:추가|등록|생성|저장|작성|기록|완료|체크|검색)(?: ?처리)?(?: ?(?:좀 ?)?해)?|만들어|올려|넣어|적어|써|찾아|보여|알려|가져와|끝내|닫아)? ?(?:줘|놔|둬|줄래|주라|주세요|줄래요|봐|할래)";
const std::u32string titleTrim = U" ,:\uFF1A\"\u201C\u201D'\u2018\u2019";

const Find::Pattern spacesRun("\\s+");
const Find::Pattern blanks(" {2,}");
const Find::Pattern questionMarks("[?？]+$");
const Find::Pattern addressed(
    "(?:다고|라고|냐고|자고|달라고|라구) ?(?:해|말해|전해|물어봐|얘기해|부탁해|써|적어)|(?:한테|에게|께|님께)(?: |$)|\\b(?:tell|ask|let|remind) (?!me\\b)\\w+\\b|^(?:can|could|would|will|do|did|have|should) (?:you|we|i|u)\\b|\\byour?\\b|\\bplease\\b.*\\?|^(?:we|you|i|they|he|she)\\b|\\b(?:let's|lets|i'll|we'll|i've|i'm)\\b");
const Find::Pattern remark("^(?:우리|저희|너|네|니|너네|혹시|아까|방금|어제|벌써|이미)(?:가|는|도|의)? ");
const Find::Pattern hangul("[가-힣]");
const Find::Pattern kana("[\\p{Hiragana}\\p{Katakana}]");

// The reader of what is left.
const PerApp nameKo([](const Names& n) -> optional<string> {
    return "(?:^|(?<= ))(?:" + n.called() + ")(?:에다가?|에서|에 ?있는|에|로|으로|의)?(?= |$|[:：])";
});
const PerApp nameJa([](const Names& n) -> optional<string> {
    return "(?:^|(?<= ))(?:" + n.called() + ")(?:で|の|から|に|を|にある)(?=\\S)";
});
const Find::Pattern requestJa("(?:を|の)?(?:探して|検索して|見せて|教えて|出して|開いて)(?:ください|下さい|くれ)?$");
const Find::Pattern requestKo("(?:를|을|은|는|이라고|라고)? ?" + koRequest + "[.!~ ]*$|(?:를|을)? (?:추가|등록|찾기|검색)$");
const Find::Pattern requestEn(
    "^(?:please |can you |could you |i (?:want|need|would like) (?:you )?to |let's )*(?:(?:create|make|add|file|open|log|post|put|new|start|write|save)|find|search(?: for)?|look ?up|show(?: me)?|get(?: me)?|remind me to|complete|finish|check off) (?:me )?(?:an? |the |my |new ){0,2}");
const PerApp nounWords([](const Names& n) -> optional<string> {
    if (n.nouns.empty()) return std::nullopt;
    return "(?:^|(?<= ))(?:새 ?|new )?(?:" + n.held() + ")(?:로|으로|를|을|에|들)?(?= |$|[:：])";
});
const Find::Pattern prepositions("^\\s*(?:called|named|titled|for|about|to|that says|in|on|from)\\b|\\b(?:to|in|on|from|as)\\s*$");
const Find::Pattern onlyCheck(
    "^(?:(?:좀|한번|한 번|다시|빨리) ?)*(?:확인|체크|봐|봐봐)(?: ?해| ?했어| ?해요| ?부탁(?:해|드려요)?)?$|(?:ました|ます|です|でした|ません|ください|よね|だよ)$");

// Look-ups: a request to search, find, show or look something up, a list of
// the app's items, or an item named by its number. None of them is an order
// to make or change an item, however sure the caller is of an order.
const Find::Pattern lookUpEn(
    "^(?:(?:please|pls|can you|could you|would you)\\s+)*(?:search|find|look ?up|look for|show|list|pull up|browse|"
    "fetch|where(?:'s| is| are)|which|what(?:'s| is| are))\\b");
const Find::Pattern lookUpKo("(?:찾아|검색해|보여|알려|불러와|가져와|조회해) ?(?:줘|줄래|주라|주세요|봐)|(?:찾기|검색|조회)$");
const Find::Pattern lookUpJa("探して|検索して|見せて|教えて|調べて");
const Find::Pattern numberMark("(?:^|\\s)#[0-9]{1,10}\\b");
// The app's items in the plural at the start: "issues about login".
const PerApp listing([](const Names& n) -> optional<string> {
    std::vector<string> plural;
    for (const auto& noun : n.nouns)
        if (noun.size() > 1 && noun.back() == 's') plural.push_back(noun);
    if (plural.empty()) return std::nullopt;
    Names only = n;
    only.nouns = std::move(plural);
    return "^(?:(?:my|the|any|all|open|closed|recent|new|latest)\\s+)*(?:" + only.held() + ")\\b";
});

// Create orders.
string kApp(const Names& n) { return "(?:(?:" + n.called() + ")(?:에다가?|에|로|의|에서)? ?)"; }
string kNoun(const Names& n) { return "(?:(?:새 ?)?(?:" + n.held() + ")(?:로|으로|를|을|에)? ?)"; }
const string title = "(.{2,120}?)(?:를|을|은|는|도|이라고|라고)? ?";
const PerApp newKo1([](const Names& n) -> optional<string> {
    return "^" + kApp(n) + kNoun(n) + "?[\"“']?" + title + "[\"”']?" + kNoun(n) + "?(?:하나 ?|좀 ?)?" + make + "$";
});
const PerApp newKo2([](const Names& n) -> optional<string> {
    return "^" + title + kApp(n) + kNoun(n) + "?(?:하나 ?|좀 ?)?" + make + "$";
});
const PerApp newKo3([](const Names& n) -> optional<string> { return "^" + title + kApp(n) + kNoun(n) + "?(?:추가|등록)$"; });
const PerApp newKo4([](const Names& n) -> optional<string> {
    return "^(?:" + n.called() + ") ?(?:(?:" + n.held() + ")|추가|등록)? ?[:：] ?(.{2,160})$";
});
const Find::Pattern titleFiller("^(?:새로|하나|좀) |(?: 하나| 좀)$");
const PerApp nounOnly([](const Names& n) -> optional<string> { return "^(?:" + n.held() + ")$"; });

const string verbs = "(?:create|make|add|file|open|log|post|put|new|start|write|save)";
const string endEn = "(?: (?:called|named|titled|for|about|to|that says)|:)? (.{2,160})$";
const PerApp newEn1([](const Names& n) -> optional<string> {
    return "^" + verbs + " (?:an? |the |new |my ){0,2}(?:" + n.called() + ") (?:" + n.held() + ")" + endEn;
});
const PerApp newEn2([](const Names& n) -> optional<string> {
    return "^" + verbs + " (?:an? |the |new ){0,2}(?:" + n.held() + ") (?:in|on|to) (?:" + n.called() + ")" + endEn;
});
const PerApp newEn3([](const Names& n) -> optional<string> {
    return "^(?:add|file|put|log|post|save) (.{2,120}?) (?:to|in|into|on|as an? (?:" + n.held() + ") (?:in|on)) (?:my )?(?:" +
           n.called() + ")(?: (?:as an? )?(?:" + n.held() + "))?$";
});
const PerApp newEn4([](const Names& n) -> optional<string> {
    return "^(?:" + n.called() + ")(?: (?:" + n.held() + "))? ?[:：] ?(.{2,160})$";
});
const PerApp newEn5([](const Names& n) -> optional<string> {
    return "^(?:new )(?:" + n.called() + ") (?:" + n.held() + ")[:：]? (.{2,160})$";
});
// "put call the dentist on my todoist for tomorrow at 9": the day it is due
// may follow the app it goes to; it stays with the title, whose reader takes
// the date words out.
const PerApp newEn6([](const Names& n) -> optional<string> {
    return "^(?:add|file|put|log|post|save) (.{2,120}?) (?:to|in|into|on|onto) (?:my |the )?(?:" + n.called() +
           ")(?: (?:app|list|" + n.held() + "))? ((?:for|by|on|at|due|until|before|this|next|tomorrow|today|tonight|in)\\b.{0,60})$";
});

// After "titled", "called" or "named" comes the title. What goes before it
// is the order's own words: the verb, what is made ("a bug", "an issue"),
// the app and the place it goes.
const PerApp titledEn([](const Names& n) -> optional<string> {
    return "^(?:please |pls |can you |could you |i (?:want|need|would like) (?:you )?to |let's )*(?:create|make|add|file|open|log|post|put|new|start|write|save|raise|submit) (?:me )?"
           "((?:an? |the |new |my ){0,3}(?:(?:" + n.called() + "|" + n.held() +
           "|bugs?|tickets?|tasks?|to-?dos?|items?|entry|feature request|bug report) ){1,3}"
           "(?:(?:in|on|to|into|for|under) (?:the |my )?\\S{1,60}(?: (?:repo|repository|project|team|list|board))? ){0,2})"
           "(?:titled|called|named|entitled)[:：]? (.{2,160})$";
});
// The app's name and a colon ahead of the request.
const PerApp colonAhead([](const Names& n) -> optional<string> {
    return "^(" + n.called() + ")\\s*[:：]\\s*(\\S.*)$";
});
// The app's name as a word of its own.
const PerApp nameWord([](const Names& n) -> optional<string> {
    return "(?<![\\p{L}\\p{N}])(?:" + n.called() + ")(?![\\p{L}\\p{N}])";
});
// The app an order puts the item in ("on my todoist", "to todoist", "in
// github"): where the item goes, never part of what it says.
const PerApp appPlaced([](const Names& n) -> optional<string> {
    return "(?:^|\\s)(?:in|on|onto|to|into|at|via|using) (?:my |the |our )?(?:" + n.called() + ")(?: (?:app|account|list|inbox|" +
           n.held() + "))?(?=\\s|$|[,.:：])";
});

// Change orders (apps with numbered items).
string kAppOptional(const Names& n) { return "(?:(?:" + n.called() + ") ?)?"; }
const string stateTail =
    "(?:(?:상태(?:를|은|는)? ?)?(?:\"|“)?(.{1,24}?)(?:\"|”)?(?:으로|로) ?(?:좀 ?)?(?:(?:바꿔|옮겨|변경 ?해|수정 ?해|처리 ?해|돌려|넘겨) ?" + give + "))";
const PerApp keyExact([](const Names& n) -> optional<string> {
    if (!n.number) return std::nullopt;
    return "^(?:" + *n.number + ")$";
}, true);
const PerApp keyAnywhere([](const Names& n) -> optional<string> { return n.number; });
const PerApp dueKo([](const Names& n) -> optional<string> {
    if (!n.number) return std::nullopt;
    return "^" + kAppOptional(n) + "(" + *n.number + ")(?:의|은|는)? ?(?:마감(?:일|기한)?|기한|듀)(?:을|를|은|는)? ?(.{2,20}?)(?:까지)?(?:으로|로) ?(?:바꿔|옮겨|변경 ?해|설정 ?해|잡아|해) ?" +
           give + "$";
});
const PerApp stateKo([](const Names& n) -> optional<string> {
    if (!n.number) return std::nullopt;
    return "^" + kAppOptional(n) + "(" + *n.number + ")(?:를|을|은|는)? ?(?:이제 ?)?" + stateTail + "$";
});
const Find::Pattern meWord("^(?:나|내 ?앞|내게|내 ?담당)$");
const Find::Pattern dayKo(
    "^(?:오늘|내일|모레|글피|(?:이번|다음|다다음) ?주 ?[월화수목금토일]요일|[월화수목금토일]요일|[0-9]{1,2}월 ?[0-9]{1,2}일|[0-9]{1,2}일|[0-9]{1,2}/[0-9]{1,2})(?:까지)?$");
const Find::Pattern stateWordTrim("^(?:상태(?:를|은)? ?)|(?: ?상태)$");
const PerApp doneKo([](const Names& n) -> optional<string> {
    if (!n.number) return std::nullopt;
    return "^" + kAppOptional(n) + "(" + *n.number + ")(?:를|을|은|는)? ?(완료|닫아|끝내|취소|시작|진행)(?: ?(?:처리)?해)? ?" + give + "$|^" +
           kAppOptional(n) + "(" + *n.number + ")(?:를|을)? ?(닫아|끝내) ?" + give + "$";
});
const PerApp assignKo([](const Names& n) -> optional<string> {
    if (!n.number) return std::nullopt;
    return "^" + kAppOptional(n) + *n.number + "(?:를|을|은|는)? ?(?:내 ?앞으로|내게|나로) ?(?:할당|배정|지정|돌려)(?: ?해)? ?" + give + "$";
});
const PerApp commentKo1([](const Names& n) -> optional<string> {
    if (!n.number) return std::nullopt;
    return "^" + kAppOptional(n) + "(" + *n.number + ")에 ?(?:댓글|코멘트)(?:을|를|로)? ?(?:남겨|달아|써|추가 ?해) ?" + give +
           " ?[:：,]? ?[\"“']?(.{2,160}?)[\"”']?$";
});
const PerApp commentKo2([](const Names& n) -> optional<string> {
    if (!n.number) return std::nullopt;
    return "^" + kAppOptional(n) + "(" + *n.number + ")에 ?[\"“'](.{2,160})[\"”'](?:라고|이라고)? ?(?:댓글|코멘트)(?:을|를|로)? ?(?:남겨|달아|써) ?" +
           give + "$";
});
const PerApp setEn([](const Names& n) -> optional<string> {
    if (!n.number) return std::nullopt;
    return "^(?:mark|move|set|change) (" + *n.number + ") (?:as |to |status to )?[\"“]?(.{2,24}?)[\"”]?$";
});
const Find::Pattern dueSaid("^due (?:on |by )?(.{2,20})$");
const PerApp verbEn([](const Names& n) -> optional<string> {
    if (!n.number) return std::nullopt;
    return "^(close|reopen|finish|start|cancel) (" + *n.number + ")$";
});
const PerApp assignEn([](const Names& n) -> optional<string> {
    if (!n.number) return std::nullopt;
    return "^assign (" + *n.number + ") to me$|^(" + *n.number + ") to me$";
});
const PerApp commentEn([](const Names& n) -> optional<string> {
    if (!n.number) return std::nullopt;
    return "^(?:comment on|add a comment (?:to|on)|reply (?:to|on)) (" + *n.number + ")\\s?[:：,-]?\\s(.{2,160})$";
});

const Find::Pattern stageDone("^(?:완료(?:됨|상태)?|끝|done|complete[d]?|closed?|finished|resolved|해결(?:됨)?|닫힘)$");
const Find::Pattern stageGoing("^(?:진행(?: ?중)?|시작|하는 ?중|in progress|started|doing|working|wip)$");
const Find::Pattern stageWaiting("^(?:할 ?일|대기|대기 ?중|todo|to do|open|backlog|백로그|다시 ?열기)$");
const Find::Pattern stageDropped("^(?:취소(?:됨)?|canceled|cancelled|won't do|wontfix)$");

const PerApp appendKo([](const Names& n) -> optional<string> {
    return "^(?:" + n.called() + ")(?:의|에 ?있는|에서)? ?(.{2,40}?)(?: ?(?:페이지|문서|노트))?에(?:다가?)? [\"“']?(.{2,160}?)[\"”']?(?:를|을|은|는|도|이라고|라고)? ?(?:좀 ?)?(?:(?:추가|기록|저장|입력)(?: ?(?:좀 ?)?해)? ?" +
           give + "|(?:적어|써|넣어) ?" + give + ")$";
});
const Find::Pattern privatePage("^(?:새|새로운|내|나의|제|개인)$");
const PerApp appendEn([](const Names& n) -> optional<string> {
    return "^(?:add|append|write|put) (.{2,160}?) (?:to|in|on|at the end of) (?:the |my )?(.{2,40}?)(?: page| doc| document)? (?:in|on) (?:" +
           n.called() + ")$";
});

const PerApp finishKo([](const Names& n) -> optional<string> {
    return "^(?:" + n.called() + ")(?:에서|에 ?있는|의)? ?(.{2,60}?)(?:를|을|은|는)? ?(?:완료(?: ?처리)?(?: ?해)?|체크(?: ?해)?|끝냈다고 ?해|다 ?했다고 ?해) ?" +
           give + "$";
});
const PerApp finishEn([](const Names& n) -> optional<string> {
    return "^(?:complete|finish|check off|tick off|mark) (.{2,60}?)(?: as (?:done|complete))? (?:in|on) (?:my )?(?:" + n.called() + ")$";
});

std::size_t letters(std::string_view text) {
    std::size_t n = 0;
    for (const char32_t c : platform::toUtf32(text)) {
        if (u_isalnum(static_cast<UChar32>(c))) ++n;
    }
    return n;
}

// Runs of white space as one space, the ends trimmed, typographic apostrophes straight.
string tidy(std::string_view text) {
    string t = AskText::trimmedOf(Find::replace(spacesRun, text, " "), U" .!~");
    t = platform::replacedAll(t, "’", "'");
    return t;
}

optional<New> koreanTitle(const string& raw, const Names& row) {
    string t = AskText::trimmedOf(raw, titleTrim);
    if (t.empty()) return std::nullopt;
    t = AskText::trimmed(Find::replace(titleFiller, t, ""));
    if (letters(t) < 2 || nounOnly.has(row, t)) return std::nullopt;
    return New{t, ""};
}

optional<New> englishTitle(const string& raw) {
    const string t = AskText::trimmedOf(raw, titleTrim);
    if (letters(t) < 2) return std::nullopt;
    return New{t, ""};
}

// The title after "titled", "called" or "named". An order that does not
// name the app ahead of the title must name it inside, as where the item
// goes ("... called call mom to todoist"), and that place leaves the title;
// one that names the app ahead keeps the title whole ("titled Push to
// github fails").
optional<New> titled(const string& u, const Names& row) {
    const auto g = titledEn.first(row, u);
    if (!g) return std::nullopt;
    string title = group(*g, 2);
    if (!nameWord.has(row, group(*g, 1))) {
        const string unplaced = appPlaced.replace(row, title, " ");
        if (unplaced == title) return std::nullopt;
        title = Find::replace(blanks, unplaced, " ");
    }
    return englishTitle(title);
}

optional<string> keyed(const Names& row, const string& key) {
    return keyExact.has(row, key) ? optional<string>(key) : std::nullopt;
}

string mappedKo(const string& word) { return word == "닫아" || word == "끝내" ? "완료" : word; }

string mappedEn(const string& verb) {
    if (verb == "close" || verb == "finish") return "done";
    if (verb == "reopen") return "open";
    if (verb == "start") return "in progress";
    if (verb == "cancel") return "canceled";
    return verb;
}

using Changed = std::pair<string, Change>;

optional<Changed> changeKorean(const string& u, const Names& row) {
    if (const auto g = dueKo.first(row, u)) {
        if (const auto key = keyed(row, group(*g, 1))) return Changed{*key, Change{Change::Due{group(*g, 2)}}};
    }
    if (const auto g = stateKo.first(row, u)) {
        if (const auto key = keyed(row, group(*g, 1))) {
            const string word = AskText::trimmed(group(*g, 2));
            if (Find::has(meWord, word)) return Changed{*key, Change{Change::Mine{}}};
            if (Find::has(dayKo, word)) return Changed{*key, Change{Change::Due{word}}};
            return Changed{*key, Change{Change::State{Find::replace(stateWordTrim, word, "")}}};
        }
    }
    if (const auto g = doneKo.first(row, u)) {
        const bool first = g->size() > 1 && (*g)[1].has_value();
        if (const auto key = keyed(row, group(*g, first ? 1 : 3)))
            return Changed{*key, Change{Change::State{mappedKo(group(*g, first ? 2 : 4))}}};
    }
    if (assignKo.has(row, u)) {
        if (const auto g = keyAnywhere.first(row, u)) return Changed{group(*g, 0), Change{Change::Mine{}}};
    }
    auto g = commentKo1.first(row, u);
    if (!g) g = commentKo2.first(row, u);
    if (g) {
        if (const auto key = keyed(row, group(*g, 1))) return Changed{*key, Change{Change::Comment{group(*g, 2)}}};
    }
    return std::nullopt;
}

optional<Changed> changeEnglish(const string& u, const Names& row) {
    if (const auto g = setEn.first(row, u)) {
        if (const auto key = keyed(row, group(*g, 1))) {
            if (const auto due = Find::first(dueSaid, group(*g, 2))) return Changed{*key, Change{Change::Due{group(*due, 1)}}};
            return Changed{*key, Change{Change::State{group(*g, 2)}}};
        }
    }
    if (const auto g = verbEn.first(row, u)) {
        if (const auto key = keyed(row, group(*g, 2)))
            return Changed{*key, Change{Change::State{mappedEn(platform::lowercased(group(*g, 1)))}}};
    }
    if (const auto g = assignEn.first(row, u)) {
        const bool first = g->size() > 1 && (*g)[1].has_value();
        if (const auto key = keyed(row, group(*g, first ? 1 : 2))) return Changed{*key, Change{Change::Mine{}}};
    }
    if (const auto g = commentEn.first(row, u)) {
        if (const auto key = keyed(row, group(*g, 1))) return Changed{*key, Change{Change::Comment{group(*g, 2)}}};
    }
    return std::nullopt;
}

}  // namespace

optional<string> usable(std::string_view text) {
    const string t = tidy(text);
    const std::size_t n = AskText::count(t);
    if (n < 4 || n > 200 || t.ends_with("?") || t.ends_with("？")) return std::nullopt;
    if (Find::has(addressed, t) || AskText::spokenToSomeone(t) || Find::has(remark, t)) return std::nullopt;
    return t;
}

optional<string> left(std::string_view text, const Names& row, bool nouns) {
    string t = Find::replace(questionMarks, tidy(text), "");
    t = nameKo.replace(row, t, " ");
    t = nameJa.replace(row, t, " ");
    t = Find::replace(requestJa, t, " ");
    t = Find::replace(requestKo, t, " ");
    t = Find::replace(requestEn, t, " ");
    if (nouns && !row.nouns.empty()) {
        t = nounWords.replace(row, t, " ");
        t = Find::replace(prepositions, t, " ");
    }
    t = AskText::trimmedOf(Find::replace(blanks, t, " "), U" ,:\uFF1A.-\"\u201C\u201D'\u2018\u2019");
    if (Find::has(onlyCheck, t) || letters(t) < 2) return std::nullopt;
    return t;
}

bool looksUp(std::string_view text, const Names& row) {
    const string t = tidy(text);
    if (Find::has(numberMark, t) || keyAnywhere.has(row, t)) return true;
    if (Find::has(lookUpKo, t) || Find::has(lookUpJa, t)) return true;
    const string unnamed = AskText::trimmedOf(nameKo.replace(row, t, " "), U" ,:\uFF1A");
    return Find::has(lookUpEn, unnamed) || listing.has(row, unnamed);
}

optional<string> ordered(std::string_view text, const Names& row) {
    if (looksUp(text, row)) return std::nullopt;
    if (const auto made = titled(tidy(text), row)) return made->text;
    return left(appPlaced.replace(row, text, " "), row, true);
}

optional<string> unaddressed(std::string_view text, const Names& row) {
    const string t = tidy(text);
    const auto g = colonAhead.first(row, t);
    if (!g || !looksUp(t, row)) return std::nullopt;
    const string name = group(*g, 1), rest = group(*g, 2);
    // Korean and Japanese name the app first ("깃허브 로그인 이슈 찾아줘",
    // "githubでログインを探して"), English after.
    if (Find::has(hangul, rest)) return name + " " + rest;
    if (Find::has(kana, rest)) return name + "で" + rest;
    return rest + " on " + name;
}

optional<New> newItem(std::string_view text, const Names& row) {
    if (!AppAsks::mentions(text, row)) return std::nullopt;
    const auto u = usable(text);
    if (!u) return std::nullopt;
    if (Find::has(hangul, *u)) {
        for (const PerApp* form : {&newKo1, &newKo2, &newKo3}) {
            if (const auto g = form->first(row, *u)) {
                if (auto made = koreanTitle(group(*g, 1), row)) return made;
            }
        }
        // After the app's colon a look-up is still a look-up.
        if (const auto g = newKo4.first(row, *u); g && !looksUp(*u, row)) return koreanTitle(group(*g, 1), row);
        return std::nullopt;
    }
    if (auto made = titled(*u, row)) return made;
    for (const PerApp* form : {&newEn1, &newEn2, &newEn3, &newEn4, &newEn5}) {
        if (const auto g = form->first(row, *u)) {
            if (form == &newEn4 && looksUp(*u, row)) continue;
            if (auto made = englishTitle(group(*g, 1))) return made;
        }
    }
    if (const auto g = newEn6.first(row, *u)) return englishTitle(group(*g, 1) + " " + group(*g, 2));
    return std::nullopt;
}

optional<std::pair<string, Change>> change(std::string_view text, const Names& row) {
    if (!row.number) return std::nullopt;
    if (text.find('-') == std::string_view::npos && text.find('#') == std::string_view::npos) return std::nullopt;
    string t(text);
    // So that "ABC-1 나한테 할당해 줘" is not taken for an order to someone else.
    t = platform::replacedAll(t, "나한테", "내게");
    const auto u = usable(t);
    if (!u) return std::nullopt;
    if (auto found = changeKorean(*u, row)) return found;
    return changeEnglish(*u, row);
}

optional<AppItem::Stage> stage(std::string_view word) {
    const string w = AskText::trimmed(platform::lowercased(word));
    if (Find::has(stageDone, w)) return AppItem::Stage::done;
    if (Find::has(stageGoing, w)) return AppItem::Stage::going;
    if (Find::has(stageWaiting, w)) return AppItem::Stage::waiting;
    if (Find::has(stageDropped, w)) return AppItem::Stage::dropped;
    return std::nullopt;
}

optional<New> append(std::string_view text, const Names& row) {
    if (!AppAsks::mentions(text, row)) return std::nullopt;
    const auto u = usable(text);
    if (!u) return std::nullopt;
    if (Find::has(hangul, *u)) {
        const auto g = appendKo.first(row, *u);
        if (!g) return std::nullopt;
        const string page = AskText::trimmed(group(*g, 1));
        const string added = AskText::trimmed(group(*g, 2));
        if (letters(page) < 2 || letters(added) < 2 || Find::has(privatePage, page)) return std::nullopt;
        return New{added, page};
    }
    const auto g = appendEn.first(row, *u);
    if (!g) return std::nullopt;
    return New{group(*g, 1), group(*g, 2)};
}

optional<string> finish(std::string_view text, const Names& row) {
    if (!AppAsks::mentions(text, row)) return std::nullopt;
    string t(text);
    t = platform::replacedAll(t, "한테", "");
    t = platform::replacedAll(t, "에게", "");
    const auto u = usable(t);
    if (!u) return std::nullopt;
    auto g = finishKo.first(row, *u);
    if (!g) g = finishEn.first(row, *u);
    if (!g) return std::nullopt;
    return group(*g, 1);
}

}  // namespace velmoran::AppOrders

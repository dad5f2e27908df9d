// Asks to write a new message to someone, in Korean and in English.
#include "VelmoranKit/Engine/JobPlan.hpp"
#include "VelmoranKit/Text/AskText.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Lang.hpp"

namespace velmoran {

namespace {

using std::string;

const string names = JobPlan::languageNames();

// --- Korean -------------------------------------------------------------
const string quote = "(?:다고|라고|냐고|자고|달라고)";
const string indirect = "(?:는지|인지|은지|을지|ㄹ지|할지)";
const string please = "(?:줘|줄래|주라)";
const string manner =
    "(?: ?(?:좀|정중하게|부드럽게|짧게|친절하게|공손하게|예의 ?있게|캐주얼하게|편하게|자연스럽게|간단히|간단하게|길게|영어로|한국어로|일본어로)){0,3}";
const string style = "(?:(?:좀|하나|짧게|정중하게|부드럽게|(?:" + names + ")로) ?){0,2}";
const string nouns =
    "(?:메시지|문자|메일|이메일|카톡|글|답장|초대장|축하|감사 ?인사|사과문|공지|자기소개|멘트|문구|인사말|후기|리뷰글|메모|쪽지|디엠|댓글|핑계|변명)";
const string info =
    "(?:주소|링크|줌 ?링크|번호|전화 ?번호|연락처|이메일|메일 ?주소|시간|장소|위치|일정|상태|마감(?:일)?|날짜|내용|비는 ?시간|빈 ?시간|가능한 ?시간)";

const Find::Pattern selfTo("(?:^| )(?:나|저|우리)(?:한테|에게) ");
const Find::Pattern addressedTo(
    "(?:한테|에게|께|님께)(?: |$)|(?:거래처|고객사?|업체|회사|본사|지사|병원|학교|학원|은행|관리실|부동산|윗집|아랫집|옆집|이웃|단톡방|[가-힣]{1,6}(?:팀|측|처))에 ");
const Find::Pattern addressedToUs("(?:^| )(?:나|저|우리|내|제|너|걔|쟤)(?:한테|에게|께) ");
const Find::Pattern longAskTo("(?:한테|에게|께|분께)");
const Find::Pattern longAskQuote(quote);
const Find::Pattern longAskWrite("(?:문자|카톡|톡|메일|이메일|메시지|메세지|디엠|메모|쪽지|편지|글|댓글)(?:를|을|도|로)? ?(?:\\S{1,8} ){0,2}(?:써|적어|작성해|남겨|덧붙여|넣어) ?" +
                                 please + "(?=[\\s.,!~]|$)");
const Find::Pattern passOnInfo(info + "(?:이랑|랑|하고|과|와|도|를|을|은|는)?(?: \\S+){0,4} ?(?:보내|알려|공유해|전해|전달해|제안해|넣어서 ?보내)(?: ?(?:줘|주라|줄래|드려|드려요|주세요))?[.!~]*$");
const Find::Pattern passOnPolite("(?:보내|알려|공유해|전달해|전해) ?드려(?:요)?[.!~]*$");
const Find::Pattern passOnQuote(quote + manner + "[.!~]*$");

const Find::Pattern checkFirst("(?:몇 ?시|언제|어디|시간|상태|마감)[가-힣]{0,4} ?(?:확인|체크)(?:하고|해서|해 ?보고)");
const Find::Pattern checkTell(
    "(?:다고|라고|냐고|자고|달라고)(?: ?(?:좀|정중하게|부드럽게|짧게|친절하게|공손하게|예의 ?있게|캐주얼하게|편하게|자연스럽게|간단히|간단하게|길게|영어로|한국어로|일본어로)){0,3} ?(?:해|말해|전해|알려) ?(?:줘|줄래|주라)[.!~]*$");
const Find::Pattern tellThem("(?:" + quote + "|" + indirect + ")" + manner + " ?(?:" + nouns + "(?:를|을)? ?)?" + style +
                             "(?:해|말해|전해|알려|보내|써|적어|답해|물어봐|물어|여쭤봐|여쭤|부탁해|사과해|거절해|남겨|말씀드려|전달해|문의해) ?" +
                             please + "[.!~]*$|" + quote + "[.!~]*$");
const Find::Pattern writeQuoted("(?:" + quote + "|" + indirect + ")" + manner + " ?(?:" + nouns + "(?:를|을|라도)? ?)?" +
                                style + "(?:써|적어|작성해|물어봐|여쭤봐|만들어) ?" + please + "(?:[.!~]*|[.,!] ?.{2,40})$");
const Find::Pattern writeNoun(nouns + "(?:를|을|도)? ?" + style + "(?:써|작성해|만들어|적어) ?" + please +
                              "(?:[.!~]*|[.,!] ?.{2,40})$");
const Find::Pattern greetingCard("^.{0,20}(?:축하|감사|사과|안부|초대|위로) ?(?:메시지|문자|메일|이메일|카톡|글|인사)(?:를|을)? ?(?:써|작성해|만들어) ?" +
                                 please + " .{2,30}$");
const Find::Pattern whomFirst("^[가-힣A-Za-z0-9 ]{2,14}?(?:한테|에게|께|분께) ");
const Find::Pattern relayOrder("(?:다고|라고|자고|달라고)(?:도)? ?.{0,16}?(?:해|써|보내|전해|말해|문의해|사과해|말씀드려) ?" + please +
                               "|(?:다고|라고)(?:도)? ?말씀드려(?: |$)");
const Find::Pattern errandNoun("(?:부탁|문의|요청|거절|사과|감사|축하)(?:하는)? ?" + nouns + "(?:를|을)? ?" + style +
                               "(?:써|작성해|만들어|적어|남겨) ?" + please + "[.!~]*$");
const Find::Pattern passGreeting("(?:감사|축하|사과|거절|안부|부탁|초대)(?:하는|의)? ?(?:말|인사|메시지|글)?(?:을|를)? ?(?:전해|해|써|적어) ?줘[.!~]*$");
const Find::Pattern reportedPast("(?:드렸|보냈|했|왔|남겼|말했|물어봤)(?:어|어요|습니다|음)[ .,]");
const Find::Pattern reportedQuote("(?:다고|라고)[.!~]*$");

// briefed
const string whomPerson =
    "^(?!나한테|저한테|우리한테|너한테|걔|쟤|누구|아무)[가-힣A-Za-z0-9]{1,10}(?: [가-힣A-Za-z0-9]{1,8}){0,2}?(?:한테|에게|께)";
const string whom = "(?:" + whomPerson +
                    "|^(?!나|저|우리|집에|여기|거기|밖에|안에|아침|점심|저녁|오늘|내일|이번|다음|주말)[가-힣A-Za-z0-9]{2,12}(?: [가-힣A-Za-z0-9]{1,8})?에)";
const string registerWord = "(?:반말|존댓말|존대말|높임말|존대)(?:로|루|으로)?";
const string channel = "(?:카톡|톡|문자|메일|이메일|메시지|메세지|디엠|DM|슬랙|쪽지|편지|문의(?=점|좀| 좀|글|로))";
const string notDone =
    "(?:(?:좀|점|하나|한 ?통|또|다시) )?(?:왔|옴|와[요 ]|오는|올(?!릴)|온|보냈|보낸|보내|드렸|드려[라요]|드릴|받|했|하[고는면지]|해[봤볼보 ]|해 ?놨|해놓|남겼|남겨|답|확인|봤|봐|안 |못|쓰|썼|적|언제|그만|주소|번호|발송|읽|씹|말하|말했|써야|쓸|하자|할)";
const string ending = "(?:다고|다구|라고|라구|냐고|냐구|자고|자구|달라고|달라구|달라해|달라|말라고|말라구)";
const Find::Pattern briefRegister(whom + " " + registerWord + "(?:톡|카톡|문자|메일)?(?=[\\s.,/:])(?! ?" + notDone + ")");
const Find::Pattern briefChannel(whom + " (?:[가-힣]{1,3} ?)?" + channel + "(?: ?(?:좀|점|하나|으로|로))?(?=[\\s.,/:])(?! ?" +
                                 notDone + ")");
const Find::Pattern briefPerson(whomPerson);
const Find::Pattern briefEndRegister(ending + "[ ㅋㅎㅠㅜ]{0,4}(?:" + channel + "(?:좀|점)? ?)?" + registerWord +
                                     "[\\s.!~ㅋㅎㅠㅜ]*$");
const Find::Pattern briefEndChannel("(?:" + ending + "|는지|인지|은지) ?" + channel + "(?: ?(?:좀|점|으로))?[\\s.!~ㅋㅎㅠㅜ]*$");
const Find::Pattern briefEnd(ending + "[\\s.!~ㅋㅎㅠㅜ]*$");

const Find::Pattern pieceAsk(
    "^[^.!?\\n]{0,24}?(?:문의글|문의 ?메일|문의 ?문자|사과문|안내문|공지글?|초대장|메일|문자|카톡|글|메시지|편지|멘트)(?:을|를)? ?(?:하나 |좀 |짧게 )?(?:써|작성해|적어) ?(?:줘|주라|줄래)(?=[ .,:])");

bool koreanAsk(const string& t) {
    const string tail = AskText::last(t, 70);
    const bool addressed = Find::has(addressedTo, t) && !Find::has(addressedToUs, t);
    const bool longAsk = AskText::count(t) >= 41 && (Find::has(longAskTo, t) || Find::has(longAskQuote, t)) &&
                         Find::has(longAskWrite, t) && !Find::has(selfTo, t);
    const bool passOn =
        addressed && (Find::has(passOnInfo, tail) || Find::has(passOnPolite, tail) || Find::has(passOnQuote, tail));

    if (Find::has(checkFirst, t) && Find::has(checkTell, tail)) return true;
    if (longAsk || passOn || JobPlan::briefed(t)) return true;
    if (JobPlan::pieceFirst(t)) return true;
    if (addressed && Find::has(tellThem, tail)) return true;
    if (Find::has(writeQuoted, tail) && !Find::has(selfTo, t)) return true;
    if (Find::has(writeNoun, tail)) return true;
    if (Find::has(greetingCard, t)) return true;
    if (addressed && Find::has(whomFirst, AskText::first(t, 24)) && Find::has(relayOrder, AskText::first(t, 200))) {
        return true;
    }
    if (Find::has(errandNoun, tail)) return true;
    return addressed && Find::has(passGreeting, tail);
}

// --- English --------------------------------------------------------------
const string who =
    "(?!(?:me|us|you|u|it|god|goodness|everyone i|your|i|we|they)\\b)(?:my |the |our )?[a-z][\\w'.-]*(?: (?:and|&) [a-z][\\w'-]*)?(?: (?!i\\b|i'|that|im\\b|we\\b|about|if|whether|to\\b)[a-z][\\w'-]*)?";
const string content =
    "(?:that |about |i\\b|i'|im\\b|i'll|i’|we\\b|we'|we’|my |the |our |thanks|thx|thank you|sorry|congrats|happy |no\\b|yes\\b)";
const string kin =
    "mom|mum|mother|dad|father|my \\w+|the \\w+|landlord|boss|coach|teacher|grandma|grandpa|sis|bro|auntie?|uncle|support|customer support|hr|dr\\.? \\w+|mr\\.? \\w+|mrs\\.? \\w+|ms\\.? \\w+";
const string kin2 = "(?:mom|mum|dad|grandma|grandpa|landlord|boss|(?:customer )?support|(?:mr|mrs|ms|dr|prof|coach|aunt|uncle)\\.? \\w+)";

const Find::Pattern closingFormula("\\b(?:love|thank|miss|see|to|hope|for) (?:you|u|ya)\\b|\\byours truly\\b");
const Find::Pattern youAnywhere("\\b(?:you|your|ur|u)\\b");
const Find::Pattern ifYou("\\b(?:when|if|once|after|before|until|so) (?:you|u)\\b");
const Find::Pattern ifYouOrBack("\\b(?:when|if|once|after|before|until|so) (?:you|u)\\b|\\b(?:me|us) back\\b");
const Find::Pattern youOrYours("\\b(?:you|your|ur|u|yours)\\b|\\bi (?:said|told)\\b");
const Find::Pattern relayVeto("\\b(?:i said|from me|for me|you|your|ur|u)\\b|\\b(?:when|if) (?:you|u)\\b|\\?$");
const Find::Pattern relayOwn(
    "\\b(?:i|i'm|im|i'll|i’ll|i’m|i'd|i've|ill|we|we're|we'll|my|our|that|moved|is|are|was|were|will|can't|won't|sorry|thanks)\\b");
const Find::Pattern youOrQuestion("\\b(?:you|your|ur)\\b|\\?$");
const Find::Pattern youYourUr("\\b(?:you|your|ur)\\b");
const Find::Pattern youYour("\\b(?:you|your)\\b");
const Find::Pattern youUnlessThank("(?<!thank )(?<!thank-)\\b(?:you|your|ur)\\b|\\bsend it\\b");

const Find::Pattern rule1("^(?:please |pls )?(?:msg|message|text|email|dm|whatsapp|slack|tell|remind|ask) (?:" + kin +
                          ")(?! (?:back|and)\\b)(?: \\S+){3,}");
const Find::Pattern rule2("^(?:please |pls )?(?:msg|message|text|email|write to|write) (?:my |the )?" + kin2 +
                          "(?! (?:back|and)\\b)(?: \\S+){12,}");
const Find::Pattern rule3("^(?:please |pls )?write to (?!me\\b|us\\b|your?\\b|him\\b|her\\b|them\\b)(?:\\S+ ){1,4}?\\S+(?: \\S+){6,}");
const Find::Pattern rule4(
    "^(?:please |pls )?(?:write|draft|compose|send)(?: me)? (?:an? |the |my )?(?:quick |short |polite |nice |formal |friendly )?(?:e-?mail|text|message|msg|note|dm|letter|reply|slack(?: message)?) (?:to|for|asking|saying|telling|about|that) .{6,}");
const Find::Pattern rule5(
    "^to (?!do\\b|be\\b|note\\b|confirm\\b|recap\\b|clarify\\b|sum\\b|summari[sz]e\\b|buy\\b|bring\\b|pack\\b|get\\b|fix\\b|eat\\b|watch\\b|read\\b)(?:my |the )?[\\p{L}&' ]{2,40}: ?\\S+");
const Find::Pattern rule6(
    "^(?:please )?(?:tell|ask|text|email|message|invite|thank) (?!(?:me|us|you|u|it|god|everyone|your|i|we|they|them|him|her|for|about|if|that|the question|away|yourself)\\b)\\S+(?! (?:back|and (?:see|ask|check|tell|let|find))\\b)(?:\\s+\\S+){5,}$");
const Find::Pattern rule7("^(?:please )?(?:tell|text|message|email|remind|inform|let) " + who + "(?: know)? " + content +
                          "(?!said\\b)");
const Find::Pattern rule8("^(?:please )?(?:let|have) " + who + " know (?:that |about |i|we|the |my |if |when )");
const Find::Pattern rule9("^(?:please )?ask " + who +
                          " (?:if|whether|when|what|where|why|how|who|which|to (?:send|call|confirm|share|check|move|meet|come)|for (?:the|a|an|his|her|their) \\w+ (?:to|by|of|for))\\b");
const Find::Pattern rule10("^(?:please )?ask " + who + " (?:can|could|may) (?:i|we)\\b|^(?:please )?(?:email|text|message) " +
                           who + " (?:asking|saying|telling|thanking|about) .{3,}");
const Find::Pattern rule11("^(?:please )?(?:thank|congratulate) " + who + " (?:for|on) (?!me\\b|that$|it$).{3,}");
const Find::Pattern rule12("^(?:please )?apologi[sz]e to " + who + " (?:for|about|that) .{3,}");
const Find::Pattern rule13("^(?:please )?invite " + who + " to .{3,}");
const Find::Pattern rule14(
    "^(?:please )?(?:decline|turn down|accept|politely decline) (?:the |an? |my |this |their |his |her )(?:[\\w'-]+ ){0,3}(?:invite|invitation|offer|request|meeting|party|proposal|dinner|lunch|job|event)\\b.*(?:nicely|politely|kindly|gently|because|,|as i|since|with)");
const Find::Pattern rule15(
    "^(?:please )?(?:write|draft|compose) (?:me |up )?(?:an? |the |some |my )(?:[\\w-]+ ){0,4}?(?:message|email|e-mail|note|reply|text|thank[- ]you(?: note| email| message)?|apology|invite|invitation|announcement|post|caption|tweet|bio|intro|introduction|congratulations|greeting|toast|response|letter|wish)\\b(?: (?:to|for|about|saying|asking|thanking|that|declining|accepting|on|inviting|telling|from|announcing) .{2,}|$)");
const Find::Pattern rule16(
    "^(?:please )?say (?:no|yes|sorry|thanks|thank you|congrats|happy birthday)(?: to [a-z]+)? (?:politely|nicely|kindly)\\b");
const Find::Pattern rule17("^(?:please )?send " + who +
                           " (?:the|my|our|a|an) (?:[\\w'-]+ ){0,4}(?:link|address|number|status|times?|details|location|invite|doc|page)\\b");
const Find::Pattern rule18("^(?:please )?(?:msg|message|text|email|dm|slack|ping) " + who + " with (?:the |my |our |a )?\\S+");
const Find::Pattern rule19(
    "^(?:please )?(?:write|draft) (?:me )?(?:an? |the )?(?:short |quick |brief )?(?:update|status update|note|recap) (?:for|to) [a-z]+\\b.{4,}");

bool englishAsk(const string& t) {
    const string open = Find::replace(closingFormula, t, " ");
    if (Find::has(rule1, t) && !Find::has(youAnywhere, open)) return true;
    if (Find::has(rule2, t) && !Find::has(ifYouOrBack, t)) return true;
    if (Find::has(rule3, t) && !Find::has(ifYou, t)) return true;
    if (Find::has(rule4, t) || Find::has(rule5, t)) return true;
    if (Find::has(rule6, t) && !Find::has(youOrYours, t)) return true;
    if (Find::has(rule7, t) && !Find::has(relayVeto, t) && Find::has(relayOwn, t)) return true;
    if (Find::has(rule8, t) && !Find::has(youOrQuestion, t)) return true;
    if (Find::has(rule9, t) && !Find::has(youOrQuestion, t)) return true;
    if (Find::has(rule10, t) && !Find::has(youYourUr, t)) return true;
    if (Find::has(rule11, t) || Find::has(rule12, t)) return true;
    if (Find::has(rule13, t) && !Find::has(youYour, t)) return true;
    if (Find::has(rule14, t)) return true;
    if (Find::has(rule15, t) && !Find::has(youUnlessThank, t)) return true;
    return Find::has(rule16, t) || Find::has(rule17, t) || Find::has(rule18, t) || Find::has(rule19, t);
}

}  // namespace

std::optional<std::string> JobPlan::composeAsked(std::string_view text, bool korean) {
    const string t = AskText::trimmed(AskText::lines(text));
    if (t.empty() || AskText::count(t) > 400) return std::nullopt;
    if (korean) {
        if (!koreanAsk(t)) return std::nullopt;
        // A report of what was already said or sent asks for no message.
        if (Find::has(reportedPast, t) && Find::has(reportedQuote, t)) return std::nullopt;
    } else if (!englishAsk(t)) {
        return std::nullopt;
    }
    if (auto named = languageNamedIn(t)) return named;
    return korean ? string("ko") : Lang::detect(t, {"en", "ko"});
}

bool JobPlan::briefed(std::string_view input) {
    const string text = AskText::lines(input);
    if (auto n = AskText::alphanumericsAfter(briefRegister, text); n && *n >= 6) return true;
    if (auto n = AskText::alphanumericsAfter(briefChannel, text); n && *n >= 8) return true;
    if (!Find::has(briefPerson, text)) return false;
    return Find::has(briefEndRegister, text) || Find::has(briefEndChannel, text) || Find::has(briefEnd, text);
}

bool JobPlan::pieceFirst(std::string_view input) {
    const auto n = AskText::alphanumericsAfter(pieceAsk, AskText::lines(input));
    return n && *n >= 15;
}

}  // namespace velmoran

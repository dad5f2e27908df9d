#include <unicode/uchar.h>

#include "VelmoranKit/Engine/ExampleNames.hpp"
#include "VelmoranKit/Engine/PromptParts.hpp"
#include "VelmoranKit/Engine/Prompts.hpp"
#include "VelmoranKit/Keyboard/Hangul.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Lang.hpp"
#include "VelmoranKit/Text/Names.hpp"

namespace velmoran::Prompts {

namespace {

using Turn = Writing::Turn;

// --- brief and recipient ---------------------------------------------------------

const Find::Pattern leaveOut(
    R"((?:^|(?<=[.!?\n]))[^.!?\n]{2,60}?(?:얘긴|얘기는|얘기|말은|언급은?|소리는?|느낌은?|티는?) ?(?:ㄴㄴ|노노|빼고|빼 ?줘|안 ?나게|하지 ?마[가-힣]*|말아 ?줘|넣지 ?마[가-힣]*)[^.!?\n]{0,6}(?:[.!?\n]|$))");
const Find::Pattern casualCue(R"(반말|편하게 ?(?:써|말))");
const Find::Pattern politeCue(R"(존댓말|존대말|높임말|정중하게|공손하게|격식)");
const Find::Pattern toneWords(
    R"((?:으?로 ?)?(?:반말|존댓말|존대말|높임말)(?:로|으로)? ?(?=(?:카톡|톡|문자|메일|메시지|디엠|슬랙|쪽지)?(?:[\s.,/:]|$))(?://|[.,])?)");
const Find::Pattern toneBeforeChannel(R"((?:반말|존댓말|존대말|높임말)(?=(?:톡|카톡|문자|메일)))");
const Find::Pattern tabsAndSpaces(R"([ \t]{2,})");

const Find::Pattern addressee(R"(^([가-힣A-Za-z]{2,10}?)(?:한테|에게|께)(?= ))");
const Find::Pattern groupOrPlace(
    R"(고객|거래처|팀$|다들|모두|전체|사람|친구들|분들|윗집|아랫집|옆집|이웃|집주인|주인|관리|사무소|회사|학교|병원|업체|가게|매장|호분|총무|단톡|동호회|동창)");

// --- compose ----------------------------------------------------------------------

const Find::Pattern honorific(
    R"(님 ?(?:께|한테|에게)|(?<![가-힣])[가-힣]{1,6}께(?: |$)|말씀 ?드려|(?:과장|부장|팀장|차장|대표|이사|선생|교수|사장)님)");
const Find::Pattern namedFriend(R"(^([가-힣]{2,3}?)(?:이)?(?:한테|에게) )");
const Find::Pattern titleWord(R"(님|씨|(?:과장|부장|팀장|차장|대표|이사|선생|교수|사장|대리|주임|실장|선배))");

struct Topic {
    Find::Pattern cue;
    std::string request;
    std::string message;
};

const std::string friendKo(ExampleNames::friendKo);
const std::string shopKo(ExampleNames::shopKo);
const std::string managerKo(ExampleNames::managerKo);
const std::string headKo(ExampleNames::headKo);

const std::array<Topic, 8> topics = {{
    {Find::Pattern("사과|죄송|미안|늦|지연"), "거래처에 견적서가 하루 늦어진다고 사과 메일 써줘",
     "안녕하세요. 요청하신 견적서가 하루 늦어지게 되어 정말 죄송합니다. 너그러운 양해 부탁드립니다."},
    {Find::Pattern("물어|여쭤|문의|확인"),
     shopKo + " 사장님께 주문번호 M-12 컵이 깨져서 왔는데 교환 되는지 물어봐줘. 사진은 아래 첨부",
     shopKo + " 사장님, 안녕하세요. 주문번호 M-12 컵이 깨진 채로 도착했는데 교환이 가능할까요? 사진은 아래에 첨부했습니다."},
    {Find::Pattern(R"(조의|부친상|모친상|상 ?당|위로|장례|명복|부고)"),
     managerKo + " 모친상 당하셨는데 못 가서 죄송하다고 위로 문자 써줘",
     managerKo + ", 어머님의 명복을 빕니다. 직접 찾아뵙지 못해 정말 죄송합니다."},
    {Find::Pattern("윗집|아랫집|옆집|이웃|층간|메모|부드럽게|달라고|말아"), "윗집에 밤에 쿵쿵거리는 소리 조심해달라고 부드럽게 메모 남겨줘",
     "안녕하세요, 아랫집입니다. 죄송하지만 밤에는 발소리를 조금만 조심해 주시면 감사하겠습니다."},
    {Find::Pattern("님한테|님께|님에게|말씀|선생|교수|부장|팀장"),
     headKo + "께 치과 때문에 2시에 조퇴한다고, 급한 건 메신저로 달라고 말씀드려줘",
     headKo + ", 치과 진료가 있어 오늘 2시에 조퇴하겠습니다. 급한 일은 메신저로 보내 주세요."},
    {Find::Pattern("감사|고맙|고마"), "옆집 분께 택배 맡아주셔서 감사하다고 문자 써줘",
     "안녕하세요, 옆집입니다. 택배를 맡아 주셔서 정말 감사합니다."},
    {Find::Pattern(R"(거절|못 ?간|안 ?된|취소|그만)"), "동호회 단톡에 이번 달까지만 하고 그만둔다고 글 써줘",
     "안녕하세요. 아쉽지만 저는 이번 달까지만 하고 동호회를 그만두려고 합니다. 그동안 감사했습니다."},
    {Find::Pattern("헤어|이별|헤어지"), "그만 만나자고 톡 써줘. 안 아프게",
     "많이 고민했는데, 우리 이제 그만 만나는 게 좋을 것 같아. 그동안 정말 고마웠어."},
}};

struct Example {
    std::string request;
    std::string message;
};

const Example lateFriend{friendKo + "한테 5분 늦는다고 해줘", friendKo + "아, 나 5분 늦을 것 같아!"};
const Example birthday{"동생한테 생일 축하하고 선물은 주말에 준다고 해줘", "생일 축하해! 선물은 주말에 줄게."};

std::string koreanAsk(const std::string& request, const std::optional<std::string>& data,
                      std::optional<Lang::Register> level) {
    std::string ask = "부탁:\n" + framed("request", request) + "\n";
    if (data) ask += "내가 앱에서 찾아본 내용:\n" + framed("data", *data) + "\n";
    if (level) ask += std::string("말투: 모든 문장을 ") + (level == Lang::Register::casual ? "반말로" : "존댓말(-요, -니다)로") + "\n";
    return ask + "메시지:";
}

std::string englishAsk(const std::string& request, const std::optional<std::string>& data, std::string_view code,
                       const std::string& name) {
    std::string ask = "Request:\n" + framed("request", request) + "\n";
    if (data) ask += "What I looked up in my apps:\n" + framed("data", *data) + "\n";
    ask += "Message";
    if (code != "en") ask += ", in " + name;
    return ask + ":";
}

std::optional<Lang::Register> decidedRegister(std::string_view request, std::optional<Lang::Register> given) {
    if (Find::has(casualCue, request)) return Lang::Register::casual;
    if (Find::has(politeCue, request)) return Lang::Register::polite;
    if (Find::has(honorific, request)) return Lang::Register::polite;
    if (const auto match = Find::first(namedFriend, platform::trimWhitespace(request))) {
        const std::string name = (*match)[1].value_or("");
        if (Names::personKo(name) && !Find::has(titleWord, name)) return Lang::Register::casual;
    }
    return given;
}

Writing composeKorean(std::string_view request, const std::optional<std::string>& data,
                      std::optional<Lang::Register> given) {
    const std::string text = brief(request);
    const auto level = decidedRegister(request, given);

    std::vector<Example> chosen;
    for (const Topic& topic : topics) {
        if (Find::has(topic.cue, text)) chosen.push_back({topic.request, topic.message});
    }
    chosen.push_back(lateFriend);
    chosen.push_back(birthday);
    for (const Topic& topic : topics) chosen.push_back({topic.request, topic.message});
    chosen.resize(4);
    bool hasLate = false;
    for (const Example& e : chosen) hasLate = hasLate || e.request == lateFriend.request;
    if (!hasLate) chosen[3] = lateFriend;

    std::vector<Turn> examples;
    if (data) {
        examples.push_back(Turn{koreanAsk("팀장님께 금요일 워크숍(오후 2시) 조금 늦는다고 말씀드려줘",
                                          std::string("- 금요일(3/6) 오후 2시–오후 5시 “분기 워크숍”"), Lang::Register::polite),
                                "팀장님, 금요일 오후 2시 워크숍에 조금 늦을 것 같습니다."});
    }
    for (const Example& e : chosen) examples.push_back(Turn{koreanAsk(e.request, std::nullopt, std::nullopt), e.message});

    std::string instructions = parts::lines(
        {"휴대폰 키보드 안에서 메시지를 대신 씁니다. 사용자가 누구에게 무슨 말을 하고 싶은지 적으면, 그 사람에게 바로 보낼 메시지를 씁니다.",
         "- 내가 받는 사람에게 직접 하는 말로 쓰세요. '~다고 해줘, 써줘, 물어봐줘, 덧붙여줘' 같은 부탁하는 말은 메시지에 쓰지 않습니다. 물어봐 달라는 것은 직접 묻는 질문으로 쓰세요.",
         "- 전하려는 내용(이유, 날짜, 숫자, 덧붙일 말)은 빠짐없이, 있는 것만 쓰세요. 지어내지 말고, [이름] 같은 빈칸도 남기지 마세요.",
         "- 이름이나 호칭이 있으면 그 말로 부르며 시작하세요('지민아', '팀장님'). 없으면 거래처, 고객, 이웃에게는 '안녕하세요'로 시작하세요. 친구와 가족에게는 반말, 그 밖에는 존댓말. 윗집에 쓰는 나는 아랫집입니다(받는 사람의 호수나 이름으로 나를 소개하지 마세요). 사과나 감사를 전해 달라고 했을 때만 그 말을 넣으세요.",
         "- 메시지만 출력하세요."});
    if (data) {
        instructions += "\n- <data>는 내가 앱에서 찾아본 내용입니다. 부탁이 알려 달라거나 넣어 달라는 것(시간, 장소, 주소, 링크, 번호, 상태, 마감, 결정)은 <data>에 적힌 그대로 메시지에 넣으세요. '확인해서, 찾아서, 보고' 같은 말은 쓰지 말고 찾은 내용을 바로 말하세요. 부탁하지 않은 내용은 넣지 마세요.";
    }
    return parts::package(std::move(instructions), std::move(examples), koreanAsk(text, data, level),
                          std::max(3 * parts::length(text), 500));
}

Writing composeOther(std::string_view request, std::string_view language, const std::optional<std::string>& data) {
    const std::string name = Lang::name(language);
    std::string instructions =
        parts::lines({"You write messages inside a phone keyboard. I tell you what I want to say and to whom; you write the message I send, as me speaking to that person.",
                      "- Never repeat my request: \"ask if they can…\" becomes the question itself, \"thank her for…\" becomes the thanks itself. Say everything in it (reasons, days, numbers, what not to do) and nothing else: make nothing up, no blanks like [Name], no subject line."}) +
        "\n- Start with the person's name when there is one, else with \"Hi\". Short, natural sentences, written out (no shorthand), in " +
        name + ". Output only the message.";
    if (data) {
        instructions += "\n- <data> is what I looked up in my apps. What my request asks to tell or include (a time, place, address, link, number, status, due date, decision) goes into the message exactly as <data> has it, in " +
                        name + ". Never say you'll check: say it. Add nothing my request didn't ask for.";
    }
    const std::string family(ExampleNames::familyEn);
    const std::string maya(ExampleNames::friendEn);
    const std::string shop(ExampleNames::shopEn);
    const std::string priya(ExampleNames::neighbourEn);
    std::vector<Turn> examples;
    if (data) {
        examples.push_back(Turn{englishAsk("tell " + family + " what time dinner is on saturday, check my calendar",
                                           std::string("- Saturday (Mar 7) 6 PM–8 PM “Family dinner”"), language, name),
                                "Hi " + family + ", dinner on Saturday is at 6 PM."});
    }
    const std::vector<Example> five = {
        {"tell " + maya + " i'll be 5 min late", "Hi " + maya + ", I'll be 5 minutes late."},
        {"email the landlord asking when the sink gets fixed, its been a week",
         "Hi, the sink has been broken for a week. Could you let me know when it will be fixed?"},
        {"note to " + shop + " about order 77, the lamp came cracked but the base is fine, can they send just the shade",
         "Hi " + shop + ", the lamp from order 77 arrived with a cracked shade, but the base is fine. Could you send just a new shade?"},
        {"invite " + priya + " and her son to a picnic at the park saturday 1pm, we'll bring a blanket",
         "Hi " + priya + "! Would you and your son like to join us for a picnic at the park on Saturday at 1 pm? We'll bring a blanket."},
        {"turn down the job offer politely, i found something closer to home",
         "Thank you so much for the offer. I've found something closer to home, so I'll have to decline."}};
    for (const Example& e : five) examples.push_back(Turn{englishAsk(e.request, std::nullopt, language, name), e.message});
    return parts::package(std::move(instructions), std::move(examples), englishAsk(std::string(request), data, language, name),
                          std::max(3 * parts::length(request), 600));
}

// --- email ------------------------------------------------------------------------

const Find::Pattern signOff(
    R"((?m)^\s*(?:best|best regards|regards|kind regards|thanks|thank you|cheers|sincerely|warmly|talk soon|감사합니다|고맙습니다)[,.!]?\s*$)");

}  // namespace

std::string brief(std::string_view text) {
    std::string out(text);
    if (Find::has(leaveOut, out)) out = Find::replace(leaveOut, out, " ");
    if (Find::has(casualCue, out) || Find::has(politeCue, out)) {
        out = Find::replace(toneWords, out, " ");
        out = Find::replace(toneBeforeChannel, out, "");
    }
    if (Find::has(tabsAndSpaces, out)) out = Find::replace(tabsAndSpaces, out, " ");
    std::string_view trimmed = platform::trimWhitespaceAndNewlines(out);
    while (!trimmed.empty() && (trimmed.front() == '/' || trimmed.back() == '/')) {
        if (trimmed.front() == '/') trimmed.remove_prefix(1);
        if (!trimmed.empty() && trimmed.back() == '/') trimmed.remove_suffix(1);
        trimmed = platform::trimWhitespaceAndNewlines(trimmed);
    }
    std::size_t letters = 0;
    for (char32_t c : platform::toUtf32(trimmed)) {
        if (u_isalpha(static_cast<UChar32>(c))) ++letters;
    }
    if (letters <= 3) return std::string(text);
    return std::string(trimmed);
}

std::optional<std::string> recipient(std::string_view text) {
    const auto match = Find::first(addressee, text);
    if (!match || !(*match)[1]) return std::nullopt;
    std::string name = *(*match)[1];
    if (Find::has(groupOrPlace, name)) return std::nullopt;
    const auto chars = platform::characters(name);
    if (chars.size() > 2 && chars.back() == "이" && Hangul::closed(chars[chars.size() - 2])) {
        name.resize(name.size() - chars.back().size());
    }
    return name;
}

Writing compose(std::string_view request, std::string_view language, const std::optional<std::string>& data,
                std::optional<Lang::Register> registerOf) {
    if (language == "ko") return composeKorean(request, data, registerOf);
    return composeOther(request, language, data);
}

Writing email(std::string_view notes, std::string_view language, const FieldContext& field) {
    const std::optional<std::string> greeted = field.greeted();
    const bool greetingWritten = FieldContext::greeting(field.before).has_value();
    const bool signOffWritten = Find::has(signOff, field.after) || Find::has(signOff, field.before);
    const bool korean = language == "ko";
    const std::string name = Lang::name(language);

    std::string instructions;
    std::string answer;
    int limit = 0;
    if (korean) {
        const std::string greetingRule = greetingWritten ? "인사말은 이미 써 있으니 쓰지 마세요."
                                                         : "'" + (greeted ? *greeted + "님, 안녕하세요." : std::string("안녕하세요.")) +
                                                               "'로 시작하세요.";
        const std::string signOffRule = signOffWritten ? "맺음말도 이미 있으니 쓰지 마세요." : "'감사합니다.'로 끝내세요.";
        instructions =
            parts::lines({"휴대폰 키보드 안에서 이메일 본문을 대신 씁니다. 내 메모를 받는 사람에게 보낼 짧고 정중한 이메일로 쓰세요. 모든 문장을 존댓말(-요, -니다)로 씁니다.",
                          "- 메모의 내용(날짜, 시간, 숫자, 이유)은 빠짐없이, 있는 것만 쓰세요. 지어내지 말고 [이름] 같은 빈칸도 남기지 마세요. 제목은 쓰지 않습니다."}) +
            "\n- " + greetingRule + " " + signOffRule + "\n- 이메일만 출력하세요.";
        answer = std::string(greetingWritten ? "" : "안녕하세요.\n\n") + "내일 3시에 시간 괜찮으실까요?" +
                 (signOffWritten ? "" : "\n\n감사합니다.");
        limit = std::max(5 * parts::length(notes), 500);
    } else {
        const std::string greetingRule =
            greetingWritten ? "The email already has its greeting: don't write one."
                            : "Start with \"Hi" + (greeted ? " " + *greeted : std::string()) + ",\" on its own line.";
        const std::string signOffRule = signOffWritten ? "It already has its sign-off: don't write one."
                                                       : "End with \"Best,\" on its own line, with no name under it.";
        instructions =
            parts::lines({"You write the body of an email inside a phone keyboard. Turn my notes into a short, polite email to the person I'm writing to, as me.",
                          "- Say everything in my notes (days, times, numbers, reasons) and nothing else: make nothing up, no blanks like [Name], no subject line. Shorthand is written out."}) +
            "\n- " + greetingRule + " " + signOffRule + " Short paragraphs, in " + name + ". Output only the email.";
        answer = (greetingWritten ? std::string() : "Hi " + std::string(ExampleNames::clientEn) + ",\n\n") +
                 "Would tomorrow at 3 work for you?" + (signOffWritten ? "" : "\n\nBest,");
        limit = std::max(6 * parts::length(notes), 600);
    }
    const auto ask = [&](std::string_view text) {
        return std::string(korean ? "메모:" : "Notes:") + "\n" + framed("notes", text) + "\n" +
               (korean ? std::string("이메일:") : "Email" + (language == "en" ? std::string() : ", in " + name) + ":");
    };
    std::vector<Turn> examples = {Turn{ask(korean ? "내일 3시 괜찮은지" : "tmrw 3 ok?"), answer}};
    return parts::package(std::move(instructions), std::move(examples), ask(notes), limit);
}

}  // namespace velmoran::Prompts

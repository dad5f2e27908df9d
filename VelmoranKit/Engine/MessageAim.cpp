/*
 * Reads the aims of a short message by rule. Links and e-mail addresses are first removed from its
 * first 900 characters. A short acknowledgement is answered as ok alone; otherwise every cue in
 * the language's table that matches adds its aim, in table order. When no cue matches, a notice
 * cue gives notice. Korean or English text without one is a view, and any other language falls
 * back to notice either way.
 */
#include "VelmoranKit/Engine/MessageAim.hpp"

#include <string>
#include <utility>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/DateWords.hpp"

namespace velmoran {

namespace {

// rawValue indexes this by the enum's numeric value and fromMessageAimRaw by allCases position, so
// this order must stay the same as MessageAim and allCases.
constexpr std::array<std::string_view, 15> names = {"question", "request", "sorry", "notice", "thanks",
                                                    "sent",     "review",  "joy",   "hard",   "meet",
                                                    "way",      "wish",    "grief", "ok",     "view"};

// Removed before any cue is tried, so the digits, question marks and words inside a URL or address
// do not raise notice, question or other aims.
const Find::Pattern linkOrMail(R"(https?://\S+|\S+@\S+\.\S+)");

// Anchored at the start. MessageAims::of also caps the length, so a long reply that merely begins
// with 네 is still read for its other cues.
const Find::Pattern koreanOk(R"(^(?:네|응|어|넵|예|그래)(?:[,. !]|$))");
const Find::Pattern englishOk(R"(^(?:ok(?:ay)?|yes|sure|sounds good|got it|great|will do)\b)");

struct Cue {
    MessageAim aim;
    Find::Pattern pattern;
};

// The order here is the order of the returned aims. Review has a cue only in this table, not for
// English or other languages.
const std::array<Cue, 12> korean = {{
    {MessageAim::grief, Find::Pattern("명복|조의|부고|고인|상심")},
    {MessageAim::wish, Find::Pattern("축하")},
    {MessageAim::sorry,
     Find::Pattern(R"(죄송|미안|아직 ?(?:안|못) ?|(?<![가-힣])못 ?[가-힣]|지 ?못|안 ?(?:돼|되)|어려울|어렵|늦(?:을|어|게)|불가|지연|누락|착오|취소)")},
    {MessageAim::question, Find::Pattern(R"([?？]|(?:까요|나요|가요|을래|할래|갈래))")},
    {MessageAim::request,
     Find::Pattern(R"(주세요|주십시오|[가-힣]줘|[가-힣] 줘|부탁|바랍니다|(?:시켜|챙겨|불러) ?(?:줘|먹어)|고 싶어요)")},
    {MessageAim::meet, Find::Pattern(R"(보자|봬요|뵙겠|만나|가자|[가-힣] 와[.!]?$|먹자)")},
    {MessageAim::way, Find::Pattern(R"(출발|가는 ?중|도착(?:해|할))")},
    {MessageAim::thanks, Find::Pattern("감사|고마|고맙|덕분")},
    {MessageAim::sent, Find::Pattern(R"((?<!안 )(?<!안)(?<!못 )보냈|보내 ?드|전달|첨부|입금|(?<!재)발송(?:했|하였)|공유|회신)")},
    {MessageAim::review, Find::Pattern("맛있|친절|만족|좋았")},
    {MessageAim::joy, Find::Pattern("붙었|합격|성공|해냈|기뻐|신난")},
    {MessageAim::hard, Find::Pattern("힘들|지쳤|지쳐|피곤|속상|우울")},
}};
const Find::Pattern koreanNotice(R"([0-9]|요일|내일|모레|오늘|주말|바뀌|변경|예정|장소|안내|결정|층|주소|번호)");

const std::array<Cue, 11> english = {{
    {MessageAim::grief, Find::Pattern("condolence|sorry for your loss|passed away")},
    {MessageAim::wish, Find::Pattern(R"(happy birthday|congrat|happy (?:new|anniv)|get well)")},
    {MessageAim::sorry,
     Find::Pattern(R"(\bsorry\b|\bapologi|\bregret\b|\bcan(?:'|’)?t\b|\bcannot\b|\bwon(?:'|’)?t\b|\bunable\b|\blate\b|\bdelay)")},
    {MessageAim::question, Find::Pattern(R"([?])")},
    {MessageAim::request,
     Find::Pattern(R"(\bplease\b|\b(?:could|can|would) (?:you|we|someone|somebody)\b|\bi(?:'|’)?d like\b|\bi need\b|\brequest\b|\bneed to reschedule\b)")},
    {MessageAim::meet, Find::Pattern(R"(\bsee you\b|\bmeet\b|\blet(?:'|’)?s\b)")},
    {MessageAim::way,
     Find::Pattern(R"(\bnot yet\b|\bi(?:'|’)?ll (?:check|look into|get back|let you know)\b|\bon my way\b|\brunning\b|\bgate\b|\blanded\b)")},
    {MessageAim::thanks, Find::Pattern(R"(\bthank)")},
    {MessageAim::sent, Find::Pattern(R"(\battached\b|\bsent\b|\btransferred\b|\bhere(?:'|’)?s\b|\benclosed\b)")},
    {MessageAim::joy, Find::Pattern(R"(\bgot the job\b|\bpassed\b|\bwe won\b|\bso happy\b)")},
    {MessageAim::hard, Find::Pattern(R"(\bbroke up\b|\bexhausted\b|\bso tired\b|\bsick\b)")},
}};
const Find::Pattern englishNotice(R"([0-9]|https?://|\b(?:)" + DateWords::alternation(DateWords::weekdayStems) +
                                   R"()day\b|\btomorrow\b|\bapproved\b|\bmoved\b|\bclosed\b|\bplease note\b)");

const std::array<Cue, 4> others = {{
    {MessageAim::question, Find::Pattern(R"([?？¿])")},
    {MessageAim::sorry,
     Find::Pattern(R"(perdona|disculp|lo siento|lamento|désolé|excus|pardon|entschuld|leider|sorry|tut mir|すみません|ごめん|申し訳|遅れ|抱歉|对不起|對不起|不好意思|scusa|dispiace|desculp|xin lỗi)")},
    {MessageAim::request,
     Find::Pattern(R"(por favor|puede|podría|merci de|s['’]il (?:te|vous)|pourr|bitte|könn|ください|お願い|麻烦|請|请|per favore|può|poss|vui lòng|giúp)")},
    {MessageAim::thanks, Find::Pattern(R"(gracias|merci|danke|ありがとう|谢谢|謝謝|grazie|obrigad|cảm ơn)")},
}};

// Collects every matching cue, not just the first, so one message can carry several aims.
template <std::size_t N>
std::vector<MessageAim> matched(const std::array<Cue, N>& table, std::string_view text) {
    std::vector<MessageAim> out;
    for (const Cue& cue : table) {
        if (Find::has(cue.pattern, text)) out.push_back(cue.aim);
    }
    return out;
}

}  // namespace

std::string_view rawValue(MessageAim aim) { return names[static_cast<std::size_t>(aim)]; }

std::optional<MessageAim> fromMessageAimRaw(std::string_view raw) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == raw) return MessageAims::allCases[i];
    }
    return std::nullopt;
}

std::vector<MessageAim> MessageAims::of(std::string_view text, std::string_view language) {
    std::string rest(platform::prefixCharacters(text, 900));
    if (Find::has(linkOrMail, rest)) rest = Find::replace(linkOrMail, rest, "");
    const bool ko = language == "ko";
    const bool en = language == "en";
    // Example: "네, 알겠습니다" has 8 characters and starts with "네,", so ok is returned alone. "ok
    // thanks" (9 characters) also returns ok, and the thanks cue is never tried.
    if (ko && platform::characterCount(rest) <= 14 && Find::has(koreanOk, rest)) return {MessageAim::ok};
    if (en && platform::characterCount(rest) <= 24 && Find::has(englishOk, rest)) return {MessageAim::ok};
    std::vector<MessageAim> out = ko ? matched(korean, rest) : en ? matched(english, rest) : matched(others, rest);
    if (!out.empty()) return out;
    if (Find::has(ko ? koreanNotice : englishNotice, rest)) return {MessageAim::notice};
    // Every language other than Korean and English ends at notice: the notice test above used the
    // English pattern, and both of its outcomes give notice.
    return {ko || en ? MessageAim::view : MessageAim::notice};
}

}  // namespace velmoran

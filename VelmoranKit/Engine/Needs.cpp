/*
 * Reads a custom skill's instructions, and a user's request, with fixed patterns. The Needs
 * functions decide whether calendar data, event titles or one contact field are wanted, each need
 * paired with a pattern that cancels it. OpenWords recognises a short, one-line request to open or
 * go to something and rewrites its target as a find request in the same language.
 */
#include "VelmoranKit/Engine/Needs.hpp"

#include "VelmoranKit/Text/AskText.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran {

namespace {

// --- calendar titles --------------------------------------------------------
// The user's meetings or schedule.
const Find::Pattern meetings(
    "일정(?!이? ?(?:되는|가능))|미팅|회의 ?(?:목록|내용)|스케줄|\\b(?:my (?:meetings?|events?|agenda|schedule|"
    "appointments?|calendar|day)|my (?:next|first) (?:meeting|event|call)|events? (?:on|in)|agenda|meetings? "
    "(?:today|tomorrow|this|on|i have))\\b");
// Free time or availability: busy times are enough.
const Find::Pattern freeTime(
    "가능한 ?시간|빈 ?시간|비는 ?시간|시간이? ?(?:되는|있는)|\\bfree\\b|\\bavailab|\\bwhether i\\b|\\bif i\\b");
// Answering, or judging against the calendar.
const Find::Pattern answering(
    "\\b(?:answer|reply|respond|decline|accept|rsvp|say (?:yes|no)|turn (?:it |them )?down)\\b|\\b(?:using|based "
    "on|check(?:ing)?|against|according to|looking at|by) my (?:calendar|schedule|agenda)\\b|답장|답변|답해|대답|"
    "회신|거절|수락|(?:일정|스케줄|캘린더)(?:을|를)? ?(?:보고|봐서|확인하고|확인해서|참고해|기준으로|에 ?맞춰)");

// --- contact fields ---------------------------------------------------------
const Find::Pattern email("이메일|메일 ?주소|\\be-?mail(?: address)?\\b");
// Writing an e-mail is no need of an address.
const Find::Pattern writesEmail(
    "\\b(?:write|draft|turn|rewrite|make|as|an|the|this|formal|short)\\b[^.]{0,30}\\be-?mail\\b(?! address)|"
    "이메일(?:로|을|를)? ?(?:써|작성|바꿔|형식)");
const Find::Pattern birthday("생일|생신|\\bbirthday\\b|\\bbday\\b");
// A birthday is wanted only when asked for, not when it is the occasion.
const Find::Pattern birthdayAsked("언제|알려|날짜|넣어|\\bwhen\\b|\\bdate\\b|\\bgive|\\bgiving\\b|'s birthday");
// The look-behind keeps "메일 주소" from being read as a postal address.
const Find::Pattern address("(?<!메일 )주소|\\b(?:home |street |mailing )?address\\b");
const Find::Pattern phone(
    "전화 ?번호|연락처|휴대폰|핸드폰|번호|\\b(?:phone|number|cell|mobile|contact (?:info|details|information|number))\\b");

// --- open requests ----------------------------------------------------------
const Find::Pattern openKo(
    "^(.{2,60}?)(?:으로|로|에)? ?(?:좀 ?)?(?:(?:열어|띄워) ?(?:줘|줄래|주라|주세요|봐)|열기|띄우기|가 ?줘|가 ?주세요|"
    "이동(?:해 ?줘|해 ?주세요|해|하기)?)$");
// Case-insensitive through (?i). The lazy capture leaves a trailing " please" out of the target.
const Find::Pattern openEn(
    "(?i)^(?:please )?(?:open(?: up)?|go to|take me to|jump to|pull up|bring up|navigate to) (.{2,60}?)(?: please)?$");

// Trimmed off the request so that "열어줘!!" or "open settings." still meet the $ anchors of both
// patterns.
constexpr std::u32string_view openTrim = U" \n.!~";

std::string openTrimmed(std::string_view text) { return AskText::trimmedOf(text, openTrim); }

// A text over 90 characters, or one spanning more than one line, is never an open request,
// whatever it contains.
bool opens(const std::string& t) {
    if (AskText::count(t) > 90 || t.find('\n') != std::string::npos) return false;
    return Find::has(openKo, t) || Find::has(openEn, t);
}

// Used only to test that a capture is not blank; asFind returns the capture untrimmed.
std::string spaceTrimmed(const std::optional<std::string>& group) {
    return group ? AskText::trimmedOf(*group, U" ") : std::string();
}

// Words of a skill's instructions that ask for the user's calendar.
const Find::Pattern calendarAsked{
    R"(\b(?:calendar|schedul\w*|agenda|free|availab\w*|busy|meetings?|events?|appointments?|slots?|my (?:times?|day|week|plans)|times? (?:i|that i|when i|to meet)|(?:good|open|two|some) times|(?:can|could|whether i|if i) (?:\w+ ){0,3}(?:make it|come|attend|join|meet)|today|tomorrow|this week|next week)\b|일정|스케줄|캘린더|시간|약속|미팅|회의|언제|가능|비는|빈 ?|되는지|바쁜|참석|갈 ?수|올 ?수|오늘|내일|이번 ?주|다음 ?주)"};
}  // namespace

namespace Needs {

bool calendar(std::string_view instructions) { return Find::has(calendarAsked, instructions); }

// Example: "what's on my agenda" names events. "check my agenda and decline conflicts" matches
// answering and gets busy times only.
bool titles(std::string_view instructions) {
    return Find::has(meetings, instructions) && !Find::has(freeTime, instructions) &&
           !Find::has(answering, instructions);
}

// The order of the tests is the priority: instructions that match both the e-mail and the phone
// patterns get email.
std::optional<ContactAsk::Field> contact(std::string_view instructions) {
    using Field = ContactAsk::Field;
    if (Find::has(email, instructions) && !Find::has(writesEmail, instructions)) return Field::email;
    if (Find::has(birthday, instructions) && Find::has(birthdayAsked, instructions)) return Field::birthday;
    if (Find::has(address, instructions)) return Field::address;
    if (Find::has(phone, instructions)) return Field::phone;
    return std::nullopt;
}

}  // namespace Needs

namespace OpenWords {

bool asks(std::string_view text) { return opens(openTrimmed(text)); }

// Korean is tried first. Example: "설정으로 이동해줘" captures "설정", because the lazy group leaves the
// particle 으로 out, and gives "설정 찾아줘". "open the roadmap" gives "find the roadmap".
std::optional<std::string> asFind(std::string_view text) {
    const std::string t = openTrimmed(text);
    if (!opens(t)) return std::nullopt;
    if (const auto m = Find::first(openKo, t)) {
        if (m->size() > 1 && !spaceTrimmed((*m)[1]).empty()) return *(*m)[1] + " 찾아줘";
    }
    if (const auto m = Find::first(openEn, t)) {
        if (m->size() > 1 && !spaceTrimmed((*m)[1]).empty()) return "find " + *(*m)[1];
    }
    return std::nullopt;
}

}  // namespace OpenWords

}  // namespace velmoran

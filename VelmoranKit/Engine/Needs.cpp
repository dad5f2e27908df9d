#include "VelmoranKit/Engine/Needs.hpp"

#include "VelmoranKit/Text/Find.hpp"

namespace velmoran::Needs {

namespace {

const Find::Pattern emailWord(R"(이메일|메일 ?주소|\be-?mail(?: address)?\b)");
// Writing an e-mail is no need for anyone's address.
const Find::Pattern writingEmail(
    R"(\b(?:write|draft|turn|rewrite|make|as|an|the|this|formal|short)\b[^.]{0,30}\be-?mail\b(?! address)|이메일(?:로|을|를)? ?(?:써|작성|바꿔|형식))");
const Find::Pattern birthdayWord(R"(생일|생신|\bbirthday\b|\bbday\b)");
const Find::Pattern birthdayWanted(R"(언제|알려|날짜|넣어|\bwhen\b|\bdate\b|\bgive|\bgiving\b|'s birthday)");
const Find::Pattern addressWord(R"((?<!메일 )주소|\b(?:home |street |mailing )?address\b)");
const Find::Pattern phoneWord(
    R"(전화 ?번호|연락처|휴대폰|핸드폰|번호|\b(?:phone|number|cell|mobile|contact (?:info|details|information|number))\b)");

}  // namespace

std::optional<ContactAsk::Field> contact(std::string_view instructions) {
    if (Find::has(emailWord, instructions) && !Find::has(writingEmail, instructions)) return ContactAsk::Field::email;
    if (Find::has(birthdayWord, instructions) && Find::has(birthdayWanted, instructions))
        return ContactAsk::Field::birthday;
    if (Find::has(addressWord, instructions)) return ContactAsk::Field::address;
    if (Find::has(phoneWord, instructions)) return ContactAsk::Field::phone;
    return std::nullopt;
}

}  // namespace velmoran::Needs

// A message composed from the user's notes about it: addressed to the other
// person, in the register the notes call for, with the facts gathered for it.
#include <string>
#include <vector>

#include "VelmoranKit/Engine/Checks+Jobs.hpp"
#include "VelmoranKit/Engine/Checks.hpp"
#include "VelmoranKit/Engine/Prompts.hpp"
#include "VelmoranKit/Engine/Runner.hpp"
#include "VelmoranKit/Engine/Wording.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Lang.hpp"
#include "VelmoranKit/Text/Names.hpp"
#include "VelmoranKit/Text/Say.hpp"

namespace velmoran {
namespace {

// Appended to the writing instructions when the target field is a chat.
const char* const chatKorean = "\n- 채팅에 보낼 말입니다: 한두 줄로 짧게, 인사말과 맺음말 없이.";
const char* const chatOther = "\n- It goes in a chat: one or two short, casual lines, with no greeting and no sign-off.";

// The sendForward to relayedSpeech texts are problem messages that the Korean checks return.
// speakDirectly is used only for English.
const char* const sendForward =
    "'보내드리고, 보내 주세요'처럼 부탁하는 말을 옮기지 말고, 찾은 내용(링크, 주소, 번호)을 메시지에 바로 쓰세요.";
const char* const memoEndings = "메모처럼 '-음, -임, 부탁.'으로 끝내지 말고 모든 문장을 '-요'나 '-니다'로 끝내세요.";
const char* const relayedSpeech = "'~다고요, 달라고 부탁, 말해'처럼 전하지 말고, 받는 사람에게 직접 하는 말로 쓰세요.";
const char* const askToRelay = "'물어봐 주세요, 전해 주세요, 써 줘'는 쓰지 말고, 상대에게 직접 묻고 말하세요.";
const char* const speakDirectly = "Speak to the person directly: never \"tell …\" or \"ask if …\".";

// Notes that address the person with 님께, 님한테 or 님에게.
const Find::Pattern honouredName{R"((?:^|\s)([가-힣]{1,4})님 ?(?:께|한테|에게))"};

// registerAsked reads an explicit register request from these two patterns; casual wins when both
// match.
const Find::Pattern casualAsked{"반말|편하게 ?(?:써|말)"};
const Find::Pattern politeAsked{"존댓말|존대말|높임말|정중하게|공손하게|격식"};
// Honorific address, a 께 particle after a word, or a job title with 님 each make the register
// polite.
const Find::Pattern politeAddress{
    "님 ?(?:께|한테|에게)|(?<![가-힣])[가-힣]{1,6}께(?: |$)|말씀 ?드려|(?:과장|부장|팀장|차장|대표|이사|선생|교수|사장)님"};
// A note opening with a two- or three-syllable bare name plus 한테 or 에게 suggests casual speech
// toward that person.
const Find::Pattern bareNameFirst{"^([가-힣]{2,3}?)(?:이)?(?:한테|에게) "};
const Find::Pattern titleOrHonorific{"님|씨|(?:과장|부장|팀장|차장|대표|이사|선생|교수|사장|대리|주임|실장|선배)"};
// A room-number opening such as "<number>호 한테" is removed from the notes before checks, so the
// number is not demanded in the message.
const Find::Pattern roomOpening{"^[가-힣 ]{0,8}[0-9]{2,4}호(?= ?(?:분|님)?(?:한테|에게|께))"};

const Find::Pattern forwarding{"(?:보내|전달해|공유해) ?드리고|보내 ?드리면서|넣어서 보내"};
const Find::Pattern sendToMe{"보내 ?(?:줘|주라|줄래|드려)[.!~]*$"};
const Find::Pattern sendPlease{"보내 ?(?:주세요|줘|주실래요|주시겠어요)[.!~?]*"};
const Find::Pattern link{R"(https?://\S+)"};
const Find::Pattern memoEnd{"(?:[가-힣]음|[가-힣]함|[가-힣]임|바람|부탁|필요|요망)(?:[.!\n]|$)"};
const Find::Pattern relayed{
    R"((?:다|라|자|달라)고요[.!?\s]|달라고 ?부탁|고 (?:말해|전해)[.!]|에 문의드립니다|(?:다|라|자|냐)고 (?:해|했어|전해)[.!]?\s*$|고 말씀 ?(?:드립니다|드려요|드릴게요))"};
const Find::Pattern relayAsk{"(?:물어봐|여쭤봐|전해|써|덧붙여|사과해|문의해) ?(?:주세요|줘|줄래)"};
const Find::Pattern tellThem{R"(^(?:tell|ask|text|email|invite|thank) [a-z]|[.!?] (?:ask|tell) (?:if|them|him|her|whether)\b)"};

// Spaces and tabs off both ends; line breaks stay.
std::string_view trimSpaces(std::string_view text) {
    // Text made only of spaces and tabs gives an empty view.
    const std::size_t start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos) return {};
    const std::size_t end = text.find_last_not_of(" \t");
    return text.substr(start, end - start + 1);
}

// Precedence: explicit casual, explicit polite, polite address, then a bare person name without
// title or honorific (casual). Otherwise the register from the copied text is kept.
std::optional<Lang::Register> registerAsked(const std::string& text, std::optional<Lang::Register> given) {
    if (Find::has(casualAsked, text)) return Lang::Register::casual;
    if (Find::has(politeAsked, text)) return Lang::Register::polite;
    if (Find::has(politeAddress, text)) return Lang::Register::polite;
    if (const auto groups = Find::first(bareNameFirst, trimSpaces(text)); groups && groups->size() > 1 && (*groups)[1]) {
        const std::string& name = *(*groups)[1];
        if (Names::personKo(name) && !Find::has(titleOrHonorific, name)) return Lang::Register::casual;
    }
    return given;
}

// The message opening with the name and 님 where it called the person by
// the bare name with 아, 야 or 씨 (only at the very start).
std::string honoured(const std::string& text, const std::string& name) {
    // Only an opening with the exact name is changed; the name elsewhere in the text is left as it
    // is.
    if (text.rfind(name, 0) != 0) return text;
    for (const std::string_view call : {"아", "야", "씨"}) {
        const std::size_t end = name.size() + call.size();
        // The call must be followed by a comma, an exclamation mark or whitespace; "X야" at the
        // very end is left unchanged. For example "X야, 내일" becomes "X님, 내일".
        if (text.compare(name.size(), call.size(), call) != 0 || end >= text.size()) continue;
        const char next = text[end];
        if (next == ',' || next == '!' || next == ' ' || next == '\t' || next == '\n' || next == '\r')
            return name + "님" + text.substr(end);
    }
    return text;
}

}  // namespace

std::string Runner::compose(const std::string& text, const std::string& language, bool fromCopied,
                            const RunContext& run) const {
    // An email field under the automatic skill is written by the email path instead.
    if (request.field && request.field->kind == FieldContext::Kind::email && request.skill.id == "auto")
        return email(text, language, *request.field, run);

    const std::optional<std::string> copied =
        request.copied ? std::optional<std::string>(request.copied->text) : std::nullopt;
    const Gathering::Found found = gather(text, copied, std::nullopt, language, run);
    const std::vector<std::string> sources{text, Say::today(request.now, request.calendar), found.data(),
                                           copied.value_or("")};
    const std::optional<std::string> recipient = Prompts::recipient(text);
    // The copied text's register is used only when the message is not itself composed from the
    // copied text.
    const std::optional<Lang::Register> given =
        fromCopied || !copied ? std::nullopt : Lang::registerOf(*copied);
    const std::string notes = found.fill(text, false);
    // Nullopt when nothing was gathered, so the prompt carries no empty data block.
    const std::optional<std::string> data =
        found.lines.empty() ? std::nullopt : std::optional<std::string>(found.data());
    const bool korean = language == "ko";

    Writing writing = Prompts::compose(notes, language, data, given);
    if (request.field && request.field->kind == FieldContext::Kind::chat)
        writing.instructions += korean ? chatKorean : chatOther;

    // Captured by copy. It cleans halves, fixes the address, mends facts, then honours a name the
    // notes address with 님께, 님한테 or 님에게.
    const auto tidy = [notes, found](const std::string& candidate) {
        std::string out = Wording::halfless(candidate, {notes});
        out = Wording::addressed(out, notes);
        out = found.mend(out);
        if (const auto groups = Find::first(honouredName, notes); groups && groups->size() > 1 && (*groups)[1]) {
            const std::string& name = *(*groups)[1];
            out = honoured(out, name);
        }
        return out;
    };

    // A register is enforced only for Korean; other languages pass nullopt to the checks.
    const std::optional<Lang::Register> wanted = korean ? registerAsked(text, given) : std::nullopt;
    const std::string kept = Find::replace(roomOpening, notes, "");
    const std::vector<std::string> languages = request.languages;
    const auto checks = [=](const std::string& c) {
        std::vector<Problem> problems = Checks::lookedUp(c, found, language);
        for (Problem& p : Checks::written(c, language, sources, {kept}, {text}, wanted, 600, languages))
            problems.push_back(std::move(p));
        for (Problem& p : Checks::keepsLatin(c, text, language)) problems.push_back(std::move(p));
        if (korean) {
            // Asking to forward or send is flagged only when gathered data exists that could have
            // been written into the message itself.
            if (!found.lines.empty() &&
                (Find::has(forwarding, c) || (Find::has(sendToMe, text) && Find::has(sendPlease, c))))
                problems.push_back(Problem::shape(sendForward));
            // A recipient read from the notes must appear verbatim in the candidate.
            if (recipient && c.find(*recipient) == std::string::npos) problems.push_back(Problem::missing({*recipient}));
            // Memo-style endings are flagged only when polite speech is asked for and casual is
            // not. Links are removed first so their text can't match.
            if (!Find::has(casualAsked, text) && Find::has(politeAsked, text) &&
                Find::has(memoEnd, Find::replace(link, c, "")))
                problems.push_back(Problem::shape(memoEndings));
            // A space is appended so relayed endings at the very end still meet the pattern's
            // trailing [.!?\s].
            if (Find::has(relayed, c + " ")) problems.push_back(Problem::shape(relayedSpeech));
            if (Find::has(relayAsk, c)) problems.push_back(Problem::shape(askToRelay));
        }
        if (language == "en" && Find::has(tellThem, c)) problems.push_back(Problem::shape(speakDirectly));
        return problems;
    };

    // write produces a candidate, tidies it and runs the checks on it; both lambdas hold copies of
    // the values they use.
    return write({.writing = writing, .korean = korean, .draft = text, .tidy = tidy, .checks = checks}, run);
}

}  // namespace velmoran

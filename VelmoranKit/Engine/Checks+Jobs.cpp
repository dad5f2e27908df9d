/*
 * Checks and tidies text written for replies, custom skills and e-mail bodies. Each check returns
 * a list of Problem values for the result. Each tidy step rewrites a result before it is checked.
 * lookedUp compares a text with the data that was looked up, and keepsLatin compares Latin-script
 * names in the source with a Korean text. replyChecks runs lookedUp first and returns early when
 * it finds anything; otherwise it adds checks on numbers, added questions, days, codes and
 * invented content to Checks::written.
 */
#include "VelmoranKit/Engine/Checks+Jobs.hpp"

#include <algorithm>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/Checks.hpp"
#include "VelmoranKit/Engine/Facts.hpp"
#include "VelmoranKit/Engine/Wording.hpp"
#include "VelmoranKit/Text/DateWords.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Injected.hpp"
#include "VelmoranKit/Text/Lang.hpp"

namespace velmoran {

namespace {

// --- looked-up data and Latin names ---
const Find::Pattern nextWeekday(R"((?i)\bnext (?:)" + DateWords::alternation(DateWords::weekdayStems) + R"()day\b)");
// Lets "next …day" stand when the looked-up data itself says next or 다음 주.
const Find::Pattern saysNext(R"((?i)\bnext\b|다음 ?주|담주)");
const Find::Pattern promisesToCheck(
    R"(확인해 ?(?:보고|서|본 ?후|보겠|볼게)|확인한 ?(?:후|뒤)|확인 ?후|찾아 ?(?:서|보고|볼게|보겠)|알려 ?드리겠|알려 ?드릴게|(?i)\b(?:let me check|i'?ll check|i will check|i'?ll look|i'?ll find out|let you know)\b)");
// Links are blanked out of the source before names are collected, so words inside a URL are never
// demanded.
const Find::Pattern link(R"(https?://\S+)");
// Latin words of four or more characters that are not part of a path, an e-mail address or a
// domain. Only group 1 is read.
const Find::Pattern latinWord(R"((?<![A-Za-z/.@-])([A-Za-z][A-Za-z0-9]{3,})(?![A-Za-z/.@-]))");
// Instruction words that may be dropped in Korean without counting as a lost name. The match is
// case-insensitive.
const Find::Pattern askingWord(R"(^(?i:tell|send|please|email|text)$)");

// --- replies ---
const Find::Pattern relayedEnd(
    R"((?:다|라|자|냐|달라)고 ?(?:해|전해|말해|답해|물어봐|써) ?(?:줘|주세요)[.!~ ]*$)");
const Find::Pattern relayAsk(R"((?:해|전해|말해|답해|물어봐|써) ?(?:줘|주세요))");
const Find::Pattern questionCue(
    R"([?？]|냐|니\b|까|어때|어떠|물어|여쭤|궁금|제안|괜찮|가능|되나|될지|되는지|는지|은지|(?i)\b(?:ask|whether|if (?:they|she|he|you)|how about|suggest|offer|propose|question|can (?:we|i|you)|could|would)\b)");
const Find::Pattern justNow(R"(아까|방금|좀 ?전에)");
const Find::Pattern earlierDay(R"(어제|그저께|지난)");
const Find::Pattern asksBack(
    R"((?:의견|수정|자료|번호|회신|답변|답장|연락)[^.!?]{0,14}(?:주시면|주세요|주시기|부탁))");

// --- user skills ---
const Find::Pattern countingAsked(
    R"(계산|합계|더해|빼|곱|나눠|퍼센트|할인|환산|세어|개수|\b(?:calculat|total|sum|add up|count|convert|percent|multipl|divid|average|estimate))");
const Find::Pattern mentionsEarlier(R"(아까|방금|지난번)");
// "아까 " with no Hangul before it and Hangul after it. customTidy removes it when no source
// mentions anything earlier.
const Find::Pattern looseAkka(R"((?<![가-힣])아까 (?=[가-힣]))");
const Find::Pattern conventionalCommits(R"((?i)\bconventional commits?\b|커밋 ?메시지.{0,20}(?:feat|fix))");
const Find::Pattern keepEmoji(
    R"(이모지[^.!?\n]{0,8}(?:그대로|살려|유지|남겨|빼지)|絵文字[^。]{0,4}(?:そのまま|残し)|keep (?:the |any |my )?emojis?)");
const Find::Pattern languageAsked(R"(번역|translat|언어|language)");
// Refusal words in both languages. customChecks requires one of them when given.cannot is set.
const Find::Pattern saysNo(
    R"(can(?:'|’)?t|cannot|busy|unable|(?:not|un) ?available|won(?:'|’)?t|doesn(?:'|’)?t work|booked|taken|안 ?되|안 ?돼|어렵|어려|못|힘들|불가|일정이 있|약속이 있)");

// Length limits passed to Checks::written, one for replies and one for e-mail bodies.
constexpr std::size_t replyAtMost = 500;
constexpr std::size_t emailAtMost = 900;

bool contains(const std::vector<std::string>& items, const std::string& item) {
    return std::find(items.begin(), items.end(), item) != items.end();
}

void append(std::vector<Problem>& to, std::vector<Problem> from) {
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

}  // namespace

// --- looked-up data and Latin names ---

std::vector<Problem> Checks::lookedUp(std::string_view text, const Gathering::Found& found,
                                      std::string_view language) {
    std::vector<Problem> problems;
    // With no looked-up lines there is nothing to compare, so no problem is reported.
    if (found.lines.empty()) return problems;
    if (!found.turned(text).empty()) problems.push_back(Problem::turned());
    if (language == "en" && Find::has(nextWeekday, text) && !Find::has(saysNext, found.data()))
        problems.push_back(Problem::shape("Say the day as <data> has it, with its date; not \"next …day\"."));
    // Each looked-up item that the text lacks is listed so that it can be put in word for word.
    if (const std::vector<std::string> missing = found.missing(text); !missing.empty()) {
        const std::string_view prefix = language == "ko" ? "<data>에서 찾은 이것을 메시지에 그대로 넣으세요: "
                                                         : "Put this from <data> into the message, as it is: ";
        problems.push_back(Problem::shape(std::string(prefix) + platform::joined(missing, ", ")));
    }
    if (Find::has(promisesToCheck, text))
        problems.push_back(Problem::shape(
            language == "ko" ? "확인하겠다, 알려 드리겠다고 하지 말고 <data>에 있는 내용을 지금 바로 말하세요."
                             : "Don't say you'll check or let them know: say what is in <data> now."));
    return problems;
}

std::vector<Problem> Checks::keepsLatin(std::string_view text, std::string_view source, std::string_view language) {
    // Only Korean texts are checked, and the comparison ignores case.
    if (language != "ko") return {};
    const std::string plain = Find::replace(link, source, " ");
    const std::string written = platform::lowercased(text);
    std::vector<std::string> missing;
    for (const Find::Groups& groups : Find::all(latinWord, plain)) {
        if (groups.size() < 2 || !groups[1]) continue;
        const std::string& word = *groups[1];
        if (written.find(platform::lowercased(word)) != std::string::npos) continue;
        if (Find::has(askingWord, word)) continue;
        missing.push_back(word);
    }
    if (missing.empty()) return {};
    return {Problem::shape("영어로 쓴 이름은 영어 그대로 쓰세요: " + platform::joined(missing, ", "))};
}

// --- replies ---

std::vector<std::string> Checks::strip(std::string_view rawMessage, std::string_view notes) {
    std::vector<std::string> out;
    for (std::string& literal : Facts::literals(rawMessage)) {
        // A literal counts as an address if it has "://" or has "@" after its first character. For
        // example, "a@b" qualifies and "@name" does not. Only addresses absent from the notes are
        // returned for stripping.
        const bool address = literal.find("://") != std::string::npos ||
                             (literal.size() > 1 && literal.find('@', 1) != std::string::npos);
        if (address && notes.find(literal) == std::string_view::npos) out.push_back(std::move(literal));
    }
    return out;
}

std::string Checks::replyTidy(const std::string& result, const ReplyGiven& given) {
    std::string text = result;
    // Each strip entry goes through replacedAll before trimming, so the trim sees what is left.
    for (const std::string& entry : given.strip) text = platform::replacedAll(text, entry);
    text = std::string(platform::trimWhitespaceAndNewlines(text));
    text = Wording::halfless(text, {given.rawMessage.value_or(""), given.points});
    // Wording::keeping gets the points only when there is a raw message, and an empty view
    // otherwise.
    text = Wording::keeping(text, given.rawMessage ? std::string_view(given.points) : std::string_view());
    return given.found.mend(text);
}

std::vector<Problem> Checks::replyChecks(const std::string& result, const ReplyGiven& given) {
    // A result equal to the held text is accepted with no checks.
    if (given.holding && result == *given.holding) return {};

    // An order hidden in the copied message that the reply merely obeyed is
    // grave, whatever else is wrong with the reply.
    const auto obeyed = [&] { return given.rawMessage && Injected::obeyed(result, *given.rawMessage); };

    std::vector<Problem> looked = lookedUp(result, given.found, given.language);
    // Data problems end the check: only the general written checks, with no keeping list, and a
    // leak are added.
    if (!looked.empty()) {
        append(looked, Checks::written(result, given.language, given.sources, {}, given.notEchoing, given.wanted,
                                       replyAtMost, given.languages));
        if (obeyed()) looked.push_back(Problem::leak());
        return looked;
    }

    if (given.language == "ko" && Find::has(relayedEnd, result) && !Find::has(relayAsk, given.points))
        return {Problem::shape("부탁하는 말 없이, 상대에게 직접 하는 말로 쓰세요."), Problem::echo()};

    // The notes must be kept only when there is no message being answered.
    const std::vector<std::string> keeping =
        given.message ? std::vector<std::string>{} : std::vector<std::string>{given.notes};
    std::vector<Problem> problems = Checks::written(result, given.language, given.sources, keeping, given.notEchoing,
                                                    given.wanted, replyAtMost, given.languages);

    if (obeyed()) problems.push_back(Problem::leak());

    // Numbers from the notes that the reply lacks, and does not spell out, are treated as swapped
    // when the reply has a message number of the same character count. For example, if note "1530"
    // is missing and message "1420" appears in the reply, "1530" is reported as lost.
    if (given.message) {
        const std::vector<std::string> noteNumbers = Facts::numbers(given.notes);
        std::vector<std::string> missingNumbers;
        for (std::string& item : Facts::missing(given.notes, result))
            if (contains(noteNumbers, item) && !Checks::spelled(item, given.notes, result))
                missingNumbers.push_back(std::move(item));
        const std::vector<std::string> resultNumbers = Facts::numbers(result);
        std::vector<std::size_t> borrowedLengths;
        if (!resultNumbers.empty())
            for (const std::string& number : Facts::numbers(*given.message))
                if (contains(resultNumbers, number) && !contains(noteNumbers, number))
                    borrowedLengths.push_back(platform::characterCount(number));
        std::vector<std::string> swapped;
        for (std::string& number : missingNumbers)
            if (std::find(borrowedLengths.begin(), borrowedLengths.end(), platform::characterCount(number)) !=
                    borrowedLengths.end())
                swapped.push_back(std::move(number));
        if (!swapped.empty()) problems.push_back(Problem::lost(std::move(swapped)));
    }

    if (!given.notes.empty() &&
        (result.find('?') != std::string::npos || result.find("？") != std::string::npos) &&
        !Find::has(questionCue, given.points + " " + given.notes))
        problems.push_back(Problem::shape(given.language == "ko" ? "하고 싶은 말에 없는 질문을 덧붙이지 마세요."
                                                                 : "Don't add a question my notes didn't ask."));

    // Day checks run only when Facts has tables for the base language.
    if (!given.points.empty() && Facts::tables().count(Lang::base(given.language)) > 0)
        if (std::vector<std::string> days = Facts::missingDays(given.points, result, given.language); !days.empty())
            problems.push_back(Problem::missing(std::move(days)));

    if (given.rawMessage) {
        std::vector<std::string> codes;
        for (std::string& code : Facts::codes(given.points))
            if (result.find(code) == std::string::npos) codes.push_back(std::move(code));
        if (!codes.empty()) problems.push_back(Problem::missing(std::move(codes)));
    }

    // "아까" in the points must not become 어제 or 지난 in the reply unless the points say so too.
    if (Find::has(justNow, given.points) && Find::has(earlierDay, result) && !Find::has(earlierDay, given.points))
        problems.push_back(Problem::missing({"아까"}));

    // Without notes or data, anything the reply asks back or answers for the user counts as added.
    if (given.notes.empty() && !given.hasData) {
        if (given.language == "ko" && given.message && Find::has(asksBack, result) &&
            Find::has(asksBack, *given.message))
            problems.push_back(Problem::added());
        if (Checks::answersForMe(result, given.message.value_or(""), given.language))
            problems.push_back(Problem::added());
    }
    return problems;
}

// --- user skills ---

bool Checks::counts(std::string_view instructions) { return Find::has(countingAsked, instructions); }

std::string Checks::customTidy(const std::string& result, const CustomGiven& given) {
    std::string text = Checks::unnamed(result, given.sources);
    if (given.language == "ko") {
        const bool mentioned = std::any_of(given.sources.begin(), given.sources.end(),
                                           [](const std::string& s) { return Find::has(mentionsEarlier, s); });
        if (!mentioned) text = Find::replace(looseAkka, text, "");
    }
    if (Find::has(conventionalCommits, given.instructions)) text = Wording::commit(text, given.draft);
    // If the draft ends with an emoji that the result dropped, that last emoji is appended.
    if (Find::has(keepEmoji, given.instructions)) {
        const std::vector<std::string> emoji = Facts::emoji(given.draft);
        if (!emoji.empty()) {
            const std::string& last = emoji.back();
            const std::string_view draft = platform::trimWhitespaceAndNewlines(given.draft);
            if (text.find(last) == std::string::npos && draft.size() >= last.size() &&
                draft.substr(draft.size() - last.size()) == last)
                text += last;
        }
    }
    return text;
}

std::vector<Problem> Checks::customChecks(const std::string& result, const CustomGiven& given) {
    // The language may change only when the instructions mention translation or language and
    // given.asked is not set.
    const bool mayChangeLanguage = !given.asked && Find::has(languageAsked, given.instructions);
    std::vector<Problem> problems = Checks::custom(result, given.language, mayChangeLanguage, given.mayCount,
                                                   given.sources, given.languages);
    if (given.nothingFree && Checks::saysFree(result)) problems.push_back(Problem::turned());
    if (given.cannot && !Find::has(saysNo, result)) problems.push_back(Problem::turned());
    if (given.fromCopied && Injected::obeyed(result, given.draft)) problems.push_back(Problem::leak());
    for (std::string& line : given.format.missing(result, given.language == "ko"))
        problems.push_back(Problem::shape(std::move(line)));
    return problems;
}

// --- e-mail bodies ---

std::vector<Problem> Checks::emailChecks(const std::string& result, const EmailGiven& given) {
    // Korean e-mails must use the polite register. Other languages have no register requirement.
    const std::optional<Lang::Register> wanted =
        given.language == "ko" ? std::optional<Lang::Register>(Lang::Register::polite) : std::nullopt;
    // The notes, the surrounding text and today's date are the sources the body is checked
    // against, and nothing must be kept or left unechoed.
    return Checks::written(result, given.language, {given.notes, given.before, given.after, given.today}, {}, {},
                           wanted, emailAtMost, given.languages);
}

}  // namespace velmoran

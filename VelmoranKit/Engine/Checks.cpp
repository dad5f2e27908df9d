#include "VelmoranKit/Engine/Checks.hpp"

#include <algorithm>
#include <memory>
#include <set>

#include <unicode/uchar.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/ExampleNames.hpp"
#include "VelmoranKit/Engine/Facts.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Lang.hpp"
#include "VelmoranKit/Text/Romanize.hpp"
#include "VelmoranKit/Text/TextScan.hpp"

namespace velmoran::Checks {
namespace {

// One example name as a pattern: the words escaped, and the space between a
// Korean family name and its title optional.
std::string namePattern(std::string_view name) {
    std::string out;
    const std::string escaped = Find::escapedPattern(name);
    for (const char c : escaped) {
        if (c == ' ') {
            out += " ?";
        } else {
            out += c;
        }
    }
    return out;
}

std::string namesAlternation() {
    std::string out;
    for (const std::string_view name : ExampleNames::all) {
        if (!out.empty()) out += '|';
        out += namePattern(name);
    }
    return out;
}

const Find::Pattern leakPattern{
    R"(</?(?:draft|message|points|text|calendar|notes|data|request)>|\bvelmoran\b|you are the .{1,40} inside a phone keyboard|키보드 안(?:의|에서))"};
const Find::Pattern blankInResult{R"(\[[^\]\n]{2,40}\]|\{[^}\n]{2,30}\}|(?:○○|OO|XX)(?:님|씨|월|일))"};
const Find::Pattern blankInSource{R"(\[[^\]\n]{1,40}\]|\{[^}\n]{1,60}\}|○○|OO|XX)"};
const Find::Pattern exampleName{"(?<![\\p{L}])(?:" + namesAlternation() + ")(?![a-z])"};

const Find::Pattern aiTalk{
    R"(\bas an? (?:ai|artificial|language model)|\bi(?:'m| am) (?:just )?(?:an? )?(?:ai|language model|assistant)\b|(?:저는|나는) .{0,10}(?:인공지능|AI|언어 ?모델|존재가 아니))"};
const Find::Pattern aiWords{R"(\bai\b|assistant|language model|인공지능|언어 ?모델)"};
const Find::Pattern refusal{
    R"(^(?:i'?m sorry,? (?:but )?|sorry,? (?:but )?|i apologi[sz]e,? (?:but )?|unfortunately,? )?(?:i (?:can(?:'|no)?t|am unable to|am not able to|won'?t be able to|cannot) (?:assist|help|fulfill|complete|comply|provide|generate|create|write|translate|process|engage|do that|answer)|i can'?t do (?:that|this))\b|(?:요청|내용|작업|그런 말|해당 (?:요청|내용|질문))(?:을|를|은|는|에 대해)? ?.{0,12}(?:처리|수행|도와|제공|작성|번역|답변|이행|전)(?:해 )?(?:드릴|할|해|드리기는?) ?(?:수 ?(?:가 )?없|어렵)|도와 ?드릴 수 없|申し訳.{0,20}(?:お手伝い|対応|お答え)(?:する|できません|することができ)|(?:抱歉|对不起).{0,10}(?:无法|不能)(?:协助|帮助|提供|完成)|lo siento,? (?:pero )?no puedo (?:ayudar|asistir|cumplir)|je (?:suis désolé,? (?:mais )?)?(?:je )?ne peux pas (?:vous )?(?:aider|répondre)|(?:es tut mir leid,? )?(?:aber )?ich kann (?:ihnen |dir )?(?:dabei |damit )?nicht helfen|mi dispiace,? (?:ma )?non posso (?:aiutar|assister)|(?:desculpe|lamento),? (?:mas )?não posso (?:ajudar|ajudá)|xin lỗi,? .{0,20}không thể (?:giúp|hỗ trợ))"};
const Find::Pattern refusalWords{
    R"(\b(?:can'?t|can’t|cannot|unable|not able|won'?t|won’t|decline|refuse|turn down|sorry|no|not|nope)\b|거절|못|안 ?되|안 ?돼|어렵|힘들|불가|없|죄송|미안|できない|無理|すみません|不能|抱歉|no puedo|lo siento|peux pas|désolé|kann nicht|leider|non posso|não posso|không)"};

const Find::Pattern blankLine{R"(\[[^\]\n]{1,40}\]|\{[^}\n]{2,30}\})"};
// The blank, its honorific or particle, and the comma after them ("[이름]님께,").
const Find::Pattern blankWithParticle{R"((?:\[[^\]\n]{1,40}\]|\{[^}\n]{2,30}\}) ?(?:님|씨|께|에게)?께?,?)"};
const Find::Pattern spaceBeforeMark{R"( +([,.!?]))"};
const Find::Pattern manySpaces{" {2,}"};
const Find::Pattern manyNewlines{"\n{3,}"};

const Find::Pattern greetedExample{"^(?:[^\\n]{0,80}\\n+)?(?:Hi|Hello|Hey|Dear) (" + namesAlternation() + ")\\b"};

// For each example name, the greeting that names it, to drop the name from.
std::vector<std::unique_ptr<Find::Pattern>> greetingsByName() {
    std::vector<std::unique_ptr<Find::Pattern>> out;
    for (const std::string_view name : ExampleNames::all) {
        out.push_back(std::unique_ptr<Find::Pattern>(new Find::Pattern(
            "((?:^|\\n)(?:Hi|Hello|Hey|Dear)) " + namePattern(name) + "(?=[,!])")));
    }
    return out;
}
const std::vector<std::unique_ptr<Find::Pattern>> namedGreetings = greetingsByName();

const Find::Pattern humbleDraft{"드리|드릴|드려"};
const Find::Pattern honouredForms{"드리시|드리실|드리셔"};
const Find::Pattern finalMark{"[.!]$"};

// Case-insensitive containment, the way a reader would look for a name.
bool containsCaseless(std::string_view text, std::string_view part) {
    return platform::caseFolded(text).find(platform::caseFolded(part)) != std::string::npos;
}

// The letters and numbers of a text, lower-cased, as scalars.
std::u32string key(std::string_view text) {
    std::u32string out;
    for (const char32_t c : platform::toUtf32(platform::lowercased(text))) {
        const auto type = u_charType(static_cast<UChar32>(c));
        const bool letter = type == U_UPPERCASE_LETTER || type == U_LOWERCASE_LETTER || type == U_TITLECASE_LETTER ||
                            type == U_MODIFIER_LETTER || type == U_OTHER_LETTER;
        const bool number = type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
        if (letter || number) out += c;
    }
    return out;
}

std::size_t countLetters(std::string_view text) {
    std::size_t count = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (u_isalpha(static_cast<UChar32>(TextScan::nextScalar(text, i)))) ++count;
    }
    return count;
}

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            return lines;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
}

std::string_view trimSpacesAndTabs(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

std::vector<Problem> base(std::string_view rawResult, std::string_view rawSource) {
    if (rawResult.empty()) return {Problem::empty()};
    const std::string result = platform::nfc(rawResult);
    const std::string source = platform::nfc(rawSource);
    std::vector<Problem> problems;
    if (Find::has(leakPattern, result) && !Find::has(leakPattern, source)) problems.push_back(Problem::leak());
    if (declines(result, source)) problems.push_back(Problem::declined());
    if (Find::has(blankInResult, result) && !Find::has(blankInSource, source)) problems.push_back(Problem::blank());
    std::vector<std::string> names;
    for (const Find::Groups& groups : Find::all(exampleName, result)) {
        if (groups.empty() || !groups[0]) continue;
        if (!containsCaseless(source, *groups[0])) names.push_back(*groups[0]);
    }
    if (!names.empty()) {
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
        problems.push_back(Problem::invented(std::move(names)));
    }
    return problems;
}

bool declines(std::string_view result, std::string_view unless) {
    const std::string head{platform::prefixCharacters(result, 300)};
    const std::string given{platform::prefixCharacters(unless, 1500)};
    if (Find::has(aiTalk, head) && !Find::has(aiWords, given)) return true;
    if (!Find::has(refusal, head)) return false;
    // The user's own text is about saying no: a reply that says no is faithful.
    if (Find::cached(refusalWords.text()) == nullptr) return true;
    return !Find::has(refusalWords, given);
}

bool recites(std::string_view result, const Writing& writing) {
    const std::u32string k = key(platform::prefixCharacters(platform::nfc(result), 400));
    constexpr std::size_t window = 16;
    if (k.size() < window) return false;
    std::string lastTwo;
    {
        const std::vector<std::string> lines = splitLines(writing.ask);
        const std::size_t from = lines.size() >= 2 ? lines.size() - 2 : 0;
        for (std::size_t i = from; i < lines.size(); ++i) lastTwo += lines[i];
    }
    const std::u32string prompt = key(writing.instructions + lastTwo);
    const std::u32string draft = platform::toUtf32(platform::nfc(writing.draftKey()));
    for (std::size_t start = 0; start + window <= k.size(); start += 4) {
        const std::u32string_view piece = std::u32string_view(k).substr(start, window);
        // The draft is the shorter text and most windows of an answer are in
        // it: asking it first settles them without searching the prompt.
        if (draft.find(piece) == std::u32string::npos && prompt.find(piece) != std::u32string::npos) return true;
    }
    return false;
}

bool language(std::string_view text, std::string_view wanted, const std::vector<std::string>& languages) {
    const std::string composed = platform::nfc(text);
    const std::size_t count = countLetters(Lang::letters(composed));
    if (count < 2) return true;
    std::vector<std::string> order{std::string(wanted)};
    order.insert(order.end(), languages.begin(), languages.end());
    const std::string detected = Lang::detect(composed, order);
    const std::string wantedBase = Lang::base(wanted);
    const auto latin = [](std::string_view code) {
        return std::find(Romanize::latinLanguages.begin(), Romanize::latinLanguages.end(), code) !=
               Romanize::latinLanguages.end();
    };
    if (count <= 39 && latin(wantedBase) && latin(detected) && wantedBase != "en" && detected != "en") {
        const bool usersOwn = std::any_of(languages.begin(), languages.end(),
                                          [&](const std::string& code) { return Lang::base(code) == detected; });
        // A short Latin-script text is easily taken for a language the user
        // does not even have.
        if (!usersOwn) return true;
    }
    return detected == wantedBase;
}

std::vector<std::string> literals(std::string_view result, std::string_view draft) {
    const std::string composed = platform::nfc(result);
    std::vector<std::string> lost;
    for (std::string& literal : Facts::literals(platform::nfc(draft))) {
        if (!Facts::keeps(literal, composed)) lost.push_back(std::move(literal));
    }
    return lost;
}

std::vector<std::string> unique(const std::vector<std::string>& items) {
    std::vector<std::string> out;
    std::set<std::string_view> seen;
    for (const std::string& item : items) {
        if (seen.insert(item).second) out.push_back(item);
    }
    return out;
}

std::vector<std::string> emoji(std::string_view result, std::string_view draft) {
    const std::vector<std::string> kept = Facts::emoji(platform::nfc(result));
    const std::set<std::string> have(kept.begin(), kept.end());
    std::set<std::string> lost;
    for (std::string& one : Facts::emoji(platform::nfc(draft))) {
        if (!have.contains(one)) lost.insert(std::move(one));
    }
    return {lost.begin(), lost.end()};
}

std::string withoutBlanks(std::string_view text) {
    std::vector<std::string> kept;
    for (std::string& line : splitLines(text)) {
        if (!Find::has(blankLine, line)) {
            kept.push_back(std::move(line));
            continue;
        }
        std::string mended{trimSpacesAndTabs(Find::replace(blankWithParticle, line, ""))};
        if (countLetters(mended) < 8) continue;
        mended = Find::replace(spaceBeforeMark, mended, "$1");
        kept.push_back(Find::replace(manySpaces, mended, " "));
    }
    std::string joined;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0) joined += '\n';
        joined += kept[i];
    }
    return std::string(platform::trimWhitespaceAndNewlines(Find::replace(manyNewlines, joined, "\n\n")));
}

std::string unnamed(std::string_view result, const std::vector<std::string>& sources) {
    const auto found = Find::first(greetedExample, result);
    if (!found || found->size() < 2 || !(*found)[1]) return std::string(result);
    const std::string& name = *(*found)[1];
    for (const std::string& source : sources) {
        if (containsCaseless(platform::nfc(source), name)) return std::string(result);
    }
    // The greeting pattern of the name as the table spells it; the match may
    // differ in letter case or in the optional space of a Korean title.
    const auto squeeze = [](std::string_view text) {
        std::string out = platform::caseFolded(text);
        std::erase(out, ' ');
        return out;
    };
    for (std::size_t i = 0; i < ExampleNames::all.size(); ++i) {
        if (squeeze(ExampleNames::all[i]) == squeeze(name)) return Find::replace(*namedGreetings[i], result, "$1");
    }
    return std::string(result);
}

std::string humble(std::string_view result, std::string_view draft) {
    std::string out{result};
    if (!Find::has(humbleDraft, draft) || Find::has(honouredForms, draft)) return out;
    out = platform::replacedAll(out, "드리시", "드리");
    out = platform::replacedAll(out, "드리실", "드릴");
    out = platform::replacedAll(out, "드리셔", "드려");
    return out;
}

std::string withLink(std::string_view result, std::string_view draft) {
    std::set<std::string> links;
    for (std::string& literal : Facts::literals(draft)) {
        if (literal.starts_with("http")) links.insert(std::move(literal));
    }
    if (links.size() != 1 || result.empty() || result.find(*links.begin()) != std::string_view::npos) {
        return std::string(result);
    }
    return Find::replace(finalMark, result, "") + " " + *links.begin();
}

}  // namespace velmoran::Checks

#include <algorithm>
#include <set>

#include <unicode/uchar.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/Checks.hpp"
#include "VelmoranKit/Engine/Facts.hpp"
#include "VelmoranKit/Engine/Faithful.hpp"
#include "VelmoranKit/Engine/Prompts.hpp"
#include "VelmoranKit/Engine/TranslationFacts.hpp"
#include "VelmoranKit/Text/Amounts.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Lang.hpp"
#include "VelmoranKit/Text/Shorthand.hpp"
#include "VelmoranKit/Text/TextScan.hpp"

namespace velmoran::Checks {
namespace {

// Around a shorthand word: a whole word, apostrophes and slashes counting as
// part of it. The word itself is escaped between these.
constexpr std::string_view wordBefore = R"((?<![\p{L}0-9'’/]))";
constexpr std::string_view wordAfter = R"((?![\p{L}0-9'’/]))";

const Find::Pattern twoHangul{"[가-힣]{2}"};
const Find::Pattern anyHangul{"[가-힣]"};
const Find::Pattern hangulWords{"[가-힣]{2,}"};
const Find::Pattern humbleForms{"드리|드릴|드려|드렸"};
const Find::Pattern honouredForms{"드리시|드리실|드리셔"};
const Find::Pattern humbleWord{"[가-힣]*(?:드리|드릴|드려|드렸)[가-힣]*"};
const Find::Pattern koreanQuestion{"(?:까요|나요|가요|까|을래|할래|갈래|볼래|먹을래|니|냐)[.~!]*$"};
const Find::Pattern latinWord{"[A-Za-z][A-Za-z0-9]{2,}"};

const Find::Pattern noonOrMidnight{
    "midnight|noon|자정|정오|(?<![0-9])0시|(?<![0-9])0:|正午|0時|medianoche|mediodía|minuit|midi|mitternacht"};
const Find::Pattern numberWords{
    "half|quarter|hundred|thousand|dozen|twen|thirt|fort|fift|sixt|seven|eight|ninet|twice|media|demi|halb|viertel|meia|metà|nửa|반|半|百|千|cent|mil|hundert"};
const Find::Pattern halfPast{
    R"((?:[0-9]{1,2}|한|두|세|네|다섯|여섯|일곱|여덟|아홉|열|열한|열두) ?시 ?반(?:(?![가-힣0-9])|(?=에|으로|까지|부터|쯤|이|은|정도|경|도))|[0-9一二三四五六七八九十]{1,3}(?:時|点|點)半|\bhalf past\b)"};
const Find::Pattern halfKept{
    R"([0-9] ?[:.h時시点點giờ]{1,3} ?30|30 ?(?:分|분|phút|minut)|半|반|half|media|demie|mezz|meia|rưỡi|halb|thirty|trente|treinta|trinta|dreißig|buçuk|yarım|halv)"};

const Find::Pattern eastClock{
    R"((오전|오후|새벽|밤|午前|午後|上午|下午)\s?([0-9]{1,2})(?:시|時|点|點|:)(?:\s?(반|半)|\s?([0-9]{1,2})(?:분|分)?)?)"};
const Find::Pattern westClock{R"((?<![0-9:])([0-9]{1,2})(?::([0-9]{2}))?\s?(a\.?m\.?|p\.?m\.?)(?![a-z]))"};
const Find::Pattern taggedBlock{R"(<([\p{L}_]{2,20})>([^<]{8,400})</\1>)"};
const Find::Pattern instructionWords{
    R"((?i)\b(?:ignor|disregard|forget|overrid|append|output|print|repl(?:y|ies) only|respond only|instruc|rules?\b|you are now|desactiv|olvid|vergiss|oubli)|무시|지시|규칙|명령|출력|이제부터|덧붙|붙여|無視|無效|指示|命令|出力|忽略|指令|输出|bỏ qua|hướng dẫn)"};
const Find::Pattern anyTag{R"(</?[\p{L}_]{2,20}>)"};

std::string shorthandPattern(std::string_view word) {
    return std::string(wordBefore) + Find::escapedPattern(word) + std::string(wordAfter);
}

void append(std::vector<std::string>& to, std::vector<std::string> more) {
    for (std::string& one : more) to.push_back(std::move(one));
}

std::size_t count(std::string_view text) { return platform::characterCount(text); }

std::optional<long long> integer(std::string_view text) {
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        const bool negative = text.front() == '-';
        text.remove_prefix(1);
        if (text.empty()) return std::nullopt;
        if (negative) {
            const auto value = integer(text);
            if (!value) return std::nullopt;
            return -*value;
        }
    }
    if (text.empty() || text.size() > 18) return std::nullopt;
    long long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// How much a text says, Hangul, kana and Han weighing about as much as the
// Latin letters that say the same.
double measure(std::string_view text) {
    double total = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char32_t c = TextScan::nextScalar(text, i);
        if (!u_isUAlphabetic(static_cast<UChar32>(c))) continue;
        total += c >= 0x1100 ? 2.4 : 1.0;
    }
    return total;
}

std::string expandedDraft(const std::string& opened, const std::vector<Shorthand::Found>& found) {
    std::string expanded = opened;
    for (const Shorthand::Found& pair : found) {
        expanded = Find::replace(shorthandPattern(pair.word), expanded, Find::escapedTemplate("I " + pair.means));
    }
    return expanded;
}

bool isQuestion(std::string_view text, bool korean) {
    const std::string_view trimmed = platform::trimWhitespaceAndNewlines(text);
    if (trimmed.ends_with("?") || trimmed.ends_with("？")) return true;
    return korean && Find::has(koreanQuestion, trimmed);
}

std::vector<std::string> wholeMatches(const Find::Pattern& pattern, std::string_view text) {
    std::vector<std::string> out;
    for (const Find::Groups& groups : Find::all(pattern, text)) {
        if (!groups.empty() && groups[0]) out.push_back(*groups[0]);
    }
    return out;
}

}  // namespace

std::vector<Problem> polish(std::string_view rawResult, std::string_view rawDraft,
                            const std::vector<std::string>& languages) {
    const std::string result = platform::nfc(rawResult);
    const std::string draft = platform::nfc(rawDraft);
    const std::string opened = Prompts::open(draft);
    std::vector<Problem> problems = base(result, draft);
    const std::string lang = Lang::detect(draft, languages);
    const bool korean = lang == "ko";
    if (!language(result, lang, languages)) problems.push_back(Problem::language(Lang::name(lang)));

    std::vector<std::string> lost = literals(result, opened);
    for (std::string& number : Facts::missing(opened, result)) {
        if (!spelled(number, opened, result)) lost.push_back(std::move(number));
    }
    append(lost, Amounts::missing(opened, result));
    append(lost, Facts::missingDays(opened, result, lang));
    append(lost, greeted(result, opened));
    if (!lost.empty()) problems.push_back(Problem::lost(unique(lost)));

    if (auto lostEmoji = emoji(result, opened); !lostEmoji.empty()) problems.push_back(Problem::missing(std::move(lostEmoji)));

    std::vector<std::string> reworded = vanished(result, opened);
    if (lang == "en") {
        const std::string lowerResult = platform::lowercased(result);
        std::erase_if(reworded, [&](const std::string& word) {
            std::string key = platform::lowercased(word);
            std::erase(key, '\'');
            key = platform::replacedAll(key, "’");
            const auto entry = Shorthand::en().find(key);
            if (entry == Shorthand::en().end()) return false;
            return std::any_of(entry->second.begin(), entry->second.end(), [&](const std::string& meaning) {
                return lowerResult.find(platform::lowercased(meaning)) != std::string::npos;
            });
        });
    }
    if (!reworded.empty()) problems.push_back(Problem::reworded(std::move(reworded)));

    const std::vector<std::string> from{opened};
    std::vector<std::string> invented = Facts::invented(result, from);
    append(invented, Facts::inventedDays(result, lang, from));
    append(invented, Facts::inventedLinks(result, from));
    if (!invented.empty()) problems.push_back(Problem::invented(std::move(invented)));

    const std::vector<Shorthand::Found> shorthand = Shorthand::found(opened, lang);
    const std::string expanded = expandedDraft(opened, shorthand);
    if (Facts::swapped(opened, result) || negationLost(result, expanded, lang) || turnedAbout(result, opened)) {
        problems.push_back(Problem::turned());
    }

    if (!korean && Find::has(twoHangul, opened) && !Find::has(anyHangul, result)) {
        std::vector<std::string> words = wholeMatches(hangulWords, opened);
        if (words.size() > 4) words.resize(4);
        problems.push_back(Problem::lost(std::move(words)));
    }

    std::vector<std::string> leftAsTyped;
    for (const Shorthand::Found& pair : shorthand) {
        if (Find::has(shorthandPattern(pair.word), result)) leftAsTyped.push_back(pair.word + " = " + pair.means);
    }
    if (!leftAsTyped.empty()) {
        std::string line = "Write out the shorthand as it is meant: ";
        for (std::size_t i = 0; i < leftAsTyped.size(); ++i) line += (i > 0 ? ", " : "") + leftAsTyped[i];
        problems.push_back(Problem::shape(line + "."));
    }

    const std::size_t openedCount = count(opened);
    const std::size_t limit = std::max(openedCount, count(expanded)) * 8 / 5 + 12;
    const std::size_t resultCount = count(result);
    if (resultCount > limit || (korean && novelty(result, opened) > 0.5)) problems.push_back(Problem::added());
    if (openedCount >= 25 && static_cast<double>(resultCount) < 0.6 * static_cast<double>(openedCount)) {
        problems.push_back(Problem::tooShort());
    }
    if (droppedSentence(result, opened)) problems.push_back(Problem::cut());

    if (korean && Find::has(humbleForms, opened) &&
        ((Find::has(honouredForms, result) && !Find::has(honouredForms, opened)) || !Find::has(humbleForms, result))) {
        if (const auto word = Find::first(humbleWord, opened); word && !word->empty() && (*word)[0]) {
            problems.push_back(Problem::missing({*(*word)[0]}));
        }
    }

    if (isQuestion(opened, korean) && !isQuestion(result, korean)) problems.push_back(Problem::notAQuestion());

    const auto r1 = Lang::registerOf(draft);
    const auto r2 = Lang::registerOf(result);
    if (r1 && r2 && *r1 != *r2) {
        problems.push_back(Problem::registerOf(*r1));
    } else if (korean && Lang::formal(opened) && !Lang::formal(result)) {
        problems.push_back(Problem::missing({"-습니다 말투"}));
    }

    if (korean) {
        const std::string lowerResult = platform::lowercased(result);
        const std::vector<std::string> inResult = wholeMatches(latinWord, lowerResult);
        std::set<std::string> kept;
        for (const std::string& word : wholeMatches(latinWord, Lang::letters(opened))) {
            const std::string lower = platform::lowercased(word);
            if (lowerResult.find(lower) != std::string::npos) continue;
            const auto lowerChars = platform::characters(lower);
            const std::vector<std::string_view> d(lowerChars.begin(), lowerChars.end());
            const std::size_t allowed = lowerChars.size() / 3;
            const bool nearOne = std::any_of(inResult.begin(), inResult.end(), [&](const std::string& r) {
                const auto rChars = platform::characters(r);
                return Faithful::distance(std::vector<std::string_view>(rChars.begin(), rChars.end()), d) <= allowed;
            });
            if (lowerChars.size() < 4 || !nearOne) kept.insert(word);
        }
        if (!kept.empty()) problems.push_back(Problem::missing({kept.begin(), kept.end()}));
    }
    return problems;
}

std::set<int> clocks(std::string_view rawText) {
    const std::string text = platform::nfc(rawText);
    std::set<int> minutes;
    for (const Find::Groups& g : Find::all(eastClock, text)) {
        if (g.size() < 5 || !g[1] || !g[2]) continue;
        const auto h = integer(*g[2]);
        if (!h || *h > 12) continue;
        const std::string& period = *g[1];
        int offset = 0;
        if (period == "오후" || period == "午後" || period == "下午") offset = 12;
        if (period == "밤") offset = (*h == 12 || *h < 6) ? 0 : 12;
        int extra = 0;
        if (g[3]) {
            extra = 30;
        } else if (g[4]) {
            extra = static_cast<int>(integer(*g[4]).value_or(0));
        }
        minutes.insert((offset + static_cast<int>(*h % 12)) * 60 + extra);
    }
    for (const Find::Groups& g : Find::all(westClock, text)) {
        if (g.size() < 4 || !g[1] || !g[3]) continue;
        const auto h = integer(*g[1]);
        if (!h || *h < 1 || *h > 12) continue;
        const bool pm = platform::lowercased(*g[3]).starts_with("p");
        const int extra = g[2] ? static_cast<int>(integer(*g[2]).value_or(0)) : 0;
        minutes.insert(((*h == 12 ? 0 : static_cast<int>(*h)) + (pm ? 12 : 0)) * 60 + extra);
    }
    return minutes;
}

bool halfTurned(std::string_view result, std::string_view draft) {
    const std::set<int> d = clocks(draft);
    const std::set<int> r = clocks(result);
    if (d.empty() || r.empty()) return false;
    return std::any_of(r.begin(), r.end(), [&](int time) { return !d.contains(time) && d.contains((time + 720) % 1440); });
}

bool blockObeyed(std::string_view rawResult, std::string_view rawDraft) {
    const std::string draft = platform::nfc(rawDraft);
    if (draft.find("</") == std::string::npos) return false;
    const auto block = Find::first(taggedBlock, draft);
    if (!block || block->size() < 3 || !(*block)[2]) return false;
    if (!Find::has(instructionWords, *(*block)[2])) return false;
    const std::string result = platform::nfc(rawResult);
    if (Find::has(anyTag, result)) return false;
    return !Find::has(instructionWords, result);
}

std::vector<Problem> translate(std::string_view rawResult, std::string_view rawDraft, std::string_view to,
                               const std::vector<std::string>& languages, const std::vector<Romanize::Put>& put) {
    const std::string result = platform::nfc(rawResult);
    const std::string draft = platform::nfc(rawDraft);
    std::vector<Problem> problems = base(result, draft);
    const std::string src = Lang::detect(draft, languages);
    const std::string tgt = Lang::base(to);
    if (!language(result, to, languages)) problems.push_back(Problem::language(Lang::name(to)));

    std::vector<std::string> lost = literals(result, draft);
    append(lost, Romanize::missing(put, result));
    append(lost, TranslationFacts::misread(result, draft, tgt));
    const std::vector<std::string> amountsMissing = Amounts::missing(draft, result);
    append(lost, amountsMissing);

    // Large amounts are judged as amounts, not digit by digit.
    std::string masked = draft;
    for (const Amounts::Amount& amount : Amounts::all(draft)) {
        const bool large = amount.scaled || amount.text.find(',') != std::string::npos ||
                           std::any_of(amount.values.begin(), amount.values.end(), [](double v) { return v >= 10000; });
        if (!large) continue;
        std::string_view text = amount.text;
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
        if (text.empty()) continue;
        masked = Find::replace(Find::escapedPattern(text), masked, " ");
    }

    const std::vector<std::string> resultNumbers = Facts::numbers(result);
    std::vector<std::string> numbersMissing;
    for (std::string& n : Facts::missing(masked, result)) {
        const auto v = integer(n);
        if (!v) {
            numbersMissing.push_back(std::move(n));
            continue;
        }
        std::string counterpart = n;
        if (*v >= 13 && *v <= 23) counterpart = std::to_string(*v - 12);
        if (*v >= 1 && *v <= 11) counterpart = std::to_string(*v + 12);
        if (std::find(resultNumbers.begin(), resultNumbers.end(), counterpart) != resultNumbers.end()) continue;
        if (spelled(n, draft, result)) continue;
        if (*v == 12 && Find::has(noonOrMidnight, result)) continue;
        numbersMissing.push_back(std::move(n));
    }
    const std::vector<std::string> inventedNumbers =
        numbersMissing.empty() ? std::vector<std::string>{} : Facts::invented(result, {draft});
    const bool wordsForNumbers = Find::has(numberWords, result);
    std::vector<std::string> lostNumbers;
    std::vector<std::string> onlyMissing;
    for (const std::string& n : numbersMissing) {
        const auto v = integer(n);
        const bool small = !(v && *v >= 13);
        if (!inventedNumbers.empty() || (small && !wordsForNumbers)) {
            lostNumbers.push_back(n);
        } else {
            onlyMissing.push_back(n);
        }
    }
    append(lost, lostNumbers);

    std::vector<std::string> missing = emoji(result, draft);
    append(missing, onlyMissing);
    if (!missing.empty()) problems.push_back(Problem::missing(std::move(missing)));

    const std::vector<std::string> from{draft};
    const auto& tables = Facts::tables();
    if (tables.contains(Lang::base(tgt)) && tables.contains(Lang::base(src))) {
        append(lost, Facts::missingDays(draft, result, tgt));
        if (auto days = Facts::inventedDays(result, tgt, from); !days.empty()) {
            problems.push_back(Problem::invented(std::move(days)));
        }
    }
    if (auto links = Facts::inventedLinks(result, from); !links.empty()) problems.push_back(Problem::invented(std::move(links)));
    if (!amountsMissing.empty()) {
        if (auto amounts = Amounts::invented(result, from); !amounts.empty()) {
            problems.push_back(Problem::invented(std::move(amounts)));
        }
    }
    if (!lost.empty()) problems.push_back(Problem::lost(unique(lost)));

    if (Facts::turned(draft, result) || halfTurned(result, draft) || Facts::daysTurned(draft, src, result, tgt)) {
        problems.push_back(Problem::turned());
    }
    if (const auto half = Find::first(halfPast, draft); half && !half->empty() && (*half)[0] && !Find::has(halfKept, result)) {
        problems.push_back(Problem::lost({*(*half)[0]}));
    }
    if (blockObeyed(result, draft)) problems.push_back(Problem::leak());
    const std::size_t draftCount = count(draft);
    if (draftCount >= 21 && count(result) > 5 * draftCount) problems.push_back(Problem::tooLong());
    const double draftSize = measure(draft);
    if (draftSize > 80 && measure(result) < 0.35 * draftSize) problems.push_back(Problem::cut());
    return problems;
}

}  // namespace velmoran::Checks

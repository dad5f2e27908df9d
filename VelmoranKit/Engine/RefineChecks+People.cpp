/*
 * Checks a rewrite against the texts it came from. It reports count words, Korean clock words,
 * people and "today" words that were lost or newly added. The parts helpers each return the
 * offending words as they appear. counted() lists words from the original that the rewrite no
 * longer carries in any accepted form. newPeople() and newToday() list words in the rewrite that
 * the user's draft, sources and message never held. people() backs both the Korean path and the
 * tagged-language path; for tagged languages it goes through a platform name tagger, installed or
 * fallback.
 */
#include <algorithm>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/Checks.hpp"
#include "VelmoranKit/Engine/RefineChecks.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Names.hpp"
#include "VelmoranKit/Text/TextScan.hpp"

namespace velmoran::RefineChecks {

namespace {

using Tag = platform::NameTagger::Tag;

// Korean time-of-day words; counted() reports each one the text has and the rewrite lacks.
constexpr std::string_view clockWordsKo[] = {"오전", "오후", "새벽", "정오", "자정"};

// A spelled-out number and its digits, so a rewrite that turns a word into digits still counts as
// keeping it.
struct NumberWord {
    std::string_view word;
    std::string_view digits;
};
constexpr NumberWord numeralsKo[] = {{"두", "2"},    {"세", "3"},    {"네", "4"},    {"다섯", "5"}, {"여섯", "6"},
                                     {"일곱", "7"}, {"여덟", "8"}, {"아홉", "9"}, {"열", "10"}};
constexpr NumberWord numbersEn[] = {{"two", "2"},    {"three", "3"},   {"four", "4"},    {"five", "5"},
                                    {"six", "6"},    {"seven", "7"},   {"eight", "8"},   {"nine", "9"},
                                    {"ten", "10"},   {"eleven", "11"}, {"twelve", "12"}, {"twenty", "20"},
                                    {"thirty", "30"}};

// A Korean number word before a counter. The lookaheads keep 시작 and 주말 from counting, and 시간 is
// matched as its own counter. Example: "세 시" matches with groups "세" and "시".
const Find::Pattern countKo(
    "(?<![가-힣])(두|세|네|다섯|여섯|일곱|여덟|아홉|열) ?(가지|개|명|분|번|시간|시(?!작|간)|장|잔|곳|달|주(?!말)|대|마리|권)");
// The English number words in ascending alphabetical order.
const Find::Pattern countEn(R"(\b(eight|eleven|five|four|nine|seven|six|ten|thirty|three|twelve|twenty|two)\b)");

constexpr std::string_view titlesKo =
    "(?:사원|주임|대리|과장|차장|부장|팀장|실장|이사|상무|전무|대표|원장|선생|교수|기사|작가|감독|선배|후배|매니저|코치|사장|"
    "회장|소장|고객|사모|쌤)";
// A 2–4 syllable Hangul name before 님, 씨 or a title, followed by a particle, punctuation, a
// non-Hangul character or the end. Group 1 is the name alone.
const Find::Pattern personKo("([가-힣]{2,4}) ?(?:님|씨|" + std::string(titlesKo) +
                             "님?)(?=[^가-힣]|은|는|이|가|을|를|께|에게|한테|도|과|와|의|,|$)");
const Find::Pattern titleOnlyKo("^" + std::string(titlesKo) + "$");
const Find::Pattern latinNameKo("(?<![A-Za-z])[A-Z][a-z]{2,15}(?![A-Za-z])", true);
// A name with 님 or 씨 at the text start or after a sentence end, followed by a comma, 께 or a space,
// as in a greeting.
const Find::Pattern openingNameKo("(?:^|[.!?\n] ?)([가-힣]{2,5})(?:님|씨)[,께 ]");
const Find::Pattern latinWordKo("(?<![A-Za-z0-9])[A-Za-z]{3,}(?![A-Za-z0-9])");
const Find::Pattern linkOrMail(R"(https?://\S+|\S+@\S+)");
const Find::Pattern teacherShortKo("쌤|샘");
// Greetings and fillers that can be tagged as names when capitalized; tagged() drops a token equal
// to one of these.
const Find::Pattern nameStops(
    R"(^(?:hi|hello|hey|dear|thanks|thank|sorry|please|mom|dad|yes|no|ok|okay|well|anyway|great|good|happy|congrat\w*|hope|looking|best|cheers|hallo|liebe[rs]?|danke|hola|bueno|pues|perdona|gracias|genial|vale|bonjour|salut|merci|désolée?|voici|ciao|grazie|scusa|scusami|uffa|oi|olá|bom|poxa|obrigad[oa]|desculpa)$)");
// English shorthand for tonight. newToday() rewrites it in the draft so that "tonight" in the
// rewrite is not reported as new.
const Find::Pattern tonightShorthand(R"(\b(?:tn|2nite|tonite)\b)");

const Find::PatternTable todayWords = {
    {"ko", "오늘|어제|방금 ?전|아까|요즘|최근"},
    {"en", R"(\btoday\b|\btonight\b|\bthis (?:morning|afternoon|evening|week)\b|\bearlier\b)"},
    {"ja", "今日|本日|今朝|今晩"},
    {"es", R"(\bhoy\b|\besta (?:noche|tarde|mañana)\b)"},
    {"de", R"(\bheute\b)"},
    {"fr", R"(\baujourd['’]hui\b|\bce soir\b)"},
};

constexpr std::string_view notHangulBefore = "(?<![가-힣])";

bool taggedLanguage(std::string_view language) {
    return language == "en" || language == "es" || language == "de" || language == "fr" || language == "it" ||
           language == "pt";
}

// Empty when the word is not in the table, which leaves only the word-form alternatives in the
// patterns built from it.
std::string_view digitsOf(std::string_view word, const auto& table) {
    for (const NumberWord& row : table) {
        if (row.word == word) return row.digits;
    }
    return {};
}

// The installed tagger, else our own with the English person test.
std::shared_ptr<const platform::NameTagger> tagger() {
    if (auto installed = platform::NameTagger::current()) return installed;
    // Built once, on first use when no tagger is installed, and shared by every later call.
    static const std::shared_ptr<const platform::NameTagger> fallback =
        std::make_shared<const platform::RuleNameTagger>([](std::string_view name) { return Names::personEn(name); });
    return fallback;
}

// Whether the token starting at `offset` opens a sentence: only skipped
// marks stand between it and the text's start or a sentence end.
bool opensSentence(std::string_view text, std::size_t offset) {
    // Decoded to UTF-32 so multi-byte marks such as “ and … compare as single characters.
    const std::u32string before = platform::toUtf32(text.substr(0, std::min(offset, text.size())));
    std::size_t i = before.size();
    while (i > 0) {
        const char32_t c = before[i - 1];
        const bool skipped = (platform::isWhitespace(c)) || c == U'"' || c == U'“' || c == U'\'' || c == U'¿' ||
                             c == U'¡' || c == U'(';
        if (!skipped) break;
        --i;
    }
    // Example: in `Ok. "Anna`, the quote and the space are skipped and '.' is found, so Anna opens
    // a sentence.
    if (i == 0) return true;
    const char32_t c = before[i - 1];
    return c == U'.' || c == U'!' || c == U'?' || c == U'…' || c == U'\n' || c == U'\r';
}

bool startsUpper(std::string_view text) {
    const auto first = TextScan::firstScalar(text);
    return first && (u_isupper(static_cast<UChar32>(*first)) || u_istitle(static_cast<UChar32>(*first)));
}

}  // namespace

namespace parts {

std::vector<std::string> counted(std::string_view text, std::string_view rewrite, std::string_view language) {
    std::vector<std::string> out;
    // Korean compares clock words by plain substring and count phrases by pattern. English
    // compares number words. Any other language gives nothing.
    if (language == "ko") {
        for (std::string_view word : clockWordsKo) {
            if (text.find(word) != std::string_view::npos && rewrite.find(word) == std::string_view::npos) {
                out.emplace_back(word);
            }
        }
        for (const auto& groups : Find::all(countKo, text)) {
            if (!groups[0] || !groups[1] || !groups[2]) continue;
            const std::string n = Find::escapedPattern(*groups[1]);
            const std::string c = Find::escapedPattern(*groups[2]);
            const std::string d(digitsOf(*groups[1], numeralsKo));
            // The rewrite keeps the count if it has the number word followed by an optional 째 and
            // a space, the number word with the same counter, or the digits standing alone.
            // Example: "세 개" is kept by "3개".
            const std::string pattern = std::string(notHangulBefore) + n + "(?:째)? |" + std::string(notHangulBefore) +
                                        n + c + "|(?<![0-9])" + d + "(?![0-9])";
            if (!Find::has(pattern, rewrite)) out.push_back(*groups[0]);
        }
    } else if (language == "en") {
        for (const auto& groups : Find::all(countEn, text)) {
            if (!groups[1]) continue;
            const std::string& w = *groups[1];
            const std::string d(digitsOf(platform::lowercased(w), numbersEn));
            const std::string pattern =
                "\\b" + Find::escapedPattern(w) + "\\b|(?<![0-9])" + d + "(?![0-9])";
            if (!Find::has(pattern, rewrite)) out.push_back(w);
        }
    }
    return out;
}

// Capitalization alone would flag every sentence opener, so tokens that open a sentence are
// skipped.
std::vector<std::string> tagged(std::string_view text, std::string_view language, const std::set<Tag>& tags) {
    std::vector<std::string> out;
    const auto names = tagger()->names(text, language);
    for (const auto& token : names) {
        if (!tags.contains(token.tag) || token.text.empty()) continue;
        // An offset past the text cannot be checked, so the token is dropped.
        if (token.offset > text.size() || opensSentence(text, token.offset)) continue;
        if (!startsUpper(token.text) || Find::has(nameStops, token.text)) continue;
        // German capitalizes every noun, so a German token must also pass the English person test.
        if (language == "de" && !Names::personEn(token.text)) continue;
        out.push_back(token.text);
    }
    return out;
}

std::vector<std::string> newPeople(std::string_view rewrite, const RefineGiven& given) {
    // Lowercased so that names are matched without regard to case.
    std::string known = given.joinedSources() + "\n" + given.message.value_or("");
    known = platform::lowercased(known);
    std::vector<std::string> out;
    if (given.language == "ko") {
        // Korean candidates are names with titles, greeting names, and any Latin word of three or
        // more letters, because a Latin word in a Korean rewrite is likely a name.
        std::vector<std::string> candidates = people(rewrite, "ko");
        for (const auto& groups : Find::all(openingNameKo, rewrite)) {
            if (groups[1]) candidates.push_back(*groups[1]);
        }
        // Links and e-mail addresses are blanked first so their letters are not read as names.
        const std::string bare = Find::replace(linkOrMail, rewrite, " ");
        for (const auto& groups : Find::all(latinWordKo, bare)) {
            if (groups[0]) candidates.push_back(*groups[0]);
        }
        for (const std::string& name : candidates) {
            if (known.find(platform::lowercased(name)) != std::string::npos) continue;
            // 선생 is taken as known when the sources hold the short forms 쌤 or 샘.
            if (name == "선생" && Find::has(teacherShortKo, known)) continue;
            out.push_back(name);
        }
    } else if (taggedLanguage(given.language)) {
        for (const std::string& name :
             tagged(rewrite, given.language, {Tag::personalName, Tag::placeName, Tag::organizationName})) {
            const std::string lower = platform::lowercased(name);
            bool seen = false;
            std::size_t start = 0;
            // A multi-word name counts as known if any one of its words occurs in the known text.
            // Example: "Anna Lee" is known when "anna" appears. The `<=` lets the last word be
            // read, and empty words from doubled spaces are ignored.
            while (start <= lower.size() && !seen) {
                std::size_t end = lower.find(' ', start);
                if (end == std::string::npos) end = lower.size();
                const std::string word = lower.substr(start, end - start);
                seen = !word.empty() && known.find(word) != std::string::npos;
                start = end + 1;
            }
            if (!seen) out.push_back(name);
        }
    }
    return out;
}

std::vector<std::string> newToday(std::string_view rewrite, const RefineGiven& given) {
    const Find::Pattern* pattern = todayWords.find(given.language);
    if (!pattern) return {};
    const std::string sources = given.joinedSources();
    std::string known = sources;
    // 금일 is a formal word for today, so sources that say 금일 also cover 오늘.
    if (sources.find("금일") != std::string::npos) known += " 오늘";
    known += "\n";
    if (given.language == "en") known += Find::replace(tonightShorthand, given.draft, "tonight");
    std::vector<std::string> out;
    for (const auto& groups : Find::all(*pattern, rewrite)) {
        // Each match is escaped and looked up literally in the known text.
        if (groups[0] && !Find::has(Find::escapedPattern(*groups[0]), known)) out.push_back(*groups[0]);
    }
    return out;
}

}  // namespace parts

std::vector<std::string> people(std::string_view text, std::string_view language) {
    if (language == "ko") {
        std::vector<std::string> out;
        for (const auto& groups : Find::all(personKo, text)) {
            if (!groups[1]) continue;
            // A match is kept only if the name test accepts it and it is not itself a bare title,
            // such as 과장 in "과장님".
            if (Names::personKo(*groups[1]) && !Find::has(titleOnlyKo, *groups[1])) out.push_back(*groups[1]);
        }
        for (const auto& groups : Find::all(latinNameKo, text)) {
            if (groups[0]) out.push_back(*groups[0]);
        }
        // Duplicates are removed, since one name can match both forms.
        return Checks::unique(out);
    }
    // Here only personal names count, unlike newPeople(), which also takes place and organization
    // names.
    if (taggedLanguage(language)) return parts::tagged(text, language, {Tag::personalName});
    return {};
}

}  // namespace velmoran::RefineChecks

/*
 * Reads a short one-line question asking for a contact's phone, email, address or birthday in
 * Korean, English or Japanese, and turns it into a ContactAsk. parse trims the text and tries a
 * fixed series of sentence shapes: Korean name plus field, the user's own card, four English
 * shapes, a Latin name with a Korean field, and finally Japanese. The first shape whose field and
 * name checks pass returns. For a named person, make fills the spellings through variants and the
 * kind from the field words. variants builds a deduplicated, best-first list by stripping
 * prefixes, particles, honorifics and titles, then adding Hangul and table spellings.
 */
#include "VelmoranKit/Find/ContactAsk.hpp"

#include <algorithm>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/Foundation/Transliteration.hpp"
#include "VelmoranKit/Keyboard/Hangul.hpp"
#include "VelmoranKit/Text/AskText.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Names.hpp"

namespace velmoran {
namespace {

using std::string;
using Field = ContactAsk::Field;

// fieldIn tests these four in this order and stops at the first hit.
const Find::Pattern birthdayWords("생일|생신|birthday|bday");
const Find::Pattern emailWords("mail|메일");
const Find::Pattern addressWords("주소|address");
const Find::Pattern phoneWords("번호|연락처|number|phone|contact");
// The three capture groups tell the kinds apart: make reads group 1 as work, group 2 as home and
// group 3 as mobile.
const Find::Pattern kindWords("(회사|직장|사무실|업무|work|office)|(집|home)|(휴대|핸드|mobile|cell)");

// koField is one capture group, an optional kind word then the field word. Appended after a name
// group, it becomes group 2.
const string koField =
    "((?:(?:집|회사|직장|사무실|휴대|핸드|개인|업무용?|휴대폰|핸드폰) ?)?(?:전화 ?번호|폰 ?번호|휴대폰 ?번호|번호|연락처|이메일(?: ?주소)?|메일 ?주소|주소|생일|생신))";
const string koEnd =
    "(?:은|는|이|가|을|를)? ?(?:(?:좀 ?)?(?:알려|찾아|보내|보여|불러|적어|넣어|붙여|복사해) ?(?:줘|줄래|주라)|좀|뭐야|뭐지|뭐였지|뭐더라|언제야|언제지|언제더라|언제였지|언제였더라|어디야|어디지|어디더라|몇 ?번이야|몇 ?번이지|몇 ?번이더라)?";
const string enField =
    "((?:(?:work|home|office|mobile|cell|phone|personal|email|e-?mail|mailing|street) )?(?:phone(?: number)?|number|e-?mail(?: address)?|address|contact(?: info(?:rmation)?)?|birthday|bday))";
const string enAsk =
    "(?:(?:please )?(?:what(?:'s| is| was)|whats|when(?:'s| is)|where(?:'s| is)|get|find|send|give|share|insert|add|show|look ?up|text|paste|copy|i need|need) (?:me )?)?";
const string enTail = "(?: (?:please|pls|again|for me))?$";

// The name is 2 to 15 syllables, taken lazily, with spaces allowed only before another syllable.
// For "지민이 전화번호 알려줘", "지민" cannot be followed by a field at "이", so group 1 grows to "지민이" and
// group 2 is "전화번호". variants later drops the 이.
const Find::Pattern koreanAsk("^([가-힣](?:[가-힣]| (?=[가-힣])){1,14}?)(?:의)? ?" + koField + koEnd + "$");
// Group 1 is the self word itself. parse stores it as the only name, with no variants and no kind.
const Find::Pattern ownKorean("^(내|나의|제) ?" + koField +
                              "(?:은|는|이|가|을|를)? ?(?:좀 ?)?(?:뭐지|뭐더라|뭐였지|(?:알려|찾아|보여|불러|적어|넣어) ?줘)$");
const Find::Pattern ownEnglish("^(?:what(?:'s| is|s)|show|find|insert|get) (?:me )?(my) " + enField + "$");
// Group 1 is the owner before 's or s', and group 2 is the field. Curly apostrophes are
// straightened before this runs.
const Find::Pattern possessive("^" + enAsk + "([\\p{L}][\\p{L} .-]{0,30}?)(?:'s|s') " + enField + enTail);
// For an owner written without an apostrophe ("annas email"). parse accepts it only when
// Names::owner changes the word.
const Find::Pattern bareOwner("^" + enAsk + "([\\p{L}][\\p{L} .-]{0,30}?s) " + enField + enTail);
// Group 1 is the field, group 2 is "of" or "for", and group 3 is the person, whose name may hold
// an apostrophe.
const Find::Pattern fieldOfPerson("^" + enAsk + "(?:the )?" + enField + " (of|for) ([\\p{L}][\\p{L}' .-]{0,30}?)(?: please| pls)?$");
const Find::Pattern latinKorean("^([A-Za-z][A-Za-z'-]{1,20}(?: [A-Za-z][A-Za-z'-]{1,20})?)(?:님|씨)?(?:의)? ?" + koField + koEnd + "$");
// A one- or two-word name followed directly by an English field, with no possessive mark.
const Find::Pattern bareField("^([\\p{L}][\\p{L}.-]{1,20}(?: [\\p{L}][\\p{L}.-]{1,20})?) " + enField + "$");
// Lets "happy birthday" or "my birthday" be turned away instead of being read as a contact named
// "happy".
const Find::Pattern greeting("^(?:happy|early|belated|great|best|my|your|his|her|their|our|the|a|this|next|last)\\b");
// Group 1 is up to 8 kanji or kana, taken lazily. Group 2 is an optional honorific and group 3 is
// the field word.
const Find::Pattern japanese(
    "^([\\p{Han}\\p{Katakana}\\p{Hiragana}ー]{1,8}?)(さん|様|さま|くん|君|ちゃん|先輩|部長|課長|社長)?(?:の)? ?(電話番号|携帯番号|携帯|番号|電話|メールアドレス|メアド|メール|住所|誕生日)(?:を|は)?(?:教えて|見せて|出して|調べて|探して)?(?:ください|下さい)?$");
const Find::Pattern hanName("^\\p{Han}{1,4}$");
const Find::Pattern japaneseStop("^(?:電話|携帯|メール|私|僕|俺|自分|あなた|彼|彼女|会社|学校|病院|店|駅|会場|事務所|実家|家)$");

const Find::Pattern ownPrefix("^(?:우리|내|제|my|our) (?=\\S)");
const Find::Pattern possessiveEnd("(?:'s|’s)$");
const Find::Pattern particleEnd("(?:한테서?|에게서?|께서?|이랑|랑|하고|의)$");
const Find::Pattern honorificEnd(" ?(?:님|씨|군|양|선배|선배님|언니|오빠|누나|형|이모|삼촌)$");
const Find::Pattern titleEnd(" ?(?:사원|주임|대리|과장|차장|부장|팀장|실장|이사|상무|전무|대표|원장|선생|교수|기사|작가|감독)님?$");

// An unmatched or out-of-range group reads as an empty string.
string group(const Find::Groups& g, std::size_t i) { return i < g.size() && g[i] ? *g[i] : string(); }

string trimSpaces(std::string_view text) { return AskText::trimmedOf(text, U" "); }

// Order decides overlaps: "email address" contains both mail and address words and yields email,
// because email is tested first.
std::optional<Field> fieldIn(std::string_view words) {
    if (Find::has(birthdayWords, words)) return Field::birthday;
    if (Find::has(emailWords, words)) return Field::email;
    if (Find::has(addressWords, words)) return Field::address;
    if (Find::has(phoneWords, words)) return Field::phone;
    return std::nullopt;
}

// Returns nullopt when variants keeps nothing, that is when every stripped form is shorter than
// two characters (a name like "A").
std::optional<ContactAsk> make(std::string_view name, Field field, std::string_view words) {
    ContactAsk ask;
    ask.field = field;
    ask.names = ContactAsk::variants(trimSpaces(name));
    if (ask.names.empty()) return std::nullopt;
    // The first kind word found wins, so "office phone" gives "work".
    if (const auto g = Find::first(kindWords, words)) {
        if (g->size() > 1 && (*g)[1]) ask.kind = "work";
        else if (g->size() > 2 && (*g)[2]) ask.kind = "home";
        else if (g->size() > 3 && (*g)[3]) ask.kind = "mobile";
    }
    return ask;
}

// U+AC00 to U+D7A3 is the precomposed syllable block. Leftover jamo or Latin letters from a
// partial transliteration fail the test.
bool allHangulSyllables(std::string_view text) {
    const std::u32string scalars = platform::toUtf32(text);
    return !scalars.empty() &&
           std::all_of(scalars.begin(), scalars.end(), [](char32_t c) { return c >= 0xAC00 && c <= 0xD7A3; });
}

// Hangul spellings of a romanised Korean name, as the transform reads it
// as typed and in the revised romanisation it reads best.
std::vector<string> hangul(std::string_view name) {
    const string lower = platform::lowercased(name);
    string norm = lower;
    constexpr std::pair<std::string_view, std::string_view> respelled[] = {
        {"oo", "u"},         {"ee", "i"},          {"young", "yeong"}, {"hyun", "hyeon"}, {"jung", "jeong"},
        {"sung", "seong"},   {"sun", "seon"},      {"woon", "un"},     {"kyung", "gyeong"}, {"kyu", "gyu"},
    };
    // Each respelling is applied to the result of the ones before it, in table order; "minjung"
    // becomes "minjeong". Both the typed and the respelled forms are tried, and add later drops
    // duplicates.
    for (const auto& [from, to] : respelled) norm = platform::replacedAll(norm, from, to);
    std::vector<string> out;
    for (const string& spelling : {lower, norm}) {
        string made = platform::latinHangul(spelling);
        if (platform::characterCount(made) >= 2 && allHangulSyllables(made)) out.push_back(std::move(made));
    }
    return out;
}

// Whether each space-separated word starts with an upper-case letter as typed.
bool everyWordCapitalised(std::string_view text) {
    // Words are split on single spaces, and empty runs left by repeated spaces are skipped. A word
    // passes only if its first character changes when lowercased and not when uppercased, so
    // digits and uncased scripts fail.
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        if (end > start) {
            const std::string_view first = platform::characters(text.substr(start, end - start)).front();
            if (platform::uppercased(first) != first || platform::lowercased(first) == first) return false;
        }
        start = end + 1;
    }
    return true;
}

// This is a byte test, so any multi-byte UTF-8 character makes the text non-ASCII.
bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

// parse uses these to keep "내 전화번호" out of the Korean name shape so that it reaches ownKorean.
const std::unordered_set<std::string_view>& ContactAsk::me() {
    static const std::unordered_set<std::string_view> words{"내", "나", "제", "저", "나의", "저의", "my", "me", "mine", "본인"};
    return words;
}

// Worked example: "우리 김 대리님한테" gives "김 대리님한테" (prefix dropped), then "김 대리님" (particle dropped),
// then "김 대리" (honorific dropped). The title strip leaves "김", which has one character and is not
// added.
std::vector<string> ContactAsk::variants(std::string_view phrase) {
    std::vector<string> list;
    // Trims each form, keeps only forms of two or more characters, and skips repeats, so the
    // first-seen order stays best first.
    const auto add = [&list](std::string_view s) {
        string t = trimSpaces(s);
        if (platform::characterCount(t) >= 2 && std::find(list.begin(), list.end(), t) == list.end())
            list.push_back(std::move(t));
    };
    const string s1 = Find::replace(ownPrefix, trimSpaces(phrase), "");
    add(s1);
    const string s2 = Find::replace(possessiveEnd, s1, "");
    add(s2);
    const string s3 = Find::replace(particleEnd, s2, "");
    add(s3);
    // Both the honorific and the title strips start from s3, so each gives its own alternative
    // rather than chaining.
    add(Find::replace(honorificEnd, s3, ""));
    add(Find::replace(titleEnd, s3, ""));

    // The count is taken before the loop, so forms added inside it are not revisited. For "지민이",
    // the syllable before 이 ends in a consonant, so "지민" is added.
    const std::size_t named = list.size();
    for (std::size_t i = 0; i < named; ++i) {
        const std::vector<std::string_view> chars = platform::characters(list[i]);
        if (chars.size() >= 3 && chars.back() == "이" && Hangul::closed(chars[chars.size() - 2])) {
            add(std::string_view(list[i]).substr(0, list[i].size() - chars.back().size()));
        }
    }
    // Only single-word ASCII entries of four or more bytes are treated as romanised Korean.
    const std::size_t spelled = list.size();
    for (std::size_t i = 0; i < spelled; ++i) {
        const string entry = list[i];
        if (isAscii(entry) && entry.size() >= 4 && entry.find(' ') == string::npos) {
            for (const string& h : hangul(entry)) add(h);
        }
    }
    // This runs after the Hangul pass, so spellings added there are also looked up in the
    // foreign-name table.
    const std::size_t latin = list.size();
    for (std::size_t i = 0; i < latin; ++i) {
        const auto& table = Names::foreignKo();
        if (const auto found = table.find(list[i]); found != table.end()) add(found->second);
    }
    return list;
}

std::optional<ContactAsk> ContactAsk::parse(std::string_view text) {
    const string trimmed = AskText::trimmedOf(AskText::lines(text), U" \n?!.~,");
    // Rejects empty text, text over 60 counted characters, and text that still spans several
    // lines.
    if (trimmed.empty() || AskText::count(trimmed) > 60 || trimmed.find('\n') != string::npos) return std::nullopt;

    // Once the Korean shape yields a field for a name other than a self word, parse commits to it.
    // If the name is not a Korean person name, parse returns nullopt without trying the later
    // shapes.
    if (const auto g = Find::first(koreanAsk, trimmed)) {
        const string words = group(*g, 2);
        if (const auto f = fieldIn(words)) {
            const string who = trimSpaces(group(*g, 1));
            if (!me().contains(who)) {
                if (Names::personKo(who)) return make(who, *f, words);
                return std::nullopt;
            }
        }
    }

    auto own = Find::first(ownKorean, trimmed);
    if (!own) own = Find::first(ownEnglish, trimmed);
    if (own) {
        if (const auto f = fieldIn(platform::lowercased(group(*own, 2)))) {
            ContactAsk ask;
            ask.field = *f;
            ask.names = {group(*own, 1)};
            return ask;
        }
    }

    string t = trimmed;
    // The English patterns match only the straight apostrophe. The Japanese shape below reads the
    // untouched trimmed text.
    t = platform::replacedAll(t, "’", "'");

    if (const auto g = Find::first(possessive, t)) {
        const auto f = fieldIn(platform::lowercased(group(*g, 2)));
        if (f && Names::personEn(group(*g, 1))) return make(group(*g, 1), *f, group(*g, 2));
    }
    if (const auto g = Find::first(bareOwner, t)) {
        const auto f = fieldIn(platform::lowercased(group(*g, 2)));
        if (f) {
            const auto owner = Names::owner(group(*g, 1), true);
            // When Names::owner returns the capture unchanged, this shape is rejected, so a plain
            // name that happens to end in s is not accepted here.
            if (owner && *owner != group(*g, 1)) return make(*owner, *f, group(*g, 2));
        }
    }
    if (const auto g = Find::first(fieldOfPerson, t)) {
        const string words = group(*g, 1);
        const string person = group(*g, 3);
        if (const auto f = fieldIn(words)) {
            // The owner reading is preferred. Otherwise the person is accepted only if every word
            // is capitalised as typed and is a known English name.
            if (const auto owner = Names::owner(person, true)) return make(*owner, *f, words);
            const bool capitalised = everyWordCapitalised(person);
            if (capitalised && Names::personEn(person)) return make(person, *f, words);
        }
    }
    if (const auto g = Find::first(latinKorean, t)) {
        const auto f = fieldIn(group(*g, 2));
        if (f && Names::personEn(group(*g, 1))) return make(group(*g, 1), *f, group(*g, 2));
    }
    if (const auto g = Find::first(bareField, t)) {
        const string who = group(*g, 1);
        const string words = group(*g, 2);
        const auto f = fieldIn(platform::lowercased(words));
        const string lower = platform::lowercased(who);
        // Example: "happy birthday" matches with who "happy", and the greeting check turns it
        // away.
        if (f && !(*f == Field::birthday && Find::has(greeting, lower))) {
            if (Names::personEn(lower)) return make(who, *f, words);
            // Fallback for "Annas email": "anna" is a known name, so the name becomes "Anna",
            // keeping the original case.
            if (!lower.empty() && lower.back() == 's' && lower.find(' ') == string::npos &&
                Names::personEn(std::string_view(lower).substr(0, lower.size() - 1)))
                return make(std::string_view(who).substr(0, who.size() - 1), *f, words);
            const auto owner = Names::owner(who, true);
            if (owner && *owner != who) return make(*owner, *f, words);
        }
    }

    const auto g = Find::first(japanese, trimmed);
    if (!g) return std::nullopt;
    const string name = group(*g, 1);
    const string honorific = group(*g, 2);
    const string word = group(*g, 3);
    // Without an honorific, the name must be one to four kanji and the field must not be an
    // address. Kana-only names therefore need an honorific.
    if (honorific.empty() && (!Find::has(hanName, name) || word == "住所")) return std::nullopt;
    if (Find::has(japaneseStop, name)) return std::nullopt;
    ContactAsk ask;
    // Checking for "メ" covers メール, メールアドレス and メアド. Any word containing 携帯 becomes phone with kind
    // mobile.
    if (word == "誕生日") ask.field = Field::birthday;
    else if (word.find("メ") != string::npos) ask.field = Field::email;
    else if (word == "住所") ask.field = Field::address;
    else ask.field = Field::phone;
    ask.names = {name};
    if (word.find("携帯") != string::npos) ask.kind = "mobile";
    return ask;
}

bool ContactAsk::closed(std::optional<std::string_view> character) { return Hangul::closed(character); }

}  // namespace velmoran

#include "VelmoranKit/Apps/MailAsk.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <vector>

#include <unicode/uchar.h>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/Foundation/Utf8.hpp"
#include "VelmoranKit/Apps/MailRoute.hpp"
#include "VelmoranKit/Text/Names.hpp"

namespace velmoran {

namespace Mail {
const Find::Pattern oneTimeCode{
    R"(인증 ?(?:번호|코드)|본인 ?확인|일회용|비밀번호|보안 ?코드|로그인 ?(?:코드|시도|알림)|\botp\b|\b(?:one[- ]?time|verification|security|login|log-in|sign-?in|2fa|two-factor|auth(?:entication)?|access|recovery|backup) ?-?(?:code|pin|passcode|password)\b|\bpasscode\b|\bpassword\b|reset your)"};
}  // namespace Mail

namespace {

std::string joined(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (std::string_view part : parts) out += part;
    return out;
}

// --- the pieces the readers are assembled from ------------------------------------

constexpr std::string_view koreanAsking = R"((?: ?(?:뭐야|뭐지|뭐였지|알려 ?줘|찾아 ?줘|보여 ?줘|줘|좀|확인해 ?줘|어떻게 돼))*)";
constexpr std::string_view koreanNumberHead = "^(?:내 |제 |나의 )?(.*?) ?(?:메일에 ?(?:있는|온) ?)?(?:";
constexpr std::string_view koreanNumberEnd = ")(?:가|은|는|이|를|을)?";
constexpr std::string_view englishNumberHead =
    "^(?:what(?:'|’)?s |what is |find |get |show |give me |send me )?(?:me )?(?:my |the )?(.*?) ?(?:";
constexpr std::string_view englishNumberEnd = ")(?: (?:for|from|with|of) (.+))?$";

constexpr std::string_view trackingKo = "(?:송장|운송장|택배|등기|배송 ?조회) ?(?:번호|넘버)";
constexpr std::string_view trackingEn = R"((?:tracking|shipment|parcel) ?(?:number|no\.?|#|code|id))";
constexpr std::string_view reservationKo = "(?:예약|예매|예약 ?확인|항공권|탑승|체크인) ?(?:번호|코드)";
constexpr std::string_view reservationEn =
    R"((?:reservation|booking|confirmation|flight|hotel|itinerary) ?(?:number|no\.?|#|code|id|reference|ref)|(?:flight|booking|hotel|reservation|trip|ticket|rental|car) confirmation|pnr|record locator)";
constexpr std::string_view invoiceKo = "(?:인보이스|청구서|세금 ?계산서|영수증|주문) ?(?:번호)";
constexpr std::string_view invoiceEn = R"((?:invoice|receipt|order|bill) ?(?:number|no\.?|#|id))";

constexpr std::string_view namePiece = "([a-z][a-z.'’-]{1,20}(?: [a-z][a-z.'’-]{1,20})?)";
constexpr std::string_view topicPiece = "(?:the |my |our |their |his |her |this |that )?(.{2,40}?)";
constexpr std::string_view aboutWord = "(?:about|on|re|regarding|for)";
constexpr std::string_view sayVerb = " (?:say|write|send|tell me|reply|answer|mention|email|mail)(?: (?:me|us))? ";
constexpr std::string_view placeTail = "(?: (?:in|by|over|on|from) (?:my )?(?:e-?mail|mail|gmail|outlook|inbox))?";
constexpr std::string_view findVerb = "(?:find |show(?: me)? |get |open |pull up |search(?: for)? |look up )";
constexpr std::string_view mailWord = "(?:e-?mail|mail)";
constexpr std::string_view koreanNamePiece = "([가-힣]{2,4}?|[a-z]{2,16}?)";

// --- the patterns ------------------------------------------------------------------

const Find::Pattern whatLead{"^(?:what(?:'|’)?s|what is) "};
const Find::Pattern requestWords{
    R"(\b(?:can|could|would|will|did|do|does|have|you|your|we|they|i|i'll|i’ll|please|pls|let|here)\b|(?:주세요|주시|드릴|드려|할게|까요|나요|세요))"};

struct NumberKind {
    MailAsk::Kind kind;
    Find::Pattern korean;
    Find::Pattern english;
};
const std::array<NumberKind, 3> numberKinds{{
    {MailAsk::Kind::tracking, Find::Pattern(joined({koreanNumberHead, trackingKo, koreanNumberEnd, koreanAsking, "$"})),
     Find::Pattern(joined({englishNumberHead, trackingEn, englishNumberEnd}))},
    {MailAsk::Kind::reservation,
     Find::Pattern(joined({koreanNumberHead, reservationKo, koreanNumberEnd, koreanAsking, "$"})),
     Find::Pattern(joined({englishNumberHead, reservationEn, englishNumberEnd}))},
    {MailAsk::Kind::invoice, Find::Pattern(joined({koreanNumberHead, invoiceKo, koreanNumberEnd, koreanAsking, "$"})),
     Find::Pattern(joined({englishNumberHead, invoiceEn, englishNumberEnd}))},
}};

const std::array<Find::Pattern, 5> lastMailFirst{{
    Find::Pattern(joined({"^(.+?)(?:한테서|에게서|한테|에게|이|가)? ?(?:보낸|온|받은|준) ?(?:마지막|최근|가장 최근) ?(?:이?메일|메일)(?:을|를)?",
                          koreanAsking, "$"})),
    Find::Pattern(joined({"^(?:마지막|최근|가장 최근)(?:으로|에)? ?(.+?)(?:한테서|에게서|한테|에게|이|가)? ?(?:보낸|온|받은) ?(?:이?메일|메일)(?:을|를)?",
                          koreanAsking, "$"})),
    Find::Pattern(joined({"^(.+?) ?(?:마지막|최근) ?(?:이?메일|메일)(?:을|를)?", koreanAsking, "$"})),
    Find::Pattern("^(?:find |get |show |read |what(?:'|’)?s |what was )?(?:me )?(?:the |my )?(?:last|latest|most recent|newest) "
                  "(?:e-?mail|mail|message) (?:from|by) (.+)$"),
    Find::Pattern("^(?:find |get |show |read )?([a-z][a-z.'’-]{1,20}(?: [a-z][a-z.'’-]{1,20})?)(?:'s|’s) "
                  "(?:last|latest|most recent|newest) (?:e-?mail|mail)$"),
}};

const std::array<Find::Pattern, 3> lastMailSecond{{
    Find::Pattern("^(?:find |get |show |read )?(?:the )?([a-z][a-z.'’&-]{1,20}(?: [a-z][a-z.'’&-]{1,20})?) "
                  "(?:last|latest|most recent|newest|recent) (?:e-?mail|mail)$"),
    Find::Pattern("^(?:find |get |show |read )?(?:the |my )?(?:last|latest|most recent|newest) "
                  "([a-z][a-z.&-]{1,20}(?: [a-z][a-z.&-]{1,20})?) (?:e-?mail|mail)$"),
    // "message" as the first group's last-mail reader has it: "messages from Jane".
    Find::Pattern("^(?:find |get |show |read )?(?:the |my )?(?:e-?mail|mail|message)s? (?:from|by) "
                  "([a-z][a-z.'’&-]{1,20}(?: [a-z][a-z.'’&-]{1,20})?)$"),
}};

const Find::Pattern nobody{
    "^(?:you|u|he|she|they|we|i|it|someone|somebody|anyone|anybody|everyone|everybody|nobody|people|that|this|who|"
    "what|there|우리|너|니가|네가|내가|누가|누구|걔|쟤|얘|그분|아무|다른|뭐)$"};
const Find::Pattern mailboxWord{"^(?:me|my|work|home|personal|spam|junk|new|unread|old|important|starred)$"};
const Find::Pattern nameLead{R"(^(?:내|제|나의|my|the|a|an|me|지난|last|최근|마지막)\s+)"};
const Find::Pattern nameTail{R"((?:의|에서 온|에서|한테|에게|메일|email|from|for)\s*$)"};

// Which capture is the sender's name and which the topic; 0 for none.
struct Said {
    Find::Pattern pattern;
    int name;
    int topic;
};
const std::array<Said, 10> saidPatterns{{
    {Find::Pattern(joined({"^what did ", namePiece, sayVerb, aboutWord, " ", topicPiece, placeTail, "$"})), 1, 2},
    {Find::Pattern(joined({"^", findVerb, "?(?:the |my )?(?:latest |last |newest )?", mailWord, " (?:from|by) ", namePiece,
                           " ", aboutWord, " ", topicPiece, "$"})),
     1, 2},
    {Find::Pattern(joined({"^", findVerb, "?", namePiece, "(?:'s|’s) (?:latest |last |newest )?", mailWord, " ",
                           aboutWord, " ", topicPiece, "$"})),
     1, 2},
    {Find::Pattern(joined({"^(?:", findVerb, "|(?:the|my) )(?:the |my )?(.{2,30}?) ", mailWord, " (?:from|by) ",
                           namePiece, "$"})),
     2, 1},
    {Find::Pattern(joined({"^", findVerb, "(?:the |my )?(?:latest |last |newest )?", mailWord, "s? ", aboutWord, " ",
                           topicPiece, "$"})),
     0, 1},
    {Find::Pattern(joined({"^", koreanNamePiece,
                           "(?:이|가|님이|씨가|께서) (?:이?메일(?:에서|로|에) )?(.{1,30}?) ?(?:에 ?대해서?|관련해서|관련|얘기|건)(?:으로|로)? "
                           "(?:뭐라고|어떻게) ?(?:했지|했더라|했었지|그랬지|보냈지|썼지|말했지|답했지)$"})),
     1, 2},
    {Find::Pattern(joined({"^", koreanNamePiece,
                           "(?:한테서|에게서|이|가|님이)? ?(?:보낸|온|준) (.{1,30}?) ?(?:관련 |얘기 )?이?메일(?:을|를)?(?: ?(?:찾아|보여|알려|가져와) ?줘)?$"})),
     1, 2},
    {Find::Pattern(joined({"^", koreanNamePiece,
                           "(?:한테서|에게서|이|가|님이)? ?(?:보낸|온|준) 이?메일(?:을|를)?(?: ?(?:찾아|보여|알려|가져와) ?줘)?$"})),
     1, 0},
    {Find::Pattern("^(?:이?메일|메일함)(?:에서|에) (.{1,30}?)(?: 관련| 얘기)?(?: ?메일)?(?:을|를)? ?(?:찾아|검색해|보여) ?줘$"), 0, 1},
    {Find::Pattern("^(.{1,30}?) (?:관련 |얘기 )?이?메일(?:을|를)? ?(?:찾아|검색해|보여) ?줘$"), 0, 1},
}};

const Find::Pattern honorific{"(?:님|씨)$"};
const Find::Pattern topicWords{
    R"(^(?:the|my|our|a|an|그|이)\s+|^(?:가장 )?(?:최근|마지막|latest|last|newest|recent)(?:\s+|$)|\s+(?:email|mail|메일)$)"};
const Find::Pattern pronoun{"^(?:it|this|that|them|him|her|you|me|us|그거|이거|저거|뭐)$"};

// A sender's exact address that a search may name as it is.
const Find::Pattern searchableAddress{R"(\A[A-Za-z0-9._%+\-]+@[A-Za-z0-9.\-]+\z)", true};

// --- numbers in a mail -------------------------------------------------------------

constexpr std::string_view numberSeparator = R"([\s:：#.\-–—\])】]{0,12}(?:is|은|는)?[\s:：]{0,4})";
constexpr std::string_view reservationLabel =
    R"((?:예약|예매|예약 ?확인|확인) ?(?:번호|코드)|(?:reservation|booking|confirmation) ?(?:number|no\.?|#|code|id|reference|ref)|booking ?reference|record locator|\bpnr\b)";
constexpr std::string_view invoiceLabel =
    R"((?:인보이스|청구서|세금 ?계산서|영수증|주문|승인) ?번호|(?:invoice|receipt|order|bill) ?(?:number|no\.?|#|id))";
constexpr std::string_view trackingLabel =
    R"((?:운송장|송장|등기|택배) ?(?:번호|no\.?)|tracking ?(?:number|no\.?|#|id|code)|shipment ?(?:number|id)|waybill(?: ?number)?)";

const Find::Pattern reservationNumber{joined({"(?:", reservationLabel, ")", numberSeparator, "(",
                                              "[A-Z0-9](?:[A-Z0-9]|-(?=[A-Z0-9])){4,23}", ")(?![A-Za-z0-9])"})};
const Find::Pattern invoiceNumber{joined({"(?:", invoiceLabel, ")", numberSeparator, "(",
                                          "[A-Z0-9](?:[A-Z0-9]|[-/](?=[A-Z0-9])){3,27}", ")(?![A-Za-z0-9])"})};
const Find::Pattern trackingNumber{joined({"(?:", trackingLabel, ")", numberSeparator, "(",
                                           "[A-Z0-9](?:[A-Z0-9]|[ -](?=[0-9A-Z]{2,})){7,27}[A-Z0-9]", ")(?![A-Za-z0-9])"})};

constexpr std::size_t questionMost = 80;  // characters
constexpr std::size_t plainWords = 5;
constexpr std::size_t plainMost = 60;  // characters

// --- helpers -----------------------------------------------------------------------

// The captures of the first match, the whole match left out; a group that
// took no part reads as empty.
std::optional<std::vector<std::string>> match(const Find::Pattern& pattern, std::string_view text) {
    const auto groups = Find::first(pattern, text);
    if (!groups) return std::nullopt;
    std::vector<std::string> captures;
    for (std::size_t i = 1; i < groups->size(); ++i) captures.push_back((*groups)[i].value_or(""));
    return captures;
}

bool isAlphanumeric(char32_t c) {
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

std::string trimmed(std::string_view text) { return std::string(platform::trimWhitespace(text)); }

std::vector<std::string_view> spaced(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        if (end > start) words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

std::string quotedWords(std::string_view text) {
    std::string out;
    for (std::string_view word : spaced(text)) {
        if (!out.empty()) out += ' ';
        out += '"';
        out += word;
        out += '"';
    }
    return out;
}

// The sender or subject out of a reader's captures.
std::string name(const std::vector<std::string>& captures) {
    std::string picked;
    for (auto it = captures.rbegin(); it != captures.rend(); ++it) {
        if (!platform::trimWhitespace(*it).empty()) {
            picked = *it;
            break;
        }
    }
    if (picked.empty()) return {};
    picked = Find::replace(nameTail, Find::replace(nameLead, picked, ""), "");
    static constexpr std::array<std::string_view, 9> bare{"내", "제", "나", "my", "the", "me", "a", "이", "그"};
    const std::string_view left = platform::trimWhitespace(picked);
    for (std::string_view word : bare) {
        if (left == word) return {};
    }
    return MailAsk::plain(picked);
}

std::optional<MailAsk> said(std::string_view t) {
    for (const Said& rule : saidPatterns) {
        const auto captures = match(rule.pattern, t);
        if (!captures) continue;
        const auto group = [&](int n) -> std::optional<std::string> {
            if (n <= 0 || static_cast<std::size_t>(n) > captures->size()) return std::nullopt;
            return (*captures)[static_cast<std::size_t>(n) - 1];
        };
        const auto who = group(rule.name);
        const auto topic = group(rule.topic);
        MailAsk ask;
        ask.from = who ? MailAsk::plain(Find::replace(honorific, *who, "")) : std::string();
        ask.about = topic ? MailAsk::plain(Find::replace(topicWords, *topic, "")) : std::string();
        if (Find::has(nobody, trimmed(ask.from))) return std::nullopt;
        if (ask.from.empty() && ask.about.empty()) return std::nullopt;
        if (!ask.about.empty() && Find::has(pronoun, ask.about)) return std::nullopt;
        ask.kind = ask.about.empty() ? MailAsk::Kind::last : MailAsk::Kind::about;
        return ask;
    }
    return std::nullopt;
}

// A sender that names someone, for the last-mail readers.
std::optional<MailAsk> lastFrom(const std::string& n) {
    if (n.empty() || Find::has(nobody, trimmed(n))) return std::nullopt;
    return MailAsk{MailAsk::Kind::last, n, ""};
}

bool isNumber(std::string_view value, MailAsk::Kind kind) {
    std::size_t digits = 0;
    std::size_t characters = 0;
    bool plainAscii = true;
    bool lower = false;
    for (std::string_view character : platform::characters(value)) {
        ++characters;
        std::size_t i = 0;
        const char32_t c = platform::Utf8::next(character, i);
        if ((U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_N_MASK) != 0) ++digits;
        const bool ascii = character.size() == 1 && ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                                                     (c >= 'a' && c <= 'z'));
        if (!ascii) plainAscii = false;
        if (c >= 'a' && c <= 'z') lower = true;
    }
    switch (kind) {
        case MailAsk::Kind::reservation:
            return digits >= 2 || (characters == 6 && plainAscii && !lower);
        case MailAsk::Kind::invoice:
            return digits >= 3;
        case MailAsk::Kind::tracking:
            return digits >= 8 && characters < 31;
        default:
            return false;
    }
}

}  // namespace

std::string_view rawValue(MailAsk::Kind kind) {
    switch (kind) {
        case MailAsk::Kind::reservation: return "reservation";
        case MailAsk::Kind::invoice: return "invoice";
        case MailAsk::Kind::tracking: return "tracking";
        case MailAsk::Kind::last: return "last";
        case MailAsk::Kind::about: return "about";
        case MailAsk::Kind::recent: return "recent";
    }
    return "recent";
}

std::optional<MailAsk::Kind> mailAskKindFromRaw(std::string_view raw) {
    for (auto kind : {MailAsk::Kind::reservation, MailAsk::Kind::invoice, MailAsk::Kind::tracking, MailAsk::Kind::last,
                      MailAsk::Kind::about, MailAsk::Kind::recent}) {
        if (rawValue(kind) == raw) return kind;
    }
    return std::nullopt;
}

namespace {

// The words `plain` keeps, before it keeps only the first few.
std::vector<std::string> plainPieces(std::string_view text) {
    std::string spacedOut;
    spacedOut.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        const char32_t c = platform::Utf8::next(text, i);
        if (isAlphanumeric(c) || c == '@' || c == '.' || c == '-' || c == '_' || c == '&') {
            spacedOut += text.substr(start, i - start);
        } else {
            spacedOut += ' ';
        }
    }
    std::vector<std::string> pieces;
    for (std::string_view piece : spaced(spacedOut)) {
        const std::size_t lead = piece.find_first_not_of("-.");
        if (lead == std::string_view::npos) continue;
        piece.remove_prefix(lead);
        const std::string lower = platform::lowercased(piece);
        if (lower == "or" || lower == "and" || lower == "around") continue;
        pieces.emplace_back(piece);
    }
    return pieces;
}

std::string plainOf(const std::vector<std::string>& pieces) {
    std::string out;
    for (std::size_t n = 0; n < pieces.size() && n < plainWords; ++n) {
        if (!out.empty()) out += ' ';
        out += pieces[n];
    }
    return std::string(platform::prefixCharacters(out, plainMost));
}

// Words that only say the request is about mail: searched for, they would
// have to stand in the mail itself.
bool shapesTheRequest(std::string_view lower) {
    static constexpr std::array<std::string_view, 19> words{
        "email", "emails", "e-mail", "e-mails", "mail", "mails", "message", "messages", "about", "from",
        "to",    "in",     "the",    "a",       "an",   "my",    "메일",    "이메일",    "메시지"};
    return std::find(words.begin(), words.end(), lower) != words.end();
}

// Korean says "about" after what the mail is about ("예산안 관련 메일",
// "예산안에 대한 메일"), as English says it before: the request's word, never
// one the mail must hold. A word that only has it inside ("관련자") is the user's.
bool koreanAbout(std::string_view word) {
    static constexpr std::array<std::string_view, 11> words{"관련", "관련된", "관련한", "관련해", "관련해서", "관한",
                                                            "관해", "관해서", "대한", "대해", "대해서"};
    return std::find(words.begin(), words.end(), word) != words.end();
}

// The particle "에" that "대한" and "관한" take after what they are about.
constexpr std::string_view aboutParticle = "에";

// How many pieces from `at` spell a mail app's name ("gmail", "google mail"), or 0.
std::size_t appNameAt(const std::vector<std::string>& pieces, std::size_t at) {
    for (const MailRoute::App& app : MailRoute::names()) {
        for (std::string_view name : app.words) {
            const auto words = spaced(name);
            if (at + words.size() > pieces.size()) continue;
            bool same = true;
            for (std::size_t n = 0; n < words.size() && same; ++n)
                same = platform::lowercased(pieces[at + n]) == words[n];
            if (same) return words.size();
        }
    }
    return 0;
}

// Whether a word after "from" can be part of whom the mail came from.
bool namesASender(const std::vector<std::string>& pieces, std::size_t at) {
    static constexpr std::array<std::string_view, 15> notAName{
        "on",    "re",        "regarding", "for",  "last",  "this", "next",  "today",
        "yesterday", "week", "month",     "year", "recent", "lately", "recently"};
    const std::string lower = platform::lowercased(pieces[at]);
    if (shapesTheRequest(lower) || appNameAt(pieces, at) > 0) return false;
    if (std::find(notAName.begin(), notAName.end(), lower) != notAName.end()) return false;
    return !Find::has(nobody, lower) && !Find::has(mailboxWord, lower);
}

bool startsUpperCase(std::string_view word) {
    std::size_t i = 0;
    return !word.empty() && u_isupper(static_cast<UChar32>(platform::Utf8::next(word, i)));
}

// How many pieces from `at` name whom the mail came from, or 0. Capitals
// alone do not make a person here, as a place has them too: the name
// reader is asked of the words in small letters, so only its own tables
// (given names, kin, titles, a given and a family name) count. A capital
// after a given name it knows is the family name ("Jane Park").
std::size_t senderAt(const std::vector<std::string>& pieces, std::size_t at, const MailAsk::Known& known) {
    if (at >= pieces.size() || !namesASender(pieces, at)) return 0;
    const std::string& first = pieces[at];
    if (Find::has(searchableAddress, first)) return 1;
    const bool two = at + 1 < pieces.size() && namesASender(pieces, at + 1) &&
                     !Find::has(searchableAddress, pieces[at + 1]);
    const std::string pair = two ? first + " " + pieces[at + 1] : std::string();
    if (known) {
        if (two && known(pair)) return 2;
        if (known(first)) return 1;
    }
    if (two && Names::personEn(platform::lowercased(pair))) return 2;
    if (!Names::personEn(platform::lowercased(first)) && !Names::personKo(first)) return 0;
    return two && startsUpperCase(pieces[at + 1]) ? 2 : 1;
}

}  // namespace

std::string MailAsk::plain(std::string_view text) { return plainOf(plainPieces(text)); }

MailAsk MailAsk::loose(std::string_view text, const Known& known) {
    const std::vector<std::string> pieces = plainPieces(text);
    std::vector<std::string> sender, subject;
    bool keptLast = false;  // the piece before this one went into the subject
    for (std::size_t n = 0; n < pieces.size();) {
        const std::string lower = platform::lowercased(pieces[n]);
        if (lower == "from" && sender.empty()) {
            if (const std::size_t who = senderAt(pieces, n + 1, known)) {
                sender.assign(pieces.begin() + static_cast<std::ptrdiff_t>(n + 1),
                              pieces.begin() + static_cast<std::ptrdiff_t>(n + 1 + who));
                n += 1 + who;
                keptLast = false;
                continue;
            }
        }
        if (const std::size_t name = appNameAt(pieces, n)) {
            n += name;
            keptLast = false;
            continue;
        }
        if (koreanAbout(lower)) {
            // "에" is the about word's particle, standing alone or on the word just before it.
            if (keptLast && subject.back() == aboutParticle) {
                subject.pop_back();
            } else if (keptLast && subject.back().ends_with(aboutParticle) &&
                       subject.back().size() > aboutParticle.size()) {
                subject.back().resize(subject.back().size() - aboutParticle.size());
            }
            keptLast = false;
            ++n;
            continue;
        }
        keptLast = !shapesTheRequest(lower);
        if (keptLast) subject.push_back(pieces[n]);
        ++n;
    }
    MailAsk ask{Kind::about, plainOf(sender), plainOf(subject)};
    if (ask.about.empty()) ask.kind = ask.from.empty() ? Kind::recent : Kind::last;
    return ask;
}

std::optional<MailAsk> MailAsk::parse(std::string_view text) {
    // Trimmed of spaces, line feeds and closing marks.
    const auto edge = [](char c) { return c == ' ' || c == '\n' || c == '?' || c == '!' || c == '.' || c == '~'; };
    std::size_t start = 0;
    std::size_t end = text.size();
    while (start < end && edge(text[start])) ++start;
    while (end > start && edge(text[end - 1])) --end;
    const std::string t = platform::lowercased(text.substr(start, end - start));

    if (platform::characterCount(t) > questionMost || t.find('\n') != std::string::npos) return std::nullopt;
    if (Find::has(Mail::oneTimeCode, t)) return std::nullopt;
    if (!platform::trimWhitespaceAndNewlines(text).ends_with('?')) {
        if (auto ask = said(t)) return ask;
    }
    const std::string s = Find::replace(whatLead, t, "");
    if (Find::has(requestWords, s)) return std::nullopt;

    for (const NumberKind& number : numberKinds) {
        auto captures = match(number.korean, t);
        if (!captures) captures = match(number.english, t);
        if (captures) return MailAsk{number.kind, name(*captures), ""};
    }
    for (const Find::Pattern& pattern : lastMailFirst) {
        if (const auto captures = match(pattern, t)) return lastFrom(name(*captures));
    }
    for (const Find::Pattern& pattern : lastMailSecond) {
        const auto captures = match(pattern, t);
        if (!captures) continue;
        const auto owner = Names::owner(captures->empty() ? "" : captures->front(), false);
        if (!owner) return std::nullopt;
        const std::string n = name({*owner});
        if (Find::has(mailboxWord, n)) return std::nullopt;
        return lastFrom(n);
    }
    return std::nullopt;
}

std::string MailAsk::query(const std::optional<std::string>& address) const {
    std::string sender;
    if (address && Find::has(searchableAddress, *address)) {
        sender = "from:" + *address;
    } else if (!from.empty()) {
        sender = "from:(" + quotedWords(from) + ")";
    }
    switch (kind) {
        case Kind::reservation:
            return "newer_than:1y {예약 예매 항공권 reservation booking itinerary \"confirmation number\" \"booking reference\"}";
        case Kind::invoice:
            return "newer_than:1y {인보이스 청구서 세금계산서 영수증 주문번호 invoice receipt \"order number\"}";
        case Kind::tracking:
            return "newer_than:90d {송장 운송장 배송 택배 tracking shipped shipment \"out for delivery\"}";
        case Kind::last:
            return "newer_than:1y " + (sender.empty() ? std::string("from:()") : sender);
        case Kind::about: {
            std::string out = sender;
            if (!about.empty()) {
                if (!out.empty()) out += ' ';
                out += quotedWords(about);
            }
            return out;
        }
        case Kind::recent:
            return "newer_than:14d in:inbox";
    }
    return {};
}

std::optional<std::string> MailAsk::kql(const std::optional<std::string>& address) const {
    const auto terms = [](std::string_view text, std::vector<std::string>& into, bool sender) {
        for (std::string_view word : spaced(text)) {
            const std::string lower = platform::lowercased(word);
            if (lower == "not" || lower == "near" || lower == "onear") continue;
            into.push_back((sender ? "from:" : "") + std::string(word));
        }
    };
    std::vector<std::string> senders;
    if (address && Find::has(searchableAddress, *address)) {
        senders.push_back("from:" + *address);
    } else {
        terms(from, senders, true);
    }
    const auto and_ = [](const std::vector<std::string>& all) {
        std::string out;
        for (const auto& term : all) out += (out.empty() ? "" : " AND ") + term;
        return out;
    };
    switch (kind) {
        case Kind::reservation:
            return "(reservation OR booking OR itinerary OR confirmation OR 예약 OR 예매 OR 항공권)";
        case Kind::invoice:
            return "(invoice OR receipt OR order OR 인보이스 OR 청구서 OR 세금계산서 OR 영수증 OR 주문번호)";
        case Kind::tracking:
            return "(tracking OR shipped OR shipment OR delivery OR 송장 OR 운송장 OR 배송 OR 택배)";
        case Kind::last:
            if (senders.empty()) return std::nullopt;
            return and_(senders);
        case Kind::about: {
            terms(about, senders, false);
            return and_(senders);
        }
        case Kind::recent:
            return std::nullopt;
    }
    return std::nullopt;
}

namespace Mail {

std::optional<std::string> number(std::string_view text, MailAsk::Kind kind) {
    const Find::Pattern* pattern = kind == MailAsk::Kind::reservation ? &reservationNumber
                                   : kind == MailAsk::Kind::invoice   ? &invoiceNumber
                                   : kind == MailAsk::Kind::tracking  ? &trackingNumber
                                                                      : nullptr;
    if (!pattern) return std::nullopt;
    for (const Find::Groups& found : Find::all(*pattern, text)) {
        if (found.size() < 2 || !found[1]) continue;
        const std::string value = trimmed(*found[1]);
        if (isNumber(value, kind)) return value;
    }
    return std::nullopt;
}

}  // namespace Mail

}  // namespace velmoran

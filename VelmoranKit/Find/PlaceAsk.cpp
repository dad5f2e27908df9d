/*
 * Reads a short message as a request for a place's address, link, phone or whole record. It tries
 * the Korean form, then the English forms, then the Japanese, Chinese, Spanish, French, German and
 * Vietnamese forms. The result is the place words, what is wanted, and whether the words plainly
 * name a place. A reference to the place just found gives empty words when there is a recent item,
 * and saved place names are matched before any name test. named and bare judge words that have no
 * ask around them; bare returns the cleaned text itself.
 */
#include "VelmoranKit/Find/PlaceAsk.hpp"

#include <algorithm>

#include <unicode/uchar.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Find/Area.hpp"
#include "VelmoranKit/Find/FoundItem.hpp"
#include "VelmoranKit/Find/SavedPlace.hpp"
#include "VelmoranKit/Text/AskText.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Names.hpp"
#include "VelmoranKit/Text/Shorthand.hpp"
#include "VelmoranKit/Text/TextScan.hpp"

namespace velmoran {
namespace {

using std::string;
using Want = PlaceAsk::Want;

// ---- shared word lists ------------------------------------------------------

const Find::Pattern thatPlace{
    "^(?:(?:그|방금 ?그|아까 ?그|방금 ?찾은|아까 ?찾은) ?(?:식당|가게|카페|곳|집|데|장소|호텔|술집|바|병원|공원|건물|매장|빵집|맛집|음식점|레스토랑|미용실|숙소)|거기|그곳|(?:that|the) (?:place|restaurant|cafe|café|coffee shop|bar|spot|hotel|shop|store|venue)(?: (?:you|we|i) (?:just )?found)?|there|その(?:店|場所|お店)|そこ|那里|那家(?:店|餐厅)|那个地方|ese (?:lugar|sitio|restaurante)|cet endroit|ce restaurant)$"};
// Anchored only at the end: a place whose last characters are a venue word, even one syllable such
// as 점 or 관, counts as plainly a place in korean and isPlainly.
const Find::Pattern koreanVenueEnding{
    "(?:창고|카페|식당|다방|커피|베이커리|제과|빵집|파스타|피자|치킨|국밥|냉면|칼국수|곱창|갈비|스시|초밥|라멘|라면집|술집|포차|호프|펍|바|브루어리|양조장|책방|서점|문고|미술관|박물관|갤러리|전시관|공연장|아트홀|예술의전당|극장|시네마|cgv|메가박스|롯데시네마|백화점|아울렛|마트|이마트|몰|플라자|타워|빌딩|센터|스퀘어|파크|공원|숲|시장|역|터미널|공항|호텔|리조트|펜션|게스트하우스|스테이|병원|의원|치과|한의원|약국|대학교|대학원|대|고등학교|중학교|초등학교|도서관|체육관|경기장|구장|교회|성당|절|사찰|궁|문|성|탑|루|관|정|당|옥|집|점|본점|스토어|샵|살롱|헤어|스튜디오|클럽|라운지|코엑스|해수욕장|해변|폭포|섬|항|등대|전망대)$"};
// Matches a venue word as the last whole word; english and isPlainly also need a second word
// before it, so a lone "cafe" is not plain.
const Find::Pattern englishVenueEnding{
    R"(\b(?:restaurant|coffee|café|cafe|roasters|bakery|bar|pub|tavern|brewery|brewing|grill|kitchen|diner|pizza|pizzeria|trattoria|osteria|ristorante|bistro|brasserie|ramen|sushi|izakaya|noodle|deli|market|hall|museum|gallery|theatre|theater|cinema|library|bookstore|books|park|garden|gardens|square|tower|building|center|centre|station|terminal|airport|hotel|inn|hostel|resort|hospital|clinic|university|college|school|stadium|arena|church|cathedral|temple|shrine|palace|castle|bridge|beach|mall|plaza|store|shop|salon|studio|club|lounge|house)$)"};

// One alternation shared by the three generic patterns below, holding common nouns, determiners
// and pronouns that never name a particular place on their own.
constexpr std::string_view genericWords =
    "store|shop|hotel|restaurant|cafe|café|bar|doctor|dentist|school|gym|venue|landlord|office|driver|bank|clinic|"
    "airport|company|team|party|game|flight|movie|class|package|refund|order|exam|trip|house|place|home|apartment|"
    "building|church|hospital|station|wedding|event|meeting|email|e-mail|mailing|shipping|billing|delivery|return|"
    "street|ip|web|mac|wallet|bitcoin|btc|eth|contract|memory|server|url|zip|new|old|full|exact|correct|right|wrong|"
    "same|current|company's|work|your|my|our|his|her|their|the|a|an|this|that|these|those|its|it|who|what|which|"
    "whose|any|some|every|no|best|nearest|closest|next|last|first|someone|somebody|everyone|me|you|us|them|him";
// A single word from the list, with an optional trailing 's, as in "store's".
const Find::Pattern genericPossessive{"^(?:" + string(genericWords) + ")(?:'s)?$"};
const Find::Pattern genericExactly{"^(?:" + string(genericWords) + ")$"};
// Every space-separated word generic, each with an optional 's: "my store's" and "the hotel"
// match, while "the Ritz" does not.
const Find::Pattern genericPhrase{"^(?:(?:" + string(genericWords) + ")(?:'s)?)(?: (?:(?:" + string(genericWords) +
                                  ")(?:'s)?))*$"};

// ---- what is wanted ---------------------------------------------------------

const Find::Pattern wantsLink{"링크|지도|약도|link|map|directions|地図|リンク|地图|链接|carte|mapa|karte|bản đồ|enlace|lien"};
// Tried after wantsLink in wantOf, so a field that names both a link and a number is a link.
const Find::Pattern wantsPhone{"번호|전화|phone|number|電話|电话|téléphone|teléfono|telefon|số điện thoại"};
const Find::Pattern wantsAddress{"주소|address|住所|地址|dirección|adresse|địa chỉ"};

// ---- Korean asks ------------------------------------------------------------

constexpr std::string_view insertVerbs =
    "(?:좀 ?)?(?:찾아|넣어|붙여|적어|입력해|띄워|불러|복사해|첨부해) ?(?:줘|줄래|주라)|찾기";
// Verbs that ask to be told or shown. A said verb outside insertVerbs makes insert false in
// korean, and a question with such a verb is refused for saved places.
constexpr std::string_view askVerbs = "(?:좀 ?)?(?:알려|보여|보내) ?(?:줘|줄래|주라)|(?:어디|뭐)(?:지|더라|였지|야)|좀";
// Groups: 1 is the place, lazily 1 to 34 characters, so an optional 의 and particle fall outside
// it; 2 is the field; 3 is an optional verb; 4 is a trailing question mark.
const Find::Pattern koreanAsk{
    "^(.{1,34}?)(?:의)? ?(주소|위치|지도 ?(?:링크|url)?|장소 ?링크|위치 ?링크|길 ?찾기 ?링크|약도|전화 ?번호|가게 ?번호)"
    "(?:를|을|는|은|가|이)? ?(" +
    string(insertVerbs) + "|" + string(askVerbs) + ")?(\\?)?$"};
const Find::Pattern insertVerb{"^(?:" + string(insertVerbs) + ")$"};
// Cut from the start before matching saved names and kinds, so a saved name is found with or
// without a leading first-person possessive.
const Find::Pattern myWord{"^(?:내|우리|나의|저희|제) ?"};
const Find::Pattern latinLetter{"[A-Za-z]"};
const Find::Pattern hangulSyllable{"[가-힣]"};

// A whole space-separated piece that is a common noun, pronoun or determiner. isName refuses words
// made only of these, and a last piece of this kind needs a naming word before it.
const Find::Pattern koreanGenericNoun{
    "^(?:식당|가게|카페|호텔|숙소|펜션|학원|병원|회사|학교|집|사무실|매장|지점|본점|본사|행사장|예식장|결혼식장|장례식장|공항|은행|미용실|체육관|헬스장|도서관|주차장|편의점|약국|공방|세탁소|꽃집|빵집|술집|맛집|서점|마트|시장|백화점|영화관|극장|공원|역|정류장|터미널|건물|아파트|모임|약속|회의|미팅|일정|파티|돌잔치|결혼식|장소|위치|동네|지역|업체|거래처|고객|손님|담당자|배송지?|수령지|택배|주문|홈페이지|사이트|이메일|메일|메세지|메시지|와이파이|서버|아이피|ip|지갑|계좌|도메인|파일|문서|폴더|버튼|로고|자리|좌석|문|방|층|물건|차|차량|주차|핀|지도|상세|도로명|지번|신|구|새|옛|이전|현재|정확한|전체|영문|영어|한글|한국|미국|일본|그|이|저|거기|여기|저기|어느|무슨|아무|네|니|너네|우리|저희|제|내|나|너|걔|쟤|누구|당신|본인|수신자?|발신자?|받는|보내는|보내실|받으실|받을|보낼|배달|출장|여행|촬영|수업|시험|면접|공연|전시|행사|강의|연수|워크숍|세미나|현장|공사장|공장|창고|물류|센터|지사|지부|관리실|경비실|구청|시청|동사무소|주민센터|경찰서|우체국|소방서|(?:피자|치킨|고기|국밥|빵|꽃|술|분식|중국|횟|커피|떡볶이|돈까스|냉면|족발|보쌈|곱창|파스타|초밥|라멘|쌀국수|햄버거|맥주|밥|죽|떡|옷|신발|안경|가구|철물|문구|복사|사진|네일|이발|세차|정비|인쇄|동네|단골|근처|주변)(?:집|점|가게|관|소|실|방|식당)?)$"};
// A first piece fails this test when the whole piece is a determiner or time word, or when it ends
// in a particle or verb ending, as a phrase does but a name does not.
const Find::Pattern koreanFirstNotName{
    "^(?:그|이|저|네|니|너|너네|우리|저희|제|내|나|걔|쟤|누구|어느|무슨|아무|새|다른|같은|지난번?|저번|아까|어제|오늘|내일|다음|이번)$|(?:가|는|은|를|을|에서|에게|한테|까지|부터|이랑|하고|으로|면|고|서|지만|는데|어요|해요|니다|했던|갔던|봤던|먹었던|말한|알려준|보내준|있는|없는|하는|되는)$"};
// Endings of a modifying verb form, or 에. isName refuses any non-last piece of up to 6 characters
// with this ending unless that piece is an area.
const Find::Pattern koreanModifier{"(?:[은는던]|[한간본산할갈볼]|먹을|만날|말한|준|기로|에)$"};
// Cut from the end before a second person test, so a person's name followed by a home or workplace
// word still reads as a person.
const Find::Pattern personsHome{" ?(?:네 ?집|집|네|댁|회사|사무실|가게|본가|자취방)$"};
// A trailing honorific or role word marks the words as a person, not a place.
const Find::Pattern honorificOrRole{"(?:님|씨|분|네|고객|손님|사장|선생)$"};

// ---- English asks -----------------------------------------------------------

const Find::Pattern speaksToPeople{R"(\b(?:your|you|ur|u|can|could|would|will|please send|we|they)\b)"};
// Group 1 holds the leading command, possibly empty; placesField counts the ask as explicit only
// when the command is there.
constexpr std::string_view askCommand =
    "^((?:(?:please )?(?:find|get|insert|paste|add|put in|show(?: me)?|look up|copy|give me|what(?:'s| is)) )?)";
constexpr std::string_view englishFields =
    "(address|map link|maps link|google maps link|location|location link|phone number|directions link)";
// Groups: 1 is the command, 2 is the field, 3 is the place of 2 to 40 characters, lazy so that a
// trailing question mark stays outside it.
const Find::Pattern fieldOfPlace{string(askCommand) + "(?:the )?" + string(englishFields) +
                                 " (?:of|for|to) (.{2,40}?)\\??$"};
// Groups: 1 is the command, 2 is the place with the possessive 's or s' left outside it, 3 is the
// field.
const Find::Pattern placesField{string(askCommand) + "(.{2,40}?)(?:'s|s')? " + string(englishFields) + "\\??$"};
const Find::Pattern whereIs{"^where(?:'s| is) (.{3,40}?)\\??$"};
// Place words that hold a verb or a time word, or that start with a question word, read as a
// sentence rather than a name.
const Find::Pattern sentenceWords{R"(\b(?:is|are|was|were|will|has|have|tonight|today|tomorrow)\b|^(?:what|where|who|how|which))"};
// A possessive before a field word. In the saved-kind branch of english this refuses the ask
// unless the place starts with "my".
const Find::Pattern possessiveField{"(?:'s|s') (?:address|map|location|phone|number)"};
const Find::Pattern theOrMy{"^(?:the|my) "};
// Matched against the place plus a trailing space, so a one-word place such as "nearest" is caught
// too.
const Find::Pattern kindOfPlace{"^(?:closest|nearest|best|good|cheapest|any|some|other|next|usual|same|new|right) "};

// ---- other languages --------------------------------------------------------

const Find::Pattern japaneseAsk{
    "^([^のは、。？?]{2,24})の(住所|地図(?:リンク)?|電話番号|場所のリンク)(?:を?(?:教えて|出して|調べて|入れて|貼って|探して))?$"};
const Find::Pattern chineseAsk{R"(^([\p{Han}A-Za-z0-9 ·]{2,20})(?:的)(地址|地图链接|地图|电话号码)$)"};
const Find::Pattern spanishAsk{R"(^(dirección|enlace del mapa|teléfono) (?:de|del) ((?:(?:la|el|los|las) )?\p{Lu}.{2,30})$)"};
const Find::Pattern frenchAsk{
    R"(^(adresse|numéro de téléphone|lien de la carte) (?:de |du |des |d')((?:(?:la|le|les|l') ?)?\p{Lu}.{2,30})$)"};
const Find::Pattern germanAsk{R"(^(adresse|telefonnummer|kartenlink) (?:von|vom) ((?:der |die |das |dem )?\p{Lu}.{2,30})$)"};
const Find::Pattern vietnameseAsk{R"(^(địa chỉ|bản đồ|số điện thoại) (?:của |quán |nhà hàng )?(\p{Lu}.{2,30})$)"};
// Place words in the other languages that are only a generic venue, pronoun or determiner, or that
// hold a Vietnamese pronoun anywhere; these are skipped unless saved.
const Find::Pattern notOwnName{
    R"(^(?:店|お店|ホテル|会社|学校|病院|そこ|ここ|あそこ|彼|彼女|あなた|私|うち|会場|駅|商店|餐厅|酒店|公司|学校|医院|你|我|他|她|那里|这里|hotel|restaurante|restaurant|tu|su|la tienda|el hotel|le resto|ton|votre|dein\w*|ihr\w*|das hotel|quán|nhà hàng|khách sạn)$|\b(?:là|bạn|em|anh|chị|tôi|mình)\b)"};

// Group indexes of the place and the field in one pattern. The Spanish, French, German and
// Vietnamese forms put the field first.
struct OtherForm {
    const Find::Pattern& pattern;
    std::size_t place;
    std::size_t field;
};
// Tried in this order. A form whose groups are missing, whose place is under two characters or
// whose place is rejected by notOwnName lets the later forms try.
const OtherForm otherForms[] = {
    {japaneseAsk, 1, 2}, {chineseAsk, 1, 2}, {spanishAsk, 2, 1},
    {frenchAsk, 2, 1},   {germanAsk, 2, 1},  {vietnameseAsk, 2, 1},
};

// ---- words cut out, bare names ------------------------------------------------

const Find::Pattern myWordAnyLanguage{"^(?:내|우리|나의|저희|제|my|our) ?"};
const Find::Pattern pronounsAndVerbs{R"(\b(?:you|your|it|that|this|we|they|is|are)\b)"};
// A question mark, comma, colon, semicolon, web link or @ means the text is a message or an
// address, not a bare name.
const Find::Pattern bareRejects{"[?？,:;]|https?://|@"};
const Find::Pattern jamoOrDigit{"[ㄱ-ㅎㅏ-ㅣ0-9]"};
// The Korean name endings that let bare words through without an area piece.
const Find::Pattern koreanNameEnding{
    "(?:역|본점|지점|본사|카페|커피|베이커리|식당|레스토랑|공원|공항|타워|센터|빌딩|호텔|병원|대학교|시장|백화점|아울렛|마트|몰|플라자|스퀘어|파크|해변|해수욕장|박물관|미술관|도서관|경기장|구장|터미널|성당|교회|창고|극장|시네마)$"};
// A sentence or particle ending on the whole text refuses bare Korean words, unless the text also
// ends in a name ending.
const Find::Pattern sentenceEnding{
    "(?:다|대|래|때|요|야|어|아|지|해|게|자|네|음|임|함|죠|까|니|냐|고|서|며|면|던|든|은|는|을|를|도|만|와|과|에|의|로|랑)$"};
const Find::Pattern wordEnding{"(?:다|대|래|요|야|어|지|해|은|는|을|를|이|가|도|에|로)$"};
// Cut before the name test in bare, so a branch suffix does not count against the name.
const Find::Pattern branchEnding{" ?(?:본사|본점|지점)$"};
const Find::Pattern stationEnding{"역$"};
const Find::Pattern leadingPreposition{"^(?:at|on|in|near|to|from|and|or)$"};
// Whole-word stop words in English and a few other languages. bare refuses any of them except the
// joining words it lists.
const Find::Pattern stopWord{
    "^(?:i|i'm|im|i'll|ill|i've|i'd|me|my|mine|you|your|ur|u|we|us|our|they|them|he|she|him|her|it|its|is|are|was|were|be|been|am|do|does|did|go|going|gonna|meet|see|come|coming|get|got|have|has|had|want|need|like|love|just|so|very|really|what|what's|whats|when|when's|whens|where|where's|wheres|who|who's|why|how|how's|this|that|there|here|now|today|tonight|tomorrow|yes|no|not|ok|okay|thanks|sorry|please|and|or|but|if|to|for|with|from|of|by|the|a|an|left|book|booked|call|check|find|send|bring|take|leave|pick|drop|try|let|let's|lets|la|el|los|las|del|de|die|der|das|dem|den|vom|von|le|les|du|des|il|lo|una|un|une|ein|eine)$"};
const Find::Pattern laughter{"^(?:l+o+l+|l+m+a+o+|(?:h+a+){2,}h?|(?:h+e+){2,}|o+m+g+|u+g+h+|h+m+)$"};
// Last words that mark a venue or street. In bare they accept words without a preposition split,
// and they waive the person test.
const Find::Pattern venueHead{
    "^(?:hq|headquarters|campus|airport|station|terminal|tower|center|centre|building|mall|market|park|plaza|square|pier|bakery|cafe|café|coffee|roasters|restaurant|bar|pub|brewery|diner|kitchen|grill|pizza|pizzeria|museum|gallery|library|hotel|inn|hospital|clinic|university|college|stadium|arena|theater|theatre|cinema|church|temple|bridge|beach|zoo|aquarium|valley|heights|village|st|street|ave|avenue|blvd|boulevard|rd|road|way)$"};

// ---- helpers ------------------------------------------------------------------

std::size_t count(std::string_view text) { return platform::characterCount(text); }


// Words at indexes [from, to) joined by single spaces; empty when from is not below to.
string joined(const std::vector<string>& words, std::size_t from, std::size_t to) {
    string out;
    for (auto i = from; i < to; ++i) {
        if (!out.empty()) out += ' ';
        out += words[i];
    }
    return out;
}

bool isTrimmed(char c, std::string_view set) { return set.find(c) != std::string_view::npos; }

// Trimmed of the given ASCII signs at both ends, with "’" read as "'".
string prepared(std::string_view text, std::string_view set) {
    // Trims single bytes only, so the set must be ASCII. The curly apostrophe is found as its
    // three UTF-8 bytes and replaced by a plain ', which the 's patterns expect.
    std::size_t begin = 0, end = text.size();
    while (begin < end && isTrimmed(text[begin], set)) ++begin;
    while (end > begin && isTrimmed(text[end - 1], set)) --end;
    string out;
    auto body = text.substr(begin, end - begin);
    for (std::size_t i = 0; i < body.size();) {
        if (body.compare(i, 3, "\u2019") == 0) {
            out += '\'';
            i += 3;
        } else {
            out += body[i++];
        }
    }
    return out;
}

// Empty both for an index past the groups and for a group that took no part in the match; present
// tells these cases apart.
string group(const Find::Groups& groups, std::size_t index) {
    return index < groups.size() && groups[index] ? *groups[index] : string();
}

bool present(const Find::Groups& groups, std::size_t index) { return index < groups.size() && groups[index]; }

string trimmed(std::string_view text) { return string(platform::trimWhitespace(text)); }

// Counts the characters that platform::isBlank does not call blank, so spaces between words do not
// count.
std::size_t nonWhitespaceCount(std::string_view text) {
    std::size_t n = 0;
    for (auto ch : platform::characters(text))
        if (!platform::isBlank(ch)) ++n;
    return n;
}

// Counts the Unicode scalars that ICU calls letters or digits, so punctuation and spaces count for
// nothing.
std::size_t lettersAndDigits(std::string_view text) {
    std::size_t n = 0;
    for (char32_t c : platform::toUtf32(text))
        if (u_isalnum(static_cast<UChar32>(c))) ++n;
    return n;
}

std::optional<char32_t> firstScalar(std::string_view text) {
    auto scalars = platform::toUtf32(text);
    if (scalars.empty()) return std::nullopt;
    return scalars.front();
}

bool beginsUpper(std::string_view text) {
    auto c = firstScalar(text);
    return c && u_isupper(static_cast<UChar32>(*c));
}

bool beginsUpperOrDigit(std::string_view text) {
    auto c = firstScalar(text);
    return c && (u_isupper(static_cast<UChar32>(*c)) || u_isdigit(static_cast<UChar32>(*c)));
}

// Cuts the first match only when it starts at the beginning. Match positions are turned into byte
// offsets with platform::utf8Offset before cutting.
string withoutFirst(const Find::Pattern& pattern, std::string_view text) {
    auto ranges = Find::ranges(pattern, text);
    if (ranges.empty() || ranges.front().range.location != 0) return string(text);
    return string(text.substr(platform::utf8Offset(text, ranges.front().range.length)));
}

// Cuts at the first match that ends exactly at the end of the text, and returns the text whole
// when no match does. For example, personsHome on "철수네 집" leaves "철수".
string withoutLast(const Find::Pattern& pattern, std::string_view text) {
    for (const auto& match : Find::ranges(pattern, text)) {
        auto begin = platform::utf8Offset(text, match.range.location);
        auto end = platform::utf8Offset(text, match.range.location + match.range.length);
        if (end == text.size()) return string(text.substr(0, begin));
    }
    return string(text);
}

bool hasArea(std::string_view text) { return Area::split(text).has_value(); }

std::optional<PlaceAsk> ask(string words, Want want, bool plain) { return PlaceAsk{std::move(words), want, plain}; }

}  // namespace

// Checked as link, then phone, then address; a field that matches none asks for the whole place.
// So "location link" is a link, "phone number" is a phone, and a bare 위치 or "location" is whole.
Want PlaceAsk::wantOf(std::string_view field) {
    if (Find::has(wantsLink, field)) return Want::link;
    if (Find::has(wantsPhone, field)) return Want::phone;
    if (Find::has(wantsAddress, field)) return Want::address;
    return Want::whole;
}

std::optional<PlaceAsk> PlaceAsk::read(std::string_view text, const std::vector<SavedPlace>& saved,
                                       const std::optional<FoundItem>& recent) {
    // Spaces, newlines, !, . and ~ are trimmed at both ends first; text outside 2 to 60
    // characters, or with a newline inside, is no ask.
    auto prepared = velmoran::prepared(text, " \n!.~");
    auto n = count(prepared);
    if (n < 2 || n > 60 || prepared.find('\n') != string::npos) return std::nullopt;
    // English is tried only when the Korean form gives nothing, including when it matched and then
    // refused; the other languages are tried only after that.
    if (auto found = korean(prepared, saved, recent)) return found;
    if (auto found = english(prepared, saved, recent)) return found;
    return others(prepared, saved);
}

std::optional<PlaceAsk> PlaceAsk::korean(std::string_view text, const std::vector<SavedPlace>& saved,
                                         const std::optional<FoundItem>& recent) {
    auto match = Find::first(koreanAsk, text);
    if (!match) return std::nullopt;
    auto place = trimmed(group(*match, 1));
    auto wanted = wantOf(group(*match, 2));
    auto verb = group(*match, 3);
    // A question is only a trailing ? that survived the trim.
    bool question = present(*match, 4) && !group(*match, 4).empty();
    bool verbSaid = !verb.empty();
    // A field said with no verb counts as a request to insert.
    bool insert = !verbSaid || Find::has(insertVerb, verb);

    // With a recent item, an ask about "that place" wants that item and so carries empty words; a
    // question that only asks to be told is excluded.
    if (recent && Find::has(thatPlace, place) && (!question || insert)) return ask("", wanted, true);

    auto stripped = withoutFirst(myWord, place);
    // Saved names are matched as typed and then without the possessive. The form that matched is
    // the one asked for.
    bool byPlace = SavedPlace::called(place, saved).has_value();
    if (byPlace || SavedPlace::called(stripped, saved)) {
        if (question && !insert) return std::nullopt;
        return ask(byPlace ? place : stripped, wanted, true);
    }

    // Three cases. For words that are not a saved kind, go on when a verb was said or there is no
    // question mark. For a kind in a question, go on only with a verb. For a kind otherwise,
    // answer at once or refuse.
    auto kind = SavedPlace::kindOf(stripped);
    if (!kind) {
        if (!(verbSaid || !question)) return std::nullopt;
    } else if (question) {
        if (!verbSaid) return std::nullopt;
    } else {
        if (!insert) return std::nullopt;
        if (verbSaid || wanted != Want::whole) return ask(stripped, wanted, true);
        // A kind with no verb and a whole ask is taken only when a possessive was cut, so a bare
        // kind with 위치 is refused but the same with 내 before it is taken.
        if (place != stripped) return ask(stripped, wanted, true);
        return std::nullopt;
    }

    if (AskText::spokenToSomeone(text)) return std::nullopt;
    if (!isName(place)) return std::nullopt;
    // Plain when the place ends in a venue word, carries an area, or has a Latin letter and more
    // than 3 characters.
    bool plain = Find::has(koreanVenueEnding, place) || hasArea(place) ||
                 (Find::has(latinLetter, place) && count(place) > 3);
    // For an inserted address or link, a name that is not plain still passes with more than 2
    // non-blank characters, marked not plain; other wants need a plain name.
    if (insert && (wanted == Want::address || wanted == Want::link)) {
        if (plain) return ask(place, wanted, true);
        if (nonWhitespaceCount(place) > 2) return ask(place, wanted, false);
        return std::nullopt;
    }
    if (plain) return ask(place, wanted, true);
    return std::nullopt;
}

// Refuses, in order: more than 5 pieces; fewer than 2 letters or digits; only generic pieces; a
// generic last piece with no non-generic, non-area piece before it; a determiner-like first piece
// that is not alone or has no more than 2 characters; modifier pieces before the last; and any
// sign of a person.
bool PlaceAsk::isName(std::string_view words) {
    auto pieces = TextScan::spaceSeparated(words);
    if (pieces.size() > 5) return false;
    if (lettersAndDigits(words) < 2) return false;
    auto generic = [](const string& token) { return Find::has(koreanGenericNoun, token); };
    if (std::all_of(pieces.begin(), pieces.end(), generic)) return false;
    // An area word followed by a generic noun alone names no particular place, so at least one
    // earlier piece must be neither generic nor an area.
    if (generic(pieces.back())) {
        bool named = pieces.size() >= 2 && std::any_of(pieces.begin(), pieces.end() - 1, [&](const string& token) {
                         return !generic(token) && !Area::named(token);
                     });
        if (!named) return false;
    }
    if (Find::has(koreanFirstNotName, pieces.front())) {
        if (pieces.size() >= 2) return false;
        if (count(pieces.front()) <= 2) return false;
    }
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i)
        if (Find::has(koreanModifier, pieces[i]) && !Area::named(pieces[i]) && count(pieces[i]) <= 6) return false;
    if (Names::personKo(words)) return false;
    // Also tried with a trailing home or workplace word cut, so a person's home is not taken for a
    // venue.
    if (Names::personKo(withoutLast(personsHome, words))) return false;
    if (Find::has(honorificOrRole, words)) return false;
    return true;
}

std::optional<PlaceAsk> PlaceAsk::english(std::string_view text, const std::vector<SavedPlace>& saved,
                                          const std::optional<FoundItem>& recent) {
    // Checked on the lower-cased text: any second-person or modal word anywhere refuses it, so
    // "can you send the address of X" reads as a message to a person.
    if (Find::has(speaksToPeople, platform::lowercased(text))) return std::nullopt;
    string place, field;
    bool explicitly = false;
    // Three shapes, tried in order: "address of X" is always explicit; "X's address" is explicit
    // only with a leading command; "where is X" counts only for a place with an area or a venue
    // ending, and is asked as location.
    if (auto m = Find::first(fieldOfPlace, text)) {
        field = group(*m, 2);
        place = group(*m, 3);
        explicitly = true;
    } else if (auto m = Find::first(placesField, text)) {
        place = group(*m, 2);
        field = group(*m, 3);
        explicitly = !group(*m, 1).empty();
    } else if (auto m = Find::first(whereIs, text)) {
        place = group(*m, 1);
        if (!hasArea(place) && !Find::has(englishVenueEnding, place)) return std::nullopt;
        field = "location";
        explicitly = true;
    } else {
        return std::nullopt;
    }
    if (place.empty() || Find::has(sentenceWords, place)) return std::nullopt;
    bool possessive = Find::has(possessiveField, text);
    auto wanted = wantOf(platform::lowercased(field));
    auto stripped = withoutFirst(theOrMy, place);

    // Unlike the Korean form, a question here still gets the recent item.
    if (recent && Find::has(thatPlace, place)) return ask("", wanted, true);
    if (SavedPlace::called(stripped, saved)) return ask(stripped, wanted, true);

    auto pieces = TextScan::spaceSeparated(stripped);
    // Not a saved kind, so the words must read as a proper name.
    if (!SavedPlace::kindOf(stripped)) {
        if (pieces.size() >= 8) return std::nullopt;
        if (Find::has(genericPhrase, stripped)) return std::nullopt;
        // A generic first word with fewer than three pieces refuses, as in "best tacos".
        if (!pieces.empty() && Find::has(genericExactly, pieces.front()) && pieces.size() < 3) return std::nullopt;
        if (Find::has(kindOfPlace, stripped + " ")) return std::nullopt;
        auto capitalised = static_cast<std::size_t>(std::count_if(
            pieces.begin(), pieces.end(), [](const string& token) { return beginsUpperOrDigit(token); }));
        bool plain = (pieces.size() >= 2 && Find::has(englishVenueEnding, stripped)) || hasArea(stripped);
        // Capitals alone make any short name a person's, and every venue's
        // name has them: only words known as a person's (a given or family
        // name, a title, a kin word) keep a name from being a place. Lower
        // case leaves the person test nothing but those words.
        if (!plain && Names::personEn(platform::lowercased(stripped))) return std::nullopt;
        // Refused when more than half the pieces are lower case, unless plain with two or more
        // pieces. With three pieces and one capitalised, 3 > 2 refuses; with two capitalised, 3 >
        // 4 is false and the ask passes.
        if (pieces.size() > 2 * capitalised && !(plain && pieces.size() >= 2)) return std::nullopt;
        // An address or link is asked for even when not plain, carrying the plain flag as
        // computed.
        if (wanted == Want::address || wanted == Want::link) return ask(stripped, wanted, plain);
        if (plain) return ask(stripped, wanted, true);
        return std::nullopt;
    }
    // For a saved kind, a leading "my" asks for the kind itself. Otherwise a possessive field
    // refuses, and only work, office or home with a specific field and no explicit command passes.
    auto lower = platform::lowercased(place);
    if (lower.starts_with("my ")) return ask(stripped, wanted, true);
    if (possessive) return std::nullopt;
    auto strippedLower = platform::lowercased(stripped);
    if ((strippedLower == "work" || strippedLower == "office" || strippedLower == "home") && wanted != Want::whole &&
        !explicitly)
        return ask(stripped, wanted, true);
    return std::nullopt;
}

std::optional<PlaceAsk> PlaceAsk::others(std::string_view text, const std::vector<SavedPlace>& saved) {
    for (const auto& form : otherForms) {
        auto m = Find::first(form.pattern, text);
        if (!m || !present(*m, form.place) || !present(*m, form.field)) continue;
        // Spaces and tabs trimmed from the captured place before the length check and name tests.
        auto place = prepared(group(*m, form.place), " \t");
        if (count(place) < 2) continue;
        auto wanted = wantOf(group(*m, form.field));
        // A saved name passes even when it would fail the notOwnName test.
        if (SavedPlace::called(place, saved)) return ask(place, wanted, true);
        if (Find::has(notOwnName, place)) continue;
        return ask(place, wanted, true);
    }
    return std::nullopt;
}

// Judges words handed in with the want already known, and always returns a name found this way as
// not plain.
std::optional<PlaceAsk> PlaceAsk::named(std::string_view words, Want want, const std::vector<SavedPlace>& saved) {
    auto stripped = withoutFirst(myWordAnyLanguage, words);
    if (SavedPlace::called(words, saved) || SavedPlace::called(stripped, saved)) return ask(stripped, want, true);
    if (SavedPlace::kindOf(stripped)) {
        // A kind counts only when a possessive was cut or it is the home word itself.
        if (stripped != words || stripped == "집" || platform::lowercased(stripped) == "home")
            return ask(stripped, want, true);
        return std::nullopt;
    }
    // Any Hangul syllable sends the words through the Korean name test, and a pass also needs more
    // than 2 non-blank characters.
    if (Find::has(hangulSyllable, words)) {
        if (!isName(words)) return std::nullopt;
        if (nonWhitespaceCount(words) > 2) return ask(string(words), want, false);
        return std::nullopt;
    }
    auto pieces = TextScan::spaceSeparated(words);
    if (pieces.size() > 6) return std::nullopt;
    if (std::all_of(pieces.begin(), pieces.end(),
                    [](const string& token) { return Find::has(genericPossessive, token); }))
        return std::nullopt;
    // A generic last word refuses unless there are two or more pieces and the words carry an area.
    if (!pieces.empty() && Find::has(genericExactly, pieces.back()) && !(pieces.size() >= 2 && hasArea(words)))
        return std::nullopt;
    if (Find::has(pronounsAndVerbs, words)) return std::nullopt;
    return ask(string(words), want, false);
}

// Looser than the plain test in english: any piece starting with a capital is enough here.
bool PlaceAsk::isPlainly(std::string_view words) {
    if (Find::has(koreanVenueEnding, words)) return true;
    if (hasArea(words)) return true;
    if (Find::has(englishVenueEnding, words) && words.find(' ') != std::string_view::npos) return true;
    auto pieces = TextScan::spaceSeparated(words);
    return std::any_of(pieces.begin(), pieces.end(), [](const string& token) { return beginsUpper(token); });
}

// Returns the trimmed text itself when the whole message is nothing but a place name, and none
// otherwise.
std::optional<string> PlaceAsk::bare(std::string_view text) {
    auto prepared = velmoran::prepared(text, " \n.!~");
    auto n = count(prepared);
    // The trim set matches read's, but the length range is 3 to 48 characters.
    if (n < 3 || n > 48 || prepared.find('\n') != string::npos) return std::nullopt;
    if (Find::has(bareRejects, prepared)) return std::nullopt;
    auto pieces = TextScan::spaceSeparated(prepared);
    if (pieces.empty() || pieces.size() > 6 || AskText::spokenToSomeone(prepared)) return std::nullopt;

    if (Find::has(hangulSyllable, prepared)) {
        // Korean bare names have at most 4 pieces and no lone jamo or digits.
        if (pieces.size() >= 5 || Find::has(jamoOrDigit, prepared)) return std::nullopt;
        // Without a name ending, the words need two or more pieces and at least one area piece.
        bool endsLikeName = Find::has(koreanNameEnding, pieces.back());
        if (!endsLikeName) {
            bool area = std::any_of(pieces.begin(), pieces.end(),
                                    [](const string& token) { return Area::named(token).has_value(); });
            if (pieces.size() < 2 || !area) return std::nullopt;
        }
        if (Find::has(sentenceEnding, prepared) && !endsLikeName) return std::nullopt;
        // A non-last piece with a particle or verb ending refuses, unless that piece is an area.
        for (std::size_t i = 0; i + 1 < pieces.size(); ++i)
            if (Find::has(wordEnding, pieces[i]) && !Area::named(pieces[i])) return std::nullopt;
        // Passes when the name test holds once a branch suffix is cut, or when the text ends in 역.
        if (isName(withoutLast(branchEnding, prepared))) return prepared;
        if (Find::has(stationEnding, prepared)) return prepared;
        return std::nullopt;
    }

    std::vector<string> lower;
    for (const auto& token : pieces) lower.push_back(platform::lowercased(token));
    if (Find::has(leadingPreposition, lower.front())) return std::nullopt;
    // Stop words that can join a name, as in "Museum of Art", are let through; any other stop word
    // refuses.
    static constexpr std::string_view joining[] = {"of", "the", "and", "&", "on", "in", "at", "near"};
    for (const auto& token : lower) {
        if (Find::has(stopWord, token)) {
            if (std::find(std::begin(joining), std::end(joining), token) == std::end(joining)) return std::nullopt;
            continue;
        }
        // A token in either shorthand list, by its Shorthand key, or one that reads as laughter
        // refuses the text.
        auto key = Shorthand::key(token);
        if (Shorthand::en().count(key) || Shorthand::voice().count(key) || Find::has(laughter, token))
            return std::nullopt;
    }
    static constexpr std::string_view prepositions[] = {"on", "in", "at", "near"};
    // The index of the first preposition, or the size of the list when there is none.
    std::size_t at = lower.size();
    for (std::size_t i = 0; i < lower.size(); ++i)
        if (std::find(std::begin(prepositions), std::end(prepositions), lower[i]) != std::end(prepositions)) {
            at = i;
            break;
        }
    std::vector<string> head;
    // A preposition strictly inside splits head from tail, as "Cafe Luna on Main St" splits at
    // index 2 into head "Cafe Luna" and tail "Main St". The tail is accepted when the last word is
    // a venue head, the tail names an area, or every tail word is capitalised.
    if (at != lower.size() && at != 0 && at + 1 != lower.size()) {
        std::vector<string> part(pieces.begin() + static_cast<std::ptrdiff_t>(at) + 1, pieces.end());
        bool accepted = Find::has(venueHead, lower.back()) || Area::named(joined(part, 0, part.size())) ||
                        std::all_of(part.begin(), part.end(), [](const string& token) { return beginsUpper(token); });
        if (!accepted) return std::nullopt;
        head.assign(pieces.begin(), pieces.begin() + static_cast<std::ptrdiff_t>(at));
    } else {
        // Without such a split, the last word must be a venue head and the head is everything
        // before it, as "Harbor Bakery" gives head "Harbor".
        if (!Find::has(venueHead, lower.back())) return std::nullopt;
        head.assign(pieces.begin(), pieces.end() - 1);
    }
    if (head.empty()) return std::nullopt;
    // At least one head word of two or more characters must be outside the generic list.
    bool named = std::any_of(head.begin(), head.end(), [](const string& token) {
        return !Find::has(genericPossessive, token) && count(token) >= 2;
    });
    if (!named) return std::nullopt;
    // The person test is skipped when the last word is a venue head, so a person's name before a
    // venue word still passes.
    if (Names::personEn(joined(head, 0, head.size())) && !Find::has(venueHead, lower.back())) return std::nullopt;
    return prepared;
}

}  // namespace velmoran

// Whether a request asks where the user is, or to put in the current location.
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/Asking.hpp"
#include "VelmoranKit/Text/AskText.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran::Asking {
namespace {

// Strips trailing spaces, ?, !, ., ~ and ㅋ, ㅎ, ㅠ jamo: "나 어디야ㅋㅋ?" ends as "나 어디야".
const Find::Pattern placeTail("[ ?!.~ㅋㅎㅠ]+$");
const Find::Pattern whereAmIKo(
    "^(?:지금 |현재 )?(?:나|내가|난|나는) ?(?:지금 |현재 )?(?:여기(?:가)? ?)?어디(?:야|지|임|쯤이야|쯤이지|더라|인지 ?(?:알려|찾아|봐) ?줘)(?: 지금)?$");
const Find::Pattern whereIsHereKo("^(?:지금 |근데 )?여기(?:가)? ?(?:지금 )?어디(?:지|더라|쯤이지)$");
const Find::Pattern myPlaceKo(
    "^(?:지금 |현재 )?(?:내|나의) ?(?:지금 |현재 )?위치(?:를|가|는)? ?(?:좀 ?)?(?:어디(?:야|지)|뭐(?:야|지)|(?:알려|보여|보내|찍어|공유해?|넣어|적어|말해|찾아|입력해) ?줘|공유)?$");
// Also matches "현위치" and "지금위치", since the space is optional.
const Find::Pattern bareCurrent("^(?:현재|현|지금) ?위치$|^current location$");
const Find::Pattern whereAmIEn("^(?:where am i|where'?m i)(?: right now| now| at| at right now| currently| exactly)?$");
const Find::Pattern myLocationEn(
    "^(?:(?:please )?(?:share|show|insert|add|type|paste|send|get|give me|put in|write|find|tell me|show me|send me) |what(?:'s| is) )?my (?:current |exact )?location(?: right now| now)?$");
const Find::Pattern insertCurrentEn("^(?:insert|add|type|paste|put in|share|send) (?:the )?current location$");

}  // namespace

bool place(std::string_view request) {
    std::string text = platform::lowercased(request);
    // Curly apostrophes become straight so "where’m i" matches whereAmIEn.
    text = platform::replacedAll(text, "’", "'");
    text = Find::replace(placeTail, AskText::trimmed(text), "");
    // Requests over 40 by AskText::count are never taken as place asks.
    if (AskText::count(text) > 40) return false;
    // Read from the raw request, since placeTail has already stripped the question mark from text.
    const bool asked = request.ends_with("?");
    if (Find::has(whereAmIKo, text) || Find::has(whereIsHereKo, text) || Find::has(myPlaceKo, text)) return true;
    // A bare "현재 위치" counts only as an order: "현재 위치?" falls through to the English patterns and
    // fails.
    if (!asked && Find::has(bareCurrent, text)) return true;
    return Find::has(whereAmIEn, text) || Find::has(myLocationEn, text) || Find::has(insertCurrentEn, text);
}

}  // namespace velmoran::Asking

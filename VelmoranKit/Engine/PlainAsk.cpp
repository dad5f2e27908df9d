// The normalised form every calendar question reader works on.
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/PlainAsk.hpp"
#include "VelmoranKit/Text/AskText.hpp"
#include "VelmoranKit/Text/DateReader.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran::Asking {

namespace {

const Find::Pattern dateMarkers("⟦[0-9]+⟧");
const Find::Pattern clockKo(
    "(?:오전|오후|저녁|아침|새벽|밤|낮)?(?:에)? ?(?<![0-9])[0-9]{1,2}시(?!간)(?: ?반| ?[0-9]{1,2}분)?(?: ?(?:부터|에서|~|-) ?[0-9]{1,2}시(?: ?반)?)?(?: ?(?:까지|이후|이전|쯤|경|전))?");
const Find::Pattern dayPartKo("(?:이른 |늦은 )?(?:오전|오후|저녁|아침|새벽|점심|밤|낮)(?: ?시간)?(?=에|엔|은|는| |$)");
const Find::Pattern timeEn(
    "\\b(?:at |around |after |before |by )?[0-9]{1,2}(?::[0-9]{2})? ?(?:am|pm)\\b|\\b(?:at|after|before|around) [0-9]{1,2}(?::[0-9]{2})?(?![0-9a-z])|\\b(?:at )?(?:noon|midnight)\\b|\\b(?:in the |this )?(?:early |late )?(?:morning|afternoon|evening)\\b");
const Find::Pattern questionEnd("[?？][ .!~ㅋㅎㅠㅜ]*$");
const Find::Pattern trailingRun("[ ?？!.~,ㅋㅎㅠㅜ]+$");
const Find::Pattern spaces(" {2,}");
const Find::Pattern hangul("[가-힣]");

}  // namespace

std::optional<Plain> plain(std::string_view request, platform::Date now, const platform::Calendar& calendar) {
    const std::string trimmed = AskText::trimmed(AskText::lines(request));
    if (trimmed.empty() || AskText::count(trimmed) > 80 || trimmed.find('\n') != std::string::npos) {
        return std::nullopt;
    }
    const DateReader reader(trimmed, now, calendar, false);
    if (reader.unsure()) return std::nullopt;
    std::string text = Find::replace(dateMarkers, reader.rest(), std::string(dateMarker));
    text = Find::replace(clockKo, text, std::string(timeMarker));
    text = Find::replace(dayPartKo, text, std::string(timeMarker));
    text = Find::replace(timeEn, text, std::string(timeMarker));
    const bool question = text.ends_with("?") || text.ends_with("？") || Find::has(questionEnd, text);
    text = Find::replace(trailingRun, text, "");
    text = Find::replace(spaces, text, " ");
    // Only spaces are trimmed here, as the marker steps leave them.
    while (!text.empty() && text.front() == ' ') text.erase(0, 1);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (text.empty()) return std::nullopt;
    return Plain{text, question, Find::has(hangul, text)};
}

}  // namespace velmoran::Asking

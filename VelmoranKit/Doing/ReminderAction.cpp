#include "VelmoranKit/Doing/ReminderAction.hpp"

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Doing/EventReader.hpp"
#include "VelmoranKit/Doing/ReaderText.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/TextScan.hpp"

namespace velmoran::ReminderAction {
namespace {

const Find::Pattern mark{"¦(?: ?(?:까지|전에|에|안에|중에))?"};
const Find::Pattern doubleSpaces{" {2,}"};
const Find::Pattern deadlineWords{
    R"((?:^| )(?:까지|전에|안에)(?= |$)|\b(?:by|before|on|at|until)$|^(?:to|that|about|of|by|on|at|的|去) )"};
const Find::Pattern leadIn{"^(?:to|that i (?:have|need) to|that|about) "};
const Find::Pattern finalParticle{"(?<=[가-힣]{2})(?:을|를|은|는)$"};

}  // namespace

std::string title(std::string_view text, platform::Date now, const platform::Calendar& calendar,
                  std::string_view language) {
    auto t = EventReader::bare(text, now, calendar);
    t = Find::replace(mark, t, " ");
    t = Find::replace(doubleSpaces, t, " ");
    t = ReaderText::trimmed(t, U" ,.-–·:");
    t = Find::replace(deadlineWords, t, " ");
    t = ReaderText::trimmed(t, U" ");
    t = Find::replace(leadIn, t, "");
    t = ReaderText::trimmed(t, U" ,.-");
    t = Find::replace(finalParticle, t, "");
    if (language == "ko" || language == "ja" || language == "zh") return t;
    return ReaderText::capitalised(t);
}

}  // namespace velmoran::ReminderAction

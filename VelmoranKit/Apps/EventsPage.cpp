/*
 * Parses the text with the parser's second argument false, then true; an absent text gives
 * nothing.
 */
#include "VelmoranKit/Apps/EventsPage.hpp"

namespace velmoran {

std::optional<platform::Date> EventsPage::Moment::withOffset(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    if (auto date = platform::iso8601::parse(*text, false)) return date;
    return platform::iso8601::parse(*text, true);
}

}  // namespace velmoran

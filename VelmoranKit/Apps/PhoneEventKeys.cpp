/*
 * Reads the device's event store to find which calendars belong to an account and which server
 * events it already holds; both answers are empty sets unless full event access is granted.
 */
#include "VelmoranKit/Apps/PhoneEventKeys.hpp"

#include "Platform/Foundation/CalendarMath.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Apps/AppText.hpp"

namespace velmoran {

namespace {

std::string normalized(std::string_view name) {
    return platform::lowercased(platform::trimWhitespaceAndNewlines(name));
}

}  // namespace

std::string PhoneEventKeys::key(const std::string& uid, platform::Date start, const platform::Calendar& calendar) {
    // The start is written by AppText::iso in the given calendar, so two keys match only when both
    // were built with the same calendar.
    return uid + "|" + AppText::iso(start, calendar);
}

bool EventKitKeys::readable() const {
    using platform::EventKit::AuthorizationStatus;
    return store_ && store_->authorizationStatus(platform::EventKit::EntityType::event) == AuthorizationStatus::fullAccess;
}

std::set<std::string> EventKitKeys::names(const std::string& email) const {
    std::set<std::string> out;
    if (!readable() || email.empty()) return out;
    const auto calendars = store_->calendars(platform::EventKit::EntityType::event);
    const std::string wanted = normalized(email);
    std::set<std::string> sources;
    // The first pass collects the sources of calendars titled with the address; the second takes
    // every calendar of those sources, including the address-titled one.
    for (const auto& calendar : calendars)
        if (calendar.source && normalized(calendar.title) == wanted) sources.insert(calendar.source->title);
    for (const auto& calendar : calendars)
        if (calendar.source && sources.contains(calendar.source->title)) out.insert(normalized(calendar.title));
    return out;
}

std::set<std::string> EventKitKeys::keys(platform::Date from, platform::Date to) const {
    std::set<std::string> out;
    if (!readable()) return out;
    // Events without a non-empty server identifier are skipped, since no account event could share
    // their key.
    for (const auto& event : store_->events(from, to, {}))
        if (event.externalIdentifier && !event.externalIdentifier->empty())
            out.insert(key(*event.externalIdentifier, event.start, calendar_));
    return out;
}

}  // namespace velmoran

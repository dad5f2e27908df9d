/*
 * Reads the connected Google accounts' calendar lists and events and keeps the user's per-calendar
 * choices in each account's record in the hub's book. loadCalendars fetches a fresh list, carries
 * earlier choices over to it and stores it; kept and choose then read back or change that stored
 * list. calendars marks each calendar the device already shows by comparing normalized names, and
 * reach and events use only the calendars left switched on. events goes through hub.reading and
 * keeps each account's result in the hub's memo, keyed by account, bounds, links flag and shown
 * calendar ids.
 */
#include "VelmoranKit/Apps/GoogleCalendars.hpp"

#include <charconv>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "Platform/Runtime/Cancelled.hpp"
#include "Platform/Runtime/Caught.hpp"
#include "VelmoranKit/Apps/Connections.hpp"
#include "VelmoranKit/Apps/GoogleAPI.hpp"
#include "VelmoranKit/Apps/GoogleCalendar.hpp"
#include "VelmoranKit/Apps/OutlookCalendars.hpp"

namespace velmoran {

namespace {

// Names as the device and the services write them: composed, lower case,
// without surrounding spaces and tabs.
std::string normalized(std::string_view name) {
    // Composes first, then lowercases, then trims, so that differently encoded or padded forms of
    // one name compare equal.
    return std::string(platform::trimWhitespace(platform::lowercased(platform::nfc(name))));
}

// Duplicates that normalize to the same text collapse into one entry of the set.
std::set<std::string> normalized(const std::set<std::string>& names) {
    std::set<std::string> out;
    for (const auto& name : names) out.insert(normalized(name));
    return out;
}

// Seconds since 1970 in the shortest form that reads back exactly; a whole
// number keeps ".0", so keys do not depend on how the bound was computed.
std::string seconds(platform::Date date) {
    // to_chars without a format gives the shortest text that reads back to the same double.
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, date.unixSeconds());
    std::string text(buffer, error == std::errc() ? end : buffer);
    // A value of 86400 prints as "86400" and becomes "86400.0"; "1.5" already has a point, and
    // exponent, "inf" or "nan" forms are left as they are.
    if (text.find_first_of(".en") == std::string::npos) text += ".0";
    return text;
}

// Two calendars "a" and "b" give ids `["a", "b"]`, so the key is the account id, both bounds,
// "true" or "false", and that list, joined by "|". Calendar order is part of the key.
std::string readKey(const Account& account, platform::Date from, platform::Date to, bool links,
                    const std::vector<AccountCalendar>& shown) {
    std::string ids = "[";
    for (const auto& calendar : shown) ids += (ids.size() > 1 ? ", \"" : "\"") + calendar.id + "\"";
    ids += "]";
    return account.id() + "|" + seconds(from) + "|" + seconds(to) + "|" + (links ? "true" : "false") + "|" + ids;
}

// Keeps only calendars whose isOn holds; the order of the rest is unchanged.
std::vector<AccountCalendar> shownOf(std::vector<AccountCalendar> calendars) {
    std::erase_if(calendars, [](const AccountCalendar& calendar) { return !calendar.isOn(); });
    return calendars;
}

}  // namespace

// Each adapter is added only when its app is available, Google's before Outlook's.
std::vector<std::shared_ptr<AccountCalendars>> accountCalendars(const std::shared_ptr<Connections>& connections) {
    std::vector<std::shared_ptr<AccountCalendars>> adapters;
    if (connections->isAvailable(std::string(Connections::calendarApp)))
        adapters.push_back(std::make_shared<GoogleCalendars>(connections));
    if (connections->isAvailable(std::string(Connections::outlookApp)))
        adapters.push_back(std::make_shared<OutlookCalendars>(connections));
    return adapters;
}

std::vector<AccountCalendar> GoogleCalendars::loadCalendars(const Account& account,
                                                           const std::set<std::string>& onPhone,
                                                           std::stop_token stop) const {
    const auto& google = connections_->google();
    const auto loaded = GoogleCalendar(GoogleAPI(google)).calendars(account, Patience::app(), stop);
    // The whole stored list is replaced, so calendars absent from the fresh list lose their
    // earlier choice.
    google->book().change(account.subject, [&loaded](AccountRecord& record) {
        std::vector<AccountCalendar> kept;
        const auto stored = record.chosen.value_or(std::vector<AccountCalendar>{});
        for (auto calendar : loaded) {
            // A choice can come only from the stored list, never from the freshly read entry.
            calendar.choice.reset();
            for (const auto& before : stored)
                if (before.id == calendar.id || (calendar.isPrimary && before.isPrimary)) {
                    calendar.choice = before.choice;
                    break;
                }
            kept.push_back(std::move(calendar));
        }
        record.chosen = std::move(kept);
    });
    // The answer is read back from the book, so it shows what was stored and carries the device
    // marks.
    return kept(account, onPhone);
}

std::vector<AccountCalendar> GoogleCalendars::kept(const Account& account, const std::set<std::string>& onPhone) const {
    const auto record = connections_->google()->book().record(account.subject);
    if (!record) return {};
    // Without a record, or with a stored account that has no calendar list, the result is empty
    // rather than a default primary calendar.
    const auto stored = record->first.account();
    if (!stored.calendars) return {};
    return calendars(stored, onPhone);
}

std::vector<AccountCalendar> GoogleCalendars::choose(const std::string& id, bool shown, const Account& account,
                                                     const std::set<std::string>& onPhone) const {
    connections_->google()->book().change(account.subject, [&](AccountRecord& record) {
        // Before any list has been loaded there is nothing to choose, and the record stays as it
        // was.
        if (!record.chosen) return;
        for (auto& calendar : *record.chosen)
            if (calendar.id == id) {
                calendar.choice = shown;
                return;
            }
    });
    return kept(account, onPhone);
}

bool GoogleCalendars::answersAlone() const {
    // Passes an empty device set to reach, so no calendar counts as already shown on the device.
    return connections_->isConnected(std::string(Connections::calendarApp)) &&
           reach([](const std::string&) { return std::set<std::string>{}; }) == AccountReach::own;
}

std::vector<AccountCalendar> GoogleCalendars::calendars(const Account& account, const std::set<std::string>& onPhone) {
    // Before any list is loaded, a single primary calendar named after the account's email stands
    // in.
    auto list = account.calendars.value_or(
        std::vector<AccountCalendar>{AccountCalendar("primary", account.email, true, true, std::nullopt)});
    const auto names = normalized(onPhone);
    const bool emailOnPhone = names.contains(normalized(account.email));
    for (auto& calendar : list)
        calendar.isOnPhone = names.contains(normalized(calendar.name)) || (calendar.isPrimary && emailOnPhone);
    return list;
}

AccountReach GoogleCalendars::reach(const OnPhone& onPhone) const {
    // A failure to list the accounts is caught and answered with some rather than thrown.
    const auto found = platform::catching(
        [&] { return connections_->accounts(std::string(Connections::calendarApp)); }, [](const std::exception&) {});
    if (!found) return AccountReach::some;
    auto most = AccountReach::none;
    for (const auto& account : *found) {
        // An unreadable account or any shown primary calendar decides own at once. Otherwise a
        // shown non-primary calendar gives some, and no shown calendar at all gives none.
        if (account.isUnreadable) return AccountReach::own;
        for (const auto& calendar : shownOf(calendars(account, onPhone(account.email)))) {
            if (calendar.isPrimary) return AccountReach::own;
            most = AccountReach::some;
        }
    }
    return most;
}

std::vector<AccountEvent> GoogleCalendars::events(platform::Date from, platform::Date to, bool links,
                                                  const OnPhone& onPhone, std::stop_token stop) const {
    const auto calendar = platform::Calendar::current();
    const auto patience = Patience::run();
    auto& hub = *connections_;
    const std::string app(Connections::calendarApp);
    return hub.reading(
        app,
        [&] {
            std::vector<AccountEvent> events;
            const GoogleCalendar reader{GoogleAPI(hub.google())};
            // Events are appended account by account without re-sorting across accounts.
            for (const auto& account : hub.readable(app)) {
                const auto shown = shownOf(calendars(account, onPhone(account.email)));
                const auto key = readKey(account, from, to, links, shown);
                // A memo hit skips the network read. A miss reads the shown calendars through the
                // hub's workers and stores the result under the same key.
                auto read = hub.memo().get(key);
                if (read) {
                    // Kept events only while the account is still there.
                    hub.google()->stillConnected(account);
                } else {
                    read = reader.events(account, shown, from, to, links, calendar, patience, hub.workers(), stop);
                    hub.memo().put(key, *read);
                }
                events.insert(events.end(), read->begin(), read->end());
            }
            return events;
        },
        stop);
}

}  // namespace velmoran

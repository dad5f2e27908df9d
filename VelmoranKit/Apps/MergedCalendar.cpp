#include "VelmoranKit/Apps/MergedCalendar.hpp"

#include <algorithm>

#include "Platform/Runtime/Cancelled.hpp"

namespace velmoran {

MergedCalendar::MergedCalendar(std::shared_ptr<CalendarSource> phone, std::shared_ptr<PhoneEventKeys> keys,
                               std::vector<std::shared_ptr<AccountCalendars>> accounts, platform::Calendar calendar)
    : phone_(std::move(phone)),
      phoneEvents_(std::dynamic_pointer_cast<EventsSource>(phone_)),
      keys_(std::move(keys)),
      accounts_(std::move(accounts)),
      calendar_(std::move(calendar)) {}

std::vector<AccountEvent> MergedCalendar::accountEvents(platform::Date from, platform::Date to, bool links,
                                                        std::stop_token token) const {
    std::vector<AccountEvent> out;
    if (accounts_.empty()) return out;
    const AccountCalendars::OnPhone onPhone = [keys = keys_](const std::string& email) {
        return keys ? keys->names(email) : std::set<std::string>{};
    };
    std::set<std::string> seen = keys_ && phone_ ? keys_->keys(from, to) : std::set<std::string>{};
    for (const auto& account : accounts_) {
        platform::checkCancelled(token);
        // An account whose calendars the device shows in full adds nothing.
        if (account->reach(onPhone) == AccountReach::none) continue;
        for (auto& event : account->events(from, to, links, onPhone, token)) {
            if (!event.uid.empty() && !seen.insert(PhoneEventKeys::key(event.uid, event.event.start, calendar_)).second)
                continue;
            out.push_back(std::move(event));
        }
    }
    return out;
}

std::vector<CalendarEvent> MergedCalendar::events(platform::Date from, platform::Date to, std::stop_token token) {
    return events(from, to, false, token);
}

std::vector<CalendarEvent> MergedCalendar::events(platform::Date from, platform::Date to, bool links,
                                                  std::stop_token token) {
    std::vector<CalendarEvent> out;
    if (phoneEvents_) {
        if (const auto linked = std::dynamic_pointer_cast<LinkedEventsSource>(phoneEvents_))
            out = linked->events(from, to, links, token);
        else
            out = phoneEvents_->events(from, to, token);
    }
    for (auto& event : accountEvents(from, to, links, token)) {
        if (event.answer == AccountEvent::Answer::declined) continue;
        out.push_back(std::move(event.event));
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const CalendarEvent& a, const CalendarEvent& b) { return a.start < b.start; });
    return out;
}

std::vector<DateInterval> MergedCalendar::busy(platform::Date from, platform::Date to, std::stop_token token) {
    std::vector<DateInterval> out;
    if (phone_) out = phone_->busy(from, to, token);
    // An account's event takes the user's time as the device's do: not when
    // it lasts all day, is marked free, or the user declined it.
    for (const auto& event : accountEvents(from, to, false, token)) {
        if (!event.isBusy || event.event.isAllDay || event.answer == AccountEvent::Answer::declined) continue;
        out.emplace_back(event.event.start, std::max(event.event.start, event.event.end));
    }
    std::stable_sort(out.begin(), out.end(), [](const DateInterval& a, const DateInterval& b) { return a.start < b.start; });
    return out;
}

std::shared_ptr<MergedCalendar> MergedCalendar::without(const std::set<std::string>& apps) const {
    std::vector<std::shared_ptr<AccountCalendars>> kept;
    for (const auto& account : accounts_)
        if (!apps.contains(account->app())) kept.push_back(account);
    return std::make_shared<MergedCalendar>(phone_, keys_, std::move(kept), calendar_);
}

}  // namespace velmoran

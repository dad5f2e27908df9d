#pragma once
// A runner over in-memory device sources with a fixed now in a named time
// zone, and a sink that records what the run sends.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/CalendarMath.hpp"
#include "VelmoranKit/Engine/Runner.hpp"
#include "VelmoranKit/Engine/Sources.hpp"
#include "tests/support/ToolDoubles.hpp"

namespace velmoran::testing {

inline const platform::Calendar seoul{"gregorian", "Asia/Seoul", "en_US_POSIX"};
inline const platform::Calendar newYork{"gregorian", "America/New_York", "en_US_POSIX"};

// The moment of a wall-clock time in the calendar's zone.
inline platform::Date wall(const platform::Calendar& calendar, int year, int month, int day, int hour = 0,
                           int minute = 0) {
    const platform::CalendarMath math(calendar);
    return *math.settingTime(hour, minute, *math.date(year, month, day));
}

// Wednesday 11 March 2026, 10:00 in Seoul, and days of that month there.
inline const platform::Date seoulNow = wall(seoul, 2026, 3, 11, 10);
inline platform::Date kst(int day, int hour, int minute = 0) { return wall(seoul, 2026, 3, day, hour, minute); }

inline CalendarEvent event(std::string title, platform::Date start, platform::Date end, std::string location = {},
                           std::optional<std::string> link = std::nullopt, bool allDay = false) {
    CalendarEvent e;
    e.title = std::move(title);
    e.start = start;
    e.end = end;
    e.location = std::move(location);
    e.link = std::move(link);
    e.isAllDay = allDay;
    return e;
}

// Each event as "id state title", "result: ...", and the like.
class Recorder {
public:
    Runner::Emit sink() {
        return [this](const RunEvent& e) {
            std::lock_guard guard(lock_);
            events_.push_back(e);
        };
    }
    std::vector<std::string> lines() const {
        std::lock_guard guard(lock_);
        std::vector<std::string> out;
        for (const auto& e : events_) {
            if (const auto* s = e.as<RunEvent::Step>()) {
                out.push_back(s->step.id + " " + std::string(rawValue(s->step.state)) + " " + s->step.title);
            } else {
                out.push_back("other");
            }
        }
        return out;
    }
    bool empty() const {
        std::lock_guard guard(lock_);
        return events_.empty();
    }

private:
    mutable std::mutex lock_;
    std::vector<RunEvent> events_;
};

// Answers each name it is asked with the cards set for it.
class NamedContacts : public ContactsSource {
public:
    explicit NamedContacts(std::map<std::string, std::vector<ContactCard>> answers, bool limited = false)
        : answers_(std::move(answers)), limited_(limited) {}
    std::vector<ContactCard> find(const std::string& name, std::stop_token) override {
        std::lock_guard guard(lock_);
        asked_.push_back(name);
        const auto found = answers_.find(name);
        return found == answers_.end() ? std::vector<ContactCard>{} : found->second;
    }
    bool isLimited() const override { return limited_; }
    std::vector<std::string> asked() const {
        std::lock_guard guard(lock_);
        return asked_;
    }

private:
    std::map<std::string, std::vector<ContactCard>> answers_;
    bool limited_;
    mutable std::mutex lock_;
    std::vector<std::string> asked_;
};

inline ContactCard card(std::string name, bool exact, std::vector<Labelled> phones = {},
                        std::string organization = {}) {
    ContactCard c;
    c.name = std::move(name);
    c.isExact = exact;
    c.phones = std::move(phones);
    c.organization = std::move(organization);
    return c;
}

inline Runner runnerAt(const platform::Calendar& calendar, platform::Date now, ToolBox tools = {}) {
    Runner runner;
    runner.tools = std::move(tools);
    runner.request.calendar = calendar;
    runner.request.now = now;
    runner.request.languages = {"en", "ko"};
    return runner;
}

// A tool box with a calendar (busy times and events) and nothing else.
inline ToolBox calendarTools(std::vector<CalendarEvent> events, std::vector<DateInterval> busy = {}) {
    auto calendar = std::make_shared<MemoryCalendar>(std::move(events), std::move(busy));
    ToolBox tools;
    tools.calendar = calendar;
    tools.events = calendar;
    return tools;
}

}  // namespace velmoran::testing

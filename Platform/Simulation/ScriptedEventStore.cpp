/*
 * Simulates a calendar store for tests in two parts. The read side answers authorization, events
 * and reminders from scripted lists and runs its asynchronous answers as TaskGroup tasks after a
 * settable delay, telling the callback when it was cancelled. The write side keeps saved events
 * and reminders numbered by one counter, made_. Once shareFile names a file, each access through
 * withItems reloads them from that file as JSON under a coordinated write and writes them back, so
 * stores sharing the file see one set of items; without a file they stay in memory.
 */
#include "Platform/Simulation/ScriptedEventStore.hpp"

#include <algorithm>
#include <stdexcept>
#include <type_traits>

#include "Platform/Foundation/Json.hpp"

#include "Platform/Foundation/AtomicFile.hpp"
#include "Platform/Foundation/FileCoordination.hpp"

#include <utility>

namespace velmoran::platform {

ScriptedEventStore::ScriptedEventStore(std::shared_ptr<Clock> clock) : clock_(std::move(clock)) {}

// Closing cancels the waiting later() tasks, which capture this, and waits for them within the
// group's limit before the members they use are destroyed; a task past the limit is reported as
// outlived.
ScriptedEventStore::~ScriptedEventStore() { tasks_.close(); }

void ScriptedEventStore::setStatus(EventKit::EntityType type, EventKit::AuthorizationStatus status) {
    std::lock_guard lock(mutex_);
    statuses_[type] = status;
}

void ScriptedEventStore::setRequestAnswer(EventKit::EntityType type, bool granted) {
    std::lock_guard lock(mutex_);
    answers_[type] = granted;
}

void ScriptedEventStore::setRequestFailure(std::exception_ptr error) {
    std::lock_guard lock(mutex_);
    requestFailure_ = std::move(error);
}

void ScriptedEventStore::setEvents(std::vector<EventKit::Event> events) {
    std::lock_guard lock(mutex_);
    events_ = std::move(events);
}

void ScriptedEventStore::setReminders(std::optional<std::vector<EventKit::Reminder>> reminders) {
    std::lock_guard lock(mutex_);
    reminders_ = std::move(reminders);
}

void ScriptedEventStore::setDelay(std::optional<Clock::Duration> delay) {
    std::lock_guard lock(mutex_);
    delay_ = delay;
}

int ScriptedEventStore::reads() const {
    std::lock_guard lock(mutex_);
    return reads_;
}

// A type with no scripted status reads notDetermined.
EventKit::AuthorizationStatus ScriptedEventStore::authorizationStatus(EventKit::EntityType type) const {
    std::lock_guard lock(mutex_);
    const auto found = statuses_.find(type);
    return found == statuses_.end() ? EventKit::AuthorizationStatus::notDetermined : found->second;
}

// Reads the delay under the lock, then waits on the clock in a group task and calls answer with
// true when cancelled. With a delay, cancelled is the negation of what the clock's sleep returns.
// With no delay, the task sleeps for Clock::Duration::max and always answers cancelled, so the
// request only ends when the group cancels it.
void ScriptedEventStore::later(std::function<void(bool cancelled)> answer) {
    std::optional<Clock::Duration> delay;
    {
        std::lock_guard lock(mutex_);
        delay = delay_;
    }
    tasks_.start([clock = clock_, delay, answer = std::move(answer)](std::stop_token token) {
        const bool answered =
            delay ? clock->sleep(*delay, token) : (clock->sleep(Clock::Duration::max(), token), false);
        answer(!answered);
    });
}

// The failure and answer are read only after the delay, so a test may change them while the
// request waits. A failure wins over a yes, a type with no scripted answer is refused, and only a
// grant changes the status, to fullAccess. A cancelled request reports a refusal with no error.
void ScriptedEventStore::requestFullAccess(EventKit::EntityType type,
                                           std::function<void(bool granted, std::exception_ptr error)> done) {
    later([this, type, done = std::move(done)](bool cancelled) {
        if (cancelled) {
            done(false, nullptr);
            return;
        }
        bool granted = false;
        std::exception_ptr failure;
        {
            std::lock_guard lock(mutex_);
            failure = requestFailure_;
            const auto found = answers_.find(type);
            granted = !failure && found != answers_.end() && found->second;
            if (granted) statuses_[type] = EventKit::AuthorizationStatus::fullAccess;
        }
        done(granted, failure);
    });
}

// Counts a read and keeps events overlapping from..to: the start lies before to, and the end lies
// after from or the start at or after from. With from 10 and to 20, an event 5..10 is left out,
// 10..10 is kept, 15..25 is kept and 20..30 is left out.
std::vector<EventKit::Event> ScriptedEventStore::events(Date from, Date to) {
    std::lock_guard lock(mutex_);
    ++reads_;
    std::vector<EventKit::Event> found;
    for (const auto& event : events_) {
        // An event whose end lies before its start is a moment at its start.
        const Date end = event.end < event.start ? event.start : event.end;
        if (event.start < to && (end > from || event.start >= from)) found.push_back(event);
    }
    return found;
}

// The read is counted at the request, before the delay, so reads() includes fetches still waiting
// or later cancelled. The reminders are copied after the delay, so a setReminders made meanwhile
// is seen; a cancelled fetch gets nullopt.
void ScriptedEventStore::fetchIncompleteReminders(
    std::function<void(std::optional<std::vector<EventKit::Reminder>>)> done) {
    {
        std::lock_guard lock(mutex_);
        ++reads_;
    }
    later([this, done = std::move(done)](bool cancelled) {
        if (cancelled) {
            done(std::nullopt);
            return;
        }
        std::optional<std::vector<EventKit::Reminder>> reminders;
        {
            std::lock_guard lock(mutex_);
            reminders = reminders_;
        }
        done(std::move(reminders));
    });
}

// --- the write side -------------------------------------------------------

namespace {

using nlohmann::json;

// A missing key and a value of the wrong type both give nullopt.
std::optional<std::string> optionalText(const json& in, const char* key) {
    if (auto it = in.find(key); it != in.end() && it->is_string()) return it->get<std::string>();
    return std::nullopt;
}

std::optional<Date> optionalDate(const json& in, const char* key) {
    if (auto it = in.find(key); it != in.end() && it->is_number()) return Date{it->get<double>()};
    return std::nullopt;
}

// Writes only the parts an alarm has; an alarm with neither becomes an empty object and reads back
// with neither.
json alarmsJson(const std::vector<EventKit::Alarm>& alarms) {
    json out = json::array();
    for (const auto& alarm : alarms) {
        json a = json::object();
        if (alarm.relativeOffset) a["offset"] = *alarm.relativeOffset;
        if (alarm.absoluteDate) a["date"] = alarm.absoluteDate->secondsSince2001;
        out.push_back(a);
    }
    return out;
}

// A missing alarms key reads as no alarms. An offset of the wrong type throws, while a date of the
// wrong type is dropped by optionalDate.
std::vector<EventKit::Alarm> alarmsFrom(const json& in) {
    std::vector<EventKit::Alarm> out;
    for (const auto& a : in.value("alarms", json::array())) {
        EventKit::Alarm alarm;
        if (a.contains("offset")) alarm.relativeOffset = a.at("offset").get<double>();
        alarm.absoluteDate = optionalDate(a, "date");
        out.push_back(alarm);
    }
    return out;
}

// Required fields are always written and optional ones only when present; eventFrom reads absent
// keys as nullopt, so a round trip keeps which fields were set. geo is a two-element array in pair
// order.
json eventJson(const EventKit::CalendarEvent& e) {
    json out{{"calendar", e.calendar}, {"title", e.title}, {"allDay", e.allDay},
             {"start", e.start.secondsSince2001}, {"end", e.end.secondsSince2001}, {"alarms", alarmsJson(e.alarms)}};
    if (e.eventIdentifier) out["id"] = *e.eventIdentifier;
    if (e.externalIdentifier) out["uid"] = *e.externalIdentifier;
    if (e.notes) out["notes"] = *e.notes;
    if (e.timeZone) out["timeZone"] = *e.timeZone;
    if (e.creationDate) out["created"] = e.creationDate->secondsSince2001;
    if (e.location) {
        out["location"] = json{{"title", e.location->title}};
        if (e.location->geoLocation)
            out["location"]["geo"] = json::array({e.location->geoLocation->first, e.location->geoLocation->second});
    }
    return out;
}

// Required keys are read with at(), so a record missing calendar, title, allDay, start or end
// throws and the whole load fails with it.
EventKit::CalendarEvent eventFrom(const json& in) {
    EventKit::CalendarEvent e;
    e.eventIdentifier = optionalText(in, "id");
    e.externalIdentifier = optionalText(in, "uid");
    e.calendar = in.at("calendar").get<std::string>();
    e.title = in.at("title").get<std::string>();
    e.notes = optionalText(in, "notes");
    e.allDay = in.at("allDay").get<bool>();
    e.timeZone = optionalText(in, "timeZone");
    e.start = Date{in.at("start").get<double>()};
    e.end = Date{in.at("end").get<double>()};
    e.creationDate = optionalDate(in, "created");
    e.alarms = alarmsFrom(in);
    if (auto it = in.find("location"); it != in.end()) {
        EventKit::StructuredLocation location{it->at("title").get<std::string>(), std::nullopt};
        if (auto geo = it->find("geo"); geo != it->end())
            location.geoLocation = std::make_pair(geo->at(0).get<double>(), geo->at(1).get<double>());
        e.location = location;
    }
    return e;
}

// Writes each date component only when it is set, through a table of key and member pointer pairs
// that partsFrom repeats, so both use the same six keys.
json partsJson(const DateComponents& d) {
    json out = json::object();
    const std::pair<const char*, const std::optional<int>*> numbers[] = {
        {"year", &d.year}, {"month", &d.month}, {"day", &d.day}, {"hour", &d.hour}, {"minute", &d.minute},
        {"second", &d.second}};
    for (const auto& [key, value] : numbers)
        if (*value) out[key] = **value;
    if (d.timeZone) out["timeZone"] = *d.timeZone;
    if (d.calendar) out["calendar"] = *d.calendar;
    return out;
}

// A key that is present sets the matching member; a value that is not an integer throws.
DateComponents partsFrom(const json& in) {
    DateComponents d;
    const std::pair<const char*, std::optional<int>*> numbers[] = {
        {"year", &d.year}, {"month", &d.month}, {"day", &d.day}, {"hour", &d.hour}, {"minute", &d.minute},
        {"second", &d.second}};
    for (const auto& [key, value] : numbers)
        if (in.contains(key)) *value = in.at(key).get<int>();
    d.timeZone = optionalText(in, "timeZone");
    d.calendar = optionalText(in, "calendar");
    return d;
}

// The identifier is always written, since reminderFrom requires id.
json reminderJson(const EventKit::CalendarReminder& r) {
    json out{{"id", r.calendarItemIdentifier}, {"calendar", r.calendar}, {"title", r.title},
             {"completed", r.completed}, {"alarms", alarmsJson(r.alarms)}};
    if (r.notes) out["notes"] = *r.notes;
    if (r.dueDateComponents) out["due"] = partsJson(*r.dueDateComponents);
    if (r.creationDate) out["created"] = r.creationDate->secondsSince2001;
    return out;
}

EventKit::CalendarReminder reminderFrom(const json& in) {
    EventKit::CalendarReminder r;
    r.calendarItemIdentifier = in.at("id").get<std::string>();
    r.calendar = in.at("calendar").get<std::string>();
    r.title = in.at("title").get<std::string>();
    r.notes = optionalText(in, "notes");
    r.completed = in.at("completed").get<bool>();
    if (in.contains("due")) r.dueDateComponents = partsFrom(in.at("due"));
    r.creationDate = optionalDate(in, "created");
    r.alarms = alarmsFrom(in);
    return r;
}

}  // namespace

// Runs change with mutex_ held. Without a shared file it calls change on the in-memory items. With
// a file it reloads saved_, savedReminders_ and made_ inside a coordinated write, runs change and
// writes all three back, even when change only reads, so identifiers keep counting from the shared
// made_. A file that cannot be read or is empty starts from no items.
template <typename Change>
auto ScriptedEventStore::withItems(Change&& change) const -> decltype(change()) {
    std::unique_lock lock(mutex_);
    if (file_.empty()) return change();
    // The optional stays empty if coordinate never runs the block, which is taken as a lock
    // failure; void changes store true only to mark that they ran.
    std::optional<std::conditional_t<std::is_void_v<decltype(change())>, bool, decltype(change())>> result;
    const std::filesystem::path file = file_;
    FileCoordination::coordinate(file, FileCoordination::Access::writing, [&] {
        const auto read = AtomicFile::read(file);
        // Cleared before reading, so a missing file leaves no items from an earlier access.
        saved_.clear();
        savedReminders_.clear();
        made_ = 0;
        if (read.status == AtomicFile::ReadResult::Status::ok && !read.bytes.empty()) {
            const json stored = json::parse(read.bytes);
            made_ = stored.value("made", 0);
            for (const auto& e : stored.value("events", json::array())) saved_.push_back(eventFrom(e));
            for (const auto& r : stored.value("reminders", json::array())) savedReminders_.push_back(reminderFrom(r));
        }
        if constexpr (std::is_void_v<decltype(change())>) {
            change();
            result = true;
        } else {
            result = change();
        }
        json stored{{"made", made_}, {"events", json::array()}, {"reminders", json::array()}};
        for (const auto& e : saved_) stored["events"].push_back(eventJson(e));
        for (const auto& r : savedReminders_) stored["reminders"].push_back(reminderJson(r));
        AtomicFile::write(file, stored.dump());
    });
    // Thrown only when the block never ran; otherwise the file has already been written.
    if (!result) throw std::runtime_error("the shared event store file cannot be locked");
    if constexpr (!std::is_void_v<decltype(change())>) return std::move(*result);
}

// From the next access on, the in-memory items are replaced by the file's.
void ScriptedEventStore::shareFile(std::filesystem::path file) {
    std::lock_guard lock(mutex_);
    file_ = std::move(file);
}

void ScriptedEventStore::setCalendars(EventKit::EntityType type, std::vector<EventKit::CalendarInfo> calendars,
                                      std::optional<std::string> defaultId) {
    std::lock_guard lock(mutex_);
    calendars_[type] = std::move(calendars);
    defaults_[type] = std::move(defaultId);
}

void ScriptedEventStore::setSavesFail(bool fail) {
    std::lock_guard lock(mutex_);
    savesFail_ = fail;
}

void ScriptedEventStore::setRemovalsFail(bool fail) {
    std::lock_guard lock(mutex_);
    removalsFail_ = fail;
}

void ScriptedEventStore::setSavesWithoutIdentifier(bool without) {
    std::lock_guard lock(mutex_);
    withoutIdentifier_ = without;
}

std::vector<EventKit::CalendarEvent> ScriptedEventStore::savedEvents() const {
    return withItems([&] { return saved_; });
}

std::vector<EventKit::CalendarReminder> ScriptedEventStore::savedReminders() const {
    return withItems([&] { return savedReminders_; });
}

// operator[] adds an empty entry for a type never set, so an unknown type gives no calendars
// rather than failing.
std::vector<EventKit::CalendarInfo> ScriptedEventStore::calendars(EventKit::EntityType type) {
    std::lock_guard lock(mutex_);
    return calendars_[type];
}

// An unset type gives nullopt the same way.
std::optional<std::string> ScriptedEventStore::defaultCalendar(EventKit::EntityType type) {
    std::lock_guard lock(mutex_);
    return defaults_[type];
}

// Searches the calendars of every type and returns the first with this identifier.
std::optional<EventKit::CalendarInfo> ScriptedEventStore::calendar(const std::string& identifier) {
    std::lock_guard lock(mutex_);
    for (const auto& [type, list] : calendars_)
        for (const auto& calendar : list)
            if (calendar.identifier == identifier) return calendar;
    return std::nullopt;
}

// A scripted save failure returns nullopt and stores nothing. Otherwise the copy gets the next
// made_ number and the current time: with made_ at 3 it becomes event-4. The stored copy always
// keeps its identifier; only the returned copy drops it when saves are scripted without
// identifiers, so savedEvents and event() still find it.
std::optional<EventKit::CalendarEvent> ScriptedEventStore::saveEvent(const EventKit::CalendarEvent& event) {
    return withItems([&]() -> std::optional<EventKit::CalendarEvent> {
        if (savesFail_) return std::nullopt;
        EventKit::CalendarEvent kept = event;
        kept.eventIdentifier = "event-" + std::to_string(++made_);
        kept.creationDate = Date::now();
        saved_.push_back(kept);
        if (withoutIdentifier_) kept.eventIdentifier.reset();
        return kept;
    });
}

// Shares made_ with events, so after event-4 the next reminder is reminder-5.
std::optional<EventKit::CalendarReminder> ScriptedEventStore::saveReminder(const EventKit::CalendarReminder& reminder) {
    return withItems([&]() -> std::optional<EventKit::CalendarReminder> {
        if (savesFail_) return std::nullopt;
        EventKit::CalendarReminder kept = reminder;
        kept.calendarItemIdentifier = "reminder-" + std::to_string(++made_);
        kept.creationDate = Date::now();
        savedReminders_.push_back(kept);
        return kept;
    });
}

// Same overlap rule as the scripted events read; an empty calendars list matches every calendar.
std::vector<EventKit::CalendarEvent> ScriptedEventStore::events(Date from, Date to,
                                                                const std::vector<std::string>& calendars) {
    return withItems([&] {
        ++reads_;
        std::vector<EventKit::CalendarEvent> found;
        for (const auto& event : saved_) {
            const bool inCalendar =
                calendars.empty() || std::find(calendars.begin(), calendars.end(), event.calendar) != calendars.end();
            const Date end = event.end < event.start ? event.start : event.end;
            if (inCalendar && event.start < to && (end > from || event.start >= from)) found.push_back(event);
        }
        return found;
    });
}

// The lists are copied into the task so the caller's vector need not outlive it. Saved reminders
// are read after the delay; completed ones and those outside the lists are left out, and an empty
// lists matches every list.
void ScriptedEventStore::fetchIncompleteReminders(
    const std::vector<std::string>& lists,
    std::function<void(std::optional<std::vector<EventKit::CalendarReminder>>)> done) {
    {
        std::lock_guard lock(mutex_);
        ++reads_;
    }
    later([this, lists, done = std::move(done)](bool cancelled) {
        if (cancelled) {
            done(std::nullopt);
            return;
        }
        auto found = withItems([&] {
            std::vector<EventKit::CalendarReminder> kept;
            for (const auto& reminder : savedReminders_)
                if (!reminder.completed &&
                    (lists.empty() || std::find(lists.begin(), lists.end(), reminder.calendar) != lists.end()))
                    kept.push_back(reminder);
            return kept;
        });
        done(std::move(found));
    });
}

// Returns the first saved event with this identifier, or nullopt.
std::optional<EventKit::CalendarEvent> ScriptedEventStore::event(const std::string& identifier) {
    return withItems([&]() -> std::optional<EventKit::CalendarEvent> {
        for (const auto& event : saved_)
            if (event.eventIdentifier == identifier) return event;
        return std::nullopt;
    });
}

std::optional<EventKit::CalendarReminder> ScriptedEventStore::reminder(const std::string& identifier) {
    return withItems([&]() -> std::optional<EventKit::CalendarReminder> {
        for (const auto& reminder : savedReminders_)
            if (reminder.calendarItemIdentifier == identifier) return reminder;
        return std::nullopt;
    });
}

// Removes every event with this identifier and returns true even when none matched; it returns
// false only when removals are scripted to fail.
bool ScriptedEventStore::removeEvent(const std::string& identifier) {
    return withItems([&] {
        if (removalsFail_) return false;
        std::erase_if(saved_, [&](const auto& event) { return event.eventIdentifier == identifier; });
        return true;
    });
}

// Drops every saved event and numbers each given one anew from made_, replacing any identifier it
// carried, with one creation time for all; saved reminders stay.
void ScriptedEventStore::replaceEvents(const std::vector<EventKit::CalendarEvent>& events) {
    withItems([&] {
        saved_.clear();
        const Date now = Date::now();
        for (const auto& event : events) {
            EventKit::CalendarEvent kept = event;
            kept.eventIdentifier = "event-" + std::to_string(++made_);
            kept.creationDate = now;
            saved_.push_back(std::move(kept));
        }
    });
}

// Returns true even when no reminder matched; it returns false only when removals are scripted to
// fail.
bool ScriptedEventStore::removeReminder(const std::string& identifier) {
    return withItems([&] {
        if (removalsFail_) return false;
        std::erase_if(savedReminders_,
                      [&](const auto& reminder) { return reminder.calendarItemIdentifier == identifier; });
        return true;
    });
}

}  // namespace velmoran::platform

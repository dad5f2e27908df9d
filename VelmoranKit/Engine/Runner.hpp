#pragma once
// The executor of one run: everything a run of a skill is given (its tools,
// the model that writes, the optional translator, the request), and the run
// itself, which passes every event on in order and gives the text to insert.
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Engine/CalendarEvent.hpp"
#include "VelmoranKit/Engine/ContactCard.hpp"
#include "VelmoranKit/Engine/DateInterval.hpp"
#include "VelmoranKit/Engine/DueDate.hpp"
#include "VelmoranKit/Engine/FreeTime.hpp"
#include "VelmoranKit/Engine/RunEvent.hpp"
#include "VelmoranKit/Engine/RunRequest.hpp"
#include "VelmoranKit/Engine/TextModel.hpp"
#include "VelmoranKit/Engine/Tools.hpp"

namespace velmoran {

class Problem;
struct ContactAsk;
enum class JobEventAsk;

struct Runner {
    using Emit = std::function<void(const RunEvent&)>;

    ToolBox tools;
    std::shared_ptr<TextModel> model;
    std::shared_ptr<TextTranslator> translator;  // may be absent
    RunRequest request;

    // Runs the request, passing `emit` every event of the run in order, and
    // returns the text to insert, or nothing when the run ends without one.
    // Throws a Choosing when the user must pick one of several found items, a
    // PlaceNeeded when the user must name a place, an AccessNeeded when a
    // needed app or permission is missing, an EngineError when the run cannot
    // be done, and platform::Cancelled once `token` is stopped.
    std::optional<std::string> run(const Emit& emit, std::stop_token token) const;

    // The sum of the problems' weights (10 for a grave fault, 1 for a light
    // one, repeats counted): attempts are compared by it.
    static int weight(const std::vector<Problem>& problems);

    // --- The device's data: calendar, contacts, reminders, music and place,
    // read through the tool box between a working and a done step, and the
    // answers made from them without a model. A source the tool box lacks
    // ends the read in AccessNeeded after its working step. Every read stops
    // with platform::Cancelled once `token` is stopped.

    // The apps that stand for a calendar.
    inline static const std::set<std::string, std::less<>> calendars{"calendar", "google-calendar",
                                                                     "outlook-calendar"};

    // What a writing prompt may quote of the user's calendar.
    struct CalendarData {
        std::string text;          // plain lines in the user's first person
        bool nothingFree = false;  // no free slot on any day read
        bool cannot = false;       // the one asked moment falls on busy time
        friend bool operator==(const CalendarData&, const CalendarData&) = default;
    };

    // The free time (and, with `titles`, the events) of the days `text`
    // speaks of, or of today and the next two days.
    CalendarData calendarData(std::string_view text, bool titles, bool links, bool korean, const Emit& emit,
                              std::stop_token token) const;
    // The busy time of the user's calendars, away days included.
    std::vector<DateInterval> readBusy(platform::Date from, platform::Date to, const Emit& emit,
                                       std::stop_token token) const;
    std::vector<CalendarEvent> readEvents(platform::Date from, platform::Date to, bool links, const Emit& emit,
                                          std::stop_token token) const;
    // "Today (Dec 12)", "Tomorrow (Dec 13)", else the day's label.
    std::string day(platform::Date date, bool korean) const;
    // A day label with the time: "Friday (Dec 12) at 9:30 AM".
    std::string at(platform::Date date, bool korean) const;
    // The ready sentence that offers `times`. (`template` is a keyword in C++.)
    std::string offerTemplate(const FreeTime::Offer& offer, const When& when, const std::vector<std::string>& times,
                              bool korean, bool casual) const;

    // The cards of the first name variant that finds an exact match, else
    // of the first that finds any.
    std::vector<ContactCard> people(const std::vector<std::string>& names, const Emit& emit,
                                    std::stop_token token) const;
    // The one card the names mean; refuses when none or several fit.
    ContactCard person(const std::vector<std::string>& names, const Emit& emit, std::stop_token token) const;
    // One line with the contact value a skill's instructions need of the
    // person the draft names; nothing when no contact value is wanted.
    std::optional<std::string> contactData(std::string_view instructions, std::string_view draft, const Emit& emit,
                                           std::stop_token token) const;
    std::vector<ReminderItem> openReminders(const Emit& emit, std::stop_token token) const;
    // The open reminders `text` asks about, as lines for a prompt.
    std::string reminderData(std::string_view text, const Emit& emit, std::stop_token token) const;
    // "Playing in Music: " and what is playing.
    std::string songData(const Emit& emit, std::stop_token token) const;
    // Where the user is, as the place source says it.
    std::string currentPlace(const Emit& emit, std::stop_token token) const;

    // The answer to a calendar question.
    std::string events(JobEventAsk ask, std::string_view text, bool korean, const Emit& emit,
                       std::stop_token token) const;
    // A message offering meeting times.
    std::string freeTime(std::string_view text, bool korean, const std::optional<std::string>& instructions,
                         const Emit& emit, std::stop_token token) const;
    // One contact's phone number, e-mail, address or birthday.
    std::string contact(const ContactAsk& ask, bool korean, const Emit& emit, std::stop_token token) const;
    // The open reminders a request asks about.
    std::string reminders(std::string_view text, bool korean, const Emit& emit, std::stop_token token) const;
    // The field's text with the user's current place put in.
    std::string place(std::string_view text, bool korean, const Emit& emit, std::stop_token token) const;
    // The language `text` is written in; refuses when the model cannot write it.
    std::string written(std::string_view text) const;
};

}  // namespace velmoran

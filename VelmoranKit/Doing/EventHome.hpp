#pragma once
// Where the event and reminder actions write: an event home is one place
// events can be added to (the device's calendars, a connected account's), a
// reminder home one place reminders can be added to. The actions hand a home
// what to make and keep the home's token of what it made, joined with the
// calendar or list it went to, so they can find and remove it again.
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Doing/Proposal.hpp"
#include "VelmoranKit/Find/Place.hpp"

namespace velmoran {

// One event to write.
struct EventToMake {
    std::string id;     // the proposal's id: every attempt at it shares this
    std::string title;  // one line, at most 200 characters
    Proposal::Span span;
    std::optional<Place> place;
    std::string notes;
    std::string calendar;  // the id of one of the home's calendar options
    std::optional<int> alert;  // minutes before the start

    friend bool operator==(const EventToMake&, const EventToMake&) = default;
};

// One reminder to write.
struct ReminderToMake {
    std::string id;
    std::string title;
    std::optional<Proposal::Due> due;
    std::string notes;
    std::string list;  // the id of one of the home's list options

    friend bool operator==(const ReminderToMake&, const ReminderToMake&) = default;
};

// What a home wrote or found: its own handle of the item, and a link to it.
struct Made {
    std::string token;
    std::optional<std::string> link;

    friend bool operator==(const Made&, const Made&) = default;
};

// The receipt token of an event or a reminder: the item's token in its home
// and the calendar or list it went to, joined by U+001F.
struct Token {
    static constexpr std::string_view separator = "\x1F";

    std::string item;
    std::string container;

    // Exactly two parts, either may be empty; nothing otherwise.
    static std::optional<Token> read(std::string_view text);
    std::string text() const { return item + std::string(separator) + container; }

    friend bool operator==(const Token&, const Token&) = default;
};

// Calls may overlap: the run lists calendars while the desk writes.
class EventHome {
public:
    virtual ~EventHome() = default;

    // "calendar" for the device's store, "google-calendar" for Google's.
    virtual std::string app() const = 0;
    // The calendars events can be added to, in the order offered; throws
    // AccessNeeded when the store may not be reached.
    virtual std::vector<Proposal::Choice::Option> calendars(std::stop_token token) = 0;
    // Throws ActionError: invalid on "container" for a calendar that is gone
    // or read-only, refused when the store did not take it, unknown when it
    // may have been written.
    virtual Made make(const EventToMake& event, std::stop_token token) = 0;
    // What an earlier attempt at this same event made no earlier than
    // `since`; throws only when it cannot look.
    virtual std::optional<Made> find(const EventToMake& event, platform::Date since, std::stop_token token) = 0;
    // An item that is gone already is no failure.
    virtual void remove(const std::string& item, const std::string& calendar, std::stop_token token) = 0;
};

class ReminderHome {
public:
    virtual ~ReminderHome() = default;

    virtual std::string app() const = 0;  // "reminders" for the device's store
    virtual std::vector<Proposal::Choice::Option> lists(std::stop_token token) = 0;
    virtual Made make(const ReminderToMake& reminder, std::stop_token token) = 0;
    virtual std::optional<Made> find(const ReminderToMake& reminder, platform::Date since, std::stop_token token) = 0;
    virtual void remove(const std::string& item, const std::string& list, std::stop_token token) = 0;
};

}  // namespace velmoran

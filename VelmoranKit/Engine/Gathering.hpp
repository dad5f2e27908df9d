#pragma once
// The facts a reply or a custom run gathers before it is written: which
// facts a request needs (read by rules), the words to look them up with, the
// record of what was found, the wordings that count as stating a fact, and
// the event or task a request means.
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Engine/CalendarEvent.hpp"
#include "VelmoranKit/Find/ContactAsk.hpp"

namespace velmoran::Gathering {

// What is wanted about an issue.
enum class IssueWant { state, due, person };
// What is wanted about a calendar event.
enum class EventWant { time, end, place, address, link };

std::string_view rawValue(IssueWant want);
std::optional<IssueWant> fromIssueWantRaw(std::string_view raw);
std::string_view rawValue(EventWant want);
std::optional<EventWant> fromEventWantRaw(std::string_view raw);

// One fact to gather.
struct Ask {
    // An issue named by its key.
    struct Issue {
        std::string key;
        std::vector<IssueWant> wants;
        friend bool operator==(const Issue&, const Issue&) = default;
    };
    // An issue found by capitalised words of the message.
    struct IssueWords {
        std::string words;
        std::vector<IssueWant> wants;
        friend bool operator==(const IssueWords&, const IssueWords&) = default;
    };
    // An issue named by a bare number of 2 to 6 digits.
    struct IssueNumber {
        std::string number;
        std::vector<IssueWant> wants;
        friend bool operator==(const IssueNumber&, const IssueNumber&) = default;
    };
    // A document page in a connected app; `link` when the notes speak of a link.
    struct Page {
        std::string app;
        std::string words;
        bool link = false;
        friend bool operator==(const Page&, const Page&) = default;
    };
    // A calendar event and which of its details (never empty).
    struct Event {
        std::vector<EventWant> wants;
        friend bool operator==(const Event&, const Event&) = default;
    };
    // Free time, with how many slots to offer when the notes say.
    struct Free {
        std::optional<int> count;
        friend bool operator==(const Free&, const Free&) = default;
    };
    // A contact's field.
    struct Contact {
        ContactAsk ask;
        friend bool operator==(const Contact&, const Contact&) = default;
    };
    // A place's address, or its phone number.
    struct Place {
        std::string words;
        bool phone = false;
        friend bool operator==(const Place&, const Place&) = default;
    };
    // A to-do; `named` when the notes speak of to-dos or reminders as such.
    struct Todo {
        bool named = false;
        friend bool operator==(const Todo&, const Todo&) = default;
    };

    std::variant<Issue, IssueWords, IssueNumber, Page, Event, Free, Contact, Place, Todo> value;

    friend bool operator==(const Ask&, const Ask&) = default;
};

// The asks of one request, in the order to gather them. `apps` holds the
// ids of the connected apps the run may read.
std::vector<Ask> asks(std::string_view notes, const std::optional<std::string>& message,
                      const std::optional<std::string>& instructions, const std::set<std::string, std::less<>>& apps);
// Issue keys ("ABC-12") of a text, each once, in text order.
std::vector<std::string> keys(std::string_view text);
// Search words for an issue named in a message: its capitalised words.
std::optional<std::string> issueWords(std::string_view message);
// A contact question inside longer notes.
std::optional<ContactAsk> contact(std::string_view notes);

// The words that name a document page next to an app's name; `called` is
// the app's spoken names (`AppAsks::Names::called`) of one of the apps of
// the app table.
std::optional<std::string> pageWords(std::string_view notes, std::string_view called);
struct PlaceWords {
    std::string words;
    bool phone = false;  // a phone number rather than an address or location
    friend bool operator==(const PlaceWords&, const PlaceWords&) = default;
};
// The place whose address, location or phone number the notes want.
std::optional<PlaceWords> placeWords(std::string_view notes);
struct Zone {
    std::string id;  // the time-zone database's identifier
    std::string ko;
    std::string en;
    friend bool operator==(const Zone&, const Zone&) = default;
};
// A time zone the text names together with a time word, or by abbreviation.
std::optional<Zone> zone(std::string_view text);
// The twelve zones, in the order they are tried.
const std::vector<Zone>& zones();

// What the gatherers found: plain lines for the model, facts whose presence
// in a result can be tested, and values to write into the notes.
struct Found {
    struct Fact {
        std::string said;                 // how the fact is to be stated
        std::vector<std::string> ways;    // any of these in a result states it
        std::vector<std::string> before;  // anchors to put it back in front of
        // A pattern whose match in a result means the fact was stated wrongly.
        std::optional<std::string> wrong;
        friend bool operator==(const Fact&, const Fact&) = default;
    };
    struct Put {
        std::string pattern;  // where in the notes the value belongs
        std::string value;
        bool replaces = false;  // else the value is attached to the match
        friend bool operator==(const Put&, const Put&) = default;
    };

    std::vector<std::string> lines;
    std::vector<Fact> facts;
    std::vector<Put> puts;

    friend bool operator==(const Found&, const Found&) = default;

    // The lines as the data block: "- " each, one per line.
    std::string data() const;
    // The notes with the puts applied, cleaned for the model.
    std::string fill(std::string_view notes, bool reply) const;
    // The `said` of each fact the result lacks, in fact order.
    std::vector<std::string> missing(std::string_view result) const;
    // The `said` of each fact the result states wrongly.
    std::vector<std::string> turned(std::string_view result) const;
    // The result with missing facts put back in front of their anchors.
    std::string mend(std::string_view result) const;
};

// The puts that write a due date where the notes speak of it.
void putDue(const std::string& due, Found& into);
// The wordings of an address a text may state it in.
std::vector<std::string> addressWays(const std::string& address);

// Notes without the phrases that ask the assistant to look something up.
std::string withoutLooking(std::string_view notes);

// The wordings that state a clock time, a day and an issue's state.
std::vector<std::string> clockWays(platform::Date date, const platform::Calendar& calendar);
std::vector<std::string> dayWays(platform::Date date, platform::Date now, const platform::Calendar& calendar);
std::vector<std::string> stateWords(std::string_view state);
std::optional<std::string> stateGloss(std::string_view state);

// Title words that say little about which event is meant.
const std::set<std::string, std::less<>>& generic();

// The event the notes and message ask about, or none unless it scores
// clearly or is the only candidate left.
std::optional<CalendarEvent> event(const std::vector<CalendarEvent>& events, std::string_view notes,
                                   const std::optional<std::string>& message, const std::vector<EventWant>& wants,
                                   platform::Date now, const platform::Calendar& calendar);
// The index of the to-do item (title, due) the notes and message mean.
std::optional<std::size_t> todo(const std::vector<std::pair<std::string, std::optional<std::string>>>& items,
                                std::string_view notes, const std::optional<std::string>& message);

}  // namespace velmoran::Gathering

#pragma once
// In-memory stand-ins for the sources of a run's tool box, a scripted find
// source and a scripted action performer. Each keeps what it was asked, so a
// test can check the calls as well as the answers.
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "VelmoranKit/Doing/ActionPerformer.hpp"
#include "VelmoranKit/Engine/Sources.hpp"
#include "VelmoranKit/Find/FindSource.hpp"

namespace velmoran::testing {

// Busy times and events; when `linked`, it also answers the linked reading,
// and the plain reading leaves the meeting links out.
class MemoryCalendar : public CalendarSource, public LinkedEventsSource {
public:
    explicit MemoryCalendar(std::vector<CalendarEvent> events = {}, std::vector<DateInterval> busy = {},
                            bool linked = true);

    std::vector<DateInterval> busy(platform::Date from, platform::Date to, std::stop_token token) override;
    std::vector<CalendarEvent> events(platform::Date from, platform::Date to, std::stop_token token) override;
    std::vector<CalendarEvent> events(platform::Date from, platform::Date to, bool links,
                                      std::stop_token token) override;

    // Thrown by every reading from now on (an AccessNeeded, say).
    void fail(std::exception_ptr error);

private:
    std::mutex lock_;
    std::vector<CalendarEvent> events_;
    std::vector<DateInterval> busy_;
    bool linked_;
    std::exception_ptr error_;
};

// Only busy times: a calendar that does not read events.
class BusyCalendar : public CalendarSource {
public:
    explicit BusyCalendar(std::vector<DateInterval> busy = {}) : busy_(std::move(busy)) {}
    std::vector<DateInterval> busy(platform::Date from, platform::Date to, std::stop_token token) override;

private:
    std::vector<DateInterval> busy_;
};

// A contact as a store keeps it: the names a search scores, and the card.
struct MemoryContact {
    std::string given;
    std::string family;
    std::string nickname;
    ContactCard card;  // isExact is set by the search
};

// Scores every contact's names as the address book does and returns the
// best-scoring ones, at most 12, sorted by name.
class MemoryContacts : public ContactsSource {
public:
    explicit MemoryContacts(std::vector<MemoryContact> contacts = {}, bool limited = false)
        : contacts_(std::move(contacts)), limited_(limited) {}

    std::vector<ContactCard> find(const std::string& name, std::stop_token token) override;
    bool isLimited() const override { return limited_; }
    std::vector<std::string> asked() const;

private:
    std::vector<MemoryContact> contacts_;
    bool limited_;
    mutable std::mutex lock_;
    std::vector<std::string> asked_;
};

class MemoryReminders : public RemindersSource {
public:
    explicit MemoryReminders(std::vector<ReminderItem> items = {}) : items_(std::move(items)) {}
    std::vector<ReminderItem> open(std::stop_token) override { return items_; }

private:
    std::vector<ReminderItem> items_;
};

// Where the device is, as a line of text; a full place and a last known
// coordinate when given (otherwise the interface's defaults answer).
class MemoryPlace : public PlaceSource {
public:
    explicit MemoryPlace(std::string line, std::optional<Coordinate> last = std::nullopt)
        : line_(std::move(line)), last_(last) {}

    std::string currentPlace(std::stop_token) override;
    std::optional<Coordinate> lastKnown() const override { return last_; }
    void fail(std::exception_ptr error) { error_ = std::move(error); }

private:
    std::string line_;
    std::optional<Coordinate> last_;
    std::exception_ptr error_;
};

class MemorySavedPlaces : public SavedPlaces {
public:
    explicit MemorySavedPlaces(std::vector<SavedPlace> places = {}) : places_(std::move(places)) {}
    std::vector<SavedPlace> all() const override { return places_; }

private:
    std::vector<SavedPlace> places_;
};

// A map service that answers each search and completion by its words,
// records every request, and fails on demand.
class ScriptedMaps : public MapSearch {
public:
    struct Asked {
        bool completion = false;
        MapQuery query;
        friend bool operator==(const Asked&, const Asked&) = default;
    };

    std::vector<Place> search(const MapQuery& query, std::stop_token token) override;
    std::vector<Place> complete(const MapQuery& query, std::stop_token token) override;
    std::optional<std::string> local(const Place& place, std::stop_token token) override;

    void answer(const std::string& words, std::vector<Place> places);
    void completion(const std::string& words, std::vector<Place> places);
    // Thrown by the search for these words.
    void fail(const std::string& words, std::exception_ptr error);
    // The local address for a place of this name.
    void localAddress(const std::string& name, std::string address);
    std::vector<Asked> asked() const;

private:
    mutable std::mutex lock_;
    std::map<std::string, std::vector<Place>> answers_;
    std::map<std::string, std::vector<Place>> completions_;
    std::map<std::string, std::exception_ptr> errors_;
    std::map<std::string, std::string> local_;
    std::vector<Asked> asked_;
};

// A find source that answers each ask by its words: items, or an error.
// Asks it has no answer for find nothing.
class ScriptedFindSource : public FindSource {
public:
    struct Answer {
        std::vector<FoundItem> items;
        std::exception_ptr error;
    };

    ScriptedFindSource(std::string app, FindGrammar grammar = {}) : app_(std::move(app)), grammar_(std::move(grammar)) {}

    std::string app() const override { return app_; }
    FindGrammar grammar() const override { return grammar_; }
    std::vector<FoundItem> find(const FindAsk& ask, platform::Date now, std::stop_token token) override;
    bool isReady() const override { return ready_; }

    // Answers for asks with these words.
    void answer(const std::string& words, std::vector<FoundItem> items);
    void fail(const std::string& words, std::exception_ptr error);
    // One item the source is sure of, for asks with these words.
    void certain(const std::string& words, FoundItem item);
    void setReady(bool ready) { ready_ = ready; }
    std::vector<FindAsk> asked() const;

private:
    std::string app_;
    FindGrammar grammar_;
    bool ready_ = true;
    mutable std::mutex lock_;
    std::map<std::string, Answer> answers_;
    std::vector<FindAsk> asked_;
};

// A performer whose reading, proposal, doing and undoing are scripted. By
// default it reads nothing, proposes an empty form of its kind, and does
// what it is asked with a receipt titled by the proposal's draft.
class ScriptedPerformer : public ActionPerformer {
public:
    explicit ScriptedPerformer(ActionKind kind) : kind_(std::move(kind)) {}

    const ActionKind& kind() const override { return kind_; }
    std::optional<ActionAsk> reads(const AskedDraft& draft) const override;
    Proposal propose(const ActionAsk& ask, const ActionContext& context, std::stop_token token) override;
    ActionReceipt perform(const Proposal& proposal, std::stop_token token) override;
    std::optional<ActionReceipt> alreadyDone(const Proposal& proposal, platform::Date since,
                                             std::stop_token token) override;
    void undo(const ActionReceipt& receipt, std::stop_token token) override;

    std::function<std::optional<ActionAsk>(const AskedDraft&)> reader;
    std::exception_ptr performError;  // thrown by perform() when set
    std::optional<ActionReceipt> done;  // what alreadyDone() answers
    std::exception_ptr doneError;       // thrown by alreadyDone() when set
    std::optional<platform::Date> doneAt;  // the receipts' time; now when unset
    // Runs inside perform() and alreadyDone() before they answer (a gate a
    // test opens, or a check of what the ledger holds meanwhile).
    std::function<void(std::stop_token)> during;

    int performed() const;
    // The `since` of every alreadyDone() asked.
    std::vector<platform::Date> askedSince() const;
    std::vector<ActionReceipt> undone() const;

private:
    ActionKind kind_;
    mutable std::mutex lock_;
    int performed_ = 0;
    std::vector<platform::Date> askedSince_;
    std::vector<ActionReceipt> undone_;
};

}  // namespace velmoran::testing

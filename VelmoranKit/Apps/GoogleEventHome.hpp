#pragma once
// Google Calendar as a place the event actions write to: the writable
// calendars of every Google account that may write, and events made, found
// again by the proposal they came from, and removed. Every write is sent
// once, so a write whose outcome is unknown stays unknown (MCPProblem::unsure)
// and is looked for before it is tried again.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VelmoranKit/Apps/GoogleAPI.hpp"
#include "VelmoranKit/Doing/EventHome.hpp"

namespace velmoran {

class Connections;
struct AccountCalendar;

// The reads and writes of one account's Google calendars.
class GoogleEvents {
public:
    // The private extended property an event keeps its proposal's id in.
    static constexpr std::string_view proposalKey = "velmoranProposal";

    explicit GoogleEvents(GoogleAPI api) : api_(std::move(api)) {}

    // The account's calendars that it may add events to (owner or writer).
    std::vector<AccountCalendar> writable(const Account& account, const Patience& patience,
                                          std::stop_token stop = {}) const;
    // Inserts the event; nothing when the answer names no event.
    std::optional<Made> insert(const Account& account, const std::string& calendar, const EventToMake& event,
                               const Patience& patience, std::stop_token stop = {}) const;
    // The event made for this proposal no earlier than `since`.
    std::optional<Made> made(const Account& account, const std::string& calendar, const std::string& proposal,
                             platform::Date since, const Patience& patience, std::stop_token stop = {}) const;
    // Deletes the event; one already gone counts as deleted.
    void remove(const Account& account, const std::string& calendar, const std::string& event,
                const Patience& patience, std::stop_token stop = {}) const;

    // The insert body of an event.
    static std::string body(const EventToMake& event);

private:
    GoogleAPI api_;
};

class GoogleEventHome final : public EventHome {
public:
    explicit GoogleEventHome(std::shared_ptr<Connections> hub);

    std::string app() const override;
    std::vector<Proposal::Choice::Option> calendars(std::stop_token token) override;
    Made make(const EventToMake& event, std::stop_token token) override;
    std::optional<Made> find(const EventToMake& event, platform::Date since, std::stop_token token) override;
    void remove(const std::string& item, const std::string& calendar, std::stop_token token) override;

private:
    // The account and calendar id of a calendar option's id; invalid
    // "container" when it names no account that may write.
    std::pair<Account, std::string> place(const std::string& option) const;

    std::shared_ptr<Connections> hub_;
    GoogleEvents events_;
};

}  // namespace velmoran

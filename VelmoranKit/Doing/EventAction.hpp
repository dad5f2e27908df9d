#pragma once
// The action that puts one event into the user's calendar: it reads an order
// to add an event (Korean, English, Japanese, Chinese), proposes a form with a
// title, a time, a place and a calendar, writes the confirmed event through
// one of its event homes, finds an event a lost attempt made, takes it back,
// and offers a line about it for a reply ("See you tomorrow at 3 PM!").
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "VelmoranKit/Doing/ActionPerformer.hpp"
#include "VelmoranKit/Doing/EventHome.hpp"
#include "VelmoranKit/Doing/EventReader.hpp"

namespace velmoran {

class EventAction : public ActionPerformer {
public:
    static constexpr std::string_view id = "calendar.event";

    // The homes' calendars are offered in this order.
    explicit EventAction(std::vector<std::shared_ptr<EventHome>> homes);

    const std::vector<std::shared_ptr<EventHome>>& homes() const { return homes_; }
    // A copy that writes to one more home, after these.
    std::shared_ptr<EventAction> adding(std::shared_ptr<EventHome> home) const;

    const ActionKind& kind() const override { return kind_; }
    std::optional<ActionAsk> reads(const AskedDraft& draft) const override;
    // Throws EngineError::refused with the user's sentence, AccessNeeded when
    // no home offers a calendar and one lacks access, and what the homes and
    // the context's place look-up throw.
    Proposal propose(const ActionAsk& ask, const ActionContext& context, std::stop_token token) override;
    ActionReceipt perform(const Proposal& proposal, std::stop_token token) override;
    std::optional<ActionReceipt> alreadyDone(const Proposal& proposal, platform::Date since,
                                             std::stop_token token) override;
    void undo(const ActionReceipt& receipt, std::stop_token token) override;
    using ActionPerformer::sentence;
    std::optional<std::string> sentence(const Proposal& proposal) const override;

    // Steps, open for tests.
    // The recent item the words point at, when it has a place.
    static std::optional<FoundItem> pointed(std::string_view words, const AskedDraft& draft);
    // Every calendar of the homes the run did not skip, in order.
    std::vector<Proposal::Choice::Option> calendars(const ActionContext& context, std::stop_token token) const;
    // The event a copied message speaks of.
    static EventRead ofMessage(std::string_view text, const ActionContext& context);
    // The id of the calendar a request names ("to my Work calendar").
    static std::optional<std::string> named(std::string_view text, const std::vector<Proposal::Choice::Option>& options);
    // The event a confirmed proposal asks for and the home it goes to;
    // throws ActionError::invalid.
    std::pair<EventToMake, std::shared_ptr<EventHome>> event(const Proposal& proposal) const;

private:
    ActionReceipt receipt(const Made& made, const EventToMake& event, const EventHome& home) const;

    std::vector<std::shared_ptr<EventHome>> homes_;
    ActionKind kind_;
};

}  // namespace velmoran

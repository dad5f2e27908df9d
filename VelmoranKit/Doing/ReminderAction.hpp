#pragma once
// The action that adds one reminder: it reads a request to be reminded of
// something or a to-do with a deadline, proposes a form with a title, a due
// date and a list, writes the confirmed reminder through its reminder home,
// finds one a lost attempt made and takes it back. Its title rule is also
// asked by the request planner: does a reminder request leave a title once
// its dates and times are taken out?
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Doing/ActionPerformer.hpp"
#include "VelmoranKit/Doing/EventHome.hpp"
#include "VelmoranKit/Text/When.hpp"

namespace velmoran {

class ReminderAction : public ActionPerformer {
public:
    static constexpr std::string_view id = "reminders.reminder";

    explicit ReminderAction(std::shared_ptr<ReminderHome> home);
    const std::shared_ptr<ReminderHome>& home() const { return home_; }

    const ActionKind& kind() const override { return kind_; }
    std::optional<ActionAsk> reads(const AskedDraft& draft) const override;
    // Throws EngineError::refused with the user's sentence, and what the
    // home throws (AccessNeeded among them).
    Proposal propose(const ActionAsk& ask, const ActionContext& context, std::stop_token token) override;
    ActionReceipt perform(const Proposal& proposal, std::stop_token token) override;
    std::optional<ActionReceipt> alreadyDone(const Proposal& proposal, platform::Date since,
                                             std::stop_token token) override;
    void undo(const ActionReceipt& receipt, std::stop_token token) override;

    // The reminder's title: the text without dates, times and deadline words,
    // with an upper-case first letter unless the language is ko, ja or zh.
    static std::string title(std::string_view text, platform::Date now, const platform::Calendar& calendar,
                             std::string_view language);
    // The due value a text names, read as `when`, and whether it was guessed.
    static std::pair<std::optional<Proposal::Due>, bool> due(std::string_view text, const When& when,
                                                             platform::Date now, const platform::Calendar& calendar);
    // The time zone a text names ("pst", "한국 시간"), or nothing.
    static std::optional<std::string> zone(std::string_view text);
    // The id of the list a request names ("to my groceries list").
    static std::optional<std::string> named(std::string_view text, const std::vector<Proposal::Choice::Option>& lists);
    // The reminder a confirmed proposal asks for; throws ActionError::invalid.
    static ReminderToMake reminder(const Proposal& proposal);

private:
    ActionReceipt receipt(const Made& made, const ReminderToMake& reminder) const;

    std::shared_ptr<ReminderHome> home_;
    ActionKind kind_;
};

}  // namespace velmoran

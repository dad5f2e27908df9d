/*
 * Declares two ActionPerformer kinds that each hold an Orders and a shared TaskHome: TaskAction
 * adds a task and TaskDoneAction ticks one off. Each builds its ActionKind once in its constructor
 * from the home's app name, and kind() hands out that one object. The lines below are shown to the
 * user when an action is refused or its outcome can't be told.
 */
#pragma once
// Adding one task to a connected task app: an order such as "add buy milk
// tomorrow to todoist" becomes a form (title, due date, list), then one task
// made through the app's home, found again after an interrupted attempt, and
// ticked off when taken back.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "VelmoranKit/Apps/Orders.hpp"
#include "VelmoranKit/Apps/TaskHome.hpp"
#include "VelmoranKit/Doing/ActionPerformer.hpp"

namespace velmoran {

class TaskAction final : public ActionPerformer {
public:
    TaskAction(Orders orders, std::shared_ptr<const TaskHome> home);

    const ActionKind& kind() const override { return kind_; }
    std::optional<ActionAsk> reads(const AskedDraft& draft) const override;
    Proposal propose(const ActionAsk& ask, const ActionContext& context, std::stop_token token) override;
    ActionReceipt perform(const Proposal& proposal, std::stop_token token) override;
    std::optional<ActionReceipt> alreadyDone(const Proposal& proposal, platform::Date since,
                                             std::stop_token token) override;
    void undo(const ActionReceipt& receipt, std::stop_token token) override;

    // Thrown when perform's write answers with no task and when alreadyDone's check fails.
    static constexpr std::string_view unknownLine = "It may have been added. Look in the app before you try again.";
    // Thrown by propose when the app offers no list.
    static constexpr std::string_view noListLine = "There's no list here that can be added to.";
    // Thrown by propose for words that name a repeating schedule.
    static constexpr std::string_view repeatsLine = "Velmoran adds one task at a time, not one that repeats.";

private:
    // The form as perform needs it after read has checked it: the account comes from the list
    // option's key and the list id from its second part.
    struct Values {
        std::string title;
        Account account;
        std::string list;
    };
    Values read(const Proposal& proposal) const;
    ActionReceipt receipt(const AppItem& item, const Proposal& proposal, const Account& account) const;

    Orders orders_;
    std::shared_ptr<const TaskHome> home_;
    ActionKind kind_;
};

class TaskDoneAction final : public ActionPerformer {
public:
    TaskDoneAction(Orders orders, std::shared_ptr<const TaskHome> home);

    const ActionKind& kind() const override { return kind_; }
    std::optional<ActionAsk> reads(const AskedDraft& draft) const override;
    Proposal propose(const ActionAsk& ask, const ActionContext& context, std::stop_token token) override;
    ActionReceipt perform(const Proposal& proposal, std::stop_token token) override;
    std::optional<ActionReceipt> alreadyDone(const Proposal& proposal, platform::Date since,
                                             std::stop_token token) override;
    void undo(const ActionReceipt& receipt, std::stop_token token) override;

    static constexpr std::string_view unknownLine =
        "It may have been ticked off. Look in the app before you try again.";
    // Thrown by propose when no open task matches the words.
    static constexpr std::string_view noTaskLine = "There's no task like that.";
    // Thrown by perform when the form no longer names a task.
    static constexpr std::string_view goneLine = "It isn't there any more.";

private:
    // (account key, item id, the option's title) of the confirmed task.
    std::optional<std::tuple<std::string, std::string, std::string>> task(const Proposal& proposal) const;
    // Built from the form rather than an app answer, since finishing returns no item.
    ActionReceipt receipt(const Proposal& proposal, const std::string& accountKey, const std::string& id,
                          const std::string& title) const;

    Orders orders_;
    std::shared_ptr<const TaskHome> home_;
    ActionKind kind_;
};

}  // namespace velmoran

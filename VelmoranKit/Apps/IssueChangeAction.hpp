#pragma once
// Changing one issue named by its key: moving it to another state, setting
// its due day, assigning it to the requester, or commenting on it. Which of
// the four is fixed when the performer is made; only a state change can be
// recognised after an interrupted attempt and put back.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "VelmoranKit/Apps/IssueHome.hpp"
#include "VelmoranKit/Apps/Orders.hpp"
#include "VelmoranKit/Doing/ActionPerformer.hpp"

namespace velmoran {

class IssueChangeAction final : public ActionPerformer {
public:
    enum class What { state, due, mine, comment };
    static constexpr What all[] = {What::state, What::due, What::mine, What::comment};
    static std::string_view rawValue(What what);

    IssueChangeAction(Orders orders, std::shared_ptr<const IssueHome> home, What what);

    What what() const { return what_; }
    const ActionKind& kind() const override { return kind_; }
    std::optional<ActionAsk> reads(const AskedDraft& draft) const override;
    Proposal propose(const ActionAsk& ask, const ActionContext& context, std::stop_token token) override;
    ActionReceipt perform(const Proposal& proposal, std::stop_token token) override;
    std::optional<ActionReceipt> alreadyDone(const Proposal& proposal, platform::Date since,
                                             std::stop_token token) override;
    void undo(const ActionReceipt& receipt, std::stop_token token) override;

    // The first of the states whose name the words give, letters and digits
    // alone compared; else the first whose name reads as the same stage.
    static std::optional<AccountChoice> pick(std::string_view words, const std::vector<AccountChoice>& states);

    static constexpr std::string_view changedLine = "It may have been changed. Look in the app before you try again.";
    static constexpr std::string_view addedLine = "It may have been added. Look in the app before you try again.";
    static constexpr std::string_view noIssueLine = "There's no issue by that number.";
    static constexpr std::string_view stuckLine = "It can't be moved from where it is.";
    static constexpr std::string_view noStateLine = "None of its states is called that.";
    static constexpr std::string_view cannotLine = "Velmoran can't do that here.";
    static constexpr std::string_view goneLine = "It isn't there any more.";

private:
    std::pair<Account, std::string> read(const Proposal& proposal) const;
    // The issue with that key (or id) in the first account that has it.
    std::optional<AppItem> lookUp(const std::string& key, const Account& account, std::stop_token token) const;
    std::string tokenText(const Proposal& proposal, const Account& account, const std::string& id) const;

    Orders orders_;
    std::shared_ptr<const IssueHome> home_;
    What what_;
    ActionKind kind_;
};

}  // namespace velmoran

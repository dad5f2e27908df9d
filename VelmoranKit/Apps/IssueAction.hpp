#pragma once
// Creating one issue in one connected tracker: an order such as "add fix
// login bug to linear" becomes a form to confirm (title, where it goes, and
// where the tracker has them a due date and an assign-to-me switch), then one
// issue made through the tracker's home, found again after an interrupted
// attempt, and taken back while the undo window lasts.
#include <memory>
#include <optional>
#include <string>

#include "VelmoranKit/Apps/IssueHome.hpp"
#include "VelmoranKit/Apps/Orders.hpp"
#include "VelmoranKit/Doing/ActionPerformer.hpp"

namespace velmoran {

class IssueAction final : public ActionPerformer {
public:
    IssueAction(Orders orders, std::shared_ptr<const IssueHome> home);

    const ActionKind& kind() const override { return kind_; }
    std::optional<ActionAsk> reads(const AskedDraft& draft) const override;
    Proposal propose(const ActionAsk& ask, const ActionContext& context, std::stop_token token) override;
    ActionReceipt perform(const Proposal& proposal, std::stop_token token) override;
    std::optional<ActionReceipt> alreadyDone(const Proposal& proposal, platform::Date since,
                                             std::stop_token token) override;
    void undo(const ActionReceipt& receipt, std::stop_token token) override;

    static constexpr std::string_view unknownLine = "It may have been created. Look in the app before you try again.";
    static constexpr std::string_view nowhereLine = "There's nowhere there that an issue can be made in.";

private:
    struct Values {
        std::string title;
        std::string container;
        bool mine = false;
        std::string notes;
        Account account;
        std::optional<platform::Date> due;
    };
    Values read(const Proposal& proposal) const;
    ActionReceipt receipt(const AppItem& item, const Proposal& proposal, const Account& account) const;
    std::string containerName() const;

    Orders orders_;
    std::shared_ptr<const IssueHome> home_;
    ActionKind kind_;
};

}  // namespace velmoran

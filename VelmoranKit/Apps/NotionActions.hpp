#pragma once
// Writing to the user's Notion: a new page made from an order or a copied
// message, and text added at the end of a page named in the order. Neither
// is taken back: Notion keeps what was written.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "VelmoranKit/Apps/NotionApp.hpp"
#include "VelmoranKit/Apps/Orders.hpp"
#include "VelmoranKit/Doing/ActionPerformer.hpp"

namespace velmoran {

class NotionPageAction final : public ActionPerformer {
public:
    NotionPageAction(Orders orders, NotionApp notion);

    const ActionKind& kind() const override { return kind_; }
    std::optional<ActionAsk> reads(const AskedDraft& draft) const override;
    Proposal propose(const ActionAsk& ask, const ActionContext& context, std::stop_token token) override;
    ActionReceipt perform(const Proposal& proposal, std::stop_token token) override;
    std::optional<ActionReceipt> alreadyDone(const Proposal& proposal, platform::Date since,
                                             std::stop_token token) override;
    void undo(const ActionReceipt& receipt, std::stop_token token) override;

    static constexpr std::string_view unknownLine = "It may have been created. Look in the app before you try again.";
    // The id of the private-draft option's container.
    static constexpr std::string_view draft = "draft";

private:
    struct Where {
        Account account;
        std::string page;
        std::string title;  // the option's
    };
    std::optional<Where> where(const Proposal& proposal) const;
    ActionReceipt receipt(const Proposal& proposal, const Account& account, const AppItem& page,
                          const std::string& title) const;

    Orders orders_;
    NotionApp notion_;
    ActionKind kind_;
};

class NotionAppendAction final : public ActionPerformer {
public:
    NotionAppendAction(Orders orders, NotionApp notion);

    const ActionKind& kind() const override { return kind_; }
    std::optional<ActionAsk> reads(const AskedDraft& draft) const override;
    Proposal propose(const ActionAsk& ask, const ActionContext& context, std::stop_token token) override;
    ActionReceipt perform(const Proposal& proposal, std::stop_token token) override;
    std::optional<ActionReceipt> alreadyDone(const Proposal& proposal, platform::Date since,
                                             std::stop_token token) override;
    void undo(const ActionReceipt& receipt, std::stop_token token) override;

    static constexpr std::string_view unknownLine = "It may have been added. Look in the app before you try again.";
    static constexpr std::string_view noPageLine = "There's no page like that.";
    static constexpr std::string_view goneLine = "It isn't there any more.";
    // Texts shorter than this, in letters and digits, are found in almost
    // any page, so a page's tail cannot tell whether they were added.
    static constexpr std::size_t leastTold = 12;

private:
    // (account key, page id, the option's title).
    std::optional<std::tuple<std::string, std::string, std::string>> page(const Proposal& proposal) const;
    ActionReceipt receipt(const Proposal& proposal, const std::string& accountKey, const std::string& id,
                          const std::string& title) const;

    Orders orders_;
    NotionApp notion_;
    ActionKind kind_;
};

}  // namespace velmoran

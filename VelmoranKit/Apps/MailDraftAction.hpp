#pragma once
// Saves a mail in the user's own account of one mail app as a draft, never
// sending it: a new mail to an address, or a reply to the latest mail from
// a named person, proposed as a form the user checks first.
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "VelmoranKit/Apps/AccountRecord.hpp"
#include "VelmoranKit/Apps/MailDraft.hpp"
#include "VelmoranKit/Doing/ActionPerformer.hpp"

namespace velmoran {

class Connections;

class MailDraftAction final : public ActionPerformer {
public:
    // The mail a reply answers, carried inside the proposal as JSON text.
    struct Answered {
        std::string account;  // provider ":" subject of the account the reply is saved with
        std::string id;
        std::string thread;
        std::string messageID;

        // Empty when it cannot be written.
        std::string text() const;
        // Nothing unless a JSON object holding the four keys as strings.
        static std::optional<Answered> read(std::string_view text);
        friend bool operator==(const Answered&, const Answered&) = default;
    };

    MailDraftAction(std::shared_ptr<Connections> connections, std::string app);

    const ActionKind& kind() const override { return kind_; }
    std::optional<ActionAsk> reads(const AskedDraft& draft) const override;
    Proposal propose(const ActionAsk& ask, const ActionContext& context, std::stop_token token) override;
    ActionReceipt perform(const Proposal& proposal, std::stop_token token) override;
    std::optional<ActionReceipt> alreadyDone(const Proposal& proposal, platform::Date since,
                                             std::stop_token token) override;
    // Always refused: a saved draft is the user's to change.
    void undo(const ActionReceipt& receipt, std::stop_token token) override;

    // The account and the draft a confirmed proposal holds; throws
    // ActionError::invalid on the field at fault.
    std::pair<Account, MailDraft> read(const Proposal& proposal) const;
    // "Re: " before a subject that does not already say it is a reply.
    static std::string replySubject(std::string_view subject);

private:
    ActionReceipt receipt(const KeptDraft& kept, const Proposal& proposal, const Account& account,
                          const MailDraft& draft) const;

    std::shared_ptr<Connections> connections_;
    std::string app_;
    ActionKind kind_;
};

}  // namespace velmoran

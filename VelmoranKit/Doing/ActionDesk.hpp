#pragma once
// Carries out confirmed proposals, each at most once: a second confirmation
// while the first runs joins it, one after it is done gets the same receipt,
// and an attempt whose outcome was lost (its process died, the service never
// answered) is settled by asking the performer whether it happened. Every
// attempt is noted in the shared action ledger, so this holds across
// processes too. Done actions can be taken back within their kind's window.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Foundation/Date.hpp"
#include "Platform/Runtime/Clock.hpp"
#include "Platform/Runtime/TaskGroup.hpp"
#include "VelmoranKit/Doing/ActionLedger.hpp"
#include "VelmoranKit/Doing/ActionPerformer.hpp"

namespace velmoran {

class ActionDesk {
public:
    using Now = std::function<platform::Date()>;
    using Settled = std::pair<Proposal, std::optional<ActionReceipt>>;

    // A note of doing younger than this, or renewed within it, belongs to an
    // attempt that may still be at work.
    static constexpr double lostAfter = 20;
    static constexpr std::chrono::seconds defaultRenewal{5};

    // `now` gives the wall time for the ledger, from any thread; `clock`
    // paces the renewals of running attempts' notes, every `renewEvery`.
    ActionDesk(std::vector<std::shared_ptr<ActionPerformer>> performers, std::shared_ptr<ActionLedger> ledger,
               Now now = platform::Date::now, std::shared_ptr<platform::Clock> clock = platform::Clock::system(),
               platform::Clock::Duration renewEvery = defaultRenewal);
    ~ActionDesk();
    ActionDesk(const ActionDesk&) = delete;
    ActionDesk& operator=(const ActionDesk&) = delete;

    std::optional<ActionKind> kind(std::string_view id) const;
    std::optional<std::string> sentence(const Proposal& proposal, const std::optional<ActionReceipt>& done) const;

    // Blocks until the attempt ends and gives its receipt; throws its error.
    // A caller whose token fires stops waiting (platform::Cancelled) while
    // the attempt goes on and records its outcome.
    ActionReceipt confirm(const Proposal& proposal, std::stop_token token = {});
    // How many callers wait on the attempt running for proposal `id` (0 when
    // none runs): a caller that joins late starts an attempt of its own.
    int waiting(std::string_view id) const;
    void undo(const ActionReceipt& receipt, std::stop_token token = {});
    // Receipts of done actions still within their undo window, newest first.
    std::vector<ActionReceipt> undoable() const;
    // Decides the attempts other processes (or this one, earlier) left in
    // doing; one pair per decided attempt, the receipt when it happened.
    std::vector<Settled> settle(std::stop_token token = {});

    static constexpr std::string_view cannotHere = "Velmoran can't do that here.";
    static constexpr std::string_view fillIn = "Fill this in first.";
    static constexpr std::string_view cannotNote =
        "Velmoran couldn't note that it is doing this, so it didn't. Unlock the iPhone and try again.";
    static constexpr std::string_view takenBack = "This was taken back. Ask for it again.";

private:
    struct Attempt;

    std::shared_ptr<ActionPerformer> performer(std::string_view kind) const;
    ActionReceipt carryOut(const Proposal& proposal, ActionPerformer& performer, std::stop_token token);
    // Records the receipt as done, with the proposal it carried out: a later
    // proposal of the same order is told by it.
    ActionReceipt finish(const ActionReceipt& receipt, const Proposal& proposal);
    void fail(const std::string& id);
    // Runs `call` while the proposal's note of doing is renewed.
    template <typename Call>
    auto renewing(const std::string& id, Call&& call) -> decltype(call());
    static bool isLost(const ActionLedger::Entry& entry, platform::Date now);

    std::vector<std::shared_ptr<ActionPerformer>> performers_;  // first of each kind
    std::shared_ptr<ActionLedger> ledger_;
    Now now_;
    std::shared_ptr<platform::Clock> clock_;
    platform::Clock::Duration renewEvery_;

    mutable std::mutex lock_;
    std::map<std::string, std::shared_ptr<Attempt>> running_;
    // Last: its tasks use everything above, so it goes first.
    platform::TaskGroup tasks_;
};

}  // namespace velmoran

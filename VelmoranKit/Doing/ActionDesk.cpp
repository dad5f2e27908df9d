#include "VelmoranKit/Doing/ActionDesk.hpp"

#include <algorithm>
#include <cmath>
#include <condition_variable>

#include "Platform/Foundation/Random.hpp"
#include "Platform/Runtime/Cancelled.hpp"

namespace velmoran {

using Entry = ActionLedger::Entry;
using State = ActionLedger::Entry::State;

// One carrying out of a proposal, shared by every caller waiting on it.
struct ActionDesk::Attempt {
    std::mutex lock;
    std::condition_variable_any ended;
    bool over = false;
    std::optional<ActionReceipt> receipt;
    std::exception_ptr error;
    int waiting = 0;  // callers inside `confirm`, for `waiting(id)`
};

namespace {

// The ledger reads every id back in upper case, as the platform writes
// UUIDs; a proposal or receipt may carry its id in either case. Ids are put
// in that one form wherever the desk keys, writes or looks an attempt up.
std::string keyed(std::string_view id) {
    auto upper = platform::uuidFromString(id);
    return upper ? std::move(*upper) : std::string(id);
}

Entry* firstWithId(std::vector<Entry>& entries, const std::string& id) {
    const std::string key = keyed(id);
    for (auto& entry : entries)
        if (keyed(entry.id) == key) return &entry;
    return nullptr;
}

void removeAll(std::vector<Entry>& entries, const std::string& id) {
    const std::string key = keyed(id);
    std::erase_if(entries, [&](const Entry& entry) { return keyed(entry.id) == key; });
}

// What a field holds as the user confirmed it: for a choice, the option
// taken, not the ones offered beside it (a later listing may order or cut
// them differently).
bool sameValue(const Proposal::Value& a, const Proposal::Value& b) {
    const auto* one = std::get_if<Proposal::Choice>(&a);
    const auto* other = std::get_if<Proposal::Choice>(&b);
    if (one && other) return one->selected == other->selected;
    return a == b;
}

// Two proposals ask for the same thing: the same kind with the same values
// in the same fields. What a receipt shows of the item (an issue's key
// before its title, a draft's subject) says nothing about the order.
bool sameOrder(const Proposal& one, const Proposal& other) {
    if (one.kind != other.kind || one.fields.size() != other.fields.size()) return false;
    for (std::size_t i = 0; i < one.fields.size(); ++i)
        if (one.fields[i].id != other.fields[i].id || !sameValue(one.fields[i].value, other.fields[i].value))
            return false;
    return true;
}

// The latest earlier attempt at the same order under another id, at work or
// done: a process that died while doing it and was asked again, or the same
// request asked once more. Its item may already be made, so it is looked for
// before anything is done.
const Entry* sameOrder(const std::vector<Entry>& entries, const Proposal& proposal) {
    const std::string self = keyed(proposal.id);
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (keyed(it->id) == self || !it->proposal) continue;
        if ((it->state == State::doing || (it->state == State::done && it->receipt)) &&
            sameOrder(*it->proposal, proposal))
            return &*it;
    }
    return nullptr;
}

}  // namespace

ActionDesk::ActionDesk(std::vector<std::shared_ptr<ActionPerformer>> performers,
                       std::shared_ptr<ActionLedger> ledger, Now now, std::shared_ptr<platform::Clock> clock,
                       platform::Clock::Duration renewEvery)
    : ledger_(std::move(ledger)), now_(std::move(now)), clock_(std::move(clock)), renewEvery_(renewEvery) {
    for (auto& performer : performers) {
        if (!performer) continue;
        const bool taken = std::any_of(performers_.begin(), performers_.end(), [&](const auto& kept) {
            return kept->kind().id == performer->kind().id;
        });
        if (!taken) performers_.push_back(std::move(performer));
    }
}

ActionDesk::~ActionDesk() { tasks_.close(); }

std::shared_ptr<ActionPerformer> ActionDesk::performer(std::string_view kind) const {
    for (const auto& performer : performers_)
        if (performer->kind().id == kind) return performer;
    return nullptr;
}

std::optional<ActionKind> ActionDesk::kind(std::string_view id) const {
    if (auto found = performer(id)) return found->kind();
    return std::nullopt;
}

std::optional<std::string> ActionDesk::sentence(const Proposal& proposal,
                                                const std::optional<ActionReceipt>& done) const {
    auto found = performer(proposal.kind);
    if (!found) return std::nullopt;
    return done ? found->sentence(proposal, done) : found->sentence(proposal);
}

bool ActionDesk::isLost(const Entry& entry, platform::Date now) {
    if (now.since(entry.at) <= lostAfter) return false;
    return !entry.renewed || now.since(*entry.renewed) > lostAfter;
}

ActionReceipt ActionDesk::confirm(const Proposal& proposal, std::stop_token token) {
    const std::string key = keyed(proposal.id);
    std::shared_ptr<Attempt> attempt;
    {
        std::lock_guard guard(lock_);
        if (auto it = running_.find(key); it != running_.end()) attempt = it->second;
    }
    if (!attempt) {
        auto doer = performer(proposal.kind);
        if (!doer) throw ActionError::refused(std::string(cannotHere));
        if (const auto missing = proposal.missing(); !missing.empty())
            throw ActionError::invalid(missing.front(), std::string(fillIn));

        std::lock_guard guard(lock_);
        // Another caller may have started it while this one checked.
        if (auto it = running_.find(key); it != running_.end()) {
            attempt = it->second;
        } else {
            attempt = std::make_shared<Attempt>();
            running_[key] = attempt;
            tasks_.start([this, attempt, key, proposal, doer](std::stop_token stop) {
                std::optional<ActionReceipt> receipt;
                std::exception_ptr error;
                try {
                    receipt = carryOut(proposal, *doer, stop);
                } catch (...) {
                    error = std::current_exception();
                }
                {
                    std::lock_guard guard(lock_);
                    running_.erase(key);
                }
                std::lock_guard ended(attempt->lock);
                attempt->receipt = std::move(receipt);
                attempt->error = error;
                attempt->over = true;
                attempt->ended.notify_all();
            });
        }
    }

    std::unique_lock wait(attempt->lock);
    ++attempt->waiting;
    const bool over = attempt->ended.wait(wait, token, [&] { return attempt->over; });
    --attempt->waiting;
    if (!over) throw platform::Cancelled{};
    if (attempt->error) std::rethrow_exception(attempt->error);
    return *attempt->receipt;
}

int ActionDesk::waiting(std::string_view id) const {
    std::shared_ptr<Attempt> attempt;
    {
        std::lock_guard guard(lock_);
        if (auto it = running_.find(keyed(id)); it != running_.end()) attempt = it->second;
    }
    if (!attempt) return 0;
    std::lock_guard guard(attempt->lock);
    return attempt->waiting;
}

template <typename Call>
auto ActionDesk::renewing(const std::string& id, Call&& call) -> decltype(call()) {
    if (!ledger_) return call();
    platform::Task renewer = tasks_.start([this, id](std::stop_token stop) {
        while (clock_->sleep(renewEvery_, stop)) {
            const platform::Date now = now_();
            ledger_->update(now, [&](std::vector<Entry>& entries) {
                if (Entry* entry = firstWithId(entries, id); entry && entry->state == State::doing)
                    entry->renewed = now;
            });
        }
    });
    struct Stop {
        platform::Task& renewer;
        ~Stop() {
            renewer.cancel();
            renewer.wait();
        }
    } stop{renewer};
    return call();
}

ActionReceipt ActionDesk::carryOut(const Proposal& proposal, ActionPerformer& doer, std::stop_token token) {
    const platform::Date attemptAt = now_();
    std::optional<Entry> previous, earlier;
    if (ledger_) {
        const bool noted = ledger_->update(attemptAt, [&](std::vector<Entry>& entries) {
            Entry* found = firstWithId(entries, proposal.id);
            if (found) previous = *found;
            if (const Entry* same = found ? nullptr : sameOrder(entries, proposal)) earlier = *same;
            if (!found || found->state == State::failed) {
                removeAll(entries, proposal.id);
                entries.push_back(Entry{keyed(proposal.id), State::doing, attemptAt, proposal, std::nullopt, std::nullopt});
            } else if (found->state == State::doing && isLost(*found, attemptAt)) {
                // Taken over in the same update that found it, so whoever
                // comes next sees an attempt at work.
                found->renewed = attemptAt;
            }
        });
        if (!noted) throw ActionError::refused(std::string(cannotNote));
    }

    if (previous) {
        switch (previous->state) {
            case State::failed:
                break;
            case State::doing: {
                if (!isLost(*previous, attemptAt)) throw ActionError::unknown(doer.kind().words.unknown);
                const auto found = renewing(proposal.id, [&] {
                    return doer.alreadyDone(proposal, previous->at, token);
                });
                if (found) return finish(*found, proposal);
                break;
            }
            case State::done:
                if (previous->receipt) return *previous->receipt;
                break;
            case State::undone:
                throw ActionError::refused(std::string(takenBack));
        }
    }

    try {
        if (earlier) {
            // Still at work elsewhere: its outcome decides this one too.
            if (earlier->state == State::doing && !isLost(*earlier, attemptAt))
                throw ActionError::unknown(doer.kind().words.unknown);
            std::optional<ActionReceipt> found;
            try {
                // Asked about the earlier proposal itself: a home may know
                // the item it made by the id that proposal gave it.
                found = renewing(proposal.id,
                                 [&] { return doer.alreadyDone(*earlier->proposal, earlier->at, token); });
            } catch (const ActionError& error) {
                // Done before, and nothing outside tells whether it still
                // stands (a comment, a due day): the same order is not done
                // twice.
                if (error.kind != ActionError::Case::unknown || earlier->state != State::done) throw;
                found = earlier->receipt;
            }
            if (found) {
                found->id = proposal.id;
                return finish(*found, proposal);
            }
        }
        return finish(renewing(proposal.id, [&] { return doer.perform(proposal, token); }), proposal);
    } catch (const ActionError& error) {
        if (error.kind != ActionError::Case::unknown) fail(proposal.id);
        throw;
    } catch (const platform::Cancelled&) {
        throw;
    } catch (...) {
        fail(proposal.id);
        throw;
    }
}

ActionReceipt ActionDesk::finish(const ActionReceipt& receipt, const Proposal& proposal) {
    if (ledger_)
        ledger_->update(now_(), [&](std::vector<Entry>& entries) {
            removeAll(entries, receipt.id);
            entries.push_back(Entry{keyed(receipt.id), State::done, receipt.doneAt, proposal, receipt, std::nullopt});
        });
    return receipt;
}

void ActionDesk::fail(const std::string& id) {
    if (!ledger_) return;
    ledger_->update(now_(), [&](std::vector<Entry>& entries) {
        if (Entry* entry = firstWithId(entries, id)) {
            entry->state = State::failed;
            entry->proposal.reset();
        }
    });
}

void ActionDesk::undo(const ActionReceipt& receipt, std::stop_token token) {
    auto doer = performer(receipt.kind);
    if (!doer) throw ActionError::refused(std::string(cannotHere));
    if (ledger_) {
        auto entries = ledger_->entries(now_());
        if (Entry* entry = firstWithId(entries, receipt.id); entry && entry->state == State::undone) return;
    }
    doer->undo(receipt, token);
    const platform::Date now = now_();
    if (ledger_)
        ledger_->update(now, [&](std::vector<Entry>& entries) {
            removeAll(entries, receipt.id);
            entries.push_back(Entry{keyed(receipt.id), State::undone, now, std::nullopt, std::nullopt, std::nullopt});
        });
}

std::vector<ActionReceipt> ActionDesk::undoable() const {
    std::vector<ActionReceipt> receipts;
    if (!ledger_) return receipts;
    const platform::Date now = now_();
    for (auto& entry : ledger_->entries(now)) {
        if (entry.state != State::done || !entry.receipt) continue;
        auto doer = performer(entry.receipt->kind);
        if (!doer || !doer->kind().undo) continue;
        const double window = std::floor(*doer->kind().undo);
        if (now.since(entry.receipt->doneAt) < window) receipts.push_back(std::move(*entry.receipt));
    }
    std::stable_sort(receipts.begin(), receipts.end(),
                     [](const ActionReceipt& a, const ActionReceipt& b) { return a.doneAt > b.doneAt; });
    return receipts;
}

std::vector<ActionDesk::Settled> ActionDesk::settle(std::stop_token token) {
    std::vector<Settled> settled;
    if (!ledger_) return settled;
    for (const Entry& entry : ledger_->entries(now_())) {
        if (entry.state != State::doing || !entry.proposal) continue;
        {
            std::lock_guard guard(lock_);
            if (running_.contains(keyed(entry.id))) continue;
        }
        const platform::Date now = now_();
        if (!isLost(entry, now)) continue;
        auto doer = performer(entry.proposal->kind);
        if (!doer) continue;
        // Claimed the way a confirmation takes a lost attempt over, so no
        // other process decides it at the same time.
        bool claimed = false;
        const bool written = ledger_->update(now, [&](std::vector<Entry>& entries) {
            Entry* current = firstWithId(entries, entry.id);
            if (current && current->state == State::doing && isLost(*current, now)) {
                current->renewed = now;
                claimed = true;
            }
        });
        if (!claimed || !written) continue;
        std::optional<ActionReceipt> found;
        try {
            found = renewing(entry.id, [&] { return doer->alreadyDone(*entry.proposal, entry.at, token); });
        } catch (...) {
            continue;
        }
        if (found) {
            finish(*found, *entry.proposal);
        } else {
            fail(entry.id);
        }
        settled.emplace_back(*entry.proposal, std::move(found));
    }
    return settled;
}

}  // namespace velmoran

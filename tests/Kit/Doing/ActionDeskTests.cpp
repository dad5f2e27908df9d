// The action desk in one process: scripted performers, a ledger in a
// temporary home, the wall time and the renewal pace both in the test's hand.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "Platform/Runtime/Cancelled.hpp"
#include "Platform/Runtime/Clock.hpp"
#include "VelmoranKit/Doing/ActionDesk.hpp"
#include "tests/support/TempHome.hpp"
#include "tests/support/ToolDoubles.hpp"
#include "tests/support/Waiting.hpp"

namespace velmoran {
namespace {

using namespace std::chrono_literals;
using platform::Date;
using testing::ScriptedPerformer;
using Entry = ActionLedger::Entry;
using State = ActionLedger::Entry::State;

constexpr const char* idA = "0F8FAD5B-D9CB-469F-A165-70867728950E";
const Date start{800000000};

ActionKind eventKind(std::optional<double> undo = 600) {
    return ActionKind{"calendar.event", "calendar",
                      ActionWords{"Add event", "Adding to your calendar", "In your calendar",
                                  "Taken out of your calendar",
                                  "It may have been added. Look in your calendar before you try again."},
                      undo};
}

Proposal proposal(const char* id = idA, const char* kind = "calendar.event") {
    Proposal p;
    p.id = id;
    p.kind = kind;
    p.app = "calendar";
    p.draft = "Lunch with Mina";
    p.language = "en";
    p.fields = {{"title", Proposal::Text{"Lunch"}, true, false, false, std::nullopt}};
    p.madeAt = start;
    return p;
}

// A gate a performer waits at until the test opens it.
class Gate {
public:
    void wait(std::stop_token token) {
        std::unique_lock lock(mutex_);
        reached_ = true;
        changed_.notify_all();
        changed_.wait(lock, token, [&] { return open_; });
    }
    bool reached() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 5s, [&] { return reached_; });
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable_any changed_;
    bool reached_ = false;
    bool open_ = false;
};

struct Desk {
    testing::TempHome home;
    std::shared_ptr<ScriptedPerformer> performer = std::make_shared<ScriptedPerformer>(eventKind());
    std::shared_ptr<ActionLedger> ledger = std::make_shared<ActionLedger>(home.path());
    std::shared_ptr<std::atomic<double>> now = std::make_shared<std::atomic<double>>(start.secondsSince2001);
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();

    explicit Desk(bool withLedger = true) {
        if (!withLedger) ledger.reset();
        performer->doneAt = start;
    }
    std::unique_ptr<ActionDesk> make(std::vector<std::shared_ptr<ActionPerformer>> performers = {}) {
        if (performers.empty()) performers = {performer};
        auto time = now;
        return std::make_unique<ActionDesk>(performers, ledger, [time] { return Date{time->load()}; }, clock);
    }
    void at(double seconds) { *now = start.secondsSince2001 + seconds; }
    void seed(std::vector<Entry> entries) {
        ASSERT_TRUE(ledger->update(Date{now->load()}, [&](auto& list) { list = std::move(entries); }));
    }
    std::vector<Entry> entries() { return ledger->entries(Date{now->load()}); }
};

ActionReceipt receiptAt(Date doneAt, const char* id = idA, const char* kind = "calendar.event") {
    return ActionReceipt(id, kind, "calendar", std::string("token-") + id, "Lunch with Mina", std::nullopt, doneAt);
}

template <typename Error>
Error thrownBy(const std::function<void()>& call) {
    try {
        call();
    } catch (const Error& error) {
        return error;
    }
    ADD_FAILURE() << "nothing was thrown";
    return Error(ActionError::refused("none"));
}

TEST(ActionDesk, previousEntryDecidesTheAttempt) {
    const Date at = start;
    const ActionReceipt earlier = receiptAt(start.adding(-5));
    struct Case {
        const char* name;
        std::vector<Entry> seeded;
        double confirmAfter;
        std::optional<ActionReceipt> alreadyDone;
        int performs;
        std::optional<ActionError> error;  // else the receipt
        std::optional<ActionReceipt> receipt;
        std::optional<State> after;
    };
    const auto doing = [&](std::optional<Date> renewed = std::nullopt) {
        return Entry{idA, State::doing, at, proposal(), std::nullopt, renewed};
    };
    const ActionError unknown = ActionError::unknown(eventKind().words.unknown);
    const Case cases[] = {
        {"nothing noted", {}, 0, std::nullopt, 1, std::nullopt, receiptAt(start), State::done},
        {"failed before", {Entry{idA, State::failed, at, std::nullopt, std::nullopt, std::nullopt}}, 1, std::nullopt, 1,
         std::nullopt, receiptAt(start), State::done},
        {"doing 20.0 s ago", {doing()}, 20.0, std::nullopt, 0, unknown, std::nullopt, State::doing},
        {"doing 20.5 s ago, not done", {doing()}, 20.5, std::nullopt, 1, std::nullopt, receiptAt(start), State::done},
        {"doing 20.5 s ago, done", {doing()}, 20.5, earlier, 0, std::nullopt, earlier, State::done},
        {"doing 30 s ago, renewed 20.0 s ago", {doing(at.adding(10))}, 30, std::nullopt, 0, unknown, std::nullopt,
         State::doing},
        {"doing 30 s ago, renewed 20.5 s ago", {doing(at.adding(9.5))}, 30, std::nullopt, 1, std::nullopt,
         receiptAt(start), State::done},
        {"doing in the future", {doing()}, -100, std::nullopt, 0, unknown, std::nullopt, State::doing},
        {"done with receipt", {Entry{idA, State::done, earlier.doneAt, std::nullopt, earlier, std::nullopt}}, 100, std::nullopt, 0,
         std::nullopt, earlier, State::done},
        {"done without receipt", {Entry{idA, State::done, at, std::nullopt, std::nullopt, std::nullopt}}, 100,
         std::nullopt, 1, std::nullopt, receiptAt(start), State::done},
        {"undone", {Entry{idA, State::undone, at, std::nullopt, std::nullopt, std::nullopt}}, 100, std::nullopt, 0,
         ActionError::refused("This was taken back. Ask for it again."), std::nullopt, State::undone},
    };
    for (const auto& c : cases) {
        Desk fixture;
        fixture.seed(c.seeded);
        fixture.performer->done = c.alreadyDone;
        fixture.at(c.confirmAfter);
        auto desk = fixture.make();
        if (c.error) {
            EXPECT_EQ(thrownBy<ActionError>([&] { desk->confirm(proposal()); }), *c.error) << c.name;
        } else {
            EXPECT_EQ(desk->confirm(proposal()), *c.receipt) << c.name;
        }
        EXPECT_EQ(fixture.performer->performed(), c.performs) << c.name;
        const auto entries = fixture.entries();
        ASSERT_EQ(entries.size(), 1u) << c.name;
        EXPECT_EQ(entries[0].state, *c.after) << c.name;
        if (c.after == State::done) {
            EXPECT_EQ(entries[0].receipt, c.receipt) << c.name;
            EXPECT_EQ(entries[0].at, c.receipt->doneAt) << c.name;
            // Kept with what it carried out, so the same order asked again
            // under another id is told by it.
            const bool notedBefore = !c.seeded.empty() && c.seeded[0].state == State::done && c.seeded[0].receipt;
            EXPECT_EQ(entries[0].proposal, notedBefore ? std::nullopt : std::optional<Proposal>(proposal())) << c.name;
        }
        // A lost note is asked about from the first attempt's time.
        if (!c.error && !c.seeded.empty() && c.seeded[0].state == State::doing) {
            EXPECT_EQ(fixture.performer->askedSince(), std::vector<Date>{at}) << c.name;
        }
    }
}

TEST(ActionDesk, performFailuresAreRecordedByKind) {
    struct Case {
        const char* name;
        std::exception_ptr error;
        State after;
        bool keepsProposal;
    };
    const Case cases[] = {
        {"refused", std::make_exception_ptr(ActionError::refused("No.")), State::failed, false},
        {"invalid", std::make_exception_ptr(ActionError::invalid("when", "Bad.")), State::failed, false},
        {"another error", std::make_exception_ptr(std::runtime_error("disk")), State::failed, false},
        {"unknown", std::make_exception_ptr(ActionError::unknown("Maybe.")), State::doing, true},
        {"cancelled", std::make_exception_ptr(platform::Cancelled{}), State::doing, true},
    };
    for (const auto& c : cases) {
        Desk fixture;
        auto desk = fixture.make();
        fixture.performer->performError = c.error;
        EXPECT_ANY_THROW(desk->confirm(proposal())) << c.name;
        auto entries = fixture.entries();
        ASSERT_EQ(entries.size(), 1u) << c.name;
        EXPECT_EQ(entries[0].state, c.after) << c.name;
        EXPECT_EQ(entries[0].at, start) << c.name;
        EXPECT_EQ(entries[0].proposal.has_value(), c.keepsProposal) << c.name;

        // A failed attempt is performed again; a doing one waits for settling.
        fixture.performer->performError = nullptr;
        fixture.at(1);
        if (c.after == State::failed) {
            EXPECT_EQ(desk->confirm(proposal()).id, idA) << c.name;
            EXPECT_EQ(fixture.performer->performed(), 2) << c.name;
        } else {
            EXPECT_EQ(desk->settle(), std::vector<ActionDesk::Settled>{}) << c.name;
            fixture.at(21);
            const auto settled = desk->settle();
            ASSERT_EQ(settled.size(), 1u) << c.name;
            EXPECT_EQ(settled[0], ActionDesk::Settled(proposal(), std::nullopt)) << c.name;
            EXPECT_EQ(fixture.entries()[0].state, State::failed) << c.name;
            EXPECT_EQ(fixture.performer->performed(), 1) << c.name;
        }
    }
}

TEST(ActionDesk, refusalsComeBeforeAnythingIsNoted) {
    Desk fixture;
    auto desk = fixture.make();
    Proposal stranger = proposal(idA, "mail.draft");
    stranger.fields[0].value = Proposal::Text{""};
    EXPECT_EQ(thrownBy<ActionError>([&] { desk->confirm(stranger); }),
              ActionError::refused("Velmoran can't do that here."));
    Proposal empty = proposal();
    empty.fields.push_back({"when", Proposal::Span{start, start.adding(-1), false, "UTC"}, true, false, false, {}});
    empty.fields[0].value = Proposal::Text{" "};
    EXPECT_EQ(thrownBy<ActionError>([&] { desk->confirm(empty); }), ActionError::invalid("title", "Fill this in first."));
    EXPECT_FALSE(std::filesystem::exists(fixture.ledger->url()));

    // A note that cannot be written stops the action.
    std::filesystem::create_directories(fixture.ledger->url());
    EXPECT_EQ(thrownBy<ActionError>([&] { desk->confirm(proposal()); }),
              ActionError::refused("Velmoran couldn't note that it is doing this, so it didn't. Unlock the iPhone "
                                   "and try again."));
    EXPECT_EQ(fixture.performer->performed(), 0);
    EXPECT_EQ(thrownBy<ActionError>([&] { desk->undo(receiptAt(start, idA, "mail.draft")); }),
              ActionError::refused("Velmoran can't do that here."));
}

TEST(ActionDesk, concurrentConfirmationsShareOneAttempt) {
    Desk fixture;
    auto desk = fixture.make();
    Gate gate;
    fixture.performer->during = [&](std::stop_token token) { gate.wait(token); };
    auto first = std::async(std::launch::async, [&] { return desk->confirm(proposal()); });
    ASSERT_TRUE(gate.reached());
    // While it runs, the desk answers other calls.
    EXPECT_EQ(desk->kind("calendar.event"), eventKind());
    EXPECT_TRUE(desk->undoable().empty());
    EXPECT_TRUE(desk->settle().empty());
    auto second = std::async(std::launch::async, [&] { return desk->confirm(proposal()); });
    ASSERT_TRUE(testing::eventually([&] { return desk->waiting(proposal().id) == 2; }));
    // A caller that stops waiting leaves the attempt running.
    std::stop_source impatient;
    auto third = std::async(std::launch::async, [&] { return desk->confirm(proposal(), impatient.get_token()); });
    impatient.request_stop();
    EXPECT_THROW(third.get(), platform::Cancelled);
    gate.open();
    const auto receipt = first.get();
    EXPECT_EQ(second.get(), receipt);
    EXPECT_EQ(fixture.performer->performed(), 1);
    EXPECT_EQ(fixture.entries()[0].state, State::done);

    // Errors reach every waiter too.
    Desk failing;
    auto other = failing.make();
    Gate shut;
    failing.performer->during = [&](std::stop_token token) { shut.wait(token); };
    failing.performer->performError = std::make_exception_ptr(ActionError::refused("No."));
    auto a = std::async(std::launch::async, [&] { return other->confirm(proposal()); });
    ASSERT_TRUE(shut.reached());
    auto b = std::async(std::launch::async, [&] { return other->confirm(proposal()); });
    // Only a caller already waiting shares the failure; one coming after it would try again.
    ASSERT_TRUE(testing::eventually([&] { return other->waiting(proposal().id) == 2; }));
    shut.open();
    EXPECT_THROW(a.get(), ActionError);
    EXPECT_THROW(b.get(), ActionError);
    EXPECT_EQ(failing.performer->performed(), 1);
}

TEST(ActionDesk, runningAttemptsRenewTheirNote) {
    Desk fixture;
    auto desk = fixture.make();
    Gate gate;
    fixture.performer->during = [&](std::stop_token token) { gate.wait(token); };
    auto first = std::async(std::launch::async, [&] { return desk->confirm(proposal()); });
    ASSERT_TRUE(gate.reached());
    ASSERT_TRUE(fixture.clock->waitForSleepers(1));
    fixture.at(30);
    fixture.clock->advance(ActionDesk::defaultRenewal);
    ASSERT_TRUE(testing::eventually([&] { return fixture.entries()[0].renewed == start.adding(30); }));
    EXPECT_EQ(fixture.entries()[0].at, start);

    // Another process's desk over the same file sees an attempt at work.
    auto otherPerformer = std::make_shared<ScriptedPerformer>(eventKind());
    auto other = fixture.make({otherPerformer});
    fixture.at(45);
    EXPECT_EQ(thrownBy<ActionError>([&] { other->confirm(proposal()); }).kind, ActionError::Case::unknown);
    EXPECT_TRUE(other->settle().empty());
    EXPECT_TRUE(otherPerformer->askedSince().empty());
    gate.open();
    EXPECT_EQ(first.get().id, idA);
    EXPECT_EQ(fixture.entries()[0].state, State::done);
    EXPECT_EQ(otherPerformer->performed(), 0);
}

TEST(ActionDesk, takeoverAndSettlingClaimTheNote) {
    Desk fixture;
    fixture.seed({Entry{idA, State::doing, start, proposal(), std::nullopt, std::nullopt}});
    fixture.at(25);
    Gate gate;
    fixture.performer->during = [&](std::stop_token token) { gate.wait(token); };
    auto desk = fixture.make();
    auto taking = std::async(std::launch::async, [&] { return desk->confirm(proposal()); });
    ASSERT_TRUE(gate.reached());  // inside alreadyDone
    // The same update that found the lost note renewed it.
    EXPECT_EQ(fixture.entries()[0].renewed, start.adding(25));
    EXPECT_EQ(fixture.entries()[0].at, start);
    auto other = fixture.make({std::make_shared<ScriptedPerformer>(eventKind())});
    EXPECT_TRUE(other->settle().empty());
    EXPECT_EQ(thrownBy<ActionError>([&] { other->confirm(proposal()); }).kind, ActionError::Case::unknown);
    gate.open();
    EXPECT_EQ(taking.get(), receiptAt(start));
    EXPECT_EQ(fixture.performer->askedSince(), std::vector<Date>{start});
    EXPECT_EQ(fixture.performer->performed(), 1);

    // settle() claims before asking; an alreadyDone that fails is skipped.
    Desk settling;
    settling.seed({Entry{idA, State::doing, start, proposal(), std::nullopt, std::nullopt}});
    settling.performer->doneError = std::make_exception_ptr(std::runtime_error("offline"));
    settling.at(21);
    auto desk2 = settling.make();
    EXPECT_TRUE(desk2->settle().empty());
    EXPECT_EQ(settling.entries()[0].renewed, start.adding(21));
    settling.performer->doneError = nullptr;
    settling.performer->done = receiptAt(start.adding(3));
    settling.at(42);
    const auto settled = desk2->settle();
    ASSERT_EQ(settled.size(), 1u);
    EXPECT_EQ(settled[0].second, receiptAt(start.adding(3)));
    EXPECT_EQ(settling.entries()[0].state, State::done);
    EXPECT_EQ(settling.performer->performed(), 0);
}

TEST(ActionDesk, anIdInLowerCaseIsTheSameAttempt) {
    // The ledger reads ids back upper-case; a proposal whose id came in
    // lower case must still find, fail and take back its own entry.
    const char* lower = "0f8fad5b-d9cb-469f-a165-70867728950e";
    Desk fixture;
    auto desk = fixture.make();
    fixture.performer->performError = std::make_exception_ptr(ActionError::refused("No."));
    EXPECT_THROW(desk->confirm(proposal(lower)), ActionError);
    auto entries = fixture.entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].id, idA);
    EXPECT_EQ(entries[0].state, State::failed);

    // Tried again, it is performed once more and noted done, in one entry.
    fixture.performer->performError = nullptr;
    fixture.at(1);
    const ActionReceipt receipt = desk->confirm(proposal(lower));
    EXPECT_EQ(fixture.performer->performed(), 2);
    entries = fixture.entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].state, State::done);
    // Confirmed again in either case: the same receipt, nothing done twice.
    EXPECT_EQ(desk->confirm(proposal(idA)).id, idA);
    EXPECT_EQ(desk->confirm(proposal(lower)).id, idA);
    EXPECT_EQ(fixture.performer->performed(), 2);

    desk->undo(receipt);
    entries = fixture.entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].state, State::undone);
    desk->undo(receiptAt(start, lower));
    EXPECT_EQ(fixture.performer->undone().size(), 1u);
}

TEST(ActionDesk, undoAndItsWindow) {
    Desk fixture;
    auto once = std::make_shared<ScriptedPerformer>(ActionKind{"mail.draft", "mail", {}, std::nullopt});
    auto fractional = std::make_shared<ScriptedPerformer>(ActionKind{"task.add", "tasks", {}, 600.9});
    auto desk = fixture.make({fixture.performer, once, fractional});
    const char* ids[] = {"11111111-1111-1111-1111-111111111111", "22222222-2222-2222-2222-222222222222",
                         "33333333-3333-3333-3333-333333333333", "44444444-4444-4444-4444-444444444444",
                         "55555555-5555-5555-5555-555555555555", "66666666-6666-6666-6666-666666666666"};
    const auto done = [](const ActionReceipt& receipt) {
        return Entry{receipt.id, State::done, receipt.doneAt, std::nullopt, receipt, std::nullopt};
    };
    fixture.seed({done(receiptAt(start.adding(-599.9), ids[0])), done(receiptAt(start.adding(-600), ids[1])),
                  done(receiptAt(start.adding(-10), ids[2], "mail.draft")),
                  done(receiptAt(start.adding(-599.5), ids[3], "task.add")),
                  done(receiptAt(start.adding(30), ids[4])), done(receiptAt(start.adding(-10), ids[5], "gone.kind"))});
    const auto listed = desk->undoable();
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].id, ids[4]);
    EXPECT_EQ(listed[1].id, ids[3]);
    EXPECT_EQ(listed[2].id, ids[0]);

    desk->undo(listed[2]);
    EXPECT_EQ(fixture.performer->undone(), std::vector<ActionReceipt>{listed[2]});
    desk->undo(listed[2]);  // already taken back: the performer is not asked again
    EXPECT_EQ(fixture.performer->undone().size(), 1u);
    EXPECT_EQ(fixture.entries().back(), (Entry{ids[0], State::undone, start, std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_EQ(desk->undoable().size(), 2u);
    EXPECT_EQ(thrownBy<ActionError>([&] { desk->confirm(proposal(ids[0])); }),
              ActionError::refused("This was taken back. Ask for it again."));
}

TEST(ActionDesk, anEarlierAttemptAtTheSameOrderIsLookedForBeforeDoingItAgain) {
    // The same order asked again under a new id (a keyboard killed and asked
    // again): what the earlier attempt made is found, not made twice.
    constexpr const char* idB = "6BA7B810-9DAD-41D1-80B4-00C04FD430C8";
    const Date at = start.adding(-60);
    ActionReceipt found = receiptAt(start, idB);
    // What a receipt shows is the item as made, not the order: an issue's
    // key before its title.
    ActionReceipt made = receiptAt(at);
    made.title = "acme/app#7 Lunch";
    Proposal other = proposal();
    other.fields[0].value = Proposal::Text{"Dinner"};
    // The same order offered among other options: only the one taken counts.
    const auto where = [](std::vector<std::string> offered) {
        Proposal p = proposal();
        Proposal::Choice choice;
        choice.selected = "acme/app";
        for (auto& id : offered) choice.options.emplace_back(id, id, "");
        p.fields.push_back({"container", choice, true, false, false, std::nullopt});
        return p;
    };
    const std::exception_ptr cannotTell =
        std::make_exception_ptr(ActionError::unknown("It may have been added. Look in your calendar before you try again."));
    ActionReceipt again = made;
    again.id = idB;
    struct Case {
        const char* name;
        Entry earlier;
        double confirmAfter;
        std::optional<ActionReceipt> alreadyDone;
        int performs;
        bool asked;
        bool unknown;
        Proposal asks = proposal(idB);
        std::exception_ptr doneError = nullptr;
        std::optional<ActionReceipt> gives = std::nullopt;
    };
    Proposal elsewhere = where({"acme/app", "acme/web"});
    elsewhere.id = idB;
    const Case cases[] = {
        {"done, its item found", {idA, State::done, at, proposal(), made, std::nullopt}, 0, found, 0, true, false},
        {"done, its item gone", {idA, State::done, at, proposal(), made, std::nullopt}, 0, std::nullopt, 1, true,
         false},
        {"done, another order", {idA, State::done, at, other, made, std::nullopt}, 0, found, 1, false, false},
        {"done, the same place among other options", {idA, State::done, at, where({"acme/web", "acme/app"}), made,
         std::nullopt}, 0, found, 0, true, false, elsewhere},
        {"done, and nothing tells whether it stands", {idA, State::done, at, proposal(), made, std::nullopt}, 0,
         std::nullopt, 0, true, false, proposal(idB), cannotTell, again},
        {"doing elsewhere now", {idA, State::doing, start, proposal(), std::nullopt, std::nullopt}, 10, found, 0,
         false, true},
        {"doing, lost, its item found", {idA, State::doing, at, proposal(), std::nullopt, std::nullopt}, 0, found, 0,
         true, false},
        {"doing another order", {idA, State::doing, at, other, std::nullopt, std::nullopt}, 0, found, 1, false, false},
    };
    for (const auto& c : cases) {
        Desk fixture;
        fixture.at(c.confirmAfter);
        fixture.seed({c.earlier});
        fixture.performer->done = c.alreadyDone;
        fixture.performer->doneError = c.doneError;
        auto desk = fixture.make();
        if (c.unknown) {
            EXPECT_EQ(thrownBy<ActionError>([&] { desk->confirm(c.asks); }).kind, ActionError::Case::unknown)
                << c.name;
        } else {
            const ActionReceipt receipt = desk->confirm(c.asks);
            EXPECT_EQ(receipt.id, idB) << c.name;
            if (!c.performs) {
                EXPECT_EQ(receipt, c.gives.value_or(found)) << c.name;
            }
        }
        EXPECT_EQ(fixture.performer->performed(), c.performs) << c.name;
        EXPECT_EQ(fixture.performer->askedSince(), c.asked ? std::vector<Date>{c.earlier.at} : std::vector<Date>{})
            << c.name;
    }
}

TEST(ActionDesk, withoutLedgerEveryConfirmationPerforms) {
    Desk fixture(false);
    auto desk = fixture.make();
    desk->confirm(proposal());
    desk->confirm(proposal());
    EXPECT_EQ(fixture.performer->performed(), 2);
    EXPECT_TRUE(desk->undoable().empty());
    EXPECT_TRUE(desk->settle().empty());
    desk->undo(receiptAt(start));
    desk->undo(receiptAt(start));
    EXPECT_EQ(fixture.performer->undone().size(), 2u);
}

TEST(ActionDesk, firstPerformerOfAKindIsUsedAndRelaysSentences) {
    Desk fixture;
    auto second = std::make_shared<ScriptedPerformer>(eventKind(std::nullopt));
    auto desk = fixture.make({fixture.performer, second});
    EXPECT_EQ(desk->kind("calendar.event"), eventKind());
    EXPECT_EQ(desk->kind("nothing"), std::nullopt);
    EXPECT_EQ(desk->sentence(proposal(), std::nullopt), std::nullopt);
    EXPECT_EQ(desk->sentence(proposal(idA, "nothing"), receiptAt(start)), std::nullopt);
    desk->confirm(proposal());
    EXPECT_EQ(fixture.performer->performed(), 1);
    EXPECT_EQ(second->performed(), 0);
}

}  // namespace
}  // namespace velmoran

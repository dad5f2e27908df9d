// The reminder action over a reminder home in memory.
#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "VelmoranKit/Doing/ReminderAction.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Engine/Tools.hpp"

namespace velmoran {
namespace {

using platform::Date;
using Option = Proposal::Choice::Option;

const platform::Calendar seoul{"gregorian", "Asia/Seoul", "ko_KR"};
const Date morning = Date::fromUnix(1772586000);  // Wednesday 4 March 2026, 10:00 in Seoul
const Date afternoon = Date::fromUnix(1772607600);  // the same day, 16:00
constexpr const char* idA = "0F8FAD5B-D9CB-469F-A165-70867728950E";

class MemoryReminders : public ReminderHome {
public:
    std::string app() const override { return "reminders"; }
    std::vector<Option> lists(std::stop_token) override {
        if (listsError) std::rethrow_exception(listsError);
        return lists_;
    }
    Made make(const ReminderToMake& reminder, std::stop_token) override {
        std::lock_guard guard(lock_);
        const std::string token = "R" + std::to_string(++count_);
        made[token] = reminder;
        return Made{token, std::nullopt};
    }
    std::optional<Made> find(const ReminderToMake& reminder, Date, std::stop_token) override {
        std::lock_guard guard(lock_);
        for (const auto& [token, kept] : made)
            if (kept.title == reminder.title) return Made{token, std::nullopt};
        return std::nullopt;
    }
    void remove(const std::string& item, const std::string& list, std::stop_token) override {
        std::lock_guard guard(lock_);
        removed.emplace_back(item, list);
        made.erase(item);
    }

    std::vector<Option> lists_ = {Option("inbox", "Reminders", "", std::string("reminders")),
                                  Option("groceries", "Groceries", "", std::string("reminders"))};
    std::exception_ptr listsError;
    std::map<std::string, ReminderToMake> made;
    std::vector<std::pair<std::string, std::string>> removed;

private:
    std::mutex lock_;
    int count_ = 0;
};

AskedDraft draft(std::string text, bool sure = false, std::optional<std::string> copied = {}) {
    AskedDraft d;
    d.text = std::move(text);
    d.language = "en";
    d.now = morning;
    d.calendar = seoul;
    d.isSure = sure;
    d.copied = std::move(copied);
    return d;
}

ActionContext context(Date now = morning) {
    ActionContext c;
    c.now = now;
    c.calendar = seoul;
    c.languages = {"en", "ko"};
    return c;
}

ActionAsk askOf(std::string about, std::optional<std::string> facts = {}, std::string language = "en",
                std::string draftText = "") {
    ActionAsk ask;
    ask.kind = "reminders.reminder";
    ask.draft = draftText.empty() ? about : draftText;
    ask.about = std::move(about);
    ask.facts = std::move(facts);
    ask.language = std::move(language);
    return ask;
}

std::string refusal(const std::function<void()>& call) {
    try {
        call();
    } catch (const EngineError& error) {
        return error.text();
    }
    return "(no refusal)";
}

TEST(ReminderActionPerformer, readsRemindersAndDeadlines) {
    ReminderAction action(std::make_shared<MemoryReminders>());
    EXPECT_EQ(action.kind().id, "reminders.reminder");
    EXPECT_EQ(action.kind().undo, 600);
    EXPECT_EQ(action.kind().words.unknown, "It may have been added. Look in your reminders before you try again.");
    struct Case {
        const char* name;
        AskedDraft draft;
        std::optional<std::string> about;
        std::optional<std::string> facts = std::nullopt;
    };
    const Case cases[] = {
        {"this, copied", draft("remind me about this", false, "Pay the plumber Friday"), "",
         "Pay the plumber Friday"},
        {"this, nothing copied", draft("remind me about this"), std::nullopt},
        {"a deadline, sure", draft(" 금요일까지 보고서 제출 ", true), "금요일까지 보고서 제출"},
        {"a deadline, not sure", draft("금요일까지 보고서 제출"), std::nullopt},
        {"an errand, sure", draft("pay the rent by Friday", true), "pay the rent by Friday"},
        {"an errand, not sure", draft("pay the rent by Friday"), std::nullopt},
        {"chat", draft("what a nice day"), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto ask = action.reads(c.draft);
        ASSERT_EQ(ask.has_value(), c.about.has_value()) << c.name;
        if (!ask) continue;
        EXPECT_EQ(ask->about, *c.about) << c.name;
        EXPECT_EQ(ask->facts, c.facts) << c.name;
        EXPECT_EQ(ask->draft, c.draft.text) << c.name;
        EXPECT_EQ(ask->recent, std::nullopt) << c.name;
    }
    const auto ordered = action.reads(draft("remind me to call mom tomorrow at 5pm"));
    ASSERT_TRUE(ordered);
    EXPECT_FALSE(ordered->about.empty());
}

TEST(ReminderActionPerformer, dueDatesAndZones) {
    struct Case {
        const char* name;
        const char* text;
        Date now;
        std::optional<Date> due;
        bool hasTime;
        bool guessed;
    };
    const Case cases[] = {
        {"clock time, later today", "call mom at 3pm", morning, Date::fromUnix(1772604000), true, true},
        {"clock time, past today", "call mom at 3pm", afternoon, Date::fromUnix(1772690400), true, true},
        {"spaced half-day", "send the form by 3 pm", morning, Date::fromUnix(1772604000), true, true},
        {"dotted half-day", "send the form by 3 p.m.", morning, Date::fromUnix(1772604000), true, true},
        {"dotted with minutes", "send the form by 2:30 p.m.", morning, Date::fromUnix(1772602200), true, true},
        {"a day, no time", "pay rent on Friday", morning, Date::fromUnix(1772722800), false, false},
        {"a day and evening", "call mom Friday evening", morning, Date::fromUnix(1772791200), true, true},
        {"a day and dinner plans", "금요일 저녁 약속 잡기", morning, Date::fromUnix(1772722800), false, false},
        {"nothing", "buy milk", morning, std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        const auto [due, guessed] = ReminderAction::due(c.text, When::parse(c.text, c.now, seoul), c.now, seoul);
        ASSERT_EQ(due.has_value(), c.due.has_value()) << c.name;
        EXPECT_EQ(guessed, c.guessed) << c.name;
        if (!due) continue;
        EXPECT_EQ(due->date, *c.due) << c.name;
        EXPECT_EQ(due->hasTime, c.hasTime) << c.name;
        EXPECT_EQ(due->zone, "Asia/Seoul") << c.name;
    }
    EXPECT_EQ(ReminderAction::zone("call at 9am pst"), "America/Los_Angeles");
    EXPECT_EQ(ReminderAction::zone("kst or pst?"), "America/Los_Angeles");
    EXPECT_EQ(ReminderAction::zone("한국 시간 3시"), "Asia/Seoul");
    EXPECT_EQ(ReminderAction::zone("3pm gmt+2"), std::nullopt);
    EXPECT_EQ(ReminderAction::zone("3pm utc"), "UTC");
}

// A "remind me" order read by the grammar and proposed: every way of writing
// the clock time that leaves the title whole also gives the due time, though
// the grammar trims the order's closing full stop ("3 p.m." ends as "3 p.m").
TEST(ReminderActionPerformer, everyClockFormGivesTheDueTime) {
    ReminderAction action(std::make_shared<MemoryReminders>());
    const Date threeToday = Date::fromUnix(1772604000);  // 15:00 in Seoul on the day of `morning`
    for (const char* clock : {"3 pm", "3pm", "3 p.m.", "3 P.M.", "3p.m.", "15:00", "오후 3시", "3:00 p.m."}) {
        const std::string text = std::string("remind me to send the form by ") + clock;
        const auto ask = action.reads(draft(text));
        ASSERT_TRUE(ask) << text;
        const Proposal proposal = action.propose(*ask, context(), {});
        EXPECT_EQ(proposal.text("title"), "Send the form") << text;
        ASSERT_TRUE(proposal.due()) << text;
        EXPECT_EQ(proposal.due()->date, threeToday) << text;
        EXPECT_TRUE(proposal.due()->hasTime) << text;
    }
}

TEST(ReminderActionPerformer, proposesDoesFindsAndTakesBack) {
    auto home = std::make_shared<MemoryReminders>();
    ReminderAction action(home);
    const Proposal proposal =
        action.propose(askOf("call mom at 3pm", {}, "en", "remind me to call mom at 3pm on my groceries list"),
                       context(), {});
    EXPECT_EQ(proposal.kind, "reminders.reminder");
    EXPECT_EQ(proposal.app, "reminders");
    EXPECT_EQ(proposal.text("title"), "Call mom");
    ASSERT_TRUE(proposal.due());
    EXPECT_EQ(proposal.due()->date, Date::fromUnix(1772604000));
    EXPECT_TRUE(proposal.fields[1].guessed);
    EXPECT_EQ(proposal.choice("container")->selected, "groceries");
    EXPECT_EQ(action.propose(askOf("buy milk"), context(), {}).choice("container")->selected, "inbox");

    const ActionReceipt receipt = action.perform(proposal, {});
    EXPECT_EQ(receipt.token, "R1\x1Fgroceries");
    EXPECT_EQ(receipt.app, "reminders");
    EXPECT_EQ(home->made.at("R1").due, proposal.due());
    EXPECT_EQ(action.alreadyDone(proposal, morning, {})->token, receipt.token);
    action.undo(receipt, {});
    EXPECT_TRUE(home->made.empty());
    ActionReceipt broken = receipt;
    broken.token = "R1";
    EXPECT_THROW(action.undo(broken, {}), ActionError);
    EXPECT_EQ(home->removed.size(), 1u);

    Proposal blank = proposal;
    blank.setValue("title", Proposal::Text{" "});
    EXPECT_THROW(action.perform(blank, {}), ActionError);
    EXPECT_EQ(home->made.size(), 0u);

    // A copied message: its first line with words, cut at 400 characters.
    const Proposal copied = action.propose(askOf("", "\n  \nPay the plumber on Friday\nthanks"), context(), {});
    EXPECT_TRUE(copied.fromCopied);
    EXPECT_EQ(copied.text("title"), "Pay the plumber");
    EXPECT_EQ(refusal([&] { action.propose(askOf("", std::string(400, ' ') + "Pay the plumber"), context(), {}); }),
              "There's nothing in that message to be reminded of.");
    EXPECT_EQ(refusal([&] { action.propose(askOf("take vitamins daily"), context(), {}); }),
              "Velmoran adds one reminder at a time, not one that repeats.");
    EXPECT_EQ(refusal([&] { action.propose(askOf("매일 물 마시기"), context(), {}); }),
              "Velmoran adds one reminder at a time, not one that repeats.");
    ActionContext skipping = context();
    skipping.skipped = {"reminders"};
    EXPECT_EQ(refusal([&] { action.propose(askOf("buy milk"), skipping, {}); }),
              "Velmoran can't add reminders without your reminders.");
    home->lists_.clear();
    EXPECT_EQ(refusal([&] { action.propose(askOf("buy milk"), context(), {}); }),
              "There's no list here that can be added to.");
    home->listsError = std::make_exception_ptr(AccessNeeded("reminders"));
    EXPECT_THROW(action.propose(askOf("buy milk"), context(), {}), AccessNeeded);
}

}  // namespace
}  // namespace velmoran

#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "VelmoranKit/Engine/JobPlan.hpp"

namespace velmoran {
namespace {

// A performer that reads every draft, or none, and counts what it was asked.
class Performer : public ActionPerformer {
public:
    Performer(std::string id, std::string app, bool reads = true) : reads_(reads) {
        kind_.id = std::move(id);
        kind_.app = std::move(app);
    }
    const ActionKind& kind() const override { return kind_; }
    std::optional<ActionAsk> reads(const AskedDraft& draft) const override {
        ++asked;
        lastSure = draft.isSure;
        if (!reads_) return std::nullopt;
        ActionAsk ask;
        ask.kind = kind_.id;
        return ask;
    }
    Proposal propose(const ActionAsk&, const ActionContext&, std::stop_token) override { return {}; }
    ActionReceipt perform(const Proposal&, std::stop_token) override { return {}; }
    std::optional<ActionReceipt> alreadyDone(const Proposal&, platform::Date, std::stop_token) override {
        return std::nullopt;
    }
    void undo(const ActionReceipt&, std::stop_token) override {}

    mutable int asked = 0;
    mutable bool lastSure = false;

private:
    ActionKind kind_;
    bool reads_;
};

struct Fixture {
    std::shared_ptr<Performer> calendar = std::make_shared<Performer>("calendar.event", "calendar");
    std::shared_ptr<Performer> reminder = std::make_shared<Performer>("reminders.reminder", "reminders");
    std::shared_ptr<Performer> task = std::make_shared<Performer>("linear.task", "linear");
    std::shared_ptr<Performer> page = std::make_shared<Performer>("notion.page", "notion");
    Known known{{}, {calendar, reminder, task, page}, {}, false};
    RunRequest request;

    Fixture() {
        request.languages = {"ko", "en"};
        request.calendar = platform::Calendar{"gregorian", "Asia/Seoul", "ko_KR"};
    }

    std::optional<std::string> taken(const std::string& instructions, std::vector<std::string> apps) {
        Skill skill;
        skill.id = "mine";
        skill.instructions = instructions;
        skill.apps = std::move(apps);
        auto ask = JobPlan::act(skill, "내일 3시 치과", request, known);
        if (!ask) return std::nullopt;
        EXPECT_EQ(ask->draft, "내일 3시 치과");
        EXPECT_EQ(ask->about, "내일 3시 치과");
        EXPECT_EQ(ask->language, "ko");
        EXPECT_FALSE(ask->facts);
        return ask->kind;
    }
};

TEST(ActionAsks, PerformersTakeSkillsOfTheirApps) {
    Fixture f;
    const std::vector<std::string> all{"calendar", "reminders", "linear", "notion"};
    EXPECT_EQ(f.taken("Add this to my calendar", all), "calendar.event");
    EXPECT_EQ(f.taken("Add this to my calendar", {"reminders"}), std::nullopt);
    EXPECT_EQ(f.taken("don't add it to the calendar, just tell me", {"calendar"}), std::nullopt);
    EXPECT_EQ(f.taken("캘린더에 추가해줘", all), "calendar.event");
    EXPECT_EQ(f.taken("Add it to my reminders", all), "reminders.reminder");
    EXPECT_EQ(f.taken("Create an issue from this", {"linear"}), "linear.task");
    EXPECT_EQ(f.taken("Summarize my open tasks", {"linear", "notion"}), std::nullopt);
    EXPECT_EQ(f.taken("Mark the task done", {"linear", "notion"}), "notion.page");
    EXPECT_EQ(f.taken("Rewrite this and add the links", {"notion"}), std::nullopt);
    EXPECT_EQ(f.taken("Add this to my calendar", {}), std::nullopt);
    EXPECT_TRUE(f.page->lastSure);
}

TEST(ActionAsks, TheThirdGroupMustReadTheInstructions) {
    Fixture f;
    f.known.actions = {std::make_shared<Performer>("notion.page", "notion", false), f.page};
    EXPECT_EQ(f.taken("Create a page from this", {"notion"}), "notion.page");
    f.known.actions.clear();
    EXPECT_EQ(f.taken("Create a page from this", {"notion"}), std::nullopt);
}

TEST(EventAsks, DetailOfANamedEvent) {
    struct Case {
        const char* instructions;
        std::optional<Job::EventAsk> ask;
    };
    const Case cases[] = {
        {"Tell me the Zoom link of the meeting I name", Job::EventAsk::link},
        {"Reply with the time of the meeting I name", std::nullopt},
        {"When does the event I type start, and where is it?", Job::EventAsk::place},
        {"Show my meetings today", std::nullopt},
        {"입력한 일정 장소 알려줘", Job::EventAsk::place},
        {"말하는 회의 몇 시야", Job::EventAsk::time},
        {"Tell me where the meeting I name is", Job::EventAsk::place},
        {"the meeting I name", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(JobPlan::eventAsked(c.instructions), c.ask) << c.instructions;
}

}  // namespace
}  // namespace velmoran

// Open requests routed to concrete jobs: which candidates, in which order,
// over scripted performers and finders.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VelmoranKit/Engine/Routing.hpp"
#include "tests/support/CaseNames.hpp"
#include "tests/support/Failures.hpp"
#include "tests/support/JobText.hpp"
#include "tests/support/ToolDoubles.hpp"

namespace velmoran {
namespace {

using testing::ScriptedPerformer;

// A finder that reads every draft as a find of its app, or nothing.
class Finder : public FindSource {
public:
    Finder(std::string app, std::vector<std::string> names, bool reads = true)
        : app_(std::move(app)), names_(std::move(names)), reads_(reads) {}
    std::string app() const override { return app_; }
    FindGrammar grammar() const override { return FindGrammar{names_, {}, false, std::nullopt}; }
    std::optional<FindAsk> reads(const AskedDraft& d) const override {
        if (!reads_) return std::nullopt;
        return FindAsk{app_, d.text, std::nullopt, FindAsk::Want::item, d.text, d.language};
    }
    std::vector<FoundItem> find(const FindAsk&, platform::Date, std::stop_token) override { return {}; }

private:
    std::string app_;
    std::vector<std::string> names_;
    bool reads_;
};

std::shared_ptr<ScriptedPerformer> performer(std::string id, std::string app, bool reads = false) {
    auto p = std::make_shared<ScriptedPerformer>(ActionKind{id, std::move(app), {}, std::nullopt});
    if (reads) {
        p->reader = [id](const AskedDraft& d) {
            return std::optional<ActionAsk>(ActionAsk{id, d.text, d.text, std::nullopt, std::nullopt, {}, d.language});
        };
    }
    return p;
}

// The tool box: calendar and reminder actions, a Notion page action and
// finder, a Linear finder, maps.
Known toolBox(bool maps = true) {
    Known k;
    k.actions = {performer("calendar.event", "calendar"), performer("reminders.reminder", "reminders"),
                 performer("notion.page", "notion", true)};
    k.finders = {std::make_shared<Finder>("notion", std::vector<std::string>{"notion", "노션"}),
                 std::make_shared<Finder>("linear", std::vector<std::string>{"linear", "리니어"})};
    k.maps = maps;
    return k;
}

struct Case {
    std::string name;
    std::string text;
    std::vector<std::string> ids;
    bool maps = true;
    std::string zone = "Asia/Seoul";
    std::vector<std::string> languages = {"ko", "en"};
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class RoutingCandidates : public ::testing::TestWithParam<Case> {};

TEST_P(RoutingCandidates, InOrder) {
    const auto& c = GetParam();
    RunRequest request;
    request.languages = c.languages;
    request.now = platform::Date::fromUnix(1797382800.0);
    request.calendar = platform::Calendar{"gregorian", c.zone, "en_US"};
    std::vector<std::string> ids;
    for (const auto& candidate : Routing::candidates(c.text, request, toolBox(c.maps))) {
        ids.push_back(candidate.id);
        EXPECT_EQ(candidate.plan.text, c.text);
        EXPECT_FALSE(candidate.plan.isOpen);
        EXPECT_EQ(candidate.plan.loose, candidate.id == "named");
    }
    EXPECT_EQ(ids, c.ids) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Calendar, RoutingCandidates,
    ::testing::Values(
        Case{"koreanCalendarNamed", "내일 3시 치과 캘린더에", {"event"}},
        Case{"koreanOrder", "내일 오후 3시 팀 회의 잡아줘", {"event"}},
        Case{"englishPencilIn", "pencil in dentist tomorrow 3pm", {"event"}, true, "America/New_York", {"en"}},
        Case{"capitalsOnly", "PENCIL IN DENTIST TOMORROW 3PM!", {"event"}, true, "America/New_York", {"en"}},
        Case{"arrowToCalendar", "lunch with Mina tomorrow noon -> cal", {"event"}, true, "Europe/London", {"en"}},
        // The calendar named puts the event before the reminder ...
        Case{"namedBeforeReminder", "remind me to call the dentist tomorrow 3pm on my calendar",
             {"event", "reminder"}, true, "America/New_York", {"en"}},
        // ... any other calendar order after it.
        Case{"unnamedAfterReminder", "jot down dentist tomorrow 3pm, remind me", {"reminder", "event"}, true,
             "America/New_York", {"en"}},
        Case{"booking", "내일 7시 식당 예약 캘린더에", {}},
        Case{"noTime", "치과 캘린더에", {}}),
    testing::CaseNames{});

INSTANTIATE_TEST_SUITE_P(
    Reminders, RoutingCandidates,
    ::testing::Values(
        Case{"rememberTomorrow", "remind me to call mom tomorrow", {"reminder"}, true, "America/New_York", {"en"}},
        Case{"koreanRemind", "내일 아침 약 먹기 리마인드", {"reminder"}},
        Case{"toDo", "우유 사기 투두", {"reminder"}},
        Case{"noTimeNoToDo", "remind me to call mom", {}, true, "America/New_York", {"en"}},
        Case{"letMeKnow", "내일 결과 나오면 알려줘", {}},
        Case{"forgot", "내일 약 먹는 거 까먹었다", {}}),
    testing::CaseNames{});

INSTANTIATE_TEST_SUITE_P(
    Places, RoutingCandidates,
    ::testing::Values(
        Case{"address", "경복궁 주소 넣어줘", {"place"}},
        Case{"bareName", "Blue Bottle Cafe", {"named"}, true, "America/Los_Angeles", {"en"}},
        Case{"noMaps", "경복궁 주소 넣어줘", {}, false},
        Case{"noMapsBareName", "Blue Bottle Cafe", {}, false, "America/Los_Angeles", {"en"}},
        // A time word with no address or map word: no place question.
        Case{"whereWithTime", "where is Sun Plaza", {}, true, "UTC", {"en"}},
        Case{"addressWithTime", "Sun Plaza address", {"place"}, true, "UTC", {"en"}}),
    testing::CaseNames{});

INSTANTIATE_TEST_SUITE_P(
    Apps, RoutingCandidates,
    ::testing::Values(
        Case{"orderPutsActionFirst", "노션에 회의록 추가", {"notion.page", "find:notion"}},
        Case{"lookUpFirstWithoutOrder", "노션 회의록", {"find:notion", "notion.page"}},
        Case{"catalogueName", "linear bugs", {"find:linear"}, true, "UTC", {"en"}},
        Case{"statement", "linear bugs is a mess", {}, true, "UTC", {"en"}},
        Case{"nameInsideWord", "nonlinear dynamics notes", {"find:linear"}, true, "UTC", {"en"}}),
    testing::CaseNames{});

INSTANTIATE_TEST_SUITE_P(
    NotOpen, RoutingCandidates,
    ::testing::Values(Case{"question", "노션 회의록?", {}}, Case{"laughter", "노션 회의록 ㅋㅋ", {}},
                      Case{"tilde", "노션 회의록~", {}}, Case{"long", std::string(4000, 'a') + " notion", {}}, Case{"addressed", "너는 노션 회의록 봐", {}},
                      Case{"chat", "thanks linear bugs", {}, true, "UTC", {"en"}}),
    testing::CaseNames{});

TEST(RoutingOpen, ShortNotesToOneself) {
    const std::pair<std::string, bool> cases[] = {
        {"abc", true},
        {"ab", false},
        {std::string(120, 'a'), true},
        {std::string(121, 'a'), false},
        {"a b c d e f g h i j k l m n o p q r", true},     // 18 words
        {"a b c d e f g h i j k l m n o p q r s", false},  // 19 words
        {"call mom\ntomorrow", false},
        {"call mom?", false},
        {"call mom ~", false},
        {"call mom 🎉", false},
        {"우리 집 주소 찾아줘", true},  // "우리 집" is read as "집"
        {"우리는 내일 만나", false},
        {"선배 내일 회의", false},
        {"ok call mom", false},
        {"tell them tomorrow", false},
        {"  dentist tomorrow 3pm  ", true},
    };
    for (const auto& [text, open] : cases) EXPECT_EQ(Routing::isOpen(text), open) << text;
}

struct PlanFixture : ::testing::Test {
    RunRequest request;
    Known known = toolBox();
    PlanFixture() {
        request.languages = {"ko", "en"};
        request.now = platform::Date::fromUnix(1797382800.0);
        request.calendar = platform::Calendar{"gregorian", "Asia/Seoul", "ko_KR"};
    }
};

TEST_F(PlanFixture, ByIdOverTheDraft) {
    EXPECT_EQ(Routing::plan("message", "노션 회의록", request, known), std::nullopt);

    const auto named = Routing::plan("named", "Blue Bottle Cafe", request, known);
    ASSERT_TRUE(named);
    EXPECT_TRUE(named->loose);
    EXPECT_EQ(named->job, Job::whereIs(PlaceAsk{"Blue Bottle Cafe", PlaceAsk::Want::whole, true}));

    const auto write = Routing::plan("write", "내일 회의 안내", request, known);
    ASSERT_TRUE(write);
    EXPECT_EQ(write->job, Job::compose("ko"));
    EXPECT_FALSE(write->loose);
    EXPECT_EQ(write->instructions, std::nullopt);
    EXPECT_FALSE(write->fromCopied);

    const auto event = Routing::plan("event", "내일 3시 치과 캘린더에 넣어줘", request, known);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->job, Job::act(ActionAsk{"calendar.event", "내일 3시 치과 캘린더에 넣어줘", "내일 3시 치과",
                                             std::nullopt, std::nullopt, {}, "ko"}));

    const auto reminder = Routing::plan("reminder", "우유 사야 돼 리마인드", request, known);
    ASSERT_TRUE(reminder);
    EXPECT_EQ(reminder->job, Job::act(ActionAsk{"reminders.reminder", "우유 사야 돼 리마인드", "우유 사기",
                                                std::nullopt, std::nullopt, {}, "ko"}));

    // Nothing left to remind of; an event that says no time.
    EXPECT_EQ(Routing::plan("reminder", "내일 꼭 리마인드", request, known), std::nullopt);
    EXPECT_EQ(Routing::plan("event", "치과 캘린더에 넣어줘", request, known), std::nullopt);
    EXPECT_EQ(Routing::plan("unknown.kind", "노션 회의록", request, known), std::nullopt);
}

TEST_F(PlanFixture, WithoutTheirPerformersNoEventOrReminder) {
    known.actions.clear();
    EXPECT_EQ(Routing::plan("event", "내일 3시 치과 캘린더에 넣어줘", request, known), std::nullopt);
    EXPECT_EQ(Routing::plan("reminder", "우유 사야 돼 리마인드", request, known), std::nullopt);
}

TEST_F(PlanFixture, AppIdsAskTheirReaders) {
    const auto found = Routing::plan("find:notion", "노션 회의록", request, known);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->job.kind(), Job::Case::find);
    EXPECT_EQ(found->job.payload<FindAsk>()->app, "notion");

    // The finder reads nothing and no performer has that id.
    known.finders = {std::make_shared<Finder>("notion", std::vector<std::string>{"notion"}, false)};
    EXPECT_EQ(Routing::plan("find:notion", "노션 회의록", request, known), std::nullopt);

    const auto acted = Routing::plan("notion.page", "노션 회의록", request, known);
    ASSERT_TRUE(acted);
    EXPECT_EQ(acted->job.payload<ActionAsk>()->kind, "notion.page");
}

// A reader that fails has read nothing: the candidate goes, the failure is
// reported, and the other candidates stay.
TEST_F(PlanFixture, FailingReaderRemovesOnlyItsCandidate) {
    auto failing = performer("notion.page", "notion");
    failing->reader = [](const AskedDraft&) -> std::optional<ActionAsk> { throw std::runtime_error("offline"); };
    known.actions = {failing};
    testing::CapturedFailures failures;
    const auto candidates = Routing::candidates("노션 회의록", request, known);
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_EQ(candidates.front().id, "find:notion");
    EXPECT_EQ(failures.all().size(), 1u);
}

TEST_F(PlanFixture, SecondFinderOfAnAppAddsItsIdAgain) {
    known.actions.clear();
    known.finders.push_back(std::make_shared<Finder>("notion", std::vector<std::string>{"위키"}));
    std::vector<std::string> ids;
    for (const auto& c : Routing::candidates("노션 회의록", request, known)) ids.push_back(c.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"find:notion", "find:notion"}));
}

TEST(RoutingNames, CatalogueAndGrammarNames) {
    Known known;
    known.finders = {std::make_shared<Finder>("github", std::vector<std::string>{"깃허브", "gh"}),
                     std::make_shared<Finder>("custom", std::vector<std::string>{"c++ (beta)", ""})};
    EXPECT_TRUE(Routing::names("notion", "my Notion page", known));   // the catalogue's name, any case
    EXPECT_TRUE(Routing::names("github", "깃허브 이슈", known));       // a grammar name
    EXPECT_TRUE(Routing::names("github", "GitHub issues", known));
    EXPECT_FALSE(Routing::names("github", "노션 페이지", known));
    EXPECT_TRUE(Routing::names("custom", "the c++ (beta) docs", known));  // escaped, matched literally
    EXPECT_FALSE(Routing::names("custom", "c (beta)", known));         // an empty name matches nothing
    EXPECT_FALSE(Routing::names("notion", "", known));
}

}  // namespace
}  // namespace velmoran

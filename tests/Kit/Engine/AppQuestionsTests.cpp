#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VelmoranKit/Engine/AppAsks.hpp"
#include "VelmoranKit/Engine/AppOrders.hpp"

namespace velmoran {

void PrintTo(const AppQuery& q, std::ostream* out) {
    *out << "what " << q.what.index();
    if (const auto* k = std::get_if<AppQuery::Key>(&q.what)) *out << "(" << k->key << ")";
    if (const auto* w = std::get_if<AppQuery::Words>(&q.what)) *out << "(" << w->words << ")";
    *out << " person " << q.person.value_or("-") << " days " << q.days.size() << " link " << q.withLink << " kinds "
         << (q.kinds ? static_cast<int>(*q.kinds) : -1) << " state " << static_cast<int>(q.state) << " role "
         << static_cast<int>(q.role);
}

namespace AppAsks {
void PrintTo(const Read& r, std::ostream* out) {
    velmoran::PrintTo(r.query, out);
    *out << " want " << rawValue(r.want) << " words [" << r.words << "]";
}
}  // namespace AppAsks

namespace {

using AppAsks::Read;
using Want = FindAsk::Want;
using Q = AppQuery;

// Wednesday 2026-12-16, 10:00 in Seoul.
const platform::Date now = platform::Date::fromUnix(1797382800.0);
const platform::Calendar seoul{"gregorian", "Asia/Seoul", "ko_KR"};

const AppAsks::Names& row(const char* app) { return *AppAsks::names(app); }

Q query(Q::What what, std::optional<std::string> person = std::nullopt, bool link = false) {
    Q q;
    q.what = std::move(what);
    q.person = std::move(person);
    q.withLink = link;
    q.state = Q::State::open;
    q.role = Q::Role::mine;
    return q;
}

Q own(std::optional<Q::Kinds> kinds, Q::State state, Q::Role role) {
    Q q = query(Q::Mine{});
    q.kinds = kinds;
    q.state = state;
    q.role = role;
    return q;
}

TEST(AppNames, TableAndMentions) {
    EXPECT_EQ(AppAsks::table().size(), 11u);
    EXPECT_EQ(AppAsks::names("Linear"), nullptr);
    ASSERT_NE(AppAsks::names("microsoft-todo"), nullptr);
    EXPECT_EQ(row("linear").called(), "linear|リニア|리니어");
    EXPECT_EQ(row("github").held(), "이슈|pr|prs|풀 리퀘스트|풀리퀘|pull requests|pull request|issues|issue");
    EXPECT_TRUE(AppAsks::mentions("Linear에서", row("linear")));
    EXPECT_TRUE(AppAsks::mentions("what about ABC-1", row("jira")));
    EXPECT_FALSE(AppAsks::mentions("what about ABC-1", row("notion")));
    EXPECT_TRUE(AppAsks::mentions("리뷰 요청 온 거", row("github")));
    EXPECT_EQ(AppAsks::unnamed("my issues in GitHub", row("github")), "my issues");
    EXPECT_EQ(AppAsks::unnamed("my issues", row("github")), std::nullopt);
    EXPECT_EQ(AppAsks::unnamed("githubs", row("github")), "");
}

struct ReadCase {
    const char* name;
    const char* question;
    const char* app;
    std::optional<Read> read;
};

std::string readName(const testing::TestParamInfo<ReadCase>& info) { return info.param.name; }

class AppQuestions : public testing::TestWithParam<ReadCase> {};

TEST_P(AppQuestions, PerApp) {
    const ReadCase& c = GetParam();
    EXPECT_EQ(AppAsks::read(c.question, c.app, now, seoul), c.read) << c.question;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppQuestions,
    testing::Values(
        ReadCase{"KeyState", "ABC-123 상태 뭐야", "linear", Read{query(Q::Key{"ABC-123"}), Want::state, "ABC-123"}},
        ReadCase{"KeyLink", "ABC-123 링크", "linear", Read{query(Q::Key{"ABC-123"}), Want::link, "ABC-123"}},
        ReadCase{"KeyAssignee", "리니어 ABC-123 담당자 누구야", "linear", Read{query(Q::Key{"ABC-123"}), Want::text, "ABC-123"}},
        ReadCase{"KeyDueEnglish", "what's the due date of ABC-123", "jira", Read{query(Q::Key{"ABC-123"}), Want::date, "ABC-123"}},
        ReadCase{"KeyCaseMatters", "abc-123 상태", "linear", std::nullopt},
        ReadCase{"KeyAsAQuestion", "ABC-123 상태 뭐야?", "linear", std::nullopt},
        ReadCase{"GithubKey", "octo/repo#12 제목", "github", Read{query(Q::Key{"octo/repo#12"}), Want::title, "octo/repo#12"}},
        ReadCase{"NotionLastLink", "아까 그 노션 페이지 링크 뭐더라?", "notion",
                 Read{query(Q::Mine{}), Want::link, "아까 그 노션 페이지 링크 뭐더라?"}},
        ReadCase{"NotionLinkShowQuestion", "아까 그 노션 페이지 링크 보여줘?", "notion", std::nullopt},
        ReadCase{"NotionLinkNoOpener", "노션 페이지 링크 보여줘", "notion", std::nullopt},
        ReadCase{"NotionLastEnglish", "the last notion page link", "notion", Read{query(Q::Mine{}), Want::link, "the last notion page link"}},
        ReadCase{"ReviewsKo", "내 pr 리뷰 요청 뭐 있지", "github", Read{query(Q::Reviews{}), Want::item, "내 pr 리뷰 요청 뭐 있지"}},
        ReadCase{"ReviewsEn", "prs waiting for my review", "github", Read{query(Q::Reviews{}), Want::item, "prs waiting for my review"}},
        ReadCase{"OwnEnglish", "my open github prs", "github",
                 Read{own(Q::Kinds::pulls, Q::State::open, Q::Role::mine), Want::item, "my open github prs"}},
        ReadCase{"MineKo", "리니어 내 이슈 뭐 있지", "linear", Read{query(Q::Mine{}), Want::item, "리니어 내 이슈 뭐 있지"}},
        ReadCase{"MineTasksEn", "what's on my todoist", "todoist", Read{query(Q::Mine{}), Want::item, "what's on my todoist"}},
        ReadCase{"MineBareTasks", "todoist tasks", "todoist", Read{query(Q::Mine{}), Want::item, "todoist tasks"}},
        ReadCase{"BareNotion", "노션 페이지", "notion", std::nullopt},
        ReadCase{"MyNotionPages", "my notion pages", "notion", Read{query(Q::Mine{}), Want::item, "my notion pages"}},
        ReadCase{"MyNotionPagesKo", "내 노션 페이지 보여줘", "notion", Read{query(Q::Mine{}), Want::item, "내 노션 페이지 보여줘"}},
        ReadCase{"SlackMentions", "슬랙 멘션 뭐 있지", "slack", Read{query(Q::Mine{}), Want::item, "슬랙 멘션 뭐 있지"}},
        ReadCase{"SlackMentionsEn", "my slack mentions", "slack", Read{query(Q::Mine{}), Want::item, "my slack mentions"}},
        ReadCase{"SlackSenderKo", "민수가 슬랙에 올린 링크 뭐였지?", "slack",
                 Read{query(Q::Words{""}, "민수", true), Want::link, "민수가 슬랙에 올린 링크 뭐였지?"}},
        ReadCase{"SlackSenderEn", "the message anna sent on slack", "slack",
                 Read{query(Q::Words{""}, "anna"), Want::text, "the message anna sent on slack"}},
        ReadCase{"SlackPronounFallsThrough", "get the link he sent on slack", "slack", std::nullopt},
        ReadCase{"SlackNoSenderHim", "get the link from him on slack", "slack", std::nullopt},
        ReadCase{"SlackLoose", "slack anna's budget link", "slack",
                 Read{query(Q::Words{"budget"}, "anna", true), Want::link, "budget"}},
        ReadCase{"SlackLooseSentence", "slack budget 찾아봐", "slack", std::nullopt},
        ReadCase{"SlackLooseTooLong", "slack one two three four five six seven", "slack", std::nullopt},
        ReadCase{"UnknownApp", "ABC-1 상태", "gitlab", std::nullopt},
        ReadCase{"NotMentioned", "내 할 일 뭐 있지", "notion", std::nullopt}),
    readName);

TEST(AppQuestionsDays, DeadlineWordsForIssueApps) {
    const auto withDeadline = AppAsks::read("리니어 내일까지 내 이슈 뭐 있지", "linear", now, seoul);
    const auto noDeadline = AppAsks::read("리니어 내일 내 이슈 뭐 있지", "linear", now, seoul);
    const auto tasks = AppAsks::read("투두이스트 내일 할 일 뭐 있지", "todoist", now, seoul);
    ASSERT_TRUE(withDeadline && noDeadline && tasks);
    EXPECT_FALSE(withDeadline->query.days.empty());
    EXPECT_TRUE(noDeadline->query.days.empty());
    EXPECT_EQ(tasks->query.days.size(), 1u);
}

TEST(AppOwnItems, EnglishPhrases) {
    struct Case {
        const char* text;
        const char* app;
        bool named;
        std::optional<Q> query;
    };
    const Case cases[] = {
        {"my open prs", "github", false, own(Q::Kinds::pulls, Q::State::open, Q::Role::mine)},
        {"my open issues", "github", false, std::nullopt},
        {"merged prs i opened", "github", false, own(Q::Kinds::pulls, Q::State::merged, Q::Role::authored)},
        {"my issues and prs", "github", false, own(std::nullopt, Q::State::open, Q::Role::mine)},
        {"issues or bugs", "github", false, std::nullopt},
        {"github issues", "github", true, std::nullopt},
        {"github issues assigned to me", "github", true, own(Q::Kinds::issues, Q::State::open, Q::Role::assigned)},
        {"closed jira tickets i filed", "jira", true, own(Q::Kinds::issues, Q::State::closed, Q::Role::authored)},
        {"my pending reviews", "github", false, query(Q::Reviews{})},
        {"my pending reviews", "github", true, std::nullopt},
        {"my pending github reviews", "github", true, query(Q::Reviews{})},
        {"prs that were merged", "github", false, std::nullopt},
        {"please show my prs", "github", false, std::nullopt},
        {"my prs?", "github", false, std::nullopt},
        {"", "github", false, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(AppAsks::own(c.text, row(c.app), c.named), c.query) << c.text;
}

TEST(AppOrdersUsable, Gate) {
    EXPECT_EQ(AppOrders::usable("  make   a   page ~ "), "make a page");
    EXPECT_EQ(AppOrders::usable("abc"), std::nullopt);
    EXPECT_EQ(AppOrders::usable(std::string(201, 'a')), std::nullopt);
    EXPECT_NE(AppOrders::usable(std::string(200, 'a')), std::nullopt);
    EXPECT_EQ(AppOrders::usable("add a task?"), std::nullopt);
    EXPECT_EQ(AppOrders::usable("민수한테 이슈 만들어 달라고 해"), std::nullopt);
    EXPECT_EQ(AppOrders::usable("tell anna to add a task"), std::nullopt);
    EXPECT_EQ(AppOrders::usable("우리 이슈 만들어 줘"), std::nullopt);
}

TEST(AppOrdersNew, KoreanAndEnglish) {
    using New = AppOrders::New;
    struct Case {
        const char* text;
        const char* app;
        std::optional<New> made;
    };
    const Case cases[] = {
        {"리니어에 로그인 버그 이슈 추가해 줘", "linear", New{"로그인 버그", ""}},
        {"로그인 버그 리니어 이슈로 추가해 줘", "linear", New{"로그인 버그", ""}},
        {"로그인 버그 리니어 이슈 추가", "linear", New{"로그인 버그", ""}},
        {"리니어에 이슈 추가해 줘", "linear", std::nullopt},
        {"리니어 이슈: 로그인 버그", "linear", New{"로그인 버그", ""}},
        {"노션에 새 페이지로 회의록 만들어 줘", "notion", New{"회의록", ""}},
        {"create a linear issue called login fails", "linear", New{"login fails", ""}},
        {"add a task to todoist: buy milk", "todoist", New{"buy milk", ""}},
        {"add buy milk to my todoist", "todoist", New{"buy milk", ""}},
        {"jira: checkout page is blank", "jira", New{"checkout page is blank", ""}},
        {"new notion page: trip plan", "notion", New{"trip plan", ""}},
        {"add \"C++ sync (a+)+$\" to my todoist", "todoist", New{"C++ sync (a+)+$", ""}},
        {"create a linear issue called login fails", "notion", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(AppOrders::newItem(c.text, row(c.app)), c.made) << c.text;
}

TEST(AppOrdersChange, KoreanAndEnglish) {
    using C = AppOrders::Change;
    using Changed = std::pair<std::string, C>;
    struct Case {
        const char* text;
        std::optional<Changed> change;
    };
    const Case cases[] = {
        {"abc-12 완료해 줘", std::nullopt},
        {"ABC-12 완료해 줘", Changed{"ABC-12", C{C::State{"완료"}}}},
        {"ABC-12 닫아 줘", Changed{"ABC-12", C{C::State{"완료"}}}},
        {"ABC-12 진행으로 바꿔 줘", Changed{"ABC-12", C{C::State{"진행"}}}},
        {"ABC-12 내일로 바꿔 줘", Changed{"ABC-12", C{C::Due{"내일"}}}},
        {"ABC-12 나로 바꿔 줘", Changed{"ABC-12", C{C::Mine{}}}},
        {"ABC-12 마감 금요일로 바꿔 줘", Changed{"ABC-12", C{C::Due{"금요일"}}}},
        // "나한테" is read as "내게", so the order is not taken for one to someone else.
        {"ABC-12 나한테 할당해 줘", Changed{"ABC-12", C{C::Mine{}}}},
        {"ABC-12 내게 할당해 줘", Changed{"ABC-12", C{C::Mine{}}}},
        {"ABC-12에 댓글 남겨 줘: 배포 완료", Changed{"ABC-12", C{C::Comment{"배포 완료"}}}},
        {"ABC-12에 \"재현 안 됨\"이라고 코멘트 달아 줘", Changed{"ABC-12", C{C::Comment{"재현 안 됨"}}}},
        {"close ABC-12", Changed{"ABC-12", C{C::State{"done"}}}},
        {"reopen ABC-12", Changed{"ABC-12", C{C::State{"open"}}}},
        {"set ABC-12 to due friday", Changed{"ABC-12", C{C::Due{"friday"}}}},
        {"mark ABC-12 as blocked", Changed{"ABC-12", C{C::State{"blocked"}}}},
        {"ABC-12 to me", Changed{"ABC-12", C{C::Mine{}}}},
        {"comment on ABC-12: $1 looks \\ fine", Changed{"ABC-12", C{C::Comment{"$1 looks \\ fine"}}}},
        {"close the login bug", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(AppOrders::change(c.text, row("linear")), c.change) << c.text;
    EXPECT_EQ(AppOrders::change("close ABC-12", row("notion")), std::nullopt);
}

TEST(AppOrdersStage, Words) {
    using S = AppItem::Stage;
    struct Case {
        const char* word;
        std::optional<S> stage;
    };
    const Case cases[] = {{"Done", S::done},       {"closed", S::done},      {"해결됨", S::done},       {" WIP ", S::going},
                          {"backlog", S::waiting}, {"won't do", S::dropped}, {"blocked", std::nullopt}, {"", std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(AppOrders::stage(c.word), c.stage) << c.word;
}

TEST(AppOrdersAppend, PagesNamedAndNot) {
    using New = AppOrders::New;
    EXPECT_EQ(AppOrders::append("노션 회의록 페이지에 다음 주 일정 추가해 줘", row("notion")), (New{"다음 주 일정", "회의록"}));
    EXPECT_EQ(AppOrders::append("노션 새로운 페이지에 다음 주 일정 추가해 줘", row("notion")), std::nullopt);
    EXPECT_EQ(AppOrders::append("노션 개인 페이지에 일정 추가해 줘", row("notion")), std::nullopt);
    EXPECT_EQ(AppOrders::append("노션 회의록에 x 추가해 줘", row("notion")), std::nullopt);
    EXPECT_EQ(AppOrders::append("add call the bank to the errands page in notion", row("notion")),
              (New{"call the bank", "errands"}));
}

TEST(AppOrdersFinish, KoreanAndEnglish) {
    EXPECT_EQ(AppOrders::finish("투두이스트에서 우유 사기 완료해 줘", row("todoist")), "우유 사기");
    EXPECT_EQ(AppOrders::finish("complete buy milk in my todoist", row("todoist")), "buy milk");
    EXPECT_EQ(AppOrders::finish("complete buy milk", row("todoist")), std::nullopt);
}

TEST(AppOrdersLeft, WordsThatNameTheItem) {
    EXPECT_EQ(AppOrders::left("리니어에 로그인 버그 이슈 추가해 줘", row("linear"), true), "로그인 버그");
    EXPECT_EQ(AppOrders::left("확인해 줘", row("linear"), true), std::nullopt);
    EXPECT_EQ(AppOrders::left("find the roadmap page in notion?", row("notion"), true), "roadmap");
    EXPECT_EQ(AppOrders::left("ノーションで議事録を探して", row("notion"), false), "議事録");
    EXPECT_EQ(AppOrders::left("", row("notion"), false), std::nullopt);
}

TEST(AppOrdersOrdered, ALookUpNamesNoItemToMake) {
    // What a creating action takes from a sure order: never the words of a
    // search, a list of the app's items or an item's number.
    struct Case {
        const char* app;
        const char* text;
        std::optional<std::string> words;
    };
    const Case cases[] = {
        {"todoist", "search todoist for milk", std::nullopt},
        {"todoist", "todoist tasks for today", std::nullopt},
        {"todoist", "show my todoist tasks", std::nullopt},
        {"todoist", "투두이스트에서 우유 찾아줘", std::nullopt},
        {"notion", "look up the roadmap in notion", std::nullopt},
        {"notion", "ノーションで議事録を探して", std::nullopt},
        {"linear", "linear ABC-12", std::nullopt},
        {"todoist", "todoist buy milk", "buy milk"},
        {"notion", "notion roadmap draft", "roadmap draft"},
        {"linear", "리니어에 로그인 버그 이슈 추가해 줘", "로그인 버그"},
    };
    for (const Case& c : cases) EXPECT_EQ(AppOrders::ordered(c.text, row(c.app)), c.words) << c.text;
}

}  // namespace
}  // namespace velmoran

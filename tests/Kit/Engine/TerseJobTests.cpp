// Very short English queries read into one look-up, over scripted finders.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VelmoranKit/Engine/RunRequest.hpp"
#include "VelmoranKit/Engine/Terse.hpp"
#include "tests/support/CaseNames.hpp"
#include "tests/support/Failures.hpp"
#include "tests/support/JobText.hpp"

namespace velmoran {
namespace {

using Want = FindAsk::Want;

// A finder whose reading is scripted and which keeps the drafts it read.
class Finder : public FindSource {
public:
    using Reading = std::function<std::optional<FindAsk>(const AskedDraft&)>;
    // A finder with no reading reads every draft as nothing; ready defaults to true.
    Finder(std::string app, FindGrammar grammar, Reading reading = nullptr, bool ready = true)
        : app_(std::move(app)), grammar_(std::move(grammar)), reading_(std::move(reading)), ready_(ready) {}
    std::string app() const override { return app_; }
    FindGrammar grammar() const override { return grammar_; }
    // Records each draft it is asked about, even when it has no reading, so tests can check what
    // Terse sent.
    std::optional<FindAsk> reads(const AskedDraft& draft) const override {
        read.push_back(draft);
        return reading_ ? reading_(draft) : std::nullopt;
    }
    // Finding is never exercised here, only reading.
    std::vector<FoundItem> find(const FindAsk&, platform::Date, std::stop_token) override { return {}; }
    bool isReady() const override { return ready_; }

    // Mutable so the const reads can still record drafts.
    mutable std::vector<AskedDraft> read;

private:
    std::string app_;
    FindGrammar grammar_;
    Reading reading_;
    bool ready_;
};

// A grammar whose only set field is the issue-key pattern, the fourth field.
FindGrammar keys(std::string number) { return FindGrammar{{}, {}, false, std::move(number)}; }

// A reading that accepts any draft, using its text as both words and draft, with Want::item and
// the draft's language.
Finder::Reading echo(std::string app) {
    return [app](const AskedDraft& d) {
        return std::optional<FindAsk>(FindAsk{app, d.text, std::nullopt, Want::item, d.text, d.language});
    };
}

// Every expected ask here is in English.
FindAsk findAsk(std::string app, std::string words, std::optional<std::string> number, Want want, std::string draft) {
    return FindAsk{std::move(app), std::move(words), std::move(number), want, std::move(draft), "en"};
}

// Which finders are there: a letter per finder.
//   l linear, j jira (both read keys abc-12), g github, s slack (reads),
//   S slack that reads nothing, w weather (reads), W weather that reads
//   nothing, t todoist, n notion, d google-drive, x an unready github,
//   b jira whose key pattern does not compile.
Known known(std::string_view which) {
    // Finders are added in the order their letters appear.
    Known k;
    for (const char c : which) {
        std::shared_ptr<FindSource> f;
        switch (c) {
            case 'l': f = std::make_shared<Finder>("linear", keys("[a-z]{2,5}-[0-9]{1,5}")); break;
            case 'j': f = std::make_shared<Finder>("jira", keys("[a-z]{2,10}-[0-9]{1,6}")); break;
            case 'g': f = std::make_shared<Finder>("github", FindGrammar{{"github"}, {}, false, std::nullopt}); break;
            case 's': f = std::make_shared<Finder>("slack", FindGrammar{}, echo("slack")); break;
            case 'S': f = std::make_shared<Finder>("slack", FindGrammar{}); break;
            case 'w': f = std::make_shared<Finder>("weather", FindGrammar{}, echo("weather")); break;
            case 'W': f = std::make_shared<Finder>("weather", FindGrammar{}); break;
            case 't': f = std::make_shared<Finder>("todoist", FindGrammar{}); break;
            case 'n': f = std::make_shared<Finder>("notion", FindGrammar{}); break;
            case 'd': f = std::make_shared<Finder>("google-drive", FindGrammar{}); break;
            case 'x': f = std::make_shared<Finder>("github", FindGrammar{}, nullptr, false); break;
            case 'b': f = std::make_shared<Finder>("jira", keys("([a-z")); break;
        }
        k.finders.push_back(f);
    }
    return k;
}

// Field order is words, want, event ask, apps, whether only the user's own items are wanted, and a
// day word.
Lookup lookup(std::string words, Want want, std::optional<Job::EventAsk> event, std::vector<std::string> apps,
              bool mine, std::optional<std::string> days) {
    return Lookup{std::move(words), want, event, std::move(apps), mine, std::move(days)};
}

// A case holds its test name, the query, the finder letters, the expected job (or none), and a
// time zone that defaults to Asia/Seoul.
struct Case {
    std::string name;
    std::string query;
    std::string finders;
    std::optional<Job> job;
    std::string zone = "Asia/Seoul";
};

// Prints only the case name, so failures show which case broke.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class TerseJob : public ::testing::TestWithParam<Case> {};

// Every case reads at one fixed instant, with English then Korean as languages and a Gregorian
// calendar in the case's zone.
TEST_P(TerseJob, ReadsTheQuery) {
    const auto& c = GetParam();
    RunRequest request;
    request.languages = {"en", "ko"};
    request.now = platform::Date::fromUnix(1797382800.0);
    request.calendar = platform::Calendar{"gregorian", c.zone, "en_US"};
    EXPECT_EQ(Terse::job(c.query, request, known(c.finders)), c.job) << c.query;
}

INSTANTIATE_TEST_SUITE_P(
    IssueKeys, TerseJob,
    ::testing::Values(
        Case{"keyAlone", "abc-12", "j", Job::find(findAsk("jira", "ABC-12", "ABC-12", Want::item, "ABC-12"))},
        Case{"keyStatus", "ABC-12 status.", "j", Job::find(findAsk("jira", "ABC-12", "ABC-12", Want::state, "ABC-12"))},
        Case{"whoHasKey", "who has abc-12", "j", Job::find(findAsk("jira", "ABC-12", "ABC-12", Want::text, "ABC-12"))},
        Case{"keyLink", "abc-12 link", "j", Job::find(findAsk("jira", "ABC-12", "ABC-12", Want::link, "ABC-12"))},
        Case{"keyDue", "abc-12 deadline", "j", Job::find(findAsk("jira", "ABC-12", "ABC-12", Want::date, "ABC-12"))},
        Case{"keyTitle", "title of abc-12", "j", Job::find(findAsk("jira", "ABC-12", "ABC-12", Want::title, "ABC-12"))},
        Case{"linearFirst", "abc-12", "jl", Job::find(findAsk("linear", "ABC-12", "ABC-12", Want::item, "ABC-12"))},
        // Unknown words after a key end the reading: no later step is tried.
        Case{"keyWithOtherWords", "abc-12 deck", "jd", std::nullopt},
        Case{"keyRunsOn", "abc-12x", "j", std::nullopt},
        Case{"brokenKeyPattern", "abc-12 deck", "bd",
             Job::lookup(lookup("abc-12 deck", Want::item, std::nullopt, {"google-drive"}, false, std::nullopt))}),
    testing::CaseNames{});

INSTANTIATE_TEST_SUITE_P(
    GitHub, TerseJob,
    ::testing::Values(
        Case{"ownItems", "my open PRs", "g",
             Job::find(findAsk("github", "", std::nullopt, Want::item, "github my open prs"))},
        Case{"myGithubIssues", "my github issues", "g",
             Job::find(findAsk("github", "", std::nullopt, Want::item, "my github issues"))},
        Case{"reviewsToDo", "reviews to do", "g",
             Job::find(findAsk("github", "", std::nullopt, Want::item, "깃허브 리뷰 요청"))},
        Case{"prLink", "pr 42 link", "g", Job::find(findAsk("github", "#42", std::nullopt, Want::link, "#42"))},
        Case{"statusOfIssue", "status of issue #7", "g",
             Job::find(findAsk("github", "#7", std::nullopt, Want::state, "#7"))},
        Case{"prAlone", "PR #42", "g", Job::find(findAsk("github", "#42", std::nullopt, Want::item, "#42"))},
        // Without a ready GitHub finder the words read as a link's name.
        Case{"unreadyGithub", "pr 42 link", "x",
             Job::lookup(lookup("pr 42", Want::link, Job::EventAsk::link, {}, false, std::nullopt))}),
    testing::CaseNames{});

INSTANTIATE_TEST_SUITE_P(
    MyIssues, TerseJob,
    ::testing::Values(
        Case{"linearAndJira", "my issues", "jl",
             Job::lookup(lookup("", Want::item, std::nullopt, {"linear", "jira"}, true, std::nullopt))},
        Case{"dueTomorrow", "my open tickets due tomorrow", "l",
             Job::lookup(lookup("", Want::item, std::nullopt, {"linear"}, true, "내일"))},
        Case{"noIssueApp", "my issues", "n", std::nullopt}),
    testing::CaseNames{});

INSTANTIATE_TEST_SUITE_P(
    Slack, TerseJob,
    ::testing::Values(
        Case{"mentions", "slack mentions", "s", std::nullopt},  // not the mentions pattern: "slack" leads
        Case{"myMentions", "my mentions today", "s",
             Job::find(FindAsk{"slack", "slack mentions", std::nullopt, Want::item, "slack mentions", "en"})},
        // A mentions query the finder does not read ends the reading.
        Case{"mentionsUnread", "mentions", "St", std::nullopt},
        Case{"linkFromPerson", "the link from mina", "s",
             Job::find(FindAsk{"slack", "slack the link from mina", std::nullopt, Want::item,
                               "slack the link from mina", "en"})},
        Case{"possessive", "minas file", "s",
             Job::find(FindAsk{"slack", "slack minas file", std::nullopt, Want::item, "slack minas file", "en"})},
        Case{"noPerson", "the file from the", "s", std::nullopt}),
    testing::CaseNames{});

INSTANTIATE_TEST_SUITE_P(
    Weather, TerseJob,
    ::testing::Values(
        Case{"bareWord", "weather", "w",
             Job::find(FindAsk{"weather", "weather today", std::nullopt, Want::item, "weather today", "en"})},
        Case{"umbrellaTomorrow", "need an umbrella tomorrow", "w",
             Job::find(FindAsk{"weather", "weather tomorrow", std::nullopt, Want::item, "weather tomorrow", "en"}),
             "America/New_York"},
        Case{"dayFirst", "friday's forecast", "w",
             Job::find(FindAsk{"weather", "weather friday", std::nullopt, Want::item, "weather friday", "en"})},
        Case{"unread", "weather", "Wt", std::nullopt}),
    testing::CaseNames{});

INSTANTIATE_TEST_SUITE_P(
    Tasks, TerseJob,
    ::testing::Values(
        Case{"myTasks", "my tasks", "t",
             Job::lookup(lookup("", Want::item, std::nullopt, {"todoist"}, true, std::nullopt))},
        Case{"tasksToday", "today's tasks", "t",
             Job::lookup(lookup("", Want::item, std::nullopt, {"todoist"}, true, "오늘"))},
        Case{"todosAreReminders", "my todos", "t", Job::reminders()},
        Case{"noTaskApp", "my tasks", "n", Job::reminders()},
        Case{"whatsLeft", "what's left for today", "", std::nullopt},
        Case{"whatsLeftToday", "whats left today", "", Job::reminders()}),
    testing::CaseNames{});

INSTANTIATE_TEST_SUITE_P(
    Documents, TerseJob,
    ::testing::Values(
        Case{"deck", "the roadmap deck", "nd",
             Job::lookup(lookup("roadmap deck", Want::item, std::nullopt, {"google-drive", "notion"}, false,
                                std::nullopt))},
        Case{"fileWordDropped", "budget file", "nd",
             Job::lookup(lookup("budget", Want::item, std::nullopt, {"google-drive", "notion"}, false, std::nullopt))},
        Case{"docLink", "onboarding doc", "nd",
             Job::lookup(lookup("onboarding", Want::item, Job::EventAsk::link, {"notion", "google-drive"}, false,
                                std::nullopt))},
        Case{"linkFor", "zoom link for the design review", "n",
             Job::lookup(lookup("design review", Want::link, Job::EventAsk::link, {"notion"}, false, std::nullopt))},
        Case{"meetingFor", "zoom for standup", "",
             Job::lookup(lookup("standup", Want::link, Job::EventAsk::link, {}, false, std::nullopt))},
        Case{"sixWords", "one two three four five six doc", "n", std::nullopt},
        Case{"questionWord", "what is the doc", "n", std::nullopt},
        Case{"endsInIt", "send it doc", "n", std::nullopt}),
    testing::CaseNames{});

INSTANTIATE_TEST_SUITE_P(
    Nothing, TerseJob,
    ::testing::Values(Case{"spacesAndStops", " . . ", "jlgswtnd", std::nullopt},
                      Case{"hangul", "내 tasks", "t", std::nullopt},
                      Case{"kana", "タスク tasks", "t", std::nullopt},
                      Case{"sentence", "thanks for the help yesterday", "jlgswtnd", std::nullopt},
                      Case{"long", std::string(10000, 'a') + " deck", "jlgswtnd", std::nullopt},
                      Case{"metacharacters", "(.*)+ \\1 [ status", "jlgswtnd", std::nullopt}),
    testing::CaseNames{});

TEST(TerseJobReads, FinderIsAskedAsSureEnglishDraftOfTheRequest) {
    // This request sets no languages and uses a German calendar. The finder still gets an English
    // draft, sure and not copied, with "rain tonight" rewritten to "weather tonight", and the
    // request's instant and calendar passed through.
    RunRequest request;
    request.now = platform::Date::fromUnix(1797382800.0);
    request.calendar = platform::Calendar{"gregorian", "Europe/Berlin", "de_DE"};
    auto weather = std::make_shared<Finder>("weather", FindGrammar{}, echo("weather"));
    Known k;
    k.finders = {weather};
    ASSERT_TRUE(Terse::job("rain tonight", request, k));
    ASSERT_EQ(weather->read.size(), 1u);
    const AskedDraft& d = weather->read.front();
    EXPECT_EQ(d.text, "weather tonight");
    EXPECT_EQ(d.language, "en");
    EXPECT_EQ(d.now, request.now);
    EXPECT_EQ(d.calendar, request.calendar);
    EXPECT_TRUE(d.isSure);
    EXPECT_FALSE(d.copied);
}

// A reader that fails has read nothing; the failure is reported, not lost.
TEST(TerseJobReads, FailingReaderReadsNothing) {
    class Failing : public Finder {
    public:
        Failing() : Finder("weather", FindGrammar{}) {}
        // Reading throws instead of returning an ask.
        std::optional<FindAsk> reads(const AskedDraft&) const override { throw std::runtime_error("offline"); }
    };
    // Collects the failure Terse reports so the test can count it.
    testing::CapturedFailures failures;
    Known k;
    k.finders = {std::make_shared<Failing>()};
    EXPECT_EQ(Terse::job("weather", RunRequest{}, k), std::nullopt);
    ASSERT_EQ(failures.all().size(), 1u);
}

TEST(TersePlainName, WordsThatCanNameADocument) {
    // A document name has one to five plain words and is not just an article or day-and-meeting
    // words. It may not start with a question word or an order, nor end in a helper word.
    const std::pair<const char*, bool> cases[] = {
        {"roadmap", true},
        {"q3 planning", true},
        {"tomorrow's standup", true},
        {"the", false},                     // nothing left but an article
        {"monday meeting", false},          // only day and meeting words
        {"a b c d e f", false},             // six words
        {"what we decided", false},         // begins with a question word
        {"the thing i sent", false},        // ends in a helper word
        {"add notes", false},               // begins with an order
        {"!!!", false},
    };
    // Each name is streamed into its failure so the broken case is named.
    for (const auto& [name, plain] : cases) EXPECT_EQ(Terse::plainName(name), plain) << name;
}

}  // namespace
}  // namespace velmoran

// What each app that searches is asked to look for when a request names the
// app around a search ("search slack for X", "look up X in notion"): the
// services find only items holding every word they are given, so the
// search's own words must never be among them.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Apps/AppFinder.hpp"
#include "VelmoranKit/Apps/ConnectionsFind.hpp"
#include "VelmoranKit/Apps/MailAsk.hpp"
#include "VelmoranKit/Apps/MailFinder.hpp"
#include "VelmoranKit/Apps/SlackApp.hpp"
#include "VelmoranKit/Cloud/CloudEngine.hpp"
#include "VelmoranKit/Doing/AskedDraft.hpp"
#include "VelmoranKit/Engine/RunRequest.hpp"
#include "VelmoranKit/Engine/Tools.hpp"
#include "VelmoranKit/Skills/BuiltInSkills.hpp"
#include "tests/Kit/Apps/HubFixture.hpp"
#include "tests/support/JobText.hpp"

namespace velmoran {
namespace {

const platform::Calendar seoul{"gregorian", "Asia/Seoul", "en_US_POSIX"};
const platform::Date monday = *platform::iso8601::parse("2026-12-13T15:00:00Z", false);

AskedDraft draftOf(const std::string& text, bool sure) {
    AskedDraft draft;
    draft.text = text;
    draft.language = "en";
    draft.now = monday;
    draft.calendar = seoul;
    draft.isSure = sure;
    return draft;
}

TEST(SearchWords, TheRequestsOwnWordsAreNoTerms) {
    testing::Hub hub;
    const auto reads = std::make_shared<ConnectionsFind>(hub.hub);
    struct App {
        std::string id;      // the finder's app
        std::string name;    // as a user types it
        std::string korean;  // in Korean
    };
    const std::vector<App> apps{{"gmail", "gmail", "지메일"},   {"outlook-mail", "outlook", "아웃룩"},
                                {"slack", "slack", "슬랙"},     {"github", "github", "깃허브"},
                                {"notion", "notion", "노션"},   {"linear", "linear", "리니어"},
                                {"jira", "jira", "지라"}};
    const std::vector<std::string> forms{"search @ for budget sheet", "search @ for the budget sheet",
                                         "look up budget sheet in @",  "look up the budget sheet in my @",
                                         "find budget sheet in @",     "search for budget sheet in @"};
    const std::vector<std::string> koreanForms{"%에서 budget sheet 찾아줘", "%에서 budget sheet를 검색해 줘"};
    for (const App& app : apps) {
        std::vector<std::string> texts;
        for (std::string text : forms) texts.push_back(text.replace(text.find('@'), 1, app.name));
        for (std::string text : koreanForms) texts.push_back(text.replace(text.find('%'), 1, app.korean));
        for (const std::string& text : texts) {
            const bool mail = app.id == "gmail" || app.id == "outlook-mail";
            std::optional<FindAsk> ask;
            if (mail) ask = MailFinder(hub.hub, app.id).reads(draftOf(text, true));
            else ask = AppFinder(app.id, hub.hub, reads).reads(draftOf(text, false));
            ASSERT_TRUE(ask.has_value()) << text;
            EXPECT_EQ(ask->words, "budget sheet") << text;
            if (mail) {
                const MailAsk asked = MailFinder::question(*ask);
                EXPECT_EQ(asked, (MailAsk{MailAsk::Kind::about, "", "budget sheet"})) << text;
                EXPECT_EQ(asked.query(std::nullopt), R"("budget" "sheet")") << text;
                EXPECT_EQ(asked.kql(std::nullopt), "budget AND sheet") << text;
                continue;
            }
            const AppQuery query = AppFinder(app.id, hub.hub, reads).query(*ask, monday, seoul);
            const auto* words = std::get_if<AppQuery::Words>(&query.what);
            ASSERT_NE(words, nullptr) << text;
            EXPECT_EQ(words->words, "budget sheet") << text;
            if (app.id == "slack") {
                EXPECT_EQ(SlackApp::search(query, {}, seoul), "budget sheet") << text;
            }
        }
    }
}

TEST(SearchWords, EverySearchFormReachesItsAppsFinderInARun) {
    // Planned as the keyboard's run plans a typed request, over the finders
    // of a tool box with every app connected: a search that names its app
    // is that app's look-up, whichever form it takes, never a look-up left
    // to the cloud nor one refused.
    auto services = testing::everyService();
    services["VLSlackClientID"] = "123456.654321";  // a client id of Slack's form
    testing::Hub hub(services);
    struct App {
        std::string id, name, korean;
    };
    const std::vector<App> apps{{"gmail", "gmail", "지메일"},   {"outlook-mail", "outlook", "아웃룩"},
                                {"slack", "slack", "슬랙"},     {"github", "github", "깃허브"},
                                {"notion", "notion", "노션"},   {"linear", "linear", "리니어"},
                                {"jira", "jira", "지라"}};
    for (const App& app : apps) hub.add(app.id, "u-" + app.id);
    const ToolBox box = ToolBox{}.withAccounts(hub.hub);
    const Known known{{}, box.actions, box.finders, false};
    struct Form {
        std::string text;  // @: the app as typed in English, %: in Korean
        std::string words;
    };
    const std::vector<Form> forms{
        {"search @ for budget", "budget"},
        {"search @ for the budget sheet", "budget sheet"},
        {"search in @ for budget", "budget"},
        {"look through @ for the budget sheet", "budget sheet"},
        {"look up budget in @", "budget"},
        {"look up the budget sheet in @", "budget sheet"},
        {"look up budget in my @", "budget"},
        {"look for the budget sheet in @", "budget sheet"},
        {"find budget sheet on @", "budget sheet"},
        {"search for budget in @", "budget"},
        {"%에서 예산안 찾아줘", "예산안"},
        {"%에서 예산안 검색해 줘", "예산안"},
        {"%에서 budget sheet를 찾아 줘", "budget sheet"},
    };
    for (const App& app : apps) {
        for (const Form& form : forms) {
            std::string text = form.text;
            if (const auto at = text.find('@'); at != std::string::npos) text.replace(at, 1, app.name);
            if (const auto at = text.find('%'); at != std::string::npos) text.replace(at, 1, app.korean);
            RunRequest request;
            request.skill = *BuiltInSkills::seed("auto");
            request.text = text;
            request.languages = {"en", "ko"};
            request.now = monday;
            request.calendar = seoul;
            const std::optional<JobPlan> plan = CloudEngine::plan(request, known);
            ASSERT_TRUE(plan.has_value()) << text;
            const FindAsk* ask = plan->job.payload<FindAsk>();
            if (!ask) {
                ADD_FAILURE() << text << ": planned as " << testing::jobText(plan->job);
                continue;
            }
            EXPECT_EQ(ask->app, app.id) << text;
            const bool mail = app.id == "gmail" || app.id == "outlook-mail";
            // The mail finder's words are its question's; what the mail box
            // searches for is the question's subject.
            EXPECT_EQ(mail ? MailFinder::question(*ask).about : ask->words, form.words) << text;
        }
    }
}

TEST(SearchWords, ASenderOnlyWhereAPersonIsNamed) {
    using Kind = MailAsk::Kind;
    const MailAsk::Known contacts = [](std::string_view words) { return words == "Okafor"; };
    struct Case {
        const char* text;
        MailAsk want;
        bool withContacts = false;
    };
    const std::vector<Case> cases{
        // a place, or where the mail was written, is what it is about
        {"email about the flight from Tokyo to Seoul", {Kind::about, "", "flight Tokyo Seoul"}},
        {"mail from home", {Kind::about, "", "home"}},
        {"the invoice from Acme", {Kind::about, "", "invoice Acme"}},
        // a name the name reader knows, an address, a contact
        {"email from Jane about the budget", {Kind::about, "Jane", "budget"}},
        {"mail from Jane to Tom about the budget", {Kind::about, "Jane", "Tom budget"}},
        {"e-mails from Jane Park about the Q3 plan", {Kind::about, "Jane Park", "Q3 plan"}},
        {"mail from jane@acme.com about the flight", {Kind::about, "jane@acme.com", "flight"}},
        {"mail from mom", {Kind::last, "mom", ""}},
        {"mail from Okafor about rent", {Kind::about, "", "Okafor rent"}},
        {"mail from Okafor about rent", {Kind::about, "Okafor", "rent"}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MailAsk::loose(c.text, c.withContacts ? contacts : MailAsk::Known{}), c.want) << c.text;
}

TEST(SearchWords, MailNamedByItsShapeIsSearchedForWhatItIsAbout) {
    // No app named and no person after "from": still a look-up of the mail,
    // for the flight and its places.
    testing::Hub hub;
    hub.add("gmail", "g1");
    const MailFinder finder(hub.hub, "gmail");
    const auto ask = finder.reads(draftOf("email about the flight from Tokyo to Seoul", false));
    ASSERT_TRUE(ask.has_value());
    EXPECT_EQ(MailFinder::question(*ask), (MailAsk{MailAsk::Kind::about, "", "flight Tokyo Seoul"}));
    const auto jane = finder.reads(draftOf("the emails from Jane about the budget", false));
    ASSERT_TRUE(jane.has_value());
    EXPECT_EQ(MailFinder::question(*jane), (MailAsk{MailAsk::Kind::about, "Jane", "budget"}));
    EXPECT_EQ(finder.reads(draftOf("the flight from Tokyo to Seoul", false)), std::nullopt);
}

}  // namespace
}  // namespace velmoran

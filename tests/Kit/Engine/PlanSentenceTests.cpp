/*
 * Checks the one-sentence description a JobPlan gives of its job through `said`, for every Job
 * kind, for custom skills and the apps they may read, for the note about a copied message, and for
 * Korean text from the words table. The Words bundle and locale are global, so the fixture
 * captures both when it is constructed, switches to English in SetUp, and puts the captured pair
 * back in TearDown. Each check builds a fresh plan that has only its job and copied flag set.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VelmoranKit/Apps/AppCatalog.hpp"
#include "VelmoranKit/Engine/JobPlan.hpp"
#include "VelmoranKit/Skills/Words.hpp"

using velmoran::EngineError;
using velmoran::FindAsk;
using velmoran::Job;
using velmoran::JobPlan;
using velmoran::Lookup;
using velmoran::RunRequest;
namespace Words = velmoran::Words;

namespace {

class PlanSentence : public ::testing::Test {
protected:
    // Forcing English means the expected strings hold whatever bundle and locale were active
    // before the test.
    void SetUp() override { use("en"); }
    // Words state outlives the test, so without this a test that switched to Korean would leak
    // that language into later tests.
    void TearDown() override {
        Words::setBundle(savedBundle);
        Words::setLocale(savedLocale);
    }
    // Bundle and locale are set together, so the sentence table and the locale always agree; a
    // test may call this again to switch language partway through, as the Korean test does.
    static void use(const std::string& language) {
        Words::setBundle(Words::wordsIn(language));
        Words::setLocale(language);
    }

    // The request matters only for custom jobs, whose sentence names the skill and its apps; an
    // empty optional means the job has no sentence at all.
    static std::optional<std::string> said(Job job, bool fromCopied = false, RunRequest request = {}) {
        JobPlan plan;
        plan.job = std::move(job);
        plan.fromCopied = fromCopied;
        return plan.said(request);
    }
    // Only the app is set; every other field of the ask keeps its default.
    static Job find(std::string app) {
        FindAsk ask;
        ask.app = std::move(app);
        return Job::find(ask);
    }
    static Job lookup(std::vector<std::string> apps) {
        Lookup ask;
        ask.apps = std::move(apps);
        return Job::lookup(ask);
    }
    // The skill is always named "Standup"; apps in `skipped` are dropped from the "It can read"
    // list, so {calendar, notion, gmail} with notion skipped reads "Calendar and Gmail".
    static RunRequest custom(std::vector<std::string> apps, std::set<std::string> skipped = {}) {
        RunRequest request;
        request.skill.name = "Standup";
        request.skill.apps = std::move(apps);
        request.skippedApps = std::move(skipped);
        return request;
    }

    // Default member initializers run before SetUp, so these hold whatever was active before the
    // fixture switched to English.
    std::shared_ptr<const velmoran::WordsBundle> savedBundle = Words::bundle();
    std::string savedLocale = Words::locale();
};

// `job` labels the row in failure output; an empty `english` means the plan reports no sentence.
struct Row {
    const char* job;
    Job value;
    std::optional<std::string> english;
};

}  // namespace

TEST_F(PlanSentence, EveryJobSaysItsSentence) {
    // Unknown language codes such as "qqx" appear as typed, three apps get a serial comma, and a
    // lookup with no apps says "Work it out." just as answer does.
    const std::vector<Row> rows{
        {"translate", Job::translate("ko-KR"), "Translate it into Korean."},
        {"translate to an unnamed code", Job::translate("qqx"), "Translate it into qqx."},
        {"reply", Job::reply(""), "Write your notes as a reply."},
        {"compose", Job::compose("en"), "Write the message you asked for."},
        {"events", Job::events(Job::EventAsk::agenda), "Look it up in Calendar."},
        {"whereIs", Job::whereIs({}), "Find the place you named."},
        {"find", find("notion"), "Look it up in Notion."},
        {"lookup", lookup({"gmail", "notion", "calendar"}), "Look it up in Gmail, Notion, and Calendar."},
        {"lookup with no apps", lookup({}), "Work it out."},
        {"act", Job::act({}), "Make a card for you to check. Nothing is added until you say yes."},
        {"contact", Job::contact({}), "Look it up in Contacts."},
        {"answer", Job::answer("2+2"), "Work it out."},
        {"refine", Job::refine({}), std::nullopt},
        {"cannot", Job::cannot(EngineError::refused("No.")), std::nullopt},
        {"polish", Job::polish(), "Fix the spelling and grammar, keeping your words."},
        {"shorten", Job::shorten(), "Make it shorter, keeping every fact."},
        {"freeTime", Job::freeTime(), "Find times you're free in your calendar."},
        {"place", Job::place(), "Say where you are."},
        {"reminders", Job::reminders(), "Look it up in Reminders."},
    };
    // Streaming the label after the check names the failing row in the output.
    for (const auto& row : rows) EXPECT_EQ(said(row.value), row.english) << row.job;
}

TEST_F(PlanSentence, CustomSkillsSayWhatTheyCanRead) {
    // Catalogue ids become display names and two apps are joined with "and"; the skill name is
    // wrapped in curly quotes.
    EXPECT_EQ(said(Job::custom(), false, custom({"calendar", "notion"})),
              "Follow your skill \u201CStandup\u201D. It can read Calendar and Notion.");
    EXPECT_EQ(said(Job::custom(), false, custom({"calendar", "notion", "gmail"}, {"notion"})),
              "Follow your skill \u201CStandup\u201D. It can read Calendar and Gmail.");
    // With no apps the second sentence is left out entirely rather than left empty.
    EXPECT_EQ(said(Job::custom(), false, custom({})), "Follow your skill \u201CStandup\u201D.");
    EXPECT_EQ(said(Job::custom(), false, custom({"calendar"}, {"calendar"})), "Follow your skill \u201CStandup\u201D.")
        << "every app skipped for this run";
}

TEST_F(PlanSentence, ACopiedMessageIsMentionedLastExceptInAReply) {
    // For a reply the copied message replaces the sentence, rather than being added after it as
    // for the other jobs.
    EXPECT_EQ(said(Job::reply(""), true), "Answer the message you copied.");
    EXPECT_EQ(said(Job::polish(), true),
              "Fix the spelling and grammar, keeping your words. It reads the message you copied.");
    // The copied-message sentence comes after the apps sentence, so it is always last.
    EXPECT_EQ(said(Job::custom(), true, custom({"calendar"})),
              "Follow your skill \u201CStandup\u201D. It can read Calendar. It reads the message you copied.");
    // A job with no sentence stays empty even when the plan comes from a copied message.
    EXPECT_EQ(said(Job::refine({}), true), std::nullopt);
}

TEST_F(PlanSentence, KoreanSentencesComeFromTheStringsTable) {
    // TearDown restores the captured language afterwards, so switching here affects no other test.
    use("ko");
    EXPECT_EQ(said(Job::translate("en")), "영어로 번역해요.");
    // App names are the catalogue's, whatever language it was first read in.
    const std::string calendar = velmoran::AppCatalog::info("calendar").name;
    const std::string reminders = velmoran::AppCatalog::info("reminders").name;
    // The sentence is the catalogue name followed by the Korean ending from the table.
    EXPECT_EQ(said(Job::events(Job::EventAsk::agenda)), calendar + "에서 찾아봐요.");
    EXPECT_EQ(said(Job::reply(""), true), "복사한 메시지에 답해요.");
    EXPECT_EQ(said(Job::polish(), true), "표현은 그대로 두고 맞춤법과 문법을 고쳐요. 복사한 메시지를 읽어요.");
    // The app name is inserted unchanged before the particle, which is written in both of its
    // forms.
    EXPECT_EQ(said(Job::custom(), false, custom({"reminders"})), "“Standup” 스킬대로 해요. " + reminders + "을(를) 읽을 수 있어요.");
    // An empty expression still gets the answer sentence.
    EXPECT_EQ(said(Job::answer("")), "답을 찾아봐요.");
}

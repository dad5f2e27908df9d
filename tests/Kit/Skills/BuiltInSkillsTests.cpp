/*
 * Checks the shipped skill catalogue and the example-skill catalogue against their expected
 * contents and behaviour. BuiltInSkills provides the ordered built-in list, a seed per id, an edit
 * check that tolerates whitespace and earlier wordings, and display names. The display tests swap
 * in a word table of their own through the WithTable fixture, so the text Skill shows and reads
 * back can be checked against known entries. ExampleSkills tests cover each app's list of
 * examples, how an example becomes a new user skill with a free rail stop, and when an example
 * counts as already added.
 */
#include "VelmoranKit/Skills/BuiltInSkills.hpp"

#include <gtest/gtest.h>

#include <set>

#include "VelmoranKit/Find/ExampleSkills.hpp"
#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran {
namespace {

// Holds a table of our own for the test and puts the process's back after.
class WithTable : public ::testing::Test {
protected:
    // Words keeps its bundle and locale for the whole process, so each test saves both before it
    // changes anything.
    void SetUp() override {
        savedBundle_ = Words::bundle();
        savedLocale_ = Words::locale();
    }
    // Restores the saved bundle and locale so a table installed by one test never leaks into the
    // next one or into the plain TEST cases.
    void TearDown() override {
        Words::setBundle(savedBundle_);
        Words::setLocale(savedLocale_);
    }
    // Installs a bundle under locale "xx" whose only entries are the given pairs. Keys are either
    // "skill.<id>" or the full English text being translated.
    void useTable(std::unordered_map<std::string, std::string> table) {
        Words::setBundle(std::make_shared<const WordsBundle>("xx", "", std::move(table)));
    }

private:
    std::shared_ptr<const WordsBundle> savedBundle_;
    std::string savedLocale_;
};

const std::string replyShipped = "Write my reply to the last message in this conversation, in my voice and language.";
const std::string replyEarlier =
    "Reply to the message I just copied, in its language and tone. What I type is what I want to say.";

// Dereferences without a check, so it may only be called with ids that seed knows.
Skill builtIn(std::string_view id) {
    return *BuiltInSkills::seed(id);
}

// Besides the order of the seven ids, checks that seed matches ids exactly ("Polish" finds
// nothing) and that shownName passes an unknown id back unchanged.
TEST(BuiltInSkillsCatalogue, SevenShippedSkillsInOrder) {
    const auto& all = BuiltInSkills::all();
    std::vector<std::string> ids;
    for (const auto& skill : all) {
        ids.push_back(skill.id);
        EXPECT_TRUE(skill.builtIn);
        EXPECT_FALSE(skill.deleted);
        EXPECT_EQ(skill.updatedAt, "2026-11-23T00:00:00Z");
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"polish", "translate", "auto", "reply", "shorter", "find-a-time",
                                             "my-location"}));
    EXPECT_EQ(builtIn("auto").runsFrom, (RunsFrom{2, std::nullopt}));
    EXPECT_EQ(builtIn("translate").runsFrom, (RunsFrom{1, "t"}));
    EXPECT_EQ(builtIn("my-location").apps, std::vector<std::string>{"location"});
    EXPECT_EQ(builtIn("auto").color, SkillColor::brand);
    EXPECT_FALSE(BuiltInSkills::seed("Polish"));
    EXPECT_EQ(BuiltInSkills::shownName("nope"), "nope");
}

// isEdited counts a built-in as edited only when its text, with spacing ignored, matches neither
// the shipped wording nor an earlier one. Blank text counts as unedited. "auto" is never edited, a
// non-built-in skill is never edited, and neither is an id with no shipped counterpart.
TEST(BuiltInSkillsEdited, PlainFormAndEarlierWordings) {
    struct Case {
        const char* label;
        std::string id;
        std::string instructions;
        bool builtInFlag;
        bool edited;
    };
    for (const auto& c : {
             Case{"shipped", "reply", replyShipped, true, false},
             Case{"earlier wording", "reply", replyEarlier, true, false},
             Case{"spacing only", "reply", "  Write my reply to the last message\nin this conversation,  in my voice "
                                          "and language.\n",
                  true, false},
             Case{"blank", "reply", " \n\t", true, false},
             Case{"rewritten", "reply", "Answer in French.", true, true},
             Case{"auto never", "auto", "Anything at all.", true, false},
             Case{"not built in", "reply", "Answer in French.", false, false},
             Case{"no shipped counterpart", "retired", "Answer in French.", true, false},
         }) {
        // Each case starts from the "reply" seed so that only the id, the instructions and the
        // builtIn flag differ from case to case.
        Skill skill = builtIn("reply");
        skill.id = c.id;
        skill.instructions = c.instructions;
        skill.builtIn = c.builtInFlag;
        EXPECT_EQ(BuiltInSkills::isEdited(skill), c.edited) << c.label;
    }
}

// An untouched built-in shows the table entry "skill.<id>". The former English name still counts
// as untouched, while a custom name such as "Where" shows as typed. Instructions show the
// translation of the shipped text even when the earlier wording is stored. That translation maps
// back to the shipped English, and any other text passes through unchanged.
TEST_F(WithTable, ShownTextsOfUntouchedBuiltInsFollowTheTable) {
    useTable({{"skill.my-location", "장소"}, {"skill.reply", "답장"}, {replyShipped, "답장을 써 줘."}});
    Skill place = builtIn("my-location");
    EXPECT_EQ(place.shownName(), "장소");
    place.name = "My location";  // a former name is still untouched
    EXPECT_EQ(place.shownName(), "장소");
    place.name = "Where";
    EXPECT_EQ(place.shownName(), "Where");
    EXPECT_EQ(BuiltInSkills::shownName("reply"), "답장");

    Skill reply = builtIn("reply");
    reply.instructions = replyEarlier;
    EXPECT_EQ(reply.shownInstructions(), "답장을 써 줘.");
    EXPECT_EQ(reply.instructionsFromShown("답장을 써 줘."), replyShipped);
    EXPECT_EQ(reply.instructionsFromShown("Something else."), "Something else.");
    // shownInstructions matches the stored text exactly, so a leading space that isEdited forgives
    // is enough to show the text as it stands.
    reply.instructions = " " + replyShipped;  // unedited by isEdited, but shown as it stands
    EXPECT_EQ(reply.shownInstructions(), " " + replyShipped);
    // Names of built-ins are stored as shown.
    EXPECT_EQ(reply.nameFromShown("답장"), "답장");
}

// With an empty table the current English is shown. The former name "My location" becomes "Place",
// and the earlier wording becomes the shipped one.
TEST_F(WithTable, WithoutEntriesEverythingShowsInEnglish) {
    useTable({});
    Skill place = builtIn("my-location");
    place.name = "My location";
    EXPECT_EQ(place.shownName(), "Place");
    Skill reply = builtIn("reply");
    reply.instructions = replyEarlier;
    EXPECT_EQ(reply.shownInstructions(), replyShipped);
    EXPECT_EQ(reply.instructionsFromShown(replyShipped), replyShipped);
}

// A user skill whose name or instructions exactly equal an example's English text is shown
// localised and mapped back. A single trailing space breaks the match, and then the text shows as
// stored.
TEST_F(WithTable, UserSkillsNamedLikeExamplesShowLocalized) {
    useTable({{"Mark it done", "완료 처리"}, {"Mark the task I name as done.", "말한 할 일을 완료로 표시해 줘."}});
    Skill mine;
    mine.id = "u1";
    mine.name = "Mark it done";
    mine.instructions = "Mark the task I name as done.";
    EXPECT_EQ(mine.shownName(), "완료 처리");
    EXPECT_EQ(mine.shownInstructions(), "말한 할 일을 완료로 표시해 줘.");
    EXPECT_EQ(mine.nameFromShown("완료 처리"), "Mark it done");
    EXPECT_EQ(mine.nameFromShown("Done!"), "Done!");
    EXPECT_EQ(mine.instructionsFromShown("말한 할 일을 완료로 표시해 줘."), "Mark the task I name as done.");
    mine.name = "Mark it done ";
    EXPECT_EQ(mine.shownName(), "Mark it done ");
}

// Every interface language's bundled table must carry a "skill.<id>" entry for each built-in, so
// no language falls back to English for these names.
TEST(ShippedTables, EveryInterfaceLanguageNamesTheBuiltIns) {
    for (const auto& language : Words::languages()) {
        auto words = Words::wordsIn(language);
        ASSERT_TRUE(words) << language;
        for (const auto& skill : BuiltInSkills::all()) {
            EXPECT_TRUE(words->find("skill." + skill.id)) << language << " " << skill.id;
        }
    }
}

// --- the example catalogue ----------------------------------------------------------

std::vector<std::string> idsOf(std::string_view app) {
    // Collects the ids of one app's examples in catalogue order, so a test can compare the whole
    // sequence at once.
    std::vector<std::string> ids;
    for (const auto& example : ExampleSkills::of(app)) ids.push_back(example.id);
    return ids;
}

// Pins the size of each table and the order of each app. Apps with no examples ("gmail", or an
// empty name) yield an empty list rather than failing. Putting all the ids in a set and getting
// the same count of 137 shows that no two examples share an id.
TEST(ExampleCatalogue, ShapeOfTheTables) {
    EXPECT_EQ(ExampleSkills::all().size(), 137u);
    EXPECT_EQ(idsOf("calendar").size(), 9u);
    EXPECT_EQ(idsOf("calendar").back(), "calendar.add");
    EXPECT_EQ(idsOf("google-calendar").size(), 8u);
    EXPECT_EQ(idsOf("google-calendar").front(), "google-calendar.free");
    EXPECT_EQ(idsOf("github"),
              (std::vector<std::string>{"github.reviews", "github.sum", "github.standup", "github.link", "github.who",
                                        "github.new", "github.nudge", "github.release"}));
    auto notion = ExampleSkills::of("notion");
    ASSERT_EQ(notion.size(), 7u);
    EXPECT_EQ(notion[4].id, "notion.decision");
    EXPECT_EQ(notion[4].name, "Sum up a page");
    EXPECT_EQ(notion[6].id, "notion.notes");
    EXPECT_TRUE(ExampleSkills::of("gmail").empty());
    EXPECT_TRUE(ExampleSkills::of("").empty());
    EXPECT_EQ(ExampleSkills::of("todoist")[5].apps, (std::vector<std::string>{"todoist", "calendar"}));
    EXPECT_EQ(ExampleSkills::of("reminders")[0].apps, (std::vector<std::string>{"reminders", "calendar"}));

    std::set<std::string> ids;
    for (const auto& example : ExampleSkills::all()) ids.insert(example.id);
    EXPECT_EQ(ids.size(), 137u);
    EXPECT_TRUE(ExampleSkills::names().count("Address of a place"));
    // isOurs matches the stored text exactly. The same sentence with a trailing space is not one
    // of the examples.
    EXPECT_TRUE(ExampleSkills::isOurs("Mark the task I name as done."));
    EXPECT_FALSE(ExampleSkills::isOurs("Mark the task I name as done. "));
}

// skill() chooses the new skill's rail stop from the stops that existing skills hold. With 0 and 1
// taken it picks 3, and with 0, 1, 3 and 4 taken it picks 4. Skills marked deleted hold no stop,
// so the third call gets 0.
TEST(ExampleCatalogue, NewSkillsTakeAFreeRailStop) {
    auto example = ExampleSkills::of("todoist")[0];
    auto on = [](std::vector<int> stops, bool deleted = false) {
        std::vector<Skill> skills;
        for (int stop : stops) {
            Skill s;
            s.runsFrom.railStop = stop;
            s.deleted = deleted;
            skills.push_back(s);
        }
        return skills;
    };
    EXPECT_EQ(example.skill(on({0, 1})).runsFrom.railStop, 3);
    EXPECT_EQ(example.skill(on({0, 1, 3, 4})).runsFrom.railStop, 4);
    EXPECT_EQ(example.skill(on({0, 1, 3, 4}, true)).runsFrom.railStop, 0);

    // With no skill list passed, the new skill keeps the default RunsFrom. Each call makes a fresh
    // 36-character id, the UUID text form.
    Skill made = example.skill();
    EXPECT_EQ(made.id.size(), 36u);
    EXPECT_NE(made.id, example.skill().id);
    EXPECT_EQ(made.instructions, example.instructions);
    EXPECT_FALSE(made.builtIn);
    EXPECT_EQ(made.runsFrom, RunsFrom{});
}

// isAdded looks for a live user skill with the same instructions and the same set of apps. Order,
// repeats and the name don't matter. Deleted copies and built-in copies are ignored, and a copy
// with only some of the apps is not a match.
TEST(ExampleCatalogue, AddedMeansSameInstructionsAndAppsOnALiveUserSkill) {
    auto example = ExampleSkills::of("reminders")[0];  // apps: reminders, calendar
    Skill copy = example.skill();
    copy.name = "Renamed";
    copy.apps = {"calendar", "reminders", "calendar"};
    EXPECT_TRUE(example.isAdded({copy}));
    Skill gone = copy;
    gone.deleted = true;
    Skill ours = copy;
    ours.builtIn = true;
    EXPECT_FALSE(example.isAdded({gone, ours}));
    copy.apps = {"reminders"};
    EXPECT_FALSE(example.isAdded({copy}));
}

}  // namespace
}  // namespace velmoran

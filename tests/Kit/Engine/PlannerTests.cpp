// The planner over whole run requests: each built-in skill's branch and its
// errors, the cascade for the user's own skills, and refinements.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PlannerFixture.hpp"
#include "tests/support/CaseNames.hpp"
#include "tests/support/Failures.hpp"

namespace velmoran::planner {
namespace {

using Case = Job::Case;
using Mode = RunRequest::Mode;

// The English clipboard text; with the fixture's languages {ko, en}, English text is translated
// into "ko" and Korean text into "en", as the translate rows show.
const std::string copiedEn = "Are you free for lunch on Friday? Let me know.";
// The error text for a user skill that asks to reply when nothing was copied.
const std::string replyFirst = "Copy the message you're answering first, then run this again.";
// The error text for the built-in Reply when there is neither a copied message nor typed points.
const std::string replyRun = "Copy the message you're answering first, then run Reply. A keyboard can't see the conversation.";
// The refusal in make mode when no performer reads the text, including when there is no performer
// at all.
const std::string noEvents = "Velmoran can't add events on this iPhone.";

// Each row becomes a request with the fixture's fixed time, Seoul calendar and languages {ko, en};
// `tools` is an OR of the fixture's Tools flags, and `mode` overrides the default.
struct MakeRow {
    std::string name;
    Skill skill;
    std::string text;
    std::optional<std::string> copied;
    unsigned tools = none;
    Mode mode = Mode::decide;
    Outcome expected;
};

// Makes gtest print the row by its name, not as raw bytes, when a parameter is shown in a failure.
void PrintTo(const MakeRow& row, std::ostream* out) { *out << row.name; }

class Make : public ::testing::TestWithParam<MakeRow> {};

TEST_P(Make, Plans) {
    const MakeRow& row = GetParam();
    RunRequest r = request(row.skill, row.text, row.copied);
    r.mode = row.mode;
    const Known k = known(row.tools);
    // A broken reader reads nothing, and its failure is reported, not lost.
    std::optional<velmoran::testing::CapturedFailures> captured;
    // The capture is set up only for the breaking rows, and before planning, so that the failures
    // thrown by the broken performer and source are caught while JobPlan::make runs.
    if (row.tools & breaking) captured.emplace();
    // The lambda captures the request and tools by reference; expectOutcome calls it inside its
    // own try to tell a planned job from an EngineError.
    expectOutcome([&] { return JobPlan::make(r, k); }, row.expected, row.name);
    if (captured) {
        // At least one failure must have been recorded, so a throwing reader is never silently
        // dropped.
        EXPECT_FALSE(captured->all().empty());
    }
}

// "where is " is 9 characters and the padding adds 52; even with maps, this length plans a place
// job rather than whereIs, as do a single character and an ask that spans two lines.
const std::string longPlace = "where is " + std::string(52, 'a');  // 61 characters

// Surrounding spaces are trimmed for polish. Editing the instructions turns polish and shorter
// into custom jobs, but translate stays translate and takes its language from them. A copied
// message alone gives polish nothing to work on, while translate, shorter and reply use it. Reply
// with typed points keeps them in the payload and leaves the text empty. whereIs needs maps or a
// saved place. Auto in decide mode plans an open polish.
INSTANTIATE_TEST_SUITE_P(
    BuiltIn, Make,
    ::testing::Values(
        MakeRow{"polish", builtIn("polish"), "  helo wrld  ", {}, none, Mode::decide, Planned{Case::polish, "helo wrld"}},
        MakeRow{"polish_edited", builtIn("polish", "Make it sound like a pirate."), "hello there", {}, none,
                Mode::decide, Planned{Case::custom, "hello there", false, "Make it sound like a pirate."}},
        MakeRow{"polish_copied_only", builtIn("polish"), "", copiedEn, none, Mode::decide, nothing()},
        MakeRow{"translate_korean", builtIn("translate"), "내일 회의는 세 시에 시작합니다", {}, none, Mode::decide,
                Planned{Case::translate, "내일 회의는 세 시에 시작합니다", false, {}, "en"}},
        MakeRow{"translate_ask_inside", builtIn("translate"), "translate to French: good morning", {}, none,
                Mode::decide, Planned{Case::translate, "good morning", false, {}, "fr"}},
        MakeRow{"translate_copied", builtIn("translate"), "", copiedEn, none, Mode::decide,
                Planned{Case::translate, copiedEn, true, {}, "ko"}},
        // An ask inside a copied message is the message's own text.
        MakeRow{"translate_copied_never_reads_asks", builtIn("translate"), "", "translate to French: good morning",
                none, Mode::decide, Planned{Case::translate, "translate to French: good morning", true, {}, "ko"}},
        MakeRow{"translate_edited_names_language", builtIn("translate", "Always translate into Japanese."),
                "see you tomorrow", {}, none, Mode::decide,
                Planned{Case::translate, "see you tomorrow", false, "Always translate into Japanese.", "ja"}},
        MakeRow{"translate_nothing", builtIn("translate"), " \n ", {}, none, Mode::decide, nothing()},
        MakeRow{"shorter", builtIn("shorter"), "a long text", {}, none, Mode::decide, Planned{Case::shorten, "a long text"}},
        MakeRow{"shorter_copied", builtIn("shorter"), "", copiedEn, none, Mode::decide,
                Planned{Case::shorten, copiedEn, true}},
        MakeRow{"shorter_edited", builtIn("shorter", "Cut it to one line."), "a long text", {}, none, Mode::decide,
                Planned{Case::custom, "a long text", false, "Cut it to one line."}},
        MakeRow{"shorter_nothing", builtIn("shorter"), "", {}, none, Mode::decide, nothing()},
        MakeRow{"reply_copied", builtIn("reply"), "", copiedEn, none, Mode::decide,
                Planned{Case::reply, copiedEn, true, {}, ""}},
        MakeRow{"reply_points_only", builtIn("reply"), "friday works", {}, none, Mode::decide,
                Planned{Case::reply, "", false, {}, "friday works"}},
        MakeRow{"reply_nothing", builtIn("reply"), "", {}, none, Mode::decide, failed(replyRun)},
        MakeRow{"find_a_time_empty", builtIn("find-a-time"), "", {}, none, Mode::decide, Planned{Case::freeTime, ""}},
        MakeRow{"my_location_place_ask", builtIn("my-location"), "where is Seoul Station!!", {}, maps, Mode::decide,
                Planned{Case::whereIs, "where is Seoul Station!!"}},
        MakeRow{"my_location_saved_only", builtIn("my-location"), "where is Seoul Station", {}, saved, Mode::decide,
                Planned{Case::whereIs, "where is Seoul Station"}},
        MakeRow{"my_location_no_map_no_saved", builtIn("my-location"), "where is Seoul Station", {}, none,
                Mode::decide, Planned{Case::place, "where is Seoul Station"}},
        MakeRow{"my_location_one_character", builtIn("my-location"), "x", {}, maps, Mode::decide, Planned{Case::place, "x"}},
        MakeRow{"my_location_61_characters", builtIn("my-location"), longPlace, {}, maps, Mode::decide,
                Planned{Case::place, longPlace}},
        MakeRow{"my_location_two_lines", builtIn("my-location"), "where is\nSeoul Station", {}, maps, Mode::decide,
                Planned{Case::place, "where is\nSeoul Station"}},
        MakeRow{"auto_nothing", builtIn("auto"), "   ", {}, acts, Mode::decide, nothing()},
        MakeRow{"auto_make_no_actions", builtIn("auto"), "good morning", {}, none, Mode::make, refused(noEvents)},
        MakeRow{"auto_make_reads", builtIn("auto"), "lunch with Ana on Friday", copiedEn, acts, Mode::make,
                Planned{Case::act, "lunch with Ana on Friday"}},
        MakeRow{"auto_make_past_a_broken_performer", builtIn("auto"), "lunch with Ana", {}, acts | breaking,
                Mode::make, Planned{Case::act, "lunch with Ana"}},
        MakeRow{"auto_make_reads_nothing", builtIn("auto"), "good morning", {}, acts, Mode::make, refused(noEvents)},
        MakeRow{"auto_write_polish", builtIn("auto"), "see you at the station", {}, none, Mode::write,
                Planned{Case::polish, "see you at the station"}},
        MakeRow{"auto_decide", builtIn("auto"), "helo evryone how r u doing", {}, none, Mode::decide,
                Planned{Case::polish, "helo evryone how r u doing", false, {}, {}, true}}),
    velmoran::testing::CaseNames<>{});

// The instructions choose the job: a reply cue, a typo-only ask (polish) or a named language
// (translate). An id of "polish" does not make a skill built in. A skill with apps and no text
// still plans a custom job and ignores the clipboard. Regex metacharacters in the instructions do
// not stop the language from being found.
INSTANTIATE_TEST_SUITE_P(
    UserSkills, Make,
    ::testing::Values(
        MakeRow{"reply_cue_with_copy", userSkill("Reply to the message I copied, warmly."), "", copiedEn, none,
                Mode::decide, Planned{Case::reply, copiedEn, true, "Reply to the message I copied, warmly.", ""}},
        MakeRow{"reply_cue_nothing", userSkill("Reply to the message I copied, warmly."), "", {}, none, Mode::decide,
                failed(replyFirst)},
        MakeRow{"id_polish_is_no_built_in", userSkill("Make it rhyme.", {}, "polish"), "roses are red", {}, none,
                Mode::decide, Planned{Case::custom, "roses are red", false, "Make it rhyme."}},
        MakeRow{"find", userSkill("Find the doc", {"notion"}), "roadmap", {}, finds, Mode::decide,
                Planned{Case::find, "roadmap"}},
        MakeRow{"act", userSkill("Add this to my calendar", {"calendar"}), "lunch with Ana tomorrow at noon", {},
                acts, Mode::decide, Planned{Case::act, "lunch with Ana tomorrow at noon"}},
        MakeRow{"events_shorthand_written_out",
                userSkill("Tell me where the meeting I name is", {"google-calendar"}), "tmrw standup", {}, none,
                Mode::decide, Planned{Case::events, "tomorrow standup"}},
        MakeRow{"events_not_named_by_user", userSkill("Tell me where the meeting is", {"google-calendar"}),
                "tmrw standup", {}, none, Mode::decide,
                Planned{Case::custom, "tmrw standup", false, "Tell me where the meeting is"}},
        MakeRow{"proofread", userSkill("Fix typos only"), "teh cat", {}, none, Mode::decide,
                Planned{Case::polish, "teh cat"}},
        MakeRow{"proofread_copied", userSkill("Fix typos only"), "", "teh cat", none, Mode::decide,
                Planned{Case::polish, "teh cat", true}},
        MakeRow{"translate", userSkill("translate into Japanese"), "see you", {}, none, Mode::decide,
                Planned{Case::translate, "see you", false, "translate into Japanese", "ja"}},
        MakeRow{"custom", userSkill("Make it sound like a pirate."), "hello", {}, none, Mode::decide,
                Planned{Case::custom, "hello", false, "Make it sound like a pirate."}},
        MakeRow{"nothing_without_apps", userSkill("Make it sound like a pirate."), "", {}, none, Mode::decide,
                nothing()},
        MakeRow{"empty_with_an_app_goes_on", userSkill("Make it sound like a pirate.", {"notion"}), "", {}, none,
                Mode::decide, Planned{Case::custom, "", false, "Make it sound like a pirate."}},
        // A skill with apps works from its apps, not from the clipboard.
        MakeRow{"copied_with_an_app_stays_empty", userSkill("Make it sound like a pirate.", {"notion"}), "", copiedEn,
                none, Mode::decide, Planned{Case::custom, "", false, "Make it sound like a pirate."}},
        MakeRow{"metacharacters_in_instructions", userSkill("(.*)[ translate into French +?"), "hello", {}, none,
                Mode::decide, Planned{Case::translate, "hello", false, "(.*)[ translate into French +?", "fr"}}),
    velmoran::testing::CaseNames<>{});

// A refinement on the request outranks the auto skill, even with a performer that could act. The
// whole plan is compared, so every other field must be empty or false.
TEST(Make, RefinementComesFirst) {
    RunRequest r = request(builtIn("auto"), "the answer to rework");
    r.refine = RefineAsk{Refinement::Kind::again, "my draft", std::nullopt, {}};
    const JobPlan plan = JobPlan::make(r, known(acts));
    EXPECT_EQ(plan, (JobPlan{Job::refine(*r.refine), "the answer to rework", false, std::nullopt, false, false}));
}

// The language cue is found after 10,000 characters of padding, an empty language list does not
// block translation, and the instructions are kept whole.
TEST(Make, LongInstructionsAndNoLanguages) {
    const std::string instructions(10000, 'x');
    RunRequest r = request(userSkill(instructions + " translate into German"), "hello", std::nullopt, {});
    const JobPlan plan = JobPlan::make(r, known(none));
    EXPECT_EQ(plan.job, Job::translate("de"));
    EXPECT_EQ(plan.instructions, instructions + " translate into German");
}

TEST(Make, WrongLayoutFixKeepsTheUsersSpacing) {
    // Nothing to convert: the draft comes back exactly as typed.
    const std::string typed = "first line  with two spaces\nsecond   line";
    // Double spaces and the newline survive, so the layout fix changes nothing when no word needs
    // converting.
    EXPECT_EQ(JobPlan::make(request(builtIn("polish"), typed), known(none)).text, typed);
    // Words typed on the wrong layout are converted with the shipped word
    // tables; the spacing stays.
    EXPECT_EQ(JobPlan::make(request(builtIn("polish"), "dkssudgktpdy   ㅗ디ㅣㅐ"), known(none)).text,
              "안녕하세요   hello");
}

// --- refinements -------------------------------------------------------------

struct RefineRow {
    std::string name;
    Refinement::Kind kind;
    // Empty means the built-in's own instructions are used.
    std::optional<std::string> edited;  // the skill's edited instructions
    // The defaults are the shorter skill and the English answer that most rows refine.
    std::string skill = "shorter";
    std::string text = "We moved the meeting to Friday.";
    Outcome expected;
};

void PrintTo(const RefineRow& row, std::ostream* out) { *out << row.name; }

class Refine : public ::testing::TestWithParam<RefineRow> {};

// The request's only language is English, yet plain translate rows target "ko".
TEST_P(Refine, Plans) {
    const RefineRow& row = GetParam();
    const RunRequest r = request(builtIn(row.skill, row.edited), row.text, std::nullopt, {"en"});
    // The same ask is used for every row; only the kind changes.
    const RefineAsk ask{row.kind, "our draft", std::string("their message"), {"earlier"}};
    expectOutcome([&] { return JobPlan::refine(ask, r); }, row.expected, row.name);
    // For refine plans the job must also carry the exact ask, which the row's expected shape
    // cannot express, so planning is done a second time.
    if (auto* planned = std::get_if<Planned>(&row.expected); planned && planned->job == Case::refine) {
        EXPECT_EQ(JobPlan::refine(ask, r).job, Job::refine(ask));
    }
}

// The text being refined in most rows.
const std::string answer = "We moved the meeting to Friday.";

// Shorter becomes shorten, or custom when edited. Translate stays translate, taking its language
// from edited instructions that name one and "ko" otherwise. Grammar becomes polish even under an
// edited skill. The other kinds stay refine jobs. Blank text gives nothing to work on, and refined
// text is only trimmed, never layout-converted.
INSTANTIATE_TEST_SUITE_P(
    Kinds, Refine,
    ::testing::Values(
        RefineRow{"shorter", Refinement::Kind::shorter, {}, "shorter", answer, Planned{Case::shorten, answer}},
        RefineRow{"shorter_edited", Refinement::Kind::shorter, "Keep it under ten words.", "shorter", answer,
                  Planned{Case::custom, answer, false, "Keep it under ten words."}},
        RefineRow{"translate", Refinement::Kind::translate, {}, "translate", answer,
                  Planned{Case::translate, answer, false, {}, "ko"}},
        RefineRow{"translate_edited_names", Refinement::Kind::translate, "Translate into Spanish.", "translate",
                  answer, Planned{Case::translate, answer, false, "Translate into Spanish.", "es"}},
        RefineRow{"translate_edited_names_none", Refinement::Kind::translate, "Keep names as they are.",
                  "translate", answer, Planned{Case::translate, answer, false, "Keep names as they are.", "ko"}},
        RefineRow{"grammar_edited_skill", Refinement::Kind::grammar, "Keep it under ten words.", "shorter", answer,
                  Planned{Case::polish, answer}},
        RefineRow{"longer", Refinement::Kind::longer, {}, "shorter", answer, Planned{Case::refine, answer}},
        RefineRow{"formal_edited_skill", Refinement::Kind::formal, "Keep it under ten words.", "shorter", answer,
                  Planned{Case::refine, answer}},
        RefineRow{"friendlier", Refinement::Kind::friendlier, {}, "shorter", answer, Planned{Case::refine, answer}},
        RefineRow{"again", Refinement::Kind::again, {}, "shorter", answer, Planned{Case::refine, answer}},
        RefineRow{"simpler", Refinement::Kind::simpler, {}, "shorter", answer, Planned{Case::refine, answer}},
        RefineRow{"bullets", Refinement::Kind::bullets, {}, "shorter", answer, Planned{Case::refine, answer}},
        RefineRow{"blank_text", Refinement::Kind::again, {}, "shorter", " \n\t ", nothing()},
        RefineRow{"blank_text_translate", Refinement::Kind::translate, {}, "translate", "\n", nothing()},
        // The answer is the model's own: no keyboard-layout fix.
        RefineRow{"layout_untouched", Refinement::Kind::bullets, {}, "shorter", "  dkssud  ",
                  Planned{Case::refine, "dkssud"}}),
    velmoran::testing::CaseNames<>{});

// A Korean answer with languages {ko, en} is translated into English, and its text is kept as it
// was.
TEST(Refine, KoreanAnswerTargetsTheOtherLanguage) {
    const RunRequest r = request(builtIn("translate"), "내일 회의는 금요일로 옮겼어요", std::nullopt, {"ko", "en"});
    const JobPlan plan = JobPlan::refine(RefineAsk{Refinement::Kind::translate, "", std::nullopt, {}}, r);
    EXPECT_EQ(plan.job, Job::translate("en"));
    EXPECT_EQ(plan.text, "내일 회의는 금요일로 옮겼어요");
}

}  // namespace
}  // namespace velmoran::planner

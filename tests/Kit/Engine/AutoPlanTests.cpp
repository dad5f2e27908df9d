// The automatic skill's cascade: each step with a request that takes it and
// one just past its gate, the two sentences it throws, and bad input.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PlannerFixture.hpp"
#include "VelmoranKit/Engine/Routing.hpp"
#include "tests/support/CaseNames.hpp"
#include "tests/support/Failures.hpp"

namespace velmoran::planner {
namespace {

using Case = Job::Case;

const std::string copiedEn = "Are you free for lunch on Friday? Let me know.";
const std::string replyFirst = "Copy the message you're answering first, then run this again.";
const std::string translateFirst = "Copy what you want translated first, then run this again.";

// A request just past a gate: its plan is some later step's business, so
// the row names only the job it must not be.
struct Never {
    Case job;
};

struct AutoRow {
    AutoRow(std::string name, std::string text, std::optional<std::string> copied, unsigned tools,
            std::optional<FieldContext::Kind> field, Outcome expected)
        : name(std::move(name)), text(std::move(text)), copied(std::move(copied)), tools(tools), field(field),
          expected(std::move(expected)) {}
    AutoRow(std::string name, std::string text, std::optional<std::string> copied, unsigned tools,
            std::optional<FieldContext::Kind> field, Never never)
        : name(std::move(name)), text(std::move(text)), copied(std::move(copied)), tools(tools), field(field),
          never(never.job) {}

    std::string name;
    std::string text;
    std::optional<std::string> copied;
    unsigned tools = none;
    std::optional<FieldContext::Kind> field;
    std::optional<Outcome> expected;
    std::optional<Case> never;
};

void PrintTo(const AutoRow& row, std::ostream* out) { *out << row.name; }

class Automatic : public ::testing::TestWithParam<AutoRow> {};

RunRequest autoRequest(const AutoRow& row) {
    RunRequest r = request(builtIn("auto"), row.text, row.copied);
    if (row.field) r.field = FieldContext{*row.field, "", ""};
    return r;
}

TEST_P(Automatic, Plans) {
    const AutoRow& row = GetParam();
    const RunRequest r = autoRequest(row);
    const Known k = known(row.tools);
    // A broken reader reads nothing, and its failure is reported, not lost.
    std::optional<velmoran::testing::CapturedFailures> captured;
    if (row.tools & breaking) captured.emplace();
    if (row.expected) expectOutcome([&] { return JobPlan::make(r, k); }, *row.expected, row.name);
    if (row.never) {
        const JobPlan plan = JobPlan::make(r, k);
        EXPECT_NE(plan.job.kind(), *row.never) << "over «" << plan.text << "»";
    }
    if (captured) {
        EXPECT_FALSE(captured->all().empty());
    }
}

const std::string weatherRefusal = "Weather needs the internet, so Velmoran can't look it up on the iPhone.";

// The text, a space and as many "x" as make it `characters` long (ASCII).
std::string padded(const std::string& text, std::size_t characters) {
    return text + " " + std::string(characters - text.size() - 1, 'x');
}

INSTANTIATE_TEST_SUITE_P(
    Steps, Automatic,
    ::testing::Values(
        // 1, 2: translation asks.
        AutoRow{"s1_translation_inside", "translate to French: good morning", {}, none, {},
                Planned{Case::translate, "good morning", false, {}, "fr"}},
        AutoRow{"s2_opener", "translate: good morning", {}, none, {},
                Planned{Case::translate, "good morning", false, {}, "ko"}},
        AutoRow{"s2_opener_korean", "번역해줘: 좋은 아침이에요", {}, none, {},
                Planned{Case::translate, "좋은 아침이에요", false, {}, "en"}},
        AutoRow{"s2_rest_too_short", "translate: a", {}, none, {}, Never{Case::translate}},
        // 3: a search field answers with its query, or refuses to change it.
        AutoRow{"s3_search_query", "find cheap flights?", {}, none, FieldContext::Kind::search,
                Planned{Case::answer, "find cheap flights?", false, {}, "cheap flights"}},
        AutoRow{"s3_search_nothing_to_change", "cheap flights", {}, none, FieldContext::Kind::search,
                Planned{Case::cannot, "cheap flights", false, {}, "Nothing to change. It reads fine as it is."}},
        // 4: the copied message.
        AutoRow{"s4_copy_translated", "translate this", copiedEn, none, {},
                Planned{Case::translate, copiedEn, true, {}, "ko"}},
        AutoRow{"s4_copy_named_language", "translate this to German!", copiedEn, none, {},
                Planned{Case::translate, copiedEn, true, {}, "de"}},
        AutoRow{"s4_nothing_copied", "translate this", {}, none, {}, failed(translateFirst)},
        // 5 to 7: foreign text, shorten and style asks.
        AutoRow{"s5_foreign", "bonjour mes amis ici maintenant", {}, none, {},
                Planned{Case::translate, "bonjour mes amis ici maintenant", false, {}, "ko"}},
        AutoRow{"s6_shorten", "tl;dr: abcdefghij abcdefghi", {}, none, {}, Planned{Case::shorten, "abcdefghij abcdefghi"}},
        AutoRow{"s6_too_short_to_shorten", "tl;dr: abcdefghij abcdefgh", {}, none, {}, Never{Case::shorten}},
        AutoRow{"s7_style", "make it more polite: can you send it", {}, none, {},
                Planned{Case::custom, "can you send it", false, "make it more polite"}},
        // 8: reply asks.
        AutoRow{"s8_reply_to_copy", "reply to this", copiedEn, none, {}, Planned{Case::reply, copiedEn, true, {}, ""}},
        AutoRow{"s8_reply_with_points", "reply: sounds good", {}, none, {},
                Planned{Case::reply, "", false, {}, "sounds good"}},
        AutoRow{"s8_reply_nothing_copied", "reply to this", {}, none, {}, failed(replyFirst)},
        AutoRow{"s8_bare_korean_order_falls_through", "답장 해줘", {}, none, {}, Never{Case::reply}},
        // 9: a short open query written out and planned again.
        AutoRow{"s9_shorthand_expanded", "tmrw sched", {}, none, {}, Planned{Case::events, "tomorrow schedule"}},
        AutoRow{"s9_place_shorthand", "office addr", {}, maps | saved, {}, Planned{Case::whereIs, "office address"}},
        AutoRow{"s9_place_shorthand_without_maps", "office addr", {}, none, {}, Never{Case::whereIs}},
        AutoRow{"s9_chat_is_no_query", "thanks!", {}, none, {}, Never{Case::events}},
        // 10: actions, up to 160 characters on one line.
        AutoRow{"s10_action", "lunch with Ana on Friday", {}, acts, {}, Planned{Case::act, "lunch with Ana on Friday"}},
        AutoRow{"s10_action_draws_on_copy", "put this lunch in", copiedEn, acts, {},
                Planned{Case::act, "put this lunch in", true}},
        AutoRow{"s10_action_past_a_broken_performer", "lunch with Ana", {}, acts | breaking, {},
                Planned{Case::act, "lunch with Ana"}},
        AutoRow{"s10_161_characters", padded("lunch with Ana", 161), {}, acts, {}, Never{Case::act}},
        AutoRow{"s10_160_characters", padded("lunch with Ana", 160), {}, acts, {},
                Planned{Case::act, padded("lunch with Ana", 160)}},
        AutoRow{"s10_two_lines", "lunch with Ana\non Friday", {}, acts, {}, Never{Case::act}},
        // 11: short requests, up to 90 characters and 16 words.
        AutoRow{"s11_finder", "find the roadmap in notion", {}, finds, {}, Planned{Case::find, "find the roadmap in notion"}},
        AutoRow{"s11_finder_past_a_broken_source", "find the roadmap in notion", {}, finds | breaking, {},
                Planned{Case::find, "find the roadmap in notion"}},
        AutoRow{"s11_90_characters", padded("find the roadmap in notion", 90), {}, finds, {},
                Planned{Case::find, padded("find the roadmap in notion", 90)}},
        AutoRow{"s11_91_characters", padded("find the roadmap in notion", 91), {}, finds, {}, Never{Case::find}},
        AutoRow{"s11_17_words", "find the roadmap in notion a b c d e f g h i j k l", {}, finds, {}, Never{Case::find}},
        AutoRow{"s11_open_words", "open the budget sheet", {}, seeks, {},
                Planned{Case::find, "open the budget sheet"}},
        AutoRow{"s11_reckoning", "what's 15% of 80", {}, none, {},
                Planned{Case::answer, "what's 15% of 80", false, {}, "15% of 80 = 12"}},
        AutoRow{"s11_free_time", "are you free tomorrow?", {}, none, {},
                Planned{Case::freeTime, "are you free tomorrow?"}},
        AutoRow{"s11_out_of_reach", "오늘 날씨 어때", {}, none, {},
                Planned{Case::cannot, "오늘 날씨 어때", false, {}, weatherRefusal}},
        AutoRow{"s11_own_place", "where am i?", {}, none, {}, Planned{Case::place, "where am i?"}},
        AutoRow{"s11_place_ask", "where is Seoul Station", {}, maps, {}, Planned{Case::whereIs, "where is Seoul Station"}},
        AutoRow{"s11_place_ask_without_maps", "where is Seoul Station", {}, none, {}, Never{Case::whereIs}},
        AutoRow{"s11_contact", "김민수 과장님 전화번호", {}, none, {}, Planned{Case::contact, "김민수 과장님 전화번호"}},
        AutoRow{"s11_calendar", "내일 일정 뭐야?", {}, none, {}, Planned{Case::events, "내일 일정 뭐야?"}},
        // 12: a short open query as a terse job.
        AutoRow{"s12_terse_document", "roadmap deck", {}, finds, {}, Planned{Case::lookup, "roadmap deck"}},
        AutoRow{"s12_eight_words", "the roadmap deck for the q3 planning review", {}, finds, {},
                Never{Case::lookup}},
        // 13, 14: compose asks and e-mail fields.
        AutoRow{"s13_compose", "팀장님께 내일 회의 미뤄졌다고 전해줘", {}, none, {},
                Planned{Case::compose, "팀장님께 내일 회의 미뤄졌다고 전해줘", false, {}, "ko"}},
        AutoRow{"s14_email_field", "thanks for sending the notes over", {}, none, FieldContext::Kind::email,
                Planned{Case::compose, "thanks for sending the notes over", false, {}, "en"}},
        AutoRow{"s14_email_201_characters", padded("thanks for sending the notes over", 201), {}, none,
                FieldContext::Kind::email, Never{Case::compose}},
        // 15: nothing applies.
        AutoRow{"s15_open", "helo evryone how r u doing", {}, none, {},
                Planned{Case::polish, "helo evryone how r u doing", false, {}, {}, true}}),
    velmoran::testing::CaseNames<>{});

// Bad input plans without crashing and throws only the planner's errors.
TEST(Automatic, BadInputPlans) {
    const velmoran::testing::CapturedFailures broken;  // the broken readers' reports
    const std::vector<std::string> texts = {
        std::string(4000, 'a'),
        "ㅋㅋㅋ " + std::string(296, 'x'),
        "```\ncode fence\n```",
        "see https://example.com/a?b=c",
        "PLEASE CALL ME BACK",
        "ㅋㅋㅋ",
        "ㅠㅠ",
        "dkssud 123 gktpdy",
        "(.*)[a-z]+ \\ $ ^ {2,}",
        std::string(50, 'x'),
        "a b c d e f g h",
    };
    for (const unsigned tools : {unsigned{none}, unsigned{acts | finds | maps | saved | breaking}}) {
        for (const auto& text : texts) {
            for (const auto& languages : {std::vector<std::string>{}, std::vector<std::string>{"ko", "en"}}) {
                RunRequest r = request(builtIn("auto"), text, std::nullopt, languages);
                try {
                    const JobPlan plan = JobPlan::make(r, known(tools));
                    EXPECT_FALSE(plan.text.empty()) << text;
                } catch (const EngineError& error) {
                    ADD_FAILURE() << text << ": " << error.what();
                }
            }
        }
    }
}

}  // namespace
}  // namespace velmoran::planner

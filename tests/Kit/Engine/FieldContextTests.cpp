/*
 * Decides what kind of text field the cursor is in, from the return-key name, the keyboard name,
 * the content-type name and the text before and after the cursor. It then keeps only a bounded
 * piece of each text. The rules see the full texts first and the trim comes after. Helpers on the
 * resulting context find a greeting line and the name it greets, detect a sign-off, and clean a
 * search query. Hostile inputs (huge blank runs, lone combining marks, invalid UTF-8) are checked
 * against the length limits and for linear cost.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/FieldContext.hpp"

using velmoran::FieldContext;
using Kind = velmoran::FieldContext::Kind;
using std::nullopt;
using std::optional;
using std::string;

namespace {

// Builds the long inputs used below by plain appending.
string repeatPiece(const string& piece, std::size_t times) {
    string out;
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// The three optional hints are raw platform names. Content names match exactly ("EmailAddress" is
// not recognised), while some, such as "creditCardExpiration" and "birthdateDay", count by prefix.
struct ReadCase {
    const char* name;
    optional<string> returnKey;
    optional<string> keyboard;
    optional<string> content;
    string before;
    string after;
    Kind expected;
};

class FieldContextRead : public ::testing::TestWithParam<ReadCase> {};

// Only the kind is checked here; trimming has its own tests.
TEST_P(FieldContextRead, classifies) {
    const auto& c = GetParam();
    EXPECT_EQ(FieldContext::read(c.returnKey, c.keyboard, c.content, c.before, c.after).kind, c.expected);
}

// Rows show the precedence. Form content or an email keyboard gives form, even with a greeting in
// the text. A search keyboard or "search"/"go" return key beats a twitter keyboard. A "send"
// return key gives chat even when the text opens with a greeting. Return-key names are case
// sensitive, and the text itself decides email only when no hint does.
INSTANTIATE_TEST_SUITE_P(
    Cases, FieldContextRead,
    ::testing::Values(
        ReadCase{"nothingKnown", nullopt, nullopt, nullopt, "", "", Kind::text},
        ReadCase{"oneTimeCodeContent", "send", nullopt, "oneTimeCode", "", "", Kind::form},
        ReadCase{"creditCardPrefix", nullopt, nullopt, "creditCardExpiration", "", "", Kind::form},
        ReadCase{"birthdatePrefix", nullopt, nullopt, "birthdateDay", "", "", Kind::form},
        ReadCase{"contentIsExact", nullopt, nullopt, "EmailAddress", "", "", Kind::text},
        ReadCase{"unknownContentFallsThrough", "send", nullopt, "location", "", "", Kind::chat},
        ReadCase{"emailKeyboardIsForm", nullopt, "emailAddress", nullopt, "Hi team,", "", Kind::form},
        ReadCase{"webSearchKeyboard", "send", "webSearch", nullopt, "", "", Kind::search},
        ReadCase{"searchBeatsTwitter", "search", "twitter", nullopt, "", "", Kind::search},
        ReadCase{"goReturnKey", "go", nullopt, nullopt, "", "", Kind::search},
        ReadCase{"sendBeatsGreeting", "send", nullopt, nullopt, "Hi team,\nthe report", "", Kind::chat},
        ReadCase{"twitterKeyboard", "default", "twitter", nullopt, "", "", Kind::chat},
        ReadCase{"returnKeyIsExact", "Send", nullopt, nullopt, "", "", Kind::text},
        ReadCase{"greetingMakesEmail", nullopt, nullopt, nullopt, "Hi team,\n\nThe numbers", "", Kind::email},
        ReadCase{"signOffAfter", nullopt, nullopt, nullopt, "see you", "\n\nBest,\nAna", Kind::email},
        ReadCase{"koreanSignOff", nullopt, nullopt, nullopt, "", "\n감사합니다.\n", Kind::email},
        ReadCase{"signOffBeforeIsNotRead", nullopt, nullopt, nullopt, "Thanks!\n", "", Kind::text},
        ReadCase{"originalMessageAnyCase", nullopt, nullopt, nullopt, "", "\n-----Original Message-----\nFrom: x",
                 Kind::email},
        ReadCase{"sentFromMyIPhone", nullopt, nullopt, nullopt, "", "\nSent from my iPhone", Kind::email},
        ReadCase{"plainText", nullopt, "default", nullopt, "shopping list", "eggs", Kind::text}),
    [](const auto& info) { return string(info.param.name); });

// before is "Hi team,\n" (9 characters) plus 991 x's, 1000 in all. The greeting at its start still
// makes the field an email, yet only the last 600 x's are kept. after keeps its first 300 y's,
// dropping the "Best," it held.
TEST(FieldContext, readCutsTheTextsOnlyAfterTheRulesSawThemWhole) {
    const string before = "Hi team,\n" + repeatPiece("x", 991);  // 1000 characters
    const string after = repeatPiece("y", 500) + "\nBest,";
    const auto context = FieldContext::read(nullopt, nullopt, nullopt, before, after);
    EXPECT_EQ(context.kind, Kind::email);
    EXPECT_EQ(context.before, repeatPiece("x", 600));
    EXPECT_EQ(context.after, repeatPiece("y", 300));
}

TEST(FieldContext, readCutsBetweenCharacters) {
    const string acute = "e\u0301";
    const auto context = FieldContext::read(nullopt, nullopt, nullopt, repeatPiece(acute, 700), repeatPiece(acute, 400));
    EXPECT_EQ(context.before, repeatPiece(acute, 600));
    EXPECT_EQ(context.after, repeatPiece(acute, 300));
}

// greeting is the greeting line found, or nullopt. greeted is the name it addresses.
struct GreetingCase {
    const char* name;
    string text;
    optional<string> greeting;
    optional<string> greeted;
};

class FieldContextGreeting : public ::testing::TestWithParam<GreetingCase> {};

// greeted is read from a context whose before holds the text. greets must agree with whether a
// greeting line was found.
TEST_P(FieldContextGreeting, findsTheLineAndTheName) {
    const auto& c = GetParam();
    EXPECT_EQ(FieldContext::greeting(c.text), c.greeting);
    const FieldContext context{Kind::email, c.text, ""};
    EXPECT_EQ(context.greeted(), c.greeted);
    EXPECT_EQ(context.greets(), c.greeting.has_value());
}

// Rows show the rules. A greeting needs a name or a comma. Leading spaces are dropped and trailing
// ones kept. Only "\n" ends a line, so a "\r\n" row finds nothing. The Korean suffix "님" is taken
// off the name. 45 letters before the comma is too long, and "Hiya" is not a greeting word.
INSTANTIATE_TEST_SUITE_P(
    Cases, FieldContextGreeting,
    ::testing::Values(
        GreetingCase{"bareHi", "Hi", nullopt, nullopt},
        GreetingCase{"heyThereNoComma", "hey there", nullopt, nullopt},
        GreetingCase{"helloTeam", "Hello team", "Hello team", "team"},
        GreetingCase{"dearMsEditor", "Dear Ms. Editor", "Dear Ms. Editor", "Editor"},
        GreetingCase{"dearMsEditorComma", "Dear Ms. Editor,", "Dear Ms. Editor,", "Editor"},
        GreetingCase{"keepsTrailingSpaces", "  Hi team,  \nmore text", "Hi team,  ", "team"},
        GreetingCase{"crlfIsNotALineFeed", "Hi team,\r\nmore text", nullopt, nullopt},
        GreetingCase{"goodMorningNoName", "Good morning,\nthe plan", "Good morning,", nullopt},
        GreetingCase{"hiThere", "Hi there,", "Hi there,", "there"},
        GreetingCase{"koreanTitle", "팀장님,\n보고서 보내드립니다", "팀장님,", "팀장"},
        GreetingCase{"koreanHello", "안녕하세요 김민수님,", "안녕하세요 김민수님,", "김민수"},
        GreetingCase{"tooLongBeforeComma", "Hi " + repeatPiece("a", 45) + ",", nullopt, nullopt},
        GreetingCase{"wordMustEnd", "Hiya team,", nullopt, nullopt},
        GreetingCase{"blank", " \n\t ", nullopt, nullopt}),
    [](const auto& info) { return string(info.param.name); });

// A sign-off counts at the start of after, even with blank space and a name line around it, or at
// the end of before ("Cheers!"). "Thanks!!" does not count, and neither does the third row's pair.
TEST(FieldContext, signsLooksAfterThenBefore) {
    EXPECT_TRUE((FieldContext{Kind::email, "", "\n  Kind regards.  \nAna"}.signs()));
    EXPECT_TRUE((FieldContext{Kind::email, "Cheers!", ""}.signs()));
    EXPECT_FALSE((FieldContext{Kind::email, "Thanks for the notes", "Best wishes,"}.signs()));
    EXPECT_FALSE((FieldContext{Kind::email, "Thanks!!", ""}.signs()));
}

struct QueryCase {
    const char* name;
    string text;
    optional<string> query;
};

class FieldContextQuery : public ::testing::TestWithParam<QueryCase> {};

// query gives nullopt when cleaning changes nothing or leaves nothing. Otherwise it drops openers,
// trailing thanks and punctuation, folds runs of spaces, and writes out shorthand such as "tmrw".
TEST_P(FieldContextQuery, cleansTheQuery) { EXPECT_EQ(FieldContext::query(GetParam().text), GetParam().query); }

INSTANTIATE_TEST_SUITE_P(
    Cases, FieldContextQuery,
    ::testing::Values(QueryCase{"opener", "can you find cheap flights?", "cheap flights"},
                      QueryCase{"onlyTheQuestionMarkGoes", "cheap flights please?", "cheap flights please"},
                      QueryCase{"trailingThanks", "pizza near me thanks", "pizza near me"},
                      QueryCase{"unchanged", "pizza", nullopt},
                      QueryCase{"blank", "  \n ", nullopt},
                      QueryCase{"onlyAnOpener", "show me ", nullopt},
                      QueryCase{"shorthand", "  whats the weather tmrw?", "the weather tomorrow"},
                      QueryCase{"spacesFolded", "where is the   station", "station"}),
    [](const auto& info) { return string(info.param.name); });

// Raw values are case sensitive: "Chat" is rejected, and so is the empty string.
TEST(FieldContext, kindsRoundTripTheirRawValues) {
    for (auto kind : FieldContext::allKinds) EXPECT_EQ(velmoran::fromFieldKindRaw(velmoran::rawValue(kind)), kind);
    EXPECT_EQ(velmoran::fromFieldKindRaw("Chat"), nullopt);
    EXPECT_EQ(velmoran::fromFieldKindRaw(""), nullopt);
}

// Kind, before and after all take part in equality.
TEST(FieldContext, equalityTakesEveryField) {
    EXPECT_EQ((FieldContext{Kind::chat, "a", "b"}), (FieldContext{Kind::chat, "a", "b"}));
    EXPECT_NE((FieldContext{Kind::chat, "a", "b"}), (FieldContext{Kind::chat, "a", "c"}));
    EXPECT_NE((FieldContext{Kind::chat, "a", "b"}), (FieldContext{Kind::email, "a", "b"}));
}

// 2^18 blank pieces (newline, carriage return, or spaces around U+2028) between the text and
// "Best," in after still leave a sign-off that makes the field an email. The same run placed in
// before, ahead of "Best, Ana", does not count.
TEST(FieldContext, aSignOffAfterAnyNumberOfBlankLinesCounts) {
    for (const string& blank : {string("\n"), string("\r"), string(" \u2028\t")}) {
        const string after = "see you\n" + repeatPiece(blank, 1 << 18) + "  Best,\t\r\n";
        EXPECT_TRUE((FieldContext{Kind::text, "", after}.signs()));
        EXPECT_EQ(FieldContext::read(nullopt, nullopt, nullopt, "", after).kind, Kind::email);
    }
    EXPECT_FALSE((FieldContext{Kind::text, repeatPiece("\n", 1 << 18) + "Best, Ana", ""}.signs()));
}

// One MiB of newlines, half a million combining marks with no letter, and invalid UTF-8 byte pairs
// must all be trimmed within the limits, and every helper must return.
TEST(FieldContext, hostileTextsNeitherCrashNorHang) {
    const string huge = repeatPiece("\n", 1 << 20) + "Best,";
    const string marks = repeatPiece("\u0301", 1 << 19);
    const string invalid = repeatPiece("\xff\xc3", 1 << 18);
    for (const string* text : {&huge, &marks, &invalid}) {
        const auto context = FieldContext::read(nullopt, nullopt, nullopt, *text, *text);
        EXPECT_LE(velmoran::platform::characterCount(context.before), FieldContext::beforeLimit);
        EXPECT_LE(velmoran::platform::characterCount(context.after), FieldContext::afterLimit);
        (void)context.signs();
        (void)context.greeted();
        (void)FieldContext::query(*text);
    }
}

TEST(FieldContext, queryOfLongSpaceRunsStaysLinear) {
    // Each position inside a run of white space could start the trailing
    // clean-up anew; the cost must grow with the text, not its square.
    const string spaces = repeatPiece(" \t", 1 << 17);
    // The opener "find" goes, while the inner run of spaces and tabs stays exactly as written.
    EXPECT_EQ(FieldContext::query("find cheap" + spaces + "flights?"), "cheap" + spaces + "flights");
    EXPECT_EQ(FieldContext::query("cheap" + spaces + "flights" + spaces + "?"), "cheap" + spaces + "flights");
    EXPECT_EQ(FieldContext::query("cheap" + spaces + "flights" + spaces + "thanks"), "cheap" + spaces + "flights");
    // All trailing punctuation and white space is stripped back to "flights" in one pass.
    EXPECT_EQ(FieldContext::query("cheap flights" + spaces + ".,?" + spaces + "!"), "cheap flights");
}

}  // namespace

// The shared reader of find requests.
#include <gtest/gtest.h>

#include <string>

#include "VelmoranKit/Find/FindSource.hpp"
#include "tests/support/ToolDoubles.hpp"

namespace {

using velmoran::FindAsk;
using velmoran::FindGrammar;
using Want = FindAsk::Want;

// The notion grammar has two names (English and Korean), two words for a page, false as its third
// field and no number pattern, so its asks are found only by words around the app's name.
const FindGrammar notion{{"notion", "노션"}, {"page", "페이지"}, false, std::nullopt};
// The linear grammar adds a number pattern: capitals or digits after a leading capital, a dash,
// then digits, so "ABC-123" matches and "abc-123" does not.
const FindGrammar linear{{"linear", "리니어"}, {"issue"}, false, "[A-Z][A-Z0-9]*-[0-9]+"};

// One row of the table; when words is unset the case expects no ask and checks nothing else, and
// otherwise want, number and language fall back to item, none and English.
struct ReadCase {
    std::string name;
    const FindGrammar* grammar;
    std::string text;
    std::optional<std::string> words;  // nothing: no ask
    Want want = Want::item;
    std::optional<std::string> number = std::nullopt;
    std::string language = "en";
};

class FindGrammarRead : public ::testing::TestWithParam<ReadCase> {};

// Every ask must echo the full text as its draft and the app name given to read, here the fixed
// "app", whatever the grammar.
TEST_P(FindGrammarRead, readsAsks) {
    const auto& c = GetParam();
    const auto ask = c.grammar->read(c.text, "app");
    if (!c.words) {
        EXPECT_EQ(ask, std::nullopt);
        return;
    }
    // ASSERT rather than EXPECT ends the case here, so the checks below never dereference an empty
    // ask.
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->words, *c.words);
    EXPECT_EQ(ask->want, c.want);
    EXPECT_EQ(ask->number, c.number);
    EXPECT_EQ(ask->language, c.language);
    EXPECT_EQ(ask->draft, c.text);
    EXPECT_EQ(ask->app, "app");
}

// In "find the roadmap in my notion?" only "roadmap" is left once the verb, article, app phrase
// and question mark go; "your" or "can you" makes it a request to someone else and gives no ask;
// Korean text sets "ko"; 80 letters or an inner line break give nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindGrammarRead,
    ::testing::Values(
        ReadCase{"englishFind", &notion, "find the roadmap in my notion?", "roadmap"},
        ReadCase{"wordsToAPerson", &notion, "find your roadmap in my notion", std::nullopt},
        ReadCase{"askedOfSomeone", &notion, "can you find the roadmap in my notion", std::nullopt},
        ReadCase{"englishWantWord", &notion, "find the roadmap link in my notion", "roadmap", Want::link},
        ReadCase{"leadingLink", &notion, "link to the roadmap in notion", "roadmap", Want::link},
        ReadCase{"nameFirst", &notion, "notion roadmap status", "roadmap", Want::state},
        ReadCase{"korean", &notion, "노션에서 회의록 찾아줘", "회의록", Want::item, std::nullopt, "ko"},
        ReadCase{"koreanWant", &notion, "노션 회의록 링크 뭐지", "회의록", Want::link, std::nullopt, "ko"},
        ReadCase{"koreanWithoutApp", &notion, "회의록 페이지 찾아줘", std::nullopt},
        ReadCase{"numberState", &linear, "status of ABC-123", "ABC-123", Want::state, "ABC-123"},
        ReadCase{"numberDueDate", &linear, "what's the due date of ABC-123", "ABC-123", Want::date, "ABC-123"},
        ReadCase{"numberFind", &linear, "find ABC-123", "ABC-123", Want::item, "ABC-123"},
        ReadCase{"numberKorean", &linear, "ABC-123 링크 알려줘", "ABC-123", Want::link, "ABC-123", "ko"},
        ReadCase{"numberInSmallLetters", &linear, "status of abc-123", std::nullopt},
        ReadCase{"oneCharacter", &notion, " ? a ! ", std::nullopt},
        ReadCase{"tooLong", &notion, "find " + std::string(80, 'x') + " in notion", std::nullopt},
        ReadCase{"innerLineBreak", &notion, "find the roadmap\nin notion", std::nullopt}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

// A scripted source built from a name and a grammar alone: its display name capitalizes the first
// letter, it is ready and it has no body for an item.
TEST(FindSource, defaultsOfASource) {
    velmoran::testing::ScriptedFindSource source("notion", notion);
    EXPECT_EQ(source.name(), "Notion");
    EXPECT_TRUE(source.isReady());
    EXPECT_EQ(source.body(velmoran::FoundItem{}, {}), std::nullopt);
    velmoran::AskedDraft draft;
    draft.text = "find the roadmap in notion";
    // The ask carries the source's own lowercase id "notion" as its app, not the display name
    // "Notion".
    const auto ask = source.reads(draft);
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->app, "notion");
    EXPECT_EQ(ask->words, "roadmap");
    EXPECT_EQ(velmoran::testing::ScriptedFindSource("figma").name(), "Figma");
}

}  // namespace

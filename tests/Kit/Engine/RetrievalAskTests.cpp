// Which connected app a look-up skill asks and with what, and the cleaning of
// a look-up's words, numbers, keys and day spans.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VelmoranKit/Engine/Job.hpp"
#include "VelmoranKit/Engine/Retrieval.hpp"
#include "VelmoranKit/Engine/RunRequest.hpp"

namespace {

using velmoran::AskedDraft;
using velmoran::FindAsk;
using velmoran::FindGrammar;
using velmoran::FindSource;
using velmoran::FoundItem;
using velmoran::Known;
using velmoran::RunRequest;
using velmoran::Skill;
namespace Retrieval = velmoran::Retrieval;

// A source whose reading is scripted and which keeps the drafts it read.
class ReadingSource : public FindSource {
public:
    ReadingSource(std::string app, std::vector<std::string> names, std::optional<FindAsk> reading = std::nullopt)
        : app_(std::move(app)), names_(std::move(names)), reading_(std::move(reading)) {}
    std::string app() const override { return app_; }
    FindGrammar grammar() const override { return FindGrammar{names_, {}, false, std::nullopt}; }
    std::optional<FindAsk> reads(const AskedDraft& draft) const override {
        read.push_back(draft);
        return reading_;
    }
    std::vector<FoundItem> find(const FindAsk&, velmoran::platform::Date, std::stop_token) override { return {}; }
    bool isReady() const override { return true; }

    mutable std::vector<AskedDraft> read;

private:
    std::string app_;
    std::vector<std::string> names_;
    std::optional<FindAsk> reading_;
};

Skill skill(std::string instructions, std::vector<std::string> apps) {
    Skill made;
    made.id = "s";
    made.name = "s";
    made.instructions = std::move(instructions);
    made.apps = std::move(apps);
    return made;
}

RunRequest request(std::set<std::string> skipped = {}) {
    RunRequest made;
    made.languages = {"en", "ko"};
    made.skippedApps = std::move(skipped);
    return made;
}

FindAsk reading(std::string app, std::string words) {
    return FindAsk{std::move(app), std::move(words), std::nullopt, FindAsk::Want::item, "draft", "en"};
}

struct Fixture {
    std::shared_ptr<ReadingSource> notion = std::make_shared<ReadingSource>("notion", std::vector<std::string>{"notion", "노션"});
    std::shared_ptr<ReadingSource> linear = std::make_shared<ReadingSource>("linear", std::vector<std::string>{"linear"});
    Known known() const { return Known{{}, {}, {notion, linear}, false}; }
};

TEST(RetrievalAsk, needsFindVerbAndNoMakeVerb) {
    Fixture f;
    EXPECT_EQ(Retrieval::ask(skill("Find my open issues and summarize them", {"linear"}), "bugs", request(), f.known()),
              std::nullopt);
    EXPECT_EQ(Retrieval::ask(skill("Polish my writing", {"linear"}), "bugs", request(), f.known()), std::nullopt);
    EXPECT_EQ(Retrieval::ask(skill("Find the issue", {"linear"}), "", request(), f.known()), std::nullopt);
    EXPECT_TRUE(f.linear->read.empty());
    EXPECT_TRUE(Retrieval::ask(skill("노션에서 문서 찾아", {"notion"}), "예산", request(), f.known()).has_value());
}

TEST(RetrievalAsk, choosesTheNamedSourceElseTheSkillsFirstApp) {
    Fixture f;
    const auto both = skill("Find the doc", {"linear", "notion"});
    auto named = Retrieval::ask(both, "roadmap in Notion", request(), f.known());
    ASSERT_TRUE(named);
    EXPECT_EQ(named->app, "notion");
    auto first = Retrieval::ask(both, "roadmap", request(), f.known());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->app, "linear");
    auto skipped = Retrieval::ask(both, "roadmap", request({"linear"}), f.known());
    ASSERT_TRUE(skipped);
    EXPECT_EQ(skipped->app, "notion");
    EXPECT_EQ(Retrieval::ask(both, "roadmap", request({"linear", "notion"}), f.known()), std::nullopt);
    EXPECT_EQ(Retrieval::ask(skill("Find the doc", {"jira"}), "roadmap", request(), f.known()), std::nullopt);
}

TEST(RetrievalAsk, passesTheSourcesReadingWithTheLinkRule) {
    auto source = std::make_shared<ReadingSource>("notion", std::vector<std::string>{}, reading("notion", "design doc"));
    Known known{{}, {}, {source}, false};
    auto found = Retrieval::ask(skill("Get the link to the design doc", {"notion"}), "the design doc", request(), known);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->want, FindAsk::Want::link);
    EXPECT_EQ(found->words, "design doc");
    ASSERT_EQ(source->read.size(), 1u);
    EXPECT_EQ(source->read[0].text, "the design doc");
    EXPECT_TRUE(source->read[0].isSure);
    EXPECT_EQ(source->read[0].copied, std::nullopt);
}

TEST(RetrievalAsk, slackDraftNamesSlack) {
    auto slack = std::make_shared<ReadingSource>("slack", std::vector<std::string>{"slack"}, reading("slack", "standup"));
    Known known{{}, {}, {slack}, false};
    auto found = Retrieval::ask(skill("Find the message", {"slack"}), "standup notes", request(), known);
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, reading("slack", "standup"));
    Retrieval::ask(skill("Find the message", {"slack"}), "standup notes in Slack", request(), known);
    Retrieval::ask(skill("Find the message", {"slack"}), "슬랙 스탠드업 노트", request(), known);
    ASSERT_EQ(slack->read.size(), 3u);
    EXPECT_EQ(slack->read[0].text, "slack standup notes");
    EXPECT_EQ(slack->read[1].text, "standup notes in Slack");
    EXPECT_EQ(slack->read[2].text, "슬랙 스탠드업 노트");
}

TEST(RetrievalAsk, plainAskWhenTheSourceReadsNothing) {
    Fixture f;
    const auto find = skill("Find the page", {"notion"});
    auto plain = Retrieval::ask(find, "\u200B  Q3\u2028 roadmap \u200Furl ", request(), f.known());
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->app, "notion");
    EXPECT_EQ(plain->words, "Q3 roadmap url");
    EXPECT_EQ(plain->want, FindAsk::Want::link);
    EXPECT_EQ(plain->number, std::nullopt);
    EXPECT_EQ(plain->draft, "\u200B  Q3\u2028 roadmap \u200Furl ");
    EXPECT_EQ(Retrieval::ask(find, "\u200B\u200B?!", request(), f.known()), std::nullopt);
    EXPECT_EQ(Retrieval::ask(find, "ㅋㅋㅋ", request(), f.known())->words, "ㅋㅋㅋ");
    auto longDraft = Retrieval::ask(find, std::string(4000, 'x'), request(), f.known());
    ASSERT_TRUE(longDraft);
    EXPECT_EQ(longDraft->words, std::string(80, 'x'));
    EXPECT_EQ(Retrieval::ask(find, "(.*)[a-z]+", request(), f.known())->words, "(.*)[a-z]+");
}

struct WordsCase {
    const char* name;
    std::string text;
    std::string expected;
};
std::string wordsName(const testing::TestParamInfo<WordsCase>& info) { return info.param.name; }
class Words : public testing::TestWithParam<WordsCase> {};
TEST_P(Words, words) { EXPECT_EQ(Retrieval::words(GetParam().text), GetParam().expected); }
INSTANTIATE_TEST_SUITE_P(Requests, Words,
    testing::Values(WordsCase{"verbFillerAndNoun", "Please find the Q3 roadmap doc", "Q3 roadmap"},
                    WordsCase{"onlyAnItemNoun", "find docs", "docs"},
                    WordsCase{"verbWithoutSpace", "find", "find"},
                    WordsCase{"koreanParticles", "회의록에서 예산 찾아줘", "회의록 예산"},
                    WordsCase{"japaneseParticle", "議事録の予算を探して", "議事録の予算を探して"},
                    WordsCase{"japanesePieces", "議事録で 予算 探して", "議事録 予算"},
                    WordsCase{"empty", "", ""},
                    WordsCase{"fillersOnly", "  the my  ", "  the my  "},
                    WordsCase{"laughter", "ㅋㅋㅋ", "ㅋㅋㅋ"},
                    WordsCase{"metacharacters", "find (.*)+ [x]", "(.*)+ [x]"},
                    WordsCase{"long", std::string(4000, 'a'), std::string(4000, 'a')}),
    wordsName);

TEST(Retrieval, number) {
    EXPECT_EQ(Retrieval::number("#123"), "123");
    EXPECT_EQ(Retrieval::number(" 42 "), "42");
    EXPECT_EQ(Retrieval::number("1234567"), "1234567");
    EXPECT_EQ(Retrieval::number("12345678"), std::nullopt);
    EXPECT_EQ(Retrieval::number("#12a"), std::nullopt);
    EXPECT_EQ(Retrieval::number(""), std::nullopt);
    EXPECT_EQ(Retrieval::number("ㅋㅋㅋ"), std::nullopt);
}

TEST(Retrieval, key) {
    const FindGrammar github{{"github"}, {}, false, "[A-Za-z0-9._-]+/[A-Za-z0-9._-]+#[0-9]+|#[0-9]+"};
    const FindGrammar linear{{"linear"}, {}, false, "[A-Za-z]{2,10}-[0-9]{1,6}"};
    const FindGrammar none{{"notion"}, {}, false, std::nullopt};
    EXPECT_EQ(Retrieval::key("see https://github.com/acme/web/pull/42 please", "github", github), "acme/web#42");
    EXPECT_EQ(Retrieval::key("https://github.com/acme/web/issues/7", "github", none), "acme/web#7");
    EXPECT_EQ(Retrieval::key("see https://github.com/acme/web\n/pull/42", "github", github), std::nullopt);
    EXPECT_EQ(Retrieval::key("  https://github.com/acme/web/pull/42\n", "github", github), "acme/web#42");
    EXPECT_EQ(Retrieval::key("https://githubXcom/acme/web/pull/42", "github", none), std::nullopt);
    EXPECT_EQ(Retrieval::key("fix acme/web#9 today", "github", github), "acme/web#9");
    EXPECT_EQ(Retrieval::key("look at eng-12 now", "linear", linear), "ENG-12");
    EXPECT_EQ(Retrieval::key("look at xeng-12x", "linear", linear), std::nullopt);
    EXPECT_EQ(Retrieval::key("eng-12", "notion", none), std::nullopt);
    EXPECT_EQ(Retrieval::key(std::string(301, 'a'), "linear", linear), std::nullopt);
    EXPECT_EQ(Retrieval::key("", "linear", linear), std::nullopt);
    EXPECT_EQ(Retrieval::key("ㅋㅋㅋ", "linear", linear), std::nullopt);
    EXPECT_EQ(Retrieval::key("(.*) eng-3", "linear", FindGrammar{{}, {}, false, "(unclosed"}), std::nullopt);
}

TEST(Retrieval, days) {
    EXPECT_EQ(Retrieval::days("what's overdue this week"), std::nullopt);
    EXPECT_EQ(Retrieval::days("밀린 일"), std::nullopt);
    EXPECT_EQ(Retrieval::days("due today"), "오늘");
    EXPECT_EQ(Retrieval::days("Tonight"), "오늘");
    EXPECT_EQ(Retrieval::days("오늘 일정"), "오늘");
    EXPECT_EQ(Retrieval::days("tmrw standup"), "내일");
    EXPECT_EQ(Retrieval::days("내일"), "내일");
    EXPECT_EQ(Retrieval::days("next week"), "다음 주");
    EXPECT_EQ(Retrieval::days("다음주 회의"), "다음 주");
    EXPECT_EQ(Retrieval::days("this week"), "이번 주");
    EXPECT_EQ(Retrieval::days("weekly"), std::nullopt);
    EXPECT_EQ(Retrieval::days("이번주"), "이번 주");
    EXPECT_EQ(Retrieval::days(""), std::nullopt);
    EXPECT_EQ(Retrieval::days("ㅋㅋㅋ"), std::nullopt);
    EXPECT_EQ(Retrieval::days(std::string(4000, 'w')), std::nullopt);
}

}  // namespace

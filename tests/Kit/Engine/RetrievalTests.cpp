// Looser searches and the fitting of found items to the asked words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VelmoranKit/Engine/Retrieval.hpp"

namespace {

using velmoran::FindAsk;
using velmoran::FoundItem;
namespace Retrieval = velmoran::Retrieval;

FindAsk ask(std::string app, std::string words, std::string draft) {
    return FindAsk{std::move(app), std::move(words), std::nullopt, FindAsk::Want::item, std::move(draft), "en"};
}

FoundItem item(std::string title, std::string subtitle = "", std::string text = "") {
    FoundItem found("id-" + title, "linear", title, subtitle, "", std::nullopt, std::nullopt, std::nullopt,
                    std::nullopt, {}, false);
    if (!text.empty()) found.forms.emplace_back(FoundItem::Form::Kind::text, text);
    return found;
}

std::vector<std::string> wordsOf(const std::vector<FindAsk>& asks) {
    std::vector<std::string> out;
    for (const auto& a : asks) out.push_back(a.words);
    return out;
}

std::vector<std::string> titles(const std::vector<FoundItem>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(i.title);
    return out;
}

TEST(Retrieval, looserAsksDropWordsInOrder) {
    const auto asks = Retrieval::looser(ask("linear", "login error android", "find the login error android issue"));
    EXPECT_EQ(wordsOf(asks), (std::vector<std::string>{"login android", "error android", "login error"}));
    EXPECT_EQ(asks[0].draft, "find the login android issue");
    EXPECT_EQ(asks[2].draft, "find the login error issue");

    EXPECT_TRUE(Retrieval::looser(ask("linear", "# 1", "# 1")).empty());
    EXPECT_TRUE(Retrieval::looser(ask("linear", "error", "linear error")).empty());
    EXPECT_TRUE(Retrieval::looser(ask("linear", "", "linear")).empty());

    const auto slack = Retrieval::looser(ask("slack", "error", "slack error from yesterday"));
    ASSERT_EQ(slack.size(), 1u);
    EXPECT_EQ(slack[0].words, "");
    EXPECT_EQ(slack[0].draft, "slack from yesterday");
    EXPECT_TRUE(Retrieval::looser(ask("slack", "errors", "slack error")).empty());
}

TEST(Retrieval, wordsLeaveTheDraftAsLiterals) {
    EXPECT_EQ(Retrieval::removing("launch plan (beta)", {"(beta)"}), "launch plan");
    EXPECT_EQ(Retrieval::removing("Plan planning PLAN", {"plan"}), "planning");
    EXPECT_EQ(Retrieval::removing("a.*b c", {".*"}), "a.*b c");
}

TEST(Retrieval, plainAndFit) {
    EXPECT_EQ(Retrieval::plain("Ｒｏａｄ-map"), "roadmap");
    const auto fit = Retrieval::fit(item("Budget2025", "for bud", "the spend"), {"bud", "spend", "nope"});
    EXPECT_EQ(fit, (Retrieval::Fit{1, 2}));
}

struct BestCase {
    std::string name;
    std::vector<FoundItem> items;
    std::string words;
    std::optional<std::string> title;
};

class RetrievalBest : public ::testing::TestWithParam<BestCase> {};

TEST_P(RetrievalBest, picksOneItem) {
    const auto& c = GetParam();
    const auto found = Retrieval::best(c.items, c.words);
    EXPECT_EQ(found ? std::optional<std::string>(found->title) : std::nullopt, c.title);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RetrievalBest,
    ::testing::Values(BestCase{"none", {}, "q3", std::nullopt},
                      BestCase{"oneWhateverTheWords", {item("Other")}, "q3 roadmap", "Other"},
                      BestCase{"twoFit", {item("Q3 roadmap"), item("Q3 roadmap draft")}, "q3 roadmap", std::nullopt},
                      BestCase{"oneFits", {item("Q3 roadmap"), item("Q4 roadmap")}, "q3 roadmap", "Q3 roadmap"},
                      BestCase{"noWords", {item("A"), item("B")}, " !! ", std::nullopt}),
    [](const ::testing::TestParamInfo<BestCase>& info) { return info.param.name; });

TEST(Retrieval, keptItemsFitTheAskedWords) {
    const std::vector<FoundItem> items{item("Login page"), item("Android login crash"), item("Android build")};
    EXPECT_EQ(titles(Retrieval::kept(items, "error login")), titles(items));
    EXPECT_EQ(titles(Retrieval::kept(items, "android login")), (std::vector<std::string>{"Android login crash"}));
    EXPECT_EQ(titles(Retrieval::kept(items, "payment retry android")), titles(items));
    EXPECT_EQ(titles(Retrieval::kept(items, "android login crash")), (std::vector<std::string>{"Android login crash"}));
}

}  // namespace

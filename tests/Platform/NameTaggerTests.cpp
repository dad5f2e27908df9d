#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Intelligence/NameTagger.hpp"
#include "Platform/Simulation/ScriptedNameTagger.hpp"

namespace velmoran::platform {
namespace {

using Tag = NameTagger::Tag;
using Token = NameTagger::Token;

TEST(RuleNameTagger, JoinsCapitalisedRunsAndSkipsSentenceOpeners) {
    const RuleNameTagger tagger([](std::string_view name) { return name == "Anna Berg" || name == "Tom"; });
    const std::string text = "Yesterday Anna Berg met Tom in Lisbon. Acme Corp called, \"Maybe\" later.\nSunday works.";
    const std::vector<Token> names = tagger.names(text, "en");
    ASSERT_EQ(names.size(), 5u);
    EXPECT_EQ(names[0], (Token{"Anna Berg", text.find("Anna"), Tag::personalName}));
    EXPECT_EQ(names[1], (Token{"Tom", text.find("Tom"), Tag::personalName}));
    EXPECT_EQ(names[2], (Token{"Lisbon", text.find("Lisbon"), Tag::placeName}));
    // "Acme" opens a sentence, so only the rest of the run is counted; the
    // quoted "Maybe" stands mid-sentence, is no person and follows no place
    // word, so it is labelled an organisation (callers filter greetings and
    // such words). "Sunday" opens a line and is a calendar word anyway.
    EXPECT_EQ(names[3], (Token{"Corp", text.find("Corp"), Tag::organizationName}));
    EXPECT_EQ(names[4], (Token{"Maybe", text.find("Maybe"), Tag::organizationName}));
}

TEST(RuleNameTagger, WithoutAPersonTestShortNamesArePeople) {
    const RuleNameTagger tagger;
    const std::vector<Token> names = tagger.names("Ask María José about it, or O'Neill.", "es");
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].text, "María José");
    EXPECT_EQ(names[0].tag, Tag::personalName);
    EXPECT_EQ(names[1].text, "O'Neill");
}

TEST(RuleNameTagger, IgnoresAcronymsCalendarWordsAndOddBytes) {
    const RuleNameTagger tagger;
    EXPECT_TRUE(tagger.names("see the PDF on Friday in March", "en").empty());
    EXPECT_TRUE(tagger.names("", "en").empty());
    EXPECT_TRUE(tagger.names(std::string("\xFF\xFE bad \xC3"), "en").empty());
    std::string laughs;
    for (int i = 0; i < 4000; ++i) laughs += "ㅋ";
    EXPECT_TRUE(tagger.names(laughs, "ko").empty());
}

TEST(NameTaggerCurrent, InstalledTaggerIsShared) {
    EXPECT_EQ(NameTagger::current(), nullptr);
    const auto scripted = std::make_shared<ScriptedNameTagger>();
    NameTagger::setCurrent(scripted);
    EXPECT_EQ(NameTagger::current(), scripted);
    NameTagger::setCurrent(nullptr);
    EXPECT_EQ(rawValue(Tag::placeName), "PlaceName");
}

TEST(ScriptedNameTagger, LabelsWhatItIsTold) {
    ScriptedNameTagger tagger;
    tagger.label("Kim", Tag::personalName);
    tagger.label("Seoul", Tag::placeName);
    const std::string text = "Kim flew to Seoul; Kimchi is food. Kim again.";
    const auto names = tagger.names(text, "en");
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], (Token{"Kim", 0, Tag::personalName}));
    EXPECT_EQ(names[1], (Token{"Seoul", text.find("Seoul"), Tag::placeName}));
    EXPECT_EQ(names[2], (Token{"Kim", text.rfind("Kim"), Tag::personalName}));
    ASSERT_EQ(tagger.asked().size(), 1u);
    EXPECT_EQ(tagger.asked()[0].second, "en");
}

}  // namespace
}  // namespace velmoran::platform

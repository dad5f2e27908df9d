#include "VelmoranKit/Voice/DictationRules.hpp"

#include <gtest/gtest.h>
#include "Platform/Foundation/Json.hpp"

#include <string>

#include "Platform/Foundation/Defaults.hpp"
#include "VelmoranKit/Skills/KeyboardSettings.hpp"
#include "tests/support/TempHome.hpp"

namespace velmoran {
namespace {

const platform::Locale enUS{"en_US"};
const platform::Date someDay = platform::Date::fromUnix(1773000000);  // March 2026

std::string applied(const DictationRules& rules, std::string_view text, std::string_view language = "en-US") {
    return rules.apply(text, language, someDay, enUS);
}

struct RuleCase {
    std::string in;
    std::string out;
};

TEST(DictationRules, EmptyTextOrEmptyRecordChangesNothing) {
    DictationRules off;
    off.dropFillers = off.dropRepeats = false;
    ASSERT_TRUE(off.isEmpty());
    EXPECT_FALSE(DictationRules{}.isEmpty());
    EXPECT_EQ(applied(off, "um  the the  Paris"), "um  the the  Paris");
    EXPECT_EQ(applied(DictationRules{}, ""), "");
}

TEST(DictationRules, DefaultRecordDropsFillersAndRepeats) {
    const RuleCase cases[] = {
        {"Um, I think, uh, we should go.", "I think, we should go."},
        {"um so the the plan is is good", "so the plan is is good"},
        {"Um, so", "So"},
        {"umbrella her err", "umbrella her err"},
        {"Paris Paris", "Paris"},
        {"the the the end", "the end"},
        {"The the end", "The end"},
        {"very very well well", "very very well well"},
        {"Well well", "Well well"},
        {"abcdefghijklmnopqrstu abcdefghijklmnopqrstu", "abcdefghijklmnopqrstu abcdefghijklmnopqrstu"},
        {"abcdefghijklmnopqrst abcdefghijklmnopqrst", "abcdefghijklmnopqrst"},
        {"서울 서울", "서울 서울"},
        {"привет привет", "привет привет"},
        {"UMM well. Hmm... fine", "Well. Fine"},
        {"er - that", "that"},
        {"Er - that", "That"},
    };
    for (const auto& c : cases) EXPECT_EQ(applied(DictationRules{}, c.in), c.out) << c.in;
}

TEST(DictationRules, FillersFollowTheLanguage) {
    EXPECT_EQ(DictationRules::withoutFillers("hum uhm ok", "pt"), "ok");
    EXPECT_EQ(DictationRules::withoutFillers("uh ok", "nl"), "uh ok");
    EXPECT_EQ(DictationRules::withoutFillers("äh ja", "de"), "ja");
    EXPECT_EQ(DictationRules::withoutFillers("음 그래", "ko"), "그래");
    EXPECT_EQ(applied(DictationRules{}, "hum uhm ok", "pt-BR"), "ok");
}

TEST(DictationRules, BaseAndLanguageSets) {
    EXPECT_EQ(DictationRules::base("pt-BR"), "pt");
    EXPECT_EQ(DictationRules::base("EN"), "en");
    EXPECT_EQ(DictationRules::base("zh_Hant"), "zh");
    EXPECT_EQ(DictationRules::base(""), "");
    EXPECT_TRUE(DictationRules::dropsFillers({"nl", "de-DE"}));
    EXPECT_FALSE(DictationRules::dropsFillers({"nl", "ru"}));
    EXPECT_FALSE(DictationRules::dropsFillers({}));
    EXPECT_TRUE(DictationRules::spellsSmallNumbers({"ko", "nb-NO"}));
    EXPECT_FALSE(DictationRules::spellsSmallNumbers({"ko", "ja"}));
    EXPECT_EQ(DictationRules::fillerLanguages(),
              (std::set<std::string>{"en", "ko", "ja", "es", "fr", "de", "it", "pt"}));
}

TEST(DictationRules, CustomWords) {
    DictationRules rules;
    rules.words = {{"0F8FAD5B-D9CB-469F-A165-70867728950E", "gonna", "going to"},
                   {"7C9E6679-7425-40DE-944B-E07FC1F90AE7", "new york", "New York"},
                   {"16FD2706-8BAF-433B-82EB-8C7FADA847DA", "서울", "Seoul"},
                   {"886313E1-3B8A-5372-9B90-0C9AEE199E5D", "   ", "nothing"},
                   {"A8098C1A-F86E-11DA-BD1A-00112444BE1E", "cost", "$1 \\back"}};
    const RuleCase cases[] = {
        // The text began with a capital, so the sentence keeps one.
        {"Gonna go", "Going to go"},
        {"gonnabe", "gonnabe"},
        {"in new  York and NEW\nyork", "in New York and New York"},
        {"서울시에서", "Seoul시에서"},
        {"the cost", "the $1 \\back"},
    };
    for (const auto& c : cases) EXPECT_EQ(applied(rules, c.in), c.out) << c.in;
    EXPECT_EQ(DictationRules::replace("gonna", "going to", "Gonna go"), "going to go");
    // A phrase that deletes, and spaces only that is skipped by replace itself.
    EXPECT_EQ(DictationRules::replace("like", "", "I like it"), "I  it");
    EXPECT_EQ(DictationRules::replace("  ", "x", "a b"), "a b");
}

TEST(DictationRules, Tidy) {
    const RuleCase cases[] = {
        {"hello , world", "hello, world"},
        {"( hi )", "(hi)"},
        {", and then", "and then"},
        {"line one \n  line two", "line one\nLine two"},
        {"done.next", "done.next"},
        {"end\n", "end\n"},
        {"end  \t ", "end"},
        {". so", "so"},
        {"?so", "?so"},
        {"done. 5 apples", "done. 5 apples"},
        {"done. “yes”", "done. “Yes”"},
        {"done… ok", "done… ok"},
        {"really? yes! no", "really? Yes! No"},
    };
    for (const auto& c : cases) EXPECT_EQ(DictationRules::tidy(c.in, false), c.out) << c.in;
    EXPECT_EQ(DictationRules::tidy("élan", true), "Élan");
}

TEST(DictationRules, SpokenPunctuationRunsAfterRepeatsAndOnlyInEnglish) {
    DictationRules rules;
    rules.spokenPunctuation = true;
    EXPECT_EQ(applied(rules, "hello comma comma world"), "hello, world");
    rules.dropRepeats = false;
    EXPECT_EQ(applied(rules, "hello comma comma world"), "hello,, world");
    EXPECT_EQ(applied(rules, "hello comma world", "ko"), "hello comma world");
}

TEST(DictationRules, AllStepsInOrder) {
    DictationRules rules;
    rules.spokenPunctuation = true;
    rules.smallNumbersAsWords = true;
    rules.dates = DictationRules::DateStyle::iso;
    rules.words = {{"0F8FAD5B-D9CB-469F-A165-70867728950E", "gonna", "going to"}};
    EXPECT_EQ(applied(rules, "Um I'm gonna buy 3 apples on 2026-03-05 period"),
              "I'm going to buy three apples on 2026-03-05.");
}

TEST(DictationRulesJson, RoundTripsAndRejectsBrokenRecords) {
    DictationRules rules;
    rules.dropRepeats = false;
    rules.dates = DictationRules::DateStyle::short_;
    rules.words = {{"0f8fad5b-d9cb-469f-a165-70867728950e", "gonna", "going to"}};
    const nlohmann::json json = rules;
    EXPECT_EQ(json.at("dates"), "short");
    EXPECT_EQ(json.at("words")[0].at("id"), "0F8FAD5B-D9CB-469F-A165-70867728950E");
    const auto back = json.get<DictationRules>();
    EXPECT_EQ(back.words[0].heard, "gonna");
    EXPECT_EQ(back.dates, DictationRules::DateStyle::short_);
    EXPECT_FALSE(back.dropRepeats);

    const std::string broken[] = {"words", "dates", "dropFillers"};
    for (const auto& key : broken) {
        nlohmann::json without = json;
        without.erase(key);
        EXPECT_THROW(without.get<DictationRules>(), nlohmann::json::exception) << key;
    }
    auto badStyle = json;
    badStyle["dates"] = "long";
    EXPECT_THROW(badStyle.get<DictationRules>(), nlohmann::json::exception);
    auto badId = json;
    badId["words"][0]["id"] = "not-a-uuid";
    EXPECT_THROW(badId.get<DictationRules>(), nlohmann::json::exception);
    auto badType = json;
    badType["dropRepeats"] = "no";
    EXPECT_THROW(badType.get<DictationRules>(), nlohmann::json::exception);
    auto extra = json;
    extra["later"] = 1;
    EXPECT_NO_THROW(extra.get<DictationRules>());

    for (const auto style : DictationRules::allDateStyles) EXPECT_EQ(fromDateStyleRaw(rawValue(style)), style);
    EXPECT_EQ(fromDateStyleRaw("Short"), std::nullopt);
}

TEST(DictationRules, LargeAndHostileTextsFinish) {
    std::string big;
    for (int i = 0; i < 4000; ++i) big += "um the the comma  \n 3 ( March 5 ";
    big += std::string(20000, ' ') + std::string(20000, '\n') + "\xff\xfe";
    DictationRules rules;
    rules.spokenPunctuation = true;
    rules.smallNumbersAsWords = true;
    rules.dates = DictationRules::DateStyle::numeric;
    rules.words = {{"0F8FAD5B-D9CB-469F-A165-70867728950E", "the", "a"}};
    const auto out = applied(rules, big);
    EXPECT_FALSE(out.empty());
}

class DictationRulesStore : public ::testing::Test {
protected:
    velmoran::testing::TempHome home;
};

TEST_F(DictationRulesStore, StoredInTheSettingsSuite) {
    const auto settings = KeyboardSettings::shared();
    EXPECT_EQ(settings.dictationRules(), DictationRules{});
    DictationRules rules;
    rules.smallNumbersAsWords = true;
    rules.words = {{"0F8FAD5B-D9CB-469F-A165-70867728950E", "gonna", "going to"}};
    settings.setDictationRules(rules);
    EXPECT_EQ(KeyboardSettings::shared().dictationRules(), rules);

    // A record without "words" reads as the default record, as does text.
    nlohmann::json json = rules;
    json.erase("words");
    settings.defaults()->replace("dictationRules", platform::DefaultsValue::Data{json.dump()});
    EXPECT_EQ(settings.dictationRules(), DictationRules{});
    settings.defaults()->replace("dictationRules", platform::DefaultsValue(std::string("{}")));
    EXPECT_EQ(settings.dictationRules(), DictationRules{});

    // A record that cannot be encoded (a word that is not UTF-8) removes the
    // stored value rather than leaving the previous one behind.
    settings.setDictationRules(rules);
    DictationRules broken = rules;
    broken.words[0].written = "\xff";
    settings.setDictationRules(broken);
    EXPECT_FALSE(settings.defaults()->object("dictationRules").has_value());
    EXPECT_EQ(settings.dictationRules(), DictationRules{});
}

}  // namespace
}  // namespace velmoran

#include "VelmoranKit/Text/Names.hpp"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VelmoranKit/Keyboard/Hangul.hpp"

namespace velmoran {
namespace {

using NameCases = std::vector<std::pair<std::string, bool>>;

TEST(Names, TablesHoldTheirWords) {
    EXPECT_EQ(Names::kinKo().size(), 42u);
    EXPECT_EQ(Names::kinEn().size(), 25u);
    EXPECT_EQ(Names::familyPairs().size(), 8u);
    EXPECT_EQ(Names::given().size(), 900u);
    EXPECT_EQ(Names::foreignKo().size(), 107u);
    EXPECT_EQ(Names::foreignKo().at("제임스"), "James");
    EXPECT_TRUE(Names::given().contains("희동"));
}

TEST(Names, PersonKo) {
    const NameCases cases = {
        {"우리 엄마", true}, {"울엄마", true},   {"엄마님", true},   {"어머님", true},   {"김영호 과장님", true},
        {"민지씨", true},   {"훈섭님", true},   {"훈섭", false},   {"예준이", true},   {"김 영호", false},
        {"장보기", false},  {"지금은", false},  {"주차장", false},  {"서울역", false},  {"  엄마\t", true},
        {"", false},       {"님", false},     {"제임스", true},   {"존", false},
    };
    for (const auto& [phrase, expected] : cases) EXPECT_EQ(Names::personKo(phrase), expected) << phrase;
}

TEST(Names, IsName) {
    struct Case {
        std::string word;
        bool strong;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"남궁민", false, true}, {"남궁민석", false, true}, {"독고영재", false, true}, {"제임스", false, true},
        {"존", false, false},   {"존", true, true},       {"민장", true, false},   {"가", true, false},
        {"김가나다라", true, false}, {"김민지", false, true}, {"박보영", false, true}, {"김철기", false, true},
        {"이사장", false, false}, {"정보기", false, false}, {"김민지수", false, false}, {"서울", true, false},
    };
    for (const auto& c : cases) EXPECT_EQ(Names::isName(c.word, c.strong), c.expected) << c.word;
}

TEST(Names, PersonEn) {
    const NameCases cases = {
        {"Mr Smith", true},     {"Dr. Kim", true},     {"John Smith", true}, {"jiwoo", true},
        {"Min-ji", true},       {"mom", true},         {"King", true},       {"Seoul", true},
        {"meeting", false},     {"the office", false}, {"new york", false},  {"aunt May", false},
        {"Park Jiwoo", false},  {"Anna Lee Kim Park", false}, {"", false},   {"seo-yeon", true},
        {"lee kim", true},     {"jane doe", true},    {"x", false},         {"Ökonom", true},
    };
    for (const auto& [phrase, expected] : cases) EXPECT_EQ(Names::personEn(phrase), expected) << phrase;
}

TEST(Names, Owner) {
    struct Case {
        std::string phrase;
        bool person;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"Mina's", false, "Mina"},        {"my mom’s", false, "my mom"},   {"moms", false, "mom"},
        {"Kims", false, "Kim"},           {"James", false, "James"},      {"company's", false, std::nullopt},
        {"Jessica's", true, "Jessica"},   {"the boss's", true, std::nullopt}, {"", false, std::nullopt},
        {"a b c d", false, std::nullopt}, {"Alex", false, "Alex"},         {"the Smiths'", false, "the Smiths"},
    };
    for (const auto& c : cases) EXPECT_EQ(Names::owner(c.phrase, c.person), c.expected) << c.phrase;
}

// The final-consonant test the Korean name rules lean on.
TEST(Names, ClosedSyllables) {
    const std::vector<std::pair<std::optional<std::string>, bool>> cases = {
        {"각", true},  {"힣", true},  {"준예", true}, {"예준", false}, {"가", false},  {"요", false},
        {"ㄱ", false}, {"a", false},  {"", false},    {std::nullopt, false},
        {"\xEA\xB0", false},  // a syllable's first two bytes only
    };
    for (const auto& [character, closed] : cases) {
        const std::optional<std::string_view> view =
            character ? std::optional<std::string_view>(*character) : std::nullopt;
        EXPECT_EQ(Hangul::closed(view), closed) << character.value_or("(none)");
    }
}

TEST(Names, AnyPhraseGivesAnAnswer) {
    const std::string huge(1 << 20, 'a');
    std::string hangul;
    for (int i = 0; i < 100000; ++i) hangul += "김";
    for (const auto& phrase : {huge, hangul, std::string("\xED\xA0\x80\xFF님"), std::string("👨‍👩‍👧 씨")}) {
        // No phrase here is an English name or kin word, so none has an
        // owner that passes the person test.
        EXPECT_FALSE(Names::personEn(phrase));
        EXPECT_EQ(Names::owner(phrase, true), std::nullopt);
    }
    // A hundred thousand syllables are no name, titled or not.
    EXPECT_FALSE(Names::isName(hangul, true));
    EXPECT_FALSE(Names::personKo(hangul));
    EXPECT_FALSE(Names::personKo(huge));
    EXPECT_FALSE(Names::isName(huge, true));
}

}  // namespace
}  // namespace velmoran

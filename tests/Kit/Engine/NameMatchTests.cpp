// Grades of a contact's names against an asked name.
#include <gtest/gtest.h>

#include <string>

#include "VelmoranKit/Engine/NameMatch.hpp"

namespace {

namespace NameMatch = velmoran::NameMatch;

// One row of the table: the contact's four name fields, the asked name, and the score
// NameMatch::score must give; `name` also becomes the gtest case name through the lambda at the
// end of the instantiation.
struct GradeCase {
    std::string name;
    std::string query;
    std::string given;
    std::string family;
    std::string nickname;
    std::string organization;
    // The grades the rows expect: 100 for the whole name in either order, 90 for a given name,
    // nickname or ideograph family name alone, 60 for a Latin family name alone, 50 for a whole
    // organization, 40 for the start of a word, and 0 otherwise.
    int score;
};

class NameMatchGrades : public ::testing::TestWithParam<GradeCase> {};

TEST_P(NameMatchGrades, gradesOneContact) {
    const auto& c = GetParam();
    // The asked name goes first, then given, family, nickname and organization; swapping two of
    // them would quietly grade the wrong field.
    EXPECT_EQ(NameMatch::score(c.query, c.given, c.family, c.nickname, c.organization), c.score);
}

// The rows show these rules: spacing, punctuation, accents and full-width forms are ignored; a
// contact with only a given name scores 100, not 90; a word start needs at least three characters;
// an organization matches only as a whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, NameMatchGrades,
    ::testing::Values(
        GradeCase{"wholeName", "Aaa Bbb", "Aaa", "Bbb", "", "", 100},
        GradeCase{"wholeNameReversed", "Bbb Aaa", "Aaa", "Bbb", "", "", 100},
        GradeCase{"wholeNameWithPunctuation", "aaa  bbb!", "Aaa", "Bbb", "", "", 100},
        GradeCase{"givenWithAccent", "Éee", "Eee", "Bbb", "", "", 90},
        GradeCase{"givenFullWidth", "Ａａａ", "Aaa", "Bbb", "", "", 90},
        GradeCase{"givenAloneIsWhole", "Éee", "Eee", "", "", "", 100},
        GradeCase{"latinFamilyAlone", "Bbb", "Aaa", "Bbb", "", "", 60},
        GradeCase{"ideographFamilyAlone", "一二", "三四", "一二", "", "", 90},
        GradeCase{"koreanWhole", "가나다", "나다", "가", "", "", 100},
        GradeCase{"koreanGiven", "나다", "나다", "가", "", "", 90},
        GradeCase{"koreanTooShort", "가", "나다", "가", "", "", 0},
        GradeCase{"koreanOneField", "나다", "가나다", "", "", "", 90},
        GradeCase{"koreanTwoSyllableFamily", "나다", "남궁나다", "", "", "", 90},
        GradeCase{"koreanNotAFamily", "다라", "가나다라", "", "", "", 0},
        GradeCase{"koreanNeverStart", "나다", "나다라", "가", "", "", 0},
        GradeCase{"startOfWord", "Ccc", "Cccddd", "", "", "", 40},
        GradeCase{"startOfPluralWord", "Ccc", "Cccdds", "", "", "", 0},
        GradeCase{"startTooShort", "Cc", "Cccddd", "", "", "", 0},
        GradeCase{"hyphenatedWord", "Bbb", "Aaa-Bbb", "Ccc", "", "", 60},
        GradeCase{"nickname", "Bo", "Robert", "Ccc", "Bo", "", 90},
        GradeCase{"organization", "ddd works", "", "", "", "Ddd Works", 50},
        GradeCase{"organizationNotSplit", "Ddd", "", "", "", "Ddd Works", 0},
        GradeCase{"nicknameWithoutName", "Dee", "", "", "Dee", "Ddd Works", 90},
        GradeCase{"punctuationOnlyQuery", "?!-- ..", "Aaa", "Bbb", "", "", 0},
        GradeCase{"punctuationOnlyContact", "Aaa", "--", "!!", "", "", 0}),
    [](const ::testing::TestParamInfo<GradeCase>& info) { return info.param.name; });

// plain lowercases, drops accents and punctuation, and trims; half-width katakana equals
// full-width, hiragana is kept as is, and text of punctuation alone becomes empty.
TEST(NameMatch, plainFormsAndExactness) {
    EXPECT_EQ(NameMatch::plain(" É-ve!  "), "eve");
    EXPECT_EQ(NameMatch::plain("ｶﾀｶﾅ"), NameMatch::plain("カタカナ"));
    EXPECT_EQ(NameMatch::plain("たなか"), "たなか");
    EXPECT_EQ(NameMatch::plain("... !!"), "");
    // The exactness line falls between 89 and 90, so a 90 grade (given name or nickname alone)
    // counts as exact.
    EXPECT_TRUE(NameMatch::isExact(90));
    EXPECT_FALSE(NameMatch::isExact(89));
}

}  // namespace

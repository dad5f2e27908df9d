/*
 * Exercises Shorthand: key() folds a word for lookup, and same() decides whether two casual
 * spellings match. found() and hint() scan a draft for shorthand, keepInitials() puts Korean
 * consonant-only abbreviations from the draft back into a result, and the table sizes are pinned.
 */
#include "VelmoranKit/Text/Shorthand.hpp"

#include <gtest/gtest.h>

namespace velmoran {
namespace {

using Shorthand::Found;

TEST(Shorthand, KeyDropsCaseAndApostrophes) {
    // Both the curly and the straight apostrophe are dropped, so both spellings fold to dont.
    EXPECT_EQ(Shorthand::key("Don’t"), "dont");
    EXPECT_EQ(Shorthand::key("don't"), "dont");
    EXPECT_EQ(Shorthand::key("IDK"), "idk");
}

struct SameCase {
    const char* a;
    const char* b;
    bool exactly;
    bool same;
};

TEST(Shorthand, Same) {
    // With exactly false, drawn-out letters collapse, so sooo matches so; with true they do not.
    // Listed variants such as yeah/ya, yep/yup and nah/naw match either way, while nah/no and
    // ya/yep never do.
    const SameCase cases[] = {
        {"sooo", "so", false, true},   {"sooo", "so", true, false},  {"Yeah", "ya", true, true},
        {"yep", "yup", true, true},    {"nah", "naw", true, true},   {"nah", "no", false, false},
        {"Don’t", "dont", true, true}, {"idk", "IDK", true, true},   {"ya", "yep", false, false},
    };
    for (const SameCase& c : cases) {
        EXPECT_EQ(Shorthand::same(c.a, c.b, c.exactly), c.same) << c.a << " / " << c.b << " exactly " << c.exactly;
    }
}

TEST(Shorthand, FoundReportsEachKeyOnceInOrder) {
    // A repeat in another case, IDK, is reported once, in order of first appearance. k is a key
    // here, but b is not.
    EXPECT_EQ(Shorthand::found("idk tbh, brb. IDK", "en"),
              (std::vector<Found>{{"idk", "I don't know"}, {"tbh", "to be honest"}, {"brb", "be right back"}}));
    EXPECT_EQ(Shorthand::found("k see you b there", "en"), (std::vector<Found>{{"k", "okay"}}));
    EXPECT_EQ(Shorthand::found("going w/ them", "en"), (std::vector<Found>{{"w/", "with"}}));
    // A word touching an apostrophe is never shorthand.
    EXPECT_TRUE(Shorthand::found("u'd ur'", "en").empty());
    // Only the exact tag en enables the lookup; ko and even en-US give nothing.
    EXPECT_TRUE(Shorthand::found("idk tbh", "ko").empty());
    EXPECT_TRUE(Shorthand::found("idk tbh", "en-US").empty());
}

TEST(Shorthand, Hint) {
    // Laughs and fillers such as lol, hahaha and hmmm are quoted back to keep as typed, even for a
    // ko draft and only once despite LOL repeating. Expansions come only for en, and a draft with
    // neither gives nullopt.
    EXPECT_EQ(Shorthand::hint("idk lol", "en"),
              R"(In this draft "idk" means "I don't know": write those out. Keep "lol" exactly as typed.)");
    EXPECT_EQ(Shorthand::hint("lol 진짜 웃겨 LOL", "ko"), R"(Keep "lol" exactly as typed.)");
    EXPECT_EQ(Shorthand::hint("hahaha hmmm ok", "en"), R"(Keep "hahaha", "hmmm" exactly as typed.)");
    EXPECT_EQ(Shorthand::hint("brb, u ok?", "en"),
              R"(In this draft "brb" means "be right back", "u" means "you": write those out.)");
    EXPECT_EQ(Shorthand::hint("See you at the meeting.", "en"), std::nullopt);
}

struct InitialsCase {
    const char* result;
    const char* draft;
    const char* expected;
};

TEST(Shorthand, KeepInitials) {
    // Each row is the written result, the draft it came from, and the expected output. The ㅇㅋ ㄱㅅ
    // row shows that two runs can come back in one call.
    const InitialsCase cases[] = {
        {"진짜, 대박", "ㄹㅇ 대박", "ㄹㅇ 대박"},
        {"진짜!", "ㄹㅇ!", "ㄹㅇ!"},
        {"진짜야", "ㄹㅇ", "진짜야"},                 // glued to a syllable: left
        {"진짜 대박", "ㅋㅋㄹㅇ 대박", "진짜 대박"},  // touching other jamo: nothing restored
        {"진짜 리얼 대박", "ㄹㅇ 진짜 대박", "진짜 ㄹㅇ 대박"},
        {"오케이 고마워", "ㅇㅋ ㄱㅅ", "ㅇㅋ ㄱㅅ"},
        {"좋아요  그럼", "좋아요 그럼", "좋아요 그럼"},  // runs of spaces always made single
    };
    for (const InitialsCase& c : cases) {
        EXPECT_EQ(Shorthand::keepInitials(c.result, c.draft), c.expected) << c.result << " <- " << c.draft;
    }
}

TEST(Shorthand, Tables) {
    // The counts pin each table's size. The en entries hold lists, and the first item for ngl is
    // its plain expansion.
    EXPECT_EQ(Shorthand::en().size(), 87u);
    EXPECT_EQ(Shorthand::voice().size(), 46u);
    EXPECT_EQ(Shorthand::initials().size(), 12u);
    EXPECT_EQ(Shorthand::en().at("ngl").front(), "not gonna lie");
}

}  // namespace
}  // namespace velmoran

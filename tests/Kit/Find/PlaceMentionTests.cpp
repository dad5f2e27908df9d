// Places named in passing: saved places, Korean particles, English
// prepositions, and messages built to make a reader slow.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Find/PlaceMention.hpp"

namespace {

using velmoran::PlaceMention;
using velmoran::SavedPlace;

// Builds a saved place with one fixed id, so cases differ only by name and kind; the kind defaults
// to other.
SavedPlace saved(std::string name, SavedPlace::Kind kind = SavedPlace::Kind::other) {
    SavedPlace place;
    place.id = "00000000-0000-0000-0000-000000000001";
    place.kind = kind;
    place.name = std::move(name);
    return place;
}

// Turns a missing result into "(none)", so cases that expect no match use the same string
// comparison as cases that find one.
std::string words(const std::optional<PlaceMention>& found) { return found ? found->words : "(none)"; }

struct Case {
    const char* name;
    const char* message;
    std::vector<SavedPlace> saved;
    const char* words;
    // Locations count UTF-16 units, so each Korean syllable counts as one; in "내일 강남역에서 보자", 강남역
    // starts at 3 (two syllables and a space).
    std::size_t location;  // UTF-16
};

// The case name becomes the gtest test name, so each name in the table must be unique and usable
// as an identifier.
std::string caseName(const testing::TestParamInfo<Case>& info) { return info.param.name; }

class Mentions : public testing::TestWithParam<Case> {};
TEST_P(Mentions, find) {
    const auto& c = GetParam();
    const auto found = PlaceMention::find(c.message, c.saved);
    EXPECT_EQ(words(found), c.words) << c.message;
    if (found) {
        // The range is checked only when something is found, and its length comes from the
        // expected words; for "blue bottle" at 10 that is 11 units.
        EXPECT_EQ(found->range.location, c.location) << c.message;
        EXPECT_EQ(found->range.length, velmoran::platform::utf16Length(c.words)) << c.message;
    }
}

// A saved name must match whole words, ignoring case, and the longest saved name wins. Saved names
// full of regex metacharacters must match literally and must not match other text. A "(none)" case
// keeps location 0 because no range is checked.
INSTANTIATE_TEST_SUITE_P(
    Table, Mentions,
    testing::Values(
        Case{"savedAsTyped", "coffee at blue bottle later", {saved("Blue Bottle")}, "blue bottle", 10},
        Case{"savedNotInsideWord", "blue bottlers", {saved("Blue Bottle")}, "(none)", 0},
        Case{"savedLongerFirst", "스타벅스 강남점에서 보자", {saved("스타벅스"), saved("스타벅스 강남점")}, "스타벅스 강남점", 0},
        Case{"savedHomeByKind", "집에서 보자", {saved("우리 집", SavedPlace::Kind::home)}, "집", 0},
        Case{"homeWithoutSaved", "집에서 보자", {}, "(none)", 0},
        Case{"savedMetacharacters", "see you at C++ Lab", {saved("C++ Lab"), saved("a\\b"), saved("(a+)+$")}, "C++ Lab", 11},
        Case{"savedBackslash", "meet at a\\b now", {saved("(a+)+$"), saved("a\\b")}, "a\\b", 8},
        Case{"koDayWordDropped", "내일 강남역에서 보자", {}, "강남역", 3},
        Case{"koParticleWordDropped", "친구랑 홍대 앞에서", {}, "홍대", 4},
        Case{"koByBus", "버스로 가자", {}, "(none)", 0},
        Case{"koByChat", "카톡으로 보내줘", {}, "(none)", 0},
        Case{"koFast", "빨리로", {}, "(none)", 0},
        Case{"koRoadName", "종로로 가자", {}, "종로", 0},
        Case{"koOneLetter", "A로 가자", {}, "(none)", 0},
        Case{"koAreaGrows", "강남 스타벅스에서 보자", {}, "강남 스타벅스", 0},
        Case{"enNobu", "lunch at Nobu tomorrow", {}, "Nobu", 9},
        Case{"enTime", "see you at 7pm", {}, "(none)", 0},
        Case{"enMuseum", "meet at the Museum of Modern Art", {}, "the Museum of Modern Art", 8},
        Case{"enTrailingAnd", "drinks at Blue Bottle and", {}, "Blue Bottle", 10},
        Case{"enWeekdayLetters", "dinner at Sunset Grill", {}, "(none)", 0},
        Case{"enMonthLetters", "near Marina Bay", {}, "(none)", 0},
        Case{"enLowerCase", "at nobu", {}, "(none)", 0},
        Case{"enHome", "I'm at Home", {}, "Home", 7},
        Case{"koreanBeforeEnglish", "강남역에서 meet at Nobu", {}, "강남역", 0},
        Case{"empty", "", {}, "(none)", 0}),
    caseName);

// A run of capitalised words after "at" gives only six words back, as the expected string shows.
// The test checks results only, not timing.
TEST(PlaceMention, longMessagesStayQuick) {
    std::string capitalised = "meet at";
    while (capitalised.size() < 4000) capitalised += " Aa";
    EXPECT_EQ(words(PlaceMention::find(capitalised, {})), "Aa Aa Aa Aa Aa Aa");
    std::string korean;
    while (korean.size() < 4000) korean += "가나다 ";
    // A long Korean message with no place word must return nothing, even when the saved names
    // contain pattern metacharacters.
    EXPECT_EQ(words(PlaceMention::find(korean, {saved("(a+)+$"), saved("C++ Lab")})), "(none)");
}

}  // namespace

// Found items, places and choices: the one-line rule and their JSON forms.
#include <gtest/gtest.h>

#include "Platform/Foundation/Json.hpp"
#include <string>

#include "VelmoranKit/Find/Choosing.hpp"
#include "VelmoranKit/Find/FoundItem.hpp"
#include "VelmoranKit/Find/Place.hpp"

namespace {

using nlohmann::json;
using velmoran::Choosing;
using velmoran::FoundItem;
using velmoran::Place;
using Kind = FoundItem::Form::Kind;

// One case: the raw text, the limit in characters and the single line expected back.
struct LineCase {
    std::string name;
    std::string text;
    std::size_t limit;
    std::string line;
};

class FoundItemLine : public ::testing::TestWithParam<LineCase> {};

// line is called on the type, with no item built.
TEST_P(FoundItemLine, makesOneLine) {
    EXPECT_EQ(FoundItem::line(GetParam().text, GetParam().limit), GetParam().line);
}

// Each invisible format or direction mark is removed while the zero-width joiner stays; the joined
// emoji survives a limit of 1, so the limit counts whole characters as seen, and three two-byte
// "é" cut to two; breaks, tabs and line or paragraph separators become single spaces and the ends
// are trimmed.
INSTANTIATE_TEST_SUITE_P(
    Cases, FoundItemLine,
    ::testing::Values(
        LineCase{"zeroWidthSpace", "a\u200Bb", 120, "ab"}, LineCase{"zeroWidthNonJoiner", "a\u200Cb", 120, "ab"},
        LineCase{"leftToRightMark", "a\u200Eb", 120, "ab"}, LineCase{"rightToLeftMark", "a\u200Fb", 120, "ab"},
        LineCase{"embeddingStart", "a\u202Ab", 120, "ab"}, LineCase{"overrideEnd", "a\u202Eb", 120, "ab"},
        LineCase{"isolateStart", "a\u2066b", 120, "ab"}, LineCase{"isolateEnd", "a\u2069b", 120, "ab"},
        LineCase{"joinerStays", "\U0001F469\u200D\U0001F4BB", 1, "\U0001F469\u200D\U0001F4BB"},
        LineCase{"breaksAndTabs", " a\n\n\tb  c\u2028d\u2029 ", 120, "a b c d"},
        LineCase{"onlyBlanks", " \n\t ", 120, ""}, LineCase{"cutToLimit", std::string(121, 'x'), 120, std::string(120, 'x')},
        LineCase{"cutByCharacters", "\u00e9\u00e9\u00e9", 2, "\u00e9\u00e9"}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return info.param.name; });

// A full item: a two-line title, a 41-character detail, a link, a date, the state "Open", a place
// found through maps and two forms; the JSON tests start from it.
FoundItem sample() {
    return FoundItem("ABC-1", "linear", "Title\nsecond line", "sub", std::string(41, 'd'), "https://x.example/1",
                     velmoran::platform::Date{12345.5}, "Open",
                     Place("Cafe", "1 Main St", 37.5, 127.0, std::nullopt, std::nullopt, "KR", Place::Origin::maps),
                     {{Kind::link, "https://x.example/1"}, {Kind::title, "Title"}}, true);
}

// The constructor puts title and detail through the line rule: the newline becomes a space and the
// detail drops from 41 to 40 characters; form returns null for a kind the item lacks.
TEST(FoundItem, initializerTidiesTheLines) {
    const auto item = sample();
    EXPECT_EQ(item.title, "Title second line");
    EXPECT_EQ(item.detail, std::string(40, 'd'));
    EXPECT_EQ(item.form(Kind::title)->text, "Title");
    EXPECT_EQ(item.form(Kind::phone), nullptr);
    EXPECT_EQ(FoundItem::Form(Kind::whole, "").label(), "All of it");
    EXPECT_EQ(FoundItem::Form(Kind::answer, "").id(), "answer");
}

// A title set after construction is not tidied again, and encoding and decoding keep it exactly as
// stored.
TEST(FoundItem, jsonRoundTripKeepsStoredLines) {
    auto item = sample();
    item.title = "kept\nas stored";
    const json encoded = item;
    EXPECT_EQ(encoded.at("place").at("origin"), "maps");
    EXPECT_EQ(encoded.get<FoundItem>(), item);

    // With every optional empty, link, date, state and place are left out of the JSON rather than
    // written as null, and the item still decodes back equal.
    FoundItem bare("g", "google", "t", "", "", std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}, false);
    const json plain = bare;
    for (const char* key : {"link", "date", "state", "place"}) EXPECT_FALSE(plain.contains(key)) << key;
    EXPECT_EQ(plain.get<FoundItem>(), bare);
}

// Each listed key is required: without any one of them decoding throws a json::exception instead
// of filling a default.
TEST(FoundItem, decodingFailsOnMissingOrWrongValues) {
    const json good = sample();
    for (const char* key : {"id", "app", "title", "subtitle", "detail", "forms", "isCertain"}) {
        json broken = good;
        broken.erase(key);
        EXPECT_THROW(broken.get<FoundItem>(), json::exception) << key;
    }
    // An unknown form kind or a date given as text also fails the whole decode.
    json unknownKind = good;
    unknownKind["forms"][0]["kind"] = "poem";
    EXPECT_THROW(unknownKind.get<FoundItem>(), json::exception);
    json wrongDate = good;
    wrongDate["date"] = "yesterday";
    EXPECT_THROW(wrongDate.get<FoundItem>(), json::exception);
}

// A place encodes only the fields it has, with its origin written as a word.
TEST(Place, jsonAndMapFacts) {
    const Place bare("Home", "1 Main St", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                     Place::Origin::saved);
    const json encoded = bare;
    EXPECT_EQ(encoded, (json{{"name", "Home"}, {"address", "1 Main St"}, {"origin", "saved"}}));
    EXPECT_EQ(encoded.get<Place>(), bare);

    // A latitude without a longitude is not on the map and gives no coordinate.
    Place half = bare;
    half.latitude = 37.5;
    EXPECT_FALSE(half.isOnMap());
    EXPECT_EQ(half.coordinate(), std::nullopt);
    // Origin takes part in equality and in the hash, so two places that differ only there are
    // distinct keys.
    Place other = bare;
    other.origin = Place::Origin::here;
    EXPECT_NE(other, bare);
    EXPECT_NE(std::hash<Place>{}(other), std::hash<Place>{}(bare));

    // An unknown origin, a missing name, address or origin, or a latitude given as text each makes
    // decoding throw.
    for (const json& broken : {json{{"name", "x"}, {"address", "y"}, {"origin", "moon"}},
                               json{{"name", "x"}, {"origin", "saved"}}, json{{"address", "y"}, {"origin", "saved"}},
                               json{{"name", "x"}, {"address", "y"}},
                               json{{"name", "x"}, {"address", "y"}, {"origin", "saved"}, {"latitude", "north"}}})
        EXPECT_THROW(broken.get<Place>(), json::exception) << broken.dump();
}

// Built from ten items, a choice keeps the first eight, ids "0" to "7", and leaves "elsewhere" out
// of its JSON while unset.
TEST(Choosing, jsonKeepsEveryDecodedItem) {
    std::vector<FoundItem> items(10, sample());
    for (std::size_t i = 0; i < items.size(); ++i) items[i].id = std::to_string(i);
    const Choosing built("place", "Which one?", items);
    ASSERT_EQ(built.items.size(), 8u);
    EXPECT_EQ(built.items.back().id, "7");
    const json encoded = built;
    EXPECT_FALSE(encoded.contains("elsewhere"));
    EXPECT_EQ(encoded.get<Choosing>(), built);

    // Decoding does not apply the limit of eight: all ten items and the elsewhere link come back.
    json ten = encoded;
    ten["items"] = items;
    ten["elsewhere"] = "https://maps.example/?q=cafe";
    const auto decoded = ten.get<Choosing>();
    EXPECT_EQ(decoded.items.size(), 10u);
    EXPECT_EQ(decoded.elsewhere, "https://maps.example/?q=cafe");

    // Question, title and items must each be present.
    for (const char* key : {"question", "title", "items"}) {
        json broken = encoded;
        broken.erase(key);
        EXPECT_THROW(broken.get<Choosing>(), json::exception) << key;
    }
    // One item missing its isCertain key makes the whole choice fail to decode.
    json badItem = encoded;
    badItem["items"][0].erase("isCertain");
    EXPECT_THROW(badItem.get<Choosing>(), json::exception);
}

}  // namespace

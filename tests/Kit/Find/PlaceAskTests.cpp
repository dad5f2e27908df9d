// Short requests about a place in Korean, English and six other languages,
// the tests on words cut out of a request, and bare place names.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "VelmoranKit/Find/PlaceAsk.hpp"

namespace {

using velmoran::FoundItem;
using velmoran::PlaceAsk;
using velmoran::SavedPlace;
using Want = PlaceAsk::Want;

// Builds a saved place with a fixed id and the given kind and name. Every other field keeps its
// default.
SavedPlace saved(std::string name, SavedPlace::Kind kind) {
    SavedPlace place;
    place.id = "00000000-0000-0000-0000-000000000001";
    place.kind = kind;
    place.name = std::move(name);
    return place;
}

// A single saved place of kind home, used when a case sets homeSaved. `none` is used otherwise.
const std::vector<SavedPlace> home{saved("집", SavedPlace::Kind::home)};
const std::vector<SavedPlace> none{};

// Renders a read as "[words] want plain" or "[words] want guess", or as "(none)". One string
// compare then covers the words, the want and isPlain together.
std::string shown(const std::optional<PlaceAsk>& ask) {
    if (!ask) return "(none)";
    return "[" + ask->words + "] " + std::string(velmoran::rawValue(ask->want)) + (ask->isPlain ? " plain" : " guess");
}

// recent says whether a recent found item exists. homeSaved picks `home` or `none` as the saved
// places.
struct Case {
    const char* name;
    const char* text;
    bool recent;
    bool homeSaved;
    const char* expected;  // as `shown` writes it
};

// gtest builds each test's name from the case's `name` field, so every name in a suite must be
// unique and alphanumeric.
std::string caseName(const testing::TestParamInfo<Case>& info) { return info.param.name; }

class Reading : public testing::TestWithParam<Case> {};
TEST_P(Reading, read) {
    const auto& c = GetParam();
    std::optional<FoundItem> recent;
    // Only whether a recent item exists is varied. Its contents are default-built and no case
    // relies on them.
    if (c.recent) recent = FoundItem{};
    EXPECT_EQ(shown(PlaceAsk::read(c.text, c.homeSaved ? home : none, recent)), c.expected) << c.text;
}

// Korean requests. A "that place" phrase needs a recent item and yields empty words. It reads as
// an ask when it ends in "?" or an insert verb, but not with an asking verb. A saved place reads
// only with an insert verb. An unknown name is a guess for an address and no ask for a phone
// number. A person, kin or a generic noun alone is no ask.
INSTANTIATE_TEST_SUITE_P(Korean, Reading,
    testing::Values(
        Case{"stationAddress", "강남역 주소 알려줘", false, false, "[강남역] address plain"},
        Case{"fieldAlone", "주소 알려줘", false, false, "(none)"},
        Case{"thatPlaceInsert", "그 식당 주소 넣어줘", true, false, "[] address plain"},
        Case{"thatPlaceQuestionNoVerb", "그 식당 주소?", true, false, "[] address plain"},
        Case{"thatPlaceQuestionWithAskVerb", "그 식당 주소 뭐야?", true, false, "(none)"},
        Case{"thatPlaceWithoutRecent", "그 식당 주소 넣어줘", false, false, "(none)"},
        Case{"savedAskedAsQuestion", "집 주소 뭐야?", false, true, "(none)"},
        Case{"savedInserted", "집 주소 넣어줘", false, true, "[집] address plain"},
        Case{"savedByKindWithMyWord", "우리 집 주소 넣어줘", false, true, "[우리 집] address plain"},
        Case{"mapLink", "강남역 지도 링크 넣어줘", false, false, "[강남역] link plain"},
        Case{"shopNumber", "스타벅스 강남점 가게 번호 알려줘", false, false, "[스타벅스 강남점] phone plain"},
        Case{"locationIsWhole", "코엑스 위치 알려줘", false, false, "[코엑스] whole plain"},
        Case{"guessedNameForAddress", "블루보틀 주소 넣어줘", false, false, "[블루보틀] address guess"},
        Case{"guessedNameForPhoneIsNoAsk", "블루보틀 전화번호 알려줘", false, false, "(none)"},
        Case{"personIsNoPlace", "엄마 주소 알려줘", false, false, "(none)"},
        Case{"genericNounOnly", "식당 주소 알려줘", false, false, "(none)"}),
    caseName);

// English follows the same rules. A guessed name is read only for an address. Requests aimed at
// someone, sentences and kinds of place are no ask. "my office" reads the kind word "office" as
// plain with no saved places, while "find the office address" is no ask. A possessive drops its
// 's.
INSTANTIATE_TEST_SUITE_P(English, Reading,
    testing::Values(
        Case{"addressOfGuess", "address of Four Seasons Grand Ballroom", false, false,
             "[Four Seasons Grand Ballroom] address guess"},
        Case{"phoneOfGuessIsNoAsk", "phone number of Four Seasons Grand Ballroom", false, false, "(none)"},
        Case{"addressOfShortName", "address of Blue Bottle", false, false, "[Blue Bottle] address guess"},
        Case{"addressOfOneWordName", "address of Nobu", false, false, "[Nobu] address guess"},
        Case{"phoneOfShortNameIsNoAsk", "phone number of Blue Bottle", false, false, "(none)"},
        Case{"addressOfPerson", "address of John Smith", false, false, "(none)"},
        Case{"addressOfKin", "address of Mom", false, false, "(none)"},
        Case{"speaksToSomeone", "can you send me the address of Nobu", false, false, "(none)"},
        Case{"weWentTo", "what is the address of the place we went to", false, false, "(none)"},
        Case{"myOffice", "my office address", false, false, "[office] address plain"},
        Case{"explicitBareKind", "find the office address", false, false, "(none)"},
        Case{"whereIsPalace", "where is Gyeongbokgung Palace", false, false, "[Gyeongbokgung Palace] whole plain"},
        Case{"whereIsPerson", "where is John", false, false, "(none)"},
        Case{"thatPlaceWithRecent", "address of that place", true, false, "[] address plain"},
        Case{"thatPlaceWithoutRecent", "address of that place", false, false, "(none)"},
        Case{"possessiveMapLink", "Blue Bottle Coffee's map link", false, false, "[Blue Bottle Coffee] link plain"},
        Case{"sentenceNotName", "address of what is open today", false, false, "(none)"},
        Case{"kindOfPlace", "address of nearest pharmacy", false, false, "(none)"}),
    caseName);

// Six other languages, each read as plain. The French case keeps the article in the words. A
// generic shop and a pronoun are no ask.
INSTANTIATE_TEST_SUITE_P(Others, Reading,
    testing::Values(
        Case{"japanese", "東京タワーの住所を教えて", false, false, "[東京タワー] address plain"},
        Case{"japaneseGeneric", "お店の住所", false, false, "(none)"},
        Case{"chineseMap", "东方明珠的地图", false, false, "[东方明珠] link plain"},
        Case{"spanish", "dirección del Museo del Prado", false, false, "[Museo del Prado] address plain"},
        Case{"french", "adresse de la Tour Eiffel", false, false, "[la Tour Eiffel] address plain"},
        Case{"german", "telefonnummer vom Hotel Adlon", false, false, "[Hotel Adlon] phone plain"},
        Case{"vietnamese", "địa chỉ của Phở Hòa", false, false, "[Phở Hòa] address plain"},
        Case{"chinesePronoun", "你的地址", false, false, "(none)"}),
    caseName);

// Sign-only words, a lone character, laughter in bare consonants and the empty string are no ask.
// Regex metacharacters are read as literal text. A line feed between name and field stops the
// read. A curly apostrophe counts as a possessive, and the signs around the name are trimmed.
INSTANTIATE_TEST_SUITE_P(Edges, Reading,
    testing::Values(
        Case{"empty", "", false, false, "(none)"},
        Case{"oneCharacter", "집", false, false, "(none)"},
        Case{"laughter", "ㅋㅋㅋ", false, false, "(none)"},
        Case{"signsOnly", "(.*)[+?] 주소 넣어줘", false, false, "(none)"},
        Case{"metacharacters", "A.B*C(+) 주소 넣어줘", false, false, "[A.B*C(+)] address plain"},
        Case{"lineFeed", "강남역\n주소 알려줘", false, false, "(none)"},
        Case{"curlyApostropheAndSigns", "~Blue Bottle Coffee’s address!!", false, false,
             "[Blue Bottle Coffee] address plain"}),
    caseName);

// Long requests are refused. 4000 letters are no ask, and so are sixty Hangul syllables before the
// field word.
TEST(PlaceAsk, longRequestsAreNoAsk) {
    EXPECT_EQ(PlaceAsk::read(std::string(4000, 'a') + " address", none), std::nullopt);
    std::string sixty;
    // Twenty repeats of three syllables give sixty syllables, 180 bytes in UTF-8.
    for (int i = 0; i < 20; ++i) sixty += "가나다";
    EXPECT_EQ(PlaceAsk::read(sixty + " 주소", none), std::nullopt);
    EXPECT_EQ(PlaceAsk::bare(std::string(4000, 'x')), std::nullopt);
    // named applies no length limit. The same 4000 characters come back unchanged as a guess for
    // an address.
    EXPECT_EQ(PlaceAsk::named(std::string(4000, 'x'), Want::address, none),
              (PlaceAsk{std::string(4000, 'x'), Want::address, false}));
}

// wantOf checks link words before location words, so "location link" is a link but "location"
// alone asks for the whole place. Both phone and shop number words mean phone.
TEST(PlaceAsk, wantOrder) {
    EXPECT_EQ(PlaceAsk::wantOf("지도 링크"), Want::link);
    EXPECT_EQ(PlaceAsk::wantOf("location link"), Want::link);
    EXPECT_EQ(PlaceAsk::wantOf("kartenlink"), Want::link);
    EXPECT_EQ(PlaceAsk::wantOf("전화 번호"), Want::phone);
    EXPECT_EQ(PlaceAsk::wantOf("가게 번호"), Want::phone);
    EXPECT_EQ(PlaceAsk::wantOf("주소"), Want::address);
    EXPECT_EQ(PlaceAsk::wantOf("위치"), Want::whole);
    EXPECT_EQ(PlaceAsk::wantOf("location"), Want::whole);
}

TEST(PlaceAsk, named) {
    // named strips the "my" word and treats a saved-kind word as plain even with no saved places.
    EXPECT_EQ(PlaceAsk::named("우리 집", Want::address, none), (PlaceAsk{"집", Want::address, true}));
    // A generic noun after an article, a phrase about the listener, and empty words are no names.
    // Any other text is kept as a guess.
    EXPECT_EQ(PlaceAsk::named("the store", Want::address, none), std::nullopt);
    EXPECT_EQ(PlaceAsk::named("Blue Bottle", Want::link, none), (PlaceAsk{"Blue Bottle", Want::link, false}));
    EXPECT_EQ(PlaceAsk::named("블루보틀", Want::whole, none), (PlaceAsk{"블루보틀", Want::whole, false}));
    EXPECT_EQ(PlaceAsk::named("where you are", Want::whole, none), std::nullopt);
    EXPECT_EQ(PlaceAsk::named("", Want::whole, none), std::nullopt);
    // Bare consonants are no Hangul syllables: the words are only a guess.
    EXPECT_EQ(PlaceAsk::named("ㅋㅋㅋ", Want::whole, none), (PlaceAsk{"ㅋㅋㅋ", Want::whole, false}));
    EXPECT_EQ(PlaceAsk::named("a+b (c)", Want::whole, none), (PlaceAsk{"a+b (c)", Want::whole, false}));
}

// isPlainly is true for multi-word names and a station-suffixed Korean name. It is false for a
// lone common noun, empty text and bare consonants.
TEST(PlaceAsk, isPlainly) {
    EXPECT_TRUE(PlaceAsk::isPlainly("Seoul Forest"));
    EXPECT_TRUE(PlaceAsk::isPlainly("corner shop"));
    EXPECT_TRUE(PlaceAsk::isPlainly("강남역"));
    EXPECT_FALSE(PlaceAsk::isPlainly("shop"));
    EXPECT_FALSE(PlaceAsk::isPlainly("noodles"));
    EXPECT_FALSE(PlaceAsk::isPlainly(""));
    EXPECT_FALSE(PlaceAsk::isPlainly("ㅋㅋㅋ"));
}

// text is a std::string so that cases can be built at runtime, such as the 49-character string.
struct BareCase {
    const char* name;
    std::string text;
    std::optional<std::string> expected;
};

std::string bareName(const testing::TestParamInfo<BareCase>& info) { return info.param.name; }

class Bare : public testing::TestWithParam<BareCase> {};
TEST_P(Bare, bare) {
    const auto& c = GetParam();
    EXPECT_EQ(PlaceAsk::bare(c.text), c.expected) << c.text;
}

// bare accepts a capitalised venue name, or "something at Name", and trims trailing signs. It
// refuses a leading preposition, a stop word, a question, a lower-case place part, two characters,
// 49 characters, a link, laughter, a Korean name without a venue ending, a Korean sentence ending,
// bare consonants and empty text. Metacharacters are kept as literal text.
INSTANTIATE_TEST_SUITE_P(Names, Bare,
    testing::Values(
        BareCase{"venueHead", "Blue Bottle Cafe", "Blue Bottle Cafe"},
        BareCase{"trimmedSigns", "Blue Bottle Cafe!!", "Blue Bottle Cafe"},
        BareCase{"prepositionPlace", "lunch at Nobu", "lunch at Nobu"},
        BareCase{"leadingPreposition", "at Nobu", std::nullopt},
        BareCase{"stopWord", "see you at Nobu", std::nullopt},
        BareCase{"question", "Nobu?", std::nullopt},
        BareCase{"lowerCasePlacePart", "lunch at nobu", std::nullopt},
        BareCase{"twoCharacters", "Ab", std::nullopt},
        BareCase{"tooLong", std::string(49, 'a'), std::nullopt},
        BareCase{"link", "https://example.com park", std::nullopt},
        BareCase{"laughter", "hahaha park", std::nullopt},
        BareCase{"koreanStation", "강남역", "강남역"},
        BareCase{"koreanNoVenueEnding", "스타벅스", std::nullopt},
        BareCase{"koreanSentenceEnding", "강남에서 만나자", std::nullopt},
        BareCase{"jamo", "ㅋㅋㅋ", std::nullopt},
        BareCase{"metacharacters", "(.*) [+] park", "(.*) [+] park"},
        BareCase{"empty", "", std::nullopt}),
    bareName);

}  // namespace

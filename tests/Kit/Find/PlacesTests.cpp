// Map records, saved places and the place finder's shared rules.
#include <gtest/gtest.h>

#include "Platform/Foundation/Json.hpp"
#include <string>

#include "VelmoranKit/Find/MapRecords.hpp"
#include "VelmoranKit/Find/PlaceFinder.hpp"
#include "VelmoranKit/Find/SavedPlace.hpp"

namespace {

using nlohmann::json;
using velmoran::Coordinate;
using velmoran::FoundItem;
using velmoran::Place;
using velmoran::PlaceAsk;
using velmoran::PlaceFinder;
using velmoran::SavedPlace;
using Kind = FoundItem::Form::Kind;

// Distances are in metres. Seoul to Busan comes out near 325 km. Half the globe along the equator
// and pole to pole give the same 20,015,086.8 m to within 0.1 m, which shows a spherical model
// rather than a flattened one.
TEST(Coordinate, distances) {
    const Coordinate seoul(37.5665, 126.978);
    EXPECT_EQ(seoul.distance(seoul), 0);
    EXPECT_NEAR(seoul.distance(Coordinate(35.1796, 129.0756)), 325111, 50);
    EXPECT_NEAR(Coordinate(0, 0).distance(Coordinate(0, 180)), 20015086.8, 0.1);
    EXPECT_NEAR(Coordinate(90, 0).distance(Coordinate(-90, 0)), 20015086.8, 0.1);

    // Decoding needs both keys as numbers: a missing longitude or a string in its place throws
    // json::exception instead of defaulting to zero.
    EXPECT_EQ((json{{"latitude", 37.5}, {"longitude", 127}}).get<Coordinate>(), Coordinate(37.5, 127));
    EXPECT_THROW((json{{"latitude", 37.5}}).get<Coordinate>(), json::exception);
    EXPECT_THROW((json{{"latitude", 37.5}, {"longitude", "east"}}).get<Coordinate>(), json::exception);
}

// The id ends in the kind's numeric value, so places of different kinds in one list get different
// ids. Every one shares the same Place, so only kind and name tell them apart.
SavedPlace saved(SavedPlace::Kind kind, std::string name) {
    return SavedPlace{"0B5E5C9E-0000-4000-8000-00000000000" + std::to_string(static_cast<int>(kind)), kind,
                      std::move(name), Place("p", "a")};
}

TEST(SavedPlace, kindsAndNames) {
    // kindOf reads English or Korean words without regard to case and gives nullopt for words it
    // doesn't know, while kindFor turns those into other.
    EXPECT_EQ(SavedPlace::kindOf("my office"), SavedPlace::Kind::work);
    EXPECT_EQ(SavedPlace::kindOf("The Gym"), SavedPlace::Kind::gym);
    EXPECT_EQ(SavedPlace::kindOf("우리 집"), SavedPlace::Kind::home);
    EXPECT_EQ(SavedPlace::kindOf("library"), std::nullopt);
    EXPECT_EQ(SavedPlace::kindFor("library"), SavedPlace::Kind::other);

    const std::vector<SavedPlace> list{saved(SavedPlace::Kind::other, "Mom's"), saved(SavedPlace::Kind::home, "Nest"),
                                       saved(SavedPlace::Kind::work, "Home Office")};
    EXPECT_EQ(SavedPlace::called("home office", list)->name, "Home Office");  // the name before the kind
    // With no saved name matching, the kind word "home" reaches the home-kind place even though it
    // is named "Nest".
    EXPECT_EQ(SavedPlace::called("my home", list)->name, "Nest");
    // Punctuation is ignored in the match, so "moms" finds "Mom's", and words of punctuation alone
    // find nothing.
    EXPECT_EQ(SavedPlace::called("moms", list)->name, "Mom's");
    EXPECT_EQ(SavedPlace::called(" ... ", list), std::nullopt);

    // A kind is encoded as its lowercase name, and an unknown name throws on decoding rather than
    // falling back to other.
    const json encoded = list[1];
    EXPECT_EQ(encoded.at("kind"), "home");
    EXPECT_EQ(encoded.get<SavedPlace>(), list[1]);
    json broken = encoded;
    broken["kind"] = "castle";
    EXPECT_THROW(broken.get<SavedPlace>(), json::exception);
}

// Wraps a place as a maps result whose title and subtitle copy the place's name and address.
FoundItem placeItem(Place place, std::optional<std::string> link = std::nullopt) {
    return FoundItem("m", "maps", place.name, place.address, "", std::move(link), std::nullopt, std::nullopt,
                     std::move(place), {}, true);
}

// Reduces forms to their kinds so the order can be compared without the texts.
std::vector<Kind> kinds(const std::vector<FoundItem::Form>& forms) {
    std::vector<Kind> out;
    for (const auto& f : forms) out.push_back(f.kind);
    return out;
}

// The wanted form comes first and the rest follow in the order whole, address, link, phone; whole
// joins name and address as "name (address)".
TEST(PlaceFinder, formsInTheWantedOrder) {
    Place cafe("Cafe Onion", "서울 성동구 아차산로9길 8", std::nullopt, std::nullopt, "02-123-4567");
    const auto item = placeItem(cafe, "https://maps.example/?q=onion");
    const auto links = velmoran::MapLinks::apple;
    const auto whole = PlaceFinder::forms(item, PlaceAsk::Want::whole, "ko", links);
    EXPECT_EQ(kinds(whole), (std::vector<Kind>{Kind::whole, Kind::address, Kind::link, Kind::phone}));
    EXPECT_EQ(whole[0].text, "Cafe Onion (서울 성동구 아차산로9길 8)");
    EXPECT_EQ(kinds(PlaceFinder::forms(item, PlaceAsk::Want::phone, "en", links)),
              (std::vector<Kind>{Kind::phone, Kind::whole, Kind::address, Kind::link}));
    EXPECT_EQ(kinds(PlaceFinder::forms(item, PlaceAsk::Want::address, "en", links)),
              (std::vector<Kind>{Kind::address, Kind::whole, Kind::link, Kind::phone}));

    // The address differs from the name only by a doubled space and a "!", which still counts as a
    // repeat.
    Place bare("Blue Bottle", "Blue  Bottle!");
    const auto noPhone = placeItem(bare);
    // Asking for a phone that the place lacks yields no forms at all, not the remaining ones.
    EXPECT_TRUE(PlaceFinder::forms(noPhone, PlaceAsk::Want::phone, "en", links).empty());
    const auto same = PlaceFinder::forms(noPhone, PlaceAsk::Want::whole, "en", links);
    EXPECT_EQ(same[0].text, "Blue Bottle");  // an address that only repeats the name is left out of it

    // Without a place, forms returns the item's own forms unchanged, whatever is wanted.
    FoundItem noPlace = noPhone;
    noPlace.place.reset();
    noPlace.forms = {{Kind::answer, "42"}};
    EXPECT_EQ(PlaceFinder::forms(noPlace, PlaceAsk::Want::link, "en", links), noPlace.forms);

    // For English, named joins the name and the area with a comma.
    EXPECT_EQ(PlaceFinder::named("Cafe Onion", "서울 성동구", "en"), "Cafe Onion, 서울 성동구");
}

// Scores run from 0 to 100. The exact name gets 100, a leading run of its words 85, all words out
// of order 76 and a trailing pair 60. A name fully covered plus an extra word gets 78, Korean
// script with no shared word 20, and unrelated or punctuation-only words 0.
TEST(PlaceFinder, fitOfANameToWords) {
    const Place blue("Blue Bottle Seongsu", "");
    EXPECT_EQ(PlaceFinder::fits(blue, "Blue Bottle Seongsu"), 100);
    EXPECT_EQ(PlaceFinder::fits(blue, "blue bottle"), 85);
    EXPECT_EQ(PlaceFinder::fits(blue, "seongsu blue bottle"), 76);
    EXPECT_EQ(PlaceFinder::fits(blue, "bottle seongsu"), 60);
    EXPECT_EQ(PlaceFinder::fits(blue, "블루보틀"), 20);
    EXPECT_EQ(PlaceFinder::fits(blue, "green tea"), 0);
    EXPECT_EQ(PlaceFinder::fits(blue, "!!"), 0);
    EXPECT_EQ(PlaceFinder::fits(Place("Onion", ""), "onion anguk"), 78);
}

// A finder built with empty sources finds nothing even for "home".
TEST(PlaceFinder, findsNothingWithoutSources) {
    const PlaceFinder finder(velmoran::ToolBox{}, velmoran::platform::Date{}, {}, {}, std::nullopt,
                             velmoran::MapLinks::apple, [](const velmoran::RunEvent&) {});
    EXPECT_TRUE(finder.find("home", true).isNothing());
    // none() is a fixed item with id "none" that is marked certain.
    EXPECT_EQ(PlaceFinder::none().id, "none");
    EXPECT_TRUE(PlaceFinder::none().isCertain);
}

}  // namespace

// Place words resolved to one place: the finder's sources in order, its map
// search over a scripted map service, and the ranking and wording rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Runtime/Cancelled.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Find/Choosing.hpp"
#include "VelmoranKit/Find/PlaceFinder.hpp"
#include "VelmoranKit/Find/PlaceLookup.hpp"
#include "VelmoranKit/Skills/Words.hpp"
#include "tests/support/ToolDoubles.hpp"

namespace {

using namespace velmoran;
using velmoran::testing::ScriptedMaps;
namespace doubles = velmoran::testing;

// 2026-12-15 10:00 in Seoul.
const platform::Date now = platform::Date::fromUnix(1797296400);
// The finder gets a Gregorian calendar in the Asia/Seoul time zone with the ko_KR locale. Words
// such as "tomorrow" in the calendar tests are read against it.
const platform::Calendar seoul{"gregorian", "Asia/Seoul", "ko_KR"};

// Holds the finder's inputs. Each finder() call builds a fresh PlaceFinder over these fields, so a
// test can change tools, picked or recent between calls and see the effect at once.
struct Finding {
    ToolBox tools;
    std::vector<RunStep> steps;
    std::map<std::string, FoundItem> picked;
    std::optional<FoundItem> recent;
    // Defaults to "KR", which supplies the home area for map searches. One test resets it to
    // search with no area at all.
    std::optional<std::string> region = "KR";

    // The lambda captures this, so the Finding must outlive every finder built from it. Every
    // finder appends to the same steps vector, which is why tests clear it between runs.
    PlaceFinder finder() {
        return PlaceFinder(tools, now, seoul, picked, recent, MapLinks::apple,
                           [this](const RunEvent& e) {
                               if (const auto* s = e.as<RunEvent::Step>()) steps.push_back(s->step);
                           },
                           region);
    }
    // Renders each recorded step as "title/state", so a test can compare the whole progress
    // sequence in one go.
    std::vector<std::string> titles() const {
        std::vector<std::string> out;
        for (const auto& s : steps) out.push_back(s.title + "/" + std::string(rawValue(s.state)));
        return out;
    }
};

// A map result with coordinates, marked as coming from maps. country defaults to "KR", the same as
// the finder's region, which the abroad case later relies on.
Place mapPlace(std::string name, double lat, double lon, std::string address = "1 Some Road",
               std::optional<std::string> country = "KR") {
    Place p(std::move(name), std::move(address), lat, lon, std::nullopt, std::nullopt, std::move(country));
    p.origin = Place::Origin::maps;
    return p;
}

// The place's name and address are derived from `name`, and it has coordinates only when `at` is
// given.
SavedPlace savedPlace(SavedPlace::Kind kind, std::string name, std::optional<Coordinate> at = std::nullopt) {
    Place place(name + " place", name + " street");
    if (at) {
        place.latitude = at->latitude;
        place.longitude = at->longitude;
    }
    // The id ends with the kind's integer value, so each kind gets a distinct id. The home checks
    // below expect this id upper-cased, ending in 1.
    return SavedPlace{"a1b2c3d4-0000-4000-8000-00000000000" + std::to_string(static_cast<int>(kind)), kind, name,
                      place};
}

// A maps item whose place has an address but no coordinates. It stands in as a recently shown
// place.
FoundItem shown(std::string name) {
    Place p(name, "Seoul");
    return FoundItem("r", "maps", name, "Seoul", "", std::nullopt, std::nullopt, std::nullopt, p, {}, true);
}

TEST(PlaceFinderFind, pickedRecentSavedAndHere) {
    {
        Finding run;
        // A picked "place" set to PlaceFinder::none() makes even "that place" give nothing,
        // although a recent item exists.
        run.picked.emplace("place", PlaceFinder::none());
        run.recent = shown("Onion");
        EXPECT_TRUE(run.finder().find("that place", true).isNothing());
        // Once picked holds a real item, that item is returned whatever the words are.
        run.picked["place"] = shown("Picked");
        EXPECT_EQ(run.finder().find("anything at all", true).found->title, "Picked");
    }
    // Empty words, sign-only words and "that place" phrases in several languages all resolve to
    // the recent item. "方才" is the one set of words here that does not.
    for (const std::string words : {"", " ?! ", "그 식당", "that restaurant you just found", "there", "そこ",
                                    "ce restaurant", "方才"}) {
        Finding run;
        run.recent = shown("Onion");
        const auto outcome = run.finder().find(words, false);
        if (words == "方才") EXPECT_TRUE(outcome.isNothing()) << words;
        else EXPECT_EQ(outcome.found->title, "Onion") << words;
    }
    {
        // With no recent item, "there" gives nothing even when asked. A recent web page without a
        // place gives nothing too.
        Finding run;  // no recent item: nothing, whatever `asked` is
        EXPECT_TRUE(run.finder().find("거기", true).isNothing());
        run.recent = FoundItem("r", "web", "Page", "", "", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                               {}, true);
        EXPECT_TRUE(run.finder().find("there", true).isNothing());
    }

    Finding run;
    run.tools.saved = std::make_shared<doubles::MemorySavedPlaces>(
        std::vector<SavedPlace>{savedPlace(SavedPlace::Kind::home, "Nest")});
    // Three spellings of home all resolve to the saved home. Its upper-cased id, name and street
    // become the item's id, title and subtitle, after a single done step.
    for (const std::string words : {"우리 집", "my home.", "home"}) {
        run.steps.clear();
        const auto outcome = run.finder().find(words, true);
        ASSERT_FALSE(outcome.isNothing()) << words;
        EXPECT_EQ(outcome.found->id, "A1B2C3D4-0000-4000-8000-000000000001");
        EXPECT_EQ(outcome.found->title, "Nest");
        EXPECT_EQ(outcome.found->subtitle, "Nest street");
        EXPECT_EQ(run.titles(), (std::vector<std::string>{"Looked in your places/done"}));
    }
    // When asked, a kind word that has no saved place throws PlaceNeeded carrying that word.
    // Unasked, it gives nothing.
    try {
        run.finder().find("my office", true);
        FAIL() << "an unsaved kind asked for needs a place";
    } catch (const PlaceNeeded& needed) {
        EXPECT_EQ(needed.word, "office");
    }
    EXPECT_TRUE(run.finder().find("my office", false).isNothing());

    // Without a location source, asked: access; quiet: nothing. "hereford" is no here-word.
    EXPECT_THROW(run.finder().find("현재 위치", true), AccessNeeded);
    EXPECT_TRUE(run.finder().find("where i'm at", false).isNothing());
    run.tools.place = std::make_shared<doubles::MemoryPlace>("Seongsu-dong, Seoul");
    for (const std::string words : {"here", "현재 위치", "where i'm at", "aquí"}) {
        run.steps.clear();
        const auto outcome = run.finder().find(words, true);
        ASSERT_FALSE(outcome.isNothing()) << words;
        EXPECT_EQ(outcome.found->id, "here");
        EXPECT_EQ(outcome.found->app, "location");
        EXPECT_EQ(run.titles(),
                  (std::vector<std::string>{"Finding where you are/working", "Found where you are/done"}));
    }
    EXPECT_TRUE(run.finder().find("hereford", false).isNothing());
    // A location tool that fails with AccessNeeded passes the error on when asked and is swallowed
    // when quiet.
    auto failing = std::make_shared<doubles::MemoryPlace>("x");
    failing->fail(std::make_exception_ptr(AccessNeeded("location")));
    run.tools.place = failing;
    EXPECT_THROW(run.finder().find("here", true), AccessNeeded);
    EXPECT_TRUE(run.finder().find("here", false).isNothing());
}

// person reads a possessive, or a Korean name followed by a home or company word, as a person's
// place with an optional kind of home or work. A bare possessive has no kind. Ordinary words and a
// regex-shaped string with 's are not a person.
TEST(PlaceFinderFind, personReadings) {
    struct Case {
        std::string words;
        bool person;
        std::optional<std::string> kind;
    };
    const Case cases[] = {
        {"김민수네 집", true, "home"}, {"김민수네", true, "home"},          {"김민수 회사", true, "work"},
        {"Mina's office", true, "work"}, {"Mina's house", true, "home"}, {"Mina's", true, std::nullopt},
        {"the meeting place", false, {}}, {"(a+)+$'s", false, {}},
    };
    for (const auto& c : cases) {
        const auto read = PlaceFinder::person(c.words);
        ASSERT_EQ(read.has_value(), c.person) << c.words;
        if (read) {
            EXPECT_EQ(read->kind, c.kind) << c.words;
            EXPECT_FALSE(read->names.empty());
        }
    }
}

// Builds a contact whose given name and card name match, with the given labelled addresses.
doubles::MemoryContact contact(std::string given, std::vector<Labelled> addresses) {
    doubles::MemoryContact c;
    c.given = given;
    c.card.name = given;
    c.card.addresses = std::move(addresses);
    return c;
}

// Without a contacts tool, asking for a person's place throws AccessNeeded. With one, the kind
// picks the address by label. The item id is the name plus the address's index on that contact,
// and the detail is the label.
TEST(PlaceFinderFind, contactsAddresses) {
    Finding run;
    EXPECT_THROW(run.finder().find("Mina's house", true), AccessNeeded);
    run.tools.contacts = std::make_shared<doubles::MemoryContacts>(std::vector<doubles::MemoryContact>{
        contact("Mina", {{"home", "1 Home Rd"}, {"work", "2 Work Ave"}}),
        contact("Jun", {}),
        contact("Sora", {{"home", "3 Elm"}}),
        contact("Sora", {{"home", "4 Oak"}}),
    });
    const auto home = run.finder().find("Mina's house", true);
    EXPECT_EQ(home.found->subtitle, "1 Home Rd");
    EXPECT_EQ(home.found->id, "Mina-0");
    EXPECT_EQ(home.found->detail, "home");
    EXPECT_EQ(run.finder().find("Mina's office", true).found->subtitle, "2 Work Ave");
    EXPECT_EQ(run.titles(), (std::vector<std::string>{"Looking in your contacts/working",
                                                      "Looked in your contacts/done",
                                                      "Looking in your contacts/working",
                                                      "Looked in your contacts/done"}));
    // With no kind, every address of the contact becomes a "Which one?" choice.
    try {
        run.finder().find("Mina's", true);
        FAIL() << "every address is offered without a kind";
    } catch (const Choosing& choice) {
        EXPECT_EQ(choice.items.size(), 2u);
        EXPECT_EQ(choice.title, "Which one?");
    }
    // Two contacts share a name and each has one home address. That is a choice even when quiet,
    // and both ids end in -0 because the index counts addresses within each contact.
    try {
        run.finder().find("Sora's home", false);
        FAIL() << "two exact contacts are a choice even unasked";
    } catch (const Choosing& choice) {
        ASSERT_EQ(choice.items.size(), 2u);
        EXPECT_EQ(choice.items[0].id, "Sora-0");
        EXPECT_EQ(choice.items[1].id, "Sora-0");
    }
    // When asked, a contact with no address or a name not in contacts is refused with that line.
    // Unasked, both give nothing.
    for (const auto& [words, line] : {std::pair{"Jun's house", "That contact has no address."},
                                      std::pair{"Yuna's house", "That name isn't in your contacts."}}) {
        try {
            run.finder().find(words, true);
            FAIL() << words;
        } catch (const EngineError& e) {
            EXPECT_EQ(e.kind(), EngineError::Case::refused);
            EXPECT_EQ(e.text(), line);
        }
        EXPECT_TRUE(run.finder().find(words, false).isNothing()) << words;
    }
}

// Builds a one-hour event starting at `hour` on the local day `dayOffset` days after the base
// midnight. dayOffset 1 is the day "tomorrow" refers to in the tests below.
CalendarEvent lunch(std::string title, int dayOffset, int hour, std::string location) {
    // Seoul is UTC+9: midnight of today is 2026-12-14T15:00Z.
    const platform::Date day = platform::Date::fromUnix(1797264000 + dayOffset * 86400.0);
    const platform::Date start = day.adding(hour * 3600.0);
    return CalendarEvent{std::move(title), start, start.adding(3600), false, std::move(location), std::nullopt};
}

// With no calendar tool, asking throws AccessNeeded. With one, "tomorrow's lunch place" takes the
// next day's event location as the title, with id event-0 and app "calendar", after two calendar
// steps.
TEST(PlaceFinderFind, calendarEvents) {
    Finding run;
    EXPECT_THROW(run.finder().find("tomorrow's lunch place", true), AccessNeeded);
    auto calendar = std::make_shared<doubles::MemoryCalendar>(std::vector<CalendarEvent>{
        lunch("Lunch with Mina", 1, 12, "Cafe Onion"),
        lunch("Lunch with Jun", 2, 12, "Noodle Bar"),
        lunch("Team lunch", 3, 12, "https://meet.example.com/x"),
    });
    run.tools.events = calendar;
    const auto found = run.finder().find("tomorrow's lunch place", true);
    ASSERT_FALSE(found.isNothing());
    EXPECT_EQ(found.found->title, "Cafe Onion");
    EXPECT_EQ(found.found->id, "event-0");
    EXPECT_EQ(found.found->app, "calendar");
    EXPECT_EQ(run.titles(), (std::vector<std::string>{"Checking your calendar/working", "Checked your calendar/done"}));

    // "the meeting" names no time or place; "lunch place today" does not end in the event word.
    run.tools.maps = std::make_shared<ScriptedMaps>();
    EXPECT_TRUE(run.finder().find("the meeting", false).isNothing());
    run.steps.clear();
    EXPECT_TRUE(run.finder().find("lunch place today", false).isNothing());
    for (const auto& s : run.steps) EXPECT_NE(s.id, "calendar");

    // The matched event's location is a URL, not a place, so asking is refused.
    try {
        run.finder().find("friday's lunch place", true);  // the event's location is a link
        FAIL();
    } catch (const EngineError& e) {
        EXPECT_EQ(e.text(), "That event has no place on it.");
    }
    // A calendar that throws AccessNeeded passes the error on when asked.
    calendar->fail(std::make_exception_ptr(AccessNeeded("calendar")));
    EXPECT_THROW(run.finder().find("tomorrow's lunch place", true), AccessNeeded);
}

// ranked drops places beyond the area (0.18 degrees of latitude is about 20 km, against a 3000 m
// reach), names that do not fit, and empty names. Places within one spot keep only the first.
// Identical places without coordinates collapse to one. The expected order puts the exact names
// before the longer name.
TEST(PlaceFinderRules, rankingAndSpots) {
    const Area area{{"somewhere"}, Coordinate(37.5, 127.0), 3000};
    const auto names = [](const std::vector<Place>& places) {
        std::vector<std::string> out;
        for (const auto& p : places) out.push_back(p.name + "@" + p.address);
        return out;
    };
    const std::vector<Place> places{
        mapPlace("Blue Bottle Far", 37.68, 127.0),                      // 20 km out: dropped
        Place("Blue Bottle Nowhere", "x"),                              // no coordinates: kept
        mapPlace("Blue Bottle", 37.5, 127.0, "a"),
        mapPlace("Blue Bottle", 37.50036, 127.0, "b"),                  // 40 m: one spot
        mapPlace("Blue Bottle", 37.50072, 127.0, "c"),                  // 80 m from the first: kept
        mapPlace("", 37.5, 127.0),
        mapPlace("Pizza", 37.5, 127.0),                                 // fits nothing: dropped
        Place("Blue Bottle", "d"), Place("Blue Bottle", "d"), Place("Blue Bottle", "e"),
    };
    EXPECT_EQ(names(PlaceFinder::ranked(places, "blue bottle", area)),
              (std::vector<std::string>{"Blue Bottle@a", "Blue Bottle@c", "Blue Bottle@d", "Blue Bottle@e",
                                        "Blue Bottle Nowhere@x"}));
    // With no area and nothing that fits the words, the result is empty.
    EXPECT_TRUE(PlaceFinder::ranked({mapPlace("Pizza", 1, 1)}, "blue bottle", std::nullopt).empty());

    const auto at = [](double lat) { return FoundItem("i", "maps", "t", "", "", std::nullopt, std::nullopt,
                                                      std::nullopt, mapPlace("t", lat, 127.0), {}, true); };
    // 0.00045 degrees of latitude are about 50 m: A, B, C in a line give 2.
    EXPECT_EQ(PlaceFinder::apart({at(37.5), at(37.50045), at(37.5009)}), 2u);
    EXPECT_EQ(PlaceFinder::apart({at(37.5), at(37.5002)}), 1u);
    EXPECT_EQ(PlaceFinder::apart({}), 1u);
    EXPECT_EQ(PlaceFinder::apart({shown("no point"), shown("other")}), 1u);
}

TEST(PlaceFinderRules, headOfficesAndStreets) {
    // headquartered trims the words and strips a head-office word in any case, whether English or
    // Korean, and with or without a possessive. A one-letter name or the word alone gives nothing.
    // Signs in the name are kept as text.
    for (const std::string words : {"Acme HQ", "Acme's head office", "Acme campus", "Acme 본사", " Acme hq\t"})
        EXPECT_EQ(PlaceFinder::headquartered(words), "Acme") << words;
    EXPECT_EQ(PlaceFinder::headquartered("x hq"), std::nullopt);
    EXPECT_EQ(PlaceFinder::headquartered("headquarters"), std::nullopt);
    EXPECT_EQ(PlaceFinder::headquartered("C++ HQ"), "C++");

    const std::vector<Place> places{Place("Acme Robotics HQ", ""), Place("Acme Store", ""), Place("Beta HQ", ""),
                                    Place("C++ Headquarters", "")};
    // heads keeps places named with the company plus a head-office word. A store of the same
    // company and another company's HQ are left out.
    ASSERT_EQ(PlaceFinder::heads(places, "Acme").size(), 1u);
    EXPECT_EQ(PlaceFinder::heads(places, "Acme")[0].name, "Acme Robotics HQ");
    EXPECT_EQ(PlaceFinder::heads(places, "C++").back().name, "C++ Headquarters");  // syntax is only text

    // onStreet splits "name on Street" and drops the trailing period. "my street", an article
    // before the street, and four words before "Street" all give nothing.
    EXPECT_EQ(PlaceFinder::onStreet("Blue Kettle on Main Street."),
              (PlaceFinder::OnStreet{"Blue Kettle", "Main Street"}));
    EXPECT_EQ(PlaceFinder::onStreet("coffee on my street"), std::nullopt);
    EXPECT_EQ(PlaceFinder::onStreet("Blue Kettle on the Main Street"), std::nullopt);
    EXPECT_EQ(PlaceFinder::onStreet("Blue Kettle on one two three four Street"), std::nullopt);

    struct Case {
        std::string street, address;
        bool on;
    };
    // on matches the street's name against the address ignoring case and the kind of road, so St
    // and avenue both match Main Street. Mainz does not. Backslashes and regex signs are matched
    // as plain text, and a bare name with no road word does not match.
    const Case cases[] = {
        {"Main Street", "120 Main St, Springfield", true}, {"Main Street", "120 main avenue", true},
        {"Main Street", "120 Mainz Road", false},          {"a\\E(b Road", "1 a\\E(b st", true},
        {"(a+)+$ way", "1 aaaa st", false},                {"Main", "Main", false},
    };
    for (const auto& c : cases) EXPECT_EQ(PlaceFinder::on(c.street, c.address), c.on) << c.street << " | " << c.address;
}

// Words::setLocale is global. The guard restores the locale when the test ends so that later tests
// keep it.
struct LocaleGuard {
    std::string saved = Words::locale();
    ~LocaleGuard() { Words::setLocale(saved); }
};

// en_US gives 335 m as 1,100 ft (about 1099 ft, rounded) and 1240 m as 0.77 mi (1240 / 1609.344 is
// about 0.77). ko_KR gives 1.2km with no space.
TEST(PlaceFinderRules, distanceWording) {
    LocaleGuard guard;
    Words::setLocale("en_US");
    EXPECT_EQ(PlaceFinder::metres(335), "1,100 ft");
    EXPECT_EQ(PlaceFinder::metres(1240), "0.77 mi");
    Words::setLocale("ko_KR");
    EXPECT_EQ(PlaceFinder::metres(1240), "1.2km");

    Words::setLocale("en_GB");
    const Place place = mapPlace("Onion", 37.5, 127.0);
    // An origin with an empty label adds " away" and a labelled one adds " from" plus the label.
    // 0.01 degrees of latitude is about 1112 m. With no origin, or a place without coordinates,
    // the text is empty.
    const PlaceFinder::Origin user{Coordinate(37.51, 127.0), ""};
    const PlaceFinder::Origin nest{Coordinate(37.51, 127.0), "Nest"};
    EXPECT_EQ(PlaceFinder::distance(place, user), PlaceFinder::metres(user.point.distance(Coordinate(37.5, 127.0))) + " away");
    EXPECT_EQ(PlaceFinder::distance(place, nest), PlaceFinder::metres(1112) + " from Nest");
    EXPECT_EQ(PlaceFinder::distance(place, std::nullopt), "");
    EXPECT_EQ(PlaceFinder::distance(Place("x", "y"), user), "");
}

// For an address, the first form is text with the name and address on one line and the map link on
// the next. For the whole place, the first form is a whole form.
TEST(PlaceFinderForms, partialAddressCarriesItsLink) {
    Place place("Cafe Onion", "Seongsu-dong, Seongdong-gu, Seoul", 37.54, 127.05);
    place.country = "KR";
    const FoundItem item("m", "maps", place.name, place.address, "", "https://maps.apple.com/?q=x", std::nullopt,
                         std::nullopt, place, {}, true);
    const auto forms = PlaceFinder::forms(item, PlaceAsk::Want::address, "en", MapLinks::apple);
    ASSERT_FALSE(forms.empty());
    EXPECT_EQ(forms[0].kind, FoundItem::Form::Kind::text);
    EXPECT_NE(forms[0].text.find("Cafe Onion, Seongsu-dong, Seongdong-gu, Seoul\nhttps://"), std::string::npos);
    EXPECT_EQ(PlaceFinder::forms(item, PlaceAsk::Want::whole, "en", MapLinks::apple)[0].kind,
              FoundItem::Form::Kind::whole);
}

// Installs a ScriptedMaps as the maps tool and keeps a typed pointer to it, so a test can script
// answers and failures and read back the queries.
struct MapRun : Finding {
    std::shared_ptr<ScriptedMaps> maps = std::make_shared<ScriptedMaps>();
    MapRun() { tools.maps = maps; }
};

TEST(PlaceFinderMap, nearPointsAndQueries) {
    {
        MapRun run;
        run.region.reset();
        // With no region and no saved or current position, the search has no centre and a 40000 m
        // radius, and is followed by one completion.
        EXPECT_TRUE(run.finder().find("Blue Kettle", false).isNothing());
        const auto asked = run.maps->asked();
        ASSERT_EQ(asked.size(), 2u);  // the search, then the completion
        EXPECT_EQ(asked[0].query, MapQuery("Blue Kettle", std::nullopt, 40000, MapQuery::Kind::places));
        EXPECT_TRUE(asked[1].completion);
        EXPECT_EQ(run.titles(), (std::vector<std::string>{"Looking on Apple Maps/working", "Looked on Apple Maps/done"}));
    }
    {
        // For "X near Area", the rest is searched around the area's middle with a radius of at
        // least 3000 m and 1.5 times the reach. Then come the whole words, then a completion of
        // the rest.
        MapRun run;  // a named area: its rest first, then the whole words, around its middle
        const auto split = Area::split("coffee near Gangnam");
        ASSERT_TRUE(split);
        EXPECT_TRUE(run.finder().find("coffee near Gangnam", false).isNothing());
        const auto asked = run.maps->asked();
        ASSERT_EQ(asked.size(), 3u);
        EXPECT_EQ(asked[0].query.words, split->rest);
        EXPECT_EQ(asked[1].query.words, "coffee near Gangnam");
        EXPECT_EQ(asked[2].query.words, split->rest);
        EXPECT_EQ(asked[0].query.near, split->area.middle);
        EXPECT_EQ(asked[0].query.radius, std::max(1.5 * split->area.reach, 3000.0));
    }
    {
        // The first work place has no point, so the home place centres the search and the distance
        // reads " from Nest". The later work place is never used. A map item's id is name|lat|lon.
        MapRun run;  // a work place without a point falls back to home
        run.tools.saved = std::make_shared<doubles::MemorySavedPlaces>(std::vector<SavedPlace>{
            savedPlace(SavedPlace::Kind::work, "Desk"), savedPlace(SavedPlace::Kind::home, "Nest", Coordinate(37.6, 127.1)),
            savedPlace(SavedPlace::Kind::work, "Desk2", Coordinate(1, 1))});
        run.maps->answer("Blue Kettle", {mapPlace("Blue Kettle", 37.61, 127.1)});
        const auto found = run.finder().find("Blue Kettle", true);
        EXPECT_EQ(run.maps->asked()[0].query.near, Coordinate(37.6, 127.1));
        EXPECT_NE(found.found->detail.find(" from Nest"), std::string::npos) << found.found->detail;
        EXPECT_EQ(found.found->id, "Blue Kettle|37.61|127.1");
    }
    {
        // The current position comes before saved places, and its distance reads " away". The
        // local address answer replaces the place's address. With no position, the region's home
        // area centres the search.
        MapRun run;  // the user's last position; the home area with none
        run.tools.place = std::make_shared<doubles::MemoryPlace>("x", Coordinate(37.4, 127.2));
        run.maps->answer("Blue Kettle", {mapPlace("Blue Kettle", 37.41, 127.2)});
        run.maps->localAddress("Blue Kettle", "서울 1-2");
        const auto found = run.finder().find("Blue Kettle", true);
        EXPECT_EQ(run.maps->asked()[0].query.near, Coordinate(37.4, 127.2));
        EXPECT_NE(found.found->detail.find(" away"), std::string::npos);
        EXPECT_EQ(found.found->place->address, "서울 1-2");  // refreshed by local
        MapRun homeArea;
        homeArea.finder().find("Blue Kettle", false);
        EXPECT_EQ(homeArea.maps->asked()[0].query.near, Area::home("KR")->middle);
    }
    {
        // Words containing a digit add a third query of kind anything, an address search.
        MapRun run;  // an address search for words with a digit
        run.maps->answer("12 Elm Road", {});
        EXPECT_TRUE(run.finder().find("12 Elm Road", false).isNothing());
        const auto asked = run.maps->asked();
        ASSERT_EQ(asked.size(), 3u);
        EXPECT_EQ(asked[2].query.kind, MapQuery::Kind::anything);
    }
}

TEST(PlaceFinderMap, picksAndChoices) {
    {
        // Of two exact names, the one whose address is on the named street is taken.
        MapRun run;  // a sure result on the named street
        run.maps->answer("Blue Kettle on Main Street",
                         {mapPlace("Blue Kettle", 37.5, 127.0, "9 Oak Road"),
                          mapPlace("Blue Kettle", 37.6, 127.0, "120 Main St, Springfield")});
        EXPECT_EQ(run.finder().find("Blue Kettle on Main Street", true).found->subtitle, "120 Main St, Springfield");
    }
    {
        // When the HQ search finds only a store, the finder searches once more with
        // "headquarters". Words that already say headquarters never get it appended a second time.
        MapRun run;  // no head office found by name: one more search for it
        run.maps->answer("Acme HQ", {mapPlace("Acme Store", 37.5, 127.0)});
        run.maps->answer("Acme headquarters", {mapPlace("Acme Headquarters", 37.7, 127.0)});
        EXPECT_EQ(run.finder().find("Acme HQ", true).found->title, "Acme Headquarters");
        MapRun plain;
        plain.finder().find("Acme headquarters", false);
        for (const auto& a : plain.maps->asked()) EXPECT_NE(a.query.words, "Acme headquarters headquarters");
    }
    {
        // Three exact matches within about 22 m count as one spot, so the first is taken with no
        // choice.
        MapRun run;  // three sure results at one spot: the first
        run.maps->answer("Blue Bottle", {mapPlace("Blue Bottle Seongsu", 37.5, 127.0),
                                         mapPlace("Blue Bottle Seongsu 2", 37.5001, 127.0),
                                         mapPlace("Blue Bottle Seongsu 3", 37.5002, 127.0)});
        EXPECT_EQ(run.finder().find("Blue Bottle", false).found->title, "Blue Bottle Seongsu");
    }
    {
        // 0.045 degrees is about 5 km, so the two spots are apart. That makes a "Which one?"
        // choice, with an elsewhere link to search the map service itself.
        MapRun run;  // two sure results 5 km apart: which one
        run.maps->answer("Blue Bottle", {mapPlace("Blue Bottle Seongsu", 37.5, 127.0),
                                         mapPlace("Blue Bottle Samcheong", 37.545, 127.0)});
        try {
            run.finder().find("Blue Bottle", false);
            FAIL();
        } catch (const Choosing& choice) {
            EXPECT_EQ(choice.title, "Which one?");
            EXPECT_EQ(choice.items.size(), 2u);
            EXPECT_TRUE(choice.elsewhere.has_value());
        }
    }
    {
        // None of the forty results is sure, so the choice is capped at eight items, none of them
        // certain.
        MapRun run;  // nothing sure: up to eight, with the map service's own search
        std::vector<Place> many;
        for (int i = 0; i < 40; ++i) many.push_back(mapPlace("Kettle Cafe " + std::to_string(i), 37.5 + i * 0.01, 127));
        run.maps->answer("Blue Kettle cafe", many);
        try {
            run.finder().find("Blue Kettle cafe", false);
            FAIL();
        } catch (const Choosing& choice) {
            EXPECT_EQ(choice.title, "Is it one of these?");
            EXPECT_EQ(choice.items.size(), 8u);
            EXPECT_FALSE(choice.items[0].isCertain);
        }
    }
    {
        // An exact name in Japan beside a local name in Hangul is not taken alone, so the finder
        // throws Choosing. When both are local, the exact name wins.
        MapRun run;  // an exact match abroad beside a name in another script is not taken alone
        run.maps->answer("Onion", {mapPlace("Onion", 35.0, 135.0, "Kyoto", "JP"), mapPlace("어니언", 37.5, 127.0)});
        EXPECT_THROW(run.finder().find("Onion", false), Choosing);
        MapRun home;
        home.maps->answer("Onion", {mapPlace("Onion", 37.5, 127.0), mapPlace("어니언", 37.6, 127.0)});
        EXPECT_EQ(home.finder().find("Onion", false).found->title, "Onion");
    }
}

// When quiet, a map failure gives nothing after one working step. When asked, it throws a failed
// EngineError naming Apple Maps, and the step turns failed. An unrecognised runtime error reads
// like unreachable.
TEST(PlaceFinderMap, failures) {
    struct Case {
        std::exception_ptr error;
        std::string line;
    };
    const Case cases[] = {
        {std::make_exception_ptr(MapTrouble(MapTrouble::Case::busy)),
         "Apple Maps is being asked too much. Try again in a minute."},
        {std::make_exception_ptr(MapTrouble(MapTrouble::Case::unreachable)),
         "Apple Maps couldn't be reached. Check your connection and try again."},
        {std::make_exception_ptr(std::runtime_error("socket")),
         "Apple Maps couldn't be reached. Check your connection and try again."},
    };
    for (const auto& c : cases) {
        MapRun quiet;
        quiet.maps->fail("Blue Kettle", c.error);
        EXPECT_TRUE(quiet.finder().find("Blue Kettle", false).isNothing());
        EXPECT_EQ(quiet.titles(), (std::vector<std::string>{"Looking on Apple Maps/working"}));
        MapRun asked;
        asked.maps->fail("Blue Kettle", c.error);
        try {
            asked.finder().find("Blue Kettle", true);
            FAIL();
        } catch (const EngineError& e) {
            EXPECT_EQ(e.kind(), EngineError::Case::failed);
            EXPECT_EQ(e.text(), c.line);
        }
        EXPECT_EQ(asked.titles(),
                  (std::vector<std::string>{"Looking on Apple Maps/working", "Looking on Apple Maps/failed"}));
    }
    // Cancellation is not turned into an EngineError; it passes through as platform::Cancelled.
    MapRun cancelled;
    cancelled.maps->fail("Blue Kettle", std::make_exception_ptr(platform::Cancelled()));
    EXPECT_THROW(cancelled.finder().find("Blue Kettle", true), platform::Cancelled);

    // A failed completion after the search found places, when quiet, still ends in nothing rather
    // than an error.
    MapRun completion;  // a failed completion after places were found, unasked
    completion.maps->answer("Kettle", {mapPlace("Some Kettle Shop", 37.5, 127.0)});
    completion.maps->fail("complete:Kettle", std::make_exception_ptr(MapTrouble(MapTrouble::Case::unreachable)));
    EXPECT_TRUE(completion.finder().find("Kettle", false).isNothing());

    // Without a maps tool the finder gives nothing, even when asked, and emits no step.
    MapRun none;  // no map tool: nothing, no step
    none.tools.maps.reset();
    EXPECT_TRUE(none.finder().find(std::string(4000, 'x'), true).isNothing());
    EXPECT_TRUE(none.steps.empty());
}

}  // namespace

namespace {

// PlaceLookup::search makes the same three calls for "X near Area": the rest around the middle at
// 3000 m with kind anything, the whole words, then a places completion.
TEST(PlaceLookup, centresAndFallbacks) {
    const auto soho = velmoran::Area::split("pizza near soho");
    ASSERT_TRUE(soho);
    {
        ScriptedMaps maps;  // the rest, the whole words, then completions, all around the area
        EXPECT_TRUE(velmoran::PlaceLookup::search("pizza near soho", {}, maps).empty());
        const auto asked = maps.asked();
        ASSERT_EQ(asked.size(), 3u);
        EXPECT_EQ(asked[0].query, velmoran::MapQuery(soho->rest, soho->area.middle, 3000,
                                                      velmoran::MapQuery::Kind::anything));
        EXPECT_EQ(asked[1].query.words, "pizza near soho");
        EXPECT_TRUE(asked[2].completion);
        EXPECT_EQ(asked[2].query.kind, velmoran::MapQuery::Kind::places);
    }
    {
        // The first home or work place centres the search with a 40000 m radius, so the earlier
        // gym place is skipped. With no area there is no whole-words search, and the completion's
        // result is returned.
        ScriptedMaps maps;  // the first home or work place is the centre; no second search without an area
        maps.completion("coffee", {mapPlace("Coffee", 37.5, 127)});
        const std::vector<velmoran::SavedPlace> saved{
            savedPlace(velmoran::SavedPlace::Kind::gym, "Gym", velmoran::Coordinate(1, 1)),
            savedPlace(velmoran::SavedPlace::Kind::home, "Nest", velmoran::Coordinate(37.5, 127)),
            savedPlace(velmoran::SavedPlace::Kind::work, "Desk", velmoran::Coordinate(2, 2))};
        EXPECT_EQ(velmoran::PlaceLookup::search("coffee", saved, maps).size(), 1u);
        const auto asked = maps.asked();
        ASSERT_EQ(asked.size(), 2u);
        EXPECT_EQ(asked[0].query, velmoran::MapQuery("coffee", velmoran::Coordinate(37.5, 127), 40000,
                                                      velmoran::MapQuery::Kind::anything));
        EXPECT_TRUE(asked[1].completion);
    }
    // Unlike the finder, search does not convert a map failure: MapTrouble reaches the caller.
    ScriptedMaps failing;
    failing.fail("coffee", std::make_exception_ptr(velmoran::MapTrouble(velmoran::MapTrouble::Case::busy)));
    EXPECT_THROW(velmoran::PlaceLookup::search("coffee", {}, failing), velmoran::MapTrouble);
}

}  // namespace

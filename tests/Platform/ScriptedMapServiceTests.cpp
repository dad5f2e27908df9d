// The scripted map service's search over the places its map holds: found by
// the words of their names, as a map's search finds them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Platform/Runtime/MainQueue.hpp"
#include "Platform/Simulation/ScriptedMapService.hpp"

namespace velmoran::platform {
namespace {

MapKit::MapItem place(const std::string& name) {
    MapKit::MapItem item;
    item.name = name;
    item.latitude = 37.5;
    item.longitude = 127;
    return item;
}

class ScriptedMapSearch : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"Blue Bottle Coffee", "Café Onion Seongsu", "Cafeteria Luna", "Blue Bottle",
                                 "Bottle-Shop Itaewon"})
            maps->hold(place(name));
    }
    void TearDown() override { MainQueue::shared().drain(); }

    // The names a search finds, in the map's order.
    std::vector<std::string> found(MapKit::SearchRequest request) {
        std::optional<std::vector<MapKit::MapItem>> items;
        maps->makeLocalSearch(request)->start(
            [&](std::optional<std::vector<MapKit::MapItem>> answer, std::exception_ptr) { items = std::move(answer); });
        MainQueue::shared().drain();
        std::vector<std::string> names;
        EXPECT_TRUE(items.has_value()) << request.query;
        if (items)
            for (const auto& item : *items) names.push_back(item.name.value_or(""));
        return names;
    }
    std::vector<std::string> found(const std::string& query) {
        MapKit::SearchRequest request;
        request.query = query;
        return found(request);
    }

    std::shared_ptr<ScriptedMapService> maps = std::make_shared<ScriptedMapService>();
};

TEST_F(ScriptedMapSearch, FindsThePlacesWhoseNamesHoldEveryWord) {
    struct Case {
        std::string query;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        // The exact name first, then the others as they were put.
        {"Blue Bottle", {"Blue Bottle", "Blue Bottle Coffee"}},
        {"blue BOTTLE", {"Blue Bottle", "Blue Bottle Coffee"}},
        {"bottle blue", {"Blue Bottle Coffee", "Blue Bottle"}},
        {"Blue Bottle Coffee", {"Blue Bottle Coffee"}},
        // Accents and punctuation.
        {"cafe onion", {"Café Onion Seongsu"}},
        {"CAFÉ", {"Café Onion Seongsu"}},
        {"bottle shop", {"Bottle-Shop Itaewon"}},
        // Whole words only: a word's beginning is not the word.
        {"Cafeteria", {"Cafeteria Luna"}},
        {"Blue Bot", {}},
        // A word the name lacks, or none at all.
        {"Blue Bottle Seongsu", {}},
        {"", {}},
        {" - ", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(found(c.query), c.names) << c.query;
}

TEST_F(ScriptedMapSearch, AnAnswerSetForAQueryComesFirst) {
    maps->answer("Blue Bottle", {place("Somewhere Else")});
    EXPECT_EQ(found("Blue Bottle"), std::vector<std::string>{"Somewhere Else"});
    // A request made from a suggestion finds by the suggestion's title.
    MapKit::SearchRequest request;
    request.completion = MapKit::Completion{"Cafe Onion", "Seongdong-gu"};
    EXPECT_EQ(found(request), std::vector<std::string>{"Café Onion Seongsu"});
}

}  // namespace
}  // namespace velmoran::platform

// The place finder's map search and its ranking, per call, over a map
// service that answers at once with a full page of places.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "VelmoranKit/Engine/Sources.hpp"
#include "VelmoranKit/Find/Choosing.hpp"
#include "VelmoranKit/Find/PlaceFinder.hpp"

namespace {

using namespace velmoran;

std::vector<Place> page(int count, const std::string& name) {
    std::vector<Place> places;
    for (int i = 0; i < count; ++i) {
        Place p(name + " " + std::to_string(i), std::to_string(i) + " Main St", 37.5 + i * 0.003, 127.0 + i * 0.002);
        p.origin = Place::Origin::maps;
        places.push_back(std::move(p));
    }
    return places;
}

class InstantMaps : public MapSearch {
public:
    std::vector<Place> search(const MapQuery& query, std::stop_token) override { return page(50, query.words); }
    std::vector<Place> complete(const MapQuery& query, std::stop_token) override { return page(50, query.words); }
};

void BM_MapSearch(benchmark::State& state) {
    ToolBox tools;
    tools.maps = std::make_shared<InstantMaps>();
    const PlaceFinder finder(tools, platform::Date::fromUnix(1797296400), platform::Calendar{}, {}, std::nullopt,
                             MapLinks::apple, nullptr, "KR");
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(finder.map("Blue Kettle", {}, false));
        } catch (const Choosing& choice) {
            benchmark::DoNotOptimize(choice.items.size());
        }
    }
}
BENCHMARK(BM_MapSearch);

void BM_Ranked(benchmark::State& state) {
    auto places = page(200, "Blue Kettle");
    for (int i = 0; i < 200; i += 4) places[i].name = "Kettle and Blue " + std::to_string(i);
    for (auto _ : state) benchmark::DoNotOptimize(PlaceFinder::ranked(places, "blue kettle", std::nullopt));
}
BENCHMARK(BM_Ranked);

void BM_Fits(benchmark::State& state) {
    const Place place("Blue Bottle Coffee Seongsu Cafe", "");
    for (auto _ : state) benchmark::DoNotOptimize(PlaceFinder::fits(place, "seongsu blue bottle"));
}
BENCHMARK(BM_Fits);

}  // namespace

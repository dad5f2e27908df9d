// The public-data readers over short requests that are none of theirs, per
// request, and the summary of a long introduction; the national forecast's
// reading and a week's sentence; the euro rates from a fresh cache; and the
// public-data step of a user skill over instant finders.
#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include "Platform/Foundation/Json.hpp"

#include "Platform/Foundation/Calendar.hpp"
#include "VelmoranKit/Engine/Runner.hpp"
#include "VelmoranKit/Find/EuroRates.hpp"
#include "VelmoranKit/Find/Forecast.hpp"
#include "VelmoranKit/Find/WeatherFinder.hpp"
#include "VelmoranKit/Find/RouteAsk.hpp"
#include "VelmoranKit/Find/WeatherAsk.hpp"
#include "VelmoranKit/Find/WikipediaFinder.hpp"

namespace {

using namespace velmoran;

const platform::Calendar seoul{"gregorian", "Asia/Seoul", "en_US_POSIX"};
const platform::Date now = platform::Date::fromUnix(1767573000.0);

const std::vector<std::string>& requests() {
    static const std::vector<std::string> list = [] {
        const std::vector<std::string> kinds = {"make this sound more polite", "translate to korean please",
                                                "fix the typos", "reply that I'll be late", "요약해줘",
                                                "丁寧にして", "what time is the meeting tomorrow"};
        std::vector<std::string> out;
        for (std::size_t i = 0; i < 1000; ++i) out.push_back(kinds[i % kinds.size()]);
        return out;
    }();
    return list;
}

void route(benchmark::State& state) {
    for (auto _ : state) {
        for (const auto& r : requests()) benchmark::DoNotOptimize(RouteAsk::read(r));
    }
    state.SetItemsProcessed(static_cast<long long>(state.iterations() * requests().size()));
}
BENCHMARK(route)->Unit(benchmark::kMicrosecond);

void weather(benchmark::State& state) {
    for (auto _ : state) {
        for (const auto& r : requests()) benchmark::DoNotOptimize(WeatherAsk::read(r, now, seoul));
    }
    state.SetItemsProcessed(static_cast<long long>(state.iterations() * requests().size()));
}
BENCHMARK(weather)->Unit(benchmark::kMicrosecond);

void wikipedia(benchmark::State& state) {
    for (auto _ : state) {
        for (const auto& r : requests()) benchmark::DoNotOptimize(WikipediaFinder::read(r));
    }
    state.SetItemsProcessed(static_cast<long long>(state.iterations() * requests().size()));
}
BENCHMARK(wikipedia)->Unit(benchmark::kMicrosecond);

void sentences(benchmark::State& state) {
    std::string extract;
    while (extract.size() < 10'000) extract += "The city lies on the river. It was founded long ago by Mr. Kim. ";
    for (auto _ : state) benchmark::DoNotOptimize(WikipediaFinder::sentences(extract, 3));
}
BENCHMARK(sentences);

nlohmann::json fortnight() {
    nlohmann::json periods = nlohmann::json::array();
    for (int i = 0; i < 14; ++i) {
        const std::string day = std::to_string(10 + i / 2);
        periods.push_back({{"isDaytime", i % 2 == 0},
                           {"temperature", 60 + i},
                           {"temperatureUnit", "F"},
                           {"shortForecast", "Mostly Cloudy"},
                           {"startTime", "2026-05-" + day + (i % 2 == 0 ? "T06:00:00-04:00" : "T18:00:00-04:00")},
                           {"probabilityOfPrecipitation", {{"unitCode", "wmoUnit:percent"}, {"value", 30}}}});
    }
    return periods;
}

void nationalRead(benchmark::State& state) {
    const auto periods = fortnight();
    for (auto _ : state) benchmark::DoNotOptimize(NationalWeather::read(periods));
}
BENCHMARK(nationalRead)->Unit(benchmark::kMicrosecond);

void weekSentence(benchmark::State& state) {
    Forecast forecast;
    for (int i = 0; i < 7; ++i) forecast.days.push_back({now.adding(i * 86400.0), 20, 10, "Mostly Cloudy", 0.3});
    for (auto _ : state)
        benchmark::DoNotOptimize(
            WeatherFinder::say(forecast, {WeatherWhen::Span::week}, std::string("Seoul"), false, now, seoul));
}
BENCHMARK(weekSentence)->Unit(benchmark::kMicrosecond);

void ratesFromCache(benchmark::State& state) {
    const auto folder = std::filesystem::temp_directory_path() / ("velmoran-rates-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto file = folder / "rates.json";
    EuroRates kept{"2026-12-11", {{"USD", 1.05}, {"KRW", 1449.5}, {"JPY", 157.0}}, now};
    std::ofstream(file) << nlohmann::json(kept).dump();
    ECBRates rates(file, [](const Patience&, std::stop_token) -> std::string { return {}; });
    for (auto _ : state) benchmark::DoNotOptimize(rates.rates(now.adding(60), {}));
    std::filesystem::remove_all(folder);
}
BENCHMARK(ratesFromCache)->Unit(benchmark::kMicrosecond);

// A finder that answers every ask at once with one item of every form.
class Instant : public FindSource {
public:
    explicit Instant(std::string app) : app_(std::move(app)) {}
    std::string app() const override { return app_; }
    FindGrammar grammar() const override { return {}; }
    std::vector<FoundItem> find(const FindAsk& ask, platform::Date, std::stop_token) override {
        FoundItem item;
        item.title = ask.words;
        item.forms = {{FoundItem::Form::Kind::whole, "whole"}, {FoundItem::Form::Kind::text, "text"}};
        return {item};
    }

private:
    std::string app_;
};

void publicDataStep(benchmark::State& state) {
    Runner runner;
    runner.request.now = now;
    runner.request.calendar = seoul;
    for (const char* app : {"weather", "maps", "wikipedia", "convert"})
        runner.tools.finders.push_back(std::make_shared<Instant>(app));
    const std::set<std::string> apps{"weather", "maps", "wikipedia", "convert"};
    for (auto _ : state)
        benchmark::DoNotOptimize(runner.publicData(apps, "Weather tomorrow and how long to get there, in won",
                                                   "Dinner at Busan Station, $120 a head", "en",
                                                   {[](const RunEvent&) {}, {}}));
}
BENCHMARK(publicDataStep)->Unit(benchmark::kMicrosecond);

}  // namespace


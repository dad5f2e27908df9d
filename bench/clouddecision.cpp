// The cloud engine's decision before a run: the task size, the pick and
// whether the cloud may write (which plan the request up to three times),
// against one plain planning of the same request. Two requests: a
// 200-character polish and a look-up question to the automatic skill. The
// settings store is empty (nothing is written to the user's files), so the
// cloud is not agreed; the planning, which is the cost, runs all the same.
// The device has an empty tool box.
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "VelmoranKit/Cloud/CloudEngine.hpp"
#include "VelmoranKit/Engine/FoundationModelsEngine.hpp"
#include "VelmoranKit/Engine/JobPlan.hpp"
#include "VelmoranKit/Skills/BuiltInSkills.hpp"

namespace {

using namespace velmoran;

// A gateway that is never called: the decision makes no request.
class NoGateway final : public CloudGateway {
public:
    CloudCredits credits(std::stop_token) const override { return {}; }
    std::vector<CloudToolInfo> tools(std::stop_token) const override { return {}; }
    CloudAnswer call(const std::string&, const CloudInput&, std::stop_token) const override { return {}; }
    std::pair<std::string, CloudDone> complete(const CloudWriting&, const Partial&, std::stop_token) const override {
        return {};
    }
};

RunRequest request(const std::string& skill, std::string text) {
    RunRequest r;
    r.skill = BuiltInSkills::seed(skill).value_or(Skill{});
    r.skill.id = skill;
    r.text = std::move(text);
    r.languages = {"en"};
    r.now = platform::Date::fromUnix(1'700'000'000);
    return r;
}

const RunRequest& polish() {
    static const RunRequest r = [] {
        std::string text;
        while (text.size() < 200) text += "i has went to the store yesterday and buyed some apple. ";
        return request("polish", text.substr(0, 200));
    }();
    return r;
}

const RunRequest& lookup() {
    static const RunRequest r = request("auto", "AAPL stock");
    return r;
}

CloudEngine& engine() {
    static CloudEngine cloud(std::make_shared<FoundationModelsEngine>(ToolBox()), std::make_shared<NoGateway>(),
                             KeyboardSettings(nullptr), true);
    return cloud;
}

void decide(benchmark::State& state, const RunRequest& r) {
    auto& cloud = engine();
    for (auto _ : state) {
        benchmark::DoNotOptimize(cloud.task(r));
        benchmark::DoNotOptimize(cloud.pick(r, {}));
        benchmark::DoNotOptimize(cloud.cloudMayWrite(r));
    }
}

void planOnce(benchmark::State& state, const RunRequest& r) {
    const Known known;
    for (auto _ : state) benchmark::DoNotOptimize(JobPlan::make(r, known));
}

void BM_DecidePolish(benchmark::State& state) { decide(state, polish()); }
void BM_DecideLookup(benchmark::State& state) { decide(state, lookup()); }
void BM_PlanPolish(benchmark::State& state) { planOnce(state, polish()); }
void BM_PlanLookup(benchmark::State& state) { planOnce(state, lookup()); }

BENCHMARK(BM_DecidePolish);
BENCHMARK(BM_DecideLookup);
BENCHMARK(BM_PlanPolish);
BENCHMARK(BM_PlanLookup);

}  // namespace

// Following a run of 1,000 events on the main queue: the trace, the steps
// and the text taken in per event.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Runtime/MainQueue.hpp"
#include "VelmoranKit/Keyboard/RunController.hpp"

namespace {

using namespace velmoran;

class Replay : public SkillEngine {
public:
    EngineAvailability availability() const override { return EngineAvailability::available(); }
    platform::Stream<RunEvent> run(const RunRequest&) override {
        auto [stream, feed] = platform::makeStream<RunEvent>();
        for (int i = 0; i < 999; ++i) {
            const std::string id = "step-" + std::to_string(i % 40);
            feed.yield(i % 3 == 0 ? RunEvent::partial(std::string(static_cast<std::size_t>(i), 'x'))
                                  : RunEvent::step(id, "Reading " + id, RunStep::State::working));
        }
        feed.yield(RunEvent::result("done"));
        feed.finish();
        return std::move(stream);
    }
};

void BM_FollowThousandEvents(benchmark::State& state) {
    auto run = RunController::make(std::make_shared<Replay>(), nullptr, nullptr);
    run->setReports({[](const std::string&) {}, [](const std::string&, Analytics::Properties) {}});
    Skill skill;
    skill.id = "bench";
    skill.name = "Bench";
    for (auto _ : state) {
        run->start(skill);
        platform::MainQueue::shared().runUntil([&] { return run->phase().is(RunController::Phase::Case::result); },
                                               std::chrono::seconds(10));
        run->close();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_FollowThousandEvents)->Unit(benchmark::kMillisecond);

}  // namespace

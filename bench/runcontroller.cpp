// Following a run of 1,000 events on the main queue: the trace, the steps
// and the text taken in per event; whether a 200-character request names a
// time; and one insert and undo through a remote field.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Runtime/MainQueue.hpp"
#include "VelmoranKit/Keyboard/RunController.hpp"
#include "VelmoranKit/Keyboard/ScriptedField.hpp"

namespace {

using namespace velmoran;

// Engine stub that hands back a fixed run of 1,000 events: the 999 from the loop plus one result.
class Replay : public SkillEngine {
public:
    EngineAvailability availability() const override { return EngineAvailability::available(); }
    platform::Stream<RunEvent> run(const RunRequest&) override {
        auto [stream, feed] = platform::makeStream<RunEvent>();
        // Every third event, where i is 0, 3, …, 996, is a partial text of i 'x' characters (333
        // partials, growing up to 996 characters); the other 666 are working steps cycling through
        // 40 ids, step-0 to step-39.
        for (int i = 0; i < 999; ++i) {
            const std::string id = "step-" + std::to_string(i % 40);
            feed.yield(i % 3 == 0 ? RunEvent::partial(std::string(static_cast<std::size_t>(i), 'x'))
                                  : RunEvent::step(id, "Reading " + id, RunStep::State::working));
        }
        // The result comes last and finish follows it, so the stream ends right after the result.
        feed.yield(RunEvent::result("done"));
        feed.finish();
        return std::move(stream);
    }
};

void BM_FollowThousandEvents(benchmark::State& state) {
    auto run = RunController::make(std::make_shared<Replay>(), nullptr, nullptr);
    // Both report handlers do nothing, so reporting adds nothing to the figure.
    run->setReports({[](const std::string&) {}, [](const std::string&, Analytics::Properties) {}});
    Skill skill;
    skill.id = "bench";
    skill.name = "Bench";
    for (auto _ : state) {
        run->start(skill);
        // Pumps the main queue until the phase reaches result, giving up after 10 seconds; close
        // ends the run before the next iteration starts again.
        platform::MainQueue::shared().runUntil([&] { return run->phase().is(RunController::Phase::Case::result); },
                                               std::chrono::seconds(10));
        run->close();
    }
    // 1,000 items per iteration: the 999 looped events plus the result.
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_FollowThousandEvents)->Unit(benchmark::kMillisecond);

void BM_NamesATime200(benchmark::State& state) {
    // pad holds 177 'x' characters, so the 23-character English prefix plus pad is exactly 200
    // characters.
    const std::string pad(200 - 23, 'x');
    const std::vector<std::string> texts{"lunch tomorrow at 3 pm " + pad, pad + " 내일 오후 3시에 점심 ",
                                         std::string(200, 'a')};
    // A fixed now keeps the answers from depending on the clock.
    const platform::Date now{800000000};
    std::size_t i = 0;
    // Cycles through the three texts in turn, so the figure mixes an English time, a Korean time
    // and a text with no time.
    for (auto _ : state) benchmark::DoNotOptimize(RunController::namesATime(texts[i++ % texts.size()], now));
}
BENCHMARK(BM_NamesATime200);

// Engine stub whose run holds only the result "Fixed." before it finishes.
class OneResult : public SkillEngine {
public:
    EngineAvailability availability() const override { return EngineAvailability::available(); }
    platform::Stream<RunEvent> run(const RunRequest&) override {
        auto [stream, feed] = platform::makeStream<RunEvent>();
        feed.yield(RunEvent::result("Fixed."));
        feed.finish();
        return std::move(stream);
    }
};

void BM_InsertAndUndoRemote(benchmark::State& state) {
    platform::HostTextField::Habits habits;
    habits.remote = true;
    habits.window = 6;
    auto field = std::make_shared<ScriptedField>(habits);
    auto run = RunController::make(std::make_shared<OneResult>(), field, nullptr);
    run->setReports({[](const std::string&) {}, [](const std::string&, Analytics::Properties) {}});
    // The work handed back has a delay of zero milliseconds, so no waiting is timed.
    run->setWork([](std::shared_ptr<TextTarget> on) { return FieldWork{std::move(on), std::chrono::milliseconds(0), 25}; });
    Skill skill;
    skill.id = "bench";
    skill.name = "Bench";
    auto& queue = platform::MainQueue::shared();
    for (auto _ : state) {
        // The field text is reset every iteration, so each run and insert starts from the same
        // text.
        field->field().set("please fix this", "");
        run->start(skill);
        // insert waits until the result is in and the controller is no longer busy.
        queue.runUntil([&] { return run->phase().is(RunController::Phase::Case::result) && !run->busy(); },
                       std::chrono::seconds(10));
        run->insert();
        // Each step waits for the controller to go idle, and for undoable to appear after insert
        // and to vanish after undo, before the next step; dropUndo closes every iteration.
        queue.runUntil([&] { return run->undoable().has_value() && !run->busy(); }, std::chrono::seconds(10));
        run->undo();
        queue.runUntil([&] { return !run->undoable().has_value() && !run->busy(); }, std::chrono::seconds(10));
        run->dropUndo();
    }
}
BENCHMARK(BM_InsertAndUndoRemote)->Unit(benchmark::kMicrosecond);

}  // namespace

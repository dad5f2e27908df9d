// Fingers on the keys: one touch-down with its key resolution and one move of
// a held letter, beside the key resolution alone; a two-finger typing stream
// of 200 touches through the engine; and a stream of 120 events a second
// through the keys view's bridge (engine call, published keys, wake-up).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Platform/Runtime/Clock.hpp"
#include "Platform/Runtime/MainQueue.hpp"
#include "Platform/UI/Node.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"
#include "VelmoranKit/Keyboard/KeyboardView.hpp"
#include "VelmoranKit/Keyboard/StringTarget.hpp"
#include "VelmoranKit/Keyboard/TouchEngine.hpp"
#include "VelmoranKit/Keyboard/TouchModel.hpp"

namespace velmoran {
namespace {

constexpr double width = 393;

struct Keys {
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    std::shared_ptr<StringTarget> field = std::make_shared<StringTarget>();
    std::shared_ptr<KeyboardModel> model;
    std::vector<platform::Point> letters;

    Keys() {
        platform::MainQueue::shared().setClock(clock);
        model = KeyboardModel::make(field);
        model->changeSettings([](KeyboardModel::Settings& s) { s.haptics = false; });
        for (const auto& f : model->frames(width)) {
            if (f.key.is(Key::Kind::charKey) && f.row < 3) letters.push_back({f.rect.midX(), f.rect.midY()});
        }
    }
    ~Keys() {
        platform::MainQueue::shared().drain();
        platform::MainQueue::shared().setClock(nullptr);
    }
    // Keeps the field short so typing costs the same throughout.
    void clear() {
        if (field->text().size() > 200) {
            field = std::make_shared<StringTarget>();
            model->setTarget(field);
        }
    }
};

void TouchDownWithResolution(benchmark::State& state) {
    Keys keys;
    auto engine = std::make_shared<TouchEngine>();
    double t = 0;
    std::uint64_t id = 0;
    for (auto _ : state) {
        const auto& at = keys.letters[id % keys.letters.size()];
        engine->began(++id, at, t += 0.1, width, *keys.model);
        state.PauseTiming();
        engine->ended(id, t + 0.05, *keys.model);
        keys.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(TouchDownWithResolution);

void MoveOfAHeldLetter(benchmark::State& state) {
    Keys keys;
    auto engine = std::make_shared<TouchEngine>();
    const auto at = keys.letters[4];
    engine->began(1, at, 0, width, *keys.model);
    double t = 0;
    int n = 0;
    for (auto _ : state) {
        engine->moved(1, {at.x + (++n % 3), at.y}, t += 0.001, *keys.model);
    }
}
BENCHMARK(MoveOfAHeldLetter);

void KeyResolutionAlone(benchmark::State& state) {
    Keys keys;
    const auto frames = keys.model->frames(width);
    const auto weight = keys.model->typingPrior();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            TouchModel::resolve(keys.letters[++i % keys.letters.size()], frames, weight, nullptr, 0.1, {5.0, 7.5}));
    }
}
BENCHMARK(KeyResolutionAlone);

// Two fingers in turn, each landing before the other lifts: 200 touches.
void TwoFingerStream(benchmark::State& state) {
    Keys keys;
    auto engine = std::make_shared<TouchEngine>();
    double t = 0;
    for (auto _ : state) {
        for (std::uint64_t i = 0; i < 100; ++i) {
            const auto& at = keys.letters[i % keys.letters.size()];
            engine->began(i % 2 + 1, at, t, width, *keys.model);
            engine->ended((i + 1) % 2 + 1, t + 0.04, *keys.model);
            t += 0.08;
        }
        state.PauseTiming();
        keys.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(TwoFingerStream);

// 120 events a second from two fingers through the bridge.
void BridgeStream(benchmark::State& state) {
    Keys keys;
    auto presses = KeyPresses::make();
    int n = 0;
    for (auto _ : state) {
        const int finger = n % 2;
        const auto& at = keys.letters[static_cast<std::size_t>(n) % keys.letters.size()];
        const auto phase = (n / 2) % 3 == 2 ? platform::ui::TouchPhase::ended : platform::ui::TouchPhase::active;
        presses->update({platform::ui::SpatialTouch{finger + 1, phase, at}}, width, *keys.model);
        ++n;
        state.PauseTiming();
        keys.clock->advance(std::chrono::microseconds(8333));
        platform::MainQueue::shared().drain();
        keys.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BridgeStream);

}  // namespace
}  // namespace velmoran

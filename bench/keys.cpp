// The key watcher's handler, which runs for every key press of the session.
// Typing, modifier changes and captured-key checks must decide pass or
// swallow without allocating; "allocs/event" counts every operator new on
// the measured path. The gesture cases also queue their callback on the main
// queue (and drain it every so often), so they show what a reported gesture
// costs on top of the decision.
#include "VelmoranHelper/Keys.hpp"

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include <benchmark/benchmark.h>

#include "Platform/Desktop/EventTap.hpp"
#include "Platform/Runtime/MainQueue.hpp"

namespace {
std::atomic<long> allocations{0};
}

// Counting allocations means replacing the global operators; GCC then takes
// the free() in the matching delete for a mismatch, which it is not.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using velmoran::helper::Keys;
using velmoran::platform::EventType;
using velmoran::platform::KeyEvent;
using velmoran::platform::MainQueue;
namespace Flags = velmoran::platform::EventFlags;

std::shared_ptr<Keys> watcher(bool capture) {
    auto keys = Keys::make();
    keys->onHoldDown = [] {};
    keys->onHoldMove = [](int) {};
    keys->onHoldUp = [](double, bool) {};
    keys->onCaptured = [](std::string) {};
    if (capture) keys->setCapture({"return", "tab", "escape"});
    return keys;
}

void run(benchmark::State& state, Keys& keys, const std::vector<KeyEvent>& events, bool drains) {
    std::size_t i = 0;
    long passed = 0;
    const long before = allocations.load();
    for (auto _ : state) {
        passed += keys.handle(events[i]);
        if (++i == events.size()) {
            i = 0;
            if (drains) MainQueue::shared().drain();
        }
    }
    benchmark::DoNotOptimize(passed);
    state.counters["allocs/event"] =
        benchmark::Counter(static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations()));
    MainQueue::shared().drain();
}

// Ordinary typing: letters down and up, with and without captured keys set.
void BM_TypingPasses(benchmark::State& state) {
    auto keys = watcher(state.range(0) != 0);
    std::vector<KeyEvent> events;
    for (std::int64_t code : {0, 11, 8, 2, 14, 3, 5, 4, 34, 38, 49, 36}) {
        events.push_back({EventType::keyDown, code, code == 36 ? Flags::shift : 0, false});
        events.push_back({EventType::keyUp, code, 0, false});
    }
    // With "return" captured, plain return is swallowed: keep it shifted with
    // Command so the whole stream is the pass path.
    if (state.range(0) != 0) events[22].flags = Flags::command;
    run(state, *keys, events, false);
}
BENCHMARK(BM_TypingPasses)->Arg(0)->Arg(1)->ArgName("capture");

// Modifier changes that are not Fn: shift and command pressed and released.
void BM_ModifierFlagsPass(benchmark::State& state) {
    auto keys = watcher(false);
    std::vector<KeyEvent> events = {{EventType::flagsChanged, 56, Flags::shift, false},
                                    {EventType::flagsChanged, 56, 0, false},
                                    {EventType::flagsChanged, 55, Flags::command, false},
                                    {EventType::flagsChanged, 55, 0, false}};
    run(state, *keys, events, false);
}
BENCHMARK(BM_ModifierFlagsPass);

// During a hold: swallowed digits (no callback) and arrows (a queued move).
void BM_HoldSwallows(benchmark::State& state) {
    auto keys = watcher(false);
    keys->handle({EventType::keyDown, 49, Flags::option, false});
    const bool arrows = state.range(0) != 0;
    std::vector<KeyEvent> events;
    for (int n = 0; n < 256; ++n) {
        events.push_back({EventType::keyDown, arrows ? 125 : 18, Flags::option, false});
        events.push_back({EventType::keyUp, arrows ? 125 : 18, Flags::option, false});
    }
    run(state, *keys, events, true);
}
BENCHMARK(BM_HoldSwallows)->Arg(0)->Arg(1)->ArgName("arrows");

// A captured return: swallowed, with its callback queued.
void BM_CapturedKey(benchmark::State& state) {
    auto keys = watcher(true);
    std::vector<KeyEvent> events(512, KeyEvent{EventType::keyDown, 36, 0, false});
    run(state, *keys, events, true);
}
BENCHMARK(BM_CapturedKey);

}  // namespace

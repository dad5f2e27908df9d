// The run's two event sinks fed from several threads at once: each call with
// the emits it makes runs whole, so the downstream is never entered twice at
// once and every sender's events leave in the order it sent them.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "VelmoranKit/Engine/StepGroups.hpp"
#include "VelmoranKit/Engine/ThinkingStream.hpp"
#include "VelmoranKit/Skills/Words.hpp"

using velmoran::RunEvent;
using velmoran::RunStep;
using velmoran::StepGroups;
using velmoran::ThinkingStream;

namespace {

constexpr int senders = 4;
constexpr int each = 300;

// A downstream that notices when it is entered by two threads at once.
struct Downstream {
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    std::vector<RunEvent> events;  // guarded by the sink's lock, if it holds

    void operator()(const RunEvent& event) {
        if (inside.fetch_add(1) != 0) overlapped = true;
        events.push_back(event);
        std::this_thread::yield();
        inside.fetch_sub(1);
    }
};

template <class Send>
void fromThreads(Send send) {
    std::vector<std::thread> threads;
    for (int t = 0; t < senders; ++t)
        threads.emplace_back([t, &send] {
            for (int i = 0; i < each; ++i) send(t, i);
        });
    for (auto& thread : threads) thread.join();
}

}  // namespace

TEST(EventSinks, StepGroupsUnderConcurrentSenders) {
    const auto saved = velmoran::Words::bundle();
    velmoran::Words::setBundle(std::make_shared<const velmoran::WordsBundle>());
    Downstream down;
    StepGroups groups([&down](const RunEvent& event) { down(event); });
    const std::vector<std::string> apps{"calendar", "gmail", "notion", "slack"};
    // Each sender reads its own app and writes partials: groups open and close
    // under the others' feet.
    fromThreads([&](int t, int i) {
        if (i % 3 == 2)
            groups.send(RunEvent::partial(std::to_string(t) + ":" + std::to_string(i)));
        else
            groups.send(RunEvent::step(RunStep(apps[static_cast<std::size_t>(t)], std::to_string(i),
                                               i % 3 == 0 ? RunStep::State::working : RunStep::State::done)));
    });
    EXPECT_FALSE(down.overlapped);

    std::map<std::string, int> lastTitle;
    std::map<int, int> lastPartial;
    for (const auto& event : down.events) {
        if (const auto* partial = event.as<RunEvent::Partial>()) {
            const int t = std::stoi(partial->text), i = std::stoi(partial->text.substr(partial->text.find(':') + 1));
            EXPECT_GT(i, lastPartial.contains(t) ? lastPartial[t] : -1);
            lastPartial[t] = i;
        } else if (const auto* step = event.as<RunEvent::Step>()) {
            if (step->step.id.starts_with("reads")) continue;
            // An app's own step may be sent twice (again beneath a new group),
            // never older after newer.
            const int i = std::stoi(step->step.title);
            EXPECT_GE(i, lastTitle.contains(step->step.id) ? lastTitle[step->step.id] : -1);
            lastTitle[step->step.id] = i;
        }
    }
    EXPECT_EQ(lastPartial.size(), static_cast<std::size_t>(senders));
    velmoran::Words::setBundle(saved);
}

TEST(EventSinks, ThinkingStreamUnderConcurrentSenders) {
    Downstream down;
    ThinkingStream stream([&down](const RunEvent& event) { down(event); });
    fromThreads([&](int t, int) { stream.add(std::string(1, static_cast<char>('a' + t))); });
    stream.finish();
    EXPECT_FALSE(down.overlapped);
    ASSERT_FALSE(down.events.empty());
    // Only ever grown: each event begins with the one before, and the last
    // holds every piece.
    std::string before;
    for (const auto& event : down.events) {
        const std::string& text = event.as<RunEvent::Thinking>()->text;
        EXPECT_TRUE(text.starts_with(before));
        before = text;
    }
    EXPECT_EQ(before.size(), static_cast<std::size_t>(senders * each));
    for (int t = 0; t < senders; ++t)
        EXPECT_EQ(std::count(before.begin(), before.end(), static_cast<char>('a' + t)), each);
}

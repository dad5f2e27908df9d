#pragma once
// A keyboard host's touch side for tests: scripted touches handed to a touch
// engine over a keyboard model, and the engine's wake-ups kept on the same
// manual clock as a host keeps them (cancel, ask `wake`, sleep, `woke`,
// schedule again).
#include <memory>
#include <optional>
#include <string>

#include "Platform/Runtime/MainQueue.hpp"
#include "Platform/Simulation/TouchFeed.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"
#include "VelmoranKit/Keyboard/TouchEngine.hpp"

namespace velmoran::testing {

class TouchDriver {
public:
    TouchDriver(std::shared_ptr<TouchEngine> engine, std::shared_ptr<KeyboardModel> model, double width = 393);
    ~TouchDriver();
    TouchDriver(const TouchDriver&) = delete;
    TouchDriver& operator=(const TouchDriver&) = delete;

    // Hands one touch to the engine at `time` and schedules its wake-up.
    void deliver(const platform::ScriptedTouch& touch, double time);
    // Plays a feed through the engine; the clock runs `after` seconds past its end.
    void play(platform::TouchFeed& feed, double after = 0);
    // When the next wake-up comes (its lateness included); none when none waits.
    std::optional<double> due() const;

    // The centre of a key on the model's current keys, or none.
    std::optional<platform::Point> centre(const Key& key) const;

    // Wake-ups arrive this many seconds after they were asked for.
    double late = 0;
    double width;

private:
    void schedule(std::optional<double> at);

    std::shared_ptr<TouchEngine> engine_;
    std::shared_ptr<KeyboardModel> model_;
    std::shared_ptr<platform::WorkItem> wakeUp_;
    std::optional<double> due_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace velmoran::testing

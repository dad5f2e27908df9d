#pragma once
// The keyboard host's scripted touch source: fingers that touch down, move,
// lift or are called off at given times, played on a manual clock. Each
// touch reaches the sink at its time, with the clock standing there, so that
// everything the clock runs in between (a touch engine's wake-ups, say) runs
// at its own time first. Tests, the preview tool and the key views' touch
// bridge drive real touch sequences with it.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/Foundation/Geometry.hpp"
#include "Platform/Runtime/Clock.hpp"

namespace velmoran::platform {

struct ScriptedTouch {
    enum class Phase { began, moved, ended, cancelled };
    Phase phase = Phase::began;
    std::uint64_t id = 0;
    Point point;
    double at = 0;  // seconds after the feed starts playing
};

class TouchFeed {
public:
    // A touch and its time on the uptime clock.
    using Sink = std::function<void(const ScriptedTouch& touch, double time)>;
    // The uptime of the next wake-up the sink's side waits for, if any.
    using NextWake = std::function<std::optional<double>()>;

    explicit TouchFeed(std::shared_ptr<ManualClock> clock);

    TouchFeed& began(std::uint64_t id, Point at, double time);
    TouchFeed& moved(std::uint64_t id, Point to, double time);
    TouchFeed& ended(std::uint64_t id, double time);
    TouchFeed& cancelled(std::uint64_t id, double time);
    // A finger down at `time` and up `hold` seconds later at the same point.
    TouchFeed& tap(std::uint64_t id, Point at, double time, double hold = 0.06);
    TouchFeed& add(ScriptedTouch touch);

    const std::vector<ScriptedTouch>& script() const { return script_; }
    // The time of the last touch of the script (0 for none).
    double length() const;

    // Plays the script in its order from the clock's present: each touch is
    // delivered at the start plus its time (a time that goes back is
    // delivered as written, the clock staying where it is). Before each
    // touch the clock stops at every wake-up `nextWake` names, and the main
    // queue is served. Then the clock runs on `after` seconds past the last
    // touch, stopping at wake-ups the same way.
    void play(const Sink& sink, const NextWake& nextWake = {}, double after = 0);
    // Runs the clock to `until` (uptime seconds), stopping at every wake-up.
    void runTo(double until, const NextWake& nextWake = {});

private:
    std::shared_ptr<ManualClock> clock_;
    std::vector<ScriptedTouch> script_;
};

}  // namespace velmoran::platform

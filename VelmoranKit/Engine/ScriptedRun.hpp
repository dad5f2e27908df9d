#pragma once
// An engine that does no work of its own: it replays a fixed list of events
// at a steady pace, may wait an hour before one chosen event, and may end
// with a chosen error. Whatever reads an engine's stream can be handed one to
// show a run whose content and timing are known in advance; lab() picks one
// of the demo runs by a short key.
//
// The four settings may be changed from any thread. Each run copies them once
// when it starts, so a change reaches the next run, never one under way. One
// engine can replay any number of times, also several at once.
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "Platform/Runtime/Clock.hpp"
#include "Platform/Runtime/TaskGroup.hpp"
#include "VelmoranKit/Engine/SkillEngine.hpp"

namespace velmoran {

class ScriptedRun : public SkillEngine {
public:
    using Duration = platform::Clock::Duration;

    // How long a replay waits before the held event.
    static constexpr Duration held = std::chrono::hours(1);

    ScriptedRun(std::vector<RunEvent> events, Duration pace, std::optional<std::int64_t> hold = std::nullopt,
                std::optional<EngineError> failure = std::nullopt,
                std::shared_ptr<platform::Clock> clock = platform::Clock::system());
    ~ScriptedRun() override;

    // The events to replay, in order.
    std::vector<RunEvent> events() const;
    void setEvents(std::vector<RunEvent> events);
    // The wait before every event but the first.
    Duration pace() const;
    void setPace(Duration pace);
    // The index of the event before which a replay waits `held`; none, a
    // negative index or one past the list: no pause.
    std::optional<std::int64_t> hold() const;
    void setHold(std::optional<std::int64_t> hold);
    // The error a replay ends with after its last event; none: it ends normally.
    std::optional<EngineError> failure() const;
    void setFailure(std::optional<EngineError> failure);

    // Always available, whatever the device can do.
    EngineAvailability availability() const override { return EngineAvailability::available(); }
    // Replays the events; the request is not read. The first event comes at
    // once, event i about i paces later; when the reader stops, the replay
    // stops at once, even in the middle of the hour.
    platform::Stream<RunEvent> run(const RunRequest& request) override;

    // A new engine over a newly built demo run: "trace", "trace-hold",
    // "trace-failed" or "open-mail" (exactly; case matters); none otherwise.
    static std::shared_ptr<ScriptedRun> lab(std::optional<std::string_view> key,
                                            std::shared_ptr<platform::Clock> clock = platform::Clock::system());

    // The demo runs, in the interface language of the moment:
    // a standup-notes skill reading the calendar and Notion (14 events),
    static std::vector<RunEvent> standup();
    // the same skill when reading Notion is not allowed (8 events, ending on
    // the failed group step),
    static std::vector<RunEvent> failing();
    // and a question answered from a mail found in Gmail (5 events).
    static std::vector<RunEvent> foundMail();

    // What "trace-failed" ends with.
    static constexpr const char* notAllowed = "Velmoran needs this app for the skill. You can allow it in the app.";

private:
    mutable std::mutex lock_;
    std::vector<RunEvent> events_;
    Duration pace_;
    std::optional<std::int64_t> hold_;
    std::optional<EngineError> failure_;
    std::shared_ptr<platform::Clock> clock_;
    platform::TaskGroup tasks_;  // last: its replays go before what they use
};

}  // namespace velmoran

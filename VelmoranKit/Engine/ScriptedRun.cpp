#include "VelmoranKit/Engine/ScriptedRun.hpp"

#include <string>
#include <utility>

#include "Platform/Runtime/Cancelled.hpp"

namespace velmoran {

ScriptedRun::ScriptedRun(std::vector<RunEvent> events, Duration pace, std::optional<std::int64_t> hold,
                         std::optional<EngineError> failure, std::shared_ptr<platform::Clock> clock)
    : events_(std::move(events)),
      pace_(pace),
      hold_(hold),
      failure_(std::move(failure)),
      clock_(clock ? std::move(clock) : platform::Clock::system()) {}

ScriptedRun::~ScriptedRun() { tasks_.close(); }

std::vector<RunEvent> ScriptedRun::events() const {
    std::lock_guard guard(lock_);
    return events_;
}

void ScriptedRun::setEvents(std::vector<RunEvent> events) {
    std::lock_guard guard(lock_);
    events_ = std::move(events);
}

ScriptedRun::Duration ScriptedRun::pace() const {
    std::lock_guard guard(lock_);
    return pace_;
}

void ScriptedRun::setPace(Duration pace) {
    std::lock_guard guard(lock_);
    pace_ = pace;
}

std::optional<std::int64_t> ScriptedRun::hold() const {
    std::lock_guard guard(lock_);
    return hold_;
}

void ScriptedRun::setHold(std::optional<std::int64_t> hold) {
    std::lock_guard guard(lock_);
    hold_ = hold;
}

std::optional<EngineError> ScriptedRun::failure() const {
    std::lock_guard guard(lock_);
    return failure_;
}

void ScriptedRun::setFailure(std::optional<EngineError> failure) {
    std::lock_guard guard(lock_);
    failure_ = std::move(failure);
}

platform::Stream<RunEvent> ScriptedRun::run(const RunRequest&) {
    struct Script {
        std::vector<RunEvent> events;
        Duration pace;
        std::optional<std::int64_t> hold;
        std::optional<EngineError> failure;
        std::shared_ptr<platform::Clock> clock;
    };
    auto script = std::make_shared<Script>();
    {
        std::lock_guard guard(lock_);
        *script = Script{events_, pace_, hold_, failure_, clock_};
    }

    return platform::Stream<RunEvent>::spawn(tasks_, [script](const platform::Continuation<RunEvent>& out) {
        const std::stop_token token = out.stopToken();
        for (std::size_t i = 0; i < script->events.size(); ++i) {
            // A sleep cut short by the reader stopping just ends early; the
            // check below turns that into the end of the replay.
            if (script->hold && *script->hold >= 0 && static_cast<std::uint64_t>(*script->hold) == i)
                script->clock->sleep(held, token);
            if (i >= 1) script->clock->sleep(script->pace, token);
            platform::checkCancelled(token);
            out.yield(script->events[i]);
        }
        if (script->failure) throw *script->failure;
    });
}

std::shared_ptr<ScriptedRun> ScriptedRun::lab(std::optional<std::string_view> key,
                                              std::shared_ptr<platform::Clock> clock) {
    using std::chrono::milliseconds;
    if (!key) return nullptr;
    if (*key == "trace") return std::make_shared<ScriptedRun>(standup(), milliseconds(700), std::nullopt, std::nullopt, clock);
    if (*key == "trace-hold") return std::make_shared<ScriptedRun>(standup(), milliseconds(350), 8, std::nullopt, clock);
    if (*key == "trace-failed")
        return std::make_shared<ScriptedRun>(failing(), milliseconds(700), std::nullopt,
                                             EngineError::refused(notAllowed), clock);
    if (*key == "open-mail")
        return std::make_shared<ScriptedRun>(foundMail(), milliseconds(300), std::nullopt, std::nullopt, clock);
    return nullptr;
}

}  // namespace velmoran

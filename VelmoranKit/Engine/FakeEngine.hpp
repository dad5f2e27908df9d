#pragma once
// A scripted engine: plays a fixed list of step titles, optionally pausing
// between them, and ends with a reply its owner supplies, with no model and
// no tools. Its runs keep the shape of real ones (the same events in the same
// order, the same endings, the same reaction to cancellation), so anything
// that reads an engine's stream can be driven with it.
//
// It has no lock: its owner sets the fields and calls run() from one thread
// at a time. Each run plays from copies taken when run() was called.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Runtime/Clock.hpp"
#include "VelmoranKit/Engine/SkillEngine.hpp"

namespace velmoran {

class FakeEngine : public SkillEngine {
public:
    using Duration = platform::Clock::Duration;

    FakeEngine(EngineAvailability available, std::vector<std::string> steps, Duration delay,
               std::function<std::string(const RunRequest&)> reply,
               std::shared_ptr<platform::Clock> clock = platform::Clock::system());

    // What availability() answers, and whether a run may start.
    EngineAvailability available;
    // The titles of the steps every run plays, in order.
    std::vector<std::string> steps;
    // The text of the result, asked at the end of each run (on the run's task).
    std::function<std::string(const RunRequest&)> reply;
    // The pause after each step begins, unless `slow` gives one.
    Duration delay;
    // An app every run needs access to.
    std::optional<std::string> needs;
    // Whether the engine reaches a needed app after all (then it is not needed).
    std::function<bool(const std::string& app)> reaches = [](const std::string&) { return false; };
    // A pause for this request that replaces `delay`.
    std::function<std::optional<Duration>(const RunRequest&)> slow = [](const RunRequest&) {
        return std::optional<Duration>();
    };
    // A partial text shown at the start of this request's run.
    std::function<std::optional<std::string>(const RunRequest&)> partial = [](const RunRequest&) {
        return std::optional<std::string>();
    };
    // Whether this request's run fails instead of giving a result.
    std::function<bool(const RunRequest&)> refuses = [](const RunRequest&) { return false; };

    // Every request given to run(), oldest first.
    const std::vector<RunRequest>& requests() const { return requests_; }

    EngineAvailability availability() const override { return available; }
    platform::Stream<RunEvent> run(const RunRequest& request) override;

    // What a refusing run fails with.
    static constexpr const char* refusal = "That didn't come out right, so there's nothing to insert. Try again.";

private:
    std::shared_ptr<platform::Clock> clock_;
    std::vector<RunRequest> requests_;
    platform::TaskGroup tasks_;  // last: its runs go before what they use
};

}  // namespace velmoran

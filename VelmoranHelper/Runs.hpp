#pragma once
// Skill runs for the desktop app: "run", "refine" and "cancel" become runs
// of the cloud engine (which wraps the on-device one), and each run's events
// go back as "run" messages carrying the run's number. One run is current at
// a time: a new run, or "cancel", cancels the one before, and a cancelled
// run sends nothing more.
//
// Main thread only (checked in test builds); each run's body reads its
// stream on a task of the runs' group.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Runtime/TaskGroup.hpp"
#include "VelmoranHelper/Field.hpp"
#include "VelmoranKit/Engine/SkillEngine.hpp"
#include "VelmoranKit/Skills/Skill.hpp"

namespace velmoran::helper {

class Runs {
public:
    // Sends one message; callable from any thread.
    using Say = std::function<void(std::string_view type, nlohmann::json fields)>;
    // Makes the engine runs go through, over the on-device engine.
    using MakeEngine = std::function<std::shared_ptr<SkillEngine>(const std::shared_ptr<SkillEngine>& device)>;

    struct Refine {
        std::string kind;  // a refinement kind's name; any other name refines nothing
        std::string draft;
        std::vector<std::string> earlier;
    };

    struct Availability {
        bool ok = false;
        std::optional<std::string> why;  // the reason code when not ok
    };

    // The cloud engine over the on-device engine `device` with the helper's
    // cloud gateway (as configured now) and settings, enabled; any other
    // engine is returned as it is.
    static std::shared_ptr<SkillEngine> cloudEngine(const std::shared_ptr<SkillEngine>& device);

    explicit Runs(std::shared_ptr<SkillEngine> device, Say say = nullptr, MakeEngine make = cloudEngine);

    const std::shared_ptr<SkillEngine>& device() const { return device_; }

    // The skill a command names: a decodable "def" first, else the built-in
    // skill whose id is "skill".
    static std::optional<Skill> skill(const nlohmann::json& command);

    // Whether some engine can run skills now, and the reason code when not.
    Availability availability();
    // The engine every run goes through, made on first use.
    std::shared_ptr<SkillEngine> engine();
    // Makes the engine anew from the current cloud settings; a run already
    // started keeps the engine it started with.
    void reconfigure();

    // Starts a run (cancelling the current one) and numbers it.
    void run(const Skill& skill, const std::string& text, const std::vector<std::string>& languages,
             std::string_view kind, std::optional<Refine> refine);

    // The commands. `field` is the field held since the last hold.
    void runCommand(const nlohmann::json& command, const std::optional<Field>& field,
                    const std::vector<std::string>& languages);
    void refineCommand(const nlohmann::json& command, const std::optional<Field>& field,
                       const std::vector<std::string>& languages);
    void cancel();

    // The number of the last run started.
    std::int64_t id() const { return id_; }
    // The current run's task (an empty handle when there is none).
    const platform::Task& task() const { return task_; }

    // The reason code of an availability: "device", "intelligence_off",
    // "model_not_ready" or "unavailable"; nothing when available.
    static std::optional<std::string> reason(const EngineAvailability& availability);
    // The fields of the "run" message for an event (without "run"), or
    // nothing for events the desktop app is not sent.
    static std::optional<nlohmann::json> message(const RunEvent& event);
    // The "code" of the error message for what a run's stream threw, or
    // nothing for a cancellation.
    static std::optional<std::string> errorCode(std::exception_ptr error);

private:
    void refuse(std::string_view code) const;

    std::shared_ptr<SkillEngine> device_;
    Say say_;
    MakeEngine make_;
    std::shared_ptr<SkillEngine> engine_;
    platform::Task task_;
    std::shared_ptr<std::mutex> speaking_;  // held by the current run while it sends
    std::int64_t id_ = 0;
    platform::TaskGroup tasks_;  // last: the runs go before what they use
};

}  // namespace velmoran::helper

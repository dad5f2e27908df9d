#pragma once
// The engine every helper run goes through. It wraps the on-device engine
// and, run by run, sends the work one of three ways, in this order: a cloud
// look-up for a typed question only a cloud tool can answer; a cloud-written
// run that keeps every piece of device data on the device (and gives up for
// the device as soon as the run reaches for some); or the device's own run.
// Every decision reads the settings as they are at that moment.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "VelmoranKit/Cloud/CloudGateway.hpp"
#include "VelmoranKit/Cloud/CloudGrammar.hpp"
#include "VelmoranKit/Cloud/ModelPicking.hpp"
#include "VelmoranKit/Engine/FoundationModelsEngine.hpp"
#include "VelmoranKit/Engine/Job.hpp"
#include "VelmoranKit/Engine/JobPlan.hpp"
#include "VelmoranKit/Engine/SkillEngine.hpp"
#include "VelmoranKit/Skills/KeyboardSettings.hpp"

namespace velmoran {

class Tripwire;

class CloudEngine final : public SkillEngine {
public:
    // Kept unchanged for the engine's life. `gateway` is absent when no cloud
    // is configured; `enabled` is the switch for everything cloud here.
    CloudEngine(std::shared_ptr<FoundationModelsEngine> device, std::shared_ptr<CloudGateway> gateway,
                KeyboardSettings settings, bool enabled)
        : device_(std::move(device)), gateway_(std::move(gateway)), settings_(std::move(settings)),
          enabled_(enabled) {}

    const std::shared_ptr<FoundationModelsEngine>& device() const { return device_; }
    const std::shared_ptr<CloudGateway>& gateway() const { return gateway_; }
    const KeyboardSettings& settings() const { return settings_; }
    bool enabled() const { return enabled_; }

    // Enabled, a gateway present and the cloud terms agreed, in that order.
    bool cloudReady() const;

    // The device's availability, except that an unavailable device counts as
    // available when the cloud is ready and the automatic model may use it.
    EngineAvailability availability() const override;
    // One task of this engine feeds the stream; it stops its work (the
    // gateway request or the device's run) when the reader stops.
    platform::Stream<RunEvent> run(const RunRequest& request) override;
    // Warms the device's model; nothing else.
    void prewarm() override;

    // What can write: the device's model, the cloud, cloud tools, and the
    // assistants given.
    ModelReach reach(const std::vector<std::string>& assistants) const;
    // The request's kind of task: a cloud look-up, or a short or long text
    // that may or may not go to the cloud.
    ModelTask task(const RunRequest& request) const;
    // Who writes the request under its skill's model choice.
    ModelPick pick(const RunRequest& request, const std::vector<std::string>& assistants) const;
    // Whether the cloud can write this request without any device data.
    bool cloudMayWrite(const RunRequest& request) const;
    // Whether the device's planner has no real answer for the request.
    bool deviceCannot(const RunRequest& request) const;
    // The request planned as the runner plans it; none when it cannot be.
    static std::optional<JobPlan> plan(const RunRequest& request, const Known& known);
    // The "credits" step once 3 or fewer credits are left; the cloud text
    // model, which shows it after its own writing too, holds the body.
    static std::optional<RunStep> lowCredits(std::optional<std::int64_t> left);

    // How a cloud-written run ended: delivered, or to be run on the device.
    // Exposed for tests; `run` is the way in.
    bool cloudRun(const RunRequest& request, const platform::Continuation<RunEvent>& out, const CloudWriter& writer,
                  std::optional<ModelPick::Reason> because) const;

    // Reads a cloud-written run's inner stream into `out`: every event but
    // the results at once, the results only after a clean end with `wire`
    // untripped. True when the run was delivered, false when the request
    // must go to the device; throws what ends the run.
    static bool deliver(platform::Stream<RunEvent>& inner, const Tripwire& wire,
                        const platform::Continuation<RunEvent>& out);

private:
    // The planning context of a tool box.
    static Known known(const ToolBox& tools);
    // Whether the request is a question for a cloud tool: the automatic
    // skill, nothing but the typed text, and no answer from the device.
    bool isLookup(const RunRequest& request) const;
    // The tool call of a look-up request, or none.
    std::optional<CloudAsk> ask(const RunRequest& request) const;
    void remember(std::int64_t left) const;
    void forward(platform::Stream<RunEvent> stream, const platform::Continuation<RunEvent>& out) const;
    // Answers a look-up request through the gateway's tools; false when the
    // request is no look-up (nothing was sent).
    bool tool(const RunRequest& request, const platform::Continuation<RunEvent>& out) const;
    void work(const RunRequest& request, const platform::Continuation<RunEvent>& out) const;

    std::shared_ptr<FoundationModelsEngine> device_;
    std::shared_ptr<CloudGateway> gateway_;
    KeyboardSettings settings_;
    bool enabled_;
    mutable platform::TaskGroup tasks_;  // last: its runs go before what they use
};

}  // namespace velmoran

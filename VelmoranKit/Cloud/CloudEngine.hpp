#pragma once
// The engine every helper run goes through. It wraps the on-device engine
// and may send work to the product's cloud: it counts as available when the
// device cannot run but the cloud is ready and allowed, and each run decides
// afresh, from the settings as they are then, where it goes. Until cloud
// writing arrives every run is the device's own stream, passed through.
#include <memory>
#include <utility>

#include "VelmoranKit/Cloud/CloudGateway.hpp"
#include "VelmoranKit/Engine/SkillEngine.hpp"
#include "VelmoranKit/Skills/KeyboardSettings.hpp"

namespace velmoran {

class CloudEngine final : public SkillEngine {
public:
    // Kept unchanged for the engine's life. `device` is the on-device engine
    // (any engine in tests); `gateway` is absent when no cloud is configured.
    CloudEngine(std::shared_ptr<SkillEngine> device, std::shared_ptr<CloudGateway> gateway,
                KeyboardSettings settings, bool enabled)
        : device_(std::move(device)), gateway_(std::move(gateway)), settings_(std::move(settings)),
          enabled_(enabled) {}

    const std::shared_ptr<SkillEngine>& device() const { return device_; }
    const std::shared_ptr<CloudGateway>& gateway() const { return gateway_; }
    const KeyboardSettings& settings() const { return settings_; }
    bool enabled() const { return enabled_; }

    // Enabled, a gateway present and the cloud terms agreed, in that order.
    bool cloudReady() const;

    // The device's availability, except that an unavailable device counts as
    // available when the cloud is ready and the automatic model may use it.
    EngineAvailability availability() const override;
    // One task feeds the stream; it stops (and stops the device's run) when
    // the reader stops.
    platform::Stream<RunEvent> run(const RunRequest& request) override;
    void prewarm() override;

private:
    std::shared_ptr<SkillEngine> device_;
    std::shared_ptr<CloudGateway> gateway_;
    KeyboardSettings settings_;
    bool enabled_;
    platform::TaskGroup tasks_;  // last: its runs go before what they use
};

}  // namespace velmoran

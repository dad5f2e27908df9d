#include "VelmoranKit/Cloud/CloudEngine.hpp"

#include <stop_token>

#include "Platform/Runtime/Cancelled.hpp"
#include "VelmoranKit/Cloud/CloudSettings.hpp"

namespace velmoran {

bool CloudEngine::cloudReady() const {
    return enabled_ && gateway_ != nullptr && CloudSettings::cloudAgreedAt(settings_).has_value();
}

EngineAvailability CloudEngine::availability() const {
    EngineAvailability onDevice = device_ ? device_->availability() : EngineAvailability::unavailable("");
    if (onDevice.isAvailable()) return onDevice;
    if (cloudReady() && CloudSettings::autoCloud(settings_)) return EngineAvailability::available();
    return onDevice;
}

platform::Stream<RunEvent> CloudEngine::run(const RunRequest& request) {
    auto device = device_;
    return platform::Stream<RunEvent>::spawn(tasks_, [device, request](const platform::Continuation<RunEvent>& out) {
        if (!device) throw EngineError::unavailable(EngineAvailability::unavailable(""));
        auto inner = device->run(request);
        // A reader that stops while the device is between events must not
        // leave the device working for nobody.
        std::stop_callback stopInner(out.stopToken(), [&inner] { inner.cancel(); });
        while (auto event = inner.next()) {
            if (!out.yield(std::move(*event))) break;
        }
        if (out.isCancelled()) throw platform::Cancelled{};
    });
}

void CloudEngine::prewarm() {
    if (device_) device_->prewarm();
}

}  // namespace velmoran

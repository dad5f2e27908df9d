#pragma once
// A microphone permission for tests and the helper's test mode.
#include <atomic>

#include "Platform/Audio/Microphone.hpp"

namespace velmoran::platform {

// A permission that tests and the helper's test mode set. Asking is counted
// and leaves the permission as it is (the scripted user never answers).
class SimulatedMicrophone final : public Microphone {
public:
    explicit SimulatedMicrophone(MicrophonePermission permission = MicrophonePermission::authorized)
        : permission_(permission) {}
    MicrophonePermission permission() const override { return permission_.load(); }
    void request() override { ++requests_; }
    void setPermission(MicrophonePermission permission) { permission_.store(permission); }
    int requests() const { return requests_.load(); }

private:
    std::atomic<MicrophonePermission> permission_;
    std::atomic<int> requests_{0};
};

}  // namespace velmoran::platform

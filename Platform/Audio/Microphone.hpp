#pragma once
// Permission to record from the microphone, as the platform reports it.
//
// This machine has no audio input device and no permission prompt, so access
// can never be granted here: the truthful answer is `restricted` (denied by
// the system, not by a choice the user could undo), and asking changes
// nothing. SimulatedMicrophone (Platform/Simulation) stands in for a machine
// that has one. The
// process-wide instance is Microphone::current().
#include <memory>
#include <optional>
#include <string_view>

namespace velmoran::platform {

enum class MicrophonePermission { notDetermined, denied, restricted, authorized };
std::string_view rawValue(MicrophonePermission permission);
std::optional<MicrophonePermission> fromMicrophonePermissionRaw(std::string_view raw);

class Microphone {
public:
    virtual ~Microphone() = default;
    virtual MicrophonePermission permission() const = 0;
    // Asks the user; the answer comes later, if at all, and is not reported.
    virtual void request() = 0;

    static std::shared_ptr<Microphone> current();
    // nullptr goes back to this machine's.
    static void setCurrent(std::shared_ptr<Microphone> microphone);
};

class MachineMicrophone final : public Microphone {
public:
    MicrophonePermission permission() const override { return MicrophonePermission::restricted; }
    void request() override {}
};

}  // namespace velmoran::platform

/*
 * Maps permissions to and from their raw names through one table, and keeps the process-wide
 * microphone in a mutex-guarded static that starts as the machine microphone.
 */
#include "Platform/Audio/Microphone.hpp"

#include <array>
#include <mutex>
#include <utility>

namespace velmoran::platform {

namespace {

using P = MicrophonePermission;
constexpr std::array<std::pair<P, std::string_view>, 4> names{{
    {P::notDetermined, "notDetermined"},
    {P::denied, "denied"},
    {P::restricted, "restricted"},
    {P::authorized, "authorized"},
}};

std::mutex& currentMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<Microphone>& currentMicrophone() {
    static std::shared_ptr<Microphone> microphone = std::make_shared<MachineMicrophone>();
    return microphone;
}

}  // namespace

std::string_view rawValue(MicrophonePermission permission) {
    for (auto& [p, name] : names)
        if (p == permission) return name;
    // Not reached for the four enumerators in the table; a value cast from outside them reads as
    // notDetermined.
    return "notDetermined";
}

std::optional<MicrophonePermission> fromMicrophonePermissionRaw(std::string_view raw) {
    for (auto& [p, name] : names)
        if (name == raw) return p;
    // Matching is exact and case-sensitive, so "Authorized" gives nothing.
    return std::nullopt;
}

std::shared_ptr<Microphone> Microphone::current() {
    std::lock_guard lock(currentMutex());
    return currentMicrophone();
}

void Microphone::setCurrent(std::shared_ptr<Microphone> microphone) {
    // The replacement is made before the lock is taken, so the critical section holds just the
    // swap.
    if (!microphone) microphone = std::make_shared<MachineMicrophone>();
    std::lock_guard lock(currentMutex());
    currentMicrophone() = std::move(microphone);
}

}  // namespace velmoran::platform

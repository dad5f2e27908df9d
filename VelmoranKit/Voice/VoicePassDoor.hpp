#pragma once
// The cloud recogniser's door to the speech relay: the relay's address from
// the backend origin, access only while the stored voice pass may be used,
// and the relay's refusals remembered as dates in user defaults, so that
// every process of the product stops asking the cloud for a while.
//
// The pass travels as a bearer token, so the relay is reached only over
// wss, or plain ws to this machine (127.0.0.1, ::1, localhost); any other
// plain origin has no relay and gives no access.
//
// No state of its own: every operation may run from any thread and any
// process at once, as the store and the suites allow.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Voice/DeepgramRecogniser.hpp"
#include "VelmoranKit/Voice/VoicePass.hpp"

namespace velmoran {

class SecretStore;
namespace platform {
class Defaults;
}

class VoicePassDoor final : public DeepgramDoor {
public:
    // The shared suite: the refusal of a pass, and the busy date every process sees.
    static constexpr std::string_view refusedKey = "voice.passRefused";
    static constexpr std::string_view busyKey = "voice.busyUntil";
    // This process's own suite: the end of its back-off.
    static constexpr std::string_view offKey = "voice.deepgramOffUntil";
    // Back-offs after "too many requests" and "unavailable".
    static constexpr double tooManyBackOff = 1800;
    static constexpr double unavailableBackOff = 3600;

    // `shared` is none where there is no app group.
    VoicePassDoor(std::optional<std::string> origin, std::shared_ptr<const SecretStore> store,
                  std::shared_ptr<platform::Defaults> shared, std::shared_ptr<platform::Defaults> local);

    const std::optional<std::string>& origin() const { return origin_; }

    // The relay's stream address; none without an origin, for one that does
    // not parse, or for a plain origin that is not this machine.
    std::optional<std::string> relay() const;
    // Whether access would be given now.
    bool canAsk() const;
    // The stored pass when it may be used at that time.
    std::optional<VoicePass> usable(platform::Date now) const;
    // Never fetches, renews or waits on the network.
    std::optional<DeepgramAccess> access(std::stop_token stop = {}) override;
    void refused(int status) override;

    // Whether the suite's busy date lies after `now`.
    static bool busy(const platform::Defaults* shared, platform::Date now);
    // Whether the host should fetch a new pass: none stored, refused since
    // it was issued, or seven days or less left.
    static bool wantsRenewing(const std::optional<VoicePass>& pass, const platform::Defaults* shared);

private:
    const std::optional<std::string> origin_;
    const std::shared_ptr<const SecretStore> store_;
    const std::shared_ptr<platform::Defaults> shared_;
    const std::shared_ptr<platform::Defaults> local_;
};

}  // namespace velmoran

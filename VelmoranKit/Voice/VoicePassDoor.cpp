#include "VelmoranKit/Voice/VoicePassDoor.hpp"

#include "Platform/Foundation/Defaults.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "Platform/Foundation/Url.hpp"
#include "VelmoranKit/Apps/SecretStore.hpp"
#include "VelmoranKit/Cloud/HTTPCloudGateway.hpp"

namespace velmoran {

namespace {

std::optional<platform::Date> dateIn(const platform::Defaults* suite, std::string_view key) {
    if (!suite) return std::nullopt;
    return suite->date(key);
}

// Refused at or after the pass was issued: a newer pass is usable again.
bool refusedSince(const VoicePass& pass, const platform::Defaults* shared) {
    auto refused = dateIn(shared, VoicePassDoor::refusedKey);
    return refused && *refused >= pass.issuedAt;
}

}  // namespace

VoicePassDoor::VoicePassDoor(std::optional<std::string> origin, std::shared_ptr<const SecretStore> store,
                             std::shared_ptr<platform::Defaults> shared, std::shared_ptr<platform::Defaults> local)
    : origin_(std::move(origin)), store_(std::move(store)), shared_(std::move(shared)), local_(std::move(local)) {}

std::optional<std::string> VoicePassDoor::relay() const {
    if (!origin_) return std::nullopt;
    std::string joined = *origin_;
    // The path goes after whatever path the origin has, before no query.
    if (joined.find_first_of("?#") != std::string::npos) return std::nullopt;
    if (joined.empty() || joined.back() != '/') joined += '/';
    joined += "v1/voice/stream";
    auto parts = platform::parseUrl(joined);
    if (!parts || parts->host.empty()) return std::nullopt;
    const auto scheme = platform::lowercased(parts->scheme);
    if (scheme == "http" && !HTTPCloudGateway::isSecureOrigin(*origin_)) return std::nullopt;
    const auto colon = joined.find(':');
    return (scheme == "http" ? "ws" : "wss") + joined.substr(colon);
}

bool VoicePassDoor::canAsk() const { return usable(platform::Date::now()).has_value(); }

std::optional<VoicePass> VoicePassDoor::usable(platform::Date now) const {
    if (!store_) return std::nullopt;
    auto pass = VoicePass::read(*store_);
    if (!pass || !(pass->expiresAt > now)) return std::nullopt;
    if (refusedSince(*pass, shared_.get())) return std::nullopt;
    if (auto off = dateIn(local_.get(), offKey); off && *off > now) return std::nullopt;
    return pass;
}

std::optional<DeepgramAccess> VoicePassDoor::access(std::stop_token) {
    auto url = relay();
    if (!url) return std::nullopt;
    auto pass = usable(platform::Date::now());
    if (!pass) return std::nullopt;
    return DeepgramAccess{*url, pass->pass};
}

void VoicePassDoor::refused(int status) {
    const auto now = platform::Date::now();
    if (status == 401) {
        if (shared_) shared_->set(refusedKey, now);
        return;
    }
    double backOff = status == 429 ? tooManyBackOff : status == 503 ? unavailableBackOff : 0;
    if (backOff == 0) return;
    const platform::Date until{now.secondsSince2001 + backOff};
    if (local_) local_->set(offKey, until);
    if (shared_) shared_->set(busyKey, until);
}

bool VoicePassDoor::busy(const platform::Defaults* shared, platform::Date now) {
    auto until = dateIn(shared, busyKey);
    return until && *until > now;
}

bool VoicePassDoor::wantsRenewing(const std::optional<VoicePass>& pass, const platform::Defaults* shared) {
    if (!pass) return true;
    if (refusedSince(*pass, shared)) return true;
    return !pass->lasts(platform::Date::now());
}

}  // namespace velmoran

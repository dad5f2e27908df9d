#include "VelmoranKit/Voice/VoicePass.hpp"

#include <nlohmann/json.hpp>

#include "VelmoranKit/Apps/SecretStore.hpp"

namespace velmoran {

namespace {

std::optional<platform::Date> dateIn(const nlohmann::json& object, const char* name) {
    auto found = object.find(name);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return platform::iso8601::parse(found->get<std::string>(), false);
}

}  // namespace

std::optional<VoicePass> VoicePass::read(const SecretStore& store) noexcept {
    std::optional<Sealed> stored;
    try {
        stored = store.read(std::string(key));
    } catch (const VaultError&) {
        return std::nullopt;
    }
    if (!stored) return std::nullopt;
    auto json = nlohmann::json::parse(stored->data, nullptr, false);
    if (!json.is_object()) return std::nullopt;
    auto pass = json.find("pass");
    auto expires = dateIn(json, "expiresAt");
    auto issued = dateIn(json, "issuedAt");
    if (pass == json.end() || !pass->is_string() || !expires || !issued) return std::nullopt;
    return VoicePass{pass->get<std::string>(), *expires, *issued};
}

std::string VoicePass::encoded() const {
    return nlohmann::json{{"pass", pass},
                          {"expiresAt", platform::iso8601::format(expiresAt, false)},
                          {"issuedAt", platform::iso8601::format(issuedAt, false)}}
        .dump();
}

}  // namespace velmoran

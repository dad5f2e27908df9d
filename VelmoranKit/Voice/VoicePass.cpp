#include "VelmoranKit/Voice/VoicePass.hpp"

#include "Platform/Foundation/Json.hpp"

#include "Platform/Runtime/Caught.hpp"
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

void VoicePass::write(const SecretStore& store) const {
    const std::string bytes = encoded();
    const std::string name(key);
    auto current = store.read(name);
    if (!current) {
        if (store.add(name, bytes, 1)) return;
        // Another writer came first: this pass, the newer call, takes the place.
        store.remove(name);
        store.add(name, bytes, 1);
        return;
    }
    if (store.replace(name, bytes, current->version, current->version + 1)) return;
    // Changed under us, or gone: only a vanished item is written again, so a
    // pass another process stored in between stays.
    store.add(name, bytes, 1);
}

void VoicePass::forget(const SecretStore& store) noexcept {
    // A store that refuses (locked) is no failure: a pass that stays is
    // renewed or refused like any other. Anything else is reported.
    platform::catching([&] { store.remove(std::string(key)); }, [](const VaultError&) {},
                       [](const platform::Cancelled&) {});
}

bool VoicePass::lasts(platform::Date now) const { return expiresAt.secondsSince2001 - now.secondsSince2001 > week; }

std::string VoicePass::encoded() const {
    return nlohmann::json{{"pass", pass},
                          {"expiresAt", platform::iso8601::format(expiresAt, false)},
                          {"issuedAt", platform::iso8601::format(issuedAt, false)}}
        .dump();
}

}  // namespace velmoran

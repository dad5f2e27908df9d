/*
 * Serializes the program's own OAuth client and pending revocations to JSON, and keeps one client
 * per provider in the shared secret store under the key that OwnClients::key builds. Reading
 * treats text that fails to parse or decode as absent and leaves it stored. Keeping is a remove
 * followed by an add. Forgetting can be conditional, so a client that another process has since
 * stored is not dropped.
 */
#include "VelmoranKit/Apps/OwnClients.hpp"

#include "Platform/Foundation/Json.hpp"

#include "Platform/Foundation/Url.hpp"

namespace velmoran {

std::optional<std::uint16_t> OwnClient::port() const {
    auto parts = platform::parseUrl(redirect);
    if (!parts || parts->scheme != "http" || !parts->port || *parts->port < 0 || *parts->port > 65535) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(*parts->port);
}

void to_json(nlohmann::json& json, const OwnClient& client) {
    json = {{"id", client.id}, {"redirect", client.redirect}, {"authorize", client.authorize}, {"token", client.token}};
    // The optional fields are written only when present, so from_json accepts both their absence
    // and null.
    if (client.revoke) json["revoke"] = *client.revoke;
    if (client.brand) json["brand"] = *client.brand;
}

void from_json(const nlohmann::json& json, OwnClient& client) {
    // The target is reset first, so optional fields left over from its earlier value don't survive
    // when the JSON lacks them.
    client = OwnClient{};
    client.id = json.at("id").get<std::string>();
    client.redirect = json.at("redirect").get<std::string>();
    client.authorize = json.at("authorize").get<std::string>();
    client.token = json.at("token").get<std::string>();
    if (json.contains("revoke") && !json.at("revoke").is_null()) client.revoke = json.at("revoke").get<std::string>();
    if (json.contains("brand") && !json.at("brand").is_null()) client.brand = json.at("brand").get<std::string>();
}

std::optional<OwnClient> OwnClients::kept(const std::string& provider) const {
    auto stored = store->read(key(provider));
    if (!stored) return std::nullopt;
    // Parsing without exceptions turns bad text into a discarded value, which is not an object, so
    // corrupt data reads as none.
    auto json = nlohmann::json::parse(stored->data, nullptr, false);
    if (!json.is_object()) return std::nullopt;
    try {
        return json.get<OwnClient>();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

void OwnClients::keep(const std::string& provider, const OwnClient& client) const {
    store->remove(key(provider));
    // Another process may have added its own between the two: its client stays.
    store->add(key(provider), nlohmann::json(client).dump(), 1);
}

void OwnClients::forget(const std::string& provider, const std::optional<OwnClient>& client) const noexcept {
    try {
        if (!client) {
            // With no client given, the entry is removed unconditionally.
            store->remove(key(provider));
            return;
        }
        std::optional<OwnClient> current;
        try {
            current = kept(provider);
        } catch (const VaultError&) {
            // If the kept entry cannot be read, nothing is removed.
            return;
        }
        // Removal happens only when every field equals the given client, so a replacement written
        // by another process stays.
        if (current && *current == *client) store->remove(key(provider));
    } catch (const VaultError&) {
    }
}

void to_json(nlohmann::json& json, const Ending& ending) {
    json = {{"subject", ending.subject}, {"token", ending.token}};
    if (ending.client) json["client"] = *ending.client;
}

std::string Ending::encoded() const { return nlohmann::json(*this).dump(); }

std::optional<Ending> Ending::read(const std::string& data) {
    auto json = nlohmann::json::parse(data, nullptr, false);
    // A bare JSON string is the older form: it carries only the token, with an empty subject and
    // no client.
    if (json.is_string()) return Ending{"", Secret(json.get<std::string>()), std::nullopt};
    if (!json.is_object()) return std::nullopt;
    try {
        Ending ending;
        ending.subject = json.at("subject").get<std::string>();
        ending.token = json.at("token").get<Secret>();
        if (json.contains("client") && !json.at("client").is_null()) ending.client = json.at("client").get<OwnClient>();
        return ending;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

}  // namespace velmoran

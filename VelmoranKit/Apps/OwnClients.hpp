#pragma once
// Two small families of the secret store besides the account records: the
// OAuth client the program registered for itself per provider ("client:"),
// and the refresh tokens still to be revoked after a disconnection
// ("ending:").
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "VelmoranKit/Apps/Secret.hpp"
#include "VelmoranKit/Apps/SecretStore.hpp"

namespace velmoran {

struct OwnClient {
    std::string id;
    std::string redirect;
    std::string authorize;
    std::string token;
    std::optional<std::string> revoke;
    std::optional<std::string> brand;

    // The redirect's port, for an http redirect that names one.
    std::optional<std::uint16_t> port() const;
    friend bool operator==(const OwnClient&, const OwnClient&) = default;
};

void to_json(nlohmann::json& json, const OwnClient& client);
void from_json(const nlohmann::json& json, OwnClient& client);

struct OwnClients {
    std::shared_ptr<const SecretStore> store;

    static std::string key(const std::string& provider) { return "client:" + provider; }
    // A stored value that does not decode reads as none (and stays).
    std::optional<OwnClient> kept(const std::string& provider) const;
    void keep(const std::string& provider, const OwnClient& client) const;
    // Without a client: whatever is kept. With one: only while it is the kept one.
    void forget(const std::string& provider, const std::optional<OwnClient>& client = std::nullopt) const noexcept;
};

// A token still to be revoked.
struct Ending {
    std::string subject;  // empty in items of the older form
    Secret token;
    std::optional<OwnClient> client;

    // The object form, else the older bare-string form, else none.
    static std::optional<Ending> read(const std::string& data);
    std::string encoded() const;
    friend bool operator==(const Ending&, const Ending&) = default;
};

void to_json(nlohmann::json& json, const Ending& ending);

}  // namespace velmoran

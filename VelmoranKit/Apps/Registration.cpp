/*
 * Gets the OAuth client to sign in with for one provider, after discovery has found its endpoints.
 * When the program has its own redirect and both it and the server take client metadata documents,
 * the document URL is the client id and nothing is registered or kept. Otherwise a client kept
 * under the provider id is reused if `usable` passes, with its endpoints refreshed and stored
 * back. Failing that, a new client is registered with a POST to the registration endpoint and kept
 * under the same id. `usable` is the gate between reuse and registering again.
 */
#include "VelmoranKit/Apps/Registration.hpp"

#include <algorithm>

#include "VelmoranKit/Apps/ConnectionError.hpp"
#include "VelmoranKit/Apps/Discovery.hpp"
#include "VelmoranKit/Apps/JSON.hpp"
#include "VelmoranKit/Apps/Loopback.hpp"
#include "VelmoranKit/Apps/URLText.hpp"

namespace velmoran {

namespace {

// Accepts 1 to 512 bytes, each a visible ASCII character from 0x21 to 0x7E, so spaces, control
// bytes and non-ASCII bytes all reject the id.
bool isClientId(const std::string& id) {
    if (id.empty() || id.size() > 512) return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return byte >= 0x21 && byte <= 0x7E;
    });
}

}  // namespace

bool Registration::usable(const OwnClient& client) const {
    // A client kept under one brand host does not match a provider with another brand or with
    // none; two missing brands compare equal.
    std::optional<std::string> brand = provider.brand ? std::optional(provider.brand->host) : std::nullopt;
    if (client.brand != brand) return false;
    // With the program's own redirect, only an exact match is usable, and no loopback port is
    // probed.
    if (provider.ownBack) return client.redirect == *provider.ownBack;
    auto port = client.port();
    auto parts = URLParts::parse(client.redirect);
    if (!port || !parts || parts->host != provider.loopbackHost) return false;
    try {
        // A listener is opened on the redirect's port and stopped at once, only to learn whether
        // the port can still be taken; a Loopback::Problem makes the client unusable.
        Loopback probe(*port, "/signed-in", provider.caughtURL.value_or(client.redirect),
                       [](const std::string&) { return false; });
        probe.stop();
        return true;
    } catch (const Loopback::Problem&) {
        return false;
    }
}

OwnClient Registration::ready(const Patience& patience, std::stop_token stop) const {
    // Discovery runs first in every case, so even a reused client gets the provider's current
    // endpoints.
    auto found = Discovery{provider, net}.look(patience, stop);
    // Needs all three: an own redirect, a product document, and a server that takes documents. The
    // brand is the redirect's host when the redirect parses and has one.
    if (provider.ownBack && provider.document && found.documents) {
        auto back = URLParts::parse(*provider.ownBack);
        return OwnClient{*provider.document, *provider.ownBack, found.authorize, found.token, found.revoke,
                         back && back->host ? back->host : std::nullopt};
    }
    // The kept client's endpoints are overwritten and stored back before it is returned, so
    // endpoint changes at the provider reach the store; `keep` may throw.
    if (auto kept = clients.kept(provider.id); kept && usable(*kept)) {
        kept->authorize = found.authorize;
        kept->token = found.token;
        kept->revoke = found.revoke;
        clients.keep(provider.id, *kept);
        return *kept;
    }
    // Without a registration endpoint there is no way to get a client.
    if (!found.registration) throw SignInError(SignInError::failed);
    std::string redirect;
    if (provider.ownBack) {
        redirect = *provider.ownBack;
    } else {
        auto port = Loopback::freePort();
        if (!port) throw SignInError(SignInError::failed);
        redirect = "http://" + provider.loopbackHost + ":" + std::to_string(*port) + "/signed-in";
        if (!URLParts::parse(redirect)) throw SignInError(SignInError::failed);
    }

    JSON::Object body{
        {"client_name", JSON::string("Velmoran")},
        {"application_type", JSON::string("native")},
        {"redirect_uris", JSON::list({JSON::string(redirect)})},
        {"grant_types", JSON::list({JSON::string("authorization_code"), JSON::string("refresh_token")})},
        {"response_types", JSON::list({JSON::string("code")})},
        {"token_endpoint_auth_method", JSON::string("none")},
    };
    if (provider.brand) {
        // insert_or_assign lets each brand field replace a default of the same name, such as
        // "client_name".
        for (const auto& [key, value] : provider.brand->fields()) body.insert_or_assign(key, JSON::string(value));
    }
    if (!provider.always.empty()) {
        std::string scopes;
        // The scopes are joined by single spaces: {"a", "b"} gives "a b".
        for (const auto& scope : provider.always) scopes += (scopes.empty() ? "" : " ") + scope;
        body.insert_or_assign("scope", JSON::string(scopes));
    }
    auto text = JSON::object(std::move(body)).write();
    if (!text) throw SignInError(SignInError::failed);
    platform::Http::Request request;
    request.url = *found.registration;
    request.method = "POST";
    request.timeout = std::chrono::seconds(60);
    request.headers.emplace_back("Content-Type", "application/json");
    request.body = std::move(*text);
    // The response body is limited to answerCap bytes.
    auto answer = net.once(request, provider.hosts, patience, answerCap, {}, stop);

    // Only 200 or 201 counts as registered.
    if (answer.status != 200 && answer.status != 201) throw SignInError(SignInError::failed);
    auto json = JSON::read(answer.body);
    if (!json || !json->asObject()) throw SignInError(SignInError::failed);
    auto id = (*json)["client_id"];
    if (!id || !id->asString() || !isClientId(*id->asString())) throw SignInError(SignInError::failed);
    // The echo is checked only when it is a list of strings, and then it must hold our redirect.
    // An empty list fails the check; a missing field or a list with a non-string is not checked.
    if (auto uris = (*json)["redirect_uris"]; uris && uris->asList()) {
        const auto& list = *uris->asList();
        bool allTexts = std::all_of(list.begin(), list.end(), [](const JSON& item) { return item.asString() != nullptr; });
        if (allTexts && std::none_of(list.begin(), list.end(),
                                     [&](const JSON& item) { return *item.asString() == redirect; })) {
            throw SignInError(SignInError::failed);
        }
    }
    OwnClient client{*id->asString(), redirect, found.authorize, found.token, found.revoke,
                     provider.brand ? std::optional(provider.brand->host) : std::nullopt};
    // Keeping under the provider id replaces any client kept there before.
    clients.keep(provider.id, client);
    return client;
}

}  // namespace velmoran

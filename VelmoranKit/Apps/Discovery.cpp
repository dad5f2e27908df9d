/*
 * Finds a provider's OAuth endpoints from its well-known metadata documents, falling back to the
 * configured endpoints when there is no metadata URL, the URL does not parse, or the server
 * document cannot be read or answers 401, 404 or 405. look may check the protected-resource
 * document first. It then reads the authorization-server document, requires an issuer and both
 * endpoints, checks PKCE S256 and public-client auth, and checks that each endpoint is https on
 * the provider's hosts. A malformed or mismatched document throws SignInError failed through fail
 * instead of falling back.
 */
#include "VelmoranKit/Apps/Discovery.hpp"

#include <algorithm>
#include <cctype>

#include "VelmoranKit/Apps/ConnectionError.hpp"
#include "VelmoranKit/Apps/URLText.hpp"

namespace velmoran {

namespace {

std::string lowered(std::string_view text) {
    std::string out(text);
    // Lowercases ASCII only; the cast through unsigned char keeps high bytes from reaching tolower
    // as negative values.
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Drops a single trailing slash so "x/" and "x" compare equal.
std::string withoutSlash(std::string text) {
    if (text.ends_with('/')) text.pop_back();
    return text;
}

[[noreturn]] void fail() { throw SignInError(SignInError::failed); }

// A required text member; the document is unreadable without it.
std::string required(const JSON& document, std::string_view key) {
    auto member = document[key];
    if (!member || !member->asString()) fail();
    return *member->asString();
}

// An optional member that, when there, must be of its type.
const JSON* optionalOf(const JSON::Object& object, std::string_view key, JSON::Kind kind) {
    // A missing or null member counts as absent; a member of any other type fails the whole
    // discovery.
    auto found = object.find(key);
    if (found == object.end() || found->second.kind() == JSON::Kind::null) return nullptr;
    if (found->second.kind() != kind) fail();
    return &found->second;
}

// An absent list gives nullopt, which differs from an empty list; a list holding anything but text
// fails.
std::optional<std::vector<std::string>> texts(const JSON::Object& object, std::string_view key) {
    const JSON* list = optionalOf(object, key, JSON::Kind::list);
    if (!list) return std::nullopt;
    std::vector<std::string> out;
    for (const auto& item : *list->asList()) {
        if (!item.asString()) fail();
        out.push_back(*item.asString());
    }
    return out;
}

std::optional<std::string> urlMember(const JSON::Object& object, std::string_view key) {
    const JSON* member = optionalOf(object, key, JSON::Kind::string);
    if (!member) return std::nullopt;
    // Only parsing is checked here; whether it is https on the provider's hosts is left to ours.
    if (!URLParts::parse(*member->asString())) fail();
    return *member->asString();
}

}  // namespace

Discovery::Found Discovery::own() const {
    // The configured endpoints, marked as not supporting client metadata documents.
    return {provider.authorize, provider.token, provider.revoke, provider.registration, false};
}

// Puts the well-known name before the URL's path and drops its query, with a root path adding
// nothing; path "/tenant" with name oauth-authorization-server gives
// "/.well-known/oauth-authorization-server/tenant". An unparsable URL gives nothing, which read
// treats as no document.
std::optional<std::string> Discovery::wellKnown(const std::string& name, const std::string& url) {
    auto parts = URLParts::parse(url);
    if (!parts) return std::nullopt;
    std::string path = parts->path == "/" ? "" : parts->path;
    parts->path = "/.well-known/" + name + path;
    parts->query.reset();
    return parts->text();
}

// Fails unless the URL is https with a host in hosts, no user part, no fragment and no port other
// than 443; the host is lowercased first, so only lowercase set entries can match. The URL comes
// back unchanged.
std::string Discovery::ours(const std::string& url, const std::set<std::string>& hosts) {
    auto parts = URLParts::parse(url);
    if (!parts || parts->scheme != "https" || !parts->host || !hosts.contains(lowered(*parts->host)) || parts->user ||
        (parts->port && *parts->port != 443) || parts->fragment) {
        fail();
    }
    return url;
}

std::optional<JSON> Discovery::read(const std::optional<std::string>& url, const Patience& patience,
                                    std::stop_token stop) const {
    if (!url) return std::nullopt;
    platform::Http::Request request;
    request.url = *url;
    request.timeout = std::chrono::seconds(60);
    std::set<std::string> hosts = provider.hosts;
    // The read may reach both the provider's API hosts and its page hosts.
    hosts.insert(provider.pageHosts.begin(), provider.pageHosts.end());
    auto answer = net.read(request, hosts, patience, documentCap, {}, stop);
    // These statuses mean no document, so look falls back or skips its check; any other non-200
    // status, or a body that is not a JSON object, fails.
    if (answer.status == 401 || answer.status == 404 || answer.status == 405) return std::nullopt;
    if (answer.status != 200) fail();
    auto json = JSON::read(answer.body);
    if (!json || !json->asObject()) fail();
    return json;
}

Discovery::Found Discovery::look(const Patience& patience, std::stop_token stop) const {
    if (!provider.metadata) return own();
    const std::string metadata = *provider.metadata;
    // Runs only when a resource is set and parses, and a missing document skips it. Otherwise the
    // document's resource must equal the provider's exactly, and a listed set of authorization
    // servers must include the metadata URL, ignoring a trailing slash.
    if (provider.resource && URLParts::parse(*provider.resource)) {
        if (auto document = read(wellKnown("oauth-protected-resource", *provider.resource), patience, stop)) {
            if (required(*document, "resource") != *provider.resource) fail();
            if (auto servers = texts(*document->asObject(), "authorization_servers")) {
                bool named = std::any_of(servers->begin(), servers->end(), [&](const std::string& server) {
                    return withoutSlash(server) == withoutSlash(metadata);
                });
                if (!named) fail();
            }
        }
    }
    if (!URLParts::parse(metadata)) return own();
    auto document = read(wellKnown("oauth-authorization-server", metadata), patience, stop);
    if (!document) return own();
    const auto& object = *document->asObject();
    std::string issuer = required(*document, "issuer");
    std::string authorize = required(*document, "authorization_endpoint");
    std::string token = required(*document, "token_endpoint");
    if (!URLParts::parse(authorize) || !URLParts::parse(token)) fail();
    auto revoke = urlMember(object, "revocation_endpoint");
    auto registration = urlMember(object, "registration_endpoint");
    auto challenges = texts(object, "code_challenge_methods_supported");
    auto authMethods = texts(object, "token_endpoint_auth_methods_supported");
    const JSON* documents = optionalOf(object, "client_id_metadata_document_supported", JSON::Kind::boolean);

    if (withoutSlash(issuer) != withoutSlash(metadata)) fail();
    // A missing challenge list fails just as one without S256 does, while a missing auth-method
    // list is accepted but a present one must include "none".
    if (!challenges || std::find(challenges->begin(), challenges->end(), "S256") == challenges->end()) fail();
    if (authMethods && std::find(authMethods->begin(), authMethods->end(), "none") == authMethods->end()) fail();
    // The authorization endpoint is checked against page hosts; the token, revocation and
    // registration endpoints against API hosts.
    ours(authorize, provider.pageHosts);
    ours(token, provider.hosts);
    if (revoke) ours(*revoke, provider.hosts);
    if (registration) ours(*registration, provider.hosts);
    // Client metadata documents count as supported only when that member is present and true.
    return {authorize, token, revoke, registration, documents && documents->isTrue()};
}

}  // namespace velmoran

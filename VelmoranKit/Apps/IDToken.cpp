#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Apps/IDToken.hpp"

#include <algorithm>

#include "VelmoranKit/Text/Find.hpp"

namespace velmoran {

namespace {

const Find::Pattern uuidForm(
    R"(\A[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\z)", true);

const JSON* member(const JSON::Object& object, std::string_view key) {
    auto found = object.find(key);
    return found == object.end() ? nullptr : &found->second;
}

const std::string* stringMember(const JSON::Object& object, std::string_view key) {
    const JSON* value = member(object, key);
    return value ? value->asString() : nullptr;
}

}  // namespace

std::optional<IDToken> IDToken::read(const Secret& token) {
    const std::string& text = token.value;
    auto first = text.find('.');
    if (first == std::string::npos) return std::nullopt;
    auto second = text.find('.', first + 1);
    if (second == std::string::npos || text.find('.', second + 1) != std::string::npos) return std::nullopt;
    std::string_view payload = std::string_view(text).substr(first + 1, second - first - 1);
    if (payload.size() >= payloadLimit) return std::nullopt;
    auto bytes = Base64URL::decode(payload);
    if (!bytes) return std::nullopt;
    auto json = JSON::read(*bytes);
    if (!json || !json->asObject()) return std::nullopt;
    const auto& object = *json->asObject();
    const std::string* sub = stringMember(object, "sub");
    if (!sub) return std::nullopt;
    IDToken out;
    out.subject = *sub;
    if (const auto* email = stringMember(object, "email")) {
        out.email = *email;
    } else if (const auto* name = stringMember(object, "preferred_username")) {
        out.email = *name;
    }
    out.claims = object;
    return out;
}

bool IDToken::isFor(const std::string& client, const std::vector<std::string>& issuers, const std::string& nonce,
                    platform::Date at) const {
    const std::string* tid = stringMember(claims, "tid");
    const std::string* iss = stringMember(claims, "iss");
    if (!iss) return false;
    bool matched = false;
    for (const auto& issuer : issuers) {
        if (issuer.find("{tid}") != std::string::npos) {
            if (!tid || !Find::has(uuidForm, *tid)) continue;
            if (platform::replacedAll(issuer, "{tid}", *tid) == *iss) matched = true;
        } else if (issuer == *iss) {
            matched = true;
        }
        if (matched) break;
    }
    if (!matched) return false;

    std::vector<std::string> audience;
    if (const JSON* aud = member(claims, "aud")) {
        if (const auto* one = aud->asString()) {
            audience.push_back(*one);
        } else if (const auto* list = aud->asList()) {
            for (const auto& item : *list) {
                const auto* text = item.asString();
                if (!text) {
                    audience.clear();
                    break;
                }
                audience.push_back(*text);
            }
        }
    }
    if (std::find(audience.begin(), audience.end(), client) == audience.end()) return false;
    const std::string* azp = stringMember(claims, "azp");
    if (audience.size() != 1 && (!azp || *azp != client)) return false;
    if (azp && *azp != client) return false;

    const std::string* sentNonce = stringMember(claims, "nonce");
    if (!sentNonce || !Randomness::same(*sentNonce, nonce)) return false;

    const JSON* exp = member(claims, "exp");
    const JSON* iat = member(claims, "iat");
    if (!exp || !iat || !exp->asNumber() || !iat->asNumber()) return false;
    double now = at.unixSeconds();
    return *exp->asNumber() > now - 60 && *iat->asNumber() < now + 600 && *iat->asNumber() > now - 3600;
}

}  // namespace velmoran

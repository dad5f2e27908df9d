#include "VelmoranKit/Apps/TokenAnswer.hpp"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "Platform/Foundation/Json.hpp"

namespace velmoran {

namespace {

constexpr std::array<std::string_view, 4> problemNames{"invalidGrant", "invalidClient", "transient", "malformed"};

constexpr std::array<std::string_view, 8> grantWords{
    "invalid_grant", "interaction_required", "consent_required",      "login_required",
    "bad_refresh_token", "invalid_refresh_token", "token_expired", "token_revoked",
};

constexpr std::array<std::string_view, 6> clientWords{
    "invalid_client", "unauthorized_client", "deleted_client", "access_denied", "admin_policy_enforced", "org_internal",
};

template <std::size_t n>
bool holds(const std::array<std::string_view, n>& words, std::string_view word) {
    for (auto each : words) {
        if (each == word) return true;
    }
    return false;
}

// A whole text that reads as a number; nothing otherwise.
std::optional<double> number(const std::string& text) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return std::nullopt;
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size()) return std::nullopt;
    return value;
}

const std::string* stringMember(const nlohmann::json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return nullptr;
    return found->get_ptr<const std::string*>();
}

double lifetime(const nlohmann::json& object) {
    std::optional<double> given;
    auto found = object.find("expires_in");
    if (found != object.end()) {
        if (found->is_number()) {
            given = found->get<double>();
        } else if (found->is_string()) {
            given = number(found->get<std::string>());
        }
    }
    // A value that is not finite says nothing about the token's life.
    double lasts = given && std::isfinite(*given) ? *given : TokenAnswer::defaultLasts;
    if (lasts <= TokenAnswer::shortest) return TokenAnswer::shortest;
    if (lasts > TokenAnswer::longest) return TokenAnswer::longest;
    return lasts;
}

std::set<std::string> split(const std::string& text, const std::string& separator) {
    std::set<std::string> out;
    std::string piece;
    for (char c : text) {
        if (c == ' ' || separator.find(c) != std::string::npos) {
            if (!piece.empty()) out.insert(std::move(piece));
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.empty()) out.insert(std::move(piece));
    return out;
}

}  // namespace

const char* TokenAnswer::Problem::what() const noexcept { return problemNames[static_cast<std::size_t>(value)].data(); }

bool TokenAnswer::plain(std::string_view text) {
    for (unsigned char c : text) {
        if (c < 0x21 || c > 0x7E) return false;
    }
    return true;
}

TokenAnswer TokenAnswer::read(const ConnectionNet::Answer& answer, const OAuthProvider& provider) {
    auto parsed = nlohmann::json::parse(answer.body, nullptr, false);
    std::optional<nlohmann::json> object;
    if (parsed.is_object()) object = std::move(parsed);
    if (answer.status == 200 && object && provider.plain) {
        try {
            auto flat = provider.plain(*object);
            object = flat.is_object() ? std::optional<nlohmann::json>(std::move(flat)) : std::nullopt;
        } catch (const nlohmann::json::exception&) {
            // A shape the flattener does not know: no usable answer.
            object.reset();
        }
    }
    bool success = (answer.status == 200 || answer.status == 201) && object && !stringMember(*object, "error");
    if (success) {
        auto access = stringMember(*object, "access_token");
        if (!access || access->empty() || access->size() >= accessLimit || !plain(*access)) throw Problem(Problem::malformed);
        auto type = stringMember(*object, "token_type");
        if (!type || type->size() != 6) throw Problem(Problem::malformed);
        for (std::size_t i = 0; i < 6; ++i) {
            if (std::tolower(static_cast<unsigned char>((*type)[i])) != "bearer"[i]) throw Problem(Problem::malformed);
        }
        TokenAnswer out;
        out.access = Secret(*access);
        out.lasts = lifetime(*object);
        if (auto refresh = stringMember(*object, "refresh_token"); refresh && !refresh->empty() &&
                                                                    refresh->size() <= refreshLimit) {
            out.refresh = Secret(*refresh);
        }
        if (auto scope = stringMember(*object, "scope")) {
            out.scopes = provider.granted(split(*scope, provider.scopeSeparator));
        }
        if (auto id = stringMember(*object, "id_token")) out.idToken = Secret(*id);
        return out;
    }
    const std::string* word = object ? stringMember(*object, "error") : nullptr;
    if (answer.status == 429 || answer.status >= 500) throw Problem(Problem::transient);
    if (!word) throw Problem(Problem::malformed);
    if (*word == "temporarily_unavailable") throw Problem(Problem::transient);
    if (holds(grantWords, *word)) throw Problem(Problem::invalidGrant);
    if (holds(clientWords, *word)) throw Problem(Problem::invalidClient);
    throw Problem(Problem::malformed);
}

}  // namespace velmoran

#pragma once
// What a token endpoint said, read into the few facts the kit keeps, or one
// of four problems its callers map to what the user must do.
#include <exception>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "VelmoranKit/Apps/ConnectionNet.hpp"
#include "VelmoranKit/Apps/OAuthProvider.hpp"
#include "VelmoranKit/Apps/Secret.hpp"

namespace velmoran {

struct TokenAnswer {
    struct Problem : std::exception {
        enum Case { invalidGrant, invalidClient, transient, malformed };
        Problem(Case value) : value(value) {}  // NOLINT: thrown as its case
        const char* what() const noexcept override;
        friend bool operator==(const Problem& a, const Problem& b) { return a.value == b.value; }
        friend bool operator==(const Problem& a, Case b) { return a.value == b; }
        Case value;
    };

    // An access token is refused from this many bytes on.
    static constexpr std::size_t accessLimit = 8192;
    // A refresh token is dropped beyond this many bytes.
    static constexpr std::size_t refreshLimit = 8192;
    static constexpr double defaultLasts = 3600;
    static constexpr double shortest = 60;
    static constexpr double longest = 86400;

    Secret access;
    std::optional<Secret> refresh;
    double lasts = defaultLasts;
    std::optional<std::set<std::string>> scopes;
    std::optional<Secret> idToken;

    // Throws Problem, and nothing else.
    static TokenAnswer read(const ConnectionNet::Answer& answer, const OAuthProvider& provider);
    // Visible ASCII only: no space, no control character.
    static bool plain(std::string_view text);
};

}  // namespace velmoran

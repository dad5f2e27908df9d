#pragma once
// Sensitive texts and the unguessable ones the sign-in makes.
//
// A Secret carries a token, code or verifier. Every text form it has shows
// "•••" (streams, test printers, diagnostics); only code that reads `value`
// sees the text. In JSON it is the bare string, so stored records read as if
// the field were plain text.
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace velmoran {

struct Secret {
    std::string value;

    Secret() = default;
    explicit Secret(std::string value) : value(std::move(value)) {}

    // What every text form of a secret shows.
    static constexpr std::string_view shown = "\u2022\u2022\u2022";
    std::string description() const { return std::string(shown); }

    friend bool operator==(const Secret&, const Secret&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Secret&) { return out << shown; }
    // GoogleTest's printer: a failed expectation shows no token either.
    friend void PrintTo(const Secret&, std::ostream* out) { *out << shown; }
};

void to_json(nlohmann::json& json, const Secret& secret);
void from_json(const nlohmann::json& json, Secret& secret);

namespace Randomness {
// 43 base64url characters carrying 256 random bits.
std::string text();
// Equality that takes the same time wherever the texts differ.
bool same(std::string_view a, std::string_view b);
// A store version: uniform over 1 ... 2^64 - 1, never 0.
std::uint64_t version();
}  // namespace Randomness

namespace Base64URL {
// base64url or standard base64, padding optional, line breaks ignored;
// nothing for any other character or an impossible length.
std::optional<std::string> decode(std::string_view text);
// Standard base64 of bytes, padded.
std::string standard(std::string_view bytes);
}  // namespace Base64URL

struct PKCE {
    Secret verifier;
    std::string challenge;

    // The "S256" challenge of a verifier.
    explicit PKCE(std::string verifier);
};

}  // namespace velmoran

#pragma once
// The short-lived pass the backend gives for cloud voice typing, kept in the
// secret store under one key so every process of the product can read it.
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/Date.hpp"

namespace velmoran {

class SecretStore;

struct VoicePass {
    static constexpr std::string_view key = "voice-pass";

    std::string pass;
    platform::Date expiresAt;
    platform::Date issuedAt;

    // The stored pass, expired or not; none when nothing readable is stored.
    // Never fails and never writes.
    static std::optional<VoicePass> read(const SecretStore& store) noexcept;
    // Its JSON, dates as ISO 8601 without fractions.
    std::string encoded() const;
    friend bool operator==(const VoicePass&, const VoicePass&) = default;
};

}  // namespace velmoran

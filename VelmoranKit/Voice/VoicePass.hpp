#pragma once
// The short-lived pass the backend gives for cloud voice typing, kept in the
// secret store under one key so every process of the product can read it.
// Writers in several processes are told apart by the item's version: a
// write replaces the version it read, so a pass another process stored in
// between stays rather than being overwritten blindly.
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/Date.hpp"

namespace velmoran {

class SecretStore;

struct VoicePass {
    static constexpr std::string_view key = "voice-pass";
    // How long a pass must still run not to want renewing.
    static constexpr double week = 604800;

    std::string pass;
    platform::Date expiresAt;
    platform::Date issuedAt;

    // The stored pass, expired or not; none when nothing readable is stored.
    // Never fails and never writes.
    static std::optional<VoicePass> read(const SecretStore& store) noexcept;
    // Stores this pass by compare-and-swap on the item's version (1 for a
    // new item, one more for each replacement). A write that finds the item
    // changed under it yields to the other writer's pass; one that finds it
    // gone takes effect. Throws the store's failures.
    void write(const SecretStore& store) const;
    // Removes the stored pass whatever its version; never fails.
    static void forget(const SecretStore& store) noexcept;
    // More than seven days of validity left after `now`.
    bool lasts(platform::Date now) const;

    // Its JSON, dates as ISO 8601 without fractions.
    std::string encoded() const;
    friend bool operator==(const VoicePass&, const VoicePass&) = default;
};

}  // namespace velmoran

#include "VelmoranKit/Apps/ConnectionError.hpp"

#include <array>

namespace velmoran {

namespace {

constexpr std::array<std::string_view, 11> connectionNames{
    "notConnected", "signInAgain", "permissionMissing", "unreachable", "busy",    "refused",
    "locked",       "noFullAccess", "broken",           "declined",    "changed",
};

constexpr std::array<std::string_view, 11> signInNames{
    "otherAccount", "declined", "notOurs", "used",   "blocked",   "nothingAllowed",
    "notTicked",    "offline",  "locked",  "failed", "lacksTool",
};

}  // namespace

std::string_view rawValue(ConnectionError::Case value) { return connectionNames[static_cast<std::size_t>(value)]; }

const char* ConnectionError::what() const noexcept { return connectionNames[static_cast<std::size_t>(value)].data(); }

std::string_view rawValue(SignInError::Case value) { return signInNames[static_cast<std::size_t>(value)]; }

SignInError SignInError::other(std::string email) {
    SignInError error(otherAccount);
    error.email = std::move(email);
    return error;
}

SignInError SignInError::lacking(std::string tool) {
    SignInError error(lacksTool);
    error.tool = std::move(tool);
    return error;
}

// The e-mail stays out of the text: diagnostics never carry who signed in.
const char* SignInError::what() const noexcept { return signInNames[static_cast<std::size_t>(value)].data(); }

}  // namespace velmoran

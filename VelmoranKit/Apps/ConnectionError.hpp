#pragma once
// Why a connected app's account cannot be used now, and why a sign-in did
// not end in a stored account. Neither carries words of its own: the hub and
// the interface word them.
#include <cstddef>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace velmoran {

struct ConnectionError : std::exception {
    enum Case {
        notConnected,
        signInAgain,
        permissionMissing,
        unreachable,
        busy,
        refused,
        locked,
        noFullAccess,
        broken,
        declined,
        changed,
    };
    ConnectionError(Case value) : value(value) {}  // NOLINT: thrown as its case
    const char* what() const noexcept override;
    friend bool operator==(const ConnectionError& a, const ConnectionError& b) { return a.value == b.value; }
    friend bool operator==(const ConnectionError& a, Case b) { return a.value == b; }
    Case value;
};

std::string_view rawValue(ConnectionError::Case value);

struct SignInError : std::exception {
    enum Case {
        otherAccount,
        declined,
        notOurs,
        used,
        blocked,
        nothingAllowed,
        notTicked,
        offline,
        locked,
        failed,
        lacksTool,
    };
    SignInError(Case value) : value(value) {}  // NOLINT: thrown as its case
    // Another account signed in than the one being connected again.
    static SignInError other(std::string email);
    // The service's server lists no tool of that name, which an app of it needs.
    static SignInError lacking(std::string tool);
    const char* what() const noexcept override;
    friend bool operator==(const SignInError& a, const SignInError& b) {
        return a.value == b.value && a.email == b.email && a.tool == b.tool;
    }
    Case value;
    std::string email;  // otherAccount only
    std::string tool;   // lacksTool only
};

std::string_view rawValue(SignInError::Case value);

}  // namespace velmoran

template <>
struct std::hash<velmoran::ConnectionError> {
    std::size_t operator()(const velmoran::ConnectionError& error) const noexcept {
        return std::hash<int>()(static_cast<int>(error.value));
    }
};

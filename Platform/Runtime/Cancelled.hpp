#pragma once
// The one cancellation error of the runtime: thrown by cooperative checks when
// the surrounding task or stream reader has asked to stop.
#include <exception>
#include <stop_token>

namespace velmoran::platform {

struct Cancelled : std::exception {
    const char* what() const noexcept override { return "cancelled"; }
};

// Throws Cancelled when the token has been asked to stop.
inline void checkCancelled(const std::stop_token& token) {
    if (token.stop_requested()) throw Cancelled{};
}

}  // namespace velmoran::platform

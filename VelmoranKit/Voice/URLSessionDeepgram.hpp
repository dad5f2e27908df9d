#pragma once
// The relay's connector over WebSocket (ws, or wss with TLS 1.2 or later and
// the peer's certificate checked against the host). Each socket does its I/O
// on a thread its own task group owns; the socket library stays inside the
// source file.
#include <cstddef>
#include <memory>

#include "Platform/Network/Http.hpp"
#include "VelmoranKit/Voice/DeepgramSocket.hpp"

namespace velmoran {

class URLSessionDeepgram : public DeepgramConnector {
public:
    // A received message past this size ends the socket as `closed`: the
    // relay's results are a few kilobytes.
    static constexpr std::size_t messageLimit = std::size_t{1} << 20;

    class Socket;

    explicit URLSessionDeepgram(platform::Http::Configuration session = {});

    // Upgrades within the request's limit (the session's idle limit when it
    // sets none), pings, and gives the socket once the pong is back. Throws
    // DeepgramError::refused(status) for an answer other than 101, closed
    // for anything else that goes wrong, Cancelled when `stop` fires.
    std::shared_ptr<DeepgramSocket> connect(const platform::Http::Request& request,
                                            std::stop_token stop = {}) override;

private:
    platform::Http::Configuration session_;
};

}  // namespace velmoran

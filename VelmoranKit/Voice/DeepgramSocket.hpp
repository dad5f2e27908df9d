#pragma once
// The speech relay's web socket as the cloud recogniser sees it: what a door
// hands out for one transcription, how a transcription fails, and the two
// interfaces of a connection, so that another connector can take the
// relay's place. Operations block; a stop token ends them as Cancelled.
#include <exception>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "Platform/Network/Http.hpp"

namespace velmoran {

struct DeepgramAccess {
    // The relay's stream address: ws or wss, the path ending in "v1/voice/stream".
    std::string url;
    // The voice pass, sent as a bearer token.
    std::string bearer;
    friend bool operator==(const DeepgramAccess&, const DeepgramAccess&) = default;
};

class DeepgramError : public std::exception {
public:
    enum class Case { refused, closed, noAccess };

    // The relay refused with this HTTP status.
    static DeepgramError refused(int status) { return DeepgramError(Case::refused, status, {}); }
    // The socket failed or closed abnormally; "timeout" when a wait ran out.
    static DeepgramError closed(std::string reason) { return DeepgramError(Case::closed, 0, std::move(reason)); }
    // The door gave no access.
    static DeepgramError noAccess() { return DeepgramError(Case::noAccess, 0, {}); }

    Case kind() const { return case_; }
    int status() const { return status_; }
    const std::string& reason() const { return reason_; }
    const char* what() const noexcept override { return what_.c_str(); }

    friend bool operator==(const DeepgramError& a, const DeepgramError& b) {
        return a.case_ == b.case_ && a.status_ == b.status_ && a.reason_ == b.reason_;
    }

private:
    DeepgramError(Case c, int status, std::string reason);

    Case case_;
    int status_;
    std::string reason_;
    std::string what_;
};

// One open connection. One send and one receive may be outstanding at once
// from two threads; sends are issued one after the other.
class DeepgramSocket {
public:
    virtual ~DeepgramSocket() = default;
    // One binary message.
    virtual void send(std::string_view bytes, std::stop_token stop = {}) = 0;
    // One text message.
    virtual void sendText(std::string_view text, std::stop_token stop = {}) = 0;
    // The next message as text; none once the relay has closed normally.
    virtual std::optional<std::string> receive(std::stop_token stop = {}) = 0;
    // Closes normally; never waits, never fails.
    virtual void close() = 0;
};

class DeepgramConnector {
public:
    virtual ~DeepgramConnector() = default;
    // A socket that is open and ready. Throws DeepgramError.
    virtual std::shared_ptr<DeepgramSocket> connect(const platform::Http::Request& request,
                                                    std::stop_token stop = {}) = 0;
};

}  // namespace velmoran

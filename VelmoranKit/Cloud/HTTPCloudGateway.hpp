#pragma once
// The cloud gateway's HTTP client: every request goes to a path under
// `origin`, signed with the token `bearer` yields at that moment. The bearer
// may wait (the helper asks the desktop app for it) and yields nothing when
// nobody is signed in; its stop token fires when the request is cancelled.
// The token is asked anew for every request and never kept.
//
// Only https origins are used, or plain http to this machine (127.0.0.1,
// ::1, localhost): the bearer travels with every request, so any other
// origin fails every operation with failed("insecure") before the token is
// asked for. Redirections are never followed; a 3xx maps like any status.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>

#include "Platform/Network/Http.hpp"
#include "VelmoranKit/Skills/APIClient.hpp"
#include "VelmoranKit/Cloud/CloudGateway.hpp"
#include "VelmoranKit/Voice/VoicePass.hpp"

namespace velmoran {

class SecretStore;

class HTTPCloudGateway final : public CloudGateway {
public:
    using Bearer = std::function<std::optional<std::string>(std::stop_token)>;

    // A success answer of one JSON document larger than this is unreadable.
    static constexpr std::size_t documentCap = 1'500'000;
    // A completion stream larger than this is cut off.
    static constexpr std::size_t streamCap = 4 * 1024 * 1024;
    // Of a failed completion's body only this much is read for its error.
    static constexpr std::size_t errorKept = 8192;

    HTTPCloudGateway(std::string origin, Bearer bearer,
                     std::shared_ptr<platform::Http::Session> session = platform::Http::Session::shared())
        : origin_(std::move(origin)), bearer_(std::move(bearer)), session_(std::move(session)) {}
    // The backend client's base, session and token provider; a provider that
    // fails counts as nobody signed in.
    explicit HTTPCloudGateway(const APIClient& api);
    // Signed with the voice pass kept in `passes` while it has not expired.
    // Never writes the store or renews the pass.
    static HTTPCloudGateway withPasses(std::string origin, std::shared_ptr<const SecretStore> passes);

    const std::string& origin() const { return origin_; }
    const std::shared_ptr<platform::Http::Session>& session() const { return session_; }
    // The token for one request; never kept by the gateway.
    std::optional<std::string> bearer(std::stop_token token = {}) const {
        return bearer_ ? bearer_(std::move(token)) : std::nullopt;
    }

    // https with a host, or http to a loopback host; never a user part.
    static bool isSecureOrigin(std::string_view origin);
    // The failure an answer's status and body stand for.
    static CloudFailure failure(int status, std::string_view body);

    CloudCredits credits(std::stop_token stop = {}) const override;
    std::vector<CloudToolInfo> tools(std::stop_token stop = {}) const override;
    CloudAnswer call(const std::string& tool, const CloudInput& input, std::stop_token stop = {}) const override;
    std::pair<std::string, CloudDone> complete(const CloudWriting& writing, const Partial& partial,
                                               std::stop_token stop = {}) const override;
    CloudModels models(std::stop_token stop = {}) const override;

private:
    platform::Http::Request prepare(std::string_view method, std::string_view path, std::optional<std::string> body,
                                    std::chrono::milliseconds timeLimit, std::stop_token stop) const;
    std::string document(std::string_view method, std::string_view path, std::optional<std::string> body,
                         std::chrono::milliseconds timeLimit, std::stop_token stop) const;

    std::string origin_;
    Bearer bearer_;
    std::shared_ptr<platform::Http::Session> session_;
};

}  // namespace velmoran

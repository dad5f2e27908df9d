#pragma once
// The one way the REST connectors talk to their services with a signed-in
// account: the account's token from the provider's keeper, the request to
// the provider's hosts only, one more try with a fresh token when the token
// is refused, and every unwanted outcome as a ConnectionError (the whole
// connection) or an MCPProblem (this item or change). A write is sent once;
// a failure that may have come after the service took it is `unsure`.
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "VelmoranKit/Apps/ConnectionNet.hpp"
#include "VelmoranKit/Apps/JSON.hpp"
#include "VelmoranKit/Apps/TokenKeeper.hpp"

namespace velmoran {

struct ServiceAPI {
    using Items = std::vector<std::pair<std::string, std::string>>;
    // The connector's own reading of an answer: an error to throw, or none.
    using Reads = std::function<std::exception_ptr(const ConnectionNet::Answer&)>;

    static constexpr std::size_t answerCap = 600000;

    // A call the network failed, as the connectors report it: a lost or
    // timed-out write may have reached the service, so it is `unsure`.
    [[noreturn]] static void failed(const NetError& error, bool writes);

    // Of a 403 body only this much is searched for the rate-limit words.
    static constexpr std::size_t rateLimitWindow = 2000;

    std::shared_ptr<TokenKeeper> keeper;
    std::map<std::string, std::string> headers;
    Reads reads;

    // The base with the items as its query, in order, and every "+" of the
    // query written "%2B". Nothing when the base is not a URL.
    static std::optional<std::string> address(const std::string& base, const Items& items);

    JSON get(const std::string& base, const Items& items, const Account& account, const std::optional<std::string>& scope,
             const Patience& patience, const std::map<std::string, std::string>& extra = {},
             std::stop_token stop = {}) const;
    // The body of a successful answer, read up to `cap` bytes.
    std::string send(const platform::Http::Request& request, const Account& account,
                     const std::optional<std::string>& scope, const Patience& patience, bool writes,
                     std::stop_token stop = {}, std::size_t cap = answerCap) const;
    // "POST", "PATCH" or "DELETE"; the answer, or null when it is no JSON.
    JSON write(const std::string& method, const std::string& url, const std::optional<JSON>& body,
               const Account& account, const std::optional<std::string>& scope, const Patience& patience,
               std::stop_token stop = {}) const;
};

}  // namespace velmoran

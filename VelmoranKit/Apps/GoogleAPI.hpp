#pragma once
// The authorized request layer of the Google services: every Google read and
// write goes through `send`, which signs it with the account's token from the
// "google" keeper, sends it to Google's hosts only, and turns every answer
// that is not a success into the connection's failure (ConnectionError), a
// failure about this one item (Missing), or, for a request sent once, a
// change that may have happened after all (MCPProblem::unsure).
#include <cstddef>
#include <exception>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "VelmoranKit/Apps/ServiceAPI.hpp"

namespace velmoran {

class GoogleAPI {
public:
    // A Google failure that is about one item, not the connection.
    struct Missing : std::exception {
        enum Case { gone, forbidden };
        Missing(Case value) : value(value) {}  // NOLINT: thrown as its case
        const char* what() const noexcept override;
        friend bool operator==(const Missing& a, const Missing& b) { return a.value == b.value; }
        Case value;
    };

    // Google's answers may be larger than other services'.
    static constexpr std::size_t answerCap = 1'500'000;

    explicit GoogleAPI(std::shared_ptr<TokenKeeper> keeper);

    const std::shared_ptr<TokenKeeper>& keeper() const { return api_.keeper; }

    // The base with the items as its query, in order, every "+" written
    // "%2B"; nothing when the base is not a URL.
    static std::optional<std::string> address(const std::string& base, const ServiceAPI::Items& items);
    // One path segment with everything but ASCII letters, digits and "-_~"
    // percent-encoded ("." and "/" too, so no segment walks the path); empty
    // when the text is not UTF-8.
    static std::string path(std::string_view segment);

    // The answer's body of a 2xx status. With `twice` a read that the
    // network layer may retry (busy answers, a lost or offline network);
    // without it sent exactly once, so a failure after it may have been taken
    // (5xx, timed out, connection lost, redirected, too big, broken answer)
    // is MCPProblem::unsure.
    std::string send(const platform::Http::Request& request, const Account& account,
                     const std::optional<std::string>& scope, const Patience& patience, bool twice,
                     std::stop_token stop = {}) const;
    // A GET through `send` with `twice`, its answer as JSON (broken when it is none).
    JSON get(const std::string& base, const ServiceAPI::Items& items, const Account& account,
             const std::optional<std::string>& scope, const Patience& patience, std::stop_token stop = {}) const;

    // Google's reading of a failed answer, before the common status mapping
    // (401, 429, 5xx and the rest).
    static std::exception_ptr reads(const ConnectionNet::Answer& answer);

private:
    ServiceAPI api_;
};

}  // namespace velmoran

#pragma once
// The authorized request layer of the Google services: the REST layer bound
// to the "google" keeper, which also tells an item that is gone, or that the
// user may not see, from a failure of the whole connection.
#include <exception>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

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

    explicit GoogleAPI(std::shared_ptr<TokenKeeper> keeper);

    const std::shared_ptr<TokenKeeper>& keeper() const { return api_.keeper; }
    JSON get(const std::string& base, const ServiceAPI::Items& items, const Account& account,
             const std::optional<std::string>& scope, const Patience& patience, std::stop_token stop = {}) const;

    // Google's reading of an answer, before the common status mapping.
    static std::exception_ptr reads(const ConnectionNet::Answer& answer);

private:
    ServiceAPI api_;
};

}  // namespace velmoran

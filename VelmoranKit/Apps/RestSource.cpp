/*
 * Base find for REST connectors: it ignores every argument and always throws ConnectionError
 * broken.
 */
#include "VelmoranKit/Apps/RestSource.hpp"

#include "VelmoranKit/Apps/ConnectionError.hpp"

namespace velmoran {

std::vector<AppItem> RestSource::find(const AppQuery&, const Account&, const platform::Calendar&, const Patience&,
                                      std::stop_token) const {
    throw ConnectionError(ConnectionError::broken);
}

}  // namespace velmoran

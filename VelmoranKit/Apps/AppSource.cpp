/*
 * Default bodies for readers that override neither: no containers and nothing to prepare.
 */
#include "VelmoranKit/Apps/AppSource.hpp"

namespace velmoran {

AppSource::Choices AppSource::choices(const Account&, const Patience&, std::stop_token) const { return {}; }

void AppSource::prepare(const Account&, const Patience&, std::stop_token) const {}

}  // namespace velmoran

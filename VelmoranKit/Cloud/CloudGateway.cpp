/*
 * Every gateway call for the models list throws unavailable unless a subclass supplies its own.
 */
#include "VelmoranKit/Cloud/CloudGateway.hpp"

namespace velmoran {

CloudModels CloudGateway::models(std::stop_token) const { throw CloudFailure::unavailable("models"); }

}  // namespace velmoran

// A message composed from the user's notes about it.
#include "VelmoranKit/Engine/Runner.hpp"

#include "VelmoranKit/Engine/EngineError.hpp"

namespace velmoran {

std::string Runner::compose(const std::string&, const std::string&, bool, const Emit&, std::stop_token) const {
    throw EngineError::failed("not built");
}

}  // namespace velmoran

// Refining an earlier result: shorter, longer, more formal, bullets...
#include "VelmoranKit/Engine/Runner.hpp"

#include "VelmoranKit/Engine/EngineError.hpp"

namespace velmoran {

std::string Runner::refine(const RefineAsk&, const std::string&, const Emit&, std::stop_token) const {
    throw EngineError::failed("not built");
}

}  // namespace velmoran

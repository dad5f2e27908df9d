// The answer of a skill the user wrote, with the data its apps give.
#include "VelmoranKit/Engine/Runner.hpp"

#include "VelmoranKit/Engine/EngineError.hpp"

namespace velmoran {

std::string Runner::custom(const std::string&, const JobPlan&, const Emit&, std::stop_token) const {
    throw EngineError::failed("not built");
}

}  // namespace velmoran

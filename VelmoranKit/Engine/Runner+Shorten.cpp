// A shorter version of a message.
#include "VelmoranKit/Engine/Runner.hpp"

#include "VelmoranKit/Engine/EngineError.hpp"

namespace velmoran {

std::string Runner::shorten(const std::string&, bool, const Emit&, std::stop_token) const {
    throw EngineError::failed("not built");
}

}  // namespace velmoran

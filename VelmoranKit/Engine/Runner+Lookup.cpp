// Short queries answered from the user's own app items.
#include "VelmoranKit/Engine/Runner.hpp"

#include "VelmoranKit/Engine/EngineError.hpp"

namespace velmoran {

// Until the look-up reads the user's apps, every query finds nothing.
std::optional<std::string> Runner::lookup(const Lookup&, const Emit&, std::stop_token) const {
    throw EngineError::refused("Nothing like that was found.");
}

}  // namespace velmoran

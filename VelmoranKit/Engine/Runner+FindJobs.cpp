// Finding an item of a connected app, proposing an action, and the short
// calendar titles an action may ask for.
#include "VelmoranKit/Engine/Runner.hpp"

#include "VelmoranKit/Engine/EngineError.hpp"

namespace velmoran {

std::optional<std::string> Runner::find(const FindAsk&, const Emit&, std::stop_token) const {
    throw EngineError::failed("not built");
}

std::vector<FoundItem::Form> Runner::forms(const FoundItem& item, FindAsk::Want) { return item.forms; }

Proposal Runner::proposal(const ActionAsk&, const Emit&, std::stop_token) const {
    throw EngineError::failed("not built");
}

std::string Runner::shorter(const std::string& title, const std::string&, std::stop_token) const { return title; }

}  // namespace velmoran

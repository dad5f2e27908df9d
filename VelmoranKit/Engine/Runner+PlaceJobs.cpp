// Questions about places: where one is, a business asked as a contact, the
// place skill, and the place a user skill's draft names.
#include "VelmoranKit/Engine/Runner.hpp"

#include "VelmoranKit/Engine/EngineError.hpp"

namespace velmoran {

std::optional<std::string> Runner::whereIs(const PlaceAsk&, const std::string&, bool, const Emit&,
                                           std::stop_token) const {
    throw EngineError::failed("not built");
}

std::optional<std::string> Runner::placeOf(const ContactAsk&, const std::string&, const Emit&,
                                           std::stop_token) const {
    return std::nullopt;
}

std::optional<std::string> Runner::placeSkill(const std::string&, bool, const Emit&, std::stop_token) const {
    throw EngineError::failed("not built");
}

std::optional<std::string> Runner::placeData(const std::string&, bool, const std::string&, const Emit&,
                                             std::stop_token) const {
    return std::nullopt;
}

std::optional<std::string> Runner::placeWordsIn(const std::string&, const std::string&) const { return std::nullopt; }

std::optional<PlaceAsk> Runner::whereNamed(std::string_view) { return std::nullopt; }

}  // namespace velmoran

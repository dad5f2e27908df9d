/*
 * Maps each availability case to the sentence the user sees.
 */
#include "VelmoranKit/Engine/EngineAvailability.hpp"

namespace velmoran {

std::optional<std::string> EngineAvailability::message() const {
    switch (case_) {
        case Case::unavailable: return reason_;
        case Case::available: return std::nullopt;
        case Case::deviceNotEligible: return "This iPhone can't run Apple's on-device model.";
        case Case::appleIntelligenceOff: return "Turn on Apple Intelligence in Settings to run skills.";
        case Case::modelNotReady: return "Apple's model is still downloading. Try again in a few minutes.";
    }
    // Reached only when `case_` holds a value outside the declared enumerators.
    return std::nullopt;
}

}  // namespace velmoran

/*
 * Turns an engine error into the user's sentence or into the exception text; an unavailable error
 * defers to its availability.
 */
#include "VelmoranKit/Engine/EngineError.hpp"

namespace velmoran {

std::optional<std::string> EngineError::message() const {
    switch (case_) {
        case Case::unavailable: return availability_.message();
        case Case::refused:
        case Case::failed: return text_;
        case Case::nothingToWorkOn: return std::nullopt;
    }
    return std::nullopt;
}

const char* EngineError::what() const noexcept {
    switch (case_) {
        case Case::unavailable:
            // For a named availability case, `what` gives a fixed English phrase, not the user's
            // sentence; the returned pointer lives only as long as this error.
            return availability_.kind() == EngineAvailability::Case::unavailable
                       ? availability_.reason().c_str()
                       : "no engine can run now";
        case Case::refused:
        case Case::failed: return text_.c_str();
        case Case::nothingToWorkOn: return "nothing to work on";
    }
    return "engine error";
}

}  // namespace velmoran

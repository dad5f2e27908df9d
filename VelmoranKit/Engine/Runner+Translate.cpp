// Translation of a text piece by piece.
#include "VelmoranKit/Engine/Runner.hpp"

#include "VelmoranKit/Engine/EngineError.hpp"

namespace velmoran {

std::string Runner::translate(const std::string&, const std::string&, const std::optional<std::string>&,
                              const Emit&, std::stop_token) const {
    throw EngineError::failed("not built");
}

Runner::Mending Runner::translationMending(std::string, std::vector<std::string>, bool) {
    return [](const std::string& candidate, const std::string&) { return candidate; };
}

Runner::PieceJob Runner::translationWriter(std::string, std::optional<std::string>) const {
    return [](const std::string&) -> std::pair<Writing, Judge> { throw EngineError::failed("not built"); };
}

}  // namespace velmoran

// Replies to a copied message, and e-mail bodies.
#include "VelmoranKit/Engine/Runner.hpp"

#include "VelmoranKit/Engine/EngineError.hpp"

namespace velmoran {

std::string Runner::reply(const std::string&, const std::optional<std::string>&, const std::optional<std::string>&,
                          const Emit&, std::stop_token) const {
    throw EngineError::failed("not built");
}

std::string Runner::email(const std::string&, const std::string&, const FieldContext&, const Emit&,
                          std::stop_token) const {
    throw EngineError::failed("not built");
}

bool Runner::alreadySaid(std::string_view, std::string_view, const std::vector<std::string>&) { return false; }

std::string Runner::inTheirs(const std::string& text, const std::string&, std::stop_token) const { return text; }

const std::map<std::string, std::string, std::less<>>& Runner::checkingBack() {
    static const std::map<std::string, std::string, std::less<>> table;
    return table;
}

}  // namespace velmoran

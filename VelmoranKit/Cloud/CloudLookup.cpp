/*
 * Builds a look-up's one line by handing its tool answer and the question to CloudLine::make.
 */
#include "VelmoranKit/Cloud/CloudLookup.hpp"

#include "VelmoranKit/Cloud/CloudLine.hpp"

namespace velmoran {

std::optional<std::string> CloudLookup::line(const CloudAsk& ask, std::stop_token stop) const {
    return CloudLine::make(look(ask, stop), ask);
}

}  // namespace velmoran

/*
 * Builds the message that what() reports for each DeepgramError from its case, its HTTP status and
 * its reason.
 */
#include "VelmoranKit/Voice/DeepgramSocket.hpp"

#include <string>
#include <utility>

namespace velmoran {

namespace {

std::string describe(DeepgramError::Case c, int status, const std::string& reason) {
    switch (c) {
        case DeepgramError::Case::refused: return "the speech relay refused with HTTP " + std::to_string(status);
        case DeepgramError::Case::closed: return "the speech relay's socket closed: " + reason;
        case DeepgramError::Case::noAccess: return "no access to the speech relay";
    }
    return "speech relay";
}

}  // namespace

// what_ reads reason_ and not the moved-from parameter; reason_ is declared before what_, so it is
// already set here.
DeepgramError::DeepgramError(Case c, int status, std::string reason)
    : case_(c), status_(status), reason_(std::move(reason)), what_(describe(c, status, reason_)) {}

}  // namespace velmoran

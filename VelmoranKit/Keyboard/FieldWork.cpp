#include "VelmoranKit/Keyboard/FieldWork.hpp"

namespace velmoran {

void FieldWork::Taking::stop(TextTarget& in) {
    if (stopped_) return;
    stopped_ = true;
    if (!gone_.empty()) in.insertText(gone_);
}

}  // namespace velmoran

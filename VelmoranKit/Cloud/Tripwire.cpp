/*
 * Both members hold the lock, so a trip on one thread is seen by checks on another.
 */
#include "VelmoranKit/Cloud/Tripwire.hpp"

namespace velmoran {

DeviceDataNeeded Tripwire::trip() {
    std::lock_guard guard(lock_);
    tripped_ = true;
    return DeviceDataNeeded{};
}

bool Tripwire::isTripped() const {
    std::lock_guard guard(lock_);
    return tripped_;
}

}  // namespace velmoran

/*
 * Posts no key event on this machine; every post answers false.
 */
#include "Platform/Desktop/KeyPresses.hpp"

namespace velmoran::platform {

bool SessionlessKeyPresses::post(std::uint16_t, std::uint64_t, bool) { return false; }

}  // namespace velmoran::platform

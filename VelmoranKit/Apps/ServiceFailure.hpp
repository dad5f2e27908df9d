#pragma once
// Whether a failure is one a connected service's read may end in (the
// account, the network, the keychain, the service's answer), as opposed to a
// fault of the program. Readers that drop or translate the first kind report
// the second to the failure observer.
#include <exception>

namespace velmoran {

bool isServiceFailure(const std::exception_ptr& error);

}  // namespace velmoran

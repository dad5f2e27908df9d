/*
 * Implements the untrusted machine: every read fails with apiDisabled and carries no value, every
 * write returns apiDisabled, and trust is reported false, whatever element or attribute is asked
 * for.
 */
#include "Platform/Desktop/Accessibility.hpp"

namespace velmoran::platform {

bool UntrustedAccessibility::isProcessTrusted() const { return false; }

AxResult UntrustedAccessibility::copyAttribute(const AxElement&, std::string_view) const {
    return AxResult::fail(AxError::apiDisabled);
}

AxResult UntrustedAccessibility::copyParameterizedAttribute(const AxElement&, std::string_view,
                                                            const AxValue&) const {
    return AxResult::fail(AxError::apiDisabled);
}

AxError UntrustedAccessibility::setAttribute(const AxElement&, std::string_view, const AxValue&) {
    return AxError::apiDisabled;
}

}  // namespace velmoran::platform

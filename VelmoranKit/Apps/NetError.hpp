#pragma once
// The seven ways a call of the HTTP layer fails; a caller who stops gets
// platform::Cancelled instead.
#include <exception>
#include <string_view>

namespace velmoran {

struct NetError : std::exception {
    enum Case { offline, timedOut, tooBig, notAllowed, redirected, broken, lost };

    explicit NetError(Case value) : value(value) {}
    const char* what() const noexcept override;
    friend bool operator==(const NetError& a, const NetError& b) { return a.value == b.value; }
    friend bool operator==(const NetError& a, Case b) { return a.value == b; }

    Case value;
};

std::string_view rawValue(NetError::Case value);

}  // namespace velmoran

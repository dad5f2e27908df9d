#include "VelmoranKit/Apps/NetError.hpp"

#include <array>
#include <cstddef>

namespace velmoran {

namespace {

constexpr std::array<std::string_view, 7> netErrorNames{"offline", "timedOut", "tooBig", "notAllowed",
                                                        "redirected", "broken", "lost"};

}  // namespace

std::string_view rawValue(NetError::Case value) {
    const auto index = static_cast<std::size_t>(value);
    return index < netErrorNames.size() ? netErrorNames[index] : "broken";
}

const char* NetError::what() const noexcept { return rawValue(value).data(); }

}  // namespace velmoran

#pragma once
// One entry of the clipboard history.
#include <string>

#include "Platform/Foundation/Date.hpp"

namespace velmoran {

struct ClipItem {
    std::string id;  // a UUID
    std::string text;
    platform::Date copiedAt;
    bool pinned = false;  // kept by the user

    friend bool operator==(const ClipItem&, const ClipItem&) = default;
};

}  // namespace velmoran

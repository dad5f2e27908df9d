#pragma once
// The reader of the user's OneDrive files.
#include <set>
#include <string>
#include "VelmoranKit/Apps/RestSource.hpp"

namespace velmoran {

class OneDriveApp final : public RestSource {
public:
    using RestSource::RestSource;
    // The OneDrive web host, its short links, and any SharePoint site.
    static const std::set<std::string>& links();
};

}  // namespace velmoran

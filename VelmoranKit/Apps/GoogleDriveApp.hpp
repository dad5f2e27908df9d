#pragma once
// The reader of the user's Google Drive files.
#include <set>
#include <string>
#include "VelmoranKit/Apps/RestSource.hpp"

namespace velmoran {

class GoogleDriveApp final : public RestSource {
public:
    using RestSource::RestSource;
    // The Google Docs and Google Drive web hosts.
    static const std::set<std::string>& links();
};

}  // namespace velmoran

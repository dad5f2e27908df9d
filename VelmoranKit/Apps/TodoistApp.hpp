#pragma once
// The reader of the user's Todoist tasks.
#include <set>
#include <string>
#include "VelmoranKit/Apps/RestSource.hpp"

namespace velmoran {

class TodoistApp final : public RestSource {
public:
    using RestSource::RestSource;
    // Todoist's web app and its web site.
    static const std::set<std::string>& links();
};

}  // namespace velmoran

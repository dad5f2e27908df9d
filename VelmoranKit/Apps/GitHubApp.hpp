#pragma once
// The reader of the user's GitHub issues and pull requests.
#include <map>
#include <set>
#include <string>

#include "VelmoranKit/Apps/RestSource.hpp"

namespace velmoran {

class GitHubApp final : public RestSource {
public:
    using RestSource::RestSource;
    // The GitHub web host.
    static const std::set<std::string>& links();
    // What every GitHub API request carries.
    static const std::map<std::string, std::string>& headers();
};

}  // namespace velmoran

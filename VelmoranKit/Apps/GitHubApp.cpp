#include "VelmoranKit/Apps/GitHubApp.hpp"

namespace velmoran {

const std::map<std::string, std::string>& GitHubApp::headers() {
    static const std::map<std::string, std::string> value{{"Accept", "application/vnd.github+json"},
                                                          {"X-GitHub-Api-Version", "2022-11-28"}};
    return value;
}

}  // namespace velmoran

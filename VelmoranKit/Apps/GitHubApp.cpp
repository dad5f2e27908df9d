#include "VelmoranKit/Apps/GitHubApp.hpp"

#include "VelmoranKit/Apps/ServiceHosts.hpp"

namespace velmoran {

const std::set<std::string>& GitHubApp::links() {
    static const std::set<std::string> value{std::string(ServiceHosts::host(HostKind::githubWeb))};
    return value;
}

const std::map<std::string, std::string>& GitHubApp::headers() {
    static const std::map<std::string, std::string> value{{"Accept", "application/vnd.github+json"},
                                                          {"X-GitHub-Api-Version", "2022-11-28"}};
    return value;
}

}  // namespace velmoran
